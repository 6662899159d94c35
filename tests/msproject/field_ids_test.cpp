/*
 * Checks the two-way mapping between Text field names and field ids, which starts from a fixed
 * base table and is overridden by the definitions found in a plan. Plans are parsed from fixtures
 * or from a file written on the spot, and the resulting map is compared with the base table or
 * probed entry by entry, along with the lines logged while building it. After an override the two
 * directions need not mirror each other, since an old id can still lead to its name. The remaining
 * tests cover the offset fields derived from a tag field and the list of field names.
 */
#include "msproject/field_ids.h"
#include "msproject/text_fields.h"
#include "msproject/xml_reader.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace velvane::msproject {
namespace field_ids_test {

struct Mapped {
    FieldIdMap map;
    std::vector<std::string> lines;
};

Mapped map_of(const std::string& fixture) {
    const ParsedPlan plan = parse_xml(test::fixture("msproject/" + fixture), {}, tmpl::LocaleDates::fallback());
    Mapped m;
    // Each line is copied into a string, so it outlives the view handed to the callback.
    m.map = build_field_id_map(plan.root(), [&](std::string_view l) { m.lines.emplace_back(l); });
    return m;
}

FieldIdMap base_map() {
    FieldIdMap map;
    // emplace keeps the first entry on a duplicate key, so two names sharing an id would leave
    // id_to_name with fewer than 30 entries. The size check in the next test relies on this.
    for (const auto& [name, id] : TEXT_FIELD_IDS_BASE) {
        map.name_to_id.emplace(name, id);
        map.id_to_name.emplace(id, name);
    }
    return map;
}

TEST(FieldIds, BaseTableHoldsProjectsOwnTextFieldIds) {
    // The samples sit on both sides of the breaks in the numbering: ids rise by 3 from Text1 to
    // Text6, while Text11 to Text30 span only 19, so no single step fits them all.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Text1", "188743731"}, {"Text2", "188743734"},  {"Text3", "188743737"},  {"Text4", "188743740"},
        {"Text5", "188743743"}, {"Text6", "188743746"},  {"Text10", "188743750"}, {"Text11", "188743997"},
        {"Text30", "188744016"},
    };
    for (const auto& [name, id] : cases) EXPECT_EQ(base_field_id(name), id) << name;
    EXPECT_EQ(base_field_id("text1"), std::nullopt) << "names are case-sensitive";
    EXPECT_EQ(base_field_id("Text31"), std::nullopt);
    EXPECT_EQ(base_map().id_to_name.size(), 30u) << "no two fields share an id";
}

TEST(FieldIds, WithoutDefinitionsTheBaseTableStands) {
    const Mapped m = map_of("default_ns.xml");
    EXPECT_EQ(m.map, base_map());
    EXPECT_EQ(m.lines, std::vector<std::string>{"  Field map: using base IDs (no ExtendedAttributes in XML)"});

    // The map is the same as above, but the log line differs: here it reports 30 resolved fields
    // instead of the use of base IDs.
    const Mapped empty = map_of("empty_field_defs.xml");
    EXPECT_EQ(empty.map, base_map());
    EXPECT_EQ(empty.lines, std::vector<std::string>{"  Field map: 30 Text fields resolved from XML"});
}

TEST(FieldIds, DefinitionsInThePlanOverrideTheBase) {
    const Mapped m = map_of("field_defs.xml");
    // The 30 base names plus Text31; moving an existing name to another id adds nothing to the
    // count.
    EXPECT_EQ(m.lines, std::vector<std::string>{"  Field map: 31 Text fields resolved from XML"});
    EXPECT_EQ(m.map.name_to_id.at("Text2"), "188743999");
    EXPECT_EQ(m.map.id_to_name.at("188743999"), "Text2") << "the base entry of that id (Text13) is replaced";
    EXPECT_EQ(m.map.id_to_name.at("188743734"), "Text2") << "the old id of Text2 stays";
    EXPECT_EQ(m.map.name_to_id.at("Text31"), "188744501");
    EXPECT_EQ(m.map.name_to_id.at("Text7"), "188744100") << "trimmed";
    EXPECT_EQ(m.map.name_to_id.at("Text8"), "188744201") << "the later definition wins";
    // Text8 is defined twice. The name leads to the second id only, but both ids lead back to the
    // name.
    EXPECT_EQ(m.map.id_to_name.at("188744200"), "Text8");
    EXPECT_EQ(m.map.id_to_name.at("188744201"), "Text8");
    EXPECT_EQ(m.map.name_to_id.at("Text9"), "188743749") << "a definition without id is skipped";
    // Counts cannot be negative, so a sum of zero proves that all three names are absent.
    EXPECT_EQ(m.map.name_to_id.count("Number1") + m.map.name_to_id.count("Flag1") + m.map.name_to_id.count("text1"), 0u);
    EXPECT_EQ(m.map.name_to_id.at("Text1"), "188743731");

    EXPECT_EQ(field_id_for(m.map, "Text2"), "188743999");
    EXPECT_EQ(field_id_for(FieldIdMap{}, "Text2"), "188743734") << "the base table is the fallback";
    EXPECT_EQ(field_id_for(FieldIdMap{}, "Number1"), std::nullopt);
}

TEST(FieldIds, OnlyTaskFieldDefinitionsCount) {
    // Project 2010 writes the 30 task definitions, then the 30 resource ones and the
    // assignment ones under the same names: the task ids stand.
    const Mapped m = map_of("project2010_fields.xml");
    EXPECT_EQ(m.map, base_map());
    EXPECT_EQ(m.lines, std::vector<std::string>{"  Field map: 30 Text fields resolved from XML"});

    // A plan defining only other kinds of field keeps the base ids; one moved task field
    // among them is taken.
    test::TempDir dir;
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before parse_xml opens it.
    std::ofstream(dir / "kinds.xml") <<
        "<Project xmlns='http://schemas.microsoft.com/project'><ExtendedAttributes>"
        "<ExtendedAttribute><FieldID>205520904</FieldID><FieldName>Text1</FieldName></ExtendedAttribute>"
        "<ExtendedAttribute><FieldID>255852547</FieldID><FieldName>Text2</FieldName></ExtendedAttribute>"
        "<ExtendedAttribute><FieldID>188744500</FieldID><FieldName>Text3</FieldName></ExtendedAttribute>"
        "<ExtendedAttribute><FieldID>Text4</FieldID><FieldName>Text4</FieldName></ExtendedAttribute>"
        "</ExtendedAttributes><Tasks/></Project>";
    const ParsedPlan plan = parse_xml(dir / "kinds.xml", {}, tmpl::LocaleDates::fallback());
    const FieldIdMap map = build_field_id_map(plan.root(), {});
    EXPECT_EQ(map.name_to_id.at("Text1"), "188743731");
    EXPECT_EQ(map.name_to_id.at("Text2"), "188743734");
    EXPECT_EQ(map.name_to_id.at("Text3"), "188744500");
    EXPECT_EQ(map.name_to_id.at("Text4"), "188743740") << "an id that is no number is no task field";
    // Rejected ids must stay out of the reverse map too, or a lookup by id would name a field of
    // another kind as a task's Text1 or Text2.
    EXPECT_EQ(map.id_to_name.count("205520904") + map.id_to_name.count("255852547"), 0u);
}

TEST(FieldIds, FieldOffsetFollowsTheTagFieldCappedAtText30) {
    struct Case {
        const char* flag;
        std::optional<OffsetFields> expected;
    };
    // The results are the next two fields, each capped separately: Text29 gives 30 and 31, the
    // latter cut to 30, and Text30 gives itself twice. The name must match exactly, so wrong case,
    // a leading zero or a number past 30 yields nothing.
    const Case cases[] = {
        {"Text1", OffsetFields{"Text2", "Text3"}},   {"Text5", OffsetFields{"Text6", "Text7"}},
        {"Text28", OffsetFields{"Text29", "Text30"}}, {"Text29", OffsetFields{"Text30", "Text30"}},
        {"Text30", OffsetFields{"Text30", "Text30"}}, {"", std::nullopt},
        {"text5", std::nullopt},                      {"Text31", std::nullopt},
        {"Text05", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(auto_offset(c.flag), c.expected) << c.flag;
}

TEST(FieldIds, TheFieldChoicesAreText1ToText30InNumericOrder) {
    const auto& names = text_field_names();
    // ASSERT, because the element access below is undefined on a shorter list.
    ASSERT_EQ(names.size(), 30u);
    EXPECT_EQ(names.front(), "Text1");
    // Plain string sorting would put Text10 right after Text1, at index 1.
    EXPECT_EQ(names[9], "Text10");
    EXPECT_EQ(names.back(), "Text30");
}

}  // namespace field_ids_test
}  // namespace velvane::msproject
