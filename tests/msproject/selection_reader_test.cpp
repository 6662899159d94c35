/*
 * Checks how tasks selected in a running Microsoft Project become roadmap rows: which tasks are
 * kept, what lane, flag, dates and links each row gets, and which log lines a failed read leaves
 * behind. The tests work on a fake application held in a Plan: task() adds tasks to the open
 * project, the test points fake.selection at some of them, and read() attaches, parses and
 * collects the logged lines. Adding a task does not select it, so the selection has to be set
 * before read(), or the read ends in an ImportError. Most tests are tables whose cases each get a
 * fresh Plan, so a scripted failure cannot leak into the next case. The last test goes through
 * read_current_selection instead, which also covers connecting and releasing the thread.
 */
#include "msproject/selection_reader.h"

#include "msproject/errors.h"
#include "support/error_text.h"
#include "support/fake_msproject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace velvane::msproject {
namespace selection_reader_test {

using platform::AutomationDateTime;
using platform::AutomationValue;
using platform::TaskField;
using test::FakeTask;
using namespace std::chrono;

// The time of day is kept apart from the date, so two values can fall on one day and still differ,
// as 3 March at 8 and 3 March at 17 do in the milestone cases.
AutomationDateTime at(int y, unsigned m, unsigned d, int hour = 8) {
    return AutomationDateTime{year_month_day{year{y}, month{m}, day{d}}, hours{hour}};
}
// Row dates carry no time of day, so expected values are built with this helper and task fields
// with at().
Date date(int y, unsigned m, unsigned d) { return year_month_day{year{y}, month{m}, day{d}}; }

// A running Microsoft Project with one project open; tasks are added to it in order.
struct Plan {
    test::FakeMsProject fake;
    test::FakeProject* project;
    // Collects the log of every read() on this Plan and is not cleared between reads, so an
    // expectation on a fixed index such as lines[1] holds for the first read.
    std::vector<std::string> lines;
    tmpl::LocaleDates dates = tmpl::LocaleDates::fallback();

    // The project name doubles as the file name in the path. Tests pass another name to see how
    // the roadmap's name is derived from it.
    explicit Plan(const std::string& name = "Plan.mpp") {
        fake.running = true;
        project = &fake.open_project(name, "C:\\Plans\\" + name);
    }

    // A task with ID and UID `id`, placed by its outline number ("1.2" is level 2 under
    // `parent`), running a week unless changed.
    FakeTask& task(long id, const std::string& name, const std::string& outline, FakeTask* parent = nullptr,
                   bool summary = false) {
        // Tests hold several of these references at once and store their addresses in the
        // selection, in parents and in links, so a task must stay where it is while later ones are
        // added.
        FakeTask& t = fake.add_task();
        // The level is the number of dots plus one, so "1.1.1" has two dots and gives level 3. The
        // defaults describe an active, unfinished task from Monday 3 March 2025 at 8:00 to Friday
        // 7 March at 17:00 with no baseline, and each test overrides just the fields it is about.
        t.set(TaskField::ID, std::int64_t{id})
            .set(TaskField::UniqueID, std::int64_t{id})
            .set(TaskField::Name, name)
            .set(TaskField::OutlineNumber, outline)
            .set(TaskField::OutlineLevel, std::int64_t(std::count(outline.begin(), outline.end(), '.') + 1))
            .set(TaskField::Summary, summary)
            .set(TaskField::Milestone, false)
            .set(TaskField::Active, true)
            .set(TaskField::Start, at(2025, 3, 3))
            .set(TaskField::Finish, at(2025, 3, 7, 17))
            .set(TaskField::PercentComplete, std::int64_t{0})
            .set(TaskField::Critical, false)
            .set(TaskField::BaselineStart, std::string("NA"))
            .set(TaskField::BaselineFinish, std::string("NA"));
        // The parent is not worked out from the outline number. A test about lanes must pass a
        // parent that agrees with the outline, because the lane comes from climbing the parents
        // while "is below" is judged by the outline number.
        t.parent = parent;
        // The order of calls fixes the task's position in the project, which the roadmap name scan
        // and its log lines depend on.
        project->tasks.push_back(&t);
        return t;
    }

    // Attaches anew on each call, so a test may change the selection or a task and read again on
    // the same Plan.
    SelectionRows read(std::string_view roadmap_name = {}, bool include_deps = false) {
        const auto app = fake.attach_running();
        return parse_active_selection(*app, roadmap_name, include_deps,
                                      [this](std::string_view line) { lines.emplace_back(line); }, dates);
    }
};

// Keeps the order of the rows, so comparing with a list also checks that rows follow the order of
// the selection.
std::vector<std::string> names(const SelectionRows& result) {
    std::vector<std::string> out;
    for (const RoadmapRow& row : result.rows) out.push_back(row.task_name);
    return out;
}

// Joins name and lane into one string, so a task with a blank name shows up as " @ Activities".
std::vector<std::string> lanes(const SelectionRows& result) {
    std::vector<std::string> out;
    for (const RoadmapRow& row : result.rows) out.push_back(row.task_name + " @ " + row.swimlane);
    return out;
}

// The name is settled in steps: a name passed in wins, then the single level-1 summary task, then
// the project's name without its extension, and at last "Roadmap".
TEST(SelectionReader, NamesTheRoadmap) {
    struct Case {
        const char* what;
        std::string project_name;
        std::string passed;
        std::function<void(Plan&)> tasks;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a name passed is kept, even blanks", "Plan.mpp", "  ", [](Plan&) {}, "  "},
        {"one level-1 summary task names it, trimmed", "Plan.mpp", "",
         [](Plan& p) { p.task(1, " Phase A ", "1", nullptr, true); }, "Phase A"},
        {"no level-1 summary: the project's name without .mpp in any case", "Plan.MPP", "", [](Plan&) {}, "Plan"},
        {"two level-1 summaries: the project's name", "Plan.mpp", "",
         [](Plan& p) {
             p.task(1, "A", "1", nullptr, true);
             p.task(2, "B", "2", nullptr, true);
         },
         "Plan"},
        {"an empty project name: Roadmap", "", "", [](Plan&) {}, "Roadmap"},
        {"the only summary has a blank name: the project's name", "Plan.mpp", "",
         [](Plan& p) { p.task(1, "   ", "1", nullptr, true); }, "Plan"},
        {"a level-1 summary at position 200 is not seen", "Plan.mpp", "",
         [](Plan& p) {
             // Fills positions 1 to 199 with tasks that are not summaries, so the one summary
             // lands exactly at position 200. The expected "Plan" shows that it was not counted;
             // moving it one place earlier would no longer test the limit.
             for (long i = 1; i <= 199; ++i) p.task(i, "t", std::to_string(i));
             p.task(200, "Late", "200", nullptr, true);
         },
         "Plan"},
        {"blank rows, ID 0 and level-2 summaries do not count", "Plan.mpp", "",
         [](Plan& p) {
             // A null entry stands for a blank row in the project's task list.
             p.project->tasks.push_back(nullptr);
             // The outline "0" has no dot, so this is a level-1 summary in every respect but its
             // ID of 0. If it counted there would be two level-1 summaries and the name would fall
             // back to "Plan" instead of "Phase".
             p.task(0, "Project summary", "0", nullptr, true).set(TaskField::OutlineLevel, std::int64_t{1});
             FakeTask& phase = p.task(1, "Phase", "1", nullptr, true);
             p.task(2, "Stage", "1.1", &phase, true);
         },
         "Phase"},
        {"a task that cannot be read is passed over", "Plan.mpp", "",
         [](Plan& p) {
             // Were this task counted in spite of the failed read, there would be two level-1
             // summaries and the result would be "Plan".
             p.task(1, "Broken", "1", nullptr, true).fail(TaskField::Summary);
             p.task(2, "Phase", "2", nullptr, true);
         },
         "Phase"},
        {"the project's tasks cannot be read: Roadmap", "Plan.mpp", "",
         [](Plan& p) { p.project->tasks_fail = true; }, "Roadmap"},
    };
    for (const Case& c : cases) {
        Plan p(c.project_name);
        c.tasks(p);
        // Added after the case's own tasks so that their positions stay as scripted. It is not a
        // summary and so cannot affect the name, but without a selected task the read would throw
        // before returning one.
        p.fake.selection = {&p.task(999, "Picked", "999")};
        EXPECT_EQ(p.read(c.passed).roadmap_name, c.expected) << c.what;
    }
}

// These are the failures that stop the whole read; a problem with a single task costs at most that
// task's row or one of its values.
TEST(SelectionReader, FailsOnlyWithoutAProjectOrASelection) {
    struct Case {
        const char* what;
        std::function<void(Plan&)> script;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no active project", [](Plan& p) { p.fake.active.reset(); },
         "No active project found in MS Project.\nPlease open a project and make sure it is in focus."},
        {"the active project cannot be read", [](Plan& p) { p.fake.failing.insert("ActiveProject"); },
         "No active project found in MS Project.\nPlease open a project and make sure it is in focus."},
        {"the selection cannot be read", [](Plan& p) { p.fake.selection_fails = true; },
         "Could not read selected tasks.\nPlease select tasks in MS Project and try again."},
        {"its count cannot be read", [](Plan& p) { p.fake.selection_count_fails = true; },
         "Could not read selected tasks.\nPlease select tasks in MS Project and try again."},
        {"nothing selected", [](Plan&) {},
         "No tasks are selected in MS Project.\nPlease select the tasks you want on the roadmap and try again."},
    };
    for (const Case& c : cases) {
        // A new Plan has an empty selection, which is why the "nothing selected" case needs no
        // script. The other cases have nothing selected either, so their messages also show that
        // an earlier failure is reported ahead of the empty selection.
        Plan p;
        c.script(p);
        EXPECT_EQ(test::error_text<ImportError>([&] { p.read(); }), c.expected) << c.what;
    }
}

TEST(SelectionReader, KeepsPresentActiveTasksWithAnIdAndReportsEachStep) {
    Plan p;
    FakeTask& inactive = p.task(1, "Inactive", "1.1.1").set(TaskField::Active, false);
    // Dropped for its ID of 0 without a log line, unlike the task whose ID cannot be read.
    FakeTask& zero = p.task(0, "Zero", "1.1.2").set(TaskField::ID, std::int64_t{0});
    // An unreadable Active counts as active: the task keeps its row and the failure is logged.
    FakeTask& unknown = p.task(3, "Active unknown", "1.2").fail(TaskField::Active);
    FakeTask& plain = p.task(4, "Plain", "1.3");
    FakeTask& nameless = p.task(5, "x", "1.4").fail(TaskField::Name);
    FakeTask& no_id = p.task(6, "No ID", "1.5").fail(TaskField::ID);
    // The leading blank entry counts towards positions and the total. "No ID" is therefore task 7
    // of the selection but task 6 of the project, and "Active unknown" is selected task 4 although
    // it was added third.
    p.fake.selection = {nullptr, &inactive, &zero, &unknown, &plain, &nameless, &no_id};

    const SelectionRows result = p.read();
    EXPECT_EQ(names(result), (std::vector<std::string>{"Active unknown", "Plain"}));
    // Each failed read is reported, the roadmap's name scan over the project's tasks included.
    EXPECT_EQ(p.lines,
              (std::vector<std::string>{
                  "  Could not read task 6 of the project: scripted failure reading ID",
                  "  Active selection: 7 tasks selected",
                  "  Could not read whether selected task 4 is active: scripted failure reading Active",
                  "  Could not read selected task 7: scripted failure reading ID",
                  "  Reference outline level: 2",
                  "  Warning: could not read task: scripted failure reading Name",
                  "  Parsed 2 rows from selection"}));

    Plan none;
    // Two entries are selected, so this is not the "no tasks are selected" error even though
    // neither is kept. The result is an empty list of rows that still has a roadmap name.
    none.fake.selection = {nullptr, &none.task(1, "Off", "1").set(TaskField::Active, false)};
    const SelectionRows empty = none.read();
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_EQ(empty.roadmap_name, "Plan");
    EXPECT_EQ(none.lines[1], "  Reference outline level: 1");
}

TEST(SelectionReader, PlacesTasksInLanesByTheReferenceLevel) {
    {
        // Level 3 selected first sets the reference level; the level-2 task after it
        // goes to Activities; a level-4 task goes under its selected level-3 ancestor.
        Plan p;
        FakeTask& phase = p.task(1, "Phase", "1", nullptr, true);
        FakeTask& stage = p.task(2, "Stage", "1.1", &phase);
        // Work has a selected task below it but is not marked as a summary, so it keeps its own
        // row as well as giving Step its lane.
        FakeTask& work = p.task(3, "Work", "1.1.1", &stage);
        FakeTask& step = p.task(4, "Step", "1.1.1.1", &work);
        p.fake.selection = {&work, &stage, &step};
        EXPECT_EQ(lanes(p.read()),
                  (std::vector<std::string>{"Work @ Activities", "Stage @ Activities", "Step @ Work"}));
        EXPECT_EQ(p.lines[1], "  Reference outline level: 3");
    }
    {
        // A summary with its children: no row for it; they take its name.
        Plan p;
        FakeTask& phase = p.task(1, "Phase", "1", nullptr, true);
        FakeTask& a = p.task(2, "A", "1.1", &phase);
        FakeTask& b = p.task(3, "B", "1.2", &phase);
        p.fake.selection = {&phase, &a, &b};
        EXPECT_EQ(lanes(p.read()), (std::vector<std::string>{"A @ Phase", "B @ Phase"}));

        // Alone it is a row of its own in Activities, not a milestone.
        p.fake.selection = {&phase};
        // Start and Finish now fall on one day, which would make an ordinary task a milestone;
        // being a summary prevents it.
        phase.set(TaskField::Finish, at(2025, 3, 3, 17));
        const SelectionRows alone = p.read();
        EXPECT_EQ(lanes(alone), std::vector<std::string>{"Phase @ Activities"});
        EXPECT_EQ(alone.rows[0].flag, "");
    }
    {
        // Levels between a task and its selected ancestor at the reference level do not
        // matter; an ancestor at that level that is not selected gives Activities.
        Plan p;
        FakeTask& phase = p.task(1, "Phase", "1", nullptr, true);
        FakeTask& mid = p.task(2, "Mid", "1.1", &phase, true);
        // Deep is at level 3 and the reference level is 1, so the climb passes Mid, which is not
        // selected, and stops at Phase.
        FakeTask& deep = p.task(3, "Deep", "1.1.1", &mid);
        FakeTask& other = p.task(4, "Other", "2", nullptr, true);
        FakeTask& beneath = p.task(5, "Beneath", "2.1", &other);
        FakeTask& lost = p.task(6, "Lost", "1.2", &phase);
        // A parent that cannot be read costs the task its lane but not its row.
        lost.parent_fails = true;
        p.fake.selection = {&phase, &deep, &beneath, &lost};
        EXPECT_EQ(lanes(p.read()),
                  (std::vector<std::string>{"Deep @ Phase", "Beneath @ Activities", "Lost @ Activities"}));
    }
    {
        // A selected ancestor at the reference level without a name gives Activities.
        Plan p;
        // Not marked as a summary, so it keeps a row although Child is selected below it. The
        // blanks are trimmed away, leaving an empty name that cannot serve as a lane.
        FakeTask& phase = p.task(1, "  ", "1");
        FakeTask& child = p.task(2, "Child", "1.1", &phase);
        p.fake.selection = {&phase, &child};
        EXPECT_EQ(lanes(p.read()), (std::vector<std::string>{" @ Activities", "Child @ Activities"}));
    }
}

TEST(SelectionReader, ASummaryWithASelectedTaskBelowYieldsNoRowButKeepsItsLinks) {
    Plan p;
    FakeTask& phase = p.task(1, "Phase", "1.2", nullptr, true);
    FakeTask& mid = p.task(2, "Mid", "1.2.1", &phase, true);
    FakeTask& deep = p.task(3, "Deep", "1.2.1.5", &mid);
    FakeTask& sibling = p.task(4, "Sibling", "1.20", nullptr, true);
    deep.predecessors = {&phase};
    // Phase gets no row of its own but is still selected, so the link to it survives. Type 3 gives
    // "SS".
    deep.dependencies = {{&phase, std::int64_t{3}}};
    p.fake.selection = {&phase, &deep, &sibling};
    const SelectionRows result = p.read({}, true);
    EXPECT_EQ(names(result), (std::vector<std::string>{"Deep", "Sibling"}));
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.rows[0].pred_uids, (std::vector<PredecessorLink>{{"1", "SS"}}));

    // With Deep no longer selected nothing lies below Phase, so it gets its row back.
    p.fake.selection = {&phase, &sibling};
    EXPECT_EQ(names(p.read()), (std::vector<std::string>{"Phase", "Sibling"})) << "1.20 is not below 1.2";
}

TEST(SelectionReader, RecognisesMilestones) {
    struct Case {
        const char* what;
        std::function<void(FakeTask&)> script;
        std::string flag;
    };
    // Unscripted, the task runs from 3 to 7 March and gets no flag. The same-day rule compares
    // days without the time and needs a Summary that is really false: null or the number 0 does
    // not do. Two missing dates count as equal, so both unreadable or both NA give "MS", while one
    // missing date does not. An unreadable Milestone leaves the flag empty even where the dates
    // would match.
    const std::vector<Case> cases = {
        {"not a summary, starts and finishes on one day",
         [](FakeTask& t) { t.set(TaskField::Finish, at(2025, 3, 3, 17)); }, "MS"},
        {"marked a milestone, dates apart", [](FakeTask& t) { t.set(TaskField::Milestone, true); }, "MS"},
        {"days apart", [](FakeTask&) {}, ""},
        {"a summary on one day", [](FakeTask& t) { t.set(TaskField::Summary, true).set(TaskField::Finish, at(2025, 3, 3)); },
         ""},
        {"Summary null on one day",
         [](FakeTask& t) { t.set(TaskField::Summary, AutomationValue{}).set(TaskField::Finish, at(2025, 3, 3)); }, ""},
        {"Summary a number on one day",
         [](FakeTask& t) { t.set(TaskField::Summary, std::int64_t{0}).set(TaskField::Finish, at(2025, 3, 3)); }, ""},
        {"Start and Finish both unreadable",
         [](FakeTask& t) { t.fail(TaskField::Start).fail(TaskField::Finish); }, "MS"},
        {"only Finish unreadable", [](FakeTask& t) { t.fail(TaskField::Finish); }, ""},
        {"both NA", [](FakeTask& t) { t.set(TaskField::Start, std::string("NA")).set(TaskField::Finish, std::string("NA")); },
         "MS"},
        {"Milestone unreadable on one day",
         [](FakeTask& t) { t.fail(TaskField::Milestone).set(TaskField::Finish, at(2025, 3, 3)); }, ""},
    };
    for (const Case& c : cases) {
        Plan p;
        FakeTask& t = p.task(1, "T", "1");
        c.script(t);
        // The task is selected alone, so even the case that turns it into a summary yields a row
        // whose flag can be checked.
        p.fake.selection = {&t};
        const SelectionRows result = p.read();
        ASSERT_EQ(result.rows.size(), 1u) << c.what;
        EXPECT_EQ(result.rows[0].flag, c.flag) << c.what;
    }
}

TEST(SelectionReader, FillsEachRowFromTheTaskWithItsFallbacks) {
    Plan p;
    FakeTask& full = p.task(42, "  Build  ", "1");
    // One baseline date is a date with a time and the other is text, month first: "3/15/2025"
    // becomes 15 March 2025. Both must end up as plain dates.
    full.set(TaskField::PercentComplete, std::int64_t{50})
        .set(TaskField::Critical, true)
        .set(TaskField::BaselineStart, at(2025, 2, 1, 8))
        .set(TaskField::BaselineFinish, std::string("3/15/2025"));
    FakeTask& bare = p.task(43, "Bare", "2");
    // Null here means no value, not a failed read: percent complete becomes 0 and the baseline
    // start stays empty. The baseline finish keeps the "NA" set by task(), which is no date
    // either.
    bare.set(TaskField::PercentComplete, AutomationValue{})
        .set(TaskField::BaselineStart, AutomationValue{})
        .set(TaskField::Start, std::string("NA"));
    FakeTask& broken = p.task(44, "Broken", "3");
    // Each failing field falls back by itself. "soon" can be read but is not a date, so it too
    // leaves the field empty.
    broken.fail(TaskField::PercentComplete).fail(TaskField::Critical).fail(TaskField::BaselineStart)
        .fail(TaskField::Start).set(TaskField::BaselineFinish, std::string("soon"));
    FakeTask& fraction = p.task(45, "Fraction", "4");
    fraction.set(TaskField::PercentComplete, 37.5);
    p.fake.selection = {&full, &bare, &broken, &fraction};
    const SelectionRows result = p.read("Roadmap");

    // The whole row is compared, so fields not set here, such as the flag and the links, must keep
    // their defaults. The lane is "Activities" because the task sits at the reference level
    // itself.
    RoadmapRow expected;
    expected.task_name = "Build";
    expected.uid = "42";
    expected.swimlane = "Activities";
    expected.start = date(2025, 3, 3);
    expected.finish = date(2025, 3, 7);
    expected.pct_complete = 50.0;
    expected.critical = true;
    expected.bl_start = date(2025, 2, 1);
    expected.bl_finish = date(2025, 3, 15);
    expected.dep_str = DepStr::of("");
    ASSERT_EQ(result.rows.size(), 4u);
    EXPECT_EQ(result.rows[0], expected);

    EXPECT_EQ(result.rows[1].pct_complete, 0.0);
    EXPECT_EQ(result.rows[1].start, std::nullopt) << "NA is no date";
    EXPECT_EQ(result.rows[1].bl_start, std::nullopt);
    EXPECT_EQ(result.rows[1].bl_finish, std::nullopt);

    EXPECT_EQ(result.rows[2].pct_complete, 0.0);
    EXPECT_FALSE(result.rows[2].critical);
    EXPECT_EQ(result.rows[2].start, std::nullopt);
    EXPECT_EQ(result.rows[2].bl_start, std::nullopt);
    EXPECT_EQ(result.rows[2].bl_finish, std::nullopt);
    // The unreadable Start does not keep the Finish of the same task from being read.
    EXPECT_EQ(result.rows[2].finish, date(2025, 3, 7));

    EXPECT_EQ(result.rows[3].pct_complete, 37.5);
}

TEST(SelectionReader, CarriesLinksBetweenSelectedTasksWhenAsked) {
    struct Case {
        const char* what;
        // All three tasks are in the project, but just `task` and `in` get selected, so `out`
        // plays the predecessor outside the selection.
        std::function<void(Plan&, FakeTask& task, FakeTask& in, FakeTask& out)> script;
        std::vector<PredecessorLink> expected;
    };
    const std::vector<Case> cases = {
        {"the dependency's type names the link; a predecessor outside the selection is left out",
         [](Plan&, FakeTask& t, FakeTask& in, FakeTask& out) {
             // The predecessor list decides which links exist and the dependencies give their
             // types. `out` is dropped for not being selected, and type 0 for `in` gives "FF".
             t.predecessors = {&out, &in};
             t.dependencies = {{&out, std::int64_t{3}}, {&in, std::int64_t{0}}};
         },
         {{"2", "FF"}}},
        {"no dependency entry for it: FS",
         [](Plan&, FakeTask& t, FakeTask& in, FakeTask& out) {
             t.predecessors = {&in};
             // The one dependency belongs to `out`, so its type 2 must not be taken for the link
             // from `in`.
             t.dependencies = {{&out, std::int64_t{2}}};
         },
         {{"2", "FS"}}},
        {"a type outside 0 to 3: FS",
         [](Plan&, FakeTask& t, FakeTask& in, FakeTask&) {
             t.predecessors = {&in};
             t.dependencies = {{&in, std::int64_t{7}}};
         },
         {{"2", "FS"}}},
        {"type 2 is SF; an unreadable link before it ends the scan at FS",
         [](Plan&, FakeTask& t, FakeTask& in, FakeTask&) {
             t.predecessors = {&in};
             // The third value makes the first link unreadable. The second entry would have given
             // "SF", so the expected "FS" shows that the search stops at the failure and does not
             // go on past it.
             t.dependencies = {{&in, std::int64_t{2}, true}, {&in, std::int64_t{2}}};
         },
         {{"2", "FS"}}},
        {"a missing predecessor and one whose UID fails are skipped",
         [](Plan& p, FakeTask& t, FakeTask& in, FakeTask&) {
             FakeTask& odd = p.task(9, "Odd", "9");
             odd.fail(TaskField::UniqueID);
             // The good predecessor comes last, so the case fails if either of the two before it
             // ends the loop.
             t.predecessors = {nullptr, &odd, &in};
             t.dependencies = {{&in, std::int64_t{2}}};
         },
         {{"2", "SF"}}},
        {"predecessors that cannot be read give none",
         [](Plan&, FakeTask& t, FakeTask& in, FakeTask&) {
             t.predecessors = {&in};
             t.predecessors_fail = true;
         },
         {}},
    };
    for (const Case& c : cases) {
        Plan p;
        FakeTask& task = p.task(1, "Task", "1");
        FakeTask& in = p.task(2, "In", "2");
        FakeTask& out = p.task(3, "Out", "3");
        c.script(p, task, in, out);
        p.fake.selection = {&task, &in};
        const SelectionRows with = p.read({}, true);
        ASSERT_EQ(with.rows.size(), 2u) << c.what;
        // Rows follow the selection, so index 0 is `task`, the one that has the predecessors.
        EXPECT_EQ(with.rows[0].pred_uids, c.expected) << c.what;

        // The same links are still scripted, so the empty result comes from the switch alone.
        const SelectionRows without = p.read({}, false);
        EXPECT_TRUE(without.rows[0].pred_uids.empty()) << c.what;
        EXPECT_EQ(without.rows[0].dep_str, DepStr::of("")) << c.what;
    }
}


// A read that fails keeps its default and leaves one line naming what could not be read.
TEST(SelectionReader, ReportsEachFailedReadThatKeepsItsDefault) {
    struct Case {
        const char* what;
        // `lane` is the selected level-1 summary and `task` its child with UID 2, which is the UID
        // named in most of the expected lines.
        std::function<void(Plan&, FakeTask& lane, FakeTask& task)> script;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"the project's tasks", [](Plan& p, FakeTask&, FakeTask&) { p.project->tasks_fail = true; },
         "  Could not read the project's name and tasks for the roadmap's name: scripted failure reading Tasks"},
        {"the reference level", [](Plan&, FakeTask& lane, FakeTask&) { lane.fail(TaskField::OutlineLevel); },
         "  Could not read the outline level of the first selected task: scripted failure reading OutlineLevel"},
        {"an outline number", [](Plan&, FakeTask&, FakeTask& task) { task.fail(TaskField::OutlineNumber); },
         "  Could not read the outline number of task UID 2: scripted failure reading OutlineNumber"},
        {"the lane", [](Plan&, FakeTask&, FakeTask& task) { task.parent_fails = true; },
         "  Could not read the lane of task UID 2: scripted failure reading OutlineParent"},
        {"Start", [](Plan&, FakeTask&, FakeTask& task) { task.fail(TaskField::Start); },
         "  Could not read the Start of task UID 2: scripted failure reading Start"},
        {"Summary", [](Plan&, FakeTask&, FakeTask& task) { task.fail(TaskField::Summary); },
         "  Could not read the Summary of task UID 2: scripted failure reading Summary"},
        {"Milestone", [](Plan&, FakeTask&, FakeTask& task) { task.fail(TaskField::Milestone); },
         "  Could not read the Milestone of task UID 2: scripted failure reading Milestone"},
        {"% Complete",
         [](Plan&, FakeTask&, FakeTask& task) { task.set(TaskField::PercentComplete, std::string("half")); },
         "  Could not read the PercentComplete of task UID 2: 'half' is not a number"},
        {"a baseline", [](Plan&, FakeTask&, FakeTask& task) { task.fail(TaskField::BaselineFinish); },
         "  Could not read the BaselineFinish of task UID 2: scripted failure reading BaselineFinish"},
        {"the predecessors", [](Plan&, FakeTask&, FakeTask& task) { task.predecessors_fail = true; },
         "  Could not read the predecessors of task UID 2: scripted failure reading PredecessorTasks"},
        {"a link's type",
         [](Plan&, FakeTask& lane, FakeTask& task) {
             task.predecessors = {&lane};
             // The type itself is valid, but the link is scripted to fail when its From end is
             // read, and the log line names that field.
             task.dependencies = {FakeTask::Link{&lane, std::int64_t{1}, true}};
         },
         "  Could not read the link type from task UID 1 to task UID 2: scripted failure reading From"},
    };
    for (const Case& c : cases) {
        Plan p;
        FakeTask& lane = p.task(1, "Lane", "1", nullptr, true);
        FakeTask& task = p.task(2, "Task", "1.1", &lane);
        c.script(p, lane, task);
        p.fake.selection = {&lane, &task};
        // Links are asked for in every case because the predecessor and link type failures cannot
        // occur without them. No roadmap name is passed, so the scan of the project's tasks runs
        // too.
        const SelectionRows result = p.read({}, true);
        // Counts the expected line instead of comparing the whole log, since step lines and other
        // reports may stand beside it. Exactly one means that the failure is neither lost nor
        // reported twice.
        EXPECT_EQ(std::count(p.lines.begin(), p.lines.end(), c.expected), 1) << c.what;
        // Looks at the last row only, so a case may or may not give Lane a row of its own; Task
        // must keep its row whatever failed.
        EXPECT_EQ(names(result).back(), "Task") << c.what;
    }
    Plan clean;
    FakeTask& lane = clean.task(1, "Lane", "1", nullptr, true);
    clean.fake.selection = {&lane, &clean.task(2, "Task", "1.1", &lane)};
    clean.read({}, true);
    // The three are the number selected, the reference level and the number of rows parsed.
    EXPECT_EQ(clean.lines.size(), 3u) << "a selection read without failures reports only its steps";
}

TEST(ReadCurrentSelection, AttachesReadsAndReleasesTheThread) {
    Plan p;
    p.fake.selection = {&p.task(1, "Only", "1")};
    ExportHost host;
    std::vector<std::string> lines;
    // The context works on the same fake as the Plan, so switching `running` off later affects
    // this context too. Its log goes to the local `lines`, not to the Plan's.
    ComExportContext ctx{p.fake, host, [&](std::string_view line) { lines.emplace_back(line); }};
    const SelectionRows result = read_current_selection(ctx, "Mine", false, p.dates);
    EXPECT_EQ(result.roadmap_name, "Mine");
    EXPECT_EQ(names(result), std::vector<std::string>{"Only"});
    EXPECT_EQ(lines.front(), "  Using late-bound COM dispatch");
    // Counts releases on the fake: one after this successful read, and a second one below after
    // the failed attach, so the thread is given back on both paths.
    EXPECT_EQ(p.fake.threads_released, 1);

    p.fake.running = false;
    // Not running: the connection's own text, naming the failure's kind; no retry.
    const auto attaches = std::count(p.fake.calls.begin(), p.fake.calls.end(), "attach");
    EXPECT_EQ(test::error_text<ImportError>([&] { read_current_selection(ctx, "", false, p.dates); }),
              "Velvane was unable to connect to the active MS Project instance.\n\n"
              "This can happen when MS Project is starting up, switching projects, or after a recent update.\n\n"
              "Try the following:\n  1. Make sure your project is fully open and in focus in MS Project\n"
              "  2. Click Run again\n\nIf the problem persists, close Velvane completely, reopen Velvane, and "
              "try again.\n\nTechnical detail: AutomationError");
    // One more attach than before the call shows that the failed connection was tried a single
    // time.
    EXPECT_EQ(std::count(p.fake.calls.begin(), p.fake.calls.end(), "attach"), attaches + 1);
    EXPECT_EQ(p.fake.threads_released, 2);

    const auto stand_in = platform::make_msproject_automation();
    // The real automation may be available on the machine running the tests, and then the message
    // about it being unavailable cannot be checked, so the test ends here.
    if (stand_in->available()) return;
    ComExportContext unavailable{*stand_in, host, {}};
    EXPECT_EQ(test::error_text<ImportError>([&] { read_current_selection(unavailable, "", false, p.dates); }),
              "Microsoft Project automation needs Windows with Microsoft Project installed. "
              "Cannot connect to MS Project.\nPlease export to XML from MS Project and use that instead.");
}

}  // namespace selection_reader_test
}  // namespace velvane::msproject
