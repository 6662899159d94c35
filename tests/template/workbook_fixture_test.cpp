#include "ooxml/workbook.h"
#include "template/config.h"
#include "template/date_checks.h"
#include "template/errors.h"

#include "support/cells.h"
#include "support/error_text.h"
#include "support/paths.h"

#include <gtest/gtest.h>

namespace velvane::tmpl {
namespace workbook_fixture_test {

using test::ymd;

ooxml::WorkbookReader open(const char* name) {
    return ooxml::WorkbookReader::open(test::fixture(std::string("template/") + name));
}

TEST(ConfigWorkbook, ReadsTheFirstSheetNamedConfigInAnyCase) {
    const auto workbook = open("config_sheets.xlsx");
    const Config c = read_config(workbook, LocaleDates::fallback());
    EXPECT_EQ(c.as_of_date, ymd(2025, 4, 5));
    EXPECT_TRUE(c.enable_stoplights);
    EXPECT_TRUE(c.use_date_override);
    EXPECT_EQ(c.override_min_date, ymd(2023, 3, 15));
    EXPECT_EQ(c.override_max_date, ymd(2025, 12, 31));
    EXPECT_FALSE(c.taskbar_status_on);
    EXPECT_TRUE(c.parent_child_enabled);
    EXPECT_FALSE(c.show_header);
    EXPECT_FALSE(c.show_baseline);
    EXPECT_FALSE(c.show_dates);
    EXPECT_EQ(c.label_font_size, 9.0);
    EXPECT_EQ(c.bar_height, 12.5);
    EXPECT_EQ(c.label_font_color, "black");
    EXPECT_TRUE(c.enable_dependencies);
    EXPECT_EQ(c.baseline_overlap_pct, 50.0);
    EXPECT_FALSE(c.enable_critical_path);
    EXPECT_FALSE(c.active_selection);
    EXPECT_EQ(c.holidays, (std::vector<Date>{ymd(2025, 12, 25), ymd(2026, 1, 1), ymd(2026, 4, 3)}));
    EXPECT_EQ(c.color_table, (std::vector<ColorEntry>{
                                 {"Blue", {100, 175, 210}, {65, 113, 136}},
                                 {"Amber", {255, 183, 77}, {239, 108, 0}},
                                 {"Text", {10, 20, 30}, {6, 13, 19}},
                                 {"Below", {135, 184, 229}, {87, 119, 148}},
                             }));
}

TEST(ConfigWorkbook, MissingSheetAndNonNumbers) {
    EXPECT_EQ(test::error_text<MissingConfigSheetError>(
                  [] { read_config(open("config_missing.xlsx"), LocaleDates::fallback()); }),
              "Workbook does not contain a 'Config' sheet.\n\n"
              "Please ensure your workbook has a sheet named 'Config' (any capitalisation is fine).");
    const std::string what = test::error_text<ConfigNumberError>(
        [] { read_config(open("config_bad_number.xlsx"), LocaleDates::fallback()); });
    EXPECT_NE(what.find("B23"), std::string::npos) << what;
    EXPECT_NE(what.find("'nine'"), std::string::npos) << what;
}

TEST(DateChecksWorkbook, ReportsEveryKindOfFaultInOrder) {
    const auto workbook = open("date_faults.xlsx");
    const auto* sheet = workbook.sheet("Plan");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(check_dates(*sheet),
              (std::vector<std::string>{
                  "Invalid blanks in Start Date or Finish Date\nSheet: \"Plan\"\nRows: row 4 (one blank)",
                  "Only one of Baseline Start / Baseline Finish is blank\nSheet: \"Plan\"\nRows: row 7",
                  "Finish Date is earlier than Start Date (or invalid)\nSheet: \"Plan\"\nRows: row 5, row 6 (C6 holds the "
                  "text \"2025-03-01\", not a date)",
                  "Baseline Finish is earlier than Baseline Start (or invalid)\nSheet: \"Plan\"\nRows: row 8",
              }));
}

}  // namespace workbook_fixture_test
}  // namespace velvane::tmpl
