// Starting the program and the background loading.
#include "app/startup.h"

#include "app/app_setup.h"
#include "app/main_tab.h"
#include "app/roadmap_app.h"
#include "app/settings_store.h"
#include "app/ui_services.h"
#include "app/worker_threads.h"

#include <QApplication>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

namespace velvane::app {
namespace {

// Until the event loop runs, a fatal Qt failure (no display, no platform plugin) ends
// the start-up with status 1 instead of an abort.
void startup_message_handler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        std::cerr << "Velvane could not start: " << message.toStdString() << '\n';
        std::_Exit(1);
    }
    std::cerr << message.toStdString() << '\n';
}

}  // namespace

void _do_import(RoadmapApp& app, const ImportLoader& loader) {
    try {
        loader(app.components());
    } catch (const std::exception& e) {
        std::cerr << "Loading failed: " << e.what() << '\n';
        post_to_ui(&app, [&app, what = QString::fromStdString(e.what())] { app.on_imports_failed(what); });
        return;
    }
    post_to_ui(&app, [&app] { app.on_imports_ready(); });
}

void begin_loading(RoadmapApp& app, ImportLoader loader) {
    app.set_status(QStringLiteral("Loading\u2026"), QStringLiteral("gray50"));
    app.main_tab()->set_generate_enabled(false);
    app.workers().start([&app, loader = std::move(loader)] { _do_import(app, loader); });
}

int run_velvane(int& argc, char** argv, ImportLoader loader) {
    qInstallMessageHandler(startup_message_handler);
    try {
        QApplication qapp(argc, argv);
        setup_application(qapp);
        SettingsStore settings;
        const std::unique_ptr<UiServices> ui = make_qt_ui_services();
        AppContext context{AppFlags{}, read_system_dates(), settings, *ui};
        RoadmapApp window(context);
        begin_loading(window, std::move(loader));
        window.show();
        qInstallMessageHandler(nullptr);  // Qt's own handling from here on
        qapp.exec();
        if (window.workers().running()) {
            // The window closes only once no file is being written, so what still runs
            // (the loading) writes nothing: end now rather than wait for it. The settings
            // are already on disk; each save writes them through.
            std::fflush(nullptr);
            std::_Exit(0);
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "Velvane could not start: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace velvane::app
