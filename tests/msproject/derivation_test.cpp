/*
 * Checks how an ordered list of plan tasks becomes roadmaps with rows, and how predecessor links
 * become dependency strings. The table cases go through short task literals, which are expanded
 * into MSPTasks, run through the state machine and flattened into one string per row, so that a
 * whole result compares at once. Task order matters throughout, because a flagged task sets the
 * context that later tasks fall into. The dependency test builds its roadmaps by hand and so does
 * not rely on the state machine. Warnings are compared as full text and in order.
 */
#include "msproject/derivation.h"

#include <gtest/gtest.h>

namespace velvane::msproject {
namespace derivation_test {

using namespace std::chrono;

// UTF-8 bytes of the dash in the warnings, spelled as escapes so that the comparison does not
// depend on the encoding of the source.
const std::string kEm = "\xE2\x80\x94";

// Filled by position in the tables, so the member order is part of every case: moving or inserting
// a string member would shift values without a compile error. A case that sets milestone has to
// spell out the two empty fields before it.
struct T {
    std::string uid;
    std::string name;
    std::string flag;
    std::string lane = "";  // swimlane field
    std::string alt = "";   // name field
    bool milestone = false;
    bool active = true;
};

std::vector<MSPTask> plan(const std::vector<T>& ts) {
    std::vector<MSPTask> tasks;
    for (const auto& t : ts) {
        MSPTask m;
        m.uid = t.uid;
        m.name = t.name;
        m.milestone = t.milestone;
        m.active = t.active;
        // One week apart, so that a test can tell which of the two dates a row took; the milestone
        // check further down depends on it.
        m.start = 2024y / March / 1;
        m.finish = 2024y / March / 8;
        // An empty value leaves the attribute out altogether, while a blank one such as "   " is
        // stored. The keys here must match the field arguments given to run_state_machine.
        if (!t.flag.empty()) m.ext_attrs["F"] = t.flag;
        if (!t.lane.empty()) m.ext_attrs["S"] = t.lane;
        if (!t.alt.empty()) m.ext_attrs["N"] = t.alt;
        tasks.push_back(m);
    }
    return tasks;
}

Derivation derive(const std::vector<T>& ts) { return run_state_machine(plan(ts), "F", "S", "N"); }

// One row as "roadmap | lane | name | flag".
std::vector<std::string> rows_of(const Derivation& d) {
    std::vector<std::string> out;
    for (const auto& r : d.roadmaps) {
        // A roadmap without rows leaves no trace in this output, which is why some cases also list
        // the roadmap names.
        for (const auto& row : r.rows) out.push_back(r.name + " | " + row.swimlane + " | " + row.task_name + " | " + row.flag);
    }
    return out;
}

TEST(StateMachine, ContextsRowsAndWarnings) {
    struct Case {
        std::string what;
        std::vector<T> tasks;
        std::vector<std::string> rows;
        std::vector<std::string> warnings;
        // Left empty, this turns the name check off; it does not mean that no roadmaps are
        // expected.
        std::vector<std::string> roadmaps = {};
    };
    // Some outcomes depend on precedence. The Milestone tag beats SD, so "Task;Milestone;SD" gives
    // MS, but the SD tag beats the task's own milestone mark, so 's' gives SD. A swimlane field is
    // dropped when it starts with a date: "2024-01-01;Tech" falls back to lane L, while
    // "Tech;2024-01-01" is used whole. A token that is not known voids the entire flag, so 'Q'
    // opens no roadmap although it is tagged Roadmap, and 'A' still lands in R.
    const std::vector<Case> cases = {
        {"tokens trimmed and lower-cased; blank and separator-only flags passed over",
         {{"1", "R", "  roadmap ; TASK "}, {"2", "S", " Swimlane"}, {"3", "x", "   "}, {"4", "y", " ; ;"}, {"5", "A", "Task"}},
         {"R | S | A | "},
         {"  Warning: 'R' (UID 1) has no Swimlane context " + kEm + " skipped"},
         {"R"}},
        {"an invalid token leaves the context untouched",
         {{"1", "R", "Roadmap"}, {"2", "L", "Swimlane"}, {"3", "Q", "Roadmap;Bogus;Other"}, {"4", "A", "Task"}},
         {"R | L | A | "},
         {"  Warning: Task 'Q' (UID 3) has unknown token(s) 'bogus, other' in flag 'Roadmap;Bogus;Other' " + kEm + " skipped"}},
        {"warnings 2 to 5 without any context",
         {{"1", "a", "Swimlane"}, {"2", "b", "Child"}, {"3", "c", "Task"}, {"4", "d", "Milestone"}},
         {},
         {"  Warning: 'a' (UID 1) has Swimlane flag but no parent Roadmap " + kEm + " skipped",
          "  Warning: 'b' (UID 2) has Child flag but no parent Roadmap " + kEm + " skipped",
          "  Warning: 'c' (UID 3) has no Roadmap context " + kEm + " skipped",
          "  Warning: 'd' (UID 4) has no Roadmap context " + kEm + " skipped"}},
        {"a child without a swimlane, and a task tagged Roadmap, Child and Task opens its roadmap",
         {{"1", "R", "Roadmap;Child;Task"}, {"2", "c", "Child"}},
         {},
         {"  Warning: 'R' (UID 1) has Child flag but no parent Swimlane " + kEm + " skipped",
          "  Warning: 'c' (UID 2) has Child flag but no parent Swimlane " + kEm + " skipped"},
         {"R"}},
        {"Roadmap, Swimlane and Task: a row in a lane of the same name; Roadmap and Swimlane alone leave no lane",
         {{"1", "Alpha", "Roadmap;Swimlane;Task"}, {"2", "Beta", "Roadmap;Swimlane"}, {"3", "t", "Task"}},
         {"Alpha | Alpha | Alpha | "},
         {"  Warning: 't' (UID 3) has no Swimlane context " + kEm + " skipped"},
         {"Alpha", "Beta"}},
        {"Swimlane and Child split the swimlane field; the next task takes both",
         {{"1", "R", "Roadmap"}, {"2", "x", "Swimlane;Child", "Tech;Environment"}, {"3", "A", "Task"}},
         {"R | Tech;Environment | A | "},
         {}},
        {"Child alone names the child; the next Swimlane clears it",
         {{"1", "R", "Roadmap"}, {"2", "L", "Swimlane"}, {"3", "x", "Child", "Environment"}, {"4", "A", "Task"},
          {"5", "M", "Swimlane"}, {"6", "B", "Task"}},
         {"R | L;Environment | A | ", "R | M | B | "},
         {}},
        {"a row's own swimlane field places it; the context stays",
         {{"1", "R", "Roadmap"}, {"2", "L", "Swimlane"}, {"3", "A", "Task", "Design"}, {"4", "B", "Task"}},
         {"R | Design | A | ", "R | L | B | "},
         {}},
        {"name field wins for the context, swimlane field for the row",
         {{"1", "R", "Roadmap"}, {"2", "x", "Swimlane;Task", "Tech", "Ops"}, {"3", "B", "Task"}},
         {"R | Tech | Ops | ", "R | Ops | B | "},
         {}},
        {"milestones and significant dates",
         {{"1", "R", "Roadmap"}, {"2", "L", "Swimlane"}, {"3", "m", "Task", "", "", true}, {"4", "s", "SD", "", "", true},
          {"5", "ts", "Task;SD"}, {"6", "all", "Task;Milestone;SD"}},
         {"R | L | m | MS", "R | L | s | SD", "R | L | ts | SD", "R | L | all | MS"},
         {}},
        {"inactive tasks get the prefix and still set the context",
         {{"1", "R", "Roadmap", "", "", false, false}, {"2", "L", "Swimlane", "", "", false, false},
          {"3", "A", "Task", "", "", false, false}},
         {"R | L | _INACTIVE_ A | "},
         {}},
        {"date-like override fields are ignored; the first part of the name field names the row",
         {{"1", "R", "Roadmap"}, {"2", "L", "Swimlane"}, {"3", "A", "Task", "", "2024-01-15"},
          {"4", "B", "Task", "", "January 5, 2024"}, {"5", "C", "Task", "", "Short;Other"},
          {"6", "D", "Task", "Release 2 2025"}, {"7", "E", "Task", "2024-01-01;Tech"}, {"8", "F", "Task", "Tech;2024-01-01"}},
         {"R | L | A | ", "R | L | B | ", "R | L | Short | ", "R | L | D | ", "R | L | E | ", "R | Tech;2024-01-01 | F | "},
         {}},
        {"two Roadmap tasks of one name share a roadmap; one without rows stays empty",
         {{"1", "R", "Roadmap"}, {"2", "L", "Swimlane"}, {"3", "A", "Task"}, {"4", "Empty", "Roadmap"},
          {"5", "R", "Roadmap"}, {"6", "L", "Swimlane"}, {"7", "B", "Task"}},
         {"R | L | A | ", "R | L | B | "},
         {},
         {"R", "Empty"}},
    };
    // EXPECT lets the remaining cases run after a failure, and the description tells which case
    // broke.
    for (const auto& c : cases) {
        const Derivation d = derive(c.tasks);
        EXPECT_EQ(rows_of(d), c.rows) << c.what;
        EXPECT_EQ(d.warnings, c.warnings) << c.what;
        if (!c.roadmaps.empty()) {
            // Order counts: a roadmap keeps the place of its first appearance. In the last case R
            // is opened again after Empty, yet the names stay R, Empty.
            std::vector<std::string> names;
            for (const auto& r : d.roadmaps) names.push_back(r.name);
            EXPECT_EQ(names, c.roadmaps) << c.what;
        }
    }
}

TEST(StateMachine, RowFieldsComeFromTheTask) {
    std::vector<MSPTask> tasks = plan({{"1", "R", "Roadmap"}, {"2", "L", "Swimlane"}, {"3", " Build ", "Task"},
                                       {"4", "Gate", "Task", "", "", true}});
    // The padded name " Build " has to come out trimmed. These edits must precede the run below,
    // which reads the tasks.
    MSPTask& t = tasks[2];
    t.critical = true;
    t.notes = "note";
    t.predecessors = {{"4", "SS"}};
    t.bl_start = 2024y / February / 1;
    t.bl_finish = 2024y / February / 9;
    t.pct_complete = 40;
    t.duration = "6 days";
    const Derivation d = run_state_machine(tasks, "F", "S", "N");
    // ASSERT, because the indexing below would be undefined on a shorter vector. The Roadmap and
    // Swimlane tasks only set context, so two rows remain.
    ASSERT_EQ(d.roadmaps.size(), 1u);
    ASSERT_EQ(d.roadmaps[0].rows.size(), 2u);
    RoadmapRow expected;
    expected.task_name = "Build";
    expected.start = 2024y / March / 1;
    expected.finish = 2024y / March / 8;
    expected.pct_complete = 40;
    expected.bl_start = 2024y / February / 1;
    expected.bl_finish = 2024y / February / 9;
    expected.swimlane = "L";
    expected.duration = "6 days";
    expected.notes = "note";
    expected.critical = true;
    expected.uid = "3";
    // The link is carried over by UID; turning it into a row number is left to
    // resolve_dependencies.
    expected.pred_uids = {{"4", "SS"}};
    EXPECT_EQ(d.roadmaps[0].rows[0], expected);
    const RoadmapRow& gate = d.roadmaps[0].rows[1];
    // The flag field of this task says only Task, so MS comes from its milestone mark.
    EXPECT_EQ(gate.flag, "MS");
    EXPECT_EQ(gate.start, 2024y / March / 8) << "a milestone starts at its finish";
    EXPECT_FALSE(gate.dep_str.is_set());
}

TEST(Dependencies, RowNumbersPerRoadmapAndDroppedLinks) {
    auto row = [](std::string uid, std::vector<PredecessorLink> preds) {
        RoadmapRow r;
        r.uid = std::move(uid);
        r.task_name = "T" + r.uid;
        r.pred_uids = std::move(preds);
        return r;
    };
    // The first row of each roadmap counts as 3. In 'One', UIDs 1, 3 and 4 therefore sit at 3, 5
    // and 6, the row without UID taking 4. T3 links to UID 1 (3FS), to UID 9, which is found only
    // in 'Two' and is dropped, and to itself (5SF). UID 1 occurs in both roadmaps, so the lookup
    // has to be separate for each.
    Roadmaps roadmaps = {
        {"One", {row("1", {}), row("", {}), row("3", {{"1", "FS"}, {"9", "FS"}, {"3", "SF"}}), row("4", {{"1", "FS"}, {"1", "FS"}})}},
        {"Two", {row("9", {{"4", "SS"}}), row("10", {{"9", "FF"}}), row("1", {})}},
    };
    const auto warnings = resolve_dependencies(roadmaps);
    EXPECT_FALSE(roadmaps[0].rows[0].dep_str.is_set()) << "a row without links gets nothing";
    EXPECT_EQ(roadmaps[0].rows[2].dep_str, DepStr::of("3FS,5SF")) << "a row without UID keeps its number";
    // Repeated links are kept, not merged.
    EXPECT_EQ(roadmaps[0].rows[3].dep_str, DepStr::of("3FS,3FS"));
    // Losing every link still leaves an empty DepStr value, whereas a row that never had links
    // stays unset.
    EXPECT_EQ(roadmaps[1].rows[0].dep_str, DepStr::of("")) << "only a link to another roadmap";
    EXPECT_EQ(roadmaps[1].rows[1].dep_str, DepStr::of("3FF")) << "numbering starts again at 3";
    // Warnings follow roadmap order, then row order.
    const std::vector<std::string> expected = {
        "  Warning: Task 'T3' (UID 3) predecessor UID 9 not in roadmap 'One' " + kEm + " dependency skipped",
        "  Warning: Task 'T9' (UID 9) predecessor UID 4 not in roadmap 'Two' " + kEm + " dependency skipped",
    };
    EXPECT_EQ(warnings, expected);
    Roadmaps none;
    EXPECT_TRUE(resolve_dependencies(none).empty());
}

}  // namespace derivation_test
}  // namespace velvane::msproject
