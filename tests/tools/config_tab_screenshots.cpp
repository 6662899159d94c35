// Takes screenshots of the Configuration tab into the folder given as the only
// argument: configuration_loaded.png with a template's Config sheet loaded and the custom
// range on, and configuration_calendar.png with the Timeline Start calendar open. Run it
// on a virtual display (scripts/screenshots.sh).
#include "app/app_setup.h"
#include "app/configuration_tab.h"
#include "app/date_picker.h"
#include "app/main_tab.h"
#include "app/roadmap_app.h"
#include "app/settings_store.h"
#include "app/startup.h"
#include "app/ui_services.h"
#include "app/tab_probe.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>
#include <vector>

int main(int argc, char** argv) {
    using namespace velvane::app;
    if (argc != 2) {
        std::cerr << "usage: config_tab_screenshots <output folder>\n";
        return 2;
    }
    QApplication qapp(argc, argv);
    setup_application(qapp);
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath("settings.ini"));
    const auto ui = make_qt_ui_services();
    AppContext context{AppFlags{}, read_system_dates(), settings, *ui};
    RoadmapApp window(context);
    begin_loading(window);
    window.show();
    if (!QTest::qWaitFor([&] { return window.loading_ended(); }, 10000)) std::cerr << "the loading has not ended\n";

    const QString book = dir.filePath("Roadmap template.xlsx");
    QFile::copy(QStringLiteral(VELVANE_FIXTURES_DIR "/appcore/config_template.xlsx"), book);
    window.vars.excel_path.set(book);
    window.read_workbook(book);
    window.enable_generate_if_loaded();
    emit window.main_tab()->workbook_chosen(book);  // as a choice with "Browse…" ends
    window.vars.cfg_date_override.set("Yes");
    window.tabs->setCurrentIndex(2);
    QTest::qWait(400);

    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Each window drawn by itself, placed where the display shows it (a grab of the
    // display is not available on every virtual display).
    const auto shoot = [&](const char* name, const std::vector<QWidget*>& windows) {
        QRect area;
        for (QWidget* w : windows) area = area.united(w->geometry());
        QImage canvas(area.size(), QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        for (QWidget* w : windows) painter.drawPixmap(w->geometry().topLeft() - area.topLeft(), w->grab());
        painter.end();
        const QString file = out.filePath(QString::fromLatin1(name));
        if (!canvas.save(file)) {
            std::cerr << "cannot write " << file.toStdString() << '\n';
            return false;
        }
        std::cout << file.toStdString() << '\n';
        return true;
    };
    if (!shoot("configuration_loaded.png", {&window})) return 1;

    DatePicker* picker = probe(*window.configuration_tab()).pickers.at(1);
    picker->calendar_button->click();
    QTest::qWait(400);
    std::vector<QWidget*> shown{&window};
    if (picker->popup) shown.push_back(picker->popup);
    if (!shoot("configuration_calendar.png", shown)) return 1;
    window.close();
    return 0;
}
