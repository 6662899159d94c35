/*
 * Checks how a workbook is read into typed cell values and fills, and which error text a bad one
 * gives. Input comes from three sources: files saved by openpyxl and LibreOffice, small packages
 * assembled from a Parts value, and bytes damaged on purpose. An assembled package is turned into
 * zip bytes and opened again before a reader sees it, so the zip and relationship layers take part
 * too. Opening covers the package and the workbook part, while a sheet's own content is parsed
 * when the sheet is first asked for; the error tests depend on that split. Number formats and
 * serial numbers are also tested directly, without a workbook.
 */
#include "ooxml/error.h"
#include "ooxml/number_format.h"
#include "ooxml/workbook.h"
#include "ooxml/workbook_editor.h"
#include "ooxml/xml.h"
#include "support/error_text.h"
#include "support/file_permissions.h"
#include "support/held_file.h"
#include "support/parser_memory_budget.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

namespace velvane::ooxml {

// Readable failure messages for cell values.
void PrintTo(const CellValue& v, std::ostream* os) {
    using namespace std::chrono;
    // std::visit picks the overload for the alternative the value holds. Whole and real numbers
    // get their own word because a stream prints both 7 and 7.0 as "7": a mismatch between them
    // would otherwise show two equal texts.
    struct Printer {
        std::ostream& os;
        void operator()(std::monostate) const { os << "(empty)"; }
        void operator()(const std::string& s) const { os << "text \"" << s << '"'; }
        void operator()(std::int64_t i) const { os << "whole " << i; }
        void operator()(double d) const { os << "real " << d; }
        void operator()(bool b) const { os << (b ? "true" : "false"); }
        void operator()(const Date& d) const { date(d); }
        // Prints the day and then the time as milliseconds since midnight, so 15 March 2024 at
        // 10:30 comes out as "date 2024-3-15 +37800000ms". Milliseconds keep a rounding slip
        // visible that hours and minutes would hide.
        void operator()(const DateTime& d) const {
            date(d.date);
            os << " +" << duration_cast<milliseconds>(d.time).count() << "ms";
        }
        void operator()(const TimeOfDay& t) const {
            os << "time " << duration_cast<milliseconds>(t.since_midnight).count() << "ms";
        }
        void operator()(const Duration& d) const { os << "duration " << duration_cast<milliseconds>(d.length).count() << "ms"; }
        void operator()(const CellError& e) const { os << "error " << e.code; }
        // Shared by the Date and DateTime overloads. The casts turn the calendar types into plain
        // numbers, without zero padding, so an impossible date prints as its raw fields.
        void date(const Date& d) const {
            os << "date " << static_cast<int>(d.year()) << '-' << static_cast<unsigned>(d.month()) << '-'
               << static_cast<unsigned>(d.day());
        }
    };
    std::visit(Printer{*os}, v);
}

namespace workbook_test {

using namespace std::chrono;
using test::fixture;

// Nothing here checks the calendar: ymd(2023, 2, 29) would build a date that is not ok() instead
// of failing, so the tables below must hold real dates.
constexpr Date ymd(int y, unsigned m, unsigned d) { return year(y) / month(m) / day(d); }
// Hours past 23 are not carried into the next day by this helper, so callers keep h within 0 to 23
// and move the date themselves, as at(ymd(1900, 1, 1), 0) does for a time that rounds up to a
// whole day.
DateTime at(Date d, int h, int mi = 0) { return DateTime{d, hours(h) + minutes(mi)}; }
TimeOfDay clock(int h, int mi = 0) { return TimeOfDay{hours(h) + minutes(mi)}; }

// Column letters and row of an A1 reference, for the tables below.
std::pair<int, int> cell(std::string_view ref) {
    // Column letters count in base 26 without a zero: A is 1, Z is 26 and AA is 1 * 26 + 1 = 27.
    // Only capitals are taken; with "a1" the loop stops at once and std::stoi throws on the
    // letter.
    int col = 0;
    std::size_t i = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') col = col * 26 + (ref[i++] - 'A' + 1);
    // Row first, although the reference spells the column first, to match the argument order of
    // value() and fill(): "C40" gives {40, 3}.
    return {std::stoi(std::string(ref.substr(i))), col};
}

CellValue at_ref(const WorksheetReader& ws, std::string_view ref) {
    const auto [row, col] = cell(ref);
    return ws.value(row, col);
}

// Fixes the expected exception type to Error for the tests that compare whole messages. The access
// test calls test::error_text itself, because it has to name a different type.
template <class Action>
std::string error_of(Action&& action) {
    return test::error_text<Error>(std::forward<Action>(action));
}

// ---------------------------------------------------------------------------------
// Workbooks made by other programs

struct FixtureCase {
    // Serves three purposes: the fixture to open, the display name the reader must report, and the
    // source of the test's name suffix, which is cut from a fixed place in it.
    const char* file;
    CellValue a3;  // 7.0: openpyxl's file (edited) keeps the fraction, LibreOffice writes 7
    CellValue b5;  // a formula without a cached value (openpyxl) or with LibreOffice's
    friend void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.file; }
};

// Carries no state of its own. It exists so that each TEST_P below runs once for every file in the
// INSTANTIATE list, holding the readers of both writers' files to the same expectations.
class ValuesFixture : public ::testing::TestWithParam<FixtureCase> {};

// Cell values compare as variants, so the kind counts as well as the number: a whole 7 does not
// equal a real 7.0. That is why A3 needs an expectation per file while A2 does not.
TEST_P(ValuesFixture, EveryValueKindReadsAsTheFileHoldsIt) {
    const FixtureCase& fc = GetParam();
    const WorkbookReader wb = WorkbookReader::open(fixture(fc.file));
    EXPECT_EQ(wb.display_name(), fc.file);
    EXPECT_FALSE(wb.date1904());
    const WorksheetReader* ws = wb.sheet("Values");
    ASSERT_NE(ws, nullptr);

    // Keyed by reference, so a reference entered twice would keep one of its two values and the
    // other would go unchecked. A10 and A26 show the choice between kinds for numbers past one
    // day: an elapsed-hours format gives a Duration of 30:15, while a plain h:mm gives a date with
    // a time, 1900-01-01 18:00 being serial 1.75.
    const std::map<std::string, CellValue> expected = {
        {"A1", std::string("plain text")},
        {"A2", std::int64_t{7}},
        {"A3", fc.a3},
        {"A4", 2.5},
        {"A5", true},
        {"A6", CellError{"#N/A"}},
        {"A7", ymd(2024, 3, 15)},
        {"A8", at(ymd(2024, 3, 15), 10, 30)},
        {"A9", clock(10, 30)},
        {"A10", Duration{hours(30) + minutes(15)}},
        {"A11", ymd(2024, 3, 15)},                  // dd/mm/yyyy
        {"A12", clock(18)},                         // h:mm AM/PM
        {"A13", at(ymd(2024, 3, 15), 12)},          // d-mmm-yy h:mm
        {"A14", std::int64_t{5}},                   // 0 "days": quoted text is no date
        {"A15", 1.5},                               // [Red]0.00
        {"A16", ymd(2024, 3, 15)},                  // [$-409]mmmm d, yyyy
        {"A17", ymd(2024, 3, 15)},                  // built-in 14
        {"A18", ymd(1900, 2, 28)},                  // serial 60, the 29 February 1900 that never was
        {"A19", ymd(1900, 2, 28)},
        {"A20", ymd(1900, 3, 1)},
        {"A21", std::int64_t{-5}},                  // negative: no date
        {"A22", std::int64_t{10'000'000}},          // beyond 9999: no date
        {"A23", std::string("Bold and plain")},     // rich text runs, phonetic hint left out
        {"A24", std::string("Tab\there _x0041_ \u263A \U0001F600")},
        {"A25", Duration{hours(30)}},               // [mm]:ss
        {"A26", at(ymd(1900, 1, 1), 18)},           // h:mm past one day
        {"A27", clock(12)},                         // mm:ss
        {"B1", std::int64_t{14}},
        {"B2", std::string("plain text!")},
        {"B3", true},
        {"B4", CellError{"#DIV/0!"}},
        {"B5", fc.b5},
        {"C40", CellValue{}},
        {"A28", CellValue{}},
        {"Z1000", CellValue{}},
    };
    for (const auto& [ref, value] : expected) {
        EXPECT_EQ(at_ref(*ws, ref), value) << fc.file << " " << ref;
    }
    // Rows and columns count from 1. A zero or negative position reads as an empty cell and does
    // not throw, which read_everything also depends on when it steps outside the sheet.
    EXPECT_EQ(ws->value(0, 1), CellValue{});
    EXPECT_EQ(ws->value(1, -3), CellValue{});
    // C40 holds only a fill; row 50 has a height and no cell.
    EXPECT_EQ(ws->last_row(), 40);
    // Among the cells listed above only C40 lies in column C, so a cell that carries a fill and no
    // value still widens the sheet's extent.
    EXPECT_EQ(ws->last_column(), 3);
    EXPECT_EQ(ws->fill(40, 3).argb, "FFFFEB9C");
}

TEST_P(ValuesFixture, SheetsComeInWorkbookOrderAndByName) {
    const WorkbookReader wb = WorkbookReader::open(fixture(GetParam().file));
    EXPECT_EQ(wb.sheet_names(), (std::vector<std::string>{"Values", "Chart", "Fills"}));
    // The two files differ here: a chart sheet appears in sheet_names() and takes a place for
    // sheet_at(), but worksheet_names() leaves it out.
    EXPECT_EQ(wb.worksheet_names(), std::string(GetParam().file) == "reader_openpyxl.xlsx"
                                        ? (std::vector<std::string>{"Values", "Fills"})
                                        : wb.sheet_names());
    // sheet() matches the exact spelling and answers nullptr for an unknown name. Only
    // sheet_ignoring_case() accepts another case.
    EXPECT_EQ(wb.sheet("values"), nullptr);
    EXPECT_EQ(wb.sheet("Missing"), nullptr);
    ASSERT_NE(wb.sheet_ignoring_case("vALUES"), nullptr);
    // Compares pointers, not contents: both lookups must lead to the same reader object, so
    // finding a sheet by another spelling does not create a second copy of it.
    EXPECT_EQ(wb.sheet_ignoring_case("vALUES"), wb.sheet("Values"));
    EXPECT_EQ(&wb.sheet_at(2), wb.sheet("Fills"));
    EXPECT_EQ(wb.sheet_at(1).name(), "Chart");
    // openpyxl writes a chart sheet; LibreOffice turns it into a worksheet with a chart.
    // Either way it holds no cell.
    EXPECT_EQ(wb.sheet_at(1).last_row(), 0);
    EXPECT_EQ(wb.sheet_at(1).value(1, 1), CellValue{});
    // Three sheets have the indexes 0 to 2. An index past the end throws Error, unlike an unknown
    // name, which gives nullptr.
    EXPECT_THROW(wb.sheet_at(3), Error);
}

TEST_P(ValuesFixture, SolidFillsKeepTheirColourKind) {
    const WorkbookReader wb = WorkbookReader::open(fixture(GetParam().file));
    const WorksheetReader& ws = *wb.sheet("Fills");
    const CellFill rgb = ws.fill(1, 1);
    EXPECT_EQ(rgb.pattern_type, "solid");
    EXPECT_EQ(rgb.color_kind, CellFill::ColorKind::rgb);
    EXPECT_EQ(rgb.argb, "FF64AFD2");
    EXPECT_EQ(ws.fill(5, 1).pattern_type, "none");
    EXPECT_EQ(ws.fill(5, 1).color_kind, CellFill::ColorKind::none);
    // Row 10 is filled as a whole: its empty cells show the row's fill.
    EXPECT_EQ(ws.fill(10, 5).argb, "FF00FF00");
    // The row after the filled one shows that a row's fill does not spread beyond that row.
    EXPECT_EQ(ws.fill(11, 5).pattern_type, "none");
    // Row 10 has a fill of its own yet the last row is 6: formatting on a whole row does not
    // extend the sheet, whereas a formatted cell, such as C40 on the Values sheet, does.
    EXPECT_EQ(ws.last_row(), 6);
}

// The suffix is three characters from position 7, just after "reader_": "ope" and "lib".
// GoogleTest requires suffixes to be unique within the suite and free of punctuation, so a new
// file needs a name that differs in those three letters.
INSTANTIATE_TEST_SUITE_P(Writers, ValuesFixture,
                         ::testing::Values(FixtureCase{"reader_openpyxl.xlsx", 7.0, CellValue{}},
                                           FixtureCase{"reader_libreoffice.xlsx", std::int64_t{7}, std::int64_t{8}}),
                         [](const auto& info) { return std::string(info.param.file).substr(7, 3); });

TEST(WorkbookFixtures, ThemeIndexedAndAutomaticColoursAreToldApart) {
    // LibreOffice resolves theme and palette colours to RGB; openpyxl keeps them.
    const WorkbookReader wb = WorkbookReader::open(fixture("reader_openpyxl.xlsx"));
    const WorksheetReader& ws = *wb.sheet("Fills");
    const CellFill theme = ws.fill(2, 1);
    EXPECT_EQ(theme.color_kind, CellFill::ColorKind::theme);
    EXPECT_EQ(theme.theme, 4);
    EXPECT_NEAR(theme.tint, 0.39998, 1e-4);
    // A theme colour is reported as its index and tint with argb left empty. A caller that needs
    // RGB has to look at color_kind first.
    EXPECT_EQ(theme.argb, "");
    const CellFill indexed = ws.fill(3, 1);
    EXPECT_EQ(indexed.color_kind, CellFill::ColorKind::indexed);
    EXPECT_EQ(indexed.indexed, 10);
    const CellFill automatic = ws.fill(4, 1);
    EXPECT_EQ(automatic.pattern_type, "solid");
    EXPECT_EQ(automatic.color_kind, CellFill::ColorKind::automatic);
    // LibreOffice also turns patterns into solid fills of the mixed colour.
    EXPECT_EQ(ws.fill(6, 1).pattern_type, "darkGrid");
    EXPECT_EQ(ws.fill(6, 1).argb, "FF000000");
}

// The two date systems lie 1462 days apart: 15 March 2024 is serial 45366 in one and 43904 in the
// other. Ignoring the workbook's flag would therefore shift these dates by about four years. The
// last two cells hold the first two days of the 1904 system, where the count starts at zero.
TEST(WorkbookFixtures, The1904DateSystem) {
    for (const char* file : {"reader_1904_openpyxl.xlsx", "reader_1904_libreoffice.xlsx"}) {
        const WorkbookReader wb = WorkbookReader::open(fixture(file));
        EXPECT_TRUE(wb.date1904()) << file;
        const WorksheetReader& ws = wb.sheet_at(0);
        EXPECT_EQ(ws.value(1, 1), CellValue{ymd(2024, 3, 15)}) << file;
        EXPECT_EQ(ws.value(2, 1), CellValue{at(ymd(2024, 3, 15), 18, 45)}) << file;
        EXPECT_EQ(ws.value(3, 1), CellValue{ymd(1904, 1, 1)}) << file;
        EXPECT_EQ(ws.value(4, 1), CellValue{ymd(1904, 1, 2)}) << file;
    }
}

// ---------------------------------------------------------------------------------
// Number formats and serial numbers

TEST(NumberFormats, DateAndTimePartsOutsideQuotesAndBrackets) {
    struct Case { const char* code; NumberKind kind; };
    // The plain cases hide date letters where they must not count: in quotes, after a backslash,
    // or in a bracket such as [Red]. Brackets cannot simply be skipped, though, because [h], [mm]
    // and [ss] mean elapsed time. The letter m depends on its neighbours: in "m/d/yyyy h:mm" the
    // first is a month and the last pair minutes, and "mm:ss.0" is a time with no hour in it.
    const Case cases[] = {
        {"General", NumberKind::plain},
        {"0.00", NumberKind::plain},
        {"#,##0 \"days\"", NumberKind::plain},
        {"0 \\d", NumberKind::plain},
        {"[Red][<0]0.0;[Blue]0.0", NumberKind::plain},
        {"_(* #,##0_);_(* \\(#,##0\\)", NumberKind::plain},
        {"0.00E+00", NumberKind::plain},
        {"@", NumberKind::plain},
        {"dd/mm/yyyy", NumberKind::date},
        {"DD.MM.YYYY", NumberKind::date},
        {"mmm-yy", NumberKind::date},
        {"[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy", NumberKind::date},
        {"\"Week of\" d mmm", NumberKind::date},
        {"yyyy-mm-dd;@", NumberKind::date},
        {"h:mm", NumberKind::time},
        {"hh:mm:ss AM/PM", NumberKind::time},
        {"mm:ss.0", NumberKind::time},
        {"h \"h\" m \"min\"", NumberKind::time},
        {"m/d/yyyy h:mm", NumberKind::date_time},
        {"yyyy-mm-ddThh:mm:ss", NumberKind::date_time},
        {"[h]:mm:ss", NumberKind::duration},
        {"[mm]:ss", NumberKind::duration},
        {"[ss]", NumberKind::duration},
    };
    for (const auto& c : cases) EXPECT_EQ(classify_number_format(c.code), c.kind) << c.code;

    for (int id : {14, 15, 16, 17}) EXPECT_EQ(builtin_number_kind(id), NumberKind::date) << id;
    // 46 is left out here because it is a duration between two times, so a range test from 45 to
    // 47 would misjudge it.
    for (int id : {18, 19, 20, 21, 45, 47}) EXPECT_EQ(builtin_number_kind(id), NumberKind::time) << id;
    EXPECT_EQ(builtin_number_kind(22), NumberKind::date_time);
    EXPECT_EQ(builtin_number_kind(46), NumberKind::duration);
    // Includes the ids right beside the date and time ranges (13, 23, 44, 48) to catch a limit
    // that is off by one. 164 lies outside the built-in ids tested here and must fall back to
    // plain.
    for (int id : {0, 1, 4, 10, 13, 23, 44, 48, 49, 164}) EXPECT_EQ(builtin_number_kind(id), NumberKind::plain) << id;
}

TEST(SerialNumbers, DaysTimesAndTheLimits) {
    struct Case { double serial; NumberKind kind; bool date1904; CellValue expected; };
    // The fallback that serial_value hands back when the number names no date. A text is used
    // because no conversion could produce it, so seeing it proves that the fallback was returned.
    const CellValue plain = std::string("plain");
    // The upper limits agree across the systems: 2958465 - 1462 = 2957003, both 31 December 9999,
    // and one more is refused. Rounding is to the millisecond: 0.99999999999 of a day is
    // 86399999.999 ms, which becomes 86400000, a full day, so the result moves to 1900-01-01 at
    // midnight. A time format on 45366.75 keeps the day and gives a date with 18:00, since a bare
    // clock time would lose it.
    const Case cases[] = {
        {1, NumberKind::date, false, ymd(1900, 1, 1)},
        {59, NumberKind::date, false, ymd(1900, 2, 28)},
        {60, NumberKind::date, false, ymd(1900, 2, 28)},
        {61, NumberKind::date, false, ymd(1900, 3, 1)},
        {45366.99, NumberKind::date, false, ymd(2024, 3, 15)},  // a date format keeps the day
        {2958465, NumberKind::date, false, ymd(9999, 12, 31)},
        {2958466, NumberKind::date, false, plain},
        {1e300, NumberKind::date_time, false, plain},
        {-1, NumberKind::date, false, plain},
        {-0.5, NumberKind::duration, false, plain},
        {NAN, NumberKind::date, false, plain},
        {0, NumberKind::date, true, ymd(1904, 1, 1)},
        {43904, NumberKind::date, true, ymd(2024, 3, 15)},
        {2957003, NumberKind::date, true, ymd(9999, 12, 31)},
        {2957004, NumberKind::date, true, plain},
        {0.5, NumberKind::time, false, clock(12)},
        {1.0 / 3.0, NumberKind::time, false, clock(8)},  // rounded to the millisecond
        {0.5, NumberKind::date_time, false, clock(12)},
        {45366.75, NumberKind::time, false, at(ymd(2024, 3, 15), 18)},
        {0.99999999999, NumberKind::time, false, at(ymd(1900, 1, 1), 0)},  // rounds up to a whole day
        {2.5, NumberKind::duration, false, Duration{hours(60)}},
        {0, NumberKind::duration, false, Duration{}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(serial_value(c.serial, c.kind, c.date1904, plain), c.expected)
            << c.serial << " kind " << static_cast<int>(c.kind) << (c.date1904 ? " 1904" : " 1900");
    }
}

// In the 1900 system a serial below 1 ("1900-01-00" and a clock time) names no day, so it
// reads as a time of day under any date format; the 1904 system's serial 0 is a day.
TEST(SerialNumbers, BelowOneDayIsATimeOfDayInThe1900System) {
    struct Case { double serial; NumberKind kind; bool date1904; CellValue expected; };
    const CellValue plain = std::string("plain");
    // 0.99998842593 of a day is 86399.0000004 seconds and settles on 23:59:59, still a time of
    // day, while 0.99999999999 rounds to a full day and becomes the first date. The last case
    // shows that a time format below one day stays a clock time in the 1904 system too, although a
    // date format there yields a day.
    const Case cases[] = {
        {0, NumberKind::date, false, TimeOfDay{}},
        {0, NumberKind::date_time, false, TimeOfDay{}},
        {0.5, NumberKind::date, false, clock(12)},
        {0.99998842593, NumberKind::date, false, TimeOfDay{hours(23) + minutes(59) + seconds(59)}},
        {0.99999999999, NumberKind::date, false, ymd(1900, 1, 1)},  // rounds up to a whole day
        {1, NumberKind::date, false, ymd(1900, 1, 1)},
        {1.5, NumberKind::date_time, false, at(ymd(1900, 1, 1), 12)},
        {0, NumberKind::date, true, ymd(1904, 1, 1)},
        {0.5, NumberKind::date_time, true, at(ymd(1904, 1, 1), 12)},
        {0.5, NumberKind::time, true, clock(12)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(serial_value(c.serial, c.kind, c.date1904, plain), c.expected)
            << c.serial << " kind " << static_cast<int>(c.kind) << (c.date1904 ? " 1904" : " 1900");
    }
    // A Strict workbook's t="d" cells count early days as serials: 30 December 1899 is serial 0.
    struct DateCell { const char* text; bool serial_days; CellValue expected; };
    // With serial days, noon on 30 December 1899 is serial 0.5 and reads as 12:00, and 31 December
    // is serial 1, which the 1900 system calls 1 January 1900. Without them the text is taken as
    // the calendar date it spells.
    const DateCell cells[] = {
        {"1899-12-30", true, TimeOfDay{}},
        {"1899-12-30T12:00:00", true, clock(12)},
        {"1899-12-31", true, ymd(1900, 1, 1)},
        {"1899-12-30", false, ymd(1899, 12, 30)},
    };
    for (const auto& c : cells) {
        EXPECT_EQ(parse_date_cell(c.text, c.serial_days), std::optional<CellValue>(c.expected))
            << c.text << (c.serial_days ? " as serial days" : "");
    }
}

TEST(SerialNumbers, IsoDateCells) {
    EXPECT_EQ(parse_iso_date_time("2024-02-29"), CellValue{ymd(2024, 2, 29)});
    // The trailing Z is accepted and causes no shift: the clock time stays 10:30.
    EXPECT_EQ(parse_iso_date_time("2024-03-01T10:30:00Z"), CellValue{at(ymd(2024, 3, 1), 10, 30)});
    // The fraction .25 counts as 250 milliseconds. The extra parentheses around DateTime keep the
    // comma inside its braces from being taken as a separator of the macro's arguments.
    EXPECT_EQ(parse_iso_date_time("2024-03-01T10:30:15.25"),
              CellValue{(DateTime{ymd(2024, 3, 1), hours(10) + minutes(30) + seconds(15) + milliseconds(250)})});
    // The whole text has to fit: a day the month lacks, month 13, hour 25, a two-digit year, and a
    // good date followed by other text all give nullopt, not a partial date.
    for (const char* bad : {"", "2023-02-29", "2024-13-01", "2024-03-01T25:00", "24-03-01", "2024-03-01 junk"}) {
        EXPECT_EQ(parse_iso_date_time(bad), std::nullopt) << bad;
    }
}

// ---------------------------------------------------------------------------------
// Workbooks written here part by part, for what the fixtures cannot show

constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The maps sort by name, so sheets are numbered in name order and not in the order a test adds
// them. Unless a test assigns the whole map, the default "Sheet1" stays: after p.sheets["S"] = ...
// the workbook has two sheets, with "S" first and stored as sheet1.xml. Names and bodies go into
// the XML as they are, so a test must escape them itself, or leave them broken on purpose.
struct Parts {
    std::map<std::string, std::string> sheets = {{"Sheet1", "<sheetData/>"}};  // name -> worksheet body
    std::string shared_strings;  // <si> items; no part when empty
    std::string styles;          // styleSheet body; no part when empty
    std::string workbook_pr;
    std::map<std::string, std::string> macro_sheets;  // name -> the whole macro sheet part, after the sheets
};

Package package_of(const Parts& p) {
    Package pkg;
    pkg.set_display_name("plan.xlsx");
    pkg.set_default_content_type("xml", "application/xml");
    pkg.set_default_content_type("rels", "application/vnd.openxmlformats-package.relationships+xml");
    pkg.add_relationship("", reltype::kOfficeDocument, "xl/workbook.xml");
    std::string sheets;
    // One counter numbers worksheets and macro sheets together, so sheetIds never repeat. With the
    // default worksheet present, the first macro sheet becomes macrosheets/sheet2.xml with sheetId
    // 2.
    int n = 0;
    for (const auto& [name, body] : p.sheets) {
        const std::string part = "worksheets/sheet" + std::to_string(++n) + ".xml";
        // The target is relative to xl/, where the workbook part lies, while set_part needs the
        // full name. The id returned must go into the sheet's r:id. Sheets get their relationships
        // before strings and styles do, and the error tests rely on it: they expect "rId1" to be
        // the first sheet's.
        const std::string id = pkg.add_relationship(
            "xl/workbook.xml", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet", part);
        sheets += "<sheet name=\"" + name + "\" sheetId=\"" + std::to_string(n) + "\" r:id=\"" + id + "\"/>";
        pkg.set_part("xl/" + part, std::string("<worksheet xmlns=\"") + kMainNs + "\">" + body + "</worksheet>");
    }
    for (const auto& [name, whole] : p.macro_sheets) {
        const std::string part = "macrosheets/sheet" + std::to_string(++n) + ".xml";
        const std::string id = pkg.add_relationship(
            "xl/workbook.xml", "http://schemas.microsoft.com/office/2006/relationships/xlMacrosheet", part);
        sheets += "<sheet name=\"" + name + "\" sheetId=\"" + std::to_string(n) + "\" r:id=\"" + id + "\"/>";
        pkg.set_part("xl/" + part, whole);
    }
    // An empty text leaves out both the part and its relationship, which gives a workbook that has
    // no string table at all, not one with an empty table.
    if (!p.shared_strings.empty()) {
        pkg.add_relationship("xl/workbook.xml",
                             "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings",
                             "sharedStrings.xml");
        pkg.set_part("xl/sharedStrings.xml", std::string("<sst xmlns=\"") + kMainNs + "\">" + p.shared_strings + "</sst>");
    }
    if (!p.styles.empty()) {
        pkg.add_relationship("xl/workbook.xml",
                             "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles", "styles.xml");
        pkg.set_part("xl/styles.xml", std::string("<styleSheet xmlns=\"") + kMainNs + "\">" + p.styles + "</styleSheet>");
    }
    // Written last because the sheet list is complete only once each sheet has its relationship
    // id.
    pkg.set_part("xl/workbook.xml", std::string("<workbook xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs + "\">" +
                                        p.workbook_pr + "<sheets>" + sheets + "</sheets></workbook>");
    return pkg;
}

WorkbookReader read(const Parts& p) {
    // Goes through zip bytes instead of handing the package over directly, so the reader gets what
    // it would find in a file. The name given here is the one error messages start with.
    return WorkbookReader::from_package(Package::from_bytes(package_of(p).to_bytes(), "plan.xlsx"));
}

// A sheet of some 2 MB is read a slice at a time; the same sheet in UTF-16 is parsed
// whole (only UTF-8 is cut into slices). Both must give the same cells, whatever markup stands between and inside the
// rows, a row given again in a later slice included.
TEST(WorkbookCells, ALargeSheetReadsAsWhenParsedWhole) {
    constexpr int kRows = 12000;
    // The dimension claims the whole sheet: only a hint, it must not make the reader
    // set aside room for seventeen billion cells.
    std::string body = "<dimension ref=\"A1:XFD1048576\"/><!-- <sheetData> --><sheetData><!-- </sheetData> -->";
    for (int r = 1; r <= kRows; ++r) {
        const std::string n = std::to_string(r);
        // Each third row binds its own prefix to the main namespace. The row content then holds
        // row tags inside CDATA, a comment and a processing instruction, as well as ">" in an
        // attribute and "/>" in a formula. Code that looked for these characters as plain text
        // would cut a slice in the middle of a row.
        body += r % 3 == 0 ? "<x:row xmlns:x=\"" + std::string(kMainNs) + "\" r=\"" + n + "\">"
                           : "<row r=\"" + n + "\" spans='1:3'>";
        body += "<c r=\"A" + n + "\" t=\"inlineStr\"><is><t>a &gt; b &amp; <![CDATA[</row><row>]]></t></is></c>"
                "<!-- </row> --><?pi </row>?>"
                "<c r=\"B" + n + "\" t='str'><f>\"x/>y\"</f><v>" + n + "</v></c>"
                "<c r=\"C" + n + "\" note=\"a>b\"><v>" + n + ".5</v></c>";
        body += r % 3 == 0 ? "</x:row>\n" : "</row>\n";
    }
    // Row 2 comes again after row 12000 with one new cell. It must add D2 to the row read long
    // before and leave A2 to C2 as they were, which the checks on (2, 4) and (2, 3) confirm.
    body += "<row r=\"2\"><c r=\"D2\" t=\"b\"><v>1</v></c></row></sheetData><mergeCells count=\"0\"/>";
    Parts p;
    p.sheets["S"] = body;
    Package sliced = package_of(p);
    const std::string utf8 = sliced.part("xl/worksheets/sheet1.xml");
    // Guards the test itself: if the body were shortened, the sheet might no longer be cut into
    // slices and the comparison below would prove nothing.
    ASSERT_GT(utf8.size(), 2'000'000u);
    int slices = 0;
    // Runs the slice reader directly to count its slices, because a WorksheetReader does not show
    // which way its sheet was read.
    read_xml_in_slices(utf8, "plan.xlsx", "sheetData", [](pugi::xml_node) { return true; },
                       [&](pugi::xml_node) { ++slices; });
    EXPECT_GT(slices, 1) << "a UTF-8 sheet this large is not parsed whole";
    std::string utf16 = "\xFF\xFE";
    // Widens each byte to a little-endian UTF-16 unit by adding a zero byte, after the byte order
    // mark. This holds only while the sheet is pure ASCII; a character of several UTF-8 bytes
    // would turn into several wrong ones.
    for (char c : utf8) utf16 += std::string{c, '\0'};
    Package whole = package_of(p);
    whole.set_part("xl/worksheets/sheet1.xml", utf16);

    const WorkbookReader a = WorkbookReader::from_package(Package::from_bytes(sliced.to_bytes(), "plan.xlsx"));
    const WorkbookReader b = WorkbookReader::from_package(Package::from_bytes(whole.to_bytes(), "plan.xlsx"));
    const WorksheetReader& wa = *a.sheet("S");
    const WorksheetReader& wb = *b.sheet("S");
    ASSERT_EQ(wa.last_row(), kRows);
    ASSERT_EQ(wa.last_column(), 4);
    ASSERT_EQ(wb.last_row(), kRows);
    for (int r = 1; r <= kRows; ++r) {
        // ASSERT stops at the first difference. With EXPECT, one misplaced row could report up to
        // 48,000 failures.
        for (int c = 1; c <= 4; ++c) ASSERT_EQ(wa.value(r, c), wb.value(r, c)) << "row " << r << " column " << c;
    }
    EXPECT_EQ(std::get<std::string>(wa.value(kRows, 1)).substr(0, 8), "a > b & ");
    // A cell of type "str" stays text even when it looks like a number: row 12000 gives the string
    // "12000", not a whole number.
    EXPECT_EQ(wa.value(kRows, 2), CellValue{std::to_string(kRows)});
    EXPECT_EQ(wa.value(2, 4), CellValue{true});
    EXPECT_EQ(wa.value(2, 3), CellValue{2.5});

    // Damage near the end is told as a whole parse tells it, at its offset in the part.
    std::string damaged = utf8;
    // The replacement is as long as the ten characters it replaces, so offsets in the part do not
    // move. rfind takes the last row's end tag, which puts the damage in a late slice.
    damaged.replace(damaged.rfind("</c></row>"), 10, "</c></rox>");
    Package broken = package_of(p);
    broken.set_part("xl/worksheets/sheet1.xml", damaged);
    // Opening succeeds although the sheet is damaged, since its XML is parsed only when the sheet
    // is asked for below.
    const WorkbookReader c = WorkbookReader::from_package(Package::from_bytes(broken.to_bytes(), "plan.xlsx"));
    std::string expected;
    // The expected text is taken from a whole parse of the same bytes under the same part name, so
    // the offset need not be written here. Should that parse not throw, expected stays empty and
    // the next check fails.
    try {
        parse_xml(damaged, "plan.xlsx: xl/worksheets/sheet1.xml");
    } catch (const Error& e) {
        expected = e.what();
    }
    EXPECT_NE(expected.find("malformed XML at offset"), std::string::npos) << expected;
    EXPECT_EQ(test::error_text<Error>([&] { c.sheet("S"); }), expected);
}

TEST(WorkbookCells, SharedStringsAreReadWithoutHoldingTheirWholePartParsed) {
    // A million empty strings, a part of 13 MB: parsed whole it would take some 150 MB
    // of nodes; read a slice at a time it takes a few.
    Parts p;
    p.shared_strings.reserve(14'000'000);
    for (int i = 0; i < 1'000'000; ++i) p.shared_strings += "<si><t/></si>";
    // Items count from zero, so after a million empty ones this is item 1000000, which A1 refers
    // to. Its text is joined from two runs, "la" and "st".
    p.shared_strings += "<si><r><t>la</t></r><r><t>st</t></r></si>";
    p.sheets["S"] = "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>1000000</v></c>"
                    "<c r=\"B1\" t=\"s\"><v>999999</v></c></row></sheetData>";
    const std::string bytes = package_of(p).to_bytes();
    // Set up after the package has been built, so that it covers the reading alone. 32 << 20 bytes
    // is 32 MB, far below what parsing the whole part would take.
    const test::ParserMemoryBudget budget(32 << 20);
    const WorkbookReader wb = WorkbookReader::from_package(Package::from_bytes(bytes, "plan.xlsx"));
    const WorksheetReader& ws = *wb.sheet("S");
    EXPECT_EQ(ws.value(1, 1), CellValue{std::string("last")});
    // An empty string item gives an empty text, which is not the same value as the empty cell
    // CellValue{}.
    EXPECT_EQ(ws.value(1, 2), CellValue{std::string()});
}

TEST(WorkbookCells, RowsAndCellsWithoutReferencesOrOutOfOrder) {
    Parts p;
    p.sheets["S"] =
        "<sheetData>"
        "<row><c><v>1</v></c><c><v>2</v></c></row>"                       // row 1: A1, B1
        "<row r=\"5\"><c r=\"C5\"><v>3</v></c><c><v>4</v></c></row>"      // D5 follows C5
        "<row r=\"3\"><c r=\"B3\"><v>5</v></c><c r=\"A3\"><v>6</v></c>"   // a row out of order
        "<c r=\"B3\"><v>7</v></c></row>"                                  // B3 twice: the last wins
        "<row r=\"9\"/>"
        "</sheetData>";
    const WorkbookReader wb = read(p);
    const WorksheetReader& ws = *wb.sheet("S");
    const std::map<std::string, CellValue> expected = {
        {"A1", std::int64_t{1}}, {"B1", std::int64_t{2}}, {"C5", std::int64_t{3}}, {"D5", std::int64_t{4}},
        {"A3", std::int64_t{6}}, {"B3", std::int64_t{7}}, {"A5", CellValue{}},     {"A2", CellValue{}},
    };
    for (const auto& [ref, value] : expected) EXPECT_EQ(at_ref(ws, ref), value) << ref;
    // Row 9 is present but holds no cell, so it does not count, and the last row with a cell is 5
    // even though row 3 comes after it in the file.
    EXPECT_EQ(ws.last_row(), 5);
    EXPECT_EQ(ws.last_column(), 4);
}

TEST(WorkbookCells, TextKindsNumbersAndPrefixedElements) {
    Parts p;
    // Three items that are easy to confuse: a word, a single space that must survive, and an empty
    // text.
    p.shared_strings = "<si><t>zero</t></si><si><t xml:space=\"preserve\"> </t></si><si><t/></si>";
    p.sheets["S"] =
        "<sheetData><row r=\"1\">"
        "<c r=\"A1\" t=\"s\"><v>0</v></c>"
        "<c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"s\"><v>2</v></c>"
        "<c r=\"D1\" t=\"inlineStr\"><is><t>in_x000A_line</t></is></c>"
        "<c r=\"E1\" t=\"str\"><f>\"\"</f><v></v></c>"
        "<c r=\"F1\" t=\"d\"><v>2024-05-06</v></c>"
        "<c r=\"G1\"><v>1E3</v></c>"
        "<c r=\"H1\"><v>-0</v></c>"
        "<c r=\"I1\"><v>99999999999999999999</v></c>"
        "<c r=\"J1\" t=\"b\"><v>0</v></c>"
        "</row></sheetData>";
    p.sheets["Prefixed"] =
        "<x:sheetData xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<x:row r=\"2\"><x:c r=\"B2\" t=\"s\"><x:v>0</x:v></x:c></x:row></x:sheetData>";
    const WorkbookReader wb = read(p);
    const WorksheetReader& ws = *wb.sheet("S");
    // The spelling of a number decides its kind. "1E3" gives a real 1000 although its value is
    // whole, and "-0" gives a whole 0. Twenty nines exceed the 64-bit range, about 9.2e18, so I1
    // falls back to a real, where the nearest value is 1e20. E1 has a formula with an empty cached
    // text and reads as an empty string, not as an empty cell.
    const std::map<std::string, CellValue> expected = {
        {"A1", std::string("zero")},        {"B1", std::string(" ")},    {"C1", std::string()},
        {"D1", std::string("in\nline")},    {"E1", std::string()},       {"F1", ymd(2024, 5, 6)},
        {"G1", 1000.0},                     {"H1", std::int64_t{0}},     {"I1", 1e20},
        {"J1", false},
    };
    for (const auto& [ref, value] : expected) EXPECT_EQ(at_ref(ws, ref), value) << ref;
    EXPECT_EQ(wb.sheet("Prefixed")->value(2, 2), CellValue{std::string("zero")});
}

// A string item's text is SpreadsheetML's <t> and runs alone: another namespace's
// elements of those names are not part of it.
TEST(WorkbookCells, StringItemsLeaveOutElementsOfAnotherNamespace) {
    Parts p;
    // The item mixes direct text with a run: "a" and "d" are joined in document order, while "b"
    // and "c" lie in the other namespace and drop out.
    p.shared_strings = R"(<si><t>a</t><foo:t xmlns:foo="urn:other">b</foo:t>)"
                       R"(<r xmlns="urn:other"><t>c</t></r><r><t>d</t></r></si>)";
    p.sheets["S"] = R"(<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c>)"
                    R"(<c r="B1" t="inlineStr"><is><t>e</t><t xmlns="urn:other">f</t></is></c></row></sheetData>)";
    const WorkbookReader wb = read(p);
    EXPECT_EQ(wb.sheet("S")->value(1, 1), CellValue{std::string("ad")});
    EXPECT_EQ(wb.sheet("S")->value(1, 2), CellValue{std::string("e")});
}

// A macro sheet's cells are read as a worksheet's. Excel writes its root in Excel's own
// namespace, with SpreadsheetML the default namespace of everything below it; a macro
// sheet large enough to be read a slice at a time reads the same.
TEST(WorkbookCells, MacroSheetsAreReadHoweverTheirRootBindsSpreadsheetML) {
    constexpr std::string_view kExcelNs = "http://schemas.microsoft.com/office/excel/2006/main";
    std::string many_rows;
    // These cells carry no reference, so each falls into column A of its row. Row 1 comes from the
    // separate cells text, hence the start at 2.
    for (int r = 2; r <= 20'000; ++r) many_rows += "<row r=\"" + std::to_string(r) + "\"><c><v>1</v></c></row>";
    const std::string excel_root = "<xm:macrosheet xmlns=\"" + std::string(kMainNs) + "\" xmlns:xm=\"" +
                                   std::string(kExcelNs) + "\">";
    const std::string cells = R"(<row r="1"><c r="A1"><v>5</v></c><c r="B1" t="inlineStr"><is><t>x</t></is></c></row>)";
    struct Case {
        const char* what;
        std::string part;
        CellValue a1, b1;
        int last_row;
    };
    // In the last case the root is a macro sheet but sheetData belongs to a foreign namespace: the
    // sheet then reads as empty, with last row 0 and no error. The case with a prefix leaves B1
    // out, so an empty value is expected there.
    for (const Case& c : {
             Case{"as Excel writes it", excel_root + "<sheetData>" + cells + "</sheetData></xm:macrosheet>",
                  std::int64_t{5}, std::string("x"), 1},
             Case{"as Excel writes it, read a slice at a time",
                  excel_root + "<dimension ref=\"A1:B20000\"/><sheetData>" + cells + many_rows +
                      "</sheetData></xm:macrosheet>",
                  std::int64_t{5}, std::string("x"), 20'000},
             Case{"SpreadsheetML bound to a prefix",
                  "<xm:macrosheet xmlns:xm=\"" + std::string(kExcelNs) + "\" xmlns:x=\"" + kMainNs +
                      R"("><x:sheetData><x:row r="1"><x:c r="A1"><x:v>5</x:v></x:c></x:row></x:sheetData></xm:macrosheet>)",
                  std::int64_t{5}, CellValue{}, 1},
             Case{"in SpreadsheetML's namespace",
                  std::string("<macrosheet xmlns=\"") + kMainNs + "\"><sheetData>" + cells + "</sheetData></macrosheet>",
                  std::int64_t{5}, std::string("x"), 1},
             Case{"the default namespace another's",
                  "<xm:macrosheet xmlns=\"urn:other\" xmlns:xm=\"" + std::string(kExcelNs) + "\"><sheetData>" + cells +
                      "</sheetData></xm:macrosheet>",
                  CellValue{}, CellValue{}, 0},
         }) {
        Parts p;
        p.macro_sheets["Macro1"] = c.part;
        const WorkbookReader wb = read(p);
        const WorksheetReader& ws = *wb.sheet("Macro1");
        EXPECT_EQ(ws.value(1, 1), c.a1) << c.what;
        EXPECT_EQ(ws.value(1, 2), c.b1) << c.what;
        EXPECT_EQ(ws.last_row(), c.last_row) << c.what;
        // Index 1, because the default "Sheet1" takes place 0 and macro sheets follow the
        // worksheets. The cells read like a worksheet's, yet the sheet must not be reported as
        // one.
        EXPECT_FALSE(wb.is_worksheet(1)) << c.what;
    }
}

TEST(WorkbookCells, EscapedCharactersInText) {
    struct Case { const char* written; std::string read; };
    // An escape is "_x", exactly four hex digits and "_"; "_x12_", "_xGGGG_" and the unclosed
    // "_x0041" each miss one of these and stay as written. Decoded text is not decoded again:
    // "_x005F_" becomes "_", and the "x0041_" after it remains plain text.
    const Case cases[] = {
        {"_x0041__x004a_", "AJ"},
        {"a_x000D__x000A_b", "a\r\nb"},
        {"_x005F_x0041_", "_x0041_"},              // an escaped underscore keeps the rest literal
        {"_xD83D__xDE00_", "\U0001F600"},          // a surrogate pair
        {"_xD83D_ alone", "_xD83D_ alone"},          // a lone surrogate stays as written
        {"_x12_ _xGGGG_ _x0041", "_x12_ _xGGGG_ _x0041"},
        {"snake_case_x", "snake_case_x"},
    };
    std::string rows;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string n = std::to_string(i + 1);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>" + cases[i].written +
                "</t></is></c></row>";
    }
    Parts p;
    p.sheets["S"] = "<sheetData>" + rows + "</sheetData>";
    const WorkbookReader wb = read(p);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(wb.sheet("S")->value(static_cast<int>(i + 1), 1), CellValue{cases[i].read}) << cases[i].written;
    }
}

TEST(WorkbookCells, StylesDecideDatesAndFillsIncludingColumnFormats) {
    Parts p;
    // Fills and cell formats are referred to by their place, counted from zero. Format 1 joins the
    // redefined number format 14 with the solid fill 2, format 2 joins [h]:mm with the gradient,
    // and format 3 asks for fill 9 of a list that ends at 3. Inserting an item at the front would
    // change what every s="..." below means.
    p.styles =
        "<numFmts><numFmt numFmtId=\"14\" formatCode=\"0.0\"/><numFmt numFmtId=\"200\" formatCode=\"[h]:mm\"/></numFmts>"
        "<fills><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
        "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"64afd2\"/></patternFill></fill>"
        "<fill><gradientFill><stop position=\"0\"><color rgb=\"FF000000\"/></stop></gradientFill></fill></fills>"
        "<cellXfs><xf numFmtId=\"0\" fillId=\"0\"/><xf numFmtId=\"14\" fillId=\"2\"/><xf numFmtId=\"200\" fillId=\"3\"/>"
        "<xf numFmtId=\"22\" fillId=\"9\"/></cellXfs>";
    p.sheets["S"] =
        "<cols><col min=\"4\" max=\"6\" style=\"1\" width=\"9\"/></cols>"
        "<sheetData><row r=\"1\">"
        "<c r=\"A1\" s=\"1\"><v>45366</v></c>"   // the workbook redefines id 14 as a number format
        "<c r=\"B1\" s=\"2\"><v>1.5</v></c>"
        "<c r=\"C1\" s=\"3\"><v>45366.25</v></c>"
        "<c r=\"G1\" s=\"77\"><v>3</v></c>"      // a style the workbook does not have
        "</row></sheetData>";
    const WorkbookReader wb = read(p);
    const WorksheetReader& ws = *wb.sheet("S");
    // 45366 would be 15 March 2024 under the built-in meaning of 14. The workbook's own "0.0"
    // takes precedence and leaves a plain number.
    EXPECT_EQ(ws.value(1, 1), CellValue{std::int64_t{45366}});
    // 1.5 days under [h]:mm are 36 elapsed hours.
    EXPECT_EQ(ws.value(1, 2), CellValue{Duration{hours(36)}});
    EXPECT_EQ(ws.value(1, 3), CellValue{at(ymd(2024, 3, 15), 6)});
    EXPECT_EQ(ws.value(1, 7), CellValue{std::int64_t{3}});
    EXPECT_EQ(ws.fill(1, 1).argb, "FF64AFD2");  // a bare RGB value is opaque
    EXPECT_EQ(ws.fill(1, 2).pattern_type, "");   // a gradient has no pattern
    EXPECT_EQ(ws.fill(1, 3).pattern_type, "");   // fill index beyond the list
    EXPECT_EQ(ws.fill(1, 7).pattern_type, "");
    // Column 5 lies within the col range 4 to 6, whose style 1 has the solid fill; row 7 has no
    // cell at all. Column 7 is just outside the range and shows "none".
    EXPECT_EQ(ws.fill(7, 5).argb, "FF64AFD2");   // empty cell of a formatted column
    EXPECT_EQ(ws.fill(7, 7).pattern_type, "none");
}

TEST(WorkbookCells, AWorkbookWithoutStylesOrStrings) {
    Parts p;
    p.sheets["S"] = "<sheetData><row r=\"2\"><c r=\"A2\" s=\"3\"><v>45366</v></c></row></sheetData>";
    p.sheets["Empty"] = "";
    const WorkbookReader wb = read(p);
    EXPECT_EQ(wb.sheet("S")->value(2, 1), CellValue{std::int64_t{45366}});
    // Without a styles part, the cell's s="3" leads nowhere: the fill comes back with an empty
    // pattern and the number is not taken for a date.
    EXPECT_EQ(wb.sheet("S")->fill(2, 1).pattern_type, "");
    EXPECT_EQ(wb.sheet("Empty")->last_row(), 0);
    EXPECT_EQ(wb.sheet("Empty")->last_column(), 0);

    // Without the package's relationships the workbook is found where it always is.
    Package pkg = package_of(p);
    pkg.remove_part("_rels/.rels");
    const WorkbookReader found = WorkbookReader::from_package(Package::from_bytes(pkg.to_bytes(), "plan.xlsx"));
    EXPECT_EQ(found.sheet_names(), (std::vector<std::string>{"Empty", "S", "Sheet1"}));
}

TEST(WorkbookCells, SheetNamesIgnoringCaseBeyondAscii) {
    Parts p;
    // Assigning the whole map drops the default "Sheet1". The names need case folding of Latin and
    // Cyrillic letters, which a comparison of ASCII letters alone would miss.
    p.sheets = {{"Übersicht", "<sheetData/>"}, {"План", "<sheetData/>"}, {"data", "<sheetData/>"}};
    const WorkbookReader wb = read(p);
    EXPECT_EQ(wb.sheet_ignoring_case("ÜBERSICHT")->name(), "Übersicht");
    EXPECT_EQ(wb.sheet_ignoring_case("план")->name(), "План");
    EXPECT_EQ(wb.sheet_ignoring_case("DATA")->name(), "data");
    // A name has to match in full; the beginning of one is not enough.
    EXPECT_EQ(wb.sheet_ignoring_case("dat"), nullptr);
}

// Sheets are parsed on first use, so the threads all ask for the same sheets while these may still
// be unread. The reader is const and shared, and no lock is taken here.
TEST(WorkbookCells, SheetsReadFromSeveralThreadsAtOnce) {
    const WorkbookReader wb = WorkbookReader::open(fixture("reader_libreoffice.xlsx"));
    std::vector<std::thread> threads;
    // Sized before the threads start: each thread writes its own element, and the vector must not
    // grow while they run.
    std::vector<std::string> seen(8);
    for (std::size_t t = 0; t < seen.size(); ++t) {
        // t is captured by value because the loop goes on changing it, while the rest is shared by
        // reference and outlives the threads through the join below. An exception leaving this
        // function would end the whole test program, not just fail this test.
        threads.emplace_back([&, t] {
            const WorksheetReader* ws = wb.sheet_ignoring_case("values");
            seen[t] = std::get<std::string>(ws->value(23, 1)) + "/" + std::to_string(wb.sheet("Fills")->last_row());
        });
    }
    for (auto& th : threads) th.join();
    for (const auto& s : seen) EXPECT_EQ(s, "Bold and plain/6");
}

// ---------------------------------------------------------------------------------
// Bad input

std::string open_error(const std::string& bytes, const ReadLimits& limits = {}) {
    // Opens the workbook without asking for a sheet, so it catches only what is found on opening.
    // Errors inside a sheet's content need a call to sheet() as well.
    return error_of([&] { WorkbookReader::from_package(Package::from_bytes(bytes, "plan.xlsx", limits)); });
}

TEST(WorkbookErrors, DamagedPackagesNameTheFile) {
    const std::string good = read_file(fixture("reader_openpyxl.xlsx"));
    ASSERT_FALSE(good.empty());
    struct Case { std::string bytes; const char* message; };
    // The inputs fail at different depths: text that is no zip at all, nothing, the eight leading
    // bytes of an old binary file padded to 8 + 504 = 512, half a package, and a package short of
    // its last ten bytes. That last cut falls inside the zip's closing record, which is at least
    // 22 bytes long.
    const Case cases[] = {
        {"Name,Start\nTask,2024-01-01\n", "plan.xlsx: is not an Office Open XML file (not a zip package)"},
        {"", "plan.xlsx: the file is empty"},
        {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'),
         "plan.xlsx: is password-protected or in an old binary format (.xls, .ppt), not an Office Open XML package"},
        {good.substr(0, good.size() / 2), "plan.xlsx: the zip package is damaged or truncated"},
        {good.substr(0, good.size() - 10), "plan.xlsx: the zip package is damaged or truncated"},
    };
    for (const auto& c : cases) EXPECT_EQ(open_error(c.bytes), c.message) << c.bytes.size() << " bytes";

    // The message carries the file's name without its directory, so it reads the same on every
    // machine.
    EXPECT_EQ(error_of([] { WorkbookReader::open(fixture("no-such-plan.xlsx")); }),
              "no-such-plan.xlsx: the file does not exist");
}

TEST(WorkbookErrors, AFileWithoutReadAccessIsToldApart) {
    // Held open by Excel on Windows; without read access on Linux.
    test::TempDir dir;
    // Works on a copy, so that locking the file or removing its permissions cannot disturb other
    // tests that read the fixture.
    std::filesystem::copy_file(fixture("reader_openpyxl.xlsx"), dir / "plan.xlsx");
#ifdef _WIN32
    const test::HeldWithoutSharing in_excel(dir / "plan.xlsx");
    ASSERT_TRUE(in_excel.held());
#else
    const test::FilePermissionsHold as_any_user;  // root too
    std::filesystem::permissions(dir / "plan.xlsx", std::filesystem::perms::none);
#endif
    // The exception type is part of the check: a caller can catch AccessDeniedError apart from
    // other failures. The holds above stay in force until the end of the test, so they still apply
    // while the file is opened.
    EXPECT_EQ(test::error_text<AccessDeniedError>([&] { WorkbookReader::open(dir / "plan.xlsx"); }),
              "plan.xlsx: cannot be opened for reading: access is denied");
}

TEST(WorkbookErrors, MissingAndMalformedParts) {
    struct Case { std::function<void(Package&)> damage; std::string message; };
    // Each damage is applied to a fresh package of two sheets and one shared string. Losing
    // _rels/.rels alone is not an error, as AWorkbookWithoutStylesOrStrings shows, so the second
    // case removes the workbook part as well.
    const Case cases[] = {
        {[](Package& p) { p.remove_part("xl/workbook.xml"); }, "plan.xlsx: is not a workbook (xl/workbook.xml is missing)"},
        {[](Package& p) { p.remove_part("_rels/.rels"); p.remove_part("xl/workbook.xml"); },
         "plan.xlsx: is not a workbook (xl/workbook.xml is missing)"},
        {[](Package& p) { p.set_part("xl/workbook.xml", "<workbook><sheets>"); },
         "plan.xlsx: xl/workbook.xml: malformed XML"},
        {[](Package& p) { p.set_part("xl/workbook.xml", "<presentation/>"); },
         "plan.xlsx: xl/workbook.xml: is not a workbook part"},
        {[](Package& p) {
             p.set_part("xl/sharedStrings.xml",
                        "<!DOCTYPE sst [<!ENTITY x \"boom\">]><sst><si><t>&x;</t></si></sst>");
         },
         "plan.xlsx: xl/sharedStrings.xml: document type declarations are not allowed"},
        {[](Package& p) {
             p.set_part("xl/_rels/workbook.xml.rels",
                        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"../../../etc/passwd\"/>"
                        "</Relationships>");
         },
         "plan.xlsx: xl/_rels/workbook.xml.rels: relationship rId1 points outside the package"},
        // One part listed as several sheets would be read once a name: the workbook is damaged.
        {[](Package& p) {
             std::string wb = p.part("xl/workbook.xml");
             wb.insert(wb.find("</sheets>"), "<sheet name=\"Again\" sheetId=\"9\" r:id=\"rId1\"/>");
             p.set_part("xl/workbook.xml", wb);
         },
         "plan.xlsx: xl/worksheets/sheet1.xml: the workbook is damaged: sheets \"S1\" and \"Again\" both name this "
         "part"},
    };
    Parts parts;
    parts.sheets = {{"S1", "<sheetData/>"}, {"S2", "<sheetData/>"}};
    parts.shared_strings = "<si><t>a</t></si>";
    for (const auto& c : cases) {
        Package pkg = package_of(parts);
        c.damage(pkg);
        const std::string message = open_error(pkg.to_bytes());
        // Compares only as much as the expected text holds, because some messages go on with
        // details, such as the offset that follows "malformed XML".
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
    }

    Package no_types = package_of(parts);
    std::string bytes = no_types.to_bytes();
    // Rename the content types entry in place (same length), so the zip stays sound.
    for (auto pos = bytes.find("[Content_Types].xml"); pos != std::string::npos;
         pos = bytes.find("[Content_Types].xml", pos + 1)) {
        // A zip stores an entry's name twice, beside the data and in the central directory, so the
        // loop has to rename both. The checksum covers an entry's data and not its name, and 19 is
        // the length of both spellings.
        bytes.replace(pos, 19, "[Content_Typez].xml");
    }
    EXPECT_EQ(open_error(bytes), "plan.xlsx: is not an Office Open XML package ([Content_Types].xml is missing)");
}

TEST(WorkbookErrors, ASheetWithoutItsPartIsTheOnlySheetUnreadableToReaderAndEditorAlike) {
    // Builds a damage function that points the first sheet at another relationship id. The 11
    // characters replaced are exactly r:id="rId1", and an empty id gives a sheet that names no
    // relationship.
    const auto with_id = [](const char* id) {
        return [id](Package& p) {
            std::string wb = p.part("xl/workbook.xml");
            const auto at = wb.find("r:id=\"rId1\"");
            wb.replace(at, 11, std::string("r:id=\"") + id + "\"");
            p.set_part("xl/workbook.xml", wb);
        };
    };
    struct Case { std::function<void(Package&)> damage; const char* sheet; std::string message; };
    const Case cases[] = {
        {[](Package& p) { p.remove_part("xl/worksheets/sheet2.xml"); }, "S2",
         "plan.xlsx: xl/worksheets/sheet2.xml: the part of sheet \"S2\" is missing"},
        {with_id("rId9"), "S1",
         "plan.xlsx: xl/workbook.xml: sheet \"S1\" cannot be read: it refers to relationship \"rId9\", which the "
         "workbook does not have"},
        {with_id(""), "S1", "plan.xlsx: xl/workbook.xml: sheet \"S1\" cannot be read: it names no relationship"},
    };
    Parts parts;
    parts.sheets = {{"S1", "<sheetData/>"}, {"S2", "<sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c></row></sheetData>"}};
    for (const auto& c : cases) {
        Package pkg = package_of(parts);
        c.damage(pkg);
        const std::string bytes = pkg.to_bytes();
        // Opening must succeed and list both names; only asking for the broken sheet fails.
        const WorkbookReader wb = WorkbookReader::from_package(Package::from_bytes(bytes, "plan.xlsx"));
        EXPECT_EQ(wb.sheet_names(), (std::vector<std::string>{"S1", "S2"})) << c.message;
        EXPECT_EQ(error_of([&] { wb.sheet(c.sheet); }), c.message);
        const char* other = std::string_view(c.sheet) == "S1" ? "S2" : "S1";
        EXPECT_NO_THROW(wb.sheet(other)) << c.message;

        // The editor gets the same bytes and must give the same message. It must also still change
        // the sound sheet and save, with the broken sheet left in the workbook.
        WorkbookEditor editor = WorkbookEditor::from_package(Package::from_bytes(bytes, "plan.xlsx"));
        EXPECT_EQ(error_of([&] { editor.sheet(c.sheet); }), c.message);
        EXPECT_NO_THROW(editor.sheet(other)->set_value(3, 3, std::int64_t{7})) << c.message;
        EXPECT_NO_THROW(editor.to_bytes()) << c.message;
    }
}

TEST(WorkbookErrors, BadSheetContentFailsWhenTheSheetIsRead) {
    struct Case { std::string sheet; std::string message; };
    // Messages name the part and, where one is known, the cell. Row 1048577 is one past the last
    // row a sheet can have. In the case of a hundred nines, the quoted text is cut after 40
    // characters and ends with an ellipsis, which keeps bad content from flooding the message.
    const Case cases[] = {
        {"<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></row></sheetData>", "plan.xlsx: xl/worksheets/sheet2.xml: malformed XML"},
        {"<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row></sheetData>",
         "plan.xlsx: xl/worksheets/sheet2.xml: cell A1: refers to shared string \"5\", but the workbook has 1"},
        {"<sheetData><row r=\"3\"><c r=\"B3\"><v>12abc</v></c></row></sheetData>",
         "plan.xlsx: xl/worksheets/sheet2.xml: cell B3: \"12abc\" is not a number"},
        {"<sheetData><row r=\"3\"><c r=\"B3\" t=\"b\"><v>yes</v></c></row></sheetData>",
         "plan.xlsx: xl/worksheets/sheet2.xml: cell B3: \"yes\" is not a boolean"},
        {"<sheetData><row r=\"3\"><c r=\"B3\" t=\"d\"><v>soon</v></c></row></sheetData>",
         "plan.xlsx: xl/worksheets/sheet2.xml: cell B3: \"soon\" is not a date"},
        {"<sheetData><row r=\"1048577\"/></sheetData>",
         "plan.xlsx: xl/worksheets/sheet2.xml: row number \"1048577\" is not valid"},
        {"<sheetData><row r=\"1\"><c r=\"A1\"><v>" + std::string(100, '9') + "x</v></c></row></sheetData>",
         "plan.xlsx: xl/worksheets/sheet2.xml: cell A1: \"" + std::string(40, '9') + "\u2026\" is not a number"},
        {"<sheetData><row r=\"1\"><c r=\"A1\" t=\"x\"><v>1</v></c></row></sheetData>",
         "plan.xlsx: xl/worksheets/sheet2.xml: cell A1: unknown cell type \"x\""},
    };
    for (const auto& c : cases) {
        Parts parts;
        // "Good" sorts before "Later", so the bad sheet is always sheet2.xml, the part named in
        // the expected messages.
        parts.sheets = {{"Good", "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"},
                        {"Later", c.sheet}};
        parts.shared_strings = "<si><t>a</t></si>";
        const WorkbookReader wb = read(parts);
        const std::string message = error_of([&] { wb.sheet("Later"); });
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
        // The error repeats on the next use, and the other sheet still reads.
        EXPECT_THROW(wb.sheet_ignoring_case("later"), Error);
        EXPECT_EQ(wb.sheet("Good")->value(1, 1), CellValue{std::int64_t{1}});
    }
}

TEST(WorkbookErrors, OversizedAndDuplicatedParts) {
    const std::string good = read_file(fixture("reader_openpyxl.xlsx"));
    ReadLimits small;
    small.max_part_bytes = 2000;
    const std::string message = open_error(good, small);
    // Looks for pieces of the message, so the test does not depend on which part of the fixture is
    // the first to exceed 2000 bytes.
    EXPECT_NE(message.find("plan.xlsx: xl/"), std::string::npos) << message;
    EXPECT_NE(message.find("larger than"), std::string::npos) << message;

    ReadLimits total;
    total.max_total_bytes = 5000;
    EXPECT_NE(open_error(good, total).find("plan.xlsx: the package unpacks to more than"), std::string::npos);

    // A package with two entries of one name is refused outright, so neither copy is silently
    // preferred.
    EXPECT_EQ(open_error(read_file(fixture("reader_duplicate_part.xlsx"))),
              "plan.xlsx: xl/worksheets/sheet1.xml: the part is named twice");
}

// Reads everything a caller could ask for; any failure must be our Error.
void read_everything(const std::string& bytes) {
    const WorkbookReader wb = WorkbookReader::from_package(Package::from_bytes(bytes, "plan.xlsx"));
    for (std::size_t i = 0; i < wb.sheet_names().size(); ++i) {
        const WorksheetReader& ws = wb.sheet_at(i);
        // Runs from 0 to one past the last row, and the same for columns, so each sheet is also
        // asked for cells just outside its extent.
        for (int r = 0; r <= ws.last_row() + 1; ++r) {
            for (int c = 0; c <= ws.last_column() + 1; ++c) {
                (void)ws.value(r, c);
                (void)ws.fill(r, c);
            }
        }
    }
}

TEST(WorkbookErrors, CutOrDamagedBytesGiveErrorsNotCrashes) {
    for (const char* file : {"reader_openpyxl.xlsx", "reader_libreoffice.xlsx"}) {
        const std::string good = read_file(fixture(file));
        std::vector<std::string> variants;
        // The first cut is at 0, so the empty file is among the variants.
        for (std::size_t cut = 0; cut < good.size(); cut += 97) variants.push_back(good.substr(0, cut));
        // Damage a byte at a time across the whole file (stored sizes, names, deflate data).
        std::uint32_t seed = 12345;
        for (int i = 0; i < 300; ++i) {
            // The seed is fixed and 32-bit unsigned arithmetic wraps in a defined way, so each run
            // damages the same bytes and a failure can be repeated.
            seed = seed * 1664525u + 1013904223u;
            std::string damaged = good;
            // The mask is 1 + (0 to 254), never 0, so the XOR always changes the byte.
            damaged[seed % damaged.size()] ^= static_cast<char>(1 + (seed >> 24) % 255);
            variants.push_back(std::move(damaged));
        }
        int errors = 0;
        for (const auto& bytes : variants) {
            try {
                read_everything(bytes);
            } catch (const Error& e) {
                // Not every variant has to fail, since some damage does not affect what is read.
                // Those that do must throw Error with the file's name in front, "plan.xlsx: "
                // being 11 characters; an exception of another type is not caught and fails the
                // test.
                ++errors;
                EXPECT_EQ(std::string(e.what()).substr(0, 11), "plan.xlsx: ") << e.what();
            }
        }
        EXPECT_GT(errors, 0) << file;
    }
}

TEST(WorkbookErrors, DamagedXmlInsideASoundZipGivesErrorsNotCrashes) {
    // The zip stays sound; the workbook's own parts are damaged byte by byte, so the
    // damage reaches the XML and cell parsing instead of the zip's checksums.
    const Package good = Package::open(fixture("reader_openpyxl.xlsx"));
    const std::string parts[] = {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/styles.xml",
                                 "xl/workbook.xml"};
    const char replacements[] = {'<', '>', '"', '/', '0', '9', 'x', '_', ':', ' ', '\0', '\xFF', '&', ';'};
    std::uint32_t seed = 777;
    int errors = 0;
    for (int i = 0; i < 200; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const std::string& part = parts[seed % std::size(parts)];
        std::string bytes = good.part(part);
        seed = seed * 1664525u + 1013904223u;
        // Three draws follow each other per round, for the part, the place and the new character.
        // The new character may equal the old one, in which case that round reads an undamaged
        // workbook.
        const std::size_t at = seed % bytes.size();
        seed = seed * 1664525u + 1013904223u;
        bytes[at] = replacements[seed % std::size(replacements)];
        // A fresh copy per round keeps damage from adding up. Opening it from bytes also names it
        // "plan.xlsx", which the check of the message's beginning needs.
        Package damaged = Package::from_bytes(good.to_bytes(), "plan.xlsx");
        damaged.set_part(part, bytes);
        try {
            // Saving the package writes new checksums for the altered part, so the zip layer
            // accepts it and the damage reaches the XML parser.
            read_everything(damaged.to_bytes());
        } catch (const Error& e) {
            ++errors;
            EXPECT_EQ(std::string(e.what()).substr(0, 11), "plan.xlsx: ") << e.what();
        }
    }
    EXPECT_GT(errors, 0);
}

}  // namespace workbook_test
}  // namespace velvane::ooxml
