#include "render/pagination.h"
#include "template/format.h"

#include "support/cells.h"
#include "support/fake_sheet.h"

#include <gtest/gtest.h>

namespace velvane::render {
namespace pagination_test {

using namespace std::chrono;
using ooxml::CellValue;
using test::FakeSheet;
constexpr auto d = test::ymd;
using test::text;
namespace col = tmpl::col;

class LanesTest : public ::testing::Test {
protected:
    // Rows 2..500 are tasks in January 2025 unless a test changes them.
    LanesTest() {
        for (int row = 2; row <= 500; ++row) {
            ws.set(row, col::task_name, text("t"))
                .set(row, col::start, CellValue{d(2025, 1, 6)})
                .set(row, col::finish, CellValue{d(2025, 1, 10)});
        }
    }
    std::vector<int> rows(int first, int count) {
        std::vector<int> out;
        for (int i = 0; i < count; ++i) out.push_back(first + i);
        return out;
    }
    double height(const std::vector<int>& lane, std::optional<Date> min = {}, std::optional<Date> max = {},
                  bool risks = false) {
        return calc_lane_height(lane, ws, config, ctx, min, max, risks);
    }

    tmpl::LocaleDates dates = tmpl::LocaleDates::fallback();
    SheetReaderContext ctx{dates};
    tmpl::Config config;
    FakeSheet ws{"Plan"};
};

TEST_F(LanesTest, GroupMapWithAForwardReference) {
    ws.set(6, col::group_row, text("y"))
        .set(7, col::group_row, text("Y"))
        .set(9, col::group_row, text("5"))
        .set(12, col::group_row, text("14"));
    const std::vector<int> lane{5, 6, 7, 9, 12, 14};
    EXPECT_EQ(build_group_map(lane, ws, ctx), (std::map<int, int>{{6, 5}, {7, 6}, {9, 5}}));
    EXPECT_EQ(ctx.data_warnings(),
              (std::vector<std::string>{
                  "Row 12: Group Row value 14 is a forward reference \u2014 drawn as a normal row instead."}));
    // The silent form gives the same map and no line.
    EXPECT_EQ(build_group_map(lane, ws), (std::map<int, int>{{6, 5}, {7, 6}, {9, 5}}));
    EXPECT_EQ(ctx.data_warnings().size(), 1u);
}

TEST_F(LanesTest, GroupEntriesThatShareNoLine) {
    struct Case {
        const char* entry;
        std::vector<int> lane;
        int row;
        std::optional<int> anchor;
        const char* warning;
    };
    const std::vector<Case> cases = {
        {"Y", {10, 11}, 10, std::nullopt, nullptr},  // first row of a lane or slice
        {"007", {7, 8, 9}, 9, 7, nullptr},
        {" 8 ", {7, 8, 9}, 9, 8, nullptr},
        {"007", {3, 7}, 3, std::nullopt, "Row 3: Group Row value 7 is a forward reference"},
        {"007", {3, 9}, 3, std::nullopt, nullptr},  // 7 is no row of the list
        {"009", {7, 8, 9}, 8, std::nullopt, "Row 8: Group Row value 9 is a forward reference"},
        {"8", {7, 8, 9}, 8, std::nullopt, "Row 8: Group Row value 8 is a forward reference"},
        {"4", {7, 8, 9}, 9, std::nullopt, nullptr},  // another lane's row
        {"0", {7, 8, 9}, 9, std::nullopt, nullptr},
        {"12.0", {7, 8, 12, 13}, 13, std::nullopt, nullptr},
        {"12a", {7, 8, 12, 13}, 13, std::nullopt, nullptr},
        {"1 2", {7, 8, 12, 13}, 13, std::nullopt, nullptr},
        {"\xC2\xB2", {2, 3}, 3, std::nullopt, nullptr},        // superscript two
        {"\xD9\xA2", {2, 3}, 3, 2, nullptr},                   // Arabic-Indic two
        {"yes", {7, 8}, 8, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        FakeSheet sheet("Plan");
        sheet.set(c.row, col::group_row, text(c.entry));
        SheetReaderContext local(dates);
        const auto map = build_group_map(c.lane, sheet, local);
        const auto it = map.find(c.row);
        EXPECT_EQ(it == map.end() ? std::nullopt : std::optional<int>(it->second), c.anchor) << c.entry;
        EXPECT_EQ(map.size(), c.anchor ? 1u : 0u) << c.entry;
        if (c.warning) {
            ASSERT_EQ(local.data_warnings().size(), 1u) << c.entry;
            EXPECT_EQ(local.data_warnings()[0].rfind(c.warning, 0), 0u) << local.data_warnings()[0];
        } else {
            EXPECT_TRUE(local.data_warnings().empty()) << c.entry;
        }
    }
    // A number cell holding a whole number names that row.
    FakeSheet sheet("Plan");
    sheet.set(9, col::group_row, CellValue{std::int64_t{7}}).set(8, col::group_row, CellValue{7.0});
    EXPECT_EQ(build_group_map(std::vector<int>{7, 8, 9}, sheet), (std::map<int, int>{{9, 7}}));
    EXPECT_TRUE(build_group_map(std::vector<int>{}, sheet).empty());
}

TEST_F(LanesTest, SignificantDateRowsNeverShareALine) {
    ws.set(3, col::flag, text("SD")).set(4, col::group_row, text("Y"));  // after an SD row
    ws.set(5, col::group_row, text("3"));                                // naming an SD row
    ws.set(6, col::flag, text(" sd ")).set(6, col::group_row, text("Y"));  // an SD row itself
    EXPECT_TRUE(build_group_map(std::vector<int>{2, 3, 4, 5, 6}, ws, ctx).empty());
    EXPECT_TRUE(ctx.data_warnings().empty());
}

TEST_F(LanesTest, LaneHeightTable) {
    // One counted row: the two-row minimum, or three with stoplights.
    EXPECT_EQ(height({2}), 26.0);
    config.enable_stoplights = true;
    EXPECT_EQ(height({2}), 39.0);
    EXPECT_EQ(height({2}, {}, {}, true), 39.0);
    // Four counted rows, one group row, baseline text: 4 x 13 + 8.
    ws.set(7, col::group_row, text("Y")).set(4, col::bl_start, text("TBD"));
    EXPECT_EQ(height(rows(3, 5)), 60.0);
    config.enable_stoplights = false;
    // Risks raise the minimum to three rows.
    EXPECT_EQ(height({2}, {}, {}, true), 39.0);
    // No counted row, baseline text on an SD row: the minimum covers the allowance.
    ws.set(20, col::flag, text("SD")).set(20, col::bl_finish, text("x"));
    EXPECT_EQ(height({20}), 26.0);
    EXPECT_EQ(height({}), 26.0);
    // Scales with the bar height.
    config.bar_height = 20.0;
    EXPECT_EQ(height({2}), 46.0);
}

TEST_F(LanesTest, LaneHeightCountsRowsTheGroupMapLeavesOnTheirOwnLines) {
    // "Y" on the first row, a forward reference and another lane's row do not share a line.
    ws.set(30, col::group_row, text("Y")).set(31, col::group_row, text("33")).set(32, col::group_row, text("2"));
    ws.set(33, col::group_row, text("30"));  // shares row 30's line
    EXPECT_EQ(height(rows(30, 4)), 3 * 13.0);
    EXPECT_TRUE(ctx.data_warnings().empty());  // heights never warn about group rows
}

TEST_F(LanesTest, LaneHeightCountsOnlyRowsInRange) {
    ws.set(40, col::start, CellValue{}).set(40, col::finish, CellValue{});
    ws.set(41, col::start, CellValue{d(2024, 12, 1)}).set(41, col::finish, CellValue{d(2025, 1, 1)});
    ws.set(42, col::start, CellValue{d(2024, 11, 1)}).set(42, col::finish, CellValue{d(2024, 12, 31)});
    ws.set(43, col::start, CellValue{d(2025, 2, 1)}).set(43, col::finish, CellValue{d(2025, 3, 1)});
    const std::vector<int> lane = rows(40, 6);  // rows 44 and 45 in January
    EXPECT_EQ(height(lane), 6 * 13.0);          // no range: every row counts
    EXPECT_EQ(height(lane, d(2025, 1, 1), d(2025, 1, 31)), 3 * 13.0);
}

TEST_F(LanesTest, UsableHeight) {
    EXPECT_EQ(calc_usable_height(540.0, 80.0), 450.0);
    EXPECT_EQ(calc_usable_height(540.0, 80.0, true), 432.0);
}

std::vector<std::vector<std::pair<std::string, std::vector<int>>>> shape(const std::vector<Page>& pages) {
    std::vector<std::vector<std::pair<std::string, std::vector<int>>>> out;
    for (const auto& page : pages) {
        out.emplace_back();
        for (const auto& lane : page) out.back().emplace_back(lane.name, lane.rows);
    }
    return out;
}

class PaginationTest : public LanesTest {
protected:
    // A usable height of 100 pt.
    PaginationInput input = [] {
        PaginationInput in;
        in.swimlane_top = 430.0;
        in.slide_height_pts = 540.0;
        return in;
    }();
    std::vector<Page> paginate(const TaskDict& lanes) { return paginate_lanes(lanes, ws, config, ctx, input); }
};

TEST_F(PaginationTest, SplitsATallLaneIntoContinuedSlices) {
    const TaskDict lanes{{"A", rows(2, 5)}, {"B", rows(10, 12)}, {"C", rows(30, 1)}};
    const auto pages = paginate(lanes);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], (Page{{"A", rows(2, 5), false}, {"B", rows(10, 2), false}}));
    EXPECT_EQ(pages[1], (Page{{"B (cont.)", rows(12, 7), true}}));
    // The last slice takes 39 pt, so C (26 pt) still fits below it.
    EXPECT_EQ(pages[2], (Page{{"B (cont.)", rows(19, 3), true}, {"C", rows(30, 1), false}}));
}

TEST_F(PaginationTest, WholeLanesFitExactlyOrMoveOn) {
    // 26 + 26 + 48 = 100 fits exactly; the next lane starts page 2.
    ws.set(8, col::bl_start, text("x"));
    const TaskDict lanes{{"A", {2}}, {"B", {3}}, {"C", rows(6, 3)}, {"D", rows(20, 2)}};
    EXPECT_EQ(shape(paginate(lanes)), (decltype(shape({})){{{"A", {2}}, {"B", {3}}, {"C", rows(6, 3)}},
                                                           {{"D", rows(20, 2)}}}));
    EXPECT_TRUE(paginate({}).empty());
}

TEST_F(PaginationTest, SlicesPassOverRowsThatShareALineWithinTheSlice) {
    // Every other row shares the line of the row before it: 14 rows make 7 lines.
    for (int row = 51; row <= 63; row += 2) ws.set(row, col::group_row, text("Y"));
    ws.set(71, col::group_row, text("64"));
    const TaskDict lanes{{"Big", rows(50, 14)}, {"Tall", rows(64, 10)}};
    const auto pages = paginate(lanes);
    // Big: 7 lines (91 pt) on page 1. Tall: 9 lines, too many for the 9 pt left and for a page.
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], (Page{{"Big", rows(50, 14), false}}));
    // Page 2 takes rows 64 to 70 (91 pt) and row 71, which shares row 64's line.
    EXPECT_EQ(pages[1], (Page{{"Tall", rows(64, 8), false}}));
    EXPECT_EQ(pages[2], (Page{{"Tall (cont.)", rows(72, 2), true}}));
    EXPECT_EQ(calc_lane_height(pages[1][0].rows, ws, config, ctx), 91.0);
}

TEST_F(PaginationTest, AreaSmallerThanARowStillMakesProgress) {
    input.swimlane_top = 520.0;  // 10 pt usable
    const auto pages = paginate({{"A", rows(2, 3)}});
    ASSERT_EQ(pages.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pages[i].size(), 1u);
        EXPECT_EQ(pages[i][0].rows, (std::vector<int>{static_cast<int>(2 + i)}));
        EXPECT_EQ(pages[i][0].is_continuation, i != 0);
    }
}

TEST_F(PaginationTest, NestedGroupsStayTogether) {
    input.has_nested = true;
    // Top-level lanes take 26 + 2.5. Group P: 2.5 + 26 + 26 = 54.5 does not fit the 43
    // left after Top and Mid, so it starts page 2; its second lane takes no gap, and End
    // (28.5) still fits below it (83).
    const TaskDict lanes{{"Top", {2}}, {"Mid", {3}}, {"P;one", {4}}, {"P ; two", {5}}, {"End", {6}}};
    EXPECT_EQ(shape(paginate(lanes)),
              (decltype(shape({})){{{"Top", {2}}, {"Mid", {3}}}, {{"P;one", {4}}, {"P ; two", {5}}, {"End", {6}}}}));
    // The same lanes without nesting fill the page: 5 x 26 = 130, so three per page.
    input.has_nested = false;
    EXPECT_EQ(shape(paginate(lanes)), (decltype(shape({})){{{"Top", {2}}, {"Mid", {3}}, {"P;one", {4}}},
                                                           {{"P ; two", {5}}, {"End", {6}}}}));
}

TEST_F(PaginationTest, NestedGroupsTallerThanAPageAreNotMoved) {
    input.has_nested = true;
    const TaskDict lanes{{"Top", {2}}, {"G;a", rows(3, 3)}, {"G;b", rows(6, 3)}};
    // Group G: 2.5 + 39 + 39 = 80.5 fits a page but not after Top (28.5): moved to page 2.
    EXPECT_EQ(shape(paginate(lanes)), (decltype(shape({})){{{"Top", {2}}}, {{"G;a", rows(3, 3)}, {"G;b", rows(6, 3)}}}));
    const TaskDict tall{{"Top", {2}}, {"G;a", rows(3, 4)}, {"G;b", rows(7, 4)}};
    // Group G: 2.5 + 52 + 52 > 100: its lanes go one by one.
    EXPECT_EQ(shape(paginate(tall)),
              (decltype(shape({})){{{"Top", {2}}, {"G;a", rows(3, 4)}}, {{"G;b", rows(7, 4)}}}));
}

TEST_F(PaginationTest, NestedGroupRunsOpenAgainAfterATopLevelLaneButNotAfterAPageBreak) {
    input.has_nested = true;
    using Shape = decltype(shape({}));
    struct Case {
        const char* what;
        TaskDict lanes;
        Shape expected;
    };
    ws.set(13, col::bl_start, text("x"));  // G;c: 3 rows and the baseline allowance, 47 pt
    const std::vector<Case> cases = {
        // P;a 28.5 and Top 28.5 leave 43; P;b opens group P (54.5) again and moves on.
        {"top-level lane between", {{"P;a", {2}}, {"Top", {3}}, {"P;b", {4}}},
         Shape{{{"P;a", {2}}, {"Top", {3}}}, {{"P;b", {4}}}}},
        // Group G (2.5 + 52 + 52 + 47) is taller than a page, so its lanes go one by one.
        // G;b starts page 2 still in G's run: 52 without a gap, leaving room for G;c.
        {"page break inside a run", {{"Top", {2}}, {"G;a", rows(3, 4)}, {"G;b", rows(7, 4)}, {"G;c", rows(11, 3)}},
         Shape{{{"Top", {2}}, {"G;a", rows(3, 4)}}, {{"G;b", rows(7, 4)}, {"G;c", rows(11, 3)}}}},
    };
    for (const auto& c : cases) EXPECT_EQ(shape(paginate(c.lanes)), c.expected) << c.what;
}

TEST_F(PaginationTest, RisksGiveEveryLaneThreeRows) {
    input.has_risks = true;
    const TaskDict lanes{{"A", {2}}, {"B", {3}}, {"C", {4}}};
    EXPECT_EQ(shape(paginate(lanes)), (decltype(shape({})){{{"A", {2}}, {"B", {3}}}, {{"C", {4}}}}));
}

}  // namespace pagination_test
}  // namespace velvane::render
