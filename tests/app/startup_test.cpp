/*
 * Checks what happens between opening the window and closing it. Components load on a worker while
 * a 50 ms timer restores the saved Main tab, and the tests force either one to come first. A Gate
 * holds a worker at a chosen point, so that the window can be examined in the middle of loading or
 * writing before open() lets the work go on. Results reach the window only through the event loop,
 * hence the waits with qWaitFor. The StartupProgram tests run the program in a child process and
 * judge it by its exit status.
 */
#include "app/startup.h"

#include "app/app_setup.h"
#include "app/configuration_tab.h"
#include "app/main_tab.h"
#include "app/ms_project_tab.h"
#include "app/roadmap_app.h"
#include "app_test_support.h"
#include "tab_probe.h"
#include "support/process.h"
#include "support/short_date_setting.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace velvane::app {
namespace startup_test {

using test::Gate;
using test::TestAppContext;
namespace fs = std::filesystem;

QString status_text(RoadmapApp& app) { return probe(*app.main_tab()).status_lbl->text(); }
// Read from the label's palette, so it tells the colour that was set even when the label has no
// text.
QString status_color(RoadmapApp& app) {
    return probe(*app.main_tab()).status_lbl->palette().color(QPalette::WindowText).name();
}
bool generate_enabled(RoadmapApp& app) { return probe(*app.main_tab()).gen_btn->isEnabled(); }

// A saved Main-tab state naming a workbook that exists (or not) and a sheet choice.
QString save_main_state(TestAppContext& ctx, bool file_exists) {
    // The file holds placeholder text, not a real workbook: the tests need its path to exist or
    // not, and count the reads instead of looking at their results. Call this before building the
    // window, so that the restore finds the values.
    const fs::path workbook = ctx.dir / "plan.xlsx";
    if (file_exists) std::ofstream(workbook) << "placeholder";
    ctx.settings.save_values({{"main_excel_path", workbook.string()}, {"main_sheet_filter", "Plan"}});
    return QString::fromStdString(workbook.string());
}

// Waits, without running the event loop, until every worker has ended.
void wait_for_workers_off_loop(RoadmapApp& app) {
    // Gives up after 1000 rounds of 5 ms, about 5 seconds. Sleeping instead of qWait keeps timers
    // and posted events from being handled meanwhile.
    for (int i = 0; i < 1000 && app.workers().running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(app.workers().running());
}

TEST(Startup, LoadingEndingAfterTheRestoreMakesUpTheReads) {
    TestAppContext ctx;
    const QString workbook = save_main_state(ctx, true);
    // Declared before the window, so it still exists when the window's end joins the worker that
    // waits on it.
    Gate gate;
    RoadmapApp app(ctx.context);
    QSignalSpy reads(&app, &RoadmapApp::workbook_read);
    // Stops at the gate first and then does the real loading, so the restore is certain to run
    // while no component is bound.
    begin_loading(app, [&gate](LoadedComponents& c) {
        gate.wait();
        _load_imports(c);
    });
    // The event loop has not run since begin_loading returned, so these checks see the window's
    // very first state.
    EXPECT_EQ(status_text(app), "Loading\u2026");
    EXPECT_EQ(status_color(app), "#7f7f7f") << "gray50";
    EXPECT_FALSE(generate_enabled(app));
    EXPECT_TRUE(app.vars.excel_path.get().isEmpty()) << "nothing of the Main tab restored before 50 ms";

    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.vars.excel_path.get().isEmpty(); }, 2000));
    EXPECT_EQ(app.vars.excel_path.get(), workbook) << "restored by the 50 ms timer";
    // The sheet choice cannot be applied before the workbook has been read, so the restore sets it
    // aside as pending.
    EXPECT_EQ(app.pending_sheet_filter, QString("Plan"));
    EXPECT_EQ(reads.count(), 0) << "no workbook can be read yet";
    EXPECT_FALSE(generate_enabled(app)) << "never enabled while loading";
    EXPECT_EQ(status_text(app), "Loading\u2026");

    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.loading_ended(); }, 5000));
    EXPECT_TRUE(app.components().complete());
    EXPECT_EQ(status_text(app), "");
    EXPECT_EQ(status_color(app), "#7f7f7f");
    // The restore set the path but had to skip the read; the end of the loading makes up for it,
    // and only then is Generate enabled.
    ASSERT_EQ(reads.count(), 1) << "the skipped reads are made once";
    EXPECT_EQ(reads.at(0).at(0).toString(), workbook);
    EXPECT_TRUE(generate_enabled(app));
    // Leaves room for a late second read, which would show that the restore and the loading's end
    // had both made one.
    QTest::qWait(60);
    EXPECT_EQ(reads.count(), 1);
}

TEST(Startup, LoadingEndingBeforeTheRestoreLeavesItToTheRestore) {
    TestAppContext ctx;
    const QString workbook = save_main_state(ctx, true);
    RoadmapApp app(ctx.context);
    QSignalSpy reads(&app, &RoadmapApp::workbook_read);
    begin_loading(app);
    // Brings about the opposite order: the worker finishes while this thread sleeps, and since no
    // event loop runs, the 50 ms timer cannot fire even when it is due.
    wait_for_workers_off_loop(app);
    QCoreApplication::sendPostedEvents();  // the hand-back only; no timer has run yet
    EXPECT_TRUE(app.loading_ended());
    EXPECT_EQ(status_text(app), "");
    // Windows' event dispatcher may run a due timer while it delivers posted events: on a
    // slow run the 50 ms restore has then come first, and the order under test never arose.
    if (!app.vars.excel_path.get().isEmpty()) GTEST_SKIP() << "the restore ran before the loading ended";
    EXPECT_FALSE(generate_enabled(app)) << "no workbook set when the loading ended";

    ASSERT_TRUE(QTest::qWaitFor([&] { return generate_enabled(app); }, 1000)) << "the restore enables Generate itself";
    EXPECT_EQ(app.vars.excel_path.get(), workbook);
    // The loading's end found no path and read nothing, so the one read comes from the restore.
    ASSERT_EQ(reads.count(), 1);
    EXPECT_EQ(reads.at(0).at(0).toString(), workbook);
    EXPECT_EQ(status_text(app), "");
}

TEST(Startup, NothingToRestoreOrAMissingWorkbookLeavesGenerateDisabled) {
    // First round: nothing saved. Second round: a saved path whose file does not exist, which the
    // restore must drop, leaving the path empty.
    for (bool saved : {false, true}) {
        TestAppContext ctx;
        if (saved) save_main_state(ctx, false);
        RoadmapApp app(ctx.context);
        QSignalSpy reads(&app, &RoadmapApp::workbook_read);
        begin_loading(app);
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.loading_ended(); }, 5000));
        // Waits past the 50 ms restore; before it, the path would be empty in any case and the
        // checks would prove nothing.
        QTest::qWait(100);
        EXPECT_TRUE(app.vars.excel_path.get().isEmpty()) << saved;
        EXPECT_FALSE(generate_enabled(app)) << saved;
        EXPECT_EQ(status_text(app), "") << saved;
        EXPECT_EQ(reads.count(), 0) << saved;
    }
}

TEST(Startup, FailedLoadingSaysSoAndKeepsGenerateDisabled) {
    TestAppContext ctx;
    const QString workbook = save_main_state(ctx, true);
    RoadmapApp app(ctx.context);
    QSignalSpy reads(&app, &RoadmapApp::workbook_read);
    // Throws on the worker after everything is bound, so the failure has to be carried to the
    // window and shown there, and Generate must stay disabled although all components are present.
    begin_loading(app, [](LoadedComponents& c) {
        _load_imports(c);  // everything bound ...
        throw std::runtime_error("the presentation template is damaged");
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return status_text(app).contains("damaged"); }, 5000));
    EXPECT_TRUE(status_text(app).contains("could not load")) << status_text(app).toStdString();
    EXPECT_EQ(status_color(app), "#c0392b");
    QTest::qWait(100);
    // loading_ended() stands for a successful end, so it stays false after a failure; waiting on
    // it here would only run into the time limit.
    EXPECT_FALSE(app.loading_ended());
    EXPECT_EQ(app.vars.excel_path.get(), workbook) << "the restore still runs";
    EXPECT_EQ(reads.count(), 1) << "workbooks can be read: the spreadsheet reader was bound";
    EXPECT_FALSE(generate_enabled(app));
    EXPECT_TRUE(status_text(app).contains("damaged")) << "the restore leaves the message";
}

TEST(Startup, ClosingWaitsForAWorkerWritingAFile) {
    TestAppContext ctx;
    RoadmapApp app(ctx.context);
    app.show();
    Gate gate;
    const fs::path deck = ctx.dir / "plan.pptx";
    // The second argument names what is being written; it makes the close wait and appears in the
    // note shown to the user.
    app.workers().start(
        [&gate, deck] {
            gate.wait();
            std::ofstream(deck) << "the whole deck";
        },
        "the roadmap deck");

    EXPECT_FALSE(app.close()) << "the close waits";
    EXPECT_TRUE(app.isVisible());
    EXPECT_EQ(status_text(app), "Waiting for the roadmap deck to be written before closing\u2026");
    EXPECT_FALSE(app.close()) << "asking again changes nothing";

    gate.open();
    // Nobody calls close() again: the refused request is remembered and carried out once the
    // worker has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.isVisible(); }, 5000)) << "closes once the file is written";
    EXPECT_FALSE(app.workers().running());
    // Read only after the window has gone, so finding the full text shows that the close did not
    // overtake the writing.
    std::ifstream in(deck);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "the whole deck");
}

// The closing note shows on the tab the user is on: the MS Project tab during an import,
// the Configuration tab during a generation it started, the Main tab; the tab's own
// later lines leave it, and asking again shows it again.
TEST(Startup, ClosingShowsItsNoteOnTheTabShown) {
    const struct {
        int tab;
        const char* writing;
    } rows[] = {{1, "the template"}, {2, "the roadmap deck"}, {0, "the roadmap deck"}};
    for (const auto& row : rows) {
        TestAppContext ctx;
        RoadmapApp app(ctx.context);
        app.tabs->setCurrentIndex(row.tab);
        app.show();
        const std::string what = app.tabs->tabText(row.tab).toStdString();
        // Picks the status line of the tab on show, since a note on a hidden tab would go unseen.
        const QLabel* line = row.tab == 1   ? probe(*app.ms_project_tab()).msp_status_lbl
                             : row.tab == 2 ? probe(*app.configuration_tab()).cfg_status_lbl
                                            : probe(*app.main_tab()).status_lbl;
        Gate gate;
        app.workers().start([&gate] { gate.wait(); }, row.writing);
        const QString note = QStringLiteral("Waiting for %1 to be written before closing\u2026").arg(row.writing);

        // The second round asks again after other status lines have tried to replace the note.
        for (int ask = 1; ask <= 2; ++ask) {
            EXPECT_FALSE(app.close()) << what << ", close " << ask;
            EXPECT_TRUE(line->isVisible()) << what << ", close " << ask;
            // Compared as std::string so that a failure prints readable text.
            EXPECT_EQ(line->text().toStdString(), note.toStdString()) << what << ", close " << ask;
            // Work that is still running goes on reporting its progress; these lines must not wipe
            // out the reason why the window stays open.
            app.ms_project_tab()->set_status("Parsing XML\u2026");  // the import's next line
            app.main_tab()->set_status("Processing sheet: Launch\u2026");
            EXPECT_EQ(line->text().toStdString(), note.toStdString()) << what << ": held, close " << ask;
        }
        gate.open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !app.isVisible(); }, 5000)) << what;
    }
}

TEST(Startup, ClosingWhileLoadingIsImmediate) {
    TestAppContext ctx;
    RoadmapApp app(ctx.context);
    Gate gate;
    begin_loading(app, [&gate](LoadedComponents&) { gate.wait(); });
    app.show();
    ASSERT_EQ(status_text(app), "Loading\u2026");
    EXPECT_TRUE(app.close()) << "the loading writes nothing: nothing to wait for";
    EXPECT_FALSE(app.isVisible());
    // Shows that close() returned with the worker still held at the gate, not because the loading
    // happened to finish.
    EXPECT_TRUE(app.workers().running()) << "the loading is left behind";
    gate.open();  // the window's end joins it
}

TEST(Startup, ClosingWithoutWorkersIsImmediate) {
    TestAppContext ctx;
    RoadmapApp app(ctx.context);
    app.show();
    EXPECT_TRUE(app.close());
    EXPECT_FALSE(app.isVisible());
}

// The whole program in this process: the window is closed a little after the event
// loop starts; exits with run_velvane's status.
[[noreturn]] void run_program_and_close_it(ImportLoader loader = _load_imports) {
    // Qt keeps references to argc and argv for as long as the application lives, so they are
    // locals of the function that outlasts it. The name is a writable array because argv is not
    // const.
    int argc = 1;
    char name[] = "velvane";
    char* argv[] = {name, nullptr};
    // run_velvane blocks this thread until the window is closed, so the close has to come from
    // another one, which first polls until the application object exists.
    std::thread closer([] {
        while (!QCoreApplication::instance()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Queued onto the application's own thread, because widgets may be closed only there and
        // the timer needs that thread's event loop. The 300 ms begin once the loop handles the
        // call.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QTimer::singleShot(300, [] { QApplication::closeAllWindows(); }); },
            Qt::QueuedConnection);
    });
    const int status = run_velvane(argc, argv, std::move(loader));
    // std::exit does not run the destructors of locals, so the thread is joined by hand first.
    closer.join();
    // The exit test needs the process to end with a status; a plain return would count as a
    // failure.
    std::exit(status);
}

TEST(StartupProgram, ExitsWithZeroOnceTheWindowIsClosed) {
    EXPECT_EXIT(run_program_and_close_it(), ::testing::ExitedWithCode(0), "");
}

TEST(StartupProgram, ClosedWhileLoadingEndsAtOnce) {
    // A loading that would take longer than the test: the program must not wait for it.
    // Should it outlive the closed window, it ends the process with status 3.
    const ImportLoader endless = [](LoadedComponents&) {
        std::this_thread::sleep_for(std::chrono::seconds(30));
        std::_Exit(3);
    };
    // The window closes after about 300 ms, long before the 30 s sleep ends, so status 0 means
    // that the program left the loading behind; waiting for it would give status 3.
    EXPECT_EXIT(run_program_and_close_it(endless), ::testing::ExitedWithCode(0), "");
}

TEST(StartupProgram, ExitsWithOneWhenStartUpFails) {
    // Runs the built executable with a platform name Qt does not know, so start-up fails before a
    // window exists. The 60 s limit keeps a hanging program from blocking the tests.
    const auto result =
        test::run_process({VELVANE_EXECUTABLE, "-platform", "no-such-platform"}, std::chrono::seconds(60));
    EXPECT_EQ(result.exit_code, 1) << result.output;
    EXPECT_NE(result.output.find("Velvane could not start"), std::string::npos) << result.output;
}

#ifndef _WIN32
// The window's dates are the short-date setting as the process read it the first time,
// the one reading every generation goes by: a setting changed later is not read again.
TEST(Startup, TheWindowsDatesAreTheSettingTheProcessReadFirst) {
    if (!test::ShortDateSetting::buildable()) GTEST_SKIP() << "no locale sources to build en_GB from";
    test::ShortDateSetting setting;
    ASSERT_TRUE(setting.built());
    setting.to_none();
    // Taken before the setting changes, as the reference for both comparisons at the end.
    const std::string first = read_system_dates().system_date_fmt();
    setting.to_day_first();
    // from_user_setting() reads the setting anew and so proves that the change took effect;
    // without that, the equal formats below could simply mean that nothing had changed.
    ASSERT_NE(tmpl::LocaleDates::from_user_setting().system_date_fmt(), first) << "the day-first setting is in force";
    EXPECT_EQ(read_system_dates().system_date_fmt(), first);
    EXPECT_EQ(tmpl::LocaleDates::of_process().system_date_fmt(), first) << "the same reading as the generation's";
}
#endif

}  // namespace startup_test
}  // namespace velvane::app
