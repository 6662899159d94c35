// Takes a screenshot of each tab of the window, as the display shows it, into the folder
// given as the only argument: main.png, ms_project.png, configuration.png. Run it on a
// virtual display (scripts/screenshots.sh). Settings come from an empty temporary file,
// so the screenshots do not depend on the user's saved choices.
#include "app/app_setup.h"
#include "app/roadmap_app.h"
#include "app/settings_store.h"
#include "app/startup.h"
#include "app/ui_services.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>

int main(int argc, char** argv) {
    using namespace velvane::app;
    if (argc != 2) {
        std::cerr << "usage: window_screenshots <output folder>\n";
        return 2;
    }
    QApplication qapp(argc, argv);
    setup_application(qapp);
    QTemporaryDir settings_dir;
    SettingsStore settings(settings_dir.filePath("settings.ini"));
    const auto ui = make_qt_ui_services();
    AppContext context{AppFlags{}, read_system_dates(), settings, *ui};
    RoadmapApp window(context);
    begin_loading(window);
    window.show();

    const QDir out(QString::fromLocal8Bit(argv[1]));
    const char* files[] = {"main.png", "ms_project.png", "configuration.png"};
    for (int i = 0; i < window.tabs->count(); ++i) {
        window.tabs->setCurrentIndex(i);
        QTest::qWait(400);  // the tab's colours and height follow 50 ms after the switch
        const QRect frame = window.frameGeometry();
        const QPixmap shot = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        const QString file = out.filePath(QString::fromLatin1(files[i]));
        if (!shot.save(file)) {
            std::cerr << "cannot write " << file.toStdString() << '\n';
            return 1;
        }
        std::cout << file.toStdString() << " (" << frame.width() << "x" << frame.height() << " at " << frame.x() << ","
                  << frame.y() << ")\n";
    }
    window.close();
    return 0;
}
