// The product's COM automation (platform/*_automation_win.cpp) against our own local
// automation server, reached across processes as Microsoft Project and Excel are: late
// binding by member name, values both ways, apartments per thread, failures as our
// texts, and every instance ended (the server writes how it ended to its log).
#include "appcore/config_sync.h"
#include "msproject/com_export.h"
#include "msproject/selection_reader.h"
#include "ooxml/workbook.h"
#include "platform/excel_automation.h"
#include "platform/msproject_automation.h"
#include "platform/utf8.h"
#include "support/automation_scenario_win.h"
#include "support/environment.h"
#include "support/error_text.h"
#include "support/fake_msproject.h"
#include "support/paths.h"
#include "support/automation_server_run.h"

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objbase.h>

#include <chrono>
#include <fstream>
#include <algorithm>
#include <functional>
#include <thread>

namespace velvane::platform {
namespace automation_test {

namespace fs = std::filesystem;
using namespace std::chrono;

using test::Apartment;
using test::ServerRun;

// The script is taken by value, so a case can add its own line to a copy while kPlan stays as it
// is for the other tests.
std::vector<std::string> concat_script(std::vector<std::string> script, const std::string& line) {
    script.push_back(line);
    return script;
}

// A task line carries the unique ID, name, outline number, start date and milestone flag. A link
// line belongs to the task above it: "link 7" makes task 7 the predecessor of task 9, and outline
// number 1.1 puts task 9 under task 7. The tests below count on exactly these two tasks, so a task
// added here changes their counts.
const std::vector<std::string> kPlan = {
    "project Plan für 2026.mpp|C:\\Pläne\\Plan für 2026.mpp",
    "task 7|Überblick 路线图 \"quoted\"|1|2026-03-02|1",
    "task 9|Second|1.1|2026-04-15|0",
    "link 7",
};

TEST(ComAutomation, WithoutTheServerRegisteredEachWayInSaysTheProgramIsNotInstalled) {
    ServerRun server;
    // This has to come after the ServerRun is set up, which is the turn whose classes are being
    // removed. The ProgIDs then resolve to nothing, and the calls below fail before any instance
    // exists.
    test::register_automation_server(false);
    Apartment apartment;
    const auto msp = make_msproject_automation();
    const auto excel = make_excel_automation();
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"Microsoft Project is not installed: ", [&] { msp->start_new(); }},
        {"Microsoft Project is not installed: ", [&] { msp->attach_running(); }},
        {"Excel is not installed: ", [&] { excel->start_hidden(); }},
    };
    // The text is checked at its start and for its code; the system's wording between the two is
    // left open. A call that raised nothing would fail here too, since its text would not start
    // with the expected words.
    for (const auto& [expected, call] : cases) {
        const std::string text = test::error_text<AutomationError>(call);
        EXPECT_TRUE(test::starts_with(text, expected)) << text;
        EXPECT_NE(text.find("(0x800401F3)"), std::string::npos) << "invalid class string: " << text;
    }
}

TEST(ComAutomation, AnInstanceStartedForTheImportIsDrivenByNameAndQuit) {
    ServerRun server(kPlan);
    Apartment apartment;
    // The name is converted from UTF-8 explicitly, because a path built from a narrow string on
    // Windows is read in the active code page and would garble these characters.
    const fs::path export_path = server.dir.path() / path_from_utf8("Export ünïcødé 路线图.xml");
    {
        // The inner scope releases the project, the tasks, the application and the automation
        // while the apartment still exists, and before the log is read. COM pointers released
        // after their apartment has gone would be invalid.
        const auto automation = make_msproject_automation();
        auto app = automation->start_new();
        app->set_visible(false);
        app->set_display_alerts(false);
        app->file_open(server.dir / "Opened.mpp");
        auto project = app->active_project();
        ASSERT_TRUE(project);
        // The opened file has become the active project, so its name replaces that of the scripted
        // one until the file is closed below.
        EXPECT_EQ(project->get(ProjectField::Name), AutomationValue{std::string("Opened.mpp")});
        EXPECT_EQ(project->get(ProjectField::ReadOnly), AutomationValue{false});
        app->file_save_as(export_path, "MSProject.XML");
        EXPECT_EQ(test::file_text(export_path), test::mspdi_fixture_bytes()) << "the MSPDI plan the server wrote";
        app->file_close_without_saving();

        // The user's project is active again: its tasks, with values of every kind.
        project = app->active_project();
        ASSERT_TRUE(project);
        EXPECT_EQ(project->get(ProjectField::FullName), AutomationValue{std::string("C:\\Pläne\\Plan für 2026.mpp")});
        auto tasks = project->tasks();
        // Collections count from 1, as in the object model of Microsoft Project: item(1) is task 7
        // and item(2) is task 9.
        ASSERT_EQ(tasks->count(), 2);
        auto task = tasks->item(1);
        ASSERT_TRUE(task);
        EXPECT_EQ(task->get(TaskField::UniqueID), AutomationValue{std::int64_t{7}});
        EXPECT_EQ(task->get(TaskField::Name), AutomationValue{std::string("Überblick 路线图 \"quoted\"")});
        // The script gives just the day, 2026-03-02; the value arrives as a date with a time,
        // 08:00. Together with the fields around it this covers integer, text, date, boolean and
        // floating-point values crossing the process boundary.
        EXPECT_EQ(task->get(TaskField::Start), AutomationValue(AutomationDateTime{2026y / March / 2, hours(8)}));
        EXPECT_EQ(task->get(TaskField::Milestone), AutomationValue{true});
        EXPECT_EQ(task->get(TaskField::PercentComplete), AutomationValue{12.5});
        EXPECT_EQ(task->get(TaskField::BaselineStart), AutomationValue{std::string("NA")}) << "a date not set";
        // Task 7 is at the top of the outline. A COM object reference of Nothing must come back as
        // a null pointer, not as an error or an empty task object.
        EXPECT_EQ(task->outline_parent(), nullptr) << "Nothing";
        EXPECT_EQ(task->predecessor_tasks()->count(), 0);
        auto second = tasks->item(2);
        ASSERT_TRUE(second);
        // The parent is an object reached through another object, so this also checks that a
        // returned reference can itself be driven by member name.
        EXPECT_EQ(second->outline_parent()->get(TaskField::UniqueID), AutomationValue{std::int64_t{7}});
        EXPECT_EQ(second->task_dependencies()->item(1)->type(), AutomationValue{std::int64_t{1}});
        EXPECT_EQ(second->task_dependencies()->item(1)->from()->get(TaskField::Name), task->get(TaskField::Name));
        EXPECT_EQ(app->selected_tasks()->count(), 2);
        EXPECT_EQ(app->selected_tasks()->item(2)->get(TaskField::Name), AutomationValue{std::string("Second")});
        EXPECT_EQ(app->projects()->count(), 1);
        app->quit();
    }
    EXPECT_EQ(server.ending(), "exit quit");
    // Property writes and method calls leave a line in the log, in order, while the reads made
    // above leave none. "alerts=False" on the save shows that the earlier DisplayAlerts setting
    // was in force when the file was written.
    const std::vector<std::string> expected = {"start",
                                               "Visible=False",
                                               "DisplayAlerts=False",
                                               "FileOpen " + (server.dir / "Opened.mpp").string(),
                                               "FileSaveAs MSProject.XML alerts=False",
                                               "FileClose",
                                               "Quit",
                                               "exit quit"};
    EXPECT_EQ(server.lines(), expected);
}

// What Microsoft Project refuses comes back as its own words with the member and code.
TEST(ComAutomation, ARefusedStepBecomesOurTextAndTheInstanceIsStillQuit) {
    // The step is the member name as the server knows it. It serves to script the failure, to
    // build the expected text and to label the case, so it has to match the member that the call
    // reaches.
    struct Case {
        const char* step;
        std::function<void(MspApplication&)> call;
    };
    // The cases cover the different ways of using a member: FileOpen and FileSaveAs are methods
    // with arguments, ActiveProject is a property read and DisplayAlerts a property write.
    const std::vector<Case> cases = {
        {"FileOpen", [](MspApplication& app) { app.file_open("C:\\missing.mpp"); }},
        {"FileSaveAs", [](MspApplication& app) { app.file_save_as("C:\\out.xml", "MSProject.XML"); }},
        {"ActiveProject", [](MspApplication& app) { app.active_project(); }},
        {"DisplayAlerts", [](MspApplication& app) { app.set_display_alerts(false); }},
    };
    for (const Case& c : cases) {
        // A server run for every case keeps its log and its scripted failure apart from those of
        // the others.
        ServerRun server(concat_script(kPlan, std::string("fail ") + c.step));
        Apartment apartment;
        {
            const auto automation = make_msproject_automation();
            auto app = automation->start_new();
            // For FileOpen the whole text is "scripted failure: FileOpen (FileOpen, error
            // 0x80004005)": the server's description first, then the member and the HRESULT in
            // parentheses. The comparison is exact, so a change to that format shows up here.
            EXPECT_EQ(test::error_text<AutomationError>([&] { c.call(*app); }),
                      std::string("scripted failure: ") + c.step + " (" + c.step + ", error 0x80004005)");
            // A refused member leaves the application object usable, so Quit still goes through
            // and the server ends by it rather than by release.
            app->quit();
        }
        EXPECT_EQ(server.ending(), "exit quit") << c.step;
    }
}

// The import's reader on a thread of its own, which sets up its own apartment: not
// running, so a hidden instance is started, the plan opened, exported, read, closed and
// the instance quit; a failed export still quits it.
TEST(ComAutomation, TheReaderOnAThreadOfItsOwnStartsExportsAndQuits) {
    struct Case {
        const char* name;
        std::vector<std::string> script;
        std::string error;  // empty: the plan is read
    };
    const std::vector<Case> cases = {
        {"the plan", kPlan, ""},
        {"an export that is not XML", concat_script(kPlan, "export junk"), "Export produced non-XML file (header: "},
        {"the export refused", concat_script(kPlan, "fail FileSaveAs"), "FileSaveAs failed: scripted failure: FileSaveAs (FileSaveAs, error 0x80004005)"},
    };
    for (const Case& c : cases) {
        ServerRun server(c.script);
        // TEMP is pointed at an empty folder of this run before the reader starts. Whatever the
        // export leaves behind can then be seen by checking that the folder is empty again at the
        // end.
        const fs::path temp = server.dir / "temp";
        fs::create_directories(temp);
        test::set_environment("TEMP", temp.string().c_str());
        std::vector<std::string> lines;
        std::string error;
        std::size_t tasks = 0;
        // The lambda writes to locals of the test by reference. That works because the thread is
        // joined before any of them is read or goes out of scope.
        std::thread reader([&] {
            const auto automation = make_msproject_automation();
            msproject::ExportHost host;
            msproject::ComExportContext ctx{*automation, host, [&](std::string_view line) { lines.emplace_back(line); }};
            // An exception that left the thread's function would end the whole test program
            // through std::terminate, so it is caught here and its text is compared after the
            // join.
            try {
                tasks = msproject::parse_mpp(server.dir / "plan.mpp", ctx).tasks.size();
            } catch (const std::exception& e) {
                error = e.what();
            }
        });
        reader.join();
        if (c.error.empty()) {
            EXPECT_EQ(error, "") << c.name;
            // Three tasks, though kPlan scripts two: they are read from the exported XML file, not
            // from the task objects of the script.
            EXPECT_EQ(tasks, 3u) << c.name;
        } else {
            // A part of the text is enough here, since the non-XML message goes on with the header
            // it found, which the case does not spell out.
            EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        }
        EXPECT_EQ(server.ending(), "exit quit") << c.name;
        const auto log = server.lines();
        // The plan that was opened is closed in the failing cases as well, before the instance is
        // quit.
        EXPECT_TRUE(std::find(log.begin(), log.end(), "FileClose") != log.end()) << c.name;
        EXPECT_TRUE(fs::is_empty(temp)) << c.name << ": the export's folder is gone";
    }
}

// A thread that never set up COM cannot start anything, and says so.
TEST(ComAutomation, AThreadWithoutAnApartmentGetsOurText) {
    ServerRun server(kPlan);
    std::string text;
    // COM is set up per thread, so a new thread with no Apartment is what brings out the failure.
    // Creating the automation object succeeds; the error comes when an instance is started.
    std::thread bare([&] {
        const auto automation = make_msproject_automation();
        text = test::error_text<AutomationError>([&] { automation->start_new(); });
    });
    bare.join();
    EXPECT_TRUE(test::starts_with(text, "Microsoft Project could not be started: ")) << text;
    EXPECT_NE(text.find("0x800401F0"), std::string::npos) << "CoInitialize has not been called: " << text;
}

// The user's running Microsoft Project is found in the running object table, and the
// reader of the active project neither opens, closes nor quits anything.
TEST(ComAutomation, TheRunningInstanceIsFoundAndLeftRunning) {
    ServerRun server(kPlan);
    const fs::path temp = server.dir / "temp";
    fs::create_directories(temp);
    test::set_environment("TEMP", temp.string().c_str());
    test::RunningInstance running;
    ASSERT_TRUE(running);

    Apartment apartment;
    const auto automation = make_msproject_automation();
    std::unique_ptr<MspApplication> app;
    // The server is another process and needs a moment to register itself, and until then
    // attaching throws. A hundred tries with 100 ms between them allow about ten seconds before
    // the test gives up.
    for (int i = 0; i < 100 && !app; ++i) {
        try {
            app = automation->attach_running();
        } catch (const AutomationError&) {
            std::this_thread::sleep_for(milliseconds(100));
        }
    }
    ASSERT_TRUE(app) << "the running instance never appeared";
    {
        msproject::ExportHost host;
        std::vector<std::string> lines;
        msproject::ComExportContext ctx{*automation, host, [&](std::string_view line) { lines.emplace_back(line); }};
        EXPECT_EQ(msproject::parse_active_project(ctx).tasks.size(), 3u);
    }
    app->quit();  // the test's own clean-up; the product never quits the user's instance
    // The last reference is let go before the log is asked how the server ended.
    app.reset();
    EXPECT_EQ(server.ending(), "exit quit");
    EXPECT_TRUE(running.ended());
    // The reader turns alerts off for its save and back on afterwards, because the instance
    // belongs to the user. There is no FileOpen, FileClose or Visible line, and the Quit is the
    // one sent by the test above.
    const std::vector<std::string> expected = {"start", "DisplayAlerts=False", "FileSaveAs MSProject.XML alerts=False",
                                               "DisplayAlerts=True", "Quit", "exit quit"};
    EXPECT_EQ(server.lines(), expected);
    // With the instance gone, the same automation object finds nothing to attach to, so nothing of
    // the earlier connection is kept in it.
    EXPECT_EQ(test::error_text<AutomationError>([&] { automation->attach_running(); }),
              "Microsoft Project is not running (0x800401E3)");
}

// The selection road through COM reads what it reads from the fake in this process: the
// outline parents, the lanes and the links by member name, the names beyond ASCII.
TEST(ComAutomation, TheSelectionReadsAsFromTheFakeItself) {
    // The third task has outline number 2, so it stands outside the branch of tasks 7 and 9 and
    // the comparison covers a second top-level task.
    const std::vector<std::string> script = concat_script(kPlan, "task 11|Third|2|2026-05-04|0");
    test::AutomationScenario direct;
    // The same script fills a fake that lives in this process. Its reading, made without COM,
    // gives the rows and log lines that the reading through COM is held against.
    test::read_automation_scenario(script, direct);
    const tmpl::LocaleDates dates = tmpl::LocaleDates::fallback();
    std::vector<std::string> direct_lines;
    const auto expected = msproject::parse_active_selection(
        *direct.msproject.attach_running(), "Roadmap", true,
        [&](std::string_view line) { direct_lines.emplace_back(line); }, dates);
    // A fixed count here keeps the comparison from passing on two empty readings.
    ASSERT_EQ(expected.rows.size(), 3u);

    ServerRun server(script);
    test::RunningInstance running;
    ASSERT_TRUE(running);
    const auto automation = make_msproject_automation();
    msproject::SelectionRows read;
    std::vector<std::string> lines;
    {
        msproject::ExportHost host;
        msproject::ComExportContext ctx{*automation, host, [&](std::string_view line) { lines.emplace_back(line); }};
        // Any failure is retried while the server is still registering itself. If no try succeeds,
        // read stays empty and the row count check after the loop stops the test.
        for (int i = 0; i < 100; ++i) {
            try {
                read = msproject::read_current_selection(ctx, "Roadmap", true, dates);
                break;
            } catch (const std::exception&) {
                // A failed try may already have logged something. Without clearing, those lines
                // would stay in front of the successful try's and the comparison of the logs would
                // fail.
                lines.clear();
                std::this_thread::sleep_for(milliseconds(100));
            }
        }
    }
    ASSERT_EQ(read.rows.size(), expected.rows.size());
    for (std::size_t i = 0; i < read.rows.size(); ++i) {
        EXPECT_EQ(read.rows[i].task_name, expected.rows[i].task_name) << i;
        EXPECT_EQ(read.rows[i].swimlane, expected.rows[i].swimlane) << i;
        EXPECT_EQ(read.rows[i].pred_uids, expected.rows[i].pred_uids) << i;
        EXPECT_EQ(read.rows[i].start, expected.rows[i].start) << i;
        EXPECT_EQ(read.rows[i].finish, expected.rows[i].finish) << i;
    }
    // The reading through COM logs one line more than the direct one, at its start; from there on
    // the two logs must agree line by line.
    direct_lines.insert(direct_lines.begin(), "  Using late-bound COM dispatch");
    EXPECT_EQ(lines, direct_lines);
    {
        // Here the test attaches by itself rather than through the reader, so it sets up an
        // apartment for this scope, which ends before the log is read.
        Apartment apartment;
        automation->attach_running()->quit();  // the test's own clean-up
    }
    EXPECT_EQ(server.ending(), "exit quit");
    EXPECT_TRUE(running.ended());
}

// An instance let go without Quit is seen: the log says how the server ended.
TEST(ComAutomation, AnInstanceReleasedWithoutQuitIsSeen) {
    ServerRun server(kPlan);
    {
        Apartment apartment;
        const auto automation = make_msproject_automation();
        // The application is a temporary, released at the end of this statement. That release
        // without Quit is what the log has to tell apart from an orderly "exit quit".
        automation->start_new()->set_visible(false);
    }
    EXPECT_EQ(server.ending(), "exit released");
}

// The Configuration tab's save through Excel: the workbook written by the server's
// emulated Excel, read back by our reader; a refused cell leaves the file as it was; the
// instance is quit either way.
TEST(ComExcel, TheConfigurationSaveGoesThroughExcelAndQuitsIt) {
    // An empty script lets Excel run without a scripted failure, and an empty error means the save
    // must succeed. The counts are the server's own tally, which shows that Excel was started and
    // quit once even where nothing was saved.
    struct Case {
        const char* name;
        std::string script;
        std::string error;
        std::string counts;
    };
    const std::vector<Case> cases = {
        {"saved", "", "", "started=1 quit=1 saves=1"},
        {"a cell refused", "excel-fail set_value|3|Excel refused the cell.",
         "Excel refused the cell. (Value, error 0x80004005)", "started=1 quit=1 saves=0"},
        {"the save refused", "excel-fail save|1|The file is locked.", "The file is locked. (Save, error 0x80004005)",
         "started=1 quit=1 saves=0"},
        {"held by another program", "excel-held BOOK",
         "Plan für 2026.xlsx is locked: another program has it open, so Excel can only read it.",
         "started=1 quit=1 saves=0"},
        {"not opened", "excel-open nothing", "Excel could not open Plan für 2026.xlsx.", "started=1 quit=1 saves=0"},
    };
    using namespace std::chrono;
    // The pattern puts the day first, so "30/06/2027" below is 30 June 2027.
    const tmpl::LocaleDates dates = tmpl::LocaleDates::from_pattern("%d/%m/%Y");
    for (const Case& c : cases) {
        test::TempDir dir;
        const fs::path book = dir.path() / path_from_utf8("Plan für 2026.xlsx");
        std::string script = c.script;
        // The workbook's path is not known until the temporary folder exists, so the script holds
        // the placeholder BOOK, which is replaced by the path in UTF-8. The four characters
        // replaced are the length of that word.
        if (const std::size_t at = script.find("BOOK"); at != std::string::npos) script.replace(at, 4, utf8_of(book));
        // An empty script becomes no lines at all, not one empty line.
        ServerRun server(script.empty() ? std::vector<std::string>{} : std::vector<std::string>{script});
        fs::copy_file(test::fixture("appcore/config_template.xlsx"), book);
        // The bytes are taken before the save, so a refused save can be shown to have changed
        // nothing in the file.
        const std::string before = test::file_text(book);
        appcore::ConfigFields fields = appcore::load_config_fields(book, dates)->fields;
        fields.cfg_font_color = "Black";
        fields.cfg_override_end = "30/06/2027";
        fields.cfg_date_override = "true";
        const auto updates = appcore::config_updates(fields, dates, 2026y / April / 15);
        std::string error;
        try {  // Excel's automation sets up COM on this thread itself
            // The temporary owner returned by make_excel_automation lives until the end of the
            // full statement. The raw pointer is therefore valid throughout the save, and the
            // automation is gone before the server's ending is checked.
            appcore::save_config(book, updates, make_excel_automation().get());
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(server.ending(), "exit quit") << c.name;
        const auto log = server.lines();
        // The tally is the line before the last, which says how the server ended. With fewer than
        // two lines the unsigned subtraction below would wrap round, so the test stops here first.
        ASSERT_GE(log.size(), 2u) << c.name;
        EXPECT_EQ(log[log.size() - 2], c.counts) << c.name;
        if (c.error.empty()) {
            const auto read = appcore::load_config_fields(book, dates);
            ASSERT_TRUE(read) << c.name;
            EXPECT_EQ(read->fields.cfg_font_color, "Black") << c.name;
            EXPECT_EQ(read->fields.cfg_override_end, "30/06/2027") << c.name;
            // The cell is read without the configuration loader, to see its stored type: the
            // string "true", not a boolean that Excel might have made of it.
            EXPECT_EQ(ooxml::WorkbookReader::open(book).sheet("CONFIG")->value(5, 2),
                      ooxml::CellValue{std::string("true")})
                << c.name << ": a text stays text";
        } else {
            EXPECT_EQ(test::file_text(book), before) << c.name << ": the workbook is left as it was";
        }
    }
}

// Whether Excel is installed is whether Excel.Application is registered; Excel can be
// driven over COM either way. In a turn of the server with its classes removed,
// Excel.Application is not registered (a plain Wine prefix, a machine without Office):
// the Configuration tab's save then edits the workbook file itself, and no Excel is
// started. With the server registered under that ProgID, Excel is installed.
TEST(ComExcel, WithoutExcelRegisteredTheConfigurationSaveEditsTheFile) {
    struct Case {
        const char* name;
        bool registered;
    };
    const std::vector<Case> cases = {
        {"Excel.Application not registered", false},
        {"Excel.Application registered (the server)", true},
    };
    for (const Case& c : cases) {
        ServerRun server;
        if (!c.registered) test::register_automation_server(false);
        // The registration is looked up directly through COM's own function, so a machine whose
        // state does not fit the case stops the test before the product's answer is judged.
        CLSID clsid{};
        ASSERT_EQ(SUCCEEDED(CLSIDFromProgID(L"Excel.Application", &clsid)), c.registered)
            << c.name << ": the case this test covers";
        const auto excel = make_excel_automation();
        // The two answers are separate: available() holds in both cases, while installed() follows
        // the registration.
        EXPECT_TRUE(excel->available()) << c.name;
        EXPECT_EQ(excel->installed(), c.registered) << c.name;
        if (c.registered) continue;  // the save through Excel: TheConfigurationSaveGoesThroughExcelAndQuitsIt

        const tmpl::LocaleDates dates = tmpl::LocaleDates::from_pattern("%d/%m/%Y");
        const fs::path book = server.dir.path() / path_from_utf8("Plan für 2026.xlsx");
        fs::copy_file(test::fixture("appcore/config_template.xlsx"), book);
        appcore::ConfigFields fields = appcore::load_config_fields(book, dates)->fields;
        fields.cfg_font_color = "Black";
        const auto updates = appcore::config_updates(fields, dates, 2026y / April / 15);
        // "(no error)" is the text for a call that threw nothing, so the missing Excel must not
        // surface as an exception from the save.
        EXPECT_EQ(test::error_text<std::exception>([&] { appcore::save_config(book, updates, excel.get()); }), "(no error)")
            << c.name;
        const auto read = appcore::load_config_fields(book, dates);
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(read->fields.cfg_font_color, "Black") << c.name << ": the file edited directly";
        // An instance that had been started would have left at least its "start" line, so an empty
        // log shows that the save did without one.
        EXPECT_EQ(server.lines(), std::vector<std::string>{}) << c.name << ": no Excel started";
    }
}

}  // namespace automation_test
}  // namespace velvane::platform
