/*
 * Checks how plan rows are grouped into lanes: each test builds an in-memory sheet from short row
 * specs, passes it to build_task_dict with a last row number, and compares the returned lanes and
 * their row numbers. The roadmap title, the significant-date rows, the parent and child names and
 * the warnings are side results, read from the context after the call. One context serves a whole
 * test, so tests that build several times also rely on a build replacing what the previous one
 * left there.
 */
#include "render/task_dict.h"
#include "template/format.h"

#include "support/cells.h"
#include "support/fake_sheet.h"

#include <gtest/gtest.h>

namespace velvane::render {
namespace task_dict_test {

using ooxml::CellValue;
using test::FakeSheet;
using test::text;
namespace col = tmpl::col;

// Rows given as (task name, lane, flag); an empty name leaves column A empty.
struct RowSpec {
    int row;
    std::string name;
    std::string lane;
    std::string flag;
};

FakeSheet sheet_of(const std::vector<RowSpec>& rows) {
    FakeSheet ws("Plan");
    // Row 1 stands for the header, so even a sheet built from no specs has one row.
    ws.touch(1, col::uid);
    for (const auto& r : rows) {
        // A row is touched before its cells are set, so a spec with nothing but empty strings
        // still puts its row in the sheet. That is how rows 6 and 12 of the blank-row test come to
        // exist without a name.
        ws.touch(r.row);
        if (!r.name.empty()) ws.set(r.row, col::task_name, text(r.name));
        if (!r.lane.empty()) ws.set(r.row, col::swimlane, text(r.lane));
        if (!r.flag.empty()) ws.set(r.row, col::flag, text(r.flag));
    }
    return ws;
}

std::vector<std::string> names(const TaskDict& lanes) {
    std::vector<std::string> out;
    for (const auto& lane : lanes) out.push_back(lane.name);
    return out;
}

class TaskDictTest : public ::testing::Test {
protected:
    // Must stay above ctx, which is constructed from it; members are initialised in the order of
    // their declaration.
    tmpl::LocaleDates dates = tmpl::LocaleDates::fallback();
    SheetReaderContext ctx{dates};
};

TEST_F(TaskDictTest, HeaderOnlySheet) {
    const FakeSheet ws = sheet_of({});
    EXPECT_EQ(find_last_row(ws), 1);
    EXPECT_TRUE(build_task_dict(ws, 1, ctx).empty());
    EXPECT_FALSE(ctx.sheet().roadmap_title);
    EXPECT_TRUE(ctx.sheet().sd_rows.empty());
    EXPECT_TRUE(ctx.sheet_data_warnings().empty());
}

TEST_F(TaskDictTest, BlankRowsEndTheDataWithAWarningWhenTasksFollowClosely) {
    FakeSheet ws = sheet_of({{2, "a", "L", ""}, {3, "b", "L", ""}, {4, "c", "L", ""}, {5, "d", "L", ""},
                             {6, "", "", ""}, {9, "e", "L", ""}, {12, "", "", ""}});
    // Row 12 exists but has no name, so the last row is 9: column A decides, not the extent of the
    // sheet.
    EXPECT_EQ(find_last_row(ws), 9);
    // Reading stops at the first blank name, row 6, although the last row passed in is 9; "e" in
    // row 9 is therefore left out and the warning tells the user.
    EXPECT_EQ(build_task_dict(ws, 9, ctx), (TaskDict{{"L", {2, 3, 4, 5}}}));
    ASSERT_EQ(ctx.sheet_data_warnings().size(), 1u);
    EXPECT_EQ(ctx.sheet_data_warnings()[0],
              "Row 6 in column A is blank \u2014 tasks below row 6 may be missing from the roadmap. "
              "Remove blank rows between tasks.");

    // The look-ahead covers nine rows and no more.
    FakeSheet far = sheet_of({{2, "a", "L", ""}, {16, "z", "L", ""}});
    // Row 3 is the first blank, so the look-ahead ends at row 12 and does not see row 16. The
    // empty list also shows that the previous build's warning is gone.
    build_task_dict(far, find_last_row(far), ctx);
    EXPECT_TRUE(ctx.sheet_data_warnings().empty());
    FakeSheet near = sheet_of({{2, "a", "L", ""}, {4, "a", "L", ""}, {12, "z", "L", ""}});
    build_task_dict(near, 12, ctx);  // row 3 blank, row 12 is the ninth row after it
    EXPECT_EQ(ctx.sheet_data_warnings().size(), 1u);
    // A cell of blanks is filled.
    FakeSheet blanks = sheet_of({{2, "a", "L", ""}, {3, "   ", "L", ""}});
    EXPECT_EQ(find_last_row(blanks), 3);
    EXPECT_EQ(build_task_dict(blanks, 3, ctx), (TaskDict{{"L", {2, 3}}}));
}

TEST_F(TaskDictTest, TitleRow) {
    FakeSheet ws = sheet_of({{2, "Q3 Plan", "ROADMAP TITLE ", ""}, {3, "t", "Roadmap Title", ""}});
    // The title marker counts in row 2 alone, ignoring capitals and the trailing blank there. The
    // same words in row 3 name an ordinary lane.
    EXPECT_EQ(build_task_dict(ws, 3, ctx), (TaskDict{{"Roadmap Title", {3}}}));
    EXPECT_EQ(ctx.sheet().roadmap_title, "Q3 Plan");

    FakeSheet empty_a2 = sheet_of({{2, "", "Roadmap Title", ""}, {3, "t", "L", ""}});
    // Without a name, row 2 is a blank row before it is a title row, so the data ends there and
    // row 3 is not reached.
    EXPECT_TRUE(build_task_dict(empty_a2, 3, ctx).empty());
    EXPECT_FALSE(ctx.sheet().roadmap_title);

    for (const char* a2 : {"   ", "_INACTIVE_ Plan"}) {
        FakeSheet ws2 = sheet_of({{2, a2, "Roadmap Title", ""}, {3, "t", "L", ""}});
        // These names give no title, yet row 2 is still taken as the title row: it is missing from
        // the lanes and reading goes on to row 3.
        EXPECT_EQ(build_task_dict(ws2, 3, ctx), (TaskDict{{"L", {3}}})) << a2;
        EXPECT_FALSE(ctx.sheet().roadmap_title) << a2;
    }
    FakeSheet zero = sheet_of({{3, "t", "L", ""}});
    // A numeric zero in A2 is a filled cell but no title.
    zero.set(2, col::task_name, CellValue{std::int64_t{0}}).set(2, col::swimlane, text("Roadmap Title"));
    build_task_dict(zero, 3, ctx);
    EXPECT_FALSE(ctx.sheet().roadmap_title);
}

TEST_F(TaskDictTest, HiddenRowsAndSignificantDates) {
    FakeSheet ws = sheet_of({{2, "_DELETED_ Design review", "L", ""},
                             {3, " _DELETED_ Design review", "L", ""},
                             {4, "_deleted_ x", "L", ""},
                             {5, "_REMOVED_ gone", "L", "SD"},
                             {6, "Launch", "", " sd "},
                             {7, "Gate", "L", "Sd"},
                             {8, "Task", "L", "MS"}});
    // The hiding prefix must match exactly from the first character: row 3 begins with a blank and
    // row 4 is in small letters, so both stay tasks. Rows 6 and 7 leave the lanes because of their
    // flag, which is trimmed and compared without regard to capitals.
    EXPECT_EQ(build_task_dict(ws, 8, ctx), (TaskDict{{"L", {3, 4, 8}}}));
    // Row 5 is flagged SD too, but its prefix hides it first.
    EXPECT_EQ(ctx.sheet().sd_rows, (std::vector<int>{6, 7}));
    EXPECT_TRUE(ctx.sheet_data_warnings().empty());  // an SD row needs no lane
}

TEST_F(TaskDictTest, RowsWithoutLaneAreListedFiveAtMost) {
    struct Case {
        std::vector<int> rows;
        std::string listed;
    };
    const std::vector<Case> cases = {
        {{3, 5, 7, 9, 11, 13, 15}, "3, 5, 7, 9, 11 and 2 more"},
        {{3, 5, 7, 9, 11}, "3, 5, 7, 9, 11"},
        {{3}, "3"},
    };
    for (const auto& c : cases) {
        std::vector<RowSpec> rows{{2, "named", "Lane", ""}};
        for (int r : c.rows) rows.push_back({r, "t", "", ""});
        // Fills the gaps with named rows, since a blank name would end the data early. The loop
        // bound needs c.rows in ascending order, with its largest row last.
        for (int r = 3; r <= c.rows.back(); ++r) {
            if (std::find(c.rows.begin(), c.rows.end(), r) == c.rows.end()) rows.push_back({r, "t", "Lane", ""});
        }
        FakeSheet ws = sheet_of(rows);
        const TaskDict lanes = build_task_dict(ws, find_last_row(ws), ctx);
        ASSERT_EQ(lanes.size(), 2u);
        // Row 3 has no lane in any of the cases, so the unnamed group comes second, after the lane
        // of row 2. It holds the full list of rows even where the warning cuts it to five.
        EXPECT_EQ(lanes[1], (Lane{"(No Swimlane)", c.rows}));
        ASSERT_EQ(ctx.sheet_data_warnings().size(), 1u);
        EXPECT_EQ(ctx.sheet_data_warnings()[0],
                  "Rows " + c.listed +
                      " have no swimlane name (column H is blank). These tasks are grouped under \"(No Swimlane)\".");
    }
}

TEST_F(TaskDictTest, ChildLanesStandTogetherAtTheirGroupsFirstPlace) {
    struct Case {
        std::vector<std::string> met;
        std::vector<std::string> expected;
    };
    // A child lane is one with a semicolon, and its group is the trimmed text before the first
    // one. A plain "Beta" is not a member of the Beta group, so children gather at the first child
    // and not at the plain lane. Lane names that differ in capitals or inner blanks remain
    // separate lanes.
    const std::vector<Case> cases = {
        // Blanks around the semicolon do not keep a child lane out of its group.
        {{"Alpha", "Beta;One", "Gamma", "Beta;Two", "Delta;X", "Beta ; Three"},
         {"Alpha", "Beta;One", "Beta;Two", "Beta ; Three", "Gamma", "Delta;X"}},
        {{"Beta;One", "Beta", "Beta;Two"}, {"Beta;One", "Beta;Two", "Beta"}},
        {{"Beta", "Beta;One", "X", "Beta;Two"}, {"Beta", "Beta;One", "Beta;Two", "X"}},
        {{"A;B;C", "Z", "A;D"}, {"A;B;C", "A;D", "Z"}},
        {{"design", "Design", "Build"}, {"design", "Design", "Build"}},
        {{"Beta;One", "Beta ;One", "Gamma", "Beta;Two"}, {"Beta;One", "Beta ;One", "Beta;Two", "Gamma"}},
    };
    for (const auto& c : cases) {
        std::vector<RowSpec> rows;
        int r = 2;
        for (const auto& lane : c.met) rows.push_back({r++, "t", lane, ""});
        FakeSheet ws = sheet_of(rows);
        EXPECT_EQ(names(build_task_dict(ws, find_last_row(ws), ctx)), c.expected) << c.met.front();
    }
    FakeSheet ws = sheet_of({{2, "t", "A;B;C", ""}, {3, "t", " A ; x ", ""}, {4, "t", "A;B;C", ""}});
    const TaskDict lanes = build_task_dict(ws, 4, ctx);
    // Blanks at the ends of a lane name are cut and those around the semicolon are kept.
    EXPECT_EQ(lanes, (TaskDict{{"A;B;C", {2, 4}}, {"A ; x", {3}}}));
    ASSERT_EQ(ctx.sheet().parent_child_map.size(), 1u);
    EXPECT_EQ(ctx.sheet().parent_child_map[0].first, "A");
    // Children are trimmed and listed once, although "A;B;C" occurs in rows 2 and 4; what follows
    // the first semicolon stays whole as "B;C".
    EXPECT_EQ(ctx.sheet().parent_child_map[0].second, (std::vector<std::string>{"B;C", "x"}));
}

}  // namespace task_dict_test
}  // namespace velvane::render
