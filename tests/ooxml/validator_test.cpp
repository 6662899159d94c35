// The package validator guards every file the tests write, so it must itself catch
// the faults it is there for.
#include "ooxml/package.h"
#include "support/ooxml_validator.h"
#include "support/paths.h"

#include <gtest/gtest.h>

namespace velvane::test {
namespace validator_test {

// Both the workbook element and the worksheets of the tests use this as their default namespace,
// so their unprefixed elements are SpreadsheetML's.
constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// `sheet_xml` is stored as given, so the caller decides whether the package is valid. The rest is
// the least a workbook needs: a content type for each part, a relationship from the package to the
// workbook, and one from the workbook to its sheet.
ooxml::Package minimal_workbook(const std::string& sheet_xml) {
    ooxml::Package pkg;
    pkg.set_default_content_type("rels", "application/vnd.openxmlformats-package.relationships+xml");
    pkg.set_default_content_type("xml", "application/xml");
    pkg.set_part("xl/workbook.xml",
                 std::string(R"(<workbook xmlns=")") + kMainNs +
                     R"(" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="A" sheetId="1" r:id="rId1"/></sheets></workbook>)",
                 "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
    pkg.set_part("xl/worksheets/sheet1.xml", sheet_xml,
                 "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
    pkg.add_relationship("", ooxml::reltype::kOfficeDocument, "xl/workbook.xml");
    // The target is relative to the source part's folder, so it names xl/worksheets/sheet1.xml.
    // Being the workbook's first relationship, it must get the id rId1 that the sheet element
    // above already spells out.
    pkg.add_relationship("xl/workbook.xml",
                         "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet",
                         "worksheets/sheet1.xml");
    return pkg;
}

TEST(PackageValidator, AcceptsAValidWorkbookWithMarkupCompatibility) {
    TempDir dir;
    // The row carries an attribute from a namespace that mc:Ignorable lists. A validator that held
    // it against the main schema alone would report a problem here.
    const std::string sheet =
        std::string(R"(<worksheet xmlns=")") + kMainNs +
        R"(" xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac" mc:Ignorable="x14ac"><sheetData><row r="1" x14ac:dyDescent="0.25"><c r="A1" t="inlineStr"><is><t xml:space="preserve"> a </t></is></c></row></sheetData></worksheet>)";
    minimal_workbook(sheet).save(dir / "ok.xlsx");
    const auto problems = validate_package(dir / "ok.xlsx");
    EXPECT_TRUE(problems.empty()) << describe(problems);
}

TEST(PackageValidator, CatchesSchemaOrderMissingTargetsAndDanglingIds) {
    TempDir dir;
    // cols after sheetData is out of schema order.
    const std::string sheet = std::string(R"(<worksheet xmlns=")") + kMainNs +
                              R"("><sheetData/><cols><col min="1" max="1" width="9"/></cols></worksheet>)";
    ooxml::Package pkg = minimal_workbook(sheet);
    // The relationship is added without its part, so its target does not exist.
    pkg.add_relationship("xl/workbook.xml", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles",
                         "styles.xml");
    // No default is set for "bin" and no content type is passed, which leaves the part without
    // one.
    pkg.set_part("docProps/orphan.bin", "x");
    std::string workbook = pkg.part("xl/workbook.xml");
    // Just the sheet element's r:id changes. The relationship keeps the id rId1, so rId9 names
    // nothing.
    workbook.replace(workbook.find("rId1"), 4, "rId9");
    pkg.set_part("xl/workbook.xml", workbook);
    pkg.save(dir / "bad.xlsx");

    const std::string all = describe(validate_package(dir / "bad.xlsx"));
    // Four faults go into one file, and each must be reported despite the others. For the schema
    // fault only the part's name is looked for, not the wording.
    EXPECT_NE(all.find("xl/worksheets/sheet1.xml"), std::string::npos) << all;
    EXPECT_NE(all.find("missing part xl/styles.xml"), std::string::npos) << all;
    EXPECT_NE(all.find("docProps/orphan.bin: has no content type"), std::string::npos) << all;
    EXPECT_NE(all.find("rId9"), std::string::npos) << all;
}

}  // namespace validator_test
}  // namespace velvane::test
