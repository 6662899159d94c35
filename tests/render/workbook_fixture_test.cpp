#include "ooxml/workbook.h"
#include "render/date_range.h"
#include "render/task_dict.h"

#include "support/cells.h"
#include "support/paths.h"

#include <gtest/gtest.h>

namespace velvane::render {
namespace workbook_fixture_test {

using test::ymd;

TEST(SheetWorkbook, ReadsLanesTitleAndRangeFromARealSheet) {
    const auto workbook = ooxml::WorkbookReader::open(test::fixture("template/date_faults.xlsx"));
    const auto* ws = workbook.sheet("Plan");
    ASSERT_NE(ws, nullptr);
    const auto dates = tmpl::LocaleDates::fallback();
    SheetReaderContext ctx(dates);
    const int last_row = find_last_row(*ws);
    EXPECT_EQ(last_row, 8);
    // The text start of row 6 reads as a date here, though the date checks refuse it.
    EXPECT_EQ(compute_date_range(*ws, last_row, tmpl::Config{}, ctx), (DateRange{ymd(2025, 3, 1), ymd(2025, 3, 5)}));
    EXPECT_EQ(build_task_dict(*ws, last_row, ctx), (TaskDict{{"Lane", {3, 4, 5, 6, 7, 8}}}));
    EXPECT_EQ(ctx.sheet().roadmap_title, "Plan");
    EXPECT_TRUE(ctx.warnings().empty());
}

}  // namespace workbook_fixture_test
}  // namespace velvane::render
