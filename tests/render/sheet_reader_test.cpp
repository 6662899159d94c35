/*
 * Feeds a fake worksheet to the cell readers and checks how raw cell values become dates, texts
 * and fractions, and where complaints about them end up. The fixture ties the sheet to a reader
 * context that holds the locale dates, a fixed current day, the state of the sheet last read and
 * the warnings of the run. The readers take row and column, and an unreadable date adds a line to
 * the context unless the call is silent. The last case runs build_task_dict on two sheets in turn
 * to separate what is reset per sheet from what lasts for the run.
 */
#include "render/sheet_reader.h"
#include "render/task_dict.h"
#include "template/format.h"

#include "support/cells.h"
#include "support/fake_sheet.h"

#include <gtest/gtest.h>

namespace velvane::render {
namespace sheet_reader_test {

using namespace std::chrono;
using ooxml::CellValue;
using test::FakeSheet;
constexpr auto d = test::ymd;
using test::text;
namespace col = tmpl::col;

class SheetReaderTest : public ::testing::Test {
protected:
    // Must stay above ctx, which is built from it: members are initialised in the order of their
    // declaration.
    tmpl::LocaleDates dates = tmpl::LocaleDates::fallback();
    // The date is what the cell text "today" resolves to, so the results do not depend on the
    // clock.
    SheetReaderContext ctx{dates, d(2026, 12, 16)};
    FakeSheet ws{"Plan"};
};

TEST_F(SheetReaderTest, DatesFromEveryKindOfCell) {
    // Four forms of a date: a date with a time, whose 14:30 is dropped; the spreadsheet serial
    // 45000, which is 15 March 2023; ISO text with spaces around it; and the word "today".
    ws.set(2, 3, CellValue{ooxml::DateTime{d(2025, 4, 5), hours{14} + minutes{30}}})
        .set(3, 3, CellValue{std::int64_t{45000}})
        .set(4, 3, text("  2025-04-05 "))
        .set(5, 3, text("today"));
    EXPECT_EQ(date_val(ws, 2, 3, ctx), d(2025, 4, 5));
    EXPECT_EQ(date_val(ws, 3, 3, ctx), d(2023, 3, 15));
    EXPECT_EQ(date_val(ws, 4, 3, ctx), d(2025, 4, 5));
    EXPECT_EQ(date_val(ws, 5, 3, ctx), d(2026, 12, 16));
    EXPECT_EQ(date_val(ws, 6, 3, ctx), std::nullopt);  // empty: no warning even when not silent
    EXPECT_TRUE(ctx.text_date_warnings().empty());
}

TEST_F(SheetReaderTest, UnreadableDatesLeaveOneLinePerRead) {
    ws.set(7, 3, text("TBD")).set(8, 3, text("N/A")).set(9, 4, text("O'Neil")).set(10, 4, CellValue{1e300});
    // The last argument makes the read silent: the result is still empty, but no line is left.
    EXPECT_EQ(date_val(ws, 7, 3, ctx, true), std::nullopt);
    EXPECT_TRUE(ctx.text_date_warnings().empty());
    date_val(ws, 7, 3, ctx);
    // The repeated read is deliberate. Lines are not merged, so the same cell appears twice in the
    // list.
    date_val(ws, 7, 3, ctx);
    date_val(ws, 8, 3, ctx);
    date_val(ws, 9, 4, ctx);
    date_val(ws, 10, 4, ctx);
    // Values are quoted by kind: text in single quotes, text that contains an apostrophe in double
    // quotes, and a number bare.
    EXPECT_EQ(ctx.text_date_warnings(), (std::vector<std::string>{
                                            "Row 7 col 3: could not parse date value 'TBD'",
                                            "Row 7 col 3: could not parse date value 'TBD'",
                                            "Row 8 col 3: could not parse date value 'N/A'",
                                            "Row 9 col 4: could not parse date value \"O'Neil\"",
                                            "Row 10 col 4: could not parse date value 1e+300",
                                        }));
}

TEST_F(SheetReaderTest, TextsAreTrimmedFormsOfTheValue) {
    // The two bytes at the end are a no-break space in UTF-8, which is trimmed like an ordinary
    // one.
    ws.set(2, 1, text("  Design \xC2\xA0"))
        .set(3, 1, text("   "))
        .set(4, 1, CellValue{std::int64_t{7}})
        .set(5, 1, CellValue{7.0})
        .set(6, 1, CellValue{true});
    EXPECT_EQ(str_val(ws, 2, 1), "Design");
    // A cell holding just spaces is not empty: it trims to an empty text and the default is not
    // used. The default applies to row 7, where nothing was set.
    EXPECT_EQ(str_val(ws, 3, 1, "dflt"), "");
    EXPECT_EQ(str_val(ws, 4, 1), "7");
    EXPECT_EQ(str_val(ws, 5, 1), "7.0");
    EXPECT_EQ(str_val(ws, 6, 1), "True");
    EXPECT_EQ(str_val(ws, 7, 1, "dflt"), "dflt");
}

TEST_F(SheetReaderTest, FractionsFromPercentagesAndFractions) {
    // Values above 1 count as percentages and are divided by 100, then the result is held between
    // 0 and 1: 1.5 gives 0.015, 150 gives 1.5 and so 1.0, -20 gives 0. Exactly 1 stays 1.0, that
    // is 100 %. Text is trimmed and must be a plain number, so "75%" and "1,5" fall back to the
    // default of 0.
    const std::vector<std::pair<CellValue, double>> cases = {
        {CellValue{}, 0.0},          {CellValue{0.5}, 0.5},        {CellValue{std::int64_t{1}}, 1.0},
        {CellValue{1.5}, 0.015},     {CellValue{std::int64_t{50}}, 0.5}, {CellValue{std::int64_t{100}}, 1.0},
        {CellValue{std::int64_t{150}}, 1.0}, {CellValue{std::int64_t{-20}}, 0.0}, {text(" 75 "), 0.75},
        {text("75%"), 0.0},          {text("1,5"), 0.0},           {CellValue{true}, 1.0},
        {text("nan"), 1.0},          {CellValue{d(2025, 1, 1)}, 0.0},
    };
    for (const auto& [value, expected] : cases) {
        ws.set(2, col::pct_complete, value);
        EXPECT_DOUBLE_EQ(float_val(ws, 2, col::pct_complete), expected) << value.index();
    }
    ws.set(3, col::pct_complete, text("abc"));
    EXPECT_EQ(float_val(ws, 3, col::pct_complete, 0.25), 0.25);
    EXPECT_EQ(float_val(ws, 3, col::pct_complete, 50.0), 50.0);  // no number: the default unchanged
    EXPECT_EQ(float_val(ws, 4, col::pct_complete, 50.0), 0.5);   // empty: the default, scaled
}

TEST_F(SheetReaderTest, VisibleTasksTouchTheRangeWithBothEndsIncluded) {
    struct Case {
        std::optional<Date> start, finish;
        bool visible;
    };
    // The range is 1 January to 31 March 2025. A task is hidden when both its dates lie before the
    // range or both after it, and also when a date is missing. The reversed task has one date on
    // each side, so it counts as visible.
    const std::vector<Case> cases = {
        {d(2024, 12, 1), d(2025, 1, 1), true},   {d(2025, 3, 31), d(2025, 4, 30), true},
        {d(2024, 11, 1), d(2024, 12, 31), false}, {d(2025, 4, 1), d(2025, 4, 30), false},
        {d(2025, 2, 1), std::nullopt, false},    {d(2024, 1, 1), d(2026, 1, 1), true},
        {d(2025, 4, 2), d(2024, 12, 1), true},   // reversed, but not both on one side
    };
    int row = 2;
    for (const auto& c : cases) {
        if (c.start) ws.set(row, col::start, CellValue{*c.start});
        if (c.finish) ws.set(row, col::finish, CellValue{*c.finish});
        EXPECT_EQ(has_visible_task(ws, row, d(2025, 1, 1), d(2025, 3, 31), ctx), c.visible) << row;
        ++row;
    }
}

TEST_F(SheetReaderTest, DatesWriteInTheUserPattern) {
    // The fallback pattern puts the month first, so 5 April is 04/05/2025. The short form has no
    // leading zero.
    EXPECT_EQ(fmt_date(ctx, d(2025, 4, 5)), "04/05/2025");
    EXPECT_EQ(fmt_month_day(ctx, d(2025, 4, 5)), "Apr 5");
    EXPECT_EQ(fmt_date(ctx, std::nullopt), "");
    EXPECT_EQ(fmt_month_day(ctx, std::nullopt), "");
}

TEST_F(SheetReaderTest, SheetStateBelongsToTheLastSheetReadAndWarningsToTheRun) {
    // Sheet A has a title in row 2, a significant date in row 3, a task without a lane in row 4,
    // and a task in row 6 behind the blank row 5.
    FakeSheet a("A");
    a.set(2, col::task_name, text("Title A")).set(2, col::swimlane, text("Roadmap Title"));
    a.set(3, col::task_name, text("Kickoff")).set(3, col::flag, text("SD"));
    a.set(4, col::task_name, text("Build")).set(4, col::start, text("soon"));
    a.set(6, col::task_name, text("after the gap"));
    FakeSheet b("B");
    b.set(2, col::task_name, text("Plain")).set(2, col::swimlane, text("Lane"));
    b.set(3, col::task_name, text("Launch")).set(3, col::flag, text("sd"));

    build_task_dict(a, find_last_row(a), ctx);
    date_val(a, 4, col::start, ctx);
    EXPECT_EQ(ctx.sheet().roadmap_title, "Title A");
    ASSERT_EQ(ctx.sheet_data_warnings().size(), 2u);  // the blank row 5 and the rows without lane

    // The second sheet replaces the state of the first: its own flagged row is listed, the
    // lower-case "sd" included, and the title and data warnings of A are gone from the sheet
    // state.
    build_task_dict(b, find_last_row(b), ctx);
    EXPECT_EQ(ctx.sheet().sd_rows, (std::vector<int>{3}));
    EXPECT_EQ(ctx.sheet().roadmap_title, std::nullopt);
    EXPECT_TRUE(ctx.sheet_data_warnings().empty());
    // The run reports every sheet's data warnings, then its unreadable dates.
    const auto all = ctx.warnings();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].rfind("Row 5 in column A is blank", 0), 0u);
    // Row 3 has no lane either but is a significant date, so it is not named. Row 6 is missing
    // because it lies behind the gap.
    EXPECT_EQ(all[1].rfind("Rows 4 have no swimlane name", 0), 0u);
    EXPECT_EQ(all[2], "Row 4 col 3: could not parse date value 'soon'");

    // A new run starts empty.
    SheetReaderContext next(dates);
    EXPECT_TRUE(next.warnings().empty());
}

}  // namespace sheet_reader_test
}  // namespace velvane::render
