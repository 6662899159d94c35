#pragma once

#include "app/app_setup.h"
#include "app/settings_store.h"
#include "recording_ui_services.h"
#include "support/paths.h"

#include <QGuiApplication>
#include <QScreen>
#include <QString>

#include <condition_variable>
#include <mutex>

class QApplication;

namespace velvane::test {

// The offscreen screens of the test program, left to right from x = 0: a desktop (the
// primary screen) and two on which the tallest tabs do not fit.
struct TestScreen {
    const char* name;
    int width;
    int height;
};
inline constexpr TestScreen kScreens[] = {{"desktop", 1920, 1200}, {"laptop", 1366, 768}, {"small", 800, 600}};

// The test program's screen of that name, or null.
inline QScreen* screen_named(const char* name) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == QLatin1String(name)) return screen;
    }
    return nullptr;
}

// The test program's QApplication, made on first use on the main thread.
QApplication& qt_app();

// What one window under test is built with: settings in a file of a temporary folder,
// the recording fake for dialogs, the fallback date pattern, and no Excel (the
// Configuration tab's save edits the file on every system; a test may set the emulation).
struct TestAppContext {
    explicit TestAppContext(app::AppFlags flags = {})
        : settings(QString::fromStdString((dir / "settings.ini").string())),
          context{flags, tmpl::LocaleDates::fallback(), settings, ui, nullptr} {
        qt_app();
    }
    TempDir dir;
    app::SettingsStore settings;
    RecordingUiServices ui;
    app::AppContext context;
};

// Holds a worker until the test lets it go.
class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return open_; });
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

}  // namespace velvane::test
