// New workbooks: what we write must be valid, and read back the same through our own
// reading and through openpyxl.
#include "ooxml/error.h"
#include "ooxml/number_format.h"
#include "ooxml/workbook.h"
#include "ooxml/workbook_editor.h"
#include "ooxml/xml.h"
#include "support/libreoffice.h"
#include "support/linux_tools.h"
#include "support/ooxml_validator.h"
#include "support/openpyxl.h"
#include "support/paths.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace velvane::ooxml {
namespace workbook_writer_test {

using namespace std::chrono;
using test::TempDir;

// Both style helpers below use this border. The colour is given as six digits; the openpyxl test
// expects it back as FFCCCCCC, with a full alpha byte in front.
const Border kThinGrey{"CCCCCC"};

// Builds a fresh value on every call, so a test can ask for the same style twice and check that
// the workbook hands out one id for both.
CellStyle header_style() {
    CellStyle s;
    s.font = Font{"Calibri", 11, true, false, "FFFFFF"};
    s.fill = Fill{"1A6080"};
    s.border = kThinGrey;
    s.alignment = Alignment{"center", "center", false};
    return s;
}

// An empty number_format leaves the field at its CellStyle default instead of storing an empty
// code. The default Font{} is expected to read back as Calibri 11, not bold and without a colour.
CellStyle body_style(const std::string& fill, const std::string& number_format = {}) {
    CellStyle s;
    s.font = Font{};
    s.fill = Fill{fill};
    s.border = kThinGrey;
    s.alignment = Alignment{"", "center", false};
    if (!number_format.empty()) s.number_format = number_format;
    return s;
}

// A workbook shaped like a roadmap template: a settings sheet with drop-down lists and
// a data sheet with a styled header, dates and a frozen title area.
WorkbookEditor template_like_workbook() {
    WorkbookEditor wb = WorkbookEditor::create();
    SheetEditor& config = wb.add_sheet("Config");
    CellStyle label;
    label.font = Font{"Calibri", 11, true, false, "FFFFFF"};
    label.fill = Fill{"156082"};
    label.alignment = Alignment{"", "center", false};
    CellStyle value;
    value.font = Font{};
    value.fill = Fill{"FFFFFF"};
    value.border = Border{"156082"};
    value.alignment = Alignment{"center", "center", false};
    // Cells take a style id, not a style, so the styles are registered before the first set_cell
    // and one id serves many cells.
    const int label_id = wb.style(label);
    const int value_id = wb.style(value);
    config.set_cell(1, 1, std::string("As-Of Date"), label_id);
    // An empty value with a style still has to be written: B1 must show its white fill and its
    // border on reading back, yet hold no text.
    config.set_cell(1, 2, CellValue{}, value_id);
    config.set_cell(3, 1, std::string("Stoplights"), label_id);
    config.set_cell(3, 2, std::string("No"), value_id);
    config.set_cell(21, 1, std::string("Label Font Size"), label_id);
    config.set_cell(21, 2, std::int64_t{9}, value_id);
    config.set_cell(25, 2, std::string("White"), value_id);
    // One rule covers two separate cells. The space-separated range has to survive as a single
    // validation on "B3 B5"; B4 stays outside it.
    config.add_list_validation("B3 B5", {"Yes", "No"}, true);
    config.add_list_validation("B25", {"Black", "White"}, false);
    config.set_column_width(1, 24);
    config.set_column_width(2, 16);

    SheetEditor& data = wb.add_sheet("Plan- Q1");
    const int head = wb.style(header_style());
    const int white = wb.style(body_style("FFFFFF"));
    const int inactive_date = wb.style(body_style("FFEB9C", "dd/mm/yyyy"));
    const char* headers[] = {"Task Name", "Duration", "Start", "Finish", "% Complete"};
    // Columns count from 1 and the array from 0, so column 5 takes headers[4], "% Complete".
    for (int c = 1; c <= 5; ++c) data.set_cell(1, c, std::string(headers[c - 1]), head);
    data.set_row_height(1, 18);
    data.set_column_width(1, 30);
    data.set_column_width(3, 12);
    data.set_cell(2, 1, std::string("Plan: Q1"), white);
    data.set_cell(3, 1, std::string("Design"), white);
    data.set_cell(3, 2, std::string("2.5 days"), white);
    // A date with a format of its own choosing. The next line writes a date and time through a
    // style that names no format, and it must still read back as a date and time and not as a bare
    // number.
    data.set_cell(3, 3, Date{year{2024}, March, day{1}}, inactive_date);
    data.set_cell(3, 4, DateTime{Date{year{2024}, March, day{5}}, hours{8} + minutes{30}}, white);
    data.set_cell(3, 5, 0.25, white);
    // Column 5 is filled before column 2, so the cells of row 4 do not reach the editor in column
    // order.
    data.set_cell(4, 5, std::int64_t{50}, white);
    data.set_cell(4, 2, true, white);
    // The arguments name the first cell that scrolls: row 3, column 1 reads back as A3, which
    // keeps rows 1 and 2 in place and freezes no column.
    data.freeze_panes(3, 1);
    // Placed before the data sheet after the fact.
    wb.add_sheet("Notes", 1).set_value(1, 1, std::string("between"));
    return wb;
}

// Checks the saved file in two steps: first that the package is valid, then that openpyxl, which
// shares no code with our writer, finds the values, styles and layout set in
// template_like_workbook().
TEST(NewWorkbook, IsValidAndReadsBackThroughOpenpyxl) {
    TempDir dir;
    const auto file = dir / "template.xlsx";
    template_like_workbook().save(file);

    const auto problems = test::validate_package(file);
    EXPECT_TRUE(problems.empty()) << test::describe(problems);

    VELVANE_NEEDS_LINUX_TOOLS();
    const std::set<std::string> facts = test::openpyxl_facts(file);
    // Each fact is one line of fields joined by bars and has to match exactly. The plain date in
    // C3 is expected with a midnight time, because openpyxl gives date cells as datetimes.
    const char* expected[] = {
        "sheets|Config|Notes|Plan- Q1",
        "value|Config|A1|str|\"As-Of Date\"",
        "value|Config|B21|int|9",
        "value|Plan- Q1|A1|str|\"Task Name\"",
        "value|Plan- Q1|C3|datetime|\"2024-03-01T00:00:00\"",
        "value|Plan- Q1|D3|datetime|\"2024-03-05T08:30:00\"",
        "value|Plan- Q1|E3|float|0.25",
        "value|Plan- Q1|E4|int|50",
        "value|Plan- Q1|B4|bool|true",
        "numfmt|Plan- Q1|C3|dd/mm/yyyy",
        "font|Plan- Q1|A1|Calibri|11.0|bold=True|FFFFFFFF",
        "fill|Plan- Q1|A1|solid|FF1A6080",
        "border|Plan- Q1|A1|thin|FFCCCCCC",
        "align|Plan- Q1|A1|center|center|wrap=False",
        "font|Plan- Q1|A3|Calibri|11.0|bold=False|none",
        "fill|Plan- Q1|C3|solid|FFFFEB9C",
        "align|Plan- Q1|A3|None|center|wrap=False",
        "fill|Config|B1|solid|FFFFFFFF",
        "border|Config|B1|thin|FF156082",
        "width|Config|A|24.0",
        "width|Config|B|16.0",
        "width|Plan- Q1|A|30.0",
        "width|Plan- Q1|C|12.0",
        "height|Plan- Q1|1|18.0",
        "freeze|Plan- Q1|A3",
        "validation|Config|list|\"Yes,No\"|allow_blank=True|B3 B5",
        "validation|Config|list|\"Black,White\"|allow_blank=False|B25",
    };
    // This is a test for presence: further facts in the set do not fail it, so a new cell in the
    // template needs its own line above to be checked.
    for (const char* fact : expected) EXPECT_TRUE(facts.count(fact)) << "openpyxl did not read: " << fact;
    // Empty texts are empty cells, not empty strings.
    EXPECT_FALSE(facts.count("value|Config|B1|str|\"\""));
}

// Reads the same template through WorkbookReader and then through WorkbookEditor, with one table
// of cases for both, so the two cannot drift apart unnoticed.
TEST(NewWorkbook, ValuesAndFillsReadBackThroughOurReader) {
    TempDir dir;
    const auto file = dir / "template.xlsx";
    template_like_workbook().save(file);
    const WorkbookReader back = WorkbookReader::open(file);
    // An ASSERT, because the next line dereferences the result of looking up one of these names.
    // The order matters too: "Notes" was added last but at index 1, so it sits between the other
    // two.
    ASSERT_EQ(back.sheet_names(), (std::vector<std::string>{"Config", "Notes", "Plan- Q1"}));
    const WorksheetReader& data = *back.sheet("Plan- Q1");
    struct Case { int row; int column; CellValue value; };
    // The expected values carry their type as well: 50 must come back as an integer and 0.25 as a
    // double. Cell (2, 2) was never set and must read as an empty value.
    const Case cases[] = {
        {1, 1, std::string("Task Name")},
        {3, 3, Date{year{2024}, March, day{1}}},
        {3, 4, DateTime{Date{year{2024}, March, day{5}}, hours{8} + minutes{30}}},
        {3, 5, 0.25},
        {4, 5, std::int64_t{50}},
        {4, 2, true},
        {2, 2, CellValue{}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(data.value(c.row, c.column), c.value) << "row " << c.row << " column " << c.column;
    }
    EXPECT_EQ(data.last_row(), 4);
    // Fills are set with six digits and read with eight: 1A6080 comes back as FF1A6080.
    EXPECT_EQ(data.fill(1, 1).argb, "FF1A6080");
    EXPECT_EQ(data.fill(3, 3).argb, "FFFFEB9C");
    EXPECT_EQ(data.fill(1, 1).pattern_type, "solid");
    EXPECT_EQ(back.sheet("Config")->value(21, 2), CellValue(std::int64_t{9}));
    // Our editor reads its own writing the same way.
    WorkbookEditor again = WorkbookEditor::open(file);
    for (const auto& c : cases) {
        EXPECT_EQ(again.sheet("Plan- Q1")->value(c.row, c.column), c.value) << "row " << c.row << " column " << c.column;
    }
}

// Equal styles must get equal ids, however they were reached, and the style part must not hold the
// same record twice.
TEST(NewWorkbook, EqualStylesShareOneRecord) {
    WorkbookEditor wb = WorkbookEditor::create();
    wb.add_sheet("S");
    const int a = wb.style(header_style());
    EXPECT_EQ(wb.style(header_style()), a);
    EXPECT_NE(wb.style(body_style("FFFFFF")), a);
    // The same fill asked for in another spelling, and through a change of an existing style.
    CellStyle lower = header_style();
    // Eight digits in lower case against the six in header_style(): both have to be brought to
    // FF1A6080 before styles are compared, or this would become a second record.
    lower.fill = Fill{"ff1a6080"};
    EXPECT_EQ(wb.style(lower), a);
    SheetEditor& s = wb.sheet_at(0);
    // Two cells start from the same style and get the same new fill one after the other. The
    // second set_fill must find the record the first one made, so both cells end on one id.
    s.set_cell(1, 1, std::string("x"), wb.style(body_style("FFFFFF")));
    s.set_fill(1, 1, Fill{"1A6080"});
    s.set_cell(2, 1, std::string("y"), wb.style(body_style("FFFFFF")));
    s.set_fill(2, 1, Fill{"1A6080"});
    EXPECT_EQ(s.style_of(1, 1), s.style_of(2, 1));

    // Reads the style part straight from the package in memory, without saving first.
    auto styles = parse_xml(wb.package().part("xl/styles.xml"), "styles");
    for (const char* list : {"fonts", "fills", "borders", "cellXfs"}) {
        std::set<std::string> seen;
        for (pugi::xml_node n : styles->document_element().child(list).children()) {
            // insert() reports false in .second when the text is already in the set, which is how
            // a repeated record shows up.
            EXPECT_TRUE(seen.insert(node_text(n)).second) << list << " holds a record twice: " << node_text(n);
        }
    }
    // pugixml gives an empty node for a missing child, and that node tests as false.
    auto formats = styles->document_element().child("numFmts");
    EXPECT_FALSE(formats);  // no custom format was asked for
}

// Ids below 164 belong to built-in formats. Custom codes are numbered in the order they are first
// registered, so a gets 164 and b gets 165, while "0.00" resolves to built-in id 2 and uses up no
// custom number.
TEST(NewWorkbook, CustomNumberFormatsStartAt164) {
    WorkbookEditor wb = WorkbookEditor::create();
    SheetEditor& s = wb.add_sheet("S");
    CellStyle a;
    a.number_format = "dd/mm/yyyy";
    CellStyle b;
    b.number_format = "0.0\" days\"";
    CellStyle builtin;
    builtin.number_format = "0.00";
    s.set_cell(1, 1, 1.5, wb.style(a));
    s.set_cell(1, 2, 1.5, wb.style(b));
    s.set_cell(1, 3, 1.5, wb.style(builtin));
    // Asking for the style again is a lookup here: an equal style returns the id the cell already
    // has.
    EXPECT_EQ(wb.styles().number_format_id(wb.style(a)), 164);
    EXPECT_EQ(wb.styles().number_format_id(wb.style(b)), 165);
    EXPECT_EQ(wb.styles().number_format_id(wb.style(builtin)), 2);
    EXPECT_EQ(wb.styles().number_format_code(wb.style(b)), "0.0\" days\"");
}

TEST(NewWorkbook, TextWithControlCharactersComesBackAsWritten) {
    // XML cannot carry characters such as \x07, so the format spells them _x0007_. Text that
    // already looks like that must have its underscore escaped, or "_x0041_" would read back as
    // "A". Two or five hex digits do not form an escape. A bare carriage return would be turned
    // into a line feed by XML parsing, so it needs care as well.
    const std::string texts[] = {
        "bell\x07 and nul-free \x01 control",
        "_x0041_ stays literal",
        "_x005F_ also literal",
        "tab\there, line\nbreak, carriage\r\nreturn",
        "  leading and trailing blanks  ",
        "_x12_ is not an escape, _xABCDE_ neither",
        "\xC3\xA9t\xC3\xA9 \xE2\x80\x94 unicode",
    };
    TempDir dir;
    const auto file = dir / "texts.xlsx";
    {
        WorkbookEditor wb = WorkbookEditor::create();
        SheetEditor& s = wb.add_sheet("Texts");
        int row = 1;
        for (const auto& t : texts) s.set_value(row++, 1, t);
        wb.save(file);
    }
    EXPECT_TRUE(test::validate_package(file).empty()) << test::describe(test::validate_package(file));
    const WorkbookReader back = WorkbookReader::open(file);
    WorkbookEditor edited = WorkbookEditor::open(file);
    int row = 1;
    for (const auto& t : texts) {
        EXPECT_EQ(back.sheet("Texts")->value(row, 1), CellValue(t)) << t;
        EXPECT_EQ(edited.sheet("Texts")->value(row, 1), CellValue(t)) << t;
        ++row;
    }

    // LibreOffice, reading it independently, sees the same texts (it drops control
    // characters on its own).
    VELVANE_NEEDS_LINUX_TOOLS();
    const auto csv = test::libreoffice_convert(file, "csv:Text - txt - csv (StarCalc):44,34,76", dir / "csv");
    std::ifstream in(csv, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Searches for the escape look-alikes alone, since these must match letter for letter in
    // another program.
    EXPECT_NE(content.find("_x0041_ stays literal"), std::string::npos) << content;
    EXPECT_NE(content.find("_x005F_ also literal"), std::string::npos) << content;
    EXPECT_NE(content.find("_x12_ is not an escape, _xABCDE_ neither"), std::string::npos) << content;
}

TEST(DateSerials, FollowBothDateSystems) {
    struct Case { Date date; bool date1904; double serial; };
    // Serial 60 is the 29 February 1900 that did not exist, so the count jumps from 59 to 61. The
    // 1904 system starts at 0 and runs 1462 lower: 1 March 2024 is 45352 in one and 43890 in the
    // other.
    const Case cases[] = {
        {Date{year{1900}, January, day{1}}, false, 1},
        {Date{year{1900}, February, day{28}}, false, 59},
        {Date{year{1900}, March, day{1}}, false, 61},  // after the day 1900 never had
        {Date{year{2024}, March, day{1}}, false, 45352},
        {Date{year{1904}, January, day{1}}, true, 0},
        {Date{year{2024}, March, day{1}}, true, 45352 - 1462},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(date_serial(c.date, c.date1904), c.serial) << static_cast<int>(c.date.year());
        // And the reading side takes the number back to the same day.
        EXPECT_EQ(serial_value(c.serial, NumberKind::date, c.date1904, CellValue{}), CellValue(c.date));
    }
}

TEST(NumberFormats, TheStyleRegistryTellsDateFormatsFromOthers) {
    WorkbookEditor wb = WorkbookEditor::create();
    wb.add_sheet("S");
    struct Case { const char* code; NumberKind kind; };
    // The kind depends on which letters count as date codes. The d, y and s of "days" are quoted
    // text and the d of [Red] is part of a colour, so both stay plain, whereas the bracketed [h]
    // marks elapsed time.
    const Case cases[] = {
        {"General", NumberKind::plain},
        {"0.00", NumberKind::plain},               // built in
        {"mm-dd-yy", NumberKind::date},            // built in, id 14
        {"yyyy-mm-dd", NumberKind::date},
        {"dd/mm/yyyy hh:mm", NumberKind::date_time},
        {"[h]:mm:ss", NumberKind::duration},
        {"0.0\" days\"", NumberKind::plain},       // letters inside quotes
        {"[Red]0.00;[Blue]-0.00", NumberKind::plain},  // colours in brackets
    };
    for (const auto& c : cases) {
        CellStyle s;
        s.number_format = c.code;
        EXPECT_EQ(wb.styles().number_kind(wb.style(s)), c.kind) << c.code;
    }
}

// Bad input must throw at the call that brings it in, and the workbook must stay usable: the last
// line still adds a sheet to the same wb.
TEST(NewWorkbook, RefusesWhatAWorkbookCannotHold) {
    WorkbookEditor empty = WorkbookEditor::create();
    EXPECT_THROW(empty.to_bytes(), Error);  // no sheet at all

    WorkbookEditor wb = WorkbookEditor::create();
    SheetEditor& s = wb.add_sheet("Data");
    // In order: empty, a slash, brackets, apostrophes at the ends, a name Excel reserves, "Data"
    // again in another case, and 40 characters where 31 are allowed.
    const char* bad_names[] = {"", "a/b", "x[1]", "'quoted'", "History", "data",
                               "this name is much longer than thirty-one"};
    for (const char* name : bad_names) EXPECT_THROW(wb.add_sheet(name), Error) << name;
    // The choices are stored as one comma-separated text, so "a,b" would turn into two entries.
    EXPECT_THROW(s.add_list_validation("B3", {"a,b"}, true), Error);
    EXPECT_THROW(s.add_list_validation("B3", {}, true), Error);
    EXPECT_THROW(s.add_list_validation("not a range", {"Yes"}, true), Error);
    EXPECT_THROW(s.set_value(1, 1, std::numeric_limits<double>::infinity()), Error);
    EXPECT_THROW(s.set_value(0, 1, std::int64_t{1}), Error);
    EXPECT_THROW(s.set_column_width(1, -3), Error);
    // With the first cell as the first one to scroll, no row or column is left to freeze.
    EXPECT_THROW(s.freeze_panes(1, 1), Error);
    CellStyle bad_colour;
    bad_colour.fill = Fill{"blue"};
    EXPECT_THROW(wb.style(bad_colour), Error);
    // A sheet name of 31 characters, some of them beyond ASCII, is fine.
    EXPECT_NO_THROW(wb.add_sheet("\xC3\xA9" + std::string(30, 'x')));
}

}  // namespace workbook_writer_test
}  // namespace velvane::ooxml
