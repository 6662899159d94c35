// Takes screenshots of the Main tab while a real generation of the example workbook
// runs and after it has ended, and of the done box holding many warnings, into the
// folder given as the only argument: main_running.png, main_done.png, done_box.png.
// Run it on a virtual display (scripts/screenshots.sh). The run's own done box is
// answered by the recording stand-in, so nothing waits for a click.
#include "app/app_setup.h"
#include "app/generation_controller.h"
#include "app/main_tab.h"
#include "app/roadmap_app.h"
#include "app/settings_store.h"
#include "app/startup.h"
#include "app/ui_services.h"
#include "app/app_test_support.h"
#include "app/tab_probe.h"

#include "appcore/generation_messages.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <iostream>

namespace {

using namespace velvane;

bool grab(QWidget& widget, const QDir& out, const char* name) {
    const QRect frame = widget.frameGeometry();
    const QPixmap shot = widget.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    const QString file = out.filePath(QString::fromLatin1(name));
    if (!shot.save(file)) {
        std::cerr << "cannot write " << file.toStdString() << '\n';
        return false;
    }
    std::cout << file.toStdString() << '\n';
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velvane::app;
    if (argc != 2) {
        std::cerr << "usage: main_tab_run_screenshots <output folder>\n";
        return 2;
    }
    QApplication qapp(argc, argv);
    setup_application(qapp);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir folder;
    const std::filesystem::path dir(folder.path().toStdString());
    const std::filesystem::path workbook = dir / "roadmap_example.xlsx";
    std::filesystem::copy_file(std::filesystem::path(VELVANE_FIXTURES_DIR) / ".." / ".." / "examples" /
                                   "roadmap_example.xlsx",
                               workbook);
    SettingsStore settings(folder.filePath("settings.ini"));
    test::RecordingUiServices ui;
    AppContext context{AppFlags{}, read_system_dates(), settings, ui};
    RoadmapApp window(context);
    begin_loading(window);
    window.show();
    if (!QTest::qWaitFor([&] { return window.loading_ended(); }, 20000)) return 1;
    ui.file_answers.push_back(workbook);
    window.main_tab()->browse();
    window.vars.legend_enabled.set(true);

    // The real generation, held at its first drawing step until the first picture is taken.
    test::Gate gate;
    std::atomic<bool> held{false};
    const auto real = appcore::standard_generation(context.dates, [&window] {
        return window.components().swimlanes_module.get();
    });
    window.generation().set_generate_function(
        [&](const appcore::GenerationRequest& request, const auto& progress, const auto& done, const auto& error) {
            real(request,
                 [&](const std::string& message) {
                     progress(message);
                     if (message.rfind("Drawing", 0) == 0 && !held.exchange(true)) gate.wait();
                 },
                 done, error);
        });
    probe(*window.main_tab()).gen_btn->click();
    if (!QTest::qWaitFor([&] { return probe(*window.main_tab()).status_lbl->text().startsWith("Drawing"); }, 20000)) return 1;
    QTest::qWait(200);
    if (!grab(window, out, "main_running.png")) return 1;
    gate.open();
    if (!QTest::qWaitFor([&] { return !window.generation().busy(); }, 60000)) return 1;
    QTest::qWait(300);
    if (!grab(window, out, "main_done.png")) return 1;

    // The done box of a run with many warnings, as the real dialogs show it.
    std::vector<std::string> warnings;
    for (int i = 1; i <= 60; ++i) {
        warnings.push_back("Sheet \"Launch\", row " + std::to_string(i + 1) + ": the finish date is before the start date");
    }
    const std::string text = appcore::done_message("roadmap_example.pptx", warnings, {});
    const auto qt_ui = make_qt_ui_services();
    bool grabbed = false;
    QTimer::singleShot(500, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            grabbed = grab(*box, out, "done_box.png");
            box->close();
        }
    });
    qt_ui->ask_yes_no(&window, QString::fromUtf8(appcore::kDoneTitle.data(), appcore::kDoneTitle.size()),
                      QString::fromStdString(text));
    window.close();
    return grabbed ? 0 : 1;
}
