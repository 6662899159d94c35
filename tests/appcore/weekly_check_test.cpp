/*
 * Checks how many days a workbook covers, the count that the weekly view's warning reports. Each
 * row of a table fills a fake workbook with data sheets and, for some, a Config sheet holding a
 * custom range, then compares the count for a sheet selection. Days are counted with both ends
 * included. The warning text and files that cannot be read are tested apart from the table.
 */
#include "appcore/weekly_check.h"

#include "sheets.h"

#include "support/paths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace velvane::appcore {
namespace weekly_check_test {

using namespace std::chrono;

// A data sheet whose tasks run from `first` to `last`.
void data_sheet(test::FakeWorkbook& wb, const std::string& title, ooxml::Date first, ooxml::Date last) {
    // Row 2 starts and ends on the first day and row 3 on the last. No single row spans the range,
    // so the count has to be taken across rows.
    wb.add(title).set(1, 3, std::string("Start")).set(2, 3, first).set(2, 4, first).set(3, 3, last).set(3, 4, last);
}

// B5 is the custom range's switch, B8 its start and B9 its end.
void config_sheet(test::FakeWorkbook& wb, ooxml::CellValue b5, ooxml::CellValue b8, ooxml::CellValue b9) {
    wb.add("Config").set(5, 2, std::move(b5)).set(8, 2, std::move(b8)).set(9, 2, std::move(b9));
}

TEST(WeeklyCheck, Days) {
    const auto mar1 = 2026y / March / 1;
    struct Case {
        const char* what;
        std::function<void(test::FakeWorkbook&)> fill;
        std::string sel;
        int days;
    };
    const std::vector<Case> cases = {
        {"1 March to 4 May", [&](auto& wb) { data_sheet(wb, "Plan", mar1, 2026y / May / 4); }, "All sheets", 65},
        {"1 March to 5 May", [&](auto& wb) { data_sheet(wb, "Plan", mar1, 2026y / May / 5); }, "All sheets", 66},
        {"date-times count by their date",
         [&](auto& wb) {
             // Only 8 days and 2 hours pass between these times, but 1 to 10 March counts as 10
             // days.
             wb.add("Plan")
                 .set(2, 3, ooxml::DateTime{mar1, hours(23)})
                 .set(2, 4, ooxml::DateTime{2026y / March / 10, hours(1)});
         },
         "All sheets", 10},
        {"the longest sheet of all",
         [&](auto& wb) {
             // Short covers 40 days (31 + 9) and Long 70 (31 + 30 + 9); the longest counts, not
             // the sum.
             data_sheet(wb, "Short", mar1, 2026y / April / 9);
             data_sheet(wb, "Long", mar1, 2026y / May / 9);
         },
         "All sheets", 70},
        {"only the chosen sheet",
         [&](auto& wb) {
             data_sheet(wb, "Short", mar1, 2026y / April / 9);
             data_sheet(wb, "Long", mar1, 2026y / May / 9);
         },
         "Short", 40},
        {"skipped sheets are never measured",
         [&](auto& wb) {
             // Either of these sheets would give 435 days if it were measured.
             data_sheet(wb, "_scratch", mar1, 2027y / May / 9);
             data_sheet(wb, "Instructions", mar1, 2027y / May / 9);
             data_sheet(wb, "Plan", mar1, mar1);
         },
         "All sheets", 1},
        {"texts and numbers only",
         [&](auto& wb) { wb.add("Plan").set(2, 3, std::string("2026-03-01")).set(2, 4, 46000.0).set(3, 3, std::int64_t{4}); },
         "All sheets", 0},
        {"custom range on with dates 100 days apart",
         [&](auto& wb) {
             // The switch is trimmed, and an end stored as a date-time is accepted. 1 March to 8
             // June is 31 + 30 + 31 + 8 = 100 days, against 1 for the sheet.
             config_sheet(wb, std::string(" TRUE "), mar1, ooxml::DateTime{2026y / June / 8, hours(0)});
             data_sheet(wb, "Plan", mar1, mar1);
         },
         "All sheets", 100},
        {"custom range 1 as a number",
         [&](auto& wb) {
             config_sheet(wb, std::int64_t{1}, mar1, 2026y / June / 8);
             data_sheet(wb, "Plan", mar1, mar1);
         },
         "All sheets", 100},
        {"custom range with a start typed as text measures the sheets",
         [&](auto& wb) {
             // A start held as text is no date, so the range is dropped and the sheet's 10 days
             // count.
             config_sheet(wb, std::string("Yes"), std::string("2026-03-01"), 2026y / June / 8);
             data_sheet(wb, "Plan", mar1, 2026y / March / 10);
         },
         "All sheets", 10},
        {"custom range off",
         [&](auto& wb) {
             config_sheet(wb, std::string("No"), mar1, 2026y / June / 8);
             data_sheet(wb, "Plan", mar1, 2026y / March / 10);
         },
         "All sheets", 10},
        {"custom range with no sheet measured",
         [&](auto& wb) { config_sheet(wb, std::string("Yes"), mar1, 2026y / June / 8); }, "All sheets", 0},
    };
    for (const auto& row : cases) {
        test::FakeWorkbook wb;
        row.fill(wb);
        EXPECT_EQ(weekly_max_days(wb.source(), row.sel), row.days) << row.what;
    }
}

TEST(WeeklyCheck, Question) {
    // 66 is the first count above the 65 that the text names.
    EXPECT_EQ(weekly_warning_text(66),
              "Your date range is 66 days.\n\nWeekly view works best for ranges of 65 days or less.\n\n"
              "Consider switching to Monthly view for better results.\n\nContinue with Weekly view anyway?");
}

TEST(WeeklyCheck, UnreadableWorkbookGivesNothing) {
    test::TempDir dir;
    { std::ofstream(dir / "bad.xlsx") << "not a workbook"; }
    // No value comes back here, unlike the 0 of a readable workbook without dates.
    EXPECT_FALSE(weekly_max_days(dir / "bad.xlsx", "All sheets"));
    EXPECT_FALSE(weekly_max_days(dir / "missing.xlsx", "All sheets"));
}

}  // namespace weekly_check_test
}  // namespace velvane::appcore
