// The import worker: the order of what it posts, its warnings and failure classes with
// fakes of the readers and writers, and whole runs on a fixture plan with the real ones.
#include "msproject/config_push.h"
#include "msproject/import_worker.h"
#include "ooxml/error.h"
#include "ooxml/package.h"
#include "ooxml/workbook_editor.h"
#include "platform/msproject_automation.h"
#include "support/automation_server_run.h"
#include "support/fake_msproject.h"
#include "support/launch_plan.h"
#include "support/linux_tools.h"
#include "support/openpyxl.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <new>
#include <set>
#include <sstream>

namespace velvane::msproject {
namespace import_worker_test {

// Every callback of a run as one line, in the order posted.
struct Recorder {
    // One list for every kind of callback, so a test can check how a status line, the card and a
    // box follow one another. Each line starts with its kind and a colon, such as "status:" or
    // "warn:", and the tests match on that prefix.
    std::vector<std::string> events;
    // Held apart from the events, so that a diagnostic line never shifts the indexes the tests use
    // on the events.
    std::vector<std::string> diagnostics;
    // The callbacks capture this recorder by pointer, so it must outlive the run and stay where it
    // is while the report is in use.
    ImportReport report() {
        ImportReport r;
        r.status = [this](const std::string& t) { events.push_back("status:" + t); };
        // Only two of the counts go into the line, updated before new. An update of two rows that
        // adds one reads "card:update:T.xlsx:2/1".
        r.summary = [this](const ImportStats& s, ImportMode m, const std::string& f) {
            events.push_back("card:" + std::string(to_string(m)) + ":" + f + ":" + std::to_string(s.updated) + "/" +
                             std::to_string(s.new_));
        };
        r.warning_box = [this](const std::string& t, const std::string& x) { events.push_back("warn:" + t + ":" + x); };
        r.error_box = [this](const std::string& t, const std::string& x) { events.push_back("error:" + t + ":" + x); };
        r.info_box = [this](const std::string& t, const std::string& x) { events.push_back("info:" + t + ":" + x); };
        // The warnings are recorded as a count, not as text; a test that needs their wording looks
        // in the diagnostics. A run with three warnings gives
        // "generate:<path>:weekly:3:Plan.xlsx:create".
        r.generate_after = [this](const std::string& p, tmpl::ViewMode v, const std::vector<std::string>& w,
                                  const std::string& n, ImportMode m) {
            events.push_back("generate:" + p + ":" + std::string(tmpl::to_string(v)) + ":" + std::to_string(w.size()) +
                             ":" + n + ":" + std::string(to_string(m)));
        };
        r.roadmap_name = [this](const std::string& n) { events.push_back("name:" + n); };
        r.generate_selection = [this](const std::string& p, tmpl::ViewMode v) {
            events.push_back("generate_selection:" + p + ":" + std::string(tmpl::to_string(v)));
        };
        r.diagnostics = [this](std::string_view l) { diagnostics.emplace_back(l); };
        return r;
    }
};

// Every task and selected row has its dates: a row without them draws a warning of its own.
constexpr Date kStart = std::chrono::year{2025} / 3 / 3, kFinish = std::chrono::year{2025} / 3 / 28;

// Builds a task that draws no warning about its dates. The tag goes in as an extended attribute
// and nowhere else, so the import has to find it under this key for the task to count as a
// roadmap, a lane or a row.
MSPTask tagged(std::string uid, std::string name, std::string tag, std::vector<PredecessorLink> preds = {}) {
    MSPTask t;
    t.start = kStart;
    t.finish = kFinish;
    t.uid = std::move(uid);
    t.name = std::move(name);
    t.ext_attrs["188743731"] = std::move(tag);
    t.predecessors = std::move(preds);
    return t;
}

// Fakes that record what was written; the plan is given.
struct Fakes {
    // Handed out as a copy by both the file reader and the reader of the running project, so one
    // Fakes can serve several runs with the same plan.
    std::vector<MSPTask> tasks;
    // One entry for each service called, in order. It is not cleared between runs, so a test that
    // compares the whole list uses a Fakes of its own for each run or compares before the next
    // one.
    std::vector<std::string> calls;
    // When set, runs at the start of the whole-plan writer. What it throws leaves the writer
    // before the call is noted, so a failed write does not appear in the calls.
    std::function<void()> fail_write;
    std::optional<Date> picked_bl_start;  // of the one selected row
    std::optional<std::string> picked_start_text;  // its start as text that is no date
    // Returned as they are by the fake update, standing for what the real one would have to say
    // about the template.
    std::vector<std::string> update_warnings;
    std::vector<std::string> given_row_warnings;  // "<uid>: <line>" of each the update was given
    // Each service captures this object and reads its fields when called, not when the services
    // are made. The Fakes must outlive the run, and a test may change the plan or the failures
    // between runs.
    ImportServices services() {
        ImportServices s;
        s.parse_xml = [this](const std::filesystem::path& p, const DiagnosticSink&) {
            calls.push_back("parse_xml:" + p.string());
            ParsedPlan plan;
            plan.tasks = tasks;
            return plan;
        };
        s.parse_mpp = [this](const std::filesystem::path&, const DiagnosticSink&) -> ParsedPlan {
            calls.push_back("parse_mpp");
            // Two lines on purpose: the box is expected to show both and the status line only the
            // first. The type is ImportError, yet FailureClasses expects a Microsoft Project
            // warning from this road, while failure_notice makes an error box of an ImportError
            // about broken XML.
            throw ImportError("Could not open the file.\nIt may be damaged.");
        };
        s.parse_active_project = [this](const DiagnosticSink&) -> ParsedPlan {
            calls.push_back("parse_active_project");
            ParsedPlan plan;
            plan.tasks = tasks;
            return plan;
        };
        // Notes the name asked for and whether dependencies were wanted. With no name the entry
        // reads "read_selection::deps", with nothing between the colons, and the result is called
        // "Chosen", which lets a test see that the name came from the selection.
        s.read_selection = [this](std::string_view name, bool deps, const DiagnosticSink&) {
            calls.push_back("read_selection:" + std::string(name) + ":" + (deps ? "deps" : "nodeps"));
            RoadmapRow row;
            row.task_name = "Picked";
            row.uid = "7";
            row.start = kStart;
            row.finish = kFinish;
            row.bl_start = picked_bl_start;
            // A date cell that could not be read has no date and keeps its text under the field's
            // name. The row therefore holds either a start or the text in its place, never both.
            if (picked_start_text) {
                row.start.reset();
                row.unread_dates = {{"start", *picked_start_text}};
            }
            return SelectionRows{name.empty() ? "Chosen" : std::string(name), {row}};
        };
        // Notes the file name without its folder, so the expected entry does not depend on a
        // temporary path, and then the number of roadmaps written.
        s.write_excel = [this](const Roadmaps& r, const std::filesystem::path& p, const WriterContext&) {
            if (fail_write) fail_write();
            calls.push_back("write_excel:" + p.filename().string() + ":" + std::to_string(r.size()));
        };
        // Reads the first row without a check, which holds because the fake selection has exactly
        // one. The ":baseline" ending shows whether the baseline start was still on the row when
        // it reached the writer.
        s.write_excel_from_selection = [this](std::string_view name, std::vector<RoadmapRow> rows,
                                              const std::filesystem::path&, bool, const WriterContext&) {
            calls.push_back("write_selection:" + std::string(name) + (rows[0].bl_start ? ":baseline" : ""));
            ImportStats st;
            st.new_ = static_cast<int>(rows.size());
            return std::pair{st, std::vector<std::string>{}};
        };
        // The entry shows whether the update was for dates only and how many task UIDs it was told
        // of: two for a plan of a roadmap and a lane, one for the selected row. The row warnings
        // are kept too, because who reports them depends on the road.
        s.update_excel = [this](UpdateInput in, const UpdateContext&) {
            calls.push_back(std::string("update:") + (in.dates_only ? "dates_only" : "full") + ":" +
                            std::to_string(in.all_task_uids.size()));
            for (const TaskWarning& w : in.row_warnings) given_row_warnings.push_back(w.uid + ": " + w.line);
            ImportStats st;
            // A fixed count, so the "2" on an update's card can be traced to this service whatever
            // the plan holds.
            st.updated = 2;
            return UpdateResult{st, update_warnings};
        };
        // Throws on every call, so each run that asks for a remap also tests that the import goes
        // on without one.
        s.remap_deps_from_template = [this](const std::filesystem::path&, const std::vector<MSPTask>&) -> DependencyRemap {
            calls.push_back("remap");
            throw ooxml::Error("template.xlsx: not a workbook");
        };
        // Throws on every call as well. The tests expect a failed push to become a warning or a
        // status line and never to end the run.
        s.push_config = [this](const std::filesystem::path&, const ConfigTabValues&) {
            calls.push_back("push");
            throw ImportError("Baseline Overlap % must be a whole number: 'x'");
        };
        // Counts all the rows it is given as appended. With the one selected row this is the "1"
        // after the slash on the card of a selection add.
        s.append_selection = [this](const std::filesystem::path&, const std::vector<RoadmapRow>& rows,
                                    const WriterContext&) {
            calls.push_back("append");
            return static_cast<int>(rows.size());
        };
        return s;
    }
};

TEST(ImportWorker, WholePlanPostsStatusCardThenBoxOrGeneration) {
    test::TempDir dir;
    const std::string out = (dir / "Plan.xlsx").string();
    std::ofstream(out) << "x";  // the fake writer writes nothing; the path must exist
    Fakes fakes;
    fakes.tasks = {tagged("1", "Programme", "Roadmap"), tagged("2", "Lane", "Swimlane"),
                   tagged("3", "Work", "Task", {{"99", "FS"}, {"98", "SS"}}), tagged("4", "Odd", "Bogus")};

    // The options left alone matter here: the run reads XML and creates a template without either
    // being set, as the first status and the card show.
    ImportOptions o;
    o.out_path = out;
    o.xml_path = "plan.xml";
    Recorder box;
    run_import(o, box.report(), fakes.services());
    // An ASSERT, since the lines below index into the events and must not run on a shorter list.
    ASSERT_EQ(box.events.size(), 4u) << ::testing::PrintToString(box.events);
    EXPECT_EQ(box.events[0], "status:Parsing XML\u2026");
    EXPECT_EQ(box.events[1], "status:Done  \u2014  2 warning(s)");
    // The whole-plan writer returns no counts, so the card of a create shows 0/0 in this run.
    EXPECT_EQ(box.events[2], "card:create:Plan.xlsx:0/0");
    EXPECT_TRUE(box.events[3].starts_with("info:Template Created:\u2713  Template created successfully!\n\nPlan.xlsx\n\n"
                                          "\u26A0\uFE0F  2 warnings:\n"))
        << box.events[3];
    // The task "Work" names the predecessors 99 and 98, which the plan does not hold. Both links
    // share one warning with a count of 2, so they make up only one of the two warnings on the
    // status line.
    EXPECT_NE(box.events[3].find("2 predecessor links skipped \u2014 the predecessor task was not tagged"),
              std::string::npos);

    // Generation after, with a failing push: the push's failure is one more warning.
    o.gen_after = true;
    // The failing push raises the count from 2 to 3. As the "Done" line already says 3, the push
    // has to run before that line is posted. With generation asked for, the generate callback
    // takes the place of the success box as the fourth event.
    o.push_config = true;
    o.gen_view_mode = tmpl::ViewMode::Weekly;
    Recorder gen;
    run_import(o, gen.report(), fakes.services());
    ASSERT_EQ(gen.events.size(), 4u) << ::testing::PrintToString(gen.events);
    EXPECT_EQ(gen.events[1], "status:Done  \u2014  3 warning(s)");
    EXPECT_EQ(gen.events[3], "generate:" + out + ":weekly:3:Plan.xlsx:create");
    // The generate event carries only the number of warnings, so the wording is looked up in the
    // diagnostics. The two leading spaces belong to the line.
    EXPECT_NE(std::find(gen.diagnostics.begin(), gen.diagnostics.end(),
                        "  Warning: could not push config: Baseline Overlap % must be a whole number: 'x'"),
              gen.diagnostics.end());
}

TEST(ImportWorker, TheUpdatesWarningsJoinTheSummary) {
    Fakes fakes;
    fakes.tasks = {tagged("1", "Programme", "Roadmap"), tagged("2", "Lane", "Swimlane")};
    fakes.update_warnings = {"  Warning: Sheet 'Old' was left as it was"};
    ImportOptions o;
    o.mode = ImportMode::Update;
    o.out_path = "T.xlsx";
    Recorder r;
    run_import(o, r.report(), fakes.services());
    // The plan draws no warning of its own, so the one counted here is the update's. The status
    // line keeps the fixed "warning(s)", while the box writes "1 warning:" in the singular.
    EXPECT_EQ(r.events[1], "status:Done  \u2014  1 warning(s)");
    EXPECT_TRUE(r.events.back().ends_with("1 warning:\n  Warning: Sheet 'Old' was left as it was")) << r.events.back();
}

// Each case gives a source, an input mode and an import mode and lists the services that must be
// called, in order. The full list is compared, so an extra call fails a case just as a missing one
// does.
TEST(ImportWorker, RoadsAndUpdates) {
    struct Case {
        const char* what;
        std::string source, input_mode, mode;
        bool dates_only, remap;
        std::vector<std::string> calls;
        std::string first_status;
    };
    // The selection modes count only where the running project is the source: with XML a leftover
    // "selection" still reads the file. "sel_update" reads the whole project, hence two UIDs.
    // "sel_add" updates dates only, though its case leaves that option off, and then appends; the
    // remap comes before the update on every road that has one.
    const std::vector<Case> cases = {
        {"xml with a selection mode left over reads the file", "xml", "selection", "create", false, false,
         {"parse_xml:p.xml", "write_excel:T.xlsx:1"}, "status:Parsing XML\u2026"},
        {"running project with sel_update reads the whole project", "active", "sel_update", "update", true, false,
         {"parse_active_project", "update:dates_only:2"}, "status:Reading active MS Project\u2026"},
        {"dates-only remap that fails still updates", "xml", "tagged", "update", true, true,
         {"parse_xml:p.xml", "remap", "update:dates_only:2"}, "status:Parsing XML\u2026"},
        {"full update", "xml", "tagged", "update", false, false, {"parse_xml:p.xml", "update:full:2"},
         "status:Parsing XML\u2026"},
        {"full update remap that fails still updates", "xml", "tagged", "update", false, true,
         {"parse_xml:p.xml", "remap", "update:full:2"}, "status:Parsing XML\u2026"},
        {"selection create", "active", "selection", "create", false, false,
         {"read_selection::deps", "write_selection:Chosen"}, "status:Reading selected tasks from MS Project\u2026"},
        {"selection add", "active", "sel_add", "update", false, true,
         {"read_selection::deps", "remap", "update:dates_only:1", "append"},
         "status:Reading selected tasks from MS Project\u2026"},
    };
    for (const Case& c : cases) {
        Fakes fakes;
        fakes.tasks = {tagged("1", "Programme", "Roadmap"), tagged("2", "Lane", "Swimlane")};
        ImportOptions o;
        // The three parsers return optionals that are dereferenced unchecked, so the words in the
        // table have to be ones they know.
        o.source = *parse_plan_source(c.source);
        o.input_mode = *parse_input_mode(c.input_mode);
        o.mode = *parse_import_mode(c.mode);
        o.dates_only = c.dates_only;
        o.remap_deps = c.remap;
        o.xml_path = "p.xml";
        o.out_path = "T.xlsx";
        Recorder r;
        run_import(o, r.report(), fakes.services());
        EXPECT_EQ(fakes.calls, c.calls) << c.what;
        ASSERT_FALSE(r.events.empty()) << c.what;
        EXPECT_EQ(r.events.front(), c.first_status) << c.what;
        // On the whole-plan road a failed remap is counted among the warnings of the "Done" line,
        // here as the only one.
        if (c.remap && c.source == "xml") {
            EXPECT_EQ(r.events[1], "status:Done  \u2014  1 warning(s)") << c.what;
        }
        // On the selection road the same failure gets a status line of its own, after the
        // roadmap's name and before the card. On the card, 2 comes from the fake update and 1 from
        // the fake append.
        if (c.input_mode == "sel_add") {
            EXPECT_EQ(r.events[1], "name:Chosen") << c.what;
            EXPECT_EQ(r.events[2], "status:\u26A0\uFE0F  Dependencies could not be remapped: template.xlsx: not a workbook")
                << c.what;
            EXPECT_EQ(r.events[3], "card:update:T.xlsx:2/1") << c.what;
        }
    }
}

TEST(ImportWorker, ASelectionImportWhosePushFailsStillSucceeds) {
    test::TempDir dir;
    const std::string out = (dir / "T.xlsx").string();
    std::ofstream(out) << "x";
    // Both selection roads end the same way, so the create and the add share the expectations
    // below and the same target file.
    for (const char* mode : {"create", "update"}) {
        Fakes fakes;
        ImportOptions o;
        o.source = PlanSource::Active;
        o.input_mode = std::string(mode) == "create" ? InputMode::Selection : InputMode::SelAdd;
        o.mode = *parse_import_mode(mode);
        o.out_path = out;
        o.push_config = true;
        o.gen_after = true;
        Recorder r;
        run_import(o, r.report(), fakes.services());
        // The push is the last service called, after the template has been written or updated; its
        // failure can then no longer stop the rows from reaching the template.
        EXPECT_EQ(fakes.calls.back(), "push") << mode;
        ASSERT_GE(r.events.size(), 2u) << mode;
        // Counted from the end, because the two roads post a different number of events before
        // this one. The failed push must come just before the generation, which starts all the
        // same.
        EXPECT_EQ(r.events[r.events.size() - 2],
                  "status:\u26A0\uFE0F  Could not push the configuration into the template: "
                  "Baseline Overlap % must be a whole number: 'x'")
            << ::testing::PrintToString(r.events);
        EXPECT_TRUE(r.events.back().starts_with("generate_selection:" + out)) << r.events.back();
    }
}

TEST(ImportWorker, ASelectedRowTheGenerationWouldRefuseIsWrittenAsFarAsItCanBeDrawn) {
    Fakes fakes;
    // A baseline start without a finish, the half-filled pair that the import has to drop.
    fakes.picked_bl_start = Date(std::chrono::year{2025} / 3 / 3);
    ImportOptions o;
    o.source = PlanSource::Active;
    o.input_mode = InputMode::Selection;
    Recorder r;
    run_import(o, r.report(), fakes.services());
    // The entry has no ":baseline" ending, which shows that the start was taken off the row before
    // the writer saw it.
    EXPECT_EQ(fakes.calls, (std::vector<std::string>{"read_selection::deps", "write_selection:Chosen"}));
    // A selection has no summary box to list warnings in, so the warning is posted as a status
    // line of its own, here as the last event.
    EXPECT_EQ(r.events.back(),
              "status:\u26A0\uFE0F  Warning: Task 'Picked' (UID 7): baseline has only a start \u2014 baseline left out");

    // The whole plan: the warning joins the box's list.
    fakes.tasks = {tagged("1", "Programme", "Roadmap"), tagged("2", "Lane", "Swimlane"), tagged("3", "Work", "Task")};
    // The third task is the only one tagged as a plain task, and it gets the same half baseline as
    // the selected row did.
    fakes.tasks[2].bl_start = fakes.picked_bl_start;
    ImportOptions whole;
    whole.out_path = "T.xlsx";
    Recorder box;
    run_import(whole, box.report(), fakes.services());
    EXPECT_TRUE(box.events.back().ends_with(
        "1 warning:\n  Warning: Task 'Work' (UID 3): baseline has only a start \u2014 baseline left out"))
        << box.events.back();
}

// A selection tells of the selected rows it writes to the template: a create of every
// row; an update of those the update writes, or, when it appends the rows the template
// lacks, of every row with a UID.
TEST(ImportWorker, ASelectionTellsOfTheRowsItWrites) {
    // Kept without the two leading spaces that the line has inside the import. The cases add them
    // back where the line passes through the update, and the status line is expected without them.
    const std::string picked = "Warning: Task 'Picked' (UID 7): start 'bad' is not a date \u2014 left blank; the row "
                               "must be completed before a deck can be made";
    struct Case {
        const char* what;
        std::string input_mode, mode;
        std::vector<std::string> update_tells;  // of the rows the update wrote
        bool told;
        std::vector<std::string> given;  // the rows' warnings the update was given
    };
    // The first two cases differ only in what the update returns, which shows that the import
    // relies on the update to say which rows it wrote. In the other two the update is given no row
    // warnings, since every row is written and the import tells of them itself.
    const std::vector<Case> cases = {
        {"an update whose template holds the row", "selection", "update", {"  " + picked}, true, {"7:   " + picked}},
        {"an update whose template lacks the row", "selection", "update", {}, false, {"7:   " + picked}},
        {"an update that appends the rows the template lacks", "sel_add", "update", {}, true, {}},
        {"a create", "selection", "create", {}, true, {}},
    };
    for (const Case& c : cases) {
        Fakes fakes;
        // Takes the start off the selected row and leaves the text "bad" in its place, which is
        // what draws the warning.
        fakes.picked_start_text = "bad";
        fakes.update_warnings = c.update_tells;
        ImportOptions o;
        o.source = PlanSource::Active;
        o.input_mode = *parse_input_mode(c.input_mode);
        o.mode = *parse_import_mode(c.mode);
        o.out_path = "T.xlsx";
        Recorder r;
        run_import(o, r.report(), fakes.services());
        // Searches all the events, because only the presence of the line matters here and not its
        // place.
        const bool told =
            std::find(r.events.begin(), r.events.end(), "status:\u26A0\uFE0F  " + picked) != r.events.end();
        EXPECT_EQ(told, c.told) << c.what << ": " << ::testing::PrintToString(r.events);
        EXPECT_EQ(fakes.given_row_warnings, c.given) << c.what;
    }
}

TEST(ImportWorker, FailureClasses) {
    // This text is expected on the status line with Box::none, so a file that is refused opens no
    // box.
    const std::string refused =
        "\U0001F512  Cannot access the file \u2014 it is currently open.\nPlease close the Excel template and try again.";
    const std::string out_of_memory = "\u274C  Error: out of memory";
    struct Case {
        const char* what;
        // A stored exception keeps its own type, so failure_notice can tell the classes apart by
        // type as well as by text.
        std::exception_ptr failure;
        FailureNotice expected;
    };
    using Box = FailureNotice::Box;
    // Each expected notice gives the box, its title, its text and the status line. An automation
    // failure shows all its lines in the box and the first on the status line, and an empty one
    // must not fail for want of a first line. A leading "ERROR: " is removed, and a file in use
    // shows its first line only. The memory cases must be told by type: one names a part ending in
    // ".xml" and would otherwise risk being taken for a broken file.
    const std::vector<Case> cases = {
        {"access refused", std::make_exception_ptr(ooxml::AccessDeniedError("T.xlsx: access denied")),
         {Box::none, "", "", refused}},
        {"automation, three lines", std::make_exception_ptr(AutomationFailure("One\nTwo\nThree")),
         {Box::warning, "MS Project", "One\nTwo\nThree", "\u26A0\uFE0F  One"}},
        {"automation, empty", std::make_exception_ptr(AutomationFailure("")),
         {Box::warning, "MS Project", "", "\u26A0\uFE0F  "}},
        {"broken xml", std::make_exception_ptr(ImportError("ERROR: Could not parse XML file: bad tag")),
         {Box::error, "Error", "\U0001F6AB  Could not read the file.\nDetails: Could not parse XML file: bad tag",
          "\U0001F6AB  Could not read the file.\nDetails: Could not parse XML file: bad tag"}},
        {"template open in Excel",
         std::make_exception_ptr(FileInUseError(
             "ERROR: The template file is currently open in Excel.\n  Please close 'T.xlsx' and try again.")),
         {Box::error, "Error", "\u274C  Error: The template file is currently open in Excel.",
          "\u274C  Error: The template file is currently open in Excel."}},
        {"flag in the text", std::make_exception_ptr(std::runtime_error("bad FLAG value")),
         {Box::error, "Error",
          "\u26A0\uFE0F  No flagged tasks found.\nCheck that the Roadmap Tags field is set correctly.\nDetails: bad FLAG value",
          "\u26A0\uFE0F  No flagged tasks found.\nCheck that the Roadmap Tags field is set correctly.\nDetails: bad FLAG value"}},
        {"any other", std::make_exception_ptr(std::runtime_error("disk full")),
         {Box::error, "Error", "\u274C  Error: disk full", "\u274C  Error: disk full"}},
        // Neither the file and part where memory ran out nor a library's own words.
        {"memory ran out writing the template",
         std::make_exception_ptr(ooxml::OutOfMemoryError("T.xlsx: there is not enough memory to write the workbook")),
         {Box::error, "Error", out_of_memory, out_of_memory}},
        {"memory ran out inserting rows, in a part whose name says xml",
         std::make_exception_ptr(
             ooxml::OutOfMemoryError("T.xlsx: xl/worksheets/sheet2.xml: there is not enough memory to insert rows")),
         {Box::error, "Error", out_of_memory, out_of_memory}},
        {"memory ran out elsewhere", std::make_exception_ptr(std::bad_alloc()),
         {Box::error, "Error", out_of_memory, out_of_memory}},
    };
    for (const Case& c : cases) EXPECT_EQ(failure_notice(c.failure), c.expected) << c.what;

    // A failing reader of Microsoft Project: the box first, then the status line; nothing written.
    Fakes fakes;
    ImportOptions o;
    // No target path is set, since the reader fails before any writer is reached.
    o.source = PlanSource::Mpp;
    Recorder r;
    run_import(o, r.report(), fakes.services());
    EXPECT_EQ(r.events, (std::vector<std::string>{"status:Opening MPP file\u2026",
                                                  "warn:MS Project:Could not open the file.\nIt may be damaged.",
                                                  "status:\u26A0\uFE0F  Could not open the file."}));
    EXPECT_EQ(fakes.calls, std::vector<std::string>{"parse_mpp"});

    // A writer that fails: no card, no box of success.
    fakes.fail_write = [] { throw FileInUseError("ERROR: Cannot save \u2014 'T.xlsx' is currently open in Excel.\n  x"); };
    o.source = PlanSource::Xml;
    Recorder w;
    run_import(o, w.report(), fakes.services());
    ASSERT_EQ(w.events.size(), 3u);
    EXPECT_EQ(w.events[2], "status:\u274C  Error: Cannot save \u2014 'T.xlsx' is currently open in Excel.");

    // The selection roads with Microsoft Project not running: the connection's own text
    // in the box, its first line on the status line.
    test::FakeMsProject msp;
    ExportHost host;
    const tmpl::LocaleDates dates = tmpl::LocaleDates::fallback();
    o.source = PlanSource::Active;
    o.input_mode = InputMode::SelAdd;
    o.mode = ImportMode::Update;
    Recorder sel;
    run_import(o, sel.report(), make_import_services(msp, host, dates));
    EXPECT_EQ(sel.events, (std::vector<std::string>{
                              "status:Reading selected tasks from MS Project\u2026",
                              "warn:MS Project:" + unable_to_connect_text("AutomationError"),
                              "status:\u26A0\uFE0F  Velvane was unable to connect to the active MS Project instance."}));
}

// ---- whole runs with the system's own readers and writers

// UID -> finish cell (column D) of a template's data rows, Config skipped.
std::map<std::string, ooxml::CellValue> finish_by_uid(const std::filesystem::path& path) {
    // Walks every sheet but Config, with data from row 3 on. A UID found twice keeps the finish of
    // its last row, as later entries overwrite earlier ones.
    ooxml::WorkbookEditor wb = ooxml::WorkbookEditor::open(path);
    std::map<std::string, ooxml::CellValue> out;
    for (std::size_t i = 0; i < wb.sheet_count(); ++i) {
        auto& ws = wb.sheet_at(i);
        if (ws.name() == "Config") continue;
        for (int row = 3; row <= ws.last_row(); ++row) {
            const auto uid = ws.value(row, 17);
            // A UID cell may hold text or a whole number. Both become the same text key, so a
            // lookup of "9" finds either; rows with any other kind of value there are passed over.
            if (const auto* s = std::get_if<std::string>(&uid)) out[*s] = ws.value(row, 4);
            if (const auto* n = std::get_if<std::int64_t>(&uid)) out[std::to_string(*n)] = ws.value(row, 4);
        }
    }
    return out;
}

// The system's own services, with no Microsoft Project on this machine.
struct SystemServices {
    // Members are built in the order they are declared, so this one is in place before the
    // automation is made, and it is the last to go.
    test::NoAutomationServer no_server;  // the update looks for Excel over COM
    std::unique_ptr<platform::MspAutomation> automation = platform::make_msproject_automation();
    ExportHost host;
    tmpl::LocaleDates dates = tmpl::LocaleDates::fallback();
    // Must stay below the automation, the host and the dates, because its initializer uses all
    // three.
    ImportServices services = make_import_services(*automation, host, dates);
};

// A new template of the launch plan at "Launch.xlsx" in `dir`.
ImportOptions launch_plan_into(const test::TempDir& dir) {
    // Mode and source are left at their defaults, which make a new template from the XML file. The
    // callers later reuse the same options with the mode changed, so that the update finds the
    // template at the same path.
    ImportOptions o;
    o.xml_path = test::fixture("msproject/launch_plan.xml").string();
    o.out_path = (dir / "Launch.xlsx").string();
    return o;
}

TEST(ImportWorkerEndToEnd, XmlPlanToNewTemplateThenRefreshed) {
    test::TempDir dir;
    SystemServices system;
    const ImportServices& services = system.services;
    ImportOptions o = launch_plan_into(dir);
    o.push_config = true;
    // A value other than the initial "9", so that finding it in the template proves the push wrote
    // it.
    o.config_values.cfg_font_size = "11";
    Recorder created;
    run_import(o, created.report(), services);
    ASSERT_GE(created.events.size(), 3u) << ::testing::PrintToString(created.events);
    EXPECT_TRUE(created.events.back().starts_with("info:Template Created:")) << created.events.back();
    const auto first = finish_by_uid(o.out_path);
    // An ASSERT, because the finish of this UID is read with at() further down.
    ASSERT_TRUE(first.contains("9"));
    EXPECT_TRUE(first.contains("15"));
    {
        // The block closes the workbook before the next run updates the same file.
        ooxml::WorkbookEditor wb = ooxml::WorkbookEditor::open(o.out_path);
        EXPECT_EQ(wb.sheet("Config")->value(21, 2), ooxml::CellValue(std::string("11")));
    }

    // The plan changes: a task moves, one leaves, one comes.
    const auto changed = dir / "changed.xml";
    test::write_changed_launch_plan(changed);

    o.xml_path = changed.string();
    o.mode = ImportMode::Update;
    // The second run is to test the update alone, so the configuration is not pushed again.
    o.push_config = false;
    Recorder updated;
    run_import(o, updated.report(), services);
    ASSERT_GE(updated.events.size(), 3u) << ::testing::PrintToString(updated.events);
    EXPECT_TRUE(updated.events.back().starts_with("info:Template Updated:")) << updated.events.back();
    const auto second = finish_by_uid(o.out_path);
    ASSERT_TRUE(second.contains("9"));
    // UID 9 is the task that moves. The cell is compared with the one from the create, so the test
    // does not depend on how a date is stored.
    EXPECT_NE(second.at("9"), first.at("9"));
    EXPECT_TRUE(second.contains("19"));
}

TEST(ImportWorkerEndToEnd, FullUpdateRemapsAgainstTheTemplatesOwnRows) {
    test::TempDir dir;
    SystemServices system;
    const ImportServices& services = system.services;
    ImportOptions o = launch_plan_into(dir);
    Recorder created;
    run_import(o, created.report(), services);
    const std::string sheet = "Platform Launch 2025";
    {
        // The user puts a row of their own above "Architecture options" and mends M.
        ooxml::WorkbookEditor wb = ooxml::WorkbookEditor::open(o.out_path);
        // The sheet carries the roadmap's name, and the reference is good only as long as the
        // editor lives.
        auto& ws = *wb.sheet(sheet);
        // These two lines pin the starting point: "Discovery sign-off" stands in row 5 and depends
        // on row 4 by "4FS". If the fixture changed, the row numbers below would no longer mean
        // the same rows.
        ASSERT_EQ(ws.value(5, 1), ooxml::CellValue(std::string("Discovery sign-off")));
        ASSERT_EQ(ws.value(5, 13), ooxml::CellValue(std::string("4FS")));
        // Pushes row 4 and all below it down by one. "Architecture options" moves from 4 to 5 and
        // "Discovery sign-off" from 5 to 6, so the reference has to become "5FS", which is written
        // to row 6 below.
        ws.insert_rows(4);
        ws.set_value(4, 1, std::string("My own note"));
        ws.set_value(6, 13, std::string("5FS"));
        wb.save(o.out_path);
    }
    o.mode = ImportMode::Update;
    o.remap_deps = true;
    o.include_deps = true;  // left ticked from the create
    Recorder updated;
    run_import(o, updated.report(), services);
    ASSERT_TRUE(updated.events.back().starts_with("info:Template Updated:")) << ::testing::PrintToString(updated.events);
    ooxml::WorkbookEditor wb = ooxml::WorkbookEditor::open(o.out_path);
    const auto& ws = *wb.sheet(sheet);
    EXPECT_EQ(ws.value(6, 1), ooxml::CellValue(std::string("Discovery sign-off")));
    // A fresh sheet without the user's row would give "4FS" here. Keeping "5FS" shows that the
    // remap counted the rows of the template as it stands.
    EXPECT_EQ(ws.value(6, 13), ooxml::CellValue(std::string("5FS"))) << "the template's row, not the fresh sheet's";
    // Looks the task up by name, since its row depends on the rows above it. Its "6FS" points at
    // row 6, where "Discovery sign-off" stands after the insertion.
    for (int row = 3; row <= ws.last_row(); ++row) {
        if (ws.value(row, 1) == ooxml::CellValue(std::string("Core services"))) {
            EXPECT_EQ(ws.value(row, 13), ooxml::CellValue(std::string("6FS"))) << "a later reference follows the rows";
        }
    }
}

TEST(ConfigPush, WritesCheckedValuesInPlace) {
    test::TempDir dir;
    const auto path = dir / "T.xlsx";
    // Even with no roadmaps the writer makes a Config sheet, which is all that the push needs.
    write_excel({}, path, WriterContext{});
    const tmpl::LocaleDates dates = tmpl::LocaleDates::fallback();

    ConfigTabValues v;  // the tab's initial values
    push_config_to_template(path, v, dates, "MM/DD/YYYY");
    {
        ooxml::WorkbookEditor wb = ooxml::WorkbookEditor::open(path);
        auto* ws = wb.sheet("Config");
        // The kinds of cell differ and are checked as such: the font size "9" is text, while the
        // overlap of 50 is a whole number.
        EXPECT_EQ(ws->value(1, 2), ooxml::CellValue(std::string("today")));
        EXPECT_EQ(ws->value(13, 2), ooxml::CellValue(std::string("Yes")));
        EXPECT_EQ(ws->value(21, 2), ooxml::CellValue(std::string("9")));
        EXPECT_EQ(ws->value(29, 2), ooxml::CellValue(std::int64_t{50}));
        EXPECT_EQ(ws->value(33, 2), ooxml::CellValue(std::string("No")));
    }
    // The file's bytes before the refused pushes. Comparing them after each one shows that a value
    // is refused before anything is saved.
    const std::string before = test::file_text(path);
    for (const auto& [field, text] : std::vector<std::pair<int, std::string>>{{29, "75.5"}, {29, "abc"}, {21, "big"}, {23, "1x"}}) {
        // The row number picks the field to spoil: 29 the baseline overlap, 21 the font size and
        // the remaining 23 the bar height. "75.5" is refused for not being whole and "1x" for what
        // follows the digit.
        ConfigTabValues bad;
        (field == 29 ? bad.cfg_baseline_overlap_pct : field == 21 ? bad.cfg_font_size : bad.cfg_bar_height) = text;
        EXPECT_THROW(push_config_to_template(path, bad, dates, "MM/DD/YYYY"), ImportError) << text;
        EXPECT_EQ(test::file_text(path), before) << text;
    }
    ConfigTabValues dated;
    // Given in the date format passed to the push. The cell has to come out as a real date, with
    // or without a time, and not as this text.
    dated.cfg_override_start = "03/15/2025";
    // The spaces around the number are dropped, and it is stored as the whole number 75.
    dated.cfg_baseline_overlap_pct = " 75 ";
    push_config_to_template(path, dated, dates, "MM/DD/YYYY");
    ooxml::WorkbookEditor wb = ooxml::WorkbookEditor::open(path);
    auto* ws = wb.sheet("Config");
    const auto b8 = ws->value(8, 2);
    ASSERT_TRUE(std::holds_alternative<ooxml::Date>(b8) || std::holds_alternative<ooxml::DateTime>(b8));
    EXPECT_EQ(ws->value(29, 2), ooxml::CellValue(std::int64_t{75}));
}


// The selection's new rows appended to a template an independent writer made: after
// the first data sheet's last row, UIDs held by any data sheet (as numbers or text)
// left out, dates in the workbook's format, and every part the append has no business
// with kept byte for byte.
TEST(AppendSelectedRows, AppendsTheNewRowsAndKeepsTheRestOfTheWorkbook) {
    test::TempDir dir;
    const auto path = dir / "Template.xlsx";
    std::filesystem::copy_file(test::fixture("msproject/update_template_lo.xlsx"), path);
    // Opened before the append, to have the original parts to compare with at the end.
    const ooxml::Package before = ooxml::Package::open(path);

    const auto day = [](int m, int d) {
        return Date{std::chrono::year{2026}, std::chrono::month{static_cast<unsigned>(m)},
                    std::chrono::day{static_cast<unsigned>(d)}};
    };
    const auto row = [&](std::string uid, std::string name, bool critical, std::string flag) {
        RoadmapRow r;
        r.uid = std::move(uid);
        r.task_name = std::move(name);
        r.start = day(4, 1);
        r.finish = day(4, 30);
        r.pct_complete = 40;
        r.swimlane = "Build";
        r.flag = std::move(flag);
        r.critical = critical;
        return r;
    };
    // Of the six rows, 101 and 202 are already held, one has no UID and the second 57 repeats the
    // first. That leaves "Pilot" and "Sign-off", the 2 that the append returns. UID 202 is held
    // only by the second data sheet, which shows that all data sheets are searched though only the
    // first is added to.
    const std::vector<RoadmapRow> rows = {
        row("101", "Held by Alpha", false, ""),      row("57", "Pilot", true, ""),
        row("202", "Held by Beta only", false, ""),  row("", "No UID", false, ""),
        row("58.0", "Sign-off", false, "MS"),        row("57", "Pilot again", false, ""),
    };
    std::vector<std::string> lines;
    // The sink writes into the list above by reference, so the lines of every append made with
    // this context pile up there.
    const WriterContext ctx{"MM/DD/YYYY", [&](std::string_view l) { lines.emplace_back(l); }};
    EXPECT_EQ(append_selected_rows(path, rows, ctx), 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"  sel_add: 8 existing UIDs, 6 selected rows",
                                               "  sel_add: 2 new rows to append"}));

    VELVANE_NEEDS_LINUX_TOOLS();
    // Each fact is one line of text naming its kind, the sheet, the cell and what was found, so a
    // cell can be checked by a lookup or by the start of its line.
    const std::set<std::string> facts = test::openpyxl_facts(path);
    // The two rows land in 8 and 9, in the order they were selected. A critical task gets "Y" in
    // column P, and the UID "58.0" is written as it was given, not shortened to "58".
    for (const char* fact : {
             "value|Alpha|A8|str|\"Pilot\"", "value|Alpha|C8|datetime|\"2026-04-01T00:00:00\"",
             "value|Alpha|D8|datetime|\"2026-04-30T00:00:00\"", "numfmt|Alpha|C8|MM/DD/YYYY",
             "numfmt|Alpha|D8|MM/DD/YYYY", "value|Alpha|H8|str|\"Build\"", "value|Alpha|P8|str|\"Y\"",
             "value|Alpha|Q8|str|\"57\"", "value|Alpha|A9|str|\"Sign-off\"", "value|Alpha|I9|str|\"MS\"",
             "value|Alpha|Q9|str|\"58.0\"",
         }) {
        EXPECT_TRUE(facts.contains(fact)) << fact;
    }
    // Each start ends with a bar, so "A10|" cannot match a cell such as A100. No row 10 means no
    // third row was appended, and Beta's A5 shows that the second data sheet got none.
    for (const char* absent : {"value|Alpha|A10|", "value|Alpha|B8|", "value|Alpha|F8|", "value|Alpha|M8|",
                               "value|Beta|A5|"}) {
        EXPECT_TRUE(std::none_of(facts.begin(), facts.end(), [&](const std::string& f) { return f.starts_with(absent); }))
            << absent;
    }
    // The sheet that takes the new rows, sheet2.xml, is not on the list, but its relationships
    // are: the append must not disturb what the sheet is tied to.
    const ooxml::Package after = ooxml::Package::open(path);
    for (const char* part : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet3.xml", "xl/worksheets/sheet4.xml",
                             "xl/charts/chart1.xml", "xl/comments2.xml", "xl/drawings/drawing1.xml",
                             "xl/tables/table1.xml", "xl/worksheets/_rels/sheet2.xml.rels"}) {
        EXPECT_EQ(after.part(part), before.part(part)) << part;
    }
    // Counted here because the test later makes a second workbook in the same folder; at this
    // point the template must be the only entry.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1u) << "a temporary file was left behind";

    // Nothing new: saved all the same, the rows as they were. A template without a data
    // sheet: nothing appended.
    EXPECT_EQ(append_selected_rows(path, rows, ctx), 0);
    EXPECT_EQ(test::openpyxl_facts(path), facts);
    const auto bare = dir / "Bare.xlsx";
    write_excel({}, bare, WriterContext{});
    lines.clear();
    EXPECT_EQ(append_selected_rows(bare, rows, ctx), 0);
    // With no sheet to append to, only the first line is logged and the count of new rows is left
    // out.
    EXPECT_EQ(lines, std::vector<std::string>{"  sel_add: 0 existing UIDs, 6 selected rows"});
}

// A template that cannot be saved is left as it was, and nothing is left beside it.
TEST(AppendSelectedRows, AFailedSaveLeavesTheTemplate) {
    test::TempDir dir;
    // A folder of its own inside the temporary one, so that only this folder loses its write
    // permission.
    const auto folder = dir / "locked";
    std::filesystem::create_directories(folder);
    const auto path = folder / "Template.xlsx";
    std::filesystem::copy_file(test::fixture("msproject/update_template_lo.xlsx"), path);
    const std::string original = test::file_text(path);
    RoadmapRow r;
    r.uid = "900";
    r.task_name = "New";
#ifdef _WIN32
    GTEST_SKIP() << "a folder's write permission is a POSIX mode";
#else
    // Without write permission on the folder no new file can be made beside the template, and that
    // is what makes the save fail. The mode is put back after the append so that the temporary
    // folder can be removed.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    EXPECT_THROW(append_selected_rows(path, {r}, WriterContext{}), ooxml::UnwritableTargetError);
    ::chmod(folder.c_str(), 0755);
#endif
    // Compared byte for byte, so even a partly written template would show. The count below then
    // makes sure that no half-made file stayed beside it.
    EXPECT_EQ(test::file_text(path), original);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 1u);
}

}  // namespace import_worker_test
}  // namespace velvane::msproject
