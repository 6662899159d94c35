/*
 * Checks how the main window's state becomes stored texts and how stored texts are judged on the
 * way back. main_state_values writes a value for each of the seven settings, while
 * restore_main_state keeps just those that pass their own rule and leaves the others unset in
 * RestoredMainState. The rule table passes its own file check; the round trip uses the default one
 * with a real file.
 */
#include "appcore/main_state.h"

#include "support/paths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace velvane::appcore {
namespace main_state_test {

// Booleans are stored as "True" and "False", and the label keeps its surrounding blanks.
TEST(MainState, SavedValuesAreTexts) {
    MainState state;
    state.excel_path = "/plans/Plan.xlsx";
    state.view_mode = "weekly";
    state.auto_paginate = false;
    state.sheet_filter = "Phase 2";
    state.legend_enabled = true;
    state.legend_label = "  Key ";
    state.legend_placement = "end_all";
    const StoredValues expected = {
        {"main_excel_path", "/plans/Plan.xlsx"}, {"main_view_mode", "weekly"},   {"main_auto_paginate", "False"},
        {"main_sheet_filter", "Phase 2"},        {"main_legend_enabled", "True"}, {"main_legend_label", "  Key "},
        {"main_legend_placement", "end_all"}};
    EXPECT_EQ(main_state_values(state), expected);
    // Storing it empty overwrites an earlier label. The restore table below then treats an empty
    // label as nothing to restore.
    state.legend_label.clear();
    EXPECT_EQ(main_state_values(state).at("main_legend_label"), "") << "an emptied label is stored empty";
    EXPECT_EQ(main_state_values(MainState{}).at("main_auto_paginate"), "True");
}

TEST(MainState, RestoreRules) {
    // Stands in for the file system, so that one path exists and every other workbook path counts
    // as missing.
    const auto exists = [](const std::string& path) { return path == "/plans/Plan.xlsx"; };
    struct Case {
        const char* what;
        StoredValues saved;
        // An empty expected value means that every field stays unset, which is different from a
        // boolean restored as false.
        RestoredMainState expected;
    };
    // The two booleans fail in opposite directions. Pagination goes off only for the word false in
    // any case, so "0", "no" and an empty text leave it on; the legend goes on only for the word
    // true, so "1" and "yes" leave it off. View mode is matched with its case, so "Weekly" is
    // dropped.
    const std::vector<Case> cases = {
        {"nothing stored", {}, {}},
        {"all seven",
         {{"main_excel_path", "/plans/Plan.xlsx"},
          {"main_view_mode", "weekly"},
          {"main_auto_paginate", "False"},
          {"main_sheet_filter", "Phase 2"},
          {"main_legend_enabled", "True"},
          {"main_legend_label", "Key"},
          {"main_legend_placement", "end_roadmap"}},
         {"Phase 2", "/plans/Plan.xlsx", "weekly", false, true, "Key", "end_roadmap"}},
        {"missing workbook", {{"main_excel_path", "/plans/Gone.xlsx"}}, {}},
        {"empty workbook path", {{"main_excel_path", ""}}, {}},
        {"view mode with a capital", {{"main_view_mode", "Weekly"}}, {}},
        {"paginate FALSE", {{"main_auto_paginate", "FALSE"}}, {.auto_paginate = false}},
        {"paginate 0 is on", {{"main_auto_paginate", "0"}}, {.auto_paginate = true}},
        {"paginate no is on", {{"main_auto_paginate", "no"}}, {.auto_paginate = true}},
        {"paginate empty is on", {{"main_auto_paginate", ""}}, {.auto_paginate = true}},
        {"legend TRUE", {{"main_legend_enabled", "TRUE"}}, {.legend_enabled = true}},
        {"legend 1 is off", {{"main_legend_enabled", "1"}}, {.legend_enabled = false}},
        {"legend yes is off", {{"main_legend_enabled", "yes"}}, {.legend_enabled = false}},
        {"empty legend label", {{"main_legend_label", ""}}, {}},
        {"legend label kept with its blanks", {{"main_legend_label", " Key "}}, {.legend_label = " Key "}},
        {"unknown placement", {{"main_legend_placement", "last"}}, {}},
        {"empty sheet choice", {{"main_sheet_filter", ""}}, {}},
        {"All sheets is pending too", {{"main_sheet_filter", "All sheets"}}, {.pending_sheet_filter = "All sheets"}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(restore_main_state(row.saved, exists), row.expected) << row.what;
    }
}

// The workbook has to be on disk here, or its path would be dropped like the missing one in the
// table above. The non-ASCII letter in its name checks that the path survives as text in both
// directions.
TEST(MainState, SavedThenRestoredGivesTheStateBack) {
    test::TempDir dir;
    MainState state;
    state.excel_path = (dir / "Plan ü.xlsx").string();
    { std::ofstream(dir / "Plan ü.xlsx") << "x"; }
    state.view_mode = "weekly";
    state.sheet_filter = "Roadmap 1";
    state.legend_enabled = true;
    state.legend_placement = "every";
    state.auto_paginate = false;
    state.legend_label = "Key";
    const RestoredMainState restored = restore_main_state(main_state_values(state));
    EXPECT_EQ(restored.excel_path, state.excel_path);
    EXPECT_EQ(restored.view_mode, "weekly");
    // The sheet comes back as pending, not as chosen, since it can only be selected once the
    // workbook's sheets are listed.
    EXPECT_EQ(restored.pending_sheet_filter, "Roadmap 1");
    EXPECT_EQ(restored.auto_paginate, false);
    EXPECT_EQ(restored.legend_enabled, true);
    EXPECT_EQ(restored.legend_label, "Key");
    EXPECT_EQ(restored.legend_placement, "every");
}

}  // namespace main_state_test
}  // namespace velvane::appcore
