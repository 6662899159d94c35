/*
 * Checks how the dates in a sheet's rows give the range of a chart, and how that range is then
 * widened to whole months or quarters. The range tests fill a fake sheet and share a fixture,
 * which googletest builds anew for each test, so warnings and settings do not carry over. The
 * snapping tests need no sheet and work on dates alone.
 */
#include "render/date_range.h"
#include "template/format.h"

#include "support/cells.h"
#include "support/fake_sheet.h"
#include "support/kinds_print.h"

#include <gtest/gtest.h>

namespace velvane::render {
namespace date_range_test {

using namespace std::chrono;
using ooxml::CellValue;
using test::FakeSheet;
constexpr auto d = test::ymd;
using test::text;
namespace col = tmpl::col;

// One row's dates: sheet_of writes c, dd, f and g to the columns start, finish, bl_start and
// bl_finish.
struct Dates {
    std::optional<Date> c{}, dd{}, f{}, g{};
};

FakeSheet sheet_of(const std::vector<Dates>& rows, int first_row = 2) {
    FakeSheet ws("Plan");
    int row = first_row;
    for (const auto& r : rows) {
        // Each row gets a name because an empty one ends the scan. Dates that are not given leave
        // their cells unset.
        ws.set(row, col::task_name, CellValue{std::string("task")});
        if (r.c) ws.set(row, col::start, CellValue{*r.c});
        if (r.dd) ws.set(row, col::finish, CellValue{*r.dd});
        if (r.f) ws.set(row, col::bl_start, CellValue{*r.f});
        if (r.g) ws.set(row, col::bl_finish, CellValue{*r.g});
        ++row;
    }
    return ws;
}

class DateRangeTest : public ::testing::Test {
protected:
    tmpl::LocaleDates dates = tmpl::LocaleDates::fallback();
    // Built from dates, so it has to be declared after it.
    SheetReaderContext ctx{dates};
    tmpl::Config config;
};

TEST_F(DateRangeTest, StartsAndBaselinesWidenTheRange) {
    FakeSheet ws = sheet_of({{d(2025, 3, 1), d(2025, 3, 9)},
                             {d(2025, 2, 1), d(2025, 6, 1), d(2025, 1, 15), std::nullopt},
                             {std::nullopt, std::nullopt, std::nullopt, d(2025, 9, 30)},
                             {d(2025, 4, 1), d(2025, 4, 2)}});
    // The rows are 2 to 5. The start comes from bl_start in row 3 and the end from bl_finish in
    // row 4, so the next call, which stops at row 3, ends on 1 June instead.
    EXPECT_EQ(compute_date_range(ws, 5, config, ctx), (DateRange{d(2025, 1, 15), d(2025, 9, 30)}));
    // Rows past last_row and after an empty column A do not count.
    EXPECT_EQ(compute_date_range(ws, 3, config, ctx), (DateRange{d(2025, 1, 15), d(2025, 6, 1)}));
    ws.set(4, col::task_name, CellValue{});
    EXPECT_EQ(compute_date_range(ws, 5, config, ctx), (DateRange{d(2025, 1, 15), d(2025, 6, 1)}));
}

TEST_F(DateRangeTest, SeedsCountWhateverRowTwoHolds) {
    FakeSheet ws = sheet_of({{d(2025, 5, 1), d(2025, 5, 2)}, {d(2025, 1, 1), d(2025, 12, 1)}});
    // The empty name stops the scan at once, so the wider dates of row 3 do not count, yet start
    // and finish of row 2 still do. A last row of 1 gives the same.
    ws.set(2, col::task_name, CellValue{});
    EXPECT_EQ(compute_date_range(ws, 3, config, ctx), (DateRange{d(2025, 5, 1), d(2025, 5, 2)}));
    EXPECT_EQ(compute_date_range(ws, 1, config, ctx), (DateRange{d(2025, 5, 1), d(2025, 5, 2)}));
    // Start dates only: no end.
    FakeSheet starts = sheet_of({{d(2025, 5, 1), std::nullopt}, {d(2025, 6, 1), std::nullopt}});
    EXPECT_EQ(compute_date_range(starts, 3, config, ctx), (DateRange{d(2025, 5, 1), std::nullopt}));
}

TEST_F(DateRangeTest, UnreadableStartsAndFinishesWarnBaselinesDoNot) {
    FakeSheet ws("Plan");
    ws.set(2, col::task_name, CellValue{std::string("t")})
        .set(2, col::start, CellValue{std::string("soon")})
        .set(2, col::finish, CellValue{d(2025, 1, 1)})
        .set(2, col::bl_start, CellValue{std::string("later")});
    compute_date_range(ws, 2, config, ctx);
    // C2 is read as a seed and again in the scan.
    EXPECT_EQ(ctx.text_date_warnings(), (std::vector<std::string>(2, "Row 2 col 3: could not parse date value 'soon'")));
}

TEST_F(DateRangeTest, OverrideWhenOnAndComplete) {
    FakeSheet ws = sheet_of({{d(2020, 1, 1), d(2030, 1, 1)}});
    config.use_date_override = true;
    config.override_min_date = d(2025, 3, 10);
    config.override_max_date = d(2025, 1, 20);  // reversed dates are returned as stored
    EXPECT_EQ(compute_date_range(ws, 2, config, ctx), (DateRange{d(2025, 3, 10), d(2025, 1, 20)}));
    // With one date missing the override is dropped as a whole, and both ends come from the sheet.
    config.override_max_date.reset();
    EXPECT_EQ(compute_date_range(ws, 2, config, ctx), (DateRange{d(2020, 1, 1), d(2030, 1, 1)}));
    config.override_max_date = d(2025, 5, 1);
    config.use_date_override = false;
    EXPECT_EQ(compute_date_range(ws, 2, config, ctx), (DateRange{d(2020, 1, 1), d(2030, 1, 1)}));
}

TEST(Snapping, MonthsUpToTwentyFourQuartersBeyond) {
    struct Case {
        Date min, max;
        tmpl::ViewMode view;
        SnappedRange expected;
    };
    // February 2024 to January 2026 is 24 months and snaps to months. One month more makes 25 and
    // snaps to quarters, January 2024 to March 2026, and the count is that of the widened range,
    // 27. Reversed dates are not swapped, and the weekly view keeps its dates.
    const std::vector<Case> cases = {
        {d(2024, 2, 15), d(2026, 1, 10), tmpl::ViewMode::Monthly, {d(2024, 2, 1), d(2026, 1, 31), 24}},
        {d(2024, 2, 15), d(2026, 2, 1), tmpl::ViewMode::Monthly, {d(2024, 1, 1), d(2026, 3, 31), 27}},
        {d(2024, 5, 10), d(2026, 11, 20), tmpl::ViewMode::Monthly, {d(2024, 4, 1), d(2026, 12, 31), 33}},
        {d(2024, 1, 10), d(2026, 10, 2), tmpl::ViewMode::Monthly, {d(2024, 1, 1), d(2026, 12, 31), 36}},
        {d(2024, 1, 10), d(2024, 2, 3), tmpl::ViewMode::Monthly, {d(2024, 1, 1), d(2024, 2, 29), 2}},
        {d(2025, 3, 10), d(2025, 1, 20), tmpl::ViewMode::Monthly, {d(2025, 3, 1), d(2025, 1, 31), -1}},
        {d(2025, 1, 6), d(2025, 2, 14), tmpl::ViewMode::Weekly, {d(2025, 1, 6), d(2025, 2, 14), 2}},
    };
    for (const auto& c : cases) EXPECT_EQ(snap_dates(c.min, c.max, c.view), c.expected) << c.view;
}

TEST(Snapping, MonthCountIgnoresDays) {
    // Both end months count: December 2024 to January 2025 is 12 - 11 + 1 = 2. Reversed months go
    // below zero, as -12 + 1 = -11 in the last case.
    EXPECT_EQ(total_months(d(2025, 1, 31), d(2025, 1, 1)), 1);
    EXPECT_EQ(total_months(d(2024, 12, 31), d(2025, 1, 1)), 2);
    EXPECT_EQ(total_months(d(2025, 3, 1), d(2025, 1, 31)), -1);
    EXPECT_EQ(total_months(d(2025, 3, 1), d(2024, 3, 31)), -11);
}

}  // namespace date_range_test
}  // namespace velvane::render
