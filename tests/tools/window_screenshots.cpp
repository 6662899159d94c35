// Takes screenshots of the window, as the display shows it, into the folder given as the
// only argument: loading.png while the loading is held back, then one of each tab once
// it has ended: main.png, ms_project.png, configuration.png; then of the MS Project tab
// making a new template from an XML file (msp_create.png), updating one dates-only from
// the running Microsoft Project (msp_update.png) and after an update has filled the
// results card (msp_card.png; made-up paths and counts); then a real import of the
// fixture plan tests/fixtures/msproject/launch_plan.xml into a new template: its
// completion box (msp_run_box.png) and the tab it leaves (msp_run_done.png); then the
// keyboard's focus mark (focus_card.png, focus_combo.png, focus_calendar.png) and the
// signs of a failure (signs.png, signs_box.png). Run it on a virtual display
// (scripts/screenshots.sh). Settings come from an empty temporary file,
// so the screenshots do not depend on the user's saved choices.
#include "app/app_setup.h"
#include "app/configuration_tab.h"
#include "app/main_tab.h"
#include "app/ms_project_tab.h"
#include "app/roadmap_app.h"
#include "app/settings_store.h"
#include "app/startup.h"
#include "app/ui_services.h"
#include "app/tab_probe.h"
#include "generate/generate.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <future>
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
    std::promise<void> shot_taken;
    begin_loading(window, [held = shot_taken.get_future().share()](LoadedComponents& c) {
        held.wait();
        _load_imports(c);
    });
    window.show();

    const QDir out(QString::fromLocal8Bit(argv[1]));
    const auto shoot = [&](const char* name, QWidget* shown = nullptr) {
        if (shown == nullptr) shown = &window;
        const QRect frame = shown->frameGeometry();
        const QPixmap shot = shown->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        const QString file = out.filePath(QString::fromLatin1(name));
        if (!shot.save(file)) {
            std::cerr << "cannot write " << file.toStdString() << '\n';
            return false;
        }
        std::cout << file.toStdString() << " (" << frame.width() << "x" << frame.height() << " at " << frame.x() << ","
                  << frame.y() << ")\n";
        return true;
    };

    QTest::qWait(400);
    const bool loading_shot = shoot("loading.png");
    shot_taken.set_value();
    if (!QTest::qWaitFor([&] { return window.loading_ended(); }, 10000)) std::cerr << "the loading has not ended\n";
    if (!loading_shot) return 1;

    const char* files[] = {"main.png", "ms_project.png", "configuration.png"};
    for (int i = 0; i < window.tabs->count(); ++i) {
        window.tabs->setCurrentIndex(i);
        QTest::qWait(400);  // the tab's colours and height follow 50 ms after the switch
        if (!shoot(files[i])) return 1;
    }

    window.tabs->setCurrentIndex(1);
    QTest::qWait(100);
    window.move(40, 0);  // room below for the height the results card adds
    WindowVariables& v = window.vars;
    v.msp_xml_path.set("/home/pat/plans/Apollo Programme.xml");
    v.msp_out_path.set("/home/pat/roadmaps/Apollo Roadmap.xlsx");
    v.msp_upd_path.set("/home/pat/roadmaps/Apollo Roadmap.xlsx");
    v.msp_source.set("xml");
    v.msp_mode.set("create");
    QTest::qWait(400);
    if (!shoot("msp_create.png")) return 1;
    v.msp_mode.set("update");
    v.msp_source.set("active");
    v.msp_input_mode.set("sel_update");
    v.msp_gen_after.set(true);
    QTest::qWait(400);
    if (!shoot("msp_update.png")) return 1;
    v.msp_source.set("xml");
    v.msp_gen_after.set(false);
    velvane::msproject::ImportStats stats;
    stats.updated = 14;
    stats.new_ = 3;
    stats.removed = 1;
    stats.skipped = 2;
    window.ms_project_tab()->set_status("Done  \u2014  2 warning(s)");
    window.ms_project_tab()->show_summary(stats, velvane::msproject::ImportMode::Update, "Apollo Roadmap.xlsx");
    QTest::qWait(400);
    if (!shoot("msp_card.png")) return 1;

    // A real import of the fixture plan into a new template: its completion box, then the
    // tab with the status line and the results card the run left.
    QTemporaryDir made;
    const QString template_path = made.filePath("Launch Roadmap.xlsx");
    // The path entries show a path when the source or the action changes, as a chooser would.
    v.msp_xml_path.set(QStringLiteral(VELVANE_FIXTURES_DIR "/msproject/launch_plan.xml"));
    v.msp_out_path.set(template_path);
    v.msp_source.set("mpp");
    v.msp_source.set("xml");
    v.msp_mode.set("create");
    bool box_shot = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            QTest::qWait(300);
            box_shot = shoot("msp_run_box.png", box);
            box->close();
        }
    });
    poll.start(200);
    probe(*window.ms_project_tab()).msp_run_btn->click();
    if (!QTest::qWaitFor([&] { return box_shot && probe(*window.ms_project_tab()).msp_run_btn->isEnabled(); }, 30000)) {
        std::cerr << "the import did not end with its box: "
                  << probe(*window.ms_project_tab()).msp_status_lbl->text().toStdString() << '\n';
        return 1;
    }
    poll.stop();
    QTest::qWait(400);
    if (!shoot("msp_run_done.png")) return 1;

    // The keyboard's focus mark on a view card chosen with an arrow key (focus_card.png),
    // on the sheet combo box (focus_combo.png) and on a date row's calendar button
    // (focus_calendar.png).
    window.tabs->setCurrentIndex(0);
    window.activateWindow();  // the keyboard goes to the active window only
    if (!QTest::qWaitForWindowActive(&window)) std::cerr << "the window is not active: no focus to show\n";
    QTest::qWait(400);
    MainTab& main_tab = *window.main_tab();
    probe(main_tab).mode_cards.at("monthly")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(probe(main_tab).mode_cards.at("monthly"), Qt::Key_Right);
    QTest::qWait(200);
    if (!shoot("focus_card.png")) return 1;
    probe(main_tab).sheet_combo->setFocus(Qt::TabFocusReason);
    QTest::qWait(200);
    if (!shoot("focus_combo.png")) return 1;
    window.tabs->setCurrentIndex(2);
    QTest::qWait(400);
    if (auto* calendar = window.configuration_tab()->findChild<QPushButton*>("calendar_button")) {
        calendar->setFocus(Qt::TabFocusReason);
        QTest::qWait(200);
        if (!shoot("focus_calendar.png")) return 1;
    }

    // The signs a failure shows, on the status line (signs.png) and in a message box
    // (signs_box.png): they need a font with emoji.
    window.tabs->setCurrentIndex(0);
    QTest::qWait(400);
    window.set_status(QStringLiteral("\U0001F512  The workbook is open  \u2014  \U0001F6AB  Could not read the file"),
                       QStringLiteral("#c0392b"));
    QTest::qWait(200);
    if (!shoot("signs.png")) return 1;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Velvane"),
                    QString::fromUtf8(velvane::generate::kWorkbookLockedText.data(),
                                      static_cast<qsizetype>(velvane::generate::kWorkbookLockedText.size())));
    box.show();
    QTest::qWait(400);
    if (!shoot("signs_box.png", &box)) return 1;
    box.close();
    window.close();
    return 0;
}
