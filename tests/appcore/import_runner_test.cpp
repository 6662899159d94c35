#include "appcore/import_runner.h"

#include "ui_queue.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velvane::appcore {
namespace import_runner_test {

using msproject::ImportMode;
using msproject::ImportOptions;
using msproject::ImportReport;
using msproject::ImportStats;

// What the UI thread heard of one import, in order, with whether the guard was taken
// at the time; and whether every call came on the UI thread (the test's own).
struct Heard {
    std::vector<std::string> events;
    bool finished = false;
    bool off_thread = false;
    // Taken when the object is built, so a Heard has to be created on the thread that pumps the
    // queue, or every call would count as off thread.
    std::thread::id ui = std::this_thread::get_id();

    // The guard is read when the callback runs, not when the import made the call. An event
    // therefore ends in "busy" only if the runner still holds its guard while the UI side handles
    // it.
    void note(const ImportRunner& runner, std::string event) {
        if (std::this_thread::get_id() != ui) off_thread = true;
        events.push_back(std::move(event) + (runner.busy() ? " busy" : " free"));
    }
    // Fills every member but diagnostics, which stays empty unless a test sets it. The lambdas
    // capture this and the runner by reference, so neither may be moved or destroyed while calls
    // are outstanding.
    ImportReport report_for(const ImportRunner& runner) {
        ImportReport r;
        r.status = [this, &runner](const std::string& t) { note(runner, "status " + t); };
        r.summary = [this, &runner](const ImportStats& stats, ImportMode mode, const std::string& name) {
            note(runner, "summary " + std::to_string(stats.updated) + " " + std::string(msproject::to_string(mode)) +
                             " " + name);
        };
        r.warning_box = [this, &runner](const std::string& title, const std::string& t) {
            note(runner, "warning " + title + ": " + t);
        };
        r.error_box = [this, &runner](const std::string& title, const std::string& t) {
            note(runner, "error " + title + ": " + t);
        };
        r.info_box = [this, &runner](const std::string& title, const std::string& t) {
            note(runner, "info " + title + ": " + t);
        };
        r.generate_after = [this, &runner](const std::string& path, tmpl::ViewMode view,
                                           const std::vector<std::string>& warnings, const std::string& name,
                                           ImportMode mode) {
            note(runner, "generate_after " + path + " " + std::string(tmpl::to_string(view)) + " " +
                             std::to_string(warnings.size()) + " " + name + " " +
                             std::string(msproject::to_string(mode)));
        };
        r.roadmap_name = [this, &runner](const std::string& name) { note(runner, "roadmap_name " + name); };
        r.generate_selection = [this, &runner](const std::string& path, tmpl::ViewMode view) {
            note(runner, "generate_selection " + path + " " + std::string(tmpl::to_string(view)));
        };
        return r;
    }
    // The event is recorded before the flag is set, so a run_until that waits for the flag returns
    // with "finished" already in the list.
    std::function<void()> on_finished(const ImportRunner& runner) {
        return [this, &runner] {
            note(runner, "finished");
            finished = true;
        };
    }
};

TEST(ImportRunner, OneImportAtATimeWithItsReportsOnTheUiThreadInOrder) {
    UiQueue ui;
    // Locked before the runner starts, so the import can post its first status and then blocks.
    // That keeps it in flight for the busy check and the refused second start; without it a quick
    // import could end first and the second start would be taken. The test thread both locks and
    // unlocks, as std::mutex requires.
    std::mutex gate;
    gate.lock();
    // Filled on the worker without a lock and read after wait(). Its size of one also shows that
    // the refused start never reached the import function.
    std::vector<ImportOptions> seen;
    std::vector<std::thread::id> diagnostic_threads;
    ImportRunner runner(ui.poster(), [&](const ImportOptions& options, const ImportReport& report) {
        seen.push_back(options);
        report.status("Reading the plan\xE2\x80\xA6");
        std::lock_guard wait_for_test(gate);
        report.diagnostics("a line for the developer");
        ImportStats stats;
        // The one count that Heard prints, hence "summary 4 update Plan.xlsx" in the expected
        // list.
        stats.updated = 4;
        report.summary(stats, ImportMode::Update, "Plan.xlsx");
        report.warning_box("Warnings", "w");
        report.error_box("Failed", "e");
        report.info_box("Done", "i");
        report.generate_after("/plans/Plan.xlsx", tmpl::ViewMode::Weekly, {"w1", "w2"}, "Plan.xlsx",
                              ImportMode::Update);
        report.roadmap_name("Apollo");
        report.generate_selection("/plans/Plan.xlsx", tmpl::ViewMode::Monthly);
    });
    ImportOptions options;
    options.mode = ImportMode::Update;
    options.out_path = "/plans/Plan.xlsx";
    Heard heard;
    ImportReport report = heard.report_for(runner);
    // Set directly rather than through Heard, because this member is expected to run on the worker
    // and must record the bare thread id.
    report.diagnostics = [&](std::string_view) { diagnostic_threads.push_back(std::this_thread::get_id()); };
    ASSERT_TRUE(runner.start(options, report, heard.on_finished(runner)));
    EXPECT_TRUE(runner.busy());

    bool second_ran = false;
    // A refused start must drop its callbacks as well: second_ran stays false to the end, so the
    // caller gets no finished for an import that never began.
    EXPECT_FALSE(runner.start({}, heard.report_for(runner), [&] { second_ran = true; })) << "started while one runs";
    gate.unlock();
    ui.run_until([&] { return heard.finished; });
    runner.wait();

    // The last entry is the only free one. The guard has to be released before the finished
    // callback runs, so that a callback could start the next import, but not before the last
    // report has been handled.
    EXPECT_EQ(heard.events, (std::vector<std::string>{
                                "status Reading the plan\xE2\x80\xA6 busy",
                                "summary 4 update Plan.xlsx busy",
                                "warning Warnings: w busy",
                                "error Failed: e busy",
                                "info Done: i busy",
                                "generate_after /plans/Plan.xlsx weekly 2 Plan.xlsx update busy",
                                "roadmap_name Apollo busy",
                                "generate_selection /plans/Plan.xlsx monthly busy",
                                "finished free",
                            }));
    EXPECT_FALSE(heard.off_thread) << "a report reached the UI side on the worker";
    ASSERT_EQ(diagnostic_threads.size(), 1u);
    EXPECT_NE(diagnostic_threads[0], heard.ui) << "diagnostic lines stay on the worker";
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], options);
    EXPECT_FALSE(second_ran);
    EXPECT_FALSE(runner.busy());
}

// Whether the import returns, throws a std::exception or throws something else, the UI side must
// get exactly one finished with the guard released. A thrown exception turns into one status line,
// with the text of what() if there is one and a fixed sentence for anything else, such as the
// thrown 7.
TEST(ImportRunner, EveryImportEndsWithFinishedAndTheGuardFree) {
    struct Case {
        const char* what;
        msproject::ImportFunction import;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"returns", [](const ImportOptions&, const ImportReport& r) { r.status("Done"); },
         {"status Done busy", "finished free"}},
        {"throws", [](const ImportOptions&, const ImportReport&) { throw std::runtime_error("boom"); },
         {"status \xE2\x9D\x8C  Error: boom busy", "finished free"}},
        {"throws something else", [](const ImportOptions&, const ImportReport&) { throw 7; },
         {"status \xE2\x9D\x8C  Error: the import stopped unexpectedly. busy", "finished free"}},
    };
    for (const auto& row : cases) {
        UiQueue ui;
        ImportRunner runner(ui.poster(), row.import);
        Heard heard;
        ASSERT_TRUE(runner.start({}, heard.report_for(runner), heard.on_finished(runner))) << row.what;
        ui.run_until([&] { return heard.finished; });
        runner.wait();
        EXPECT_EQ(heard.events, row.expected) << row.what;
        // Free again: the next start is taken, here through a started worker of the owner's.
        std::vector<std::function<void()>> bodies;
        // The third argument receives the worker's body instead of the runner starting a thread
        // itself. The body is only stored and never called, so row.import does not run here, and
        // one entry shows that start() handed over a single body.
        ImportRunner owned(ui.poster(), row.import, [&](std::function<void()> body) { bodies.push_back(body); });
        EXPECT_TRUE(owned.start({}, {}, {})) << row.what;
        EXPECT_EQ(bodies.size(), 1u) << row.what;
    }
}

TEST(ImportRunner, AMemberLeftEmptyStaysEmptyForTheImport) {
    UiQueue ui;
    std::vector<bool> present;
    ImportRunner runner(ui.poster(), [&](const ImportOptions&, const ImportReport& r) {
        // Recorded inside the import, because the report it receives is the runner's, not the
        // caller's. A member wrapped without regard to emptiness would look set here, and an
        // import that tests a member before calling it would be misled.
        present = {bool(r.status), bool(r.summary), bool(r.warning_box), bool(r.error_box), bool(r.info_box),
                   bool(r.generate_after), bool(r.roadmap_name), bool(r.generate_selection), bool(r.diagnostics)};
        // A failure with no status line to show it on is dropped, not a crash of the worker.
        throw std::runtime_error("nowhere to show");
    });
    bool finished = false;
    ImportReport report;
    // The only member set, so index 4 of the recorded flags must be true and the other eight
    // false.
    report.info_box = [](const std::string&, const std::string&) {};
    ASSERT_TRUE(runner.start({}, report, [&] { finished = true; }));
    ui.run_until([&] { return finished; });
    runner.wait();
    EXPECT_EQ(present, (std::vector<bool>{false, false, false, false, true, false, false, false, false}));
}

}  // namespace import_runner_test
}  // namespace velvane::appcore
