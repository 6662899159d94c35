#include "ooxml/error.h"
#include "ooxml/package.h"

#include <gtest/gtest.h>

namespace velvane::ooxml {
namespace {

TEST(PackageTargets, ResolveAgainstTheSourcePart) {
    struct Case { const char* source; const char* target; const char* expected; };
    const Case cases[] = {
        {"xl/workbook.xml", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"xl/worksheets/sheet1.xml", "../drawings/drawing1.xml", "xl/drawings/drawing1.xml"},
        {"xl/workbook.xml", "/xl/styles.xml", "xl/styles.xml"},
        {"", "xl/workbook.xml", "xl/workbook.xml"},
        {"ppt/slides/slide1.xml", "./../slideLayouts/slideLayout7.xml", "ppt/slideLayouts/slideLayout7.xml"},
        {"xl/workbook.xml", "../../outside.xml", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Package::resolve_target(c.source, c.target), c.expected) << c.source << " -> " << c.target;
    }
    EXPECT_EQ(Package::rels_part_name(""), "_rels/.rels");
    EXPECT_EQ(Package::rels_part_name("xl/workbook.xml"), "xl/_rels/workbook.xml.rels");
}

TEST(PackageRoundTrip, PartsContentTypesAndRelationshipsSurviveASave) {
    Package pkg;
    pkg.set_display_name("t.xlsx");
    pkg.set_default_content_type("xml", "application/xml");
    pkg.set_part("xl/workbook.xml", "<workbook/>", "application/vnd.test.main+xml");
    const std::string id = pkg.add_relationship("", reltype::kOfficeDocument, "xl/workbook.xml");
    EXPECT_EQ(id, "rId1");
    EXPECT_EQ(pkg.add_relationship("", reltype::kHyperlink, "https://example.com/?a=1&b=2", true), "rId2");

    Package back = Package::from_bytes(pkg.to_bytes(), "t.xlsx");
    EXPECT_EQ(back.part("/xl/workbook.xml"), "<workbook/>");
    EXPECT_EQ(back.content_type("xl/workbook.xml"), "application/vnd.test.main+xml");
    EXPECT_EQ(back.content_type("docProps/other.xml"), "application/xml");
    EXPECT_EQ(back.related_part("", reltype::kOfficeDocument), "xl/workbook.xml");
    const auto rels = back.relationships("");
    ASSERT_EQ(rels.size(), 2u);
    EXPECT_TRUE(rels[1].external);
    EXPECT_EQ(rels[1].target, "https://example.com/?a=1&b=2");
}

TEST(PackageErrors, BadInputNamesTheFile) {
    try {
        Package::from_bytes("this is not a zip file at all", "plan.xlsx");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("plan.xlsx: "), std::string::npos) << e.what();
    }
    Package pkg;
    pkg.set_part("a.xml", "<a/>");
    std::string bytes = pkg.to_bytes();
    EXPECT_THROW(Package::from_bytes(bytes.substr(0, bytes.size() / 2), "half.xlsx"), Error);
}

}  // namespace
}  // namespace velvane::ooxml
