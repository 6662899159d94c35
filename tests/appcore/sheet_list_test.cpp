/*
 * Checks which sheets of a workbook are offered for drawing, whether any of them uses child lanes,
 * and which entry ends up selected. Most tests read a FakeWorkbook through its source(), which
 * refers back to the workbook and records each sheet index it hands out; WorkbookFiles goes
 * through real files. The entries from list_sheets begin with "All sheets", and choose_sheet then
 * matches a pending title against such a list.
 */
#include "appcore/sheet_list.h"

#include "sheets.h"

#include "support/paths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace velvane::appcore {
namespace sheet_list_test {

using Entries = std::vector<std::string>;

// Reserved titles are left out whatever their case, as CONFIG and issues show, and so is _lists.
TEST(SheetList, DrawableSheetsInWorkbookOrder) {
    test::FakeWorkbook wb;
    for (const char* title : {"Instructions", "Roadmap 1", "_lists", "CONFIG", "Watch Points", "Data"}) wb.add(title);
    EXPECT_EQ(list_sheets(wb.source()), (SheetListing{{"All sheets", "Roadmap 1"}, false}));

    // Near misses stay in the list: the whole title has to match, so a suffix as in Config2 or a
    // second blank in "Watch  Points" makes it an ordinary sheet.
    test::FakeWorkbook other;
    for (const char* title : {"Config2", "Data 2025", "Watch  Points", "issues", "Risks"}) other.add(title);
    EXPECT_EQ(list_sheets(other.source()).entries, (Entries{"All sheets", "Config2", "Data 2025", "Watch  Points"}));
}

TEST(SheetList, NestedLaneScan) {
    struct Case {
        const char* what;
        std::function<void(test::FakeWorkbook&)> fill;
        bool nested;
    };
    // A child lane is a text with a semicolon in column 8, which is H, from row 2 down, on a
    // drawable sheet. Each false row breaks one of these conditions, and the last one checks that
    // cells that are not text are passed over.
    const std::vector<Case> cases = {
        {"child lane in H40 of the second drawable sheet",
         [](auto& wb) {
             wb.add("Alpha").set(2, 8, std::string("Engineering"));
             wb.add("Config").set(2, 8, std::string("a;b"));
             // Row 40 follows a long run of empty cells, so the scan must not stop at the first
             // blank.
             wb.add("Beta").set(40, 8, std::string("Engineering;Backend"));
         },
         true},
        {"only in the header row",
         [](auto& wb) { wb.add("Alpha").set(1, 8, std::string("Lane;Child")); }, false},
        {"only in a skipped sheet", [](auto& wb) { wb.add("Config").set(5, 8, std::string("a;b")); }, false},
        {"only in another column", [](auto& wb) { wb.add("Alpha").set(5, 7, std::string("a;b")); }, false},
        {"numbers and booleans", [](auto& wb) { wb.add("Alpha").set(2, 8, 0.0).set(3, 8, false).set(4, 8, std::int64_t{5}); },
         false},
    };
    for (const auto& row : cases) {
        test::FakeWorkbook wb;
        row.fill(wb);
        EXPECT_EQ(list_sheets(wb.source()).has_nested_lanes, row.nested) << row.what;
    }
}

TEST(SheetList, ScanStopsAtTheFirstChildLaneAndReadsOnlyDrawableSheets) {
    test::FakeWorkbook wb;
    wb.add("Data");
    wb.add("Alpha").set(3, 8, std::string("A;B"));
    wb.add("Beta");
    EXPECT_TRUE(list_sheets(wb.source()).has_nested_lanes);
    // Data, index 0, is ruled out by its title without being opened, and Beta, index 2, is not
    // reached because Alpha already answered the question.
    EXPECT_EQ(wb.read, (std::vector<std::size_t>{1}));
}

// The second part of the result is what remains pending. A title that is not listed is kept for a
// later workbook while "All sheets" is shown; one that is found is used up.
TEST(SheetList, Choice) {
    const Entries phase2 = {"All sheets", "Phase 1", "Phase 2"};
    const Entries no_phase2 = {"All sheets", "Phase 1"};
    struct Case {
        const char* what;
        Entries entries;
        std::optional<std::string> pending;
        SheetChoice expected;
    };
    const std::vector<Case> cases = {
        {"nothing pending", phase2, std::nullopt, {"All sheets", std::nullopt}},
        {"pending title listed", phase2, "Phase 2", {"Phase 2", std::nullopt}},
        {"pending title missing stays pending", no_phase2, "Phase 2", {"All sheets", "Phase 2"}},
        {"pending in another case is not listed", phase2, "phase 2", {"All sheets", "phase 2"}},
        {"All sheets pending is used up", no_phase2, "All sheets", {"All sheets", std::nullopt}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(choose_sheet(row.entries, row.pending), row.expected) << row.what;
    }
}

TEST(SheetList, WorkbookFiles) {
    const auto example = list_workbook_sheets(std::filesystem::path(VELVANE_FIXTURES_DIR) / ".." / ".." / "examples" /
                                              "roadmap_example.xlsx");
    // Stops the test before front() is called on an empty list.
    ASSERT_GE(example.entries.size(), 2u);
    EXPECT_EQ(example.entries.front(), "All sheets");
    // Chart, dialog and macro sheets are no roadmap to choose.
    EXPECT_EQ(list_workbook_sheets(std::filesystem::path(VELVANE_FIXTURES_DIR) / "generate" / "odd_sheets.xlsx").entries,
              (std::vector<std::string>{"All sheets", "Plan"}));

    // A file that is not a zip and a path that does not exist both end in an exception, not in an
    // empty listing, so callers have to catch it.
    test::TempDir dir;
    { std::ofstream(dir / "old.xls") << "\xD0\xCF\x11\xE0 not a zip"; }
    EXPECT_THROW(list_workbook_sheets(dir / "old.xls"), std::exception);
    EXPECT_THROW(list_workbook_sheets(dir / "missing.xlsx"), std::exception);
}

TEST(SheetList, ConfigurationHint) {
    EXPECT_EQ(config_hint_text("Plan.xlsx", true), "\xE2\x84\xB9  Config loaded from: Plan.xlsx");
    // With false the hint also says that the tab keeps its values, so a failed load is not
    // mistaken for a reset.
    EXPECT_EQ(config_hint_text("old.xls", false),
              "\xE2\x9A\xA0  No configuration could be loaded from: old.xls \xE2\x80\x94 the tab keeps its values");
}

}  // namespace sheet_list_test
}  // namespace velvane::appcore
