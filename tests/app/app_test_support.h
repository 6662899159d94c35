#pragma once

#include "app/app_setup.h"
#include "app/settings_store.h"
#include "recording_ui_services.h"
#include "support/paths.h"

#include <QString>

class QApplication;

namespace velvane::test {

// The test program's QApplication, made on first use on the main thread.
QApplication& qt_app();

// What one window under test is built with: settings in a file of a temporary folder,
// the recording fake for dialogs, the fallback date pattern.
struct TestAppContext {
    explicit TestAppContext(app::AppFlags flags = {})
        : settings(QString::fromStdString((dir / "settings.ini").string())),
          context{flags, tmpl::LocaleDates::fallback(), settings, ui} {
        qt_app();
    }
    TempDir dir;
    app::SettingsStore settings;
    RecordingUiServices ui;
    app::AppContext context;
};

}  // namespace velvane::test
