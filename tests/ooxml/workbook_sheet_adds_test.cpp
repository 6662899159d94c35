// Many sheets added to one workbook, mixed with renames, refused names and values: the
// parts written stay as reviewed (tests/fixtures/workbook_sheet_adds/), and one editor
// taking every edit writes what a workbook saved and opened again after each edit writes.
//
// After a deliberate change to what adding a sheet writes, rewrite the reviewed parts with
//     VELVANE_UPDATE_SHEET_ADDS=1 ctest --test-dir build/release -R SheetAdds
// and review their diff.
#include "ooxml/error.h"
#include "ooxml/package.h"
#include "ooxml/workbook_editor.h"
#include "ooxml/xml.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velvane::ooxml {
namespace workbook_sheet_adds_test {

constexpr std::string_view kWorksheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kWorksheetRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";

// A workbook another program wrote, with every irregularity adding a sheet must step
// around: its part is not xl/workbook.xml, the sheet parts leave gaps and one is spelled
// in capitals ("Sheet1.xml" takes the name "sheet1.xml"), sheetIds are out of order,
// relationship ids are not all "rId<n>", and a defined name and the active tab count
// sheets by place.
Package irregular_package() {
    Package pkg;
    pkg.set_display_name("irregular.xlsx");
    pkg.set_default_content_type("rels", "application/vnd.openxmlformats-package.relationships+xml");
    pkg.set_default_content_type("xml", "application/xml");
    pkg.set_part("_rels/.rels",
                 R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                 R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/book.xml"/>)"
                 R"(</Relationships>)");
    pkg.set_part("xl/book.xml",
                 std::string(R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns=")") + std::string(kMainNs) +
                     R"(" xmlns:r=")" + std::string(kRelNs) + R"(">)"
                     R"(<bookViews><workbookView activeTab="1"/></bookViews><sheets>)"
                     R"(<sheet name="One" sheetId="4" r:id="R1"/><sheet name="Two" sheetId="2" r:id="rId7"/></sheets>)"
                     R"(<definedNames><definedName name="Local" localSheetId="1">Two!$A$1</definedName></definedNames>)"
                     R"(</workbook>)",
                 "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
    pkg.set_part("xl/_rels/book.xml.rels",
                 std::string(R"(<?xml version="1.0" encoding="UTF-8"?>)") +
                     R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                     R"(<Relationship Id="R1" Type=")" + std::string(kWorksheetRel) + R"(" Target="worksheets/sheet3.xml"/>)"
                     R"(<Relationship Id="rId7" Type=")" + std::string(kWorksheetRel) + R"(" Target="/xl/worksheets/Sheet1.xml"/>)"
                     R"(<Relationship Id="rIdX" Type="http://example.com/other" Target="other.xml"/>)"
                     R"(</Relationships>)");
    for (const char* part : {"xl/worksheets/sheet3.xml", "xl/worksheets/Sheet1.xml"}) {
        pkg.set_part(part, "<worksheet xmlns=\"" + std::string(kMainNs) + "\"><sheetData/></worksheet>", kWorksheetType);
    }
    pkg.set_part("xl/other.xml", "<other/>");
    return pkg;
}

// A workbook the edits start from: its package (empty for a new workbook) and the
// number of sheets it holds.
struct Start {
    const char* name;
    std::function<Package()> package;
    std::size_t sheets;

    WorkbookEditor open() const { return sheets == 0 ? WorkbookEditor::create() : WorkbookEditor::from_package(package()); }
};

const std::vector<Start>& starts() {
    static const std::vector<Start> all = {
        {"new", [] { return Package(); }, 0},
        {"libreoffice", [] { return Package::open(test::fixture("workbook_preservation_lo.xlsx")); }, 2},
        {"irregular", irregular_package, 2},
    };
    return all;
}

// One edit of a sequence, and whether the editor must refuse it.
struct Edit {
    enum Kind { kAdd, kRename, kText, kDate } kind;
    std::string sheet;                    // the sheet added, renamed or written
    std::string text;                     // a rename's new name, a written text
    std::optional<std::size_t> at = {};   // where an added sheet goes
    bool refused = false;

    std::string describe() const {
        const char* kinds[] = {"add", "rename", "text", "date"};
        return std::string(kinds[kind]) + " \"" + sheet + "\" \"" + text + "\"";
    }
};

// Sheets added at every kind of place (last, first, second, fourth, past the end), some
// under names beyond ASCII; now and then a text or a date written into one, a sheet
// renamed (to a new name, to its own name in capitals), and names refused (one taken in
// other capitals, one Excel forbids).
std::vector<Edit> edits_of(int sheets) {
    const std::optional<std::size_t> places[] = {std::nullopt, 0, 1, 3, 1'000'000};
    std::vector<Edit> out;
    for (int i = 1; i <= sheets; ++i) {
        const std::string n = std::to_string(i);
        std::string name = (i % 3 == 0 ? "Plän " : "Roadmap ") + n;
        out.push_back({Edit::kAdd, name, "", places[i % 5]});
        if (i % 6 == 1) out.push_back({Edit::kAdd, "ROADMAP " + n, "", std::nullopt, true});
        if (i % 4 == 0) out.push_back({Edit::kText, name, "Row of " + name});
        if (i % 13 == 0) out.push_back({Edit::kDate, name, ""});
        if (i % 9 == 0) {
            out.push_back({Edit::kRename, name, "Renamed " + n});
            name = "Renamed " + n;
        }
        if (i % 10 == 0) {
            out.push_back({Edit::kRename, name, "RENAMED " + n + " B"});
            out.push_back({Edit::kRename, "RENAMED " + n + " B", "renamed " + n + " b"});
            name = "renamed " + n + " b";
        }
        if (i % 11 == 0) out.push_back({Edit::kRename, name, "roadmap 1", {}, true});
        if (i == sheets / 2) out.push_back({Edit::kAdd, "Bad/Name", "", std::nullopt, true});
    }
    return out;
}

void apply(WorkbookEditor& wb, const Edit& e) {
    bool threw = false;
    try {
        switch (e.kind) {
            case Edit::kAdd: wb.add_sheet(e.sheet, e.at); break;
            case Edit::kRename: wb.rename_sheet(e.sheet, e.text); break;
            case Edit::kText: wb.sheet(e.sheet)->set_value(1, 1, e.text); break;
            case Edit::kDate:
                wb.sheet(e.sheet)->set_value(2, 1, Date{std::chrono::year{2026}, std::chrono::March, std::chrono::day{9}});
                break;
        }
    } catch (const Error&) {
        threw = true;
    }
    EXPECT_EQ(threw, e.refused) << e.describe();
}

// Every part a workbook holds after the edits that differs from the workbook it started
// from, the content types included, as "=== <part>" and the part's text.
std::string changed_parts(const std::string& bytes, const Package& before) {
    const Package after = Package::from_bytes(bytes, "after.xlsx");
    std::string out = "=== [Content_Types].xml\n" + after.part("[Content_Types].xml") + "\n";
    for (const std::string& name : after.part_names()) {
        if (before.has_part(name) && before.part(name) == after.part(name)) continue;
        out += "=== " + name + "\n" + after.part(name) + "\n";
    }
    return out;
}

TEST(SheetAdds, ManySheetsAddedAmongRenamesWriteTheReviewedParts) {
    const char* const update_flag = std::getenv("VELVANE_UPDATE_SHEET_ADDS");
    const bool update = update_flag && *update_flag;
    for (const Start& start : starts()) {
        SCOPED_TRACE(start.name);
        WorkbookEditor wb = start.open();
        for (const Edit& e : edits_of(24)) apply(wb, e);
        const std::string got = changed_parts(wb.to_bytes(), start.package());
        const std::filesystem::path file = test::fixture("workbook_sheet_adds") / (std::string(start.name) + ".txt");
        if (update) {
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << got;
            std::printf("rewrote %s\n", file.string().c_str());
            continue;
        }
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << file << " is missing; write it with VELVANE_UPDATE_SHEET_ADDS=1";
        const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(want == got) << file << " differs from the parts written; if adding sheets changed on purpose, "
                                            "rewrite it with VELVANE_UPDATE_SHEET_ADDS=1 and review its diff";
    }
}

// The names of the sheets, their sheetIds and the parts their relationships lead to, of
// a workbook's bytes; every part a worksheet.
struct SheetList {
    std::vector<std::string> names;
    std::set<int> ids;
    std::set<std::string> parts;
};
SheetList sheet_list(const std::string& bytes) {
    const Package pkg = Package::from_bytes(bytes, "book.xlsx");
    const std::string book = pkg.related_part("", reltype::kOfficeDocument);
    std::map<std::string, std::string> targets;
    for (const Relationship& r : pkg.relationships(book)) targets[r.id] = r.target_part;
    SheetList out;
    auto doc = parse_xml(pkg.part(book), "workbook");
    for (pugi::xml_node s : doc->document_element().child("sheets").children()) {
        out.names.push_back(s.attribute("name").value());
        EXPECT_TRUE(out.ids.insert(s.attribute("sheetId").as_int()).second) << "sheetId repeated: " << out.names.back();
        const std::string part = targets[s.attribute("r:id").value()];
        EXPECT_EQ(pkg.content_type(part), kWorksheetType) << out.names.back() << " leads to " << part;
        EXPECT_TRUE(out.parts.insert(part).second) << "part shared: " << part;
    }
    return out;
}

TEST(SheetAdds, OneEditorTakingThreeHundredSheetsWritesWhatAWorkbookSavedAndOpenedAgainAsItGoesWrites) {
    // The workbook opened again finds the sheets, parts, ids and relationships afresh
    // from what was saved: the editor that takes every edit must agree with it.
    constexpr std::size_t kEditsBetweenSaves = 8;
    for (const Start& start : starts()) {
        if (std::string_view(start.name) == "libreoffice") continue;  // the reviewed parts cover it
        SCOPED_TRACE(start.name);
        const std::vector<Edit> edits = edits_of(300);
        WorkbookEditor one = start.open();
        std::optional<WorkbookEditor> again(start.open());
        for (std::size_t k = 0; k < edits.size(); ++k) {
            apply(one, edits[k]);
            apply(*again, edits[k]);
            if (k % kEditsBetweenSaves == kEditsBetweenSaves - 1) {
                again.emplace(WorkbookEditor::from_package(Package::from_bytes(again->to_bytes(), "again.xlsx")));
            }
        }
        const std::string bytes = one.to_bytes();
        const Package got = Package::from_bytes(bytes, "one.xlsx");
        const Package want = Package::from_bytes(again->to_bytes(), "again.xlsx");
        ASSERT_EQ(got.part_names(), want.part_names());
        EXPECT_EQ(got.part("[Content_Types].xml"), want.part("[Content_Types].xml"));
        for (const std::string& name : want.part_names()) EXPECT_EQ(got.part(name), want.part(name)) << name;

        const SheetList list = sheet_list(bytes);
        EXPECT_EQ(list.names, one.sheet_names());
        EXPECT_EQ(list.names.size(), start.sheets + 300);
    }
}

}  // namespace workbook_sheet_adds_test
}  // namespace velvane::ooxml
