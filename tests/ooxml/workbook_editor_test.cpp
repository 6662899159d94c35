// Editing workbooks written by other programs: what an edit does not touch stays as it
// was, rows inserted keep every reference pointing at the same cells, and saves are safe.
#include "allocation_limit.h"
#include "ooxml/cell_ref.h"
#include "ooxml/error.h"
#include "ooxml/workbook.h"
#include "ooxml/workbook_editor.h"
#include "ooxml/xml.h"
#include "support/error_text.h"
#include "support/libreoffice.h"
#include "support/linux_tools.h"
#include "support/ooxml_validator.h"
#include "support/openpyxl.h"
#include "support/parser_memory_budget.h"
#include "support/paths.h"
#include "support/small_stack.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>

namespace velvane::ooxml {
namespace workbook_editor_test {

namespace fs = std::filesystem;
using test::TempDir;

// Whether two workbooks hold the same parts, in the same order, with the same bytes. The
// archives themselves are not compared: the zip entry of a part written again carries the
// time of writing, so their bytes differ across a two-second boundary.
::testing::AssertionResult same_parts(const std::string& before_bytes, const std::string& after_bytes) {
    // The two names serve error messages; nothing is read from disk.
    const Package before = Package::from_bytes(before_bytes, "before.xlsx");
    const Package after = Package::from_bytes(after_bytes, "after.xlsx");
    // The name lists are compared in order and before any content, so the loop below asks `after`
    // for no part it lacks.
    if (after.part_names() != before.part_names()) return ::testing::AssertionFailure() << "the parts differ";
    for (const std::string& name : before.part_names()) {
        if (after.part(name) != before.part(name)) return ::testing::AssertionFailure() << name << " differs";
    }
    return ::testing::AssertionSuccess();
}

// The text of the OutOfMemoryError that `action` throws; "not told as running out of
// memory: <text>" for any other failure, "(no error)" when it throws none.
std::string memory_failure(const std::function<void()>& action) {
    // Handlers are tried in order, so the one for OutOfMemoryError has to stand before the general
    // one. A plain std::bad_alloc falls to the second and is reported as not told properly.
    try {
        action();
    } catch (const OutOfMemoryError& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("not told as running out of memory: ") + e.what();
    }
    return "(no error)";
}

// The block declares its own prefixes, so it can be put into a worksheet that knows neither of
// them. The unknown element inside must come through edits as it is.
constexpr std::string_view kUnknownElements =
    R"(<mc:AlternateContent xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006">)"
    R"(<mc:Choice xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main" Requires="x14">)"
    R"(<x14:unknownFeature/></mc:Choice><mc:Fallback/></mc:AlternateContent>)";
// The validation's range, H2:H6, stands in an element of the extension and not in an attribute of
// the main schema. Inserting a row at 2 must still turn it into H3:H7, as the row insertion test
// checks.
constexpr std::string_view kExtensionList =
    R"(<extLst><ext xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main" uri="{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}">)"
    R"(<x14:dataValidations xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main" count="1">)"
    R"(<x14:dataValidation type="list" allowBlank="1"><x14:formula1><xm:f>Other!$A$1:$A$3</xm:f></x14:formula1>)"
    R"(<xm:sqref>H2:H6</xm:sqref></x14:dataValidation></x14:dataValidations></ext></extLst>)";

// The LibreOffice-saved fixture (it carries cached formula values), with an alternate
// content block and an extension list added to its "Data" sheet, as Excel writes them.
fs::path fixture_copy(const TempDir& dir, const std::string& name = "book.xlsx") {
    // The changes are made on the package and not through the editor, so the file reaches the
    // editor as another program's work. Each call writes a new file; two calls for one folder need
    // different names.
    Package pkg = Package::open(test::fixture("workbook_preservation_lo.xlsx"));
    std::string sheet = pkg.part("xl/worksheets/sheet1.xml");
    // The block goes in just before tableParts. The position is not checked here: were the element
    // missing from the sheet, insert would throw std::out_of_range and the test would stop.
    const auto table = sheet.find("<tableParts");
    sheet.insert(table, kUnknownElements);
    // extLst is the last child a worksheet may have, so it goes right before the end tag. The
    // search runs from the end to find the tag that closes the part.
    const auto end = sheet.rfind("</worksheet>");
    sheet.insert(end, kExtensionList);
    pkg.set_part("xl/worksheets/sheet1.xml", sheet);
    const fs::path file = dir / name;
    pkg.save(file);
    return file;
}

// A new workbook of one sheet, "S", whose worksheet element holds `inside`.
Package one_sheet(std::string_view inside) {
    // The editor makes the workbook, its styles and the relationships; the sheet's part is then
    // replaced as a whole. `inside` is not checked, so tests can pass forms the editor itself
    // would not write. It has to bring its own sheetData.
    WorkbookEditor made = WorkbookEditor::create();
    made.add_sheet("S");
    Package pkg = Package::from_bytes(made.to_bytes(), "made.xlsx");
    pkg.set_part("xl/worksheets/sheet1.xml",
                 R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + std::string(inside) +
                     "</worksheet>");
    return pkg;
}

// The type by which related_part finds the drawing of a given sheet. The tests go through it
// instead of assuming which drawing file belongs to which sheet.
constexpr std::string_view kDrawingRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";

// The text of every chart of a package.
std::string charts_of(const Package& pkg) {
    // The charts are joined in part order with nothing between them. That is enough for searching
    // for a formula, but it does not tell which chart holds it.
    std::string all;
    for (const auto& part : pkg.part_names()) {
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        if (part.rfind("xl/charts/", 0) == 0) all += pkg.part(part);
    }
    return all;
}

// Only the direct children are listed, in document order and with the prefix as written, such as
// "mc:AlternateContent". Two parts with equal lists may still differ inside those elements.
std::vector<std::string> child_names(const std::string& xml) {
    auto doc = parse_xml(xml, "part");
    std::vector<std::string> names;
    for (pugi::xml_node c : doc->document_element().children()) names.push_back(c.name());
    return names;
}

// The records a list held before are still its first records.
void expect_appended_only(const std::string& before, const std::string& after, const char* list) {
    // An empty `list` stands for the root element itself, as in the shared strings, whose items
    // are the root's children. For the styles it names one of the lists under the root.
    auto a = parse_xml(before, "before");
    auto b = parse_xml(after, "after");
    pugi::xml_node la = list[0] ? a->document_element().child(list) : a->document_element();
    pugi::xml_node lb = list[0] ? b->document_element().child(list) : b->document_element();
    pugi::xml_node y = lb.first_child();
    // Both lists are walked in step and the walk ends with the old one, so records added at the
    // end of the new list are allowed. A record put in between would shift the rest and show as a
    // difference. The list's own attributes, such as its count, are not compared.
    for (pugi::xml_node x = la.first_child(); x; x = x.next_sibling(), y = y.next_sibling()) {
        // The assertion leaves this helper, not the test that called it, so the caller goes on
        // with its other checks.
        ASSERT_TRUE(y) << list << " lost records";
        EXPECT_EQ(node_text(x), node_text(y)) << list;
    }
}

TEST(WorkbookEdit, UntouchedPartsStayByteIdenticalAndTheSheetKeepsWhatWeDoNotModel) {
    TempDir dir;
    const fs::path file = fixture_copy(dir);
    // The old state is taken before the file is saved over at the same path.
    const Package before = Package::open(file);
    {
        WorkbookEditor wb = WorkbookEditor::open(file);
        SheetEditor& data = *wb.sheet("Data");
        // Positions are row first, then column, both from 1: this is G2, the fill below goes to A2
        // and the new text to A12. The text in A12 lies below the rows the sheet had, so a row is
        // added too.
        data.set_value(2, 7, std::string("Yes"));
        data.set_fill(2, 1, Fill{"C6EFCE"});
        data.set_value(12, 1, std::string("a new text"));
        wb.save(file);
    }
    const Package after = Package::open(file);
    // The parts the three edits may change: the sheet for its cells, the styles for the fill, the
    // shared strings for the texts, and the workbook for the order to calculate again. Another
    // part that differs is an error.
    const std::set<std::string> edited = {"xl/worksheets/sheet1.xml", "xl/styles.xml", "xl/sharedStrings.xml",
                                          "xl/workbook.xml"};
    // Equal counts, together with the loop over the old names, mean that no part was added or
    // lost.
    EXPECT_EQ(after.part_names().size(), before.part_names().size());
    for (const auto& part : before.part_names()) {
        if (edited.count(part)) continue;
        ASSERT_TRUE(after.has_part(part)) << part;
        EXPECT_EQ(after.part(part), before.part(part)) << part << " changed";
    }
    EXPECT_EQ(after.part("[Content_Types].xml"), before.part("[Content_Types].xml"));
    // Cells refer to styles and formats by their position in these lists. A record moved or
    // removed would change the look of cells nobody touched, so new records may only follow the
    // old ones.
    for (const char* list : {"numFmts", "fonts", "fills", "borders", "cellXfs", "cellStyleXfs", "dxfs"}) {
        expect_appended_only(before.part("xl/styles.xml"), after.part("xl/styles.xml"), list);
    }
    expect_appended_only(before.part("xl/sharedStrings.xml"), after.part("xl/sharedStrings.xml"), "");
    // The workbook holds formulas, so changed values have them calculated again on opening;
    // nothing else of the workbook part changes.
    auto old_book = parse_xml(before.part("xl/workbook.xml"), "old");
    auto new_book = parse_xml(after.part("xl/workbook.xml"), "new");
    EXPECT_EQ(child_names(after.part("xl/workbook.xml")), child_names(before.part("xl/workbook.xml")));
    // The one permitted difference is taken out of the parsed copy, so that the rest can be
    // compared whole. The check after it looks for the attribute in the part as saved.
    new_book->document_element().child("calcPr").remove_attribute("fullCalcOnLoad");
    EXPECT_EQ(node_text(*new_book), node_text(*old_book));
    EXPECT_NE(after.part("xl/workbook.xml").find("fullCalcOnLoad=\"1\""), std::string::npos);

    // The edited sheet keeps its elements, in order, and those we do not model unchanged.
    const std::string old_sheet = before.part("xl/worksheets/sheet1.xml");
    const std::string new_sheet = after.part("xl/worksheets/sheet1.xml");
    EXPECT_EQ(child_names(new_sheet), child_names(old_sheet));
    auto old_doc = parse_xml(old_sheet, "old");
    auto new_doc = parse_xml(new_sheet, "new");
    // sheetData is not in this list, as the edits change it. The elements named here hold ranges,
    // links and settings that a changed value or fill gives no cause to rewrite.
    for (const char* name : {"conditionalFormatting", "dataValidations", "hyperlinks", "legacyDrawing", "tableParts",
                             "mc:AlternateContent", "extLst", "mergeCells", "pageSetup"}) {
        EXPECT_EQ(node_text(new_doc->document_element().child(name)), node_text(old_doc->document_element().child(name)))
            << name;
    }
    // Formulas and their cached values are kept.
    EXPECT_NE(new_sheet.find("<f aca=\"false\">SUM(B2:B6)</f><v>15</v>"), std::string::npos);

    // The checks that need no outside program come first, so they have run before the tools are
    // asked for. The rest has openpyxl and LibreOffice open the same file.
    EXPECT_TRUE(test::validate_package(file).empty()) << test::describe(test::validate_package(file));
    VELVANE_NEEDS_LINUX_TOOLS();
    const auto facts = test::openpyxl_facts(file);
    EXPECT_TRUE(facts.count("value|Data|G2|str|\"Yes\""));
    EXPECT_TRUE(facts.count("value|Data|A12|str|\"a new text\""));
    // The fill was given as six digits; the file holds eight, with FF for full opacity in front.
    EXPECT_TRUE(facts.count("fill|Data|A2|solid|FFC6EFCE"));
    EXPECT_TRUE(facts.count("value|Data|A2|str|\"a\""));  // the value under the new fill stays
    EXPECT_NO_THROW(test::libreoffice_convert(file, "pdf", dir / "pdf"));
}

TEST(WorkbookEdit, AChangedValueHasEveryFormulaCalculatedAgainWhenTheWorkbookOpens) {
    // Sheet S holds the values and, in some cases, A1 summing columns E and F (cached 0);
    // sheet T holds a formula of its own in one case.
    constexpr std::string_view kSum = R"(<row r="1"><c r="A1"><f>SUM(E:F)</f><v>0</v></c></row>)";
    // E2 is the cell the edits aim at. The sum over the whole columns E and F covers it, so its
    // cached 0 is out of date after the change.
    constexpr std::string_view kValue = R"(<row r="2"><c r="E2"><v>1</v></c></row>)";
    // The row is 2 and the column 5, which is E2. Only sheet S is asked for, so in the case with a
    // formula on T the editor has to find that formula in a sheet the edit did not touch.
    const auto set_e2 = [](WorkbookEditor& wb) { wb.sheet("S")->set_value(2, 5, std::int64_t{5}); };
    struct Case {
        const char* what;
        std::string s_rows;
        std::string t_rows;
        bool without_calc_settings;  // the workbook part has no calcPr, and an element after its place
        std::function<void(WorkbookEditor&)> edit;
        bool calculated_again;
    };
    // Calculation is asked for when a value changed and there is a formula somewhere in the
    // workbook. Without formulas, or when only a fill changed, the workbook part must stay as it
    // was. The case with the formula on T shows that looking at the edited sheet alone is not
    // enough.
    const Case cases[] = {
        {"a value under a formula of its sheet", std::string(kSum) + std::string(kValue), "", false, set_e2, true},
        {"a value that a sheet not yet read refers to", std::string(kValue),
         R"(<row r="1"><c r="A1"><f>S!E2*2</f><v>2</v></c></row>)", false, set_e2, true},
        {"a value in a workbook without calculation settings", std::string(kSum) + std::string(kValue), "", true, set_e2,
         true},
        {"a value in a workbook without formulas", std::string(kValue), "", false, set_e2, false},
        {"a fill only", std::string(kSum) + std::string(kValue), "", false,
         [](WorkbookEditor& wb) { wb.sheet("S")->set_fill(2, 5, Fill{"FFC7CE"}); }, false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        WorkbookEditor made = WorkbookEditor::create();
        made.add_sheet("S");
        made.add_sheet("T");
        Package pkg = Package::from_bytes(made.to_bytes(), "calc.xlsx");
        const std::string worksheet = R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
        pkg.set_part("xl/worksheets/sheet1.xml", worksheet + "<sheetData>" + c.s_rows + "</sheetData></worksheet>");
        pkg.set_part("xl/worksheets/sheet2.xml", worksheet + "<sheetData>" + c.t_rows + "</sheetData></worksheet>");
        // fileRecoveryPr comes after calcPr in the schema's order. The editor has to put the new
        // calcPr before it, and one appended at the end would fail the validation below.
        if (c.without_calc_settings) {
            std::string book = pkg.part("xl/workbook.xml");
            const std::string calc = R"(<calcPr calcId="191029"/>)";
            // The text to replace must match what a new workbook holds to the letter. Without this
            // check a different spelling would surface as an exception from replace, not as a
            // readable failure.
            ASSERT_NE(book.find(calc), std::string::npos) << book;
            book.replace(book.find(calc), calc.size(), R"(<fileRecoveryPr repairLoad="1"/>)");
            pkg.set_part("xl/workbook.xml", book);
        }
        // Taken before the package is moved into the editor, as `pkg` cannot be relied on after
        // that.
        const std::string book_before = pkg.part("xl/workbook.xml");
        WorkbookEditor wb = WorkbookEditor::from_package(std::move(pkg));
        c.edit(wb);
        const fs::path file = dir / "calc.xlsx";
        wb.save(file);
        EXPECT_TRUE(test::validate_package(file).empty()) << c.what << test::describe(test::validate_package(file));
        const std::string book = Package::open(file).part("xl/workbook.xml");
        // Where no calculation is needed, the workbook part is compared byte for byte: not even
        // its formatting may change.
        if (!c.calculated_again) {
            EXPECT_EQ(book, book_before) << c.what;
            continue;
        }
        auto doc = parse_xml(book, "workbook");
        const pugi::xml_node calc = doc->document_element().child("calcPr");
        EXPECT_STREQ(calc.attribute("fullCalcOnLoad").value(), "1") << c.what << "\n" << book;
        // An existing calcPr keeps its other settings, here calcId. One that the editor adds has
        // no calcId, and a missing attribute reads as an empty text.
        EXPECT_STREQ(calc.attribute("calcId").value(), c.without_calc_settings ? "" : "191029") << c.what;
    }
}

// One row goes in before row 2, so row 1 stays and what stood in row r from 2 on now stands in row
// r + 1. The checks cover cell formulas, formulas on the other sheet, and the references kept in
// other elements and parts.
TEST(WorkbookEdit, InsertedRowKeepsEveryReferenceOnItsCell) {
    TempDir dir;
    const fs::path file = fixture_copy(dir);
    {
        WorkbookEditor wb = WorkbookEditor::open(file);
        wb.sheet("Data")->insert_rows(2);
        wb.sheet("Data")->set_value(2, 1, std::string("Roadmap name"));
        wb.save(file);
    }
    // The workbook is opened again, so the values and formulas checked come from the saved file
    // and not from the editor that made the change.
    WorkbookEditor wb = WorkbookEditor::open(file);
    SheetEditor& data = *wb.sheet("Data");
    SheetEditor& other = *wb.sheet("Other");
    EXPECT_EQ(data.value(1, 1), CellValue(std::string("Name")));
    EXPECT_EQ(data.value(3, 1), CellValue(std::string("a")));
    EXPECT_EQ(data.value(7, 2), CellValue(std::int64_t{5}));
    EXPECT_EQ(data.formula(3, 3), "B3*2");
    // A dollar sign fixes a reference when a formula is copied, not when rows are inserted. Here
    // $B$2 became $B$3, and B$6 and $B6 became B$7 and $B7, since the cells they mean have moved.
    EXPECT_EQ(data.formula(3, 4), "$B$3+B$7+$B7");
    EXPECT_EQ(data.formula(9, 2), "SUM(B3:B7)");
    // The "B3" in quotes is text and stays, while the references A3 and B3 beside it become A4 and
    // B4. The fourth formula of the other sheet tests the same with a sheet name inside the text.
    EXPECT_EQ(data.formula(9, 3), "IF(A4=\"B3\",\"B3 text\",B4)");
    EXPECT_EQ(data.value(9, 2), CellValue(std::int64_t{15}));  // cached value kept
    // Formulas of a sheet in which no row was inserted must follow too when they name the changed
    // sheet: Data!B4 became Data!B5.
    EXPECT_EQ(other.formula(1, 1), "Data!B5");
    EXPECT_EQ(other.formula(2, 1), "SUM(Data!B3:B7)");
    EXPECT_EQ(other.formula(3, 1), "Data!$B$4*10");
    EXPECT_EQ(other.formula(4, 1), "\"Data!B3\"");

    const Package& pkg = wb.package();
    const std::string sheet = pkg.part("xl/worksheets/sheet1.xml");
    // Not everything listed here has moved. The merged cells in row 1 lie above the new row, and
    // the unknown element holds no reference, so both must read as before. The dimension grows
    // from row 8 to row 9 and still starts at A1.
    for (const char* moved : {"<mergeCell ref=\"E1:F1\"/>", "sqref=\"B3:B7\"", "<formula>B3&gt;$B$5</formula>",
                              "sqref=\"G3:G7\"", "<hyperlink ref=\"A3\"", "<dimension ref=\"A1:F9\"/>",
                              "<xm:sqref>H3:H7</xm:sqref>", "<x14:unknownFeature/>"}) {
        EXPECT_NE(sheet.find(moved), std::string::npos) << moved << " in " << sheet;
    }
    EXPECT_NE(pkg.part("xl/tables/table1.xml").find("ref=\"A1:C7\""), std::string::npos);
    // The comment's cell is named twice, in the comments part by reference and in the old drawing
    // by row number. The drawing counts rows from 0, so A4 is row 3 there. If one moved alone, the
    // note's box would no longer belong to its cell.
    EXPECT_NE(pkg.part("xl/comments1.xml").find("ref=\"A4\""), std::string::npos);
    EXPECT_NE(pkg.part("xl/drawings/vmlDrawing1.vml").find("<x:Row>3</x:Row>"), std::string::npos);
    const std::string chart = charts_of(pkg);
    EXPECT_NE(chart.find("<c:f>Data!$B$3:$B$7</c:f>"), std::string::npos) << chart;
    // The reference to B1 lies above the inserted row and stays, while the ranges of the same
    // charts that begin in row 2 move.
    EXPECT_NE(chart.find("<c:f>Data!B1</c:f>"), std::string::npos);
    EXPECT_NE(chart.find("<c:f>Data!$C$3:$C$7</c:f>"), std::string::npos);
    // The chart standing on the sheet moves down with its cells; the one on Other stays.
    const std::string data_drawing = pkg.part(pkg.related_part("xl/worksheets/sheet1.xml", kDrawingRel));
    // Drawing anchors count rows from 0 as well, so 4 is the fifth row of the sheet. Both ends of
    // the anchor move; if only the upper one did, the chart would shrink.
    EXPECT_NE(data_drawing.find("<xdr:from><xdr:col>7</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>4</xdr:row>"),
              std::string::npos) << data_drawing;
    EXPECT_NE(data_drawing.find("<xdr:row>18</xdr:row>"), std::string::npos);
    const std::string other_drawing = pkg.part(pkg.related_part("xl/worksheets/sheet2.xml", kDrawingRel));
    EXPECT_NE(other_drawing.find("<xdr:row>1</xdr:row>"), std::string::npos) << other_drawing;
    const std::string book = pkg.part("xl/workbook.xml");
    // Defined names are kept in the workbook part, away from the sheet's own. One names a single
    // cell and the other a range, and both must follow.
    EXPECT_NE(book.find(">Data!$B$9</definedName>"), std::string::npos) << book;
    EXPECT_NE(book.find(">Data!$B$3:$B$7</definedName>"), std::string::npos);
    EXPECT_NE(book.find("fullCalcOnLoad=\"1\""), std::string::npos);

    EXPECT_TRUE(test::validate_package(file).empty()) << test::describe(test::validate_package(file));
    // LibreOffice recalculates on opening: the results are those of the same cells as before.
    VELVANE_NEEDS_LINUX_TOOLS();
    const fs::path again = test::libreoffice_convert(file, "xlsx", dir / "lo");
    const WorkbookReader recalculated = WorkbookReader::open(again);
    // B3:B7 hold 1 to 5 after the insertion, so their sum in B9 is 15. C9 gives B4, which is 2,
    // and D3 adds B3, B7 and B7 again: 1 + 5 + 5 = 11. On the other sheet Data!B5 is 3 and Data!B4
    // times 10 is 20.
    EXPECT_EQ(recalculated.sheet("Data")->value(9, 2), CellValue(std::int64_t{15}));
    EXPECT_EQ(recalculated.sheet("Data")->value(9, 3), CellValue(std::int64_t{2}));
    EXPECT_EQ(recalculated.sheet("Data")->value(3, 4), CellValue(std::int64_t{11}));
    EXPECT_EQ(recalculated.sheet("Other")->value(1, 1), CellValue(std::int64_t{3}));
    EXPECT_EQ(recalculated.sheet("Other")->value(3, 1), CellValue(std::int64_t{20}));
    EXPECT_EQ(recalculated.sheet("Other")->value(5, 1), CellValue(std::int64_t{15}));
}

TEST(WorkbookEdit, AWorkbookWithoutSharedStringsGetsThemWhenTextIsWritten) {
    // openpyxl writes its texts inline and no shared-string part at all.
    TempDir dir;
    const fs::path file = dir / "inline.xlsx";
    fs::copy_file(test::fixture("workbook_preservation.xlsx"), file);
    {
        WorkbookEditor wb = WorkbookEditor::open(file);
        // The case rests on this: if the file had shared strings already, the part would merely be
        // added to.
        ASSERT_FALSE(wb.package().has_part("xl/sharedStrings.xml"));
        SheetEditor& data = *wb.sheet("Data");
        EXPECT_EQ(data.value(2, 1), CellValue(std::string("a")));
        // The insertion comes before the texts, so the new row 2 is empty when they are written,
        // and the text "a" has moved to row 3.
        data.insert_rows(2);
        data.set_value(2, 1, std::string("Roadmap name"));
        data.set_value(2, 8, std::string("Roadmap Title"));
        wb.save(file);
    }
    EXPECT_TRUE(test::validate_package(file).empty()) << test::describe(test::validate_package(file));
    VELVANE_NEEDS_LINUX_TOOLS();
    const auto facts = test::openpyxl_facts(file);
    // The facts show the new texts beside what the insertion moved: the inline text, a sum, a
    // formula on the other sheet and a defined name.
    for (const char* fact : {"value|Data|A2|str|\"Roadmap name\"", "value|Data|H2|str|\"Roadmap Title\"",
                             "value|Data|A3|str|\"a\"", "value|Data|B9|str|\"=SUM(B3:B7)\"",
                             "value|Other|A1|str|\"=Data!B5\"", "name|Total|Data!$B$9"}) {
        EXPECT_TRUE(facts.count(fact)) << fact;
    }
}

TEST(WorkbookEdit, SharedStringsAreEditedWithoutHoldingTheirWholePartParsed) {
    // A million empty strings on a prefix, a part of 17 MB: held parsed whole it would
    // take some 150 MB of nodes; the editor reads their texts a slice at a time and
    // appends new items to the part as it is.
    WorkbookEditor made = WorkbookEditor::create();
    made.add_sheet("S").set_value(1, 1, std::string("placeholder"));
    Package pkg = Package::from_bytes(made.to_bytes(), "made.xlsx");
    // The items use a prefix and the root holds a comment. A new item must take the same prefix,
    // and the text before the items must stay, apart from the number of unique strings.
    std::string strings = R"(<x:sst xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                          R"(count="1000003" uniqueCount="1000001"><!-- kept -->)";
    strings.reserve(18'000'000);
    for (int i = 0; i < 1'000'000; ++i) strings += "<x:si><x:t/></x:si>";
    strings += "<x:si><x:r><x:t>ri</x:t></x:r><x:r><x:t>ch</x:t></x:r></x:si></x:sst>";
    pkg.set_part("xl/sharedStrings.xml", strings);
    // The references count from 0. Index 1000000 is the item after the million empty ones, the
    // rich text; index 7 is one of the empty ones.
    pkg.set_part("xl/worksheets/sheet1.xml",
                 R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
                 R"(<row r="1"><c r="A1" t="s"><v>1000000</v></c><c r="B1" t="s"><v>7</v></c></row>)"
                 "</sheetData></worksheet>");
    const std::string bytes = pkg.to_bytes();
    std::string saved;
    {
        // The budget is 32 MiB, well under what the whole part would take when parsed. It covers
        // opening, editing and writing, and ends with the block, so the checks afterwards are free
        // of it.
        const test::ParserMemoryBudget budget(32 << 20);
        WorkbookEditor wb = WorkbookEditor::from_package(Package::from_bytes(bytes, "plan.xlsx"));
        SheetEditor& s = wb.sheet_at(0);
        // The text of a rich string is that of its runs joined, here "ri" and "ch".
        EXPECT_EQ(s.value(1, 1), CellValue{std::string("rich")});
        EXPECT_EQ(s.value(1, 2), CellValue{std::string()});
        // The same text twice must add one item, and the empty text none. So the number of unique
        // strings goes from 1000001 to 1000002.
        s.set_value(2, 1, std::string("new"));
        s.set_value(2, 2, std::string("new"));
        s.set_value(2, 3, std::string(""));
        saved = wb.to_bytes();
    }
    const std::string part = Package::from_bytes(saved, "saved.xlsx").part("xl/sharedStrings.xml");
    // The part's head is compared as text: the comment is still there, the first item follows it
    // directly, and only the unique count has changed.
    EXPECT_NE(part.find(R"(count="1000003" uniqueCount="1000002"><!-- kept --><x:si><x:t/></x:si>)"), std::string::npos)
        << part.substr(0, 300);
    EXPECT_TRUE(part.ends_with("<x:si><x:r><x:t>ri</x:t></x:r><x:r><x:t>ch</x:t></x:r></x:si><x:si><x:t>new</x:t></x:si></x:sst>"))
        << part.substr(part.size() - 300);
    const WorkbookReader back = WorkbookReader::from_package(Package::from_bytes(saved, "saved.xlsx"));
    // The empty text written to C2 reads back as a cell without a value, not as an empty string.
    const CellValue row2[] = {std::string("new"), std::string("new"), CellValue{}};
    for (int column = 1; column <= 3; ++column) EXPECT_EQ(back.sheet_at(0).value(2, column), row2[column - 1]) << column;
}

// Memory running out while the strings of a new workbook are written is told as that, and
// not as malformed XML.
TEST(WorkbookEdit, RunningOutOfMemoryWhileWritingStringsIsNoMalformedXml) {
    // This text stays if nothing is thrown, so a run with enough memory fails the comparison below
    // instead of passing unseen.
    std::string failure = "(no error)";
    {
        // Room for the workbook, whose cells hold string indexes, not for its 5 MB of strings parsed.
        const test::ParserMemoryBudget budget(1 << 20);
        // A new workbook was not read from a file, so its errors carry the name workbook.xlsx, as
        // the expected message shows.
        WorkbookEditor wb = WorkbookEditor::create();
        SheetEditor& s = wb.add_sheet("S");
        // The row number in front makes each text different. Equal texts would be stored once, and
        // 10 KB would then do in place of 5 MB. The loop stands outside the try block, as writing
        // the cells has to succeed.
        for (int row = 1; row <= 500; ++row) s.set_value(row, 1, std::to_string(row) + std::string(10000, 's'));
        try {
            (void)wb.to_bytes();
        } catch (const OutOfMemoryError& e) {
            failure = e.what();
        }
    }
    EXPECT_EQ(failure, "workbook.xlsx: xl/sharedStrings.xml: there is not enough memory to read the part");
}

// Memory running out while rows are written is told as such wherever it runs out. The
// parser's memory is cut at every step of a range: each run ends in std::bad_alloc or
// OutOfMemoryError, or writes a workbook holding every value it was given. Never a
// string asked for a length beyond its maximum (a row packed from a copy of its start tag
// made in part), a row "that cannot be read again" (a sheet's outline copied in part),
// nor shared strings left out of their part.
TEST(WorkbookEdit, RunningOutOfMemoryWhileRowsAreWrittenIsToldAsSuch) {
    // A sheet whose part holds much besides its rows (the widths of 200 columns),
    // which the editor copies out of the part parsed without its rows.
    const std::string existing = [] {
        WorkbookEditor wb = WorkbookEditor::create();
        SheetEditor& s = wb.add_sheet("S");
        // Every second column gets a width, with nothing for the columns between, so neighbouring
        // settings cannot be one range. The widths run from 9 to 15.
        for (int column = 1; column <= 400; column += 2) s.set_column_width(column, 9 + column % 7);
        for (int row = 1; row <= 40; ++row) s.set_value(row, 1, std::int64_t{row});
        return wb.to_bytes();
    }();
    // The values differ from cell to cell, as the column is at most 3: A1 holds 11 and C40 holds
    // 403. A value written to the wrong place is noticed when the workbook is read back. The texts
    // below name their cell for the same reason.
    const auto number = [](int row, int column) { return CellValue(std::int64_t{row * 10 + column}); };
    const auto text = [](int row, int column) { return CellValue("r" + std::to_string(row) + "c" + std::to_string(column)); };
    // A text longer than the parser's pages, such as a long note, among numbers.
    const auto long_text = [&](int row, int column) {
        // 64 << 10 is 65,536 characters, in B20 alone, so ordinary rows stand before and after the
        // long one.
        return row == 20 && column == 2 ? CellValue(std::string(64 << 10, 'n')) : number(row, column);
    };
    struct Case {
        const char* what;
        // A function and not a finished workbook, because each budget needs a fresh one and
        // because opening it must run under the cut memory too.
        std::function<WorkbookEditor()> open;  // a workbook whose first sheet is written
        std::function<CellValue(int, int)> value;
    };
    const auto new_sheet = [] {
        WorkbookEditor wb = WorkbookEditor::create();
        wb.add_sheet("S");
        return wb;
    };
    const auto read_sheet = [&] { return WorkbookEditor::from_package(Package::from_bytes(existing, "book.xlsx")); };
    const Case cases[] = {
        {"numbers on a new sheet", new_sheet, number},
        {"texts on a new sheet", new_sheet, text},
        {"a long text on a new sheet", new_sheet, long_text},
        {"texts over the rows of a sheet read from a file", read_sheet, text},
    };
    // For each case the budget grows until the first run that succeeds, so the failures before it
    // fall at ever later points of the work. The successful run is then read back in full.
    for (const Case& c : cases) {
        // Runs that fail while opening say nothing about writing rows, so they are not counted
        // here.
        int ran_out_writing = 0;  // runs that ran out once the workbook was open
        bool written = false;
        // The budget goes from 0 to 1 MiB in steps of 2 KiB, which makes up to 513 runs. The first
        // one that writes the workbook ends the loop.
        for (std::size_t budget = 0; budget <= (std::size_t{1} << 20) && !written; budget += 2 << 10) {
            std::string bytes;
            // Declared outside the try block so that the failure message and the count after it
            // can tell how far the run came.
            const char* stage = "opening";
            {
                // The cut memory ends with this block. Reading the result back further down must
                // have as much as it needs.
                const test::ParserMemoryBudget memory(budget);
                // The first two handlers take the permitted outcomes in silence. They stand before
                // the general one, which would otherwise take std::bad_alloc as well and report it
                // as an error.
                try {
                    WorkbookEditor wb = c.open();
                    SheetEditor& s = wb.sheet_at(0);
                    stage = "writing rows";
                    for (int row = 1; row <= 40; ++row) {
                        for (int column = 1; column <= 3; ++column) s.set_value(row, column, c.value(row, column));
                    }
                    stage = "writing the workbook";
                    bytes = wb.to_bytes();
                } catch (const OutOfMemoryError&) {
                } catch (const std::bad_alloc&) {
                } catch (const std::exception& e) {
                    ADD_FAILURE() << c.what << ", " << budget << " bytes, " << stage << ": " << e.what();
                }
            }
            // A written workbook is a zip archive and so not empty; empty bytes mean that the run
            // ended in an exception.
            if (bytes.empty()) {
                // The stage is compared as text through string_view. Comparing two char pointers
                // would compare addresses, and equal literals need not share one.
                ran_out_writing += std::string_view(stage) != "opening";
                continue;
            }
            written = true;
            WorkbookReader back = WorkbookReader::from_package(Package::from_bytes(bytes, "back.xlsx"));
            for (int row = 1; row <= 40; ++row) {
                for (int column = 1; column <= 3; ++column) {
                    EXPECT_EQ(back.sheet_at(0).value(row, column), c.value(row, column))
                        << c.what << ", " << budget << " bytes: row " << row << ", column " << column;
                }
            }
        }
        // These two checks guard the range itself. If no budget were enough, or if each failing
        // run failed while opening, the loop would pass without having tested the writing of rows.
        EXPECT_TRUE(written) << c.what;
        EXPECT_GT(ran_out_writing, 0) << c.what << ": the range cuts the memory only while the workbook is opened";
    }
}

// Memory running out while rows are inserted is told as such, naming the sheet: every row
// is parsed to move, which a sheet of many rows held a row at a time has no room for here.
TEST(WorkbookEdit, RunningOutOfMemoryWhileRowsAreInsertedIsToldAsSuch) {
    // The workbook is made before the budget is set, so that its 6,000 cells do not count against
    // it.
    const std::string bytes = [] {
        WorkbookEditor wb = WorkbookEditor::create();
        SheetEditor& s = wb.add_sheet("S");
        for (int row = 1; row <= 2000; ++row) {
            for (int column = 1; column <= 3; ++column) s.set_value(row, column, std::int64_t{row * column});
        }
        return wb.to_bytes();
    }();
    std::string failure;
    {
        // Some four times what reading the sheet a slice at a time takes; a quarter of what
        // its rows parsed at once take.
        const test::ParserMemoryBudget budget(512 << 10);
        WorkbookEditor wb = WorkbookEditor::from_package(Package::from_bytes(bytes, "book.xlsx"));
        // Reading the sheet stands outside the part that may fail. It must succeed in the 512 KiB,
        // so that the failure comes from the insertion.
        SheetEditor& s = wb.sheet_at(0);
        // The sheet has rows from 2 to 2000 below the insertion point, so nearly the whole sheet
        // has to move.
        failure = memory_failure([&] { s.insert_rows(2); });
    }
    EXPECT_EQ(failure, "book.xlsx: xl/worksheets/sheet1.xml: there is not enough memory to insert rows");
}

TEST(WorkbookEdit, CalculationChainGoesOnlyWhenFormulaCellsMove) {
    TempDir dir;
    const fs::path file = fixture_copy(dir);
    {
        Package pkg = Package::open(file);
        // The chain lists B8, a cell of the fixture that does hold a formula. It is added on the
        // package, with its content type and its relationship, as the fixture is used without one
        // elsewhere.
        pkg.set_part("xl/calcChain.xml",
                     R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                     R"(<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="B8" i="1"/></calcChain>)",
                     "application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml");
        pkg.add_relationship("xl/workbook.xml",
                             "http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain",
                             "calcChain.xml");
        pkg.save(file);
    }
    {
        // A12 is below the formulas and no row moves, so the chain still names the right cells and
        // may stay.
        WorkbookEditor wb = WorkbookEditor::open(file);
        wb.sheet("Data")->set_value(12, 1, std::string("no formula moves"));
        wb.save(file);
        const Package pkg = Package::open(file);
        EXPECT_TRUE(pkg.has_part("xl/calcChain.xml"));
        // The formulas are calculated again all the same, as a value changed.
        EXPECT_NE(pkg.part("xl/workbook.xml").find("fullCalcOnLoad=\"1\""), std::string::npos);
    }
    {
        // This block starts from the file the one before it saved, which still holds the chain.
        // The insertion moves the formula from B8 to B9, and a chain naming B8 would then be
        // wrong.
        WorkbookEditor wb = WorkbookEditor::open(file);
        wb.sheet("Data")->insert_rows(2);
        wb.save(file);
        const Package pkg = Package::open(file);
        EXPECT_FALSE(pkg.has_part("xl/calcChain.xml"));
        // An empty name means that no such relationship is left. If it stayed after the part had
        // gone, it would point at nothing, which the validation below would report.
        EXPECT_EQ(pkg.related_part("xl/workbook.xml",
                                   "http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain"),
                  "");
        EXPECT_TRUE(test::validate_package(file).empty()) << test::describe(test::validate_package(file));
    }
}

// When formulas move, the part the calculation chain's relationship names goes only
// when it is a calculation chain: a relationship of that type naming a sheet or the
// shared strings takes nothing with it.
TEST(WorkbookEdit, OnlyACalculationChainGoesWithTheCalculationChainsRelationship) {
    const std::string chain_rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain";
    struct Case {
        const char* what;
        const char* target;        // of the relationship, from xl/
        const char* content_type;  // of a calculation chain part added there; none when null
        bool removed;
        // With two relationships naming the chain, removing the part must take both along. The
        // check by relationship type below would otherwise still find the second.
        int relationships = 1;  // naming the part
    };
    for (const Case& c : {
             Case{"a calculation chain", "calcChain.xml",
                  "application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml", true},
             Case{"a calculation chain, its content type in lower case", "calcChain.xml",
                  "application/vnd.openxmlformats-officedocument.spreadsheetml.calcchain+xml", true},
             Case{"a calculation chain named by two relationships", "calcChain.xml",
                  "application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml", true, 2},
             Case{"the sheet whose rows move", "worksheets/sheet1.xml", nullptr, false},
             Case{"the shared strings", "sharedStrings.xml", nullptr, false},
         }) {
        TempDir dir;
        const fs::path file = fixture_copy(dir);
        const std::string part = "xl/" + std::string(c.target);
        {
            Package pkg = Package::open(file);
            // For the sheet and the shared strings no part is added. The relationship then names a
            // part that the workbook needs and that another relationship names as well.
            if (c.content_type) {
                pkg.set_part(part,
                             R"(<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                             R"(<c r="B8" i="1"/></calcChain>)",
                             c.content_type);
            }
            for (int i = 0; i < c.relationships; ++i) pkg.add_relationship("xl/workbook.xml", chain_rel, c.target);
            pkg.save(file);
        }
        {
            WorkbookEditor wb = WorkbookEditor::open(file);
            // Rows must move for the chain to be dropped at all. The insertion does so in each
            // case, also in those where nothing may be removed.
            wb.sheet("Data")->insert_rows(2);
            wb.save(file);
        }
        const Package pkg = Package::open(file);
        EXPECT_EQ(pkg.has_part(part), !c.removed) << c.what;
        // Where the part stays, the relationship that names it stays too, although its type does
        // not fit the part.
        EXPECT_EQ(pkg.related_part("xl/workbook.xml", chain_rel), c.removed ? "" : part) << c.what;
        const WorkbookReader back = WorkbookReader::open(file);
        // The values are read through a reader of the saved file. Had the sheet or the shared
        // strings gone with the relationship, neither "Name" nor the moved "a" could be read.
        EXPECT_EQ(back.sheet("Data")->value(1, 1), CellValue{std::string("Name")}) << c.what;
        EXPECT_EQ(back.sheet("Data")->value(3, 1), CellValue{std::string("a")}) << c.what;
        // C3 held B3*2 before the insertion and stands in C4 now, so the formulas were moved in
        // the cases that keep the part as well.
        EXPECT_EQ(WorkbookEditor::open(file).sheet("Data")->formula(4, 3), "B4*2") << c.what;
    }
}

TEST(WorkbookEdit, SharedFormulasStaySharedOnlyWhileTheyStillFollowOnePattern) {
    // A shared formula written the way Excel writes one: B2:B5 all read "A<row>*2", and
    // C2:C5 all read "$A$1".
    WorkbookEditor made = WorkbookEditor::create();
    made.add_sheet("S");
    Package pkg = Package::from_bytes(made.to_bytes(), "made.xlsx");
    std::string rows;
    // Column A holds the numbers 1 to 5. The first cell of each block, in row 2, holds the text
    // and the range; those below it hold just the number of the shared formula, "si".
    for (int r = 1; r <= 5; ++r) {
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r) + "</v></c>";
        if (r >= 2) {
            const bool first = r == 2;
            rows += "<c r=\"B" + std::to_string(r) + "\"><f t=\"shared\" si=\"0\"" +
                    std::string(first ? " ref=\"B2:B5\">A2*2" : ">") + "</f><v>0</v></c>";
            rows += "<c r=\"C" + std::to_string(r) + "\"><f t=\"shared\" si=\"1\"" +
                    std::string(first ? " ref=\"C2:C5\">$A$1" : ">") + "</f><v>0</v></c>";
        }
        rows += "</row>";
    }
    pkg.set_part("xl/worksheets/sheet1.xml",
                 R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" + rows +
                     "</sheetData></worksheet>");

    // `b_rows` are the rows in which the four cells of column B stand after the insertion, and
    // `b_after` the formulas they must read as, in the same order.
    struct Case { int insert_at; std::vector<int> b_rows; std::vector<std::string> b_after; };
    const Case cases[] = {
        {1, {3, 4, 5, 6}, {"A3*2", "A4*2", "A5*2", "A6*2"}},  // above: moves as one
        {4, {2, 3, 5, 6}, {"A2*2", "A3*2", "A5*2", "A6*2"}},  // inside: B4 and below follow their cells
        {9, {2, 3, 4, 5}, {"A2*2", "A3*2", "A4*2", "A5*2"}},  // below: nothing changes
    };
    for (const auto& c : cases) {
        // Each case starts from the same package, so the insertions do not add up.
        WorkbookEditor wb = WorkbookEditor::from_package(Package::from_bytes(pkg.to_bytes(), "shared.xlsx"));
        wb.sheet_at(0).insert_rows(c.insert_at);
        // The result is written and read again, so what counts is the formula another program
        // would find in the file, whether it is still shared or written out.
        WorkbookEditor back = WorkbookEditor::from_package(Package::from_bytes(wb.to_bytes(), "back.xlsx"));
        const std::string sheet = back.package().part("xl/worksheets/sheet1.xml");
        for (std::size_t k = 0; k < c.b_rows.size(); ++k) {
            const int r = c.b_rows[k];
            EXPECT_EQ(back.sheet_at(0).formula(r, 2), c.b_after[k])
                << "insert at " << c.insert_at << ", B" << r << "\n" << sheet;
            // The fixed reference follows its cell like any other: a row put in before row 1 makes
            // $A$1 into $A$2. Insertions at 4 and 9 lie below A1 and leave it.
            EXPECT_EQ(back.sheet_at(0).formula(r, 3), c.insert_at == 1 ? "$A$2" : "$A$1")
                << "insert at " << c.insert_at << ", C" << r << "\n" << sheet;
        }
    }
}

TEST(WorkbookEdit, RowsGoingThroughAFormulaBlockGrowASharedOneAndAreRefusedInAnArrayOne) {
    // B2:B5 share "A2*2" from B2; C3:C5 hold one array formula.
    std::string rows;
    // Three kinds of cells are mixed. Those of column B share a formula by its number, C3 holds
    // the array formula with its range, and C4 and C5 hold results alone, with nothing in them to
    // show that they belong to the array.
    for (int r = 1; r <= 6; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c>";
        if (r >= 2 && r <= 5) {
            rows += "<c r=\"B" + n + "\"><f t=\"shared\" si=\"0\"" + (r == 2 ? " ref=\"B2:B5\">A2*2" : ">") + "</f><v>" +
                    std::to_string(2 * r) + "</v></c>";
        }
        if (r == 3) rows += R"(<c r="C3"><f t="array" ref="C3:C5">A3:A5*10</f><v>30</v></c>)";
        if (r == 4 || r == 5) rows += "<c r=\"C" + n + "\"><v>" + std::to_string(10 * r) + "</v></c>";
        rows += "</row>";
    }
    const std::string bytes = one_sheet("<sheetData>" + rows + "</sheetData>").to_bytes();
    struct Case {
        int insert_at;
        const char* shared_ref;  // of the block's first cell, B2 or B3
        const char* array_ref;   // nullptr: refused
    };
    // A row put in at a block's first row lies above it and moves it; one put in further down, up
    // to its last row, goes through it. At 3 the array C3:C5 therefore moves to C4:C6, while the
    // shared block from B2 to B5 grows to B6. At 4 both are cut, and the array decides.
    const Case cases[] = {
        {1, "B3:B6", "C4:C6"},   // above both: they move
        {3, "B2:B6", "C4:C6"},   // through the shared block, above the array
        {4, "B2:B6", nullptr},   // through both
        {5, "B2:B6", nullptr},
        {6, "B2:B5", "C3:C5"},   // below both
    };
    TempDir dir;
    for (const auto& c : cases) {
        WorkbookEditor wb = WorkbookEditor::from_package(Package::from_bytes(bytes, "blocks.xlsx"));
        if (!c.array_ref) {
            // The message names the file, the part, the row asked for and the range of the array.
            // The shared block is cut as well in these cases, but it gives no reason to refuse.
            EXPECT_EQ(test::error_text<Error>([&] { wb.sheet_at(0).insert_rows(c.insert_at); }),
                      "blocks.xlsx: xl/worksheets/sheet1.xml: rows cannot be inserted at row " +
                          std::to_string(c.insert_at) + ", which goes through the array formula of C3:C5");
            // Compared with the bytes the editor was opened from. The shared formula must not have
            // been changed before the array was found.
            EXPECT_TRUE(same_parts(bytes, wb.to_bytes())) << "a refused insertion at " << c.insert_at;
            continue;
        }
        wb.sheet_at(0).insert_rows(c.insert_at);
        const fs::path file = dir / "blocks.xlsx";
        wb.save(file);
        EXPECT_TRUE(test::validate_package(file).empty()) << test::describe(test::validate_package(file));
        const Package saved = Package::open(file);
        auto doc = parse_xml(saved.part("xl/worksheets/sheet1.xml"), "sheet");
        std::map<std::string, std::string> refs;  // formula cell -> ref
        for (pugi::xml_node row : doc->document_element().child("sheetData").children()) {
            for (pugi::xml_node cell : row.children()) {
                // The condition takes only cells whose formula has a range, which are the first
                // cells of the blocks. Cells without a formula give an empty attribute and are
                // passed over.
                if (pugi::xml_attribute ref = cell.child("f").attribute("ref")) refs[cell.attribute("r").value()] = ref.value();
            }
        }
        // Where the first cells stand after the insertion. B2 moves to B3 for a row put in at 2 or
        // above, and C3 to C4 for one put in at 3 or above.
        const int first = c.insert_at <= 2 ? 3 : 2;
        const int array_first = c.insert_at <= 3 ? 4 : 3;
        EXPECT_EQ(refs["B" + std::to_string(first)], c.shared_ref) << "insert at " << c.insert_at;
        EXPECT_EQ(refs["C" + std::to_string(array_first)], c.array_ref) << "insert at " << c.insert_at;
        // The lookups above add an empty entry for a cell they do not find. A range left on the
        // wrong cell would therefore show up here as a third entry as well.
        EXPECT_EQ(refs.size(), 2u) << "insert at " << c.insert_at;
        // Every cell of the shared block still reads as its own row's formula.
        WorkbookEditor back = WorkbookEditor::open(file);
        for (int was = 2; was <= 5; ++was) {
            // The comparison adds 1 for a cell at or below the insertion point. For a row inserted
            // at 4, rows 2 and 3 stay and rows 4 and 5 become 5 and 6. The new row inside the
            // block is not looked at.
            const int r = was + (was >= c.insert_at);
            EXPECT_EQ(back.sheet_at(0).formula(r, 2), "A" + std::to_string(r) + "*2") << "insert at " << c.insert_at << ", B" << r;
        }
    }
}

TEST(WorkbookEdit, ACellSharingAFormulaGivesItAsItReadsThere) {
    // The first cell, B2, holds the text; the others of its block refer to it by "si".
    WorkbookEditor wb = WorkbookEditor::from_package(one_sheet(
        R"(<sheetData><row r="2"><c r="B2"><f t="shared" si="4" ref="B2:C3">A2*2+$A$1+A$1+SUM($A2:A9)</f><v>0</v></c>)"
        R"(<c r="C2"><f t="shared" si="4"/><v>0</v></c></row>)"
        R"(<row r="3"><c r="B3"><f t="shared" si="4"/><v>0</v></c><c r="C3"><f t="shared" si="4"/><v>0</v></c>)"
        R"(<c r="D3"><f>B3</f><v>0</v></c></row></sheetData>)"));
    struct Case { int row; int column; std::optional<std::string> formula; };
    // The shift is counted from B2, where the text stands. At C3, one right and one down, A2
    // becomes B3, A$1 becomes B$1, $A$1 stays, and $A2:A9 becomes $A3:B10. D3 is not in the block
    // and gives its own formula; A3 has none.
    const Case cases[] = {
        {2, 2, "A2*2+$A$1+A$1+SUM($A2:A9)"},  // the first cell
        {2, 3, "B2*2+$A$1+B$1+SUM($A2:B9)"},  // one column right
        {3, 2, "A3*2+$A$1+A$1+SUM($A3:A10)"}, // one row down
        {3, 3, "B3*2+$A$1+B$1+SUM($A3:B10)"},
        {3, 4, "B3"},                         // a formula of its own
        {3, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wb.sheet_at(0).formula(c.row, c.column), c.formula) << cell_name(c.row, c.column);
    }
}

TEST(WorkbookEdit, OverwritingTheFirstCellOfASharedFormulaKeepsTheOthers) {
    WorkbookEditor wb = WorkbookEditor::from_package(
        one_sheet(R"(<sheetData><row r="1"><c r="A1"><f t="shared" si="0" ref="A1:A3">B1+1</f><v>1</v></c></row>)"
                  R"(<row r="2"><c r="A2"><f t="shared" si="0"/><v>1</v></c></row>)"
                  R"(<row r="3"><c r="A3"><f t="shared" si="0"/><v>1</v></c></row></sheetData>)"));
    // A1 holds the only copy of the formula's text. It has to be handed on before the cell is
    // overwritten, or A2 and A3 would refer to a formula that is no longer there.
    wb.sheet_at(0).set_value(1, 1, std::string("now text"));
    EXPECT_EQ(wb.sheet_at(0).formula(1, 1), std::nullopt);
    // The formula is shifted to its cell: B1+1 in A1 reads as B2+1 one row down.
    EXPECT_EQ(wb.sheet_at(0).formula(2, 1), "B2+1");
    EXPECT_EQ(wb.sheet_at(0).formula(3, 1), "B3+1");
}

TEST(WorkbookEdit, AddAndRenameSheetsFixingEveryReference) {
    TempDir dir;
    const fs::path file = fixture_copy(dir);
    {
        WorkbookEditor wb = WorkbookEditor::open(file);
        // The position counts from 0, so the new sheet becomes the second, between the two of the
        // fixture, as the list of names below confirms.
        SheetEditor& added = wb.add_sheet("Roadmap B", 1);
        added.set_value(1, 1, std::string("fresh"));
        // The refusals stand between the real changes, and the list of names after them shows that
        // they left nothing behind.
        EXPECT_THROW(wb.add_sheet("ROADMAP b"), Error);
        wb.rename_sheet("Data", "My Data");
        // The name is taken since the rename just above. The check has to know the sheets by their
        // present names, whatever the letter case.
        EXPECT_THROW(wb.rename_sheet("Other", "my data"), Error);
        EXPECT_THROW(wb.rename_sheet("Missing", "X"), Error);
        EXPECT_EQ(wb.sheet_names(), (std::vector<std::string>{"My Data", "Roadmap B", "Other"}));
        // A renamed sheet is still edited through its new name.
        wb.sheet("My Data")->insert_rows(2);
        wb.save(file);
    }
    const Package pkg = Package::open(file);
    const std::string book = pkg.part("xl/workbook.xml");
    // A name with a space must be put in quotes in a formula. Data needed none, so the rename has
    // to add them.
    EXPECT_NE(book.find(">'My Data'!$B$9</definedName>"), std::string::npos) << book;
    EXPECT_NE(charts_of(pkg).find("<c:f>'My Data'!$B$3:$B$7</c:f>"), std::string::npos);
    std::set<std::string> ids;
    auto doc = parse_xml(book, "workbook");
    for (pugi::xml_node s : doc->document_element().child("sheets").children()) {
        // insert says whether the id was new. The added sheet must have been given a number that
        // neither of the others uses.
        EXPECT_TRUE(ids.insert(s.attribute("sheetId").value()).second) << "sheetId repeated";
    }
    EXPECT_TRUE(test::validate_package(file).empty()) << test::describe(test::validate_package(file));

    WorkbookEditor wb = WorkbookEditor::open(file);
    // Data!B4 went through the rename and the insertion and is now 'My Data'!B5, as read from the
    // file and not from the editor that changed it.
    EXPECT_EQ(wb.sheet("Other")->formula(1, 1), "'My Data'!B5");
    EXPECT_EQ(wb.sheet("Roadmap B")->value(1, 1), CellValue(std::string("fresh")));
    VELVANE_NEEDS_LINUX_TOOLS();
    const auto facts = test::openpyxl_facts(file);
    EXPECT_TRUE(facts.count("sheets|My Data|Roadmap B|Other"));
    EXPECT_TRUE(facts.count("value|Roadmap B|A1|str|\"fresh\""));
    const fs::path again = test::libreoffice_convert(file, "xlsx", dir / "lo");
    const WorkbookReader recalculated = WorkbookReader::open(again);
    EXPECT_EQ(recalculated.sheet_names(), (std::vector<std::string>{"My Data", "Roadmap B", "Other"}));
    EXPECT_EQ(recalculated.sheet("Other")->value(1, 1), CellValue(std::int64_t{3}));
}

TEST(WorkbookEdit, SheetNamesThatDifferOnlyInLetterCaseAreOneNameBeyondAsciiToo) {
    // Excel refuses a second sheet whose name differs only in case, accented and
    // non-Latin capitals included; a workbook holding two such names is damaged.
    struct Case { const char* existing; const char* other_case; };
    // The pairs cover plain ASCII, an accented Latin capital, Cyrillic, and Greek with accents.
    // Comparing ASCII letters alone would settle the first pair only.
    const Case cases[] = {{"Data", "DATA"}, {"Übersicht", "ÜBERSICHT"}, {"План", "план"}, {"Σχέδιο", "ΣΧΈΔΙΟ"}};
    for (const auto& c : cases) {
        WorkbookEditor wb = WorkbookEditor::create();
        wb.add_sheet(c.existing);
        wb.add_sheet("Spare");
        EXPECT_THROW(wb.add_sheet(c.other_case), Error) << c.other_case;
        EXPECT_THROW(wb.rename_sheet("Spare", c.other_case), Error) << c.other_case;
        // A null pointer would mean that no sheet was found. The assertion stops here, as the next
        // line uses the pointer.
        ASSERT_NE(wb.sheet_ignoring_case(c.other_case), nullptr) << c.other_case;
        EXPECT_EQ(wb.sheet_ignoring_case(c.other_case)->name(), c.existing);
        // A formula that spells the name in other letters still names the sheet.
        EXPECT_EQ(rename_sheet_in_formula(formula_sheet_name(c.other_case) + "!A1+1", c.existing, "New"), "New!A1+1");
    }
}

TEST(WorkbookEdit, LinksToPlacesInTheWorkbookFollowRenamedSheetsAndInsertedRows) {
    WorkbookEditor made = WorkbookEditor::create();
    made.add_sheet("Data");
    made.add_sheet("Links");
    Package pkg = Package::from_bytes(made.to_bytes(), "made.xlsx");
    // The links name their targets in a location attribute, not in a formula. One spells the
    // sheet's name plain, one in quotes, and the third names the sheet the links are on.
    pkg.set_part("xl/worksheets/sheet2.xml",
                 R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
                 R"(<row r="1"><c r="A1" t="inlineStr"><is><t>go</t></is></c></row></sheetData>)"
                 R"(<hyperlinks><hyperlink ref="A1" location="Data!A5" display="go"/>)"
                 R"(<hyperlink ref="A2" location="'Data'!B2:B9"/><hyperlink ref="A3" location="Links!C1"/>)"
                 R"(</hyperlinks></worksheet>)");
    WorkbookEditor wb = WorkbookEditor::from_package(std::move(pkg));
    wb.rename_sheet("Data", "My Data");
    // Two rows go in before row 3. A5 lies below and becomes A7. B2:B9 begins above and ends
    // below, so it grows to B2:B11. The link to Links!C1 must stay, as no row of that sheet moved.
    wb.sheet("My Data")->insert_rows(3, 2);
    const std::string links = wb.package().part("xl/worksheets/sheet2.xml");
    for (const char* expected : {R"(location="'My Data'!A7")", R"(location="'My Data'!B2:B11")", R"(location="Links!C1")"}) {
        EXPECT_NE(links.find(expected), std::string::npos) << expected << "\n" << links;
    }
}

TEST(WorkbookEdit, DeeplyNestedElementsOfAnotherProgramAreWalkedWithoutExhaustingTheStack) {
    // Elements we do not model may nest as deep as the writer likes; walking them for
    // formulas must not recurse once per level.
    WorkbookEditor made = WorkbookEditor::create();
    made.add_sheet("Data");
    Package pkg = Package::from_bytes(made.to_bytes(), "made.xlsx");
    // Deep enough that a function calling itself for each level would run out of stack. The
    // formula stands at the innermost level, so the walk has to go all the way down to find it.
    constexpr int kDepth = 300'000;
    std::string nested;
    for (int i = 0; i < kDepth; ++i) nested += "<x:n>";
    nested += "<x:f>Data!A1</x:f>";
    for (int i = 0; i < kDepth; ++i) nested += "</x:n>";
    pkg.set_part("xl/worksheets/sheet1.xml",
                 R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData/>)"
                 R"(<extLst><ext uri="{00000000-0000-0000-0000-000000000001}" xmlns:x="urn:other">)" +
                     nested + "</ext></extLst></worksheet>");
    WorkbookEditor wb = WorkbookEditor::from_package(std::move(pkg));
    // Both operations walk the elements for formulas. The rename turns Data!A1 into Plan!A1 and
    // the row put in at 1 turns that into Plan!A2, so the expected text needs both to have got
    // there.
    wb.rename_sheet("Data", "Plan");
    wb.sheet("Plan")->insert_rows(1);
    EXPECT_NE(wb.package().part("xl/worksheets/sheet1.xml").find("<x:f>Plan!A2</x:f>"), std::string::npos);
}

TEST(WorkbookEdit, DeeplyNestedElementsAreDroppedAndFreedOnTheStackOfAWindowsMainThread) {
    // Another program's elements may nest deeper than a stack can recurse. The editor
    // drops them when a repeated row gives their cell again, when a value replaces an
    // inline text and when an alignment replaces the one holding them, and frees what
    // keeps them, all on a 1 MiB stack.
    constexpr int kDepth = 200'000;
    std::string deep;
    for (int i = 0; i < kDepth; ++i) deep += "<x:n>";
    for (int i = 0; i < kDepth; ++i) deep += "</x:n>";
    // The prefix is bound on the ext element around the nesting. The form below has no such
    // element, so it binds the prefix on an outer element of its own.
    const std::string in_extension =
        R"(<extLst><ext uri="{00000000-0000-0000-0000-000000000001}" xmlns:x="urn:other">)" + deep + "</ext></extLst>";
    const std::string alone = R"(<x:n xmlns:x="urn:other">)" + deep + "</x:n>";
    Alignment left;
    left.horizontal = "left";
    CellStyle aligned;
    aligned.alignment = left;
    // `before` and `after` are the values of A1, which is not the cell that each edit writes.
    // `nesting_stays` tells whether some part of the saved file still holds the deep elements.
    struct Case {
        const char* what;
        std::string rows;
        std::string in_style;  // inside the alignment of the workbook's first cell style
        std::function<void(SheetEditor&)> edit;
        CellValue before;  // A1 as read from the file
        CellValue after;   // A1 after the edit
        bool nesting_stays;
    };
    // In the first case the later row 1 gives A1 again, so the value is 2 and the first cell goes
    // with what it held. In the third, the nesting stays although the cell gets another alignment,
    // as the old cell format remains in the list of styles. The last case drops nothing and checks
    // that the deep elements can be written out again.
    const Case cases[] = {
        {"a repeated row gives the cell again",
         R"(<row r="1"><c r="A1"><v>1</v>)" + in_extension + R"(</c></row><row r="1"><c r="A1"><v>2</v></c></row>)", "",
         [](SheetEditor& s) { s.set_value(2, 1, std::int64_t{5}); }, std::int64_t{2}, std::int64_t{2}, false},
        {"a value replaces an inline text",
         R"(<row r="1"><c r="A1" t="inlineStr"><is><t>old</t>)" + alone + "</is></c></row>", "",
         [](SheetEditor& s) { s.set_value(1, 1, std::int64_t{3}); }, std::string("old"), std::int64_t{3}, false},
        {"an alignment replaces the one holding them", R"(<row r="1"><c r="A1"><v>6</v></c></row>)", alone,
         [&](SheetEditor& s) { s.change_style(1, 1, aligned); }, std::int64_t{6}, std::int64_t{6}, true},
        {"another cell changes and the nesting stays",
         R"(<row r="1"><c r="A1"><v>4</v>)" + in_extension + "</c></row>", "",
         [](SheetEditor& s) { s.set_value(2, 1, std::int64_t{5}); }, std::int64_t{4}, std::int64_t{4}, true},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // The package, the reader and both editors are made inside the function, so they are also
        // destroyed on the small stack. Freeing a tree level by level could exhaust it just as
        // reading one could.
        test::run_with_stack(test::kWindowsMainStack, [&] {
            Package pkg = one_sheet("<sheetData>" + c.rows + "</sheetData>");
            if (!c.in_style.empty()) {
                std::string styles = pkg.part("xl/styles.xml");
                // The last cell format of a new workbook closes itself. It is rewritten with an
                // alignment inside that holds the deep elements. The search text ends with the
                // list's end tag, so no other format can match.
                const std::string plain = R"(xfId="0"/></cellXfs>)";
                const auto at = styles.find(plain);
                ASSERT_NE(at, std::string::npos) << styles;
                styles.replace(at, plain.size(), R"(xfId="0"><alignment vertical="top">)" + c.in_style +
                                                     "</alignment></xf></cellXfs>");
                pkg.set_part("xl/styles.xml", styles);
            }
            const std::string bytes = pkg.to_bytes();
            // The reader takes the same file, so the editor must too.
            const WorkbookReader reader = WorkbookReader::from_package(Package::from_bytes(bytes, "deep.xlsx"));
            EXPECT_EQ(reader.sheet_at(0).value(1, 1), c.before) << c.what;
            WorkbookEditor wb = WorkbookEditor::from_package(Package::from_bytes(bytes, "deep.xlsx"));
            c.edit(wb.sheet_at(0));
            const std::string saved = wb.to_bytes();
            WorkbookEditor back = WorkbookEditor::from_package(Package::from_bytes(saved, "back.xlsx"));
            // A1 is read from the edited workbook and from the saved one, as an error in writing
            // would not show in the first.
            EXPECT_EQ(wb.sheet_at(0).value(1, 1), c.after) << c.what;
            EXPECT_EQ(back.sheet_at(0).value(1, 1), c.after) << c.what;
            bool kept = false;
            // The deep elements may be in the sheet or in the styles, depending on the case, so
            // the parts are searched one after another.
            for (const auto& part : back.package().part_names()) kept |= back.package().part(part).find("<x:n") != std::string::npos;
            EXPECT_EQ(kept, c.nesting_stays) << c.what;
            if (!c.nesting_stays) {
                const fs::path file = dir / "deep.xlsx";
                write_file_atomically(file, saved);
                EXPECT_TRUE(test::validate_package(file).empty()) << c.what << test::describe(test::validate_package(file));
            }
        });
    }
}

TEST(WorkbookEdit, RowsThatWouldPushCellsOffTheSheetAreRefusedBeforeAnythingMoves) {
    WorkbookEditor made = WorkbookEditor::create();
    made.add_sheet("Data");
    made.add_sheet("Other");
    Package pkg = Package::from_bytes(made.to_bytes(), "made.xlsx");
    const std::string ns = R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    // The second row is the last a sheet can have. With a cell there, a single row inserted
    // anywhere above would push it to 1048577.
    pkg.set_part("xl/worksheets/sheet1.xml", ns + R"(<row r="3"><c r="B3"><v>7</v></c></row>)"
                                                  R"(<row r="1048576"><c r="A1048576"><v>1</v></c></row></sheetData></worksheet>)");
    pkg.set_part("xl/worksheets/sheet2.xml",
                 ns + R"(<row r="1"><c r="A1"><f>Data!B3*2</f><v>14</v></c></row></sheetData></worksheet>)");
    WorkbookEditor wb = WorkbookEditor::from_package(std::move(pkg));
    // The state is taken from the same editor before the attempts and compared with what it writes
    // after them.
    const std::string before = wb.to_bytes();
    EXPECT_THROW(wb.sheet("Data")->insert_rows(2), Error);
    // A count far beyond the height of a sheet has to be refused like a single row too many.
    EXPECT_THROW(wb.sheet("Data")->insert_rows(2, 2'000'000'000), Error);
    // The formula on the other sheet points below the insertion point. It would read Data!B4 if
    // the references had been changed before the refusal.
    EXPECT_EQ(wb.sheet("Other")->formula(1, 1), "Data!B3*2");
    EXPECT_TRUE(same_parts(before, wb.to_bytes())) << "the refused insertion changed the workbook";
    // Below the last cell there is nothing to push off.
    wb.sheet("Other")->insert_rows(5, kMaxRows - 5);
    EXPECT_EQ(wb.sheet("Other")->formula(1, 1), "Data!B3*2");
}

// A workbook whose sheet "Data" holds 1 to 8 in A1:A8 and the pivot table "Pivot" of
// them, placed by `location` (the element's attributes) with as many rows and page
// fields as `rows` and `page_fields` say.
std::string pivot_workbook(std::string_view location, int rows, int page_fields) {
    // A pivot table takes several parts that name one another: the sheet points to the table, the
    // table to the cache of its data, and the workbook lists that cache. A missing link would make
    // the file invalid, which the validation after each accepted insertion would report.
    constexpr std::string_view kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    constexpr std::string_view kRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    WorkbookEditor made = WorkbookEditor::create();
    made.add_sheet("Data");
    Package pkg = Package::from_bytes(made.to_bytes(), "made.xlsx");
    std::string cells;
    for (int r = 1; r <= 8; ++r) cells += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r) + "</v></c></row>";
    pkg.set_part("xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + std::string(kMain) + "\"><sheetData>" + cells + "</sheetData></worksheet>");
    pkg.set_part("xl/pivotCache/pivotCacheDefinition1.xml",
                 "<pivotCacheDefinition xmlns=\"" + std::string(kMain) + "\" refreshOnLoad=\"1\" recordCount=\"0\">"
                 "<cacheSource type=\"worksheet\"><worksheetSource ref=\"A1:A8\" sheet=\"Data\"/></cacheSource>"
                 "<cacheFields count=\"1\"><cacheField name=\"1\" numFmtId=\"0\"><sharedItems/></cacheField></cacheFields>"
                 "</pivotCacheDefinition>",
                 "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheDefinition+xml");
    // The id is chosen when the relationship is added. It is kept because the workbook's list of
    // caches has to name it.
    const std::string cache_id = pkg.add_relationship("xl/workbook.xml", std::string(kRels) + "/pivotCacheDefinition",
                                                      "pivotCache/pivotCacheDefinition1.xml");
    std::string workbook = pkg.part("xl/workbook.xml");
    // The last end tag in the part is the workbook's own, so the list becomes its last child.
    workbook.insert(workbook.rfind("</"), "<pivotCaches><pivotCache cacheId=\"1\" r:id=\"" + cache_id + "\"/></pivotCaches>");
    pkg.set_part("xl/workbook.xml", workbook);
    std::string items;
    for (int i = 0; i < rows; ++i) items += "<i/>";
    std::string pages;
    for (int i = 0; i < page_fields; ++i) pages += "<pageField fld=\"0\" hier=\"-1\"/>";
    // The cacheId is the one listed in the workbook above. The counts written for row items and
    // page fields match the elements made by the loops, so the table is consistent before any row
    // is inserted.
    pkg.set_part("xl/pivotTables/pivotTable1.xml",
                 "<pivotTableDefinition xmlns=\"" + std::string(kMain) + "\" name=\"Pivot\" cacheId=\"1\" dataCaption=\"Values\">"
                 "<location " + std::string(location) + "/>"
                 "<pivotFields count=\"1\"><pivotField" + (page_fields > 0 ? " axis=\"axisPage\"" : "") + " showAll=\"0\"/></pivotFields>"
                 "<rowItems count=\"" + std::to_string(rows) + "\">" + items + "</rowItems>" +
                 (page_fields > 0 ? "<pageFields count=\"" + std::to_string(page_fields) + "\">" + pages + "</pageFields>" : "") +
                 "</pivotTableDefinition>",
                 "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotTable+xml");
    // The target is given from the folder of the worksheets, so it has to go up one level first.
    pkg.add_relationship("xl/worksheets/sheet1.xml", std::string(kRels) + "/pivotTable", "../pivotTables/pivotTable1.xml");
    pkg.add_relationship("xl/pivotTables/pivotTable1.xml", std::string(kRels) + "/pivotCacheDefinition",
                         "../pivotCache/pivotCacheDefinition1.xml");
    return pkg.to_bytes();
}

// Inserts a row at each case's row into a pivot workbook's "Data": the pivot table's
// location afterwards, or, for a case without one, the refusal, which leaves the
// workbook as it was.
struct PivotCase {
    int at;
    const char* location;  // "" when the rows are refused
    const char* refusal;   // what follows "rows cannot be inserted at row N, "
};

void expect_pivot_insertions(const std::string& bytes, int rows, std::initializer_list<PivotCase> cases) {
    for (const PivotCase& c : cases) {
        SCOPED_TRACE(c.at);
        // Each case opens the same bytes anew, so that an insertion is not measured against rows
        // an earlier case added.
        WorkbookEditor wb = WorkbookEditor::from_package(Package::from_bytes(bytes, "pivot.xlsx"));
        if (*c.location == '\0') {
            const std::string before = wb.to_bytes();
            // The message is compared whole: the file, the part, the row and then the reason that
            // the case gives.
            EXPECT_EQ(test::error_text<Error>([&] { wb.sheet("Data")->insert_rows(c.at); }),
                      "pivot.xlsx: xl/worksheets/sheet1.xml: rows cannot be inserted at row " + std::to_string(c.at) +
                          ", " + c.refusal);
            EXPECT_TRUE(same_parts(before, wb.to_bytes())) << "the refused insertion changed the workbook";
            continue;
        }
        wb.sheet("Data")->insert_rows(c.at);
        TempDir dir;
        wb.save(dir / "pivot.xlsx");
        const Package saved = Package::open(dir / "pivot.xlsx");
        const auto pivot = saved.xml("xl/pivotTables/pivotTable1.xml");
        EXPECT_EQ(std::string(pivot->document_element().child("location").attribute("ref").value()), c.location);
        // The number of row items must not change in any accepted case. A location that had grown
        // alone would no longer match them.
        EXPECT_EQ(pivot->document_element().child("rowItems").attribute("count").as_int(), rows);
        EXPECT_TRUE(test::validate_package(dir / "pivot.xlsx").empty())
            << test::describe(test::validate_package(dir / "pivot.xlsx"));
    }
}

// A pivot table's location and its row items describe one another: rows above it move
// it whole, rows below leave it, and rows that would go through it are refused before
// anything moves, as Excel refuses them, rather than growing the location alone.
TEST(WorkbookEdit, RowsThroughAPivotTableAreRefusedAndRowsAboveMoveItWhole) {
    const std::string bytes =
        pivot_workbook(R"(ref="D3:E6" firstHeaderRow="1" firstDataRow="1" firstDataCol="1")", 4, 0);
    const char* through = "which goes through the pivot table \"Pivot\" at D3:E6";
    // The table stands in rows 3 to 6. A row at 3 goes in above its first row and moves it to
    // D4:E7, and one at 7 lies below it. Rows 4 and 6 are the first and the last at which an
    // insertion would cut it.
    expect_pivot_insertions(bytes, 4, {{3, "D4:E7", ""}, {7, "D3:E6", ""}, {4, "", through}, {6, "", through}});
}

// A pivot table's report filters stand above it, one row for each (rowPageCount), then
// a blank row: rows inserted anywhere between the first filter and the table's last row
// would part them, and are refused as rows through the table are.
TEST(WorkbookEdit, RowsBetweenAPivotTablesReportFiltersAndItsBodyAreRefused) {
    struct Case {
        const char* what;
        const char* location;
        int page_fields;
        std::initializer_list<PivotCase> insertions;
    };
    // The first row of the filters is counted back from the table: a table from row 3 with one row
    // of filters and a blank row has them from row 1, as 3 - 1 - 1 = 1. For the second, 5 - 1 - 2
    // = 2.
    const char* one = "which goes through the pivot table \"Pivot\" at D3:E5 with its report filters from row 1";
    const char* two = "which goes through the pivot table \"Pivot\" at D5:E7 with its report filters from row 2";
    // The second case has four filters but two rows of them, so taking the number of fields for
    // the number of rows would give a wrong start. Row 3 of the first case is the table's own
    // first row: without filters an insertion there moves the table, but here it would part it
    // from its filter.
    for (const Case& c : {
             Case{"one filter, in row 1",
                  R"(ref="D3:E5" firstHeaderRow="1" firstDataRow="1" firstDataCol="1" rowPageCount="1" colPageCount="1")", 1,
                  {{1, "D4:E6", ""}, {2, "", one}, {3, "", one}, {6, "D3:E5", ""}}},
             Case{"four filters, two rows of two, in rows 2 and 3",
                  R"(ref="D5:E7" firstHeaderRow="1" firstDataRow="1" firstDataCol="1" rowPageCount="2" colPageCount="2")", 4,
                  {{2, "D6:E8", ""}, {3, "", two}, {4, "", two}, {5, "", two}, {8, "D5:E7", ""}}},
         }) {
        SCOPED_TRACE(c.what);
        expect_pivot_insertions(pivot_workbook(c.location, 3, c.page_fields), 3, c.insertions);
    }
}

TEST(WorkbookEdit, TheEditorReadsEveryCellAsTheReaderDoes) {
    WorkbookEditor made = WorkbookEditor::create();
    made.add_sheet("S");
    CellStyle date_style;
    date_style.number_format = "yyyy-mm-dd";
    // The style is added before the workbook is written, so the styles part holds it, and its
    // index can be put into the cells as text.
    const std::string date = std::to_string(made.style(date_style));
    Package pkg = Package::from_bytes(made.to_bytes(), "made.xlsx");
    // The entries are the ends of a cell element, from its attributes or its content on. Some
    // probe the limits of numbers: 9007199254740993 is 2^53 + 1, which a double cannot hold, and
    // the one with 21 digits is too large for 64 bits. 45352 is 2024-03-01 counted in days, and
    // the .5 adds noon.
    const std::vector<std::string> cells = {
        R"(<v>7</v>)", R"(<v>-7.25</v>)", R"(<v> 12 </v>)", R"(<v>+3</v>)", R"(<v>1E3</v>)",
        R"(<v>123456789012345678901</v>)", R"(<v>9007199254740993</v>)", R"(t="d"><v>2024-03-01</v>)",
        R"(t="d"><v>2024-03-01T10:30:00</v>)", R"(t="b"><v>true</v>)", R"(t="e"><v>#N/A</v>)",
        R"(t="str"><v>a_x000D_b</v>)", R"(t="inlineStr"><is><t>in line</t></is>)",
        R"(s=")" + date + R"("><v>45352</v>)", R"(s=")" + date + R"("><v>45352.5</v>)",
    };
    std::string rows;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::string ref = "A" + std::to_string(i + 1);
        const std::string& c = cells[i];
        // Cells that carry attributes close their start tag themselves.
        const bool attributes = c.rfind("<", 0) != 0;
        // An entry that begins with an attribute gets a space before it and brings its own closing
        // bracket. The others have the start tag closed here.
        rows += "<row r=\"" + std::to_string(i + 1) + "\"><c r=\"" + ref + "\"" + (attributes ? " " : ">") + c + "</c></row>";
    }
    pkg.set_part("xl/worksheets/sheet1.xml",
                 R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" + rows +
                     "</sheetData></worksheet>");
    const std::string bytes = pkg.to_bytes();
    const WorkbookReader reader = WorkbookReader::from_package(Package::from_bytes(bytes, "read.xlsx"));
    WorkbookEditor editor = WorkbookEditor::from_package(Package::from_bytes(bytes, "edit.xlsx"));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const int row = static_cast<int>(i + 1);
        // The two are compared with each other and not with fixed values. What matters is that a
        // program using both gets one answer for a cell.
        EXPECT_EQ(editor.sheet_at(0).value(row, 1), reader.sheet_at(0).value(row, 1)) << cells[i];
    }
}

TEST(WorkbookEdit, TheEditorPlacesRowsAndCellsAsTheReaderDoesAndRefusesWhatItRefusesInItsWords) {
    struct Case {
        const char* what;
        std::string rows;
        bool refused;
    };
    // The first four are refused because something would lie past row 1048576 or past column XFD.
    // Note the fourth: a reference with dollar signs does not place its cell, so the cell comes
    // after XFD1. The others are unusual but can be placed, such as the row numbered 0, which
    // becomes row 2.
    const Case cases[] = {
        {"row numbers past the last row",
         R"(<row r="5"><c r="A5"><v>1</v></c></row><row r="1048577"><c><v>2</v></c></row><row r="1048578"/>)", true},
        {"a row without a number after the last row", R"(<row r="1048576"/><row><c><v>1</v></c></row>)", true},
        {"a cell without a reference after the last column", R"(<row r="1"><c r="XFD1"/><c><v>2</v></c></row>)", true},
        {"a fixed reference after the last column", R"(<row r="1"><c r="XFD1"/><c r="$A$1"><v>2</v></c></row>)", true},
        {"a fixed reference stands where it comes", R"(<row r="1"><c r="A1"><v>1</v></c><c r="$C$1"><v>2</v></c></row>)",
         false},
        {"a row numbered 0 follows the one before",
         R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="0"><c r="C2"><v>2</v></c></row>)", false},
        {"rows out of order, one given twice",
         R"(<row r="2"><c r="B2"><v>1</v></c></row><row r="1"><c r="A1"><v>2</v></c></row>)"
         R"(<row r="2"><c r="A2"><v>3</v></c><c r="C2"><v>4</v></c></row>)",
         false},
    };
    for (const auto& c : cases) {
        const std::string bytes = one_sheet("<sheetData>" + c.rows + "</sheetData>").to_bytes();
        // Both sides open the bytes under the same name, so that the messages can be compared as
        // whole texts. Asking for the sheet is part of what may fail.
        const std::string read_error = test::error_text<Error>(
            [&] { WorkbookReader::from_package(Package::from_bytes(bytes, "rows.xlsx")).sheet_at(0); });
        // Opening stands outside the check: the editor must accept a workbook with such a sheet
        // and refuse only once the sheet is asked for.
        WorkbookEditor editor = WorkbookEditor::from_package(Package::from_bytes(bytes, "rows.xlsx"));
        const std::string edit_error = test::error_text<Error>([&] { editor.sheet_at(0); });
        // error_text gives "(no error)" when nothing is thrown. The first check holds the reader
        // to the case, and the second holds the editor to the reader's words.
        EXPECT_EQ(read_error != "(no error)", c.refused) << c.what << ": " << read_error;
        EXPECT_EQ(edit_error, read_error) << c.what;
        if (c.refused) continue;
        const WorkbookReader reader = WorkbookReader::from_package(Package::from_bytes(bytes, "rows.xlsx"));
        // The accepted cases have their cells within A1:C3, so this covers them together with the
        // empty places around them.
        for (int row = 1; row <= 3; ++row) {
            for (int column = 1; column <= 3; ++column) {
                EXPECT_EQ(editor.sheet_at(0).value(row, column), reader.sheet_at(0).value(row, column))
                    << c.what << ": " << cell_name(row, column);
            }
        }
    }
}

TEST(WorkbookEdit, ASheetHeldARowAtATimeWritesWhatTheSheetHeldWholeWrites) {
    // The editor holds a sheet's rows as text, parsing one at a time, unless its sheetData
    // holds anything but rows in order; the element after the rows here makes it hold the
    // sheet whole. Both must read the same values and write the same parts.
    const std::string kRows =
        R"(<row r="1" spans="1:3" ht="15"><c r="A1" t="inlineStr"><is><t xml:space="preserve"> a &amp; &lt;b&gt; </t></is></c>)"
        R"(<c r="B1" s="0" odd="say &quot;x&quot;"><v>1.5</v></c><c r="C1" t="s"><v>0</v></c></row>)"
        R"(<row r="2"><c r="A2"><f t="shared" si="0" ref="A2:A4">B2+1</f><v>1</v></c><c r="B2" t="inlineStr"><is><t> </t></is></c></row>)"
        R"(<row r="3"><c r="A3"><f t="shared" si="0"/><v>1</v></c></row>)"
        R"(<row r="4" customFormat="1"><c r="A4"><f t="shared" si="0"/><v>1</v></c><c r="D4"/></row>)"
        R"(<row r="7"/>)";
    using Edit = std::function<void(SheetEditor&, std::string&)>;
    const auto set = [](int row, int column, CellValue v) {
        return Edit([=](SheetEditor& s, std::string&) { s.set_value(row, column, v); });
    };
    // The value, the formula and the style go in together, with "-" for a cell without a formula.
    // A difference in any one of them shows up in the text.
    const auto read = [](int row, int column) {
        return Edit([=](SheetEditor& s, std::string& seen) {
            seen += ::testing::PrintToString(s.value(row, column)) + "|" + s.formula(row, column).value_or("-") + "|" +
                    std::to_string(s.style_of(row, column)) + ";";
        });
    };
    const Edit extent = [](SheetEditor& s, std::string& seen) {
        seen += std::to_string(s.last_row()) + ":" + std::to_string(s.last_column()) + ";";
    };
    struct Case {
        const char* what;
        std::vector<Edit> edits;
    };
    // The order of the edits is the point. Going from one row to another and back makes the editor
    // put a changed row away and open it again, and a change lost on the way would show in the
    // reading or in the saved parts.
    const Case cases[] = {
        {"nothing changed", {read(1, 1), read(4, 1), read(1, 2), extent}},
        {"rows written in turn, each opened again after another",
         {set(2, 2, std::string("x & y")), read(1, 1), set(1, 3, 5.5), read(2, 2), set(1, 1, std::string(" lead")),
          set(2, 3, std::string("x & y")), read(1, 3), extent}},
        {"rows added before, between and after the others",
         {set(9, 1, std::int64_t{3}), set(5, 2, std::string("new")), read(4, 1), set(6, 1, true), extent}},
        {"an empty row, a row height and a style",
         {[](SheetEditor& s, std::string&) { s.set_row_height(8, 20); }, extent,
          [](SheetEditor& s, std::string&) { s.set_number_format(7, 2, "0.00"); }, extent, read(7, 2)}},
        {"a cell reading its shared formula, then the formula's first cell overwritten",
         {read(3, 1), set(1, 1, std::string("before")), set(2, 1, std::int64_t{9}), read(3, 1), read(4, 1),
          set(1, 2, std::string("after"))}},
        {"rows inserted after values were written",
         {set(3, 2, std::string("moved")), read(1, 1),
          [](SheetEditor& s, std::string&) { s.insert_rows(2, 2); }, read(5, 2), set(2, 1, std::string("in")),
          extent}},
    };
    for (const Case& c : cases) {
        std::string outputs[2];
        std::string seen[2];
        // The two rounds run the same edits on the same rows, first without the extra element and
        // then with it.
        for (int whole = 0; whole < 2; ++whole) {
            Package pkg = one_sheet(R"(<dimension ref="A1:D4"/><sheetData>)" + kRows + (whole ? "<extra/>" : "") +
                                    "</sheetData>");
            // The shared strings are put in by hand because the sheet made by one_sheet has no
            // text of its own, while C1 refers to item 0. The text "x & y" written by some of the
            // edits equals that item.
            pkg.set_part("xl/sharedStrings.xml",
                         R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="1" )"
                         R"(uniqueCount="1"><si><t>x &amp; y</t></si></sst>)",
                         "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml");
            pkg.add_relationship("xl/workbook.xml",
                                 "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings",
                                 "sharedStrings.xml");
            WorkbookEditor wb = WorkbookEditor::from_package(std::move(pkg));
            for (const Edit& edit : c.edits) edit(wb.sheet_at(0), seen[whole]);
            const Package& saved = wb.package();
            // The part names go into the text too, so a part that one way of holding the sheet
            // adds or leaves out is noticed.
            for (const std::string& name : saved.part_names()) outputs[whole] += name + "\n" + saved.part(name) + "\n";
        }
        // The element that forced the second way is the one difference expected. It is found and
        // its 8 characters are taken out before the comparison. If it were missing, the sheet
        // would have lost something it has to keep.
        const auto extra = outputs[1].find("<extra/>");
        ASSERT_NE(extra, std::string::npos) << c.what;
        outputs[1].erase(extra, 8);
        EXPECT_EQ(seen[0], seen[1]) << c.what;
        EXPECT_EQ(outputs[0], outputs[1]) << c.what;
    }
}

TEST(WorkbookEdit, RowsKeptAsWrittenPrintAsTheParsedSheetPrintsThem) {
    // Rows written as the printer writes them are kept as their text unparsed; any other
    // form must still come out as a parsed sheet prints it. Each sheet is saved with its
    // rows untouched (another row written: a sheet nothing changed is saved as it was
    // read), with a cell read first, and with a cell of its row written, and compared
    // with the same sheet held whole.
    // Each case but the first two holds one form that must not be kept as written.
    const std::pair<const char*, std::string> cases[] = {
        {"printed form",
         R"(<row r="1" spans="1:3" x14ac:dyDescent="0.25"><c r="A1" s="2" t="s"><v>0</v></c><c r="C1"/></row>)"
         R"(<row r="3"/>)"
         R"(<row r="4"><c r="B4" t="inlineStr"><is><t xml:space="preserve"> a b </t></is></c></row>)"},
        {"rows on lines of their own", "\n<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>\r\n  <row r=\"2\"/>\n"},
        {"spaces between cells", R"(<row r="1"><c r="A1"><v>1</v></c> <c r="B1"><v>2</v></c></row>)"},
        {"spaces before a value", R"(<row r="1"><c r="A1"> <v>1</v></c></row>)"},
        {"a text of spaces alone", R"(<row r="1"><c r="A1" t="inlineStr"><is><t> </t></is></c></row>)"},
        {"an empty cell with an end tag", R"(<row r="1"><c r="A1"></c></row>)"},
        {"an empty value with an end tag", R"(<row r="1"><c r="A1"><v></v></c></row>)"},
        {"an empty row with an end tag", R"(<row r="1"></row>)"},
        {"single quotes", R"(<row r='1'><c r="A1"><v>1</v></c></row>)"},
        {"spaced attributes", R"(<row r="1"><c r="A1"  s = "1"><v>1</v></c></row>)"},
        {"a tab between attributes", "<row r=\"1\"><c r=\"A1\"\ts=\"1\"><v>1</v></c></row>"},
        {"an escaped ampersand", R"(<row r="1"><c r="A1" t="str"><v>a &amp; b</v></c></row>)"},
        {"a greater-than sign in text", R"(<row r="1"><c r="A1" t="str"><v>a>b</v></c></row>)"},
        {"quotes in text", R"(<row r="1"><c r="A1" t="str"><v>"a" 'b'</v></c></row>)"},
        {"a greater-than sign in a value", R"(<row r="1"><c r="A1" x="a>b"><v>1</v></c></row>)"},
        {"a tab in text", "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>a\tb</v></c></row>"},
        {"a line end in text", "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>a\r\nb</v></c></row>"},
        {"a line end in a value", "<row r=\"1\"><c r=\"A1\" x=\"1\n2\"><v>1</v></c></row>"},
        {"a row number with a leading zero", R"(<row r="01"><c r="A1"><v>1</v></c></row>)"},
        {"a row without a number", R"(<row><c r="A1"><v>1</v></c></row>)"},
        {"a reference in small letters", R"(<row r="1"><c r="a1"><v>1</v></c></row>)"},
        {"a fixed reference", R"(<row r="1"><c r="$A$1"><v>1</v></c></row>)"},
        {"a cell without a reference", R"(<row r="1"><c r="A1"><v>1</v></c><c><v>2</v></c></row>)"},
        {"a cell naming another row", R"(<row r="1"><c r="A2"><v>1</v></c></row>)"},
        {"cells out of order", R"(<row r="1"><c r="B1"><v>1</v></c><c r="A1"><v>2</v></c></row>)"},
        {"a cell given twice", R"(<row r="1"><c r="A1"><v>1</v></c><c r="A1"><v>2</v></c></row>)"},
        {"rows out of order", R"(<row r="2"><c r="A2"><v>1</v></c></row><row r="1"><c r="A1"><v>2</v></c></row>)"},
        {"a row given twice", R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="1"><c r="B1"><v>2</v></c></row>)"},
        {"a comment in a row", R"(<row r="1"><!--n--><c r="A1"><v>1</v></c></row>)"},
        {"an instruction in a cell", R"(<row r="1"><c r="A1"><?pi x?><v>1</v></c></row>)"},
        {"character data", R"(<row r="1"><c r="A1"><v><![CDATA[2]]></v></c></row>)"},
        {"text in a row", R"(<row r="1">t<c r="A1"><v>1</v></c></row>)"},
        {"another element in a row", R"(<row r="1"><c r="A1"><v>1</v></c><extLst><ext/></extLst></row>)"},
    };
    using Edit = std::function<void(SheetEditor&)>;
    // The three edits leave the row in question in three states: not looked at, read but not
    // changed, and changed itself. Row 9 is below the rows of the cases, so writing it saves the
    // sheet without touching them.
    const std::pair<const char*, Edit> edits[] = {
        {"another row written", [](SheetEditor& s) { s.set_value(9, 1, std::int64_t{7}); }},
        {"a cell read, another row written",
         [](SheetEditor& s) {
             (void)s.value(1, 1);
             s.set_value(9, 1, std::int64_t{7});
         }},
        {"the row written", [](SheetEditor& s) { s.set_value(1, 2, std::int64_t{7}); }},
    };
    for (const auto& [what, rows] : cases) {
        for (const auto& [how, edit] : edits) {
            std::string outputs[2];
            std::vector<CellValue> seen[2];
            for (int whole = 0; whole < 2; ++whole) {
                WorkbookEditor wb = WorkbookEditor::from_package(
                    one_sheet("<sheetData>" + rows + (whole ? "<extra/>" : "") + "</sheetData>"));
                SheetEditor& sheet = wb.sheet_at(0);
                edit(sheet);
                // The grid covers the cells of the cases, which lie in rows 1 to 4. It is read
                // after the edit and before the parts are taken, so reading must not change what
                // is written either.
                for (int r = 1; r <= 4; ++r) {
                    for (int c = 1; c <= 5; ++c) seen[whole].push_back(sheet.value(r, c));
                }
                const Package& saved = wb.package();
                for (const std::string& name : saved.part_names()) {
                    outputs[whole] += name + "\n" + saved.part(name) + "\n";
                }
            }
            const auto extra = outputs[1].find("<extra/>");
            ASSERT_NE(extra, std::string::npos) << what << ", " << how;
            // As in the test before, the marker element is taken out so that the rest can be
            // compared byte for byte.
            outputs[1].erase(extra, 8);
            EXPECT_TRUE(seen[0] == seen[1]) << what << ", " << how;
            EXPECT_EQ(outputs[0], outputs[1]) << what << ", " << how;
        }
    }
}

// Only SpreadsheetML's elements are rows, cells and values: an element of another
// namespace that shares a name is neither read nor written into, whatever prefix it
// takes, and is kept as it was.
TEST(WorkbookEdit, ElementsOfAnotherNamespaceAreNotTakenForRowsCellsOrValues) {
    struct Case {
        const char* what;
        std::string inside;   // the worksheet's content
        std::string foreign;  // the other namespace's element, which must stay as written
    };
    // The four differ in how they leave the main namespace: by a prefix on the row, by a new
    // default namespace that keeps the plain names, by a prefix on the value alone, and by a
    // sheetData whose inner elements are SpreadsheetML's but stand in a foreign parent.
    const std::string other_row = R"(<foo:row xmlns:foo="urn:other" r="1"><foo:c r="A1"><foo:v>9</foo:v></foo:c></foo:row>)";
    const std::string other_cell = R"(<c xmlns="urn:other" r="A1"><v>9</v></c>)";
    const std::string other_value = R"(<foo:v xmlns:foo="urn:other">9</foo:v>)";
    const std::string other_data = R"(<foo:sheetData xmlns:foo="urn:other"><row r="1"><c r="A1"><v>9</v></c></row></foo:sheetData>)";
    for (const Case& c : {
             Case{"a row of another namespace", "<sheetData>" + other_row + "</sheetData>", other_row},
             Case{"a cell that binds the default namespace anew", R"(<sheetData><row r="1">)" + other_cell + "</row></sheetData>",
                  other_cell},
             Case{"a value of another namespace", R"(<sheetData><row r="1"><c r="A1">)" + other_value + "</c></row></sheetData>",
                  other_value},
             Case{"a sheetData of another namespace before the sheet's own", other_data + "<sheetData/>", other_data},
         }) {
        const std::string bytes = one_sheet(c.inside).to_bytes();
        const WorkbookReader before = WorkbookReader::from_package(Package::from_bytes(bytes, "t.xlsx"));
        // The foreign elements hold a 9 that looks like the value of A1. Reading it would mean
        // that the local name alone had been compared.
        EXPECT_EQ(before.sheet("S")->value(1, 1), CellValue{}) << c.what;
        WorkbookEditor editor = WorkbookEditor::from_package(Package::from_bytes(bytes, "t.xlsx"));
        EXPECT_EQ(editor.sheet("S")->value(1, 1), CellValue{}) << c.what;
        // The value is written to the very cell the foreign element seems to give. It must go into
        // a new or existing element of the sheet's own, leaving the other one beside it.
        editor.sheet("S")->set_value(1, 1, std::string("new"));
        const std::string saved = editor.to_bytes();
        const Package after = Package::from_bytes(saved, "t.xlsx");
        // The foreign element is searched for as it was written, including its namespace
        // declaration.
        EXPECT_NE(after.part("xl/worksheets/sheet1.xml").find(c.foreign), std::string::npos)
            << c.what << ": " << after.part("xl/worksheets/sheet1.xml");
        const WorkbookReader read = WorkbookReader::from_package(Package::from_bytes(saved, "t.xlsx"));
        EXPECT_EQ(read.sheet("S")->value(1, 1), CellValue{std::string("new")}) << c.what;
    }
}

TEST(WorkbookEdit, ColumnWidthSplitsARangeOfColumnsKeepingItsOtherSettings) {
    WorkbookEditor made = WorkbookEditor::create();
    made.add_sheet("S");
    Package pkg = Package::from_bytes(made.to_bytes(), "made.xlsx");
    pkg.set_part("xl/worksheets/sheet1.xml",
                 R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><cols>)"
                 R"(<col min="1" max="5" width="9" customWidth="1" style="0"/><col min="8" max="8" width="4"/>)"
                 R"(</cols><sheetData/></worksheet>)");
    WorkbookEditor wb = WorkbookEditor::from_package(std::move(pkg));
    SheetEditor& s = wb.sheet_at(0);
    // The first entry covers columns 1 to 5. Setting column 3 splits it into 1-2, 3 and 4-5, and
    // setting column 5 then splits the last of these into 4 and 5. Column 7 has no entry and gets
    // one before that of column 8, which is simply changed.
    s.set_column_width(3, 20);
    s.set_column_width(5, 21);
    s.set_column_width(7, 22);
    s.set_column_width(8, 23);
    auto doc = parse_xml(wb.package().part("xl/worksheets/sheet1.xml"), "sheet");
    std::vector<std::string> cols;
    for (pugi::xml_node c : doc->document_element().child("cols").children()) {
        // An "s" marks an entry that still has its style attribute. The pieces of the split range
        // must have kept it, and the new entry for column 7 must not have gained one.
        cols.push_back(std::string(c.attribute("min").value()) + "-" + c.attribute("max").value() + ":" +
                       c.attribute("width").value() + (c.attribute("style") ? "s" : ""));
    }
    EXPECT_EQ(cols, (std::vector<std::string>{"1-2:9s", "3-3:20s", "4-4:9s", "5-5:21s", "7-7:22", "8-8:23"}));
}

TEST(WorkbookSave, ReadOnlyFolderFailsAsUnwritableAndLeavesTheFile) {
    TempDir dir;
    const fs::path folder = dir / "locked";
    fs::create_directories(folder);
    // The fixture is made outside the folder to be locked and then copied in, so that the folder
    // holds one file when its entries are counted.
    const fs::path file = fixture_copy(dir);
    const fs::path target = folder / "book.xlsx";
    fs::copy_file(file, target);
    const std::string original = read_file(target);

    // The workbook is opened and changed while the folder can still be written, so the one thing
    // left to fail is the save.
    WorkbookEditor wb = WorkbookEditor::open(target);
    wb.sheet("Data")->set_value(1, 1, std::string("changed"));
#ifdef _WIN32
    GTEST_SKIP() << "a folder's write permission is a POSIX mode";
#else
    // Mode 0555 leaves the folder readable but lets no entry be made or replaced in it. The
    // permission is given back right after the attempt, as the temporary folder has to be removed
    // at the end.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    EXPECT_THROW(wb.save(target), UnwritableTargetError);
    ::chmod(folder.c_str(), 0755);
#endif
    // Both checks matter: the old file still has its bytes, and nothing but that file is in the
    // folder.
    EXPECT_EQ(read_file(target), original);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 1u) << "a temporary file was left behind";
}

// Memory running out while the workbook is written is told as such, naming the workbook,
// whichever way it is written; the file saved over stays as it was, no temporary file is
// left, and the workbook is saved whole once there is memory enough.
TEST(WorkbookSave, RunningOutOfMemoryIsToldAsSuchAndLeavesTheFile) {
    if (!test::kAllocationLimitHolds) GTEST_SKIP() << "the sanitizer's allocator cannot be replaced";
    TempDir dir;
    const fs::path file = dir / "book.xlsx";
    {
        WorkbookEditor wb = WorkbookEditor::create();
        SheetEditor& s = wb.add_sheet("S");
        for (int row = 1; row <= 20000; ++row) s.set_value(row, 1, std::int64_t{row});
        wb.save(file);
    }
    // Read before the limit is set, as the bytes the file must still have after the failed save.
    const std::string original = read_file(file);
    WorkbookEditor wb = WorkbookEditor::open(file);
    // Without a change there would be less to write. The new value makes the editor build the
    // large part again, which cannot be done in the 64 KiB allowed below.
    wb.sheet_at(0).set_value(1, 2, std::int64_t{7});  // the sheet's part, some 600 KB, is written again
    struct Case {
        const char* what;
        std::function<void()> write;
    };
    // The three use the same editor one after another, so each failure must leave it fit for the
    // next attempt and for the save at the end.
    const Case cases[] = {
        {"saved", [&] { wb.save(file); }},
        {"made into bytes", [&] { (void)wb.to_bytes(); }},
        {"made into its package", [&] { (void)wb.package(); }},
    };
    for (const Case& c : cases) {
        std::string failure;
        {
            // The limit covers the attempt alone and ends before the result is compared, since the
            // test's own checks need memory too.
            const test::AllocationLimit limit(64 << 10);
            failure = memory_failure(c.write);
        }
        EXPECT_EQ(failure, "book.xlsx: there is not enough memory to write the workbook") << c.what;
    }
    EXPECT_EQ(read_file(file), original);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1u) << "a temporary file was left behind";
    // The same editor now saves without a limit. The change is there, and so is the last of the
    // 20,000 rows, so the failed attempts lost nothing.
    wb.save(file);
    EXPECT_EQ(WorkbookReader::open(file).sheet_at(0).value(1, 2), CellValue(std::int64_t{7}));
    EXPECT_EQ(WorkbookReader::open(file).sheet_at(0).value(20000, 1), CellValue(std::int64_t{20000}));
}

TEST(WorkbookEdit, ValuesAndStylesOfExistingCellsReadAndChange) {
    TempDir dir;
    const fs::path file = fixture_copy(dir);
    WorkbookEditor wb = WorkbookEditor::open(file);
    SheetEditor& data = *wb.sheet_ignoring_case("DATA");
    EXPECT_EQ(data.value(2, 1), CellValue(std::string("a")));
    EXPECT_EQ(data.value(8, 3), CellValue(std::int64_t{2}));  // a formula gives its cached value
    // The extent is that of the fixture, up to F8. It is checked before the test writes to rows 10
    // and 11.
    EXPECT_EQ(data.last_row(), 8);
    EXPECT_EQ(data.last_column(), 6);
    // A date written into a cell without a date format gets one; an existing format stays.
    data.set_value(10, 1, Date{std::chrono::year{2024}, std::chrono::March, std::chrono::day{1}});
    EXPECT_TRUE(wb.styles().is_date_style(data.style_of(10, 1)));
    data.set_number_format(11, 1, "dd.mm.yyyy");
    data.set_value(11, 1, Date{std::chrono::year{2024}, std::chrono::March, std::chrono::day{2}});
    EXPECT_EQ(wb.styles().number_format_code(data.style_of(11, 1)), "dd.mm.yyyy");
    // A fill change keeps the cell's font and its other parts.
    const int before = data.style_of(1, 1);
    data.set_fill(1, 1, Fill{"FFC7CE"});
    EXPECT_NE(data.style_of(1, 1), before);
    wb.save(file);
    VELVANE_NEEDS_LINUX_TOOLS();
    const auto facts = test::openpyxl_facts(file);
    // The function after the check lists the facts found. It is called only when the check fails,
    // so a passing run does not build the text.
    EXPECT_TRUE(facts.count("value|Data|A10|datetime|\"2024-03-01T00:00:00\"")) << [&] {
        std::string all;
        for (const auto& f : facts) all += f + "\n";
        return all;
    }();
    EXPECT_TRUE(facts.count("numfmt|Data|A11|dd.mm.yyyy"));
    EXPECT_TRUE(facts.count("fill|Data|A1|solid|FFFFC7CE"));
    // A second copy of the fixture, saved under another name and not edited, gives the state to
    // compare with.
    const auto old_facts = test::openpyxl_facts(fixture_copy(dir, "original.xlsx"));
    // The bar at the end of each prefix keeps A1 apart from A10 and A11, which the test has
    // written to and which would match otherwise.
    for (const char* kind : {"font|Data|A1|", "border|Data|A1|", "numfmt|Data|A1|", "align|Data|A1|"}) {
        auto line_of = [&](const std::set<std::string>& all) {
            for (const auto& f : all) {
                if (f.rfind(kind, 0) == 0) return f;
            }
            // No fact of the kind gives an empty text. The comparison then holds only if both
            // files lack it.
            return std::string();
        };
        EXPECT_EQ(line_of(facts), line_of(old_facts)) << "a fill change altered " << kind;
    }
}

}  // namespace workbook_editor_test
}  // namespace velvane::ooxml
