/*
 * Follows a Windows date picture through LocaleDates: from_windows_picture derives a percent
 * pattern and a spreadsheet format from it, and these decide how dates are written and in which
 * order parse_date tries its patterns on a text. Two parameterised tables carry most cases, one
 * for pictures and one for texts. The other tests mostly use the fallback settings and cover
 * today, day numbers, other cell kinds and missing dates.
 */
#include "template/locale_date.h"

#include "ooxml/number_format.h"

#include <gtest/gtest.h>

#include <limits>

namespace velvane::tmpl {
namespace locale_date_test {

using namespace std::chrono;
using ooxml::CellValue;

// Day and month are both valid as either one, so swapping them gives a different text instead of
// an error.
constexpr Date kApril5{year{2025}, April, day{5}};

// One picture with everything derived from it. The status text is the system pattern behind "As
// of", without a four-digit year.
struct PictureCase {
    const char* picture;
    const char* system_fmt;
    const char* excel_fmt;
    const char* formatted;   // 5 April 2025
    const char* month_day;
    const char* status;
};

// The fixture is empty and just ties the tests to their parameter type.
class PictureTable : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureTable, DerivesPatternsAndWritesApril5) {
    const auto& c = GetParam();
    const auto dates = LocaleDates::from_windows_picture(c.picture);
    EXPECT_EQ(dates.system_date_fmt(), c.system_fmt);
    EXPECT_EQ(dates.excel_date_fmt(), c.excel_fmt);
    // The spreadsheet reader takes cells in that format for dates again.
    EXPECT_EQ(ooxml::classify_number_format(dates.excel_date_fmt()), ooxml::NumberKind::date);
    // Day and month are padded to two digits even when the picture has single letters: M/d/yyyy
    // gives 04/05/2025.
    EXPECT_EQ(dates.format_date(kApril5), c.formatted);
    // This text has no padding. Among the rows below, the day comes first just for the day-first
    // patterns with slashes or dots; dd-MMM-yy still gives Apr 5.
    EXPECT_EQ(dates.format_month_day(kApril5), c.month_day);
    EXPECT_EQ(dates.format_status_date(kApril5), c.status);
    // Every system pattern reads back what it writes.
    EXPECT_EQ(dates.parse_date(CellValue{std::string(c.formatted)}), kApril5);
}

// In the status text a slash, dot or hyphen next to the dropped year goes with it, so yyyy-MM-dd
// leaves 04-05, while commas, words and percent signs stay. A two-digit year is not dropped:
// M/d/yy leaves 04/05/25. Quoted words move into double quotes in the spreadsheet format, and a
// literal percent sign is doubled in the system pattern, so %Y%%%m%%%d reads as %Y, %%, %m, %%,
// %d.
INSTANTIATE_TEST_SUITE_P(
    WindowsSettings, PictureTable,
    ::testing::Values(PictureCase{"M/d/yyyy", "%m/%d/%Y", "MM/DD/YYYY", "04/05/2025", "Apr 5", "As of 04/05"},
                      PictureCase{"d/M/yyyy", "%d/%m/%Y", "DD/MM/YYYY", "05/04/2025", "5 Apr", "As of 05/04"},
                      PictureCase{"dd/MM/yyyy", "%d/%m/%Y", "DD/MM/YYYY", "05/04/2025", "5 Apr", "As of 05/04"},
                      PictureCase{"dd.MM.yyyy", "%d.%m.%Y", "DD.MM.YYYY", "05.04.2025", "5 Apr", "As of 05.04"},
                      PictureCase{"yyyy-MM-dd", "%Y-%m-%d", "YYYY-MM-DD", "2025-04-05", "Apr 5", "As of 04-05"},
                      PictureCase{"M/d/yy", "%m/%d/%y", "MM/DD/YY", "04/05/25", "Apr 5", "As of 04/05/25"},
                      PictureCase{"dd-MMM-yy", "%d-%b-%y", "DD-MMM-YY", "05-Apr-25", "Apr 5", "As of 05-Apr-25"},
                      PictureCase{"dddd, MMMM d, yyyy", "%A, %B %d, %Y", "DDDD, MMMM DD, YYYY",
                                  "Saturday, April 05, 2025", "Apr 5", "As of Saturday, April 05, "},
                      PictureCase{"d 'de' MMMM 'de' yyyy", "%d de %B de %Y", "DD \"de\" MMMM \"de\" YYYY",
                                  "05 de April de 2025", "Apr 5", "As of 05 de April de "},
                      PictureCase{"yyyy'%'MM'%'dd", "%Y%%%m%%%d", "YYYY\"%\"MM\"%\"DD", "2025%04%05", "Apr 5",
                                  "As of %04%05"}));

TEST(LocaleDates, UnreadableSettingFallsBackToMonthFirst) {
    // Each of these lacks a day, a month or a year, and a weekday does not count as a day. The
    // whole picture is then given up, not completed.
    for (const char* picture : {"", "   ", "dddd", "MMMM yyyy", "hh:mm"}) {
        const auto dates = LocaleDates::from_windows_picture(picture);
        EXPECT_EQ(dates.system_date_fmt(), "%m/%d/%Y") << picture;
        EXPECT_EQ(dates.excel_date_fmt(), "MM/DD/YYYY") << picture;
        // The list has seven entries because the system pattern is also one of the fixed
        // alternatives and is not repeated.
        EXPECT_EQ(dates.parse_formats(),
                  (std::vector<std::string>{"%Y-%m-%d", "%m/%d/%Y", "%d/%m/%Y", "%m/%d/%y", "%d/%m/%y",
                                            "%d.%m.%Y", "%Y/%m/%d"}))
            << picture;
    }
}

TEST(LocaleDates, ParseListPutsTheSystemPatternSecondWithoutRepeats) {
    // The day-first pattern moves up to second place, ahead of the month-first one, and is left
    // out where it would otherwise stand.
    EXPECT_EQ(build_parse_formats("%d/%m/%Y"),
              (std::vector<std::string>{"%Y-%m-%d", "%d/%m/%Y", "%m/%d/%Y", "%m/%d/%y", "%d/%m/%y", "%d.%m.%Y",
                                        "%Y/%m/%d"}));
    // A system pattern equal to the first keeps its place; the list never passes eight.
    EXPECT_EQ(build_parse_formats("%Y-%m-%d").size(), 8u);
}

// An empty expected value means that no pattern may accept the text.
struct TextCase {
    const char* picture;
    const char* text;
    std::optional<Date> expected;
};

class TextTable : public ::testing::TestWithParam<TextCase> {};

// The first pattern that fits the whole text wins, so an ambiguous text depends on the order of
// the list, and a trailing time or letter makes the text unreadable.
TEST_P(TextTable, ReadsTextsInPatternOrder) {
    const auto& c = GetParam();
    const auto dates = LocaleDates::from_windows_picture(c.picture);
    EXPECT_EQ(dates.parse_date(CellValue{std::string(c.text)}), c.expected) << c.picture << " '" << c.text << "'";
}

constexpr Date d(int y, unsigned m, unsigned dd) { return Date{year{y}, month{m}, day{dd}}; }

// 13/04/2025 under M/d/yyyy fails month first, as there is no month 13, and is then read day
// first. 05/04/25 under dd/MM/yyyy does not fit the system pattern, which wants four year digits,
// so month first with a short year gives 4 May. Short years from 69 belong to the 1900s and up to
// 68 to the 2000s. 31/04/2025 fails both ways, since April has 30 days. 5 April 2025 was a
// Saturday, yet monday is accepted.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextTable,
    ::testing::Values(
        // Slash dates with four-digit years follow the system order, then month first.
        TextCase{"M/d/yyyy", "05/04/2025", d(2025, 5, 4)}, TextCase{"dd/MM/yyyy", "05/04/2025", d(2025, 4, 5)},
        TextCase{"M/d/yyyy", "13/04/2025", d(2025, 4, 13)}, TextCase{"dd/MM/yyyy", "13/04/2025", d(2025, 4, 13)},
        // Two-digit years: month first unless the system pattern is itself day first with yy.
        TextCase{"dd/MM/yyyy", "05/04/25", d(2025, 5, 4)}, TextCase{"dd/MM/yy", "05/04/25", d(2025, 4, 5)},
        TextCase{"dd/MM/yyyy", "31/12/69", d(1969, 12, 31)}, TextCase{"dd/MM/yyyy", "1/1/68", d(2068, 1, 1)},
        TextCase{"M/d/yyyy", "12/31/00", d(2000, 12, 31)},
        // Fixed alternatives and one-digit fields.
        TextCase{"M/d/yyyy", "2025-4-5", d(2025, 4, 5)}, TextCase{"M/d/yyyy", "2025/04/05", d(2025, 4, 5)},
        TextCase{"M/d/yyyy", "05.04.2025", d(2025, 4, 5)}, TextCase{"M/d/yyyy", "  2025-04-05  ", d(2025, 4, 5)},
        // Names in any case; the weekday is not compared with the date.
        TextCase{"dd-MMM-yy", "05-apr-25", d(2025, 4, 5)}, TextCase{"dd-MMM-yy", "05-APR-25", d(2025, 4, 5)},
        TextCase{"dddd, MMMM d, yyyy", "monday, APRIL 5, 2025", d(2025, 4, 5)},
        TextCase{"dddd, MMMM d, yyyy", "Monday,   April 5, 2025", d(2025, 4, 5)},
        // Any white space fills a blank of the pattern: a no-break space typed in a cell,
        // or a pattern whose blanks are no-break spaces read against ordinary ones.
        TextCase{"d MMM yyyy", "5\u00A0Apr \t2025", d(2025, 4, 5)},
        TextCase{"d\u00A0MMM\u00A0yyyy", "5 Apr\u2009\u00A02025", d(2025, 4, 5)},
        TextCase{"d MMM yyyy", "5\u200BApr 2025", std::nullopt},  // a zero-width space is no blank
        // Days that do not exist, extra text, times, and words.
        TextCase{"M/d/yyyy", "31/04/2025", std::nullopt}, TextCase{"M/d/yyyy", "29/02/2024", d(2024, 2, 29)},
        TextCase{"M/d/yyyy", "29/02/2023", std::nullopt}, TextCase{"M/d/yyyy", "2025-04-05 10:30:00", std::nullopt},
        TextCase{"M/d/yyyy", "2025-04-05x", std::nullopt}, TextCase{"M/d/yyyy", "0000-01-01", std::nullopt},
        TextCase{"M/d/yyyy", "25-04-05", std::nullopt}, TextCase{"M/d/yyyy", "N/A", std::nullopt},
        TextCase{"M/d/yyyy", "None", std::nullopt}, TextCase{"M/d/yyyy", "na", std::nullopt},
        TextCase{"M/d/yyyy", "", std::nullopt}, TextCase{"M/d/yyyy", "   ", std::nullopt},
        TextCase{"M/d/yyyy", "TBD", std::nullopt}));

TEST(LocaleDates, TodayIsTheDayOfTheCall) {
    const auto dates = LocaleDates::fallback();
    // Passing the day in makes the result independent of the clock; without the second argument
    // parse_date takes the local day, as the last check shows.
    const Date today = d(2026, 12, 16);
    for (const char* text : {"today", " TODAY ", "Today"}) {
        EXPECT_EQ(dates.parse_date(CellValue{std::string(text)}, today), today) << text;
    }
    EXPECT_EQ(dates.parse_date(CellValue{std::string("today")}), local_today());
}

TEST(LocaleDates, NumbersCountDaysFromTheEndOf1899) {
    const auto dates = LocaleDates::fallback();
    const double inf = std::numeric_limits<double>::infinity();
    // Day 0 is 30 December 1899, so 60 is 28 February 1900 and 61 is 1 March; Excel gives 60 to a
    // 29 February that did not exist, and agrees from 61 on. Fractions are cut toward zero: -0.5
    // becomes day 0, not day -1. Booleans count as 1 and 0. Results must lie in the years 1 to
    // 9999, and the pairs around 2958465 and -693593 mark both ends. Infinity and NaN have no day
    // number and give no date.
    const std::vector<std::pair<CellValue, std::optional<Date>>> cases = {
        {CellValue{std::int64_t{0}}, d(1899, 12, 30)},
        {CellValue{std::int64_t{1}}, d(1899, 12, 31)},
        {CellValue{std::int64_t{60}}, d(1900, 2, 28)},
        {CellValue{std::int64_t{61}}, d(1900, 3, 1)},
        {CellValue{std::int64_t{-1}}, d(1899, 12, 29)},
        {CellValue{2.9}, d(1900, 1, 1)},
        {CellValue{-0.5}, d(1899, 12, 30)},
        {CellValue{std::int64_t{45000}}, d(2023, 3, 15)},
        {CellValue{true}, d(1899, 12, 31)},
        {CellValue{false}, d(1899, 12, 30)},
        {CellValue{std::int64_t{2958465}}, d(9999, 12, 31)},
        {CellValue{std::int64_t{2958466}}, std::nullopt},
        {CellValue{std::int64_t{-693593}}, d(1, 1, 1)},
        {CellValue{std::int64_t{-693594}}, std::nullopt},
        {CellValue{inf}, std::nullopt},
        {CellValue{std::numeric_limits<double>::quiet_NaN()}, std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(dates.parse_date(value), expected) << value.index();
    }
}

TEST(LocaleDates, OtherValueKinds) {
    const auto dates = LocaleDates::fallback();
    EXPECT_EQ(dates.parse_date(CellValue{}), std::nullopt);
    // The time of day is dropped, while a time without a day, two checks below, gives no date at
    // all.
    EXPECT_EQ(dates.parse_date(CellValue{ooxml::DateTime{d(2025, 4, 5), hours{14} + minutes{30}}}), d(2025, 4, 5));
    EXPECT_EQ(dates.parse_date(CellValue{d(2025, 4, 5)}), d(2025, 4, 5));
    EXPECT_EQ(dates.parse_date(CellValue{ooxml::TimeOfDay{hours{10}}}), std::nullopt);
    EXPECT_EQ(dates.parse_date(CellValue{ooxml::CellError{"#N/A"}}), std::nullopt);
}

TEST(LocaleDates, WritingOperationsGiveEmptyTextForNoDate) {
    const auto dates = LocaleDates::fallback();
    EXPECT_EQ(dates.format_date(std::nullopt), "");
    EXPECT_EQ(dates.format_month_day(std::nullopt), "");
    EXPECT_EQ(dates.format_status_date(std::nullopt), "");
    // An empty pattern means the system pattern, not empty output.
    EXPECT_EQ(dates.format_date(kApril5, ""), "04/05/2025");
    EXPECT_EQ(dates.format_date(kApril5, "%Y.%m.%d %a"), "2025.04.05 Sat");
    // The year is padded to four digits, the width that reading with %Y asks for.
    EXPECT_EQ(dates.format_date(d(5, 1, 2)), "01/02/0005");
}

}  // namespace locale_date_test
}  // namespace velvane::tmpl
