// Workbooks shaped as other producers and hostile users shape them (made by
// tests/fixtures/producers/make_producer_fixtures.py): the reader and the editor open
// the same ones, read their cells alike, and refuse the others quickly and clearly.
#include "allocation_limit.h"
#include "ooxml/error.h"
#include "ooxml/package.h"
#include "ooxml/workbook.h"
#include "ooxml/workbook_editor.h"
#include "ooxml/xml.h"
#include "support/error_text.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <functional>

namespace velvane::ooxml {
namespace producer_fixtures_test {

using namespace std::chrono;
namespace fs = std::filesystem;

fs::path producer(const std::string& name) { return test::fixture("producers/" + name); }

template <class Action>
std::string error_of(Action&& action) {
    return test::error_text<Error>(std::forward<Action>(action));
}

constexpr Date ymd(int y, unsigned m, unsigned d) { return year(y) / month(m) / day(d); }

// A cell by its A1 name, through the reader and through the editor.
struct Cell {
    const char* ref;
    CellValue expected;
};

std::pair<int, int> row_column(std::string_view ref) {
    int col = 0;
    std::size_t i = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') col = col * 26 + (ref[i++] - 'A' + 1);
    return {std::stoi(std::string(ref.substr(i))), col};
}

void expect_cells_alike(const fs::path& file, const std::string& sheet, const std::vector<Cell>& cells) {
    const WorkbookReader reader = WorkbookReader::open(file);
    WorkbookEditor editor = WorkbookEditor::open(file);
    const WorksheetReader& read = *reader.sheet(sheet);
    SheetEditor& edit = *editor.sheet(sheet);
    for (const Cell& c : cells) {
        const auto [row, column] = row_column(c.ref);
        EXPECT_TRUE(read.value(row, column) == c.expected) << file.filename() << " " << c.ref << " (reader)";
        EXPECT_TRUE(edit.value(row, column) == c.expected) << file.filename() << " " << c.ref << " (editor)";
    }
}

TEST(ProducerWorkbooks, WhatOtherProgramsReadOpensInTheReaderAndTheEditor) {
    struct Case { const char* file; const char* sheet; CellValue a1; };
    const Case cases[] = {
        {"local_headers_differ.xlsx", "Data", std::string("Task")},  // local and central zip headers differ
        {"prefixed_content_types.xlsx", "Data", std::int64_t{1}},     // ns0:Types
        {"strict_root.xlsx", "Plan", ymd(1900, 1, 1)},                  // Strict, workbook part at the root
        {"pivot_and_data_table.xlsx", "Data", std::string("Rate")},
        {"prefixed_parts.xlsx", "Data", std::string("Task")},          // ns0:Relationship, x:workbook, x:sst
        {"unicode_path_field.xlsx", "Data", std::string("Task")},      // a zip name given again in UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        expect_cells_alike(producer(c.file), c.sheet, {{"A1", c.a1}});
    }
    const Package pkg = Package::open(producer("prefixed_content_types.xlsx"));
    EXPECT_EQ(pkg.content_type("xl/workbook.xml"),
              "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
}

// A zip entry whose name is stored in a code page and given again in UTF-8 by a Unicode
// Path extra field is the part of the UTF-8 name, and keeps it through a save.
TEST(ProducerWorkbooks, AZipNameGivenAgainInAUnicodePathFieldNamesThePart) {
    const std::string name = "customXml/caf\xC3\xA9.xml";
    const std::string item = R"(<?xml version="1.0" encoding="UTF-8"?><item/>)";
    EXPECT_EQ(Package::open(producer("unicode_path_field.xlsx")).part(name), item);
    test::TempDir dir;
    const fs::path file = dir / "saved.xlsx";
    {
        WorkbookEditor wb = WorkbookEditor::open(producer("unicode_path_field.xlsx"));
        wb.sheet("Data")->set_value(2, 1, std::string("Added"));
        wb.save(file);
    }
    EXPECT_EQ(Package::open(file).part(name), item);
    const WorkbookReader back = WorkbookReader::open(file);
    EXPECT_EQ(back.sheet("Data")->value(1, 1), CellValue{std::string("Task")});
    EXPECT_EQ(back.sheet("Data")->value(2, 1), CellValue{std::string("Added")});
}

TEST(ProducerWorkbooks, RelationshipsOnAPrefixAreReadAndNumberedOn) {
    Package pkg = Package::open(producer("prefixed_parts.xlsx"));
    EXPECT_EQ(pkg.related_part("", reltype::kOfficeDocument), "xl/workbook.xml");
    ASSERT_EQ(pkg.relationships("xl/workbook.xml").size(), 2u);
    // A new relationship takes the next id and the prefix of the part it joins.
    EXPECT_EQ(pkg.add_relationship("xl/workbook.xml", reltype::kHyperlink, "https://example.com", true), "rId2");
    const auto rels = pkg.relationships("xl/workbook.xml");
    ASSERT_EQ(rels.size(), 3u);
    EXPECT_EQ(rels[2].id, "rId2");
    EXPECT_NE(pkg.part("xl/_rels/workbook.xml.rels").find("<ns0:Relationship Id=\"rId2\""), std::string::npos);

    // The editor writes into the workbook and adds a sheet; both read back.
    test::TempDir dir;
    const fs::path file = dir / "prefixed.xlsx";
    {
        WorkbookEditor wb = WorkbookEditor::open(producer("prefixed_parts.xlsx"));
        wb.sheet("Data")->set_value(2, 1, std::string("Added"));
        wb.add_sheet("More").set_value(1, 1, std::int64_t{5});
        wb.save(file);
    }
    const WorkbookReader back = WorkbookReader::open(file);
    EXPECT_EQ(back.sheet_names(), (std::vector<std::string>{"Data", "More"}));
    EXPECT_EQ(back.sheet("Data")->value(1, 1), CellValue{std::string("Task")});
    EXPECT_EQ(back.sheet("Data")->value(1, 2), CellValue{std::int64_t{2}});
    EXPECT_EQ(back.sheet("Data")->value(2, 1), CellValue{std::string("Added")});
    EXPECT_EQ(back.sheet("More")->value(1, 1), CellValue{std::int64_t{5}});
}

TEST(ProducerWorkbooks, OddCellsReadAsSpreadsheetProgramsReadThem) {
    expect_cells_alike(producer("odd_cells.xlsx"), "Cells",
                       {
                           {"A1", TimeOfDay{hours(10) + minutes(59) + seconds(59) + milliseconds(990)}},
                           {"B1", Duration{minutes(11)}},
                           {"C1", CellValue{}},             // a shared-string cell with an empty <v/>
                           {"D1", std::string("text")},
                           {"A2", std::int64_t{1}},         // "A3" in row 2: at its position
                           {"B2", std::int64_t{2}},         // r="0"
                           {"C2", std::int64_t{3}},         // "XFE2", beyond the last column
                           {"A3", std::int64_t{4}},         // a row numbered 0 follows row 2
                           {"A5", std::int64_t{5}},         // row 5 in two elements: merged
                           {"B5", std::int64_t{8}},         // given twice: the last one
                           {"C5", std::int64_t{7}},
                       });
    const WorkbookReader reader = WorkbookReader::open(producer("odd_cells.xlsx"));
    EXPECT_EQ(reader.sheet("Cells")->last_row(), 5);
    EXPECT_EQ(reader.sheet("Cells")->last_column(), 4);
}

TEST(ProducerWorkbooks, StrictDatesBeforeMarch1900ShowTheDayTheirSerialShows) {
    expect_cells_alike(producer("strict_root.xlsx"), "Plan",
                       {
                           {"A1", ymd(1900, 1, 1)},   // written as 1899-12-31: serial 1
                           {"B1", ymd(1900, 2, 28)},  // 1900-02-27: serial 59
                           {"C1", ymd(1900, 2, 28)},  // 1900-02-28: serial 60, the day that never was
                           {"D1", ymd(1900, 3, 1)},
                           {"E1", DateTime{ymd(2024, 5, 6), hours(12)}},
                           {"F1", std::int64_t{3}},
                       });
}

TEST(ProducerWorkbooks, StrictDatesAreTheDaysTheyNameWhenTheWorkbookDropsDateCompatibility) {
    expect_cells_alike(producer("strict_true_dates.xlsx"), "Plan",
                       {
                           {"A1", ymd(1899, 12, 31)},
                           {"B1", ymd(1900, 2, 27)},
                           {"C1", ymd(1900, 2, 28)},
                           {"D1", ymd(1900, 3, 1)},
                           {"E1", DateTime{ymd(2024, 5, 6), hours(12)}},
                       });
}

TEST(ProducerWorkbooks, TheEditorWritesIntoAStrictWorkbookAtThePackageRoot) {
    test::TempDir dir;
    const fs::path file = dir / "strict.xlsx";
    fs::copy_file(producer("strict_root.xlsx"), file);
    {
        WorkbookEditor wb = WorkbookEditor::open(file);
        SheetEditor& plan = *wb.sheet("Plan");
        plan.set_value(2, 1, std::string("Roadmap"));
        plan.set_value(2, 2, ymd(2025, 1, 31));
        wb.add_sheet("Extra").set_value(1, 1, std::string("more"));
        wb.save(file);
    }
    // The new shared strings and styles stand beside the workbook part and their
    // relationships lead there, in the workbook's Strict names.
    const Package pkg = Package::open(file);
    for (const char* kind : {"sharedStrings", "styles", "worksheet"}) {
        bool found = false;
        for (const auto& r : pkg.relationships("workbook.xml")) {
            if (r.type != std::string("http://purl.oclc.org/ooxml/officeDocument/relationships/") + kind) continue;
            found = true;
            EXPECT_TRUE(pkg.has_part(r.target_part)) << kind << " -> " << r.target;
        }
        EXPECT_TRUE(found) << kind;
    }
    EXPECT_TRUE(pkg.has_part("sharedStrings.xml"));
    EXPECT_NE(pkg.part("sharedStrings.xml").find("http://purl.oclc.org/ooxml/spreadsheetml/main"), std::string::npos);
    EXPECT_NE(pkg.part("styles.xml").find("http://purl.oclc.org/ooxml/spreadsheetml/main"), std::string::npos);
    const WorkbookReader wb = WorkbookReader::open(file);
    EXPECT_EQ(wb.sheet("Plan")->value(2, 1), CellValue{std::string("Roadmap")});
    EXPECT_EQ(wb.sheet("Plan")->value(2, 2), CellValue{ymd(2025, 1, 31)});
    EXPECT_EQ(wb.sheet("Plan")->value(1, 4), CellValue{ymd(1900, 3, 1)});
    EXPECT_EQ(wb.sheet("Extra")->value(1, 1), CellValue{std::string("more")});
}

TEST(ProducerWorkbooks, SheetsWithoutARelationshipAreTheOnlyOnesUnreadable) {
    const std::string where = "unlinked_sheets.xlsx: xl/workbook.xml: ";
    const std::pair<const char*, std::string> broken[] = {
        {"No id", where + "sheet \"No id\" cannot be read: it names no relationship"},
        {"Dangling", where + "sheet \"Dangling\" cannot be read: it refers to relationship \"rId7\", which the "
                             "workbook does not have"},
    };
    const WorkbookReader reader = WorkbookReader::open(producer("unlinked_sheets.xlsx"));
    WorkbookEditor editor = WorkbookEditor::open(producer("unlinked_sheets.xlsx"));
    EXPECT_EQ(reader.sheet_names(), (std::vector<std::string>{"No id", "Dangling", "Sound"}));
    EXPECT_EQ(editor.sheet_names(), reader.sheet_names());
    for (const auto& [sheet, message] : broken) {
        EXPECT_EQ(error_of([&] { reader.sheet(sheet); }), message);
        EXPECT_EQ(error_of([&] { editor.sheet(sheet); }), message);
    }
    EXPECT_EQ(reader.sheet("Sound")->value(1, 1), CellValue{std::int64_t{1}});
    EXPECT_EQ(editor.sheet("Sound")->value(1, 1), CellValue{std::int64_t{1}});
    // An unreadable sheet still holds its name.
    EXPECT_EQ(error_of([&] { editor.add_sheet("dangling"); }), "A sheet named \"dangling\" already exists");
}

TEST(ProducerWorkbooks, TextThatIsNotUtf8IsRefusedNamingThePart) {
    // A byte that is not UTF-8 would be written on into decks and templates as it
    // stands, making them malformed: the reader and the editor refuse it alike.
    struct Case { const char* file; std::string message; };
    const std::string damaged = "; the file is damaged";
    const Case cases[] = {
        {"bad_utf8_string.xlsx", "bad_utf8_string.xlsx: xl/sharedStrings.xml: the text is not valid UTF-8 (at byte 137)" + damaged},
        {"bad_utf8_inline.xlsx", "bad_utf8_inline.xlsx: xl/worksheets/sheet1.xml: the text is not valid UTF-8 (at byte 189)" + damaged},
        {"bad_utf8_sheet_name.xlsx", "bad_utf8_sheet_name.xlsx: xl/workbook.xml: the text is not valid UTF-8 (at byte 239)" + damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(error_of([&] { (void)WorkbookReader::open(producer(c.file)).sheet_at(0).value(1, 1); }), c.message);
        EXPECT_EQ(error_of([&] { (void)WorkbookEditor::open(producer(c.file)).sheet_at(0).value(1, 1); }), c.message);
    }
}

TEST(ProducerWorkbooks, CharacterReferencesWithoutAUtf8FormAreRefusedAsTextThatIsNotUtf8) {
    // "&#xD800;" would be decoded into bytes that are not UTF-8 and written on as they
    // stand; in a comment or a CDATA section it is only text.
    WorkbookEditor made = WorkbookEditor::create();
    made.add_sheet("Data").set_value(1, 1, std::string("x"));
    const std::string base = made.to_bytes();
    struct Case {
        const char* what;
        const char* part;
        std::string from, to;
        CellValue a1;  // when the workbook is read
    };
    const std::string inline_cell = R"(<c r="A1" t="inlineStr"><is><t>)";
    const Case cases[] = {
        {"a surrogate in a shared string", "xl/sharedStrings.xml", "<t>x</t>", "<t>a&#xD800;b</t>", {}},
        {"a decimal surrogate in a shared string", "xl/sharedStrings.xml", "<t>x</t>", "<t>&#56320;</t>", {}},
        {"a surrogate pair as two references", "xl/sharedStrings.xml", "<t>x</t>", "<t>&#xD83D;&#xDE00;</t>", {}},
        {"a number past U+10FFFF", "xl/sharedStrings.xml", "<t>x</t>", "<t>&#x110000;</t>", {}},
        {"a number that wraps to a surrogate", "xl/sharedStrings.xml", "<t>x</t>", "<t>&#x10000D800;</t>", {}},
        {"a surrogate in an inline string", "xl/worksheets/sheet1.xml", R"(<c r="A1" t="s"><v>0</v>)",
         inline_cell + "&#xDBFF;</t></is>", {}},
        {"a surrogate in a sheet name", "xl/workbook.xml", R"(name="Data")", R"(name="Data&#xD800;")", {}},
        {"a character beyond the first plane", "xl/sharedStrings.xml", "<t>x</t>", "<t>&#x1F600;</t>",
         std::string("\U0001F600")},
        {"a surrogate in a comment", "xl/sharedStrings.xml", "<t>x</t>", "<!-- &#xD800; --><t>x</t>", std::string("x")},
        {"a surrogate in a CDATA section", "xl/sharedStrings.xml", "<t>x</t>", "<t><![CDATA[&#xD800;]]></t>",
         std::string("&#xD800;")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Package pkg = Package::from_bytes(base, "refs.xlsx");
        std::string part = pkg.part(c.part);
        const auto at = part.find(c.from);
        ASSERT_NE(at, std::string::npos) << part;
        part.replace(at, c.from.size(), c.to);
        const std::string bytes = (pkg.set_part(c.part, part), pkg.to_bytes());
        const std::string refused = std::string("refs.xlsx: ") + c.part + ": the text is not valid UTF-8 (at byte " +
                                    std::to_string(part.find("&#")) + "); the file is damaged";
        const std::string expected = c.a1 == CellValue{} ? refused : "(no error)";
        CellValue read_by_reader, read_by_editor;
        EXPECT_EQ(error_of([&] {
                      read_by_reader = WorkbookReader::from_package(Package::from_bytes(bytes, "refs.xlsx")).sheet_at(0).value(1, 1);
                  }),
                  expected);
        EXPECT_EQ(error_of([&] {
                      read_by_editor = WorkbookEditor::from_package(Package::from_bytes(bytes, "refs.xlsx")).sheet_at(0).value(1, 1);
                  }),
                  expected);
        EXPECT_EQ(read_by_reader, c.a1);
        EXPECT_EQ(read_by_editor, c.a1);
    }
}

TEST(ProducerWorkbooks, ABinaryWorkbookIsNamedAsSuch) {
    const std::string message =
        "binary_workbook.xlsb: is an Excel binary workbook (.xlsb), a format that is not supported; save it in "
        "Excel as an Excel Workbook (.xlsx)";
    EXPECT_EQ(error_of([] { WorkbookReader::open(producer("binary_workbook.xlsb")); }), message);
    EXPECT_EQ(error_of([] { WorkbookEditor::open(producer("binary_workbook.xlsb")); }), message);
}

TEST(ProducerWorkbooks, PartsNothingReadsAreNeverInflated) {
    // Four 64 MiB parts of zeros: with a cap of 1 MiB a part, the workbook still opens
    // and reads, since nothing asks for them.
    ReadLimits small;
    small.max_part_bytes = 1 << 20;
    const WorkbookReader wb = WorkbookReader::open(producer("unread_bomb.xlsx"), small);
    EXPECT_EQ(wb.sheet("Data")->value(1, 1), CellValue{std::int64_t{1}});

    // Asked for, a part is refused on its declared size before any inflating...
    const Package bomb = Package::open(producer("unread_bomb.xlsx"), small);
    EXPECT_EQ(error_of([&] { bomb.part("xl/media/filler1.bin"); }),
              "unread_bomb.xlsx: xl/media/filler1.bin: the part is larger than 1 MiB");
    // ... and on the bytes counted while inflating when the declared size lies.
    const Package lying = Package::open(producer("lying_sizes.xlsx"), small);
    EXPECT_EQ(error_of([&] { lying.part("xl/media/filler.bin"); }),
              "lying_sizes.xlsx: xl/media/filler.bin: the part is larger than 1 MiB");
    ReadLimits total;
    total.max_total_bytes = 200ull << 20;
    EXPECT_EQ(error_of([&] { Package::open(producer("unread_bomb.xlsx"), total); }),
              "unread_bomb.xlsx: the package unpacks to more than 200 MiB");
}

TEST(ProducerWorkbooks, PartsNothingChangedAreSavedAsTheyAreCompressed) {
    // With a cap of 1 MiB a part, a cell is written and the workbook saved: the four
    // 64 MiB parts are copied compressed, never inflated, and stay as they were.
    ReadLimits small;
    small.max_part_bytes = 1 << 20;
    test::TempDir dir;
    const fs::path file = dir / "bomb.xlsx";
    {
        WorkbookEditor wb = WorkbookEditor::open(producer("unread_bomb.xlsx"), small);
        wb.sheet("Data")->set_value(1, 1, std::int64_t{2});
        wb.save(file);
    }
    EXPECT_EQ(WorkbookReader::open(file, small).sheet("Data")->value(1, 1), CellValue{std::int64_t{2}});
    const Package saved = Package::open(file);
    const Package original = Package::open(producer("unread_bomb.xlsx"));
    EXPECT_EQ(saved.part_names(), original.part_names());
    EXPECT_EQ(saved.part("xl/media/filler4.bin"), std::string(64 << 20, '\0'));
    EXPECT_EQ(saved.part("xl/_rels/workbook.xml.rels"), original.part("xl/_rels/workbook.xml.rels"));
}

TEST(ProducerWorkbooks, ASaveThatCannotReadAPartFailsAndLeavesNothingBehind) {
    // A part compressed by a method no reader knows cannot be written on. The save fails
    // with the part named, the target stays as it was, and the archive being built is
    // freed (the sanitizer build reports any leak).
    const std::string message = "unknown_method.xlsx: xl/media/packed.bin: the part cannot be read (damaged or encrypted)";
    const Package pkg = Package::open(producer("unknown_method.xlsx"));
    EXPECT_EQ(error_of([&] { (void)pkg.to_bytes(); }), message);
    test::TempDir dir;
    const fs::path target = dir / "saved.xlsx";
    write_file_atomically(target, std::string_view("old"));
    EXPECT_EQ(error_of([&] { pkg.save(target); }), message);
    EXPECT_EQ(read_file(target), "old");
    WorkbookEditor wb = WorkbookEditor::open(producer("unknown_method.xlsx"));
    wb.sheet("Data")->set_value(1, 1, std::int64_t{2});
    EXPECT_EQ(error_of([&] { wb.save(target); }), message);
    EXPECT_EQ(read_file(target), "old");
}

TEST(ProducerWorkbooks, InsertedRowsMoveDataTablesAndPivotCacheSources) {
    struct Case { int at; int count; const char* table_cell; const char* table_ref; const char* source; };
    const Case cases[] = {
        {4, 1, "B3", "B3:B6", "A1:B6"},   // inside both ranges: they grow
        {3, 2, "B5", "B5:B7", "A1:B7"},   // at the data table's first row: it moves
        {7, 1, "B3", "B3:B5", "A1:B5"},   // below both: nothing moves
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        WorkbookEditor wb = WorkbookEditor::open(producer("pivot_and_data_table.xlsx"));
        wb.sheet("Data")->insert_rows(c.at, c.count);
        const Package& pkg = wb.package();
        auto sheet = pkg.xml("xl/worksheets/sheet1.xml");
        pugi::xml_node table = sheet->select_node("//*[local-name()='f'][@t='dataTable']").node();
        EXPECT_EQ(std::string(table.parent().attribute("r").value()), c.table_cell);
        EXPECT_EQ(std::string(table.attribute("ref").value()), c.table_ref);
        EXPECT_EQ(std::string(table.attribute("r1").value()), "A2");  // its input cell stays above
        auto cache = pkg.xml("xl/pivotCache/pivotCacheDefinition1.xml");
        EXPECT_EQ(std::string(cache->select_node("//*[local-name()='worksheetSource']").node().attribute("ref").value()),
                  c.source);
    }
}

// Running out of memory while reading ends in our Error, never in std::bad_alloc.
TEST(ProducerWorkbooks, RunningOutOfMemoryWhileReadingIsOurErrorWithAClearText) {
    if (!test::kAllocationLimitHolds) GTEST_SKIP() << "the sanitizer's allocator cannot be replaced";
    // A sheet part of some 200 KB, in a zip of a few: memory for the zip, not for the part.
    Package pkg;
    pkg.set_default_content_type("xml", "application/xml");
    pkg.add_relationship("", reltype::kOfficeDocument, "xl/workbook.xml");
    const std::string id = pkg.add_relationship(
        "xl/workbook.xml", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet",
        "worksheets/sheet1.xml");
    pkg.set_part("xl/workbook.xml",
                 R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                 R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                 R"(<sheets><sheet name="Data" sheetId="1" r:id=")" + id + R"("/></sheets></workbook>)");
    std::string rows;
    for (int r = 1; r <= 4000; ++r) {
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>1</v></c></row>";
    }
    pkg.set_part("xl/worksheets/sheet1.xml",
                 R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
                     rows + "</sheetData></worksheet>");
    const std::string large_sheet = pkg.to_bytes();

    struct Case { std::size_t limit; std::function<void()> read; std::string message; };
    const Case cases[] = {
        {64 << 10, [&] { WorkbookReader::from_package(Package::from_bytes(large_sheet, "plan.xlsx")).sheet_at(0); },
         "plan.xlsx: xl/worksheets/sheet1.xml: there is not enough memory to read the part"},
        {1 << 10, [] { WorkbookReader::open(producer("local_headers_differ.xlsx")); },
         "local_headers_differ.xlsx: there is not enough memory to read the file"},
    };
    for (const auto& c : cases) {
        std::string message;
        {
            const test::AllocationLimit limit(c.limit);
            try {
                c.read();
            } catch (const Error& e) {
                message = e.what();
            }
        }
        EXPECT_EQ(message, c.message);
    }
}

}  // namespace producer_fixtures_test
}  // namespace velvane::ooxml

