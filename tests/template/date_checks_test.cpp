/*
 * Builds sheets in memory with FakeSheet, runs check_dates on them and compares the returned
 * messages whole, wording and order included. Rows are filled through task, and the expected texts
 * are put together by msg from four fixed headings, so a change of wording is followed in one
 * place. Which rows are examined depends on the sheet as a whole: the last row with a Start sets
 * the end, and a title marker in row 2 takes that row out. The last test calls is_empty_or_na and
 * is_date directly on single values.
 */
#include "template/date_checks.h"
#include "template/format.h"

#include "support/cells.h"
#include "support/fake_sheet.h"

#include <gtest/gtest.h>

namespace velvane::tmpl {
namespace date_checks_test {

using namespace std::chrono;
using ooxml::CellValue;
using test::FakeSheet;
using test::text;

constexpr ooxml::Date kMar1{year{2025}, March, day{1}};
constexpr ooxml::Date kMar2{year{2025}, March, day{2}};

CellValue date(ooxml::Date d) { return CellValue{d}; }

// Fills one data row; c, d, f and g are the letters the messages use for Start, Finish, Baseline
// Start and Baseline Finish. The baselines default to an empty value, which puts the row in
// neither baseline list. The sheet is returned so that more cells can be chained on.
FakeSheet& task(FakeSheet& s, int row, CellValue c, CellValue d, CellValue f = {}, CellValue g = {}) {
    return s.set(row, col::task_name, text("Task"))
        .set(row, col::start, std::move(c))
        .set(row, col::finish, std::move(d))
        .set(row, col::bl_start, std::move(f))
        .set(row, col::bl_finish, std::move(g));
}

// The four headings stand in the order in which check_dates returns its messages.
const char* kBlanks = "Invalid blanks in Start Date or Finish Date";
const char* kBaselineBlanks = "Only one of Baseline Start / Baseline Finish is blank";
const char* kOrder = "Finish Date is earlier than Start Date (or invalid)";
const char* kBaselineOrder = "Baseline Finish is earlier than Baseline Start (or invalid)";

// The sheet name goes between the quotes as it is, so quotes inside a name are expected unescaped.
std::string msg(const char* head, const char* rows, const char* sheet = "Plan") {
    return std::string(head) + "\nSheet: \"" + sheet + "\"\nRows: " + rows;
}

TEST(DateChecks, ValidSheetsAndRowsNotExamined) {
    FakeSheet empty("Plan");
    // No cell here is a Start, so no row is examined and the lone Finish in row 6 is not reported
    // as one blank.
    empty.set(5, col::task_name, text("no dates")).set(6, col::finish, date(kMar1));
    EXPECT_TRUE(check_dates(empty).empty());

    FakeSheet sheet("Plan");
    // The marker counts in any letter case and with blanks around it. Without it row 2 would be
    // listed as both blank.
    sheet.set(2, col::task_name, text("Roadmap")).set(2, col::swimlane, text(" ROADMAP TITLE "));
    // A finish on the day of the start is in order.
    task(sheet, 3, date(kMar1), date(kMar1));
    task(sheet, 4, CellValue{ooxml::DateTime{kMar1, hours{9}}}, date(kMar1));  // times are not compared
    task(sheet, 5, date(kMar1), date(kMar2), date(kMar1), date(kMar2));
    task(sheet, 6, date(kMar1), date(kMar2), {}, text("TBD"));  // one baseline text, the other empty: nothing
    sheet.set(7, col::finish, text("not examined"));             // below the last row with a Start
    EXPECT_TRUE(check_dates(sheet).empty());
}

TEST(DateChecks, EachListAndItsNotes) {
    FakeSheet sheet("Plan");
    task(sheet, 2, {}, {});                                         // H2 empty: a data row
    // 1 January 1900 counts as blank, so the row is listed as one blank and is not compared with
    // its finish.
    task(sheet, 3, date(ooxml::Date{year{1900}, January, day{1}}), date(kMar1));
    task(sheet, 4, text("  N/A "), date(kMar1));
    task(sheet, 5, CellValue{std::int64_t{0}}, date(kMar1));
    task(sheet, 6, CellValue{ooxml::TimeOfDay{hours{9}}}, date(kMar1));
    task(sheet, 7, text("2025-03-01"), date(kMar1));                // a text is no date cell
    task(sheet, 8, CellValue{std::int64_t{45717}}, date(kMar1));    // nor is a number
    task(sheet, 9, date(kMar2), date(kMar1));                       // finish a day early
    // A date beside an empty baseline is reported, whereas in the test above a text beside an
    // empty one was not.
    task(sheet, 10, date(kMar1), date(kMar2), {}, date(kMar2));     // one baseline blank
    task(sheet, 11, date(kMar1), date(kMar2), text("TBD"), date(kMar2));
    task(sheet, 12, date(kMar1), date(kMar2), date(kMar2), date(kMar1));
    task(sheet, 13, CellValue{true}, CellValue{false});              // true is a value, false is empty
    // Row 14 empty; row 15 closes the examined rows.
    task(sheet, 15, date(kMar1), date(kMar1));

    // Rows 2 to 6 have a blank in the pair and therefore do not come up again under the order
    // heading. Rows 9 and 12 carry no note because both cells hold dates and just their order is
    // wrong.
    EXPECT_EQ(check_dates(sheet),
              (std::vector<std::string>{
                  msg(kBlanks, "row 2 (both blank), row 3 (one blank), row 4 (one blank), row 5 (one blank), "
                               "row 6 (one blank), row 13 (one blank), row 14 (both blank)"),
                  msg(kBaselineBlanks, "row 10"),
                  msg(kOrder, "row 7 (C7 holds the text \"2025-03-01\", not a date), row 8 (invalid date), row 9"),
                  msg(kBaselineOrder, "row 11 (F11 holds the text \"TBD\", not a date), row 12"),
              }));
}

// A date typed as text is quoted with its cell, whichever of the pair it is in; a long
// text is cut, never inside a character.
TEST(DateChecks, DatesTypedAsTextAreQuotedWithTheirCells) {
    // The text has 46 characters, the first of them two bytes long. The expected quote keeps 40
    // characters, which are 41 bytes, and adds an ellipsis, so the limit does not count bytes.
    const std::string long_text = "\xC3\xA9" + std::string(45, 'x');
    FakeSheet sheet("Plan");
    task(sheet, 2, date(kMar1), text("1.3.2025"));
    task(sheet, 3, text("March 1"), text("2 March"), text(long_text), date(kMar2));
    task(sheet, 4, date(kMar1), date(kMar1), date(kMar1), text(" next spring "));
    // When both cells of a pair are texts, their notes share one bracket and are parted by a
    // semicolon. The quoted text keeps its outer blanks.
    EXPECT_EQ(check_dates(sheet),
              (std::vector<std::string>{
                  msg(kOrder, "row 2 (D2 holds the text \"1.3.2025\", not a date), "
                              "row 3 (C3 holds the text \"March 1\", not a date; D3 holds the text \"2 March\", "
                              "not a date)"),
                  msg(kBaselineOrder, ("row 3 (F3 holds the text \"\xC3\xA9" + std::string(39, 'x') +
                                       "\xE2\x80\xA6\", not a date), row 4 (G4 holds the text \" next spring \", not a date)")
                                          .c_str()),
              }));
}

TEST(DateChecks, MessagesComeInTableOrderWithRowsInSheetOrder) {
    FakeSheet sheet("Q3 \"Plan\"");
    sheet.set(2, col::swimlane, text("Roadmap Title"));
    task(sheet, 3, date(kMar1), date(kMar1));
    task(sheet, 4, {}, date(kMar1));
    task(sheet, 6, date(kMar2), date(kMar1));
    task(sheet, 7, {}, {});
    // A Start in row 8 keeps row 7 inside the examined range; row 5, which is not written at all,
    // is listed as both blank for the same reason.
    task(sheet, 8, date(kMar1), date(kMar1));
    const auto messages = check_dates(sheet);
    // A wrong count ends the test here, before the indexing below could run past the vector.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], msg(kBlanks, "row 4 (one blank), row 5 (both blank), row 7 (both blank)", "Q3 \"Plan\""));
    EXPECT_EQ(messages[1], msg(kOrder, "row 6", "Q3 \"Plan\""));
}

TEST(DateChecks, TitleIsLookedForInRowTwoOnly) {
    FakeSheet sheet("Plan");
    sheet.set(2, col::swimlane, text("Roadmap Title"));
    // The same marker in row 3 does not exempt the row, which is still reported as both blank.
    task(sheet, 3, {}, {}).set(3, col::swimlane, text("Roadmap Title"));
    task(sheet, 4, date(kMar1), date(kMar1));
    EXPECT_EQ(check_dates(sheet), (std::vector<std::string>{msg(kBlanks, "row 3 (both blank)")}));
}

TEST(DateChecks, ValueTests) {
    // This is day zero of the spreadsheet's day count. A date on it is taken as empty, even with a
    // time of day added.
    const ooxml::Date zero{year{1899}, December, day{30}};
    for (const CellValue& v : {CellValue{}, CellValue{std::int64_t{0}}, CellValue{0.0}, CellValue{false},
                               CellValue{ooxml::TimeOfDay{hours{1}}}, CellValue{zero},
                               CellValue{ooxml::DateTime{zero, hours{3}}}, text(""), text(" - "), text("NONE"),
                               text("Not Set"), text("00/00/0000"), text("1/0/1900"), text("na")}) {
        EXPECT_TRUE(is_empty_or_na(v)) << v.index();
        EXPECT_FALSE(is_date(v)) << v.index();
    }
    // These are neither empty nor dates; in a Start or Finish cell such values lead to the order
    // message, not the blanks one.
    for (const CellValue& v : {CellValue{std::int64_t{5}}, CellValue{true}, text("TBD"), text("2025-03-01")}) {
        EXPECT_FALSE(is_empty_or_na(v)) << v.index();
        EXPECT_FALSE(is_date(v)) << v.index();
    }
    EXPECT_TRUE(is_date(date(kMar1)));
    EXPECT_TRUE(is_date(CellValue{ooxml::DateTime{kMar1, hours{9}}}));
}

}  // namespace date_checks_test
}  // namespace velvane::tmpl
