/*
 * Pins the rules of the import tab apart from any widget: which controls a choice of source, mode
 * and input leads to, which stored settings are restored, which are saved, and what the results
 * card shows. The outcome function corrects an input that does not fit its source and mode before
 * it derives the rest. Restoring yields a list of writes in a fixed table order, with unfit values
 * left out. Saving yields texts in that same order, without two of the settings that restoring
 * accepts.
 */
#include "appcore/msp_tab_rules.h"

#include "support/paths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace velvane::appcore {
namespace msp_tab_rules_test {

using msproject::ImportMode;
using msproject::ImportStats;

using namespace std::chrono;

// The seven combinations the tab lets stand, and the corrections of the others.
TEST(MspTabRules, RulePassOutcomeTable) {
    // The notes appear only with sel_update and sel_add; the other outcomes carry an empty text.
    const std::string upd(kSelUpdateNote), add(kSelAddNote);
    using P = ShownPath;
    // The first field of expected is the input after correction, so it can differ from the input
    // asked for. The remaining fields are positional and follow the order given in the comment
    // above the table.
    struct Case {
        const char* source;
        const char* mode;
        const char* input;
        MspTabOutcome expected;
    };
    // input, browse, source entry, note, radios enabled, selection shown, sel_update/add shown,
    // name row, sel note, remap, dates, forced, fields readonly, file label, template entry
    const Case cases[] = {
        {"xml", "create", "tagged",
         {"tagged", true, P::xml, false, false, true, false, false, "", false, false, false, true, "Template File", P::out}},
        {"mpp", "create", "tagged",
         {"tagged", true, P::mpp, false, false, true, false, false, "", false, false, false, true, "Template File", P::out}},
        {"xml", "update", "tagged",
         {"tagged", true, P::xml, false, false, false, true, false, "", true, true, false, true, "Update File", P::upd}},
        {"active", "create", "tagged",
         {"tagged", false, P::none, true, true, true, false, false, "", false, false, false, true, "Template File", P::out}},
        {"active", "create", "selection",
         {"selection", false, P::none, true, true, true, false, true, "", false, false, false, false, "Template File", P::out}},
        {"active", "update", "tagged",
         {"tagged", false, P::none, true, true, false, true, false, "", true, true, false, true, "Update File", P::upd}},
        {"active", "update", "sel_update",
         {"sel_update", false, P::none, true, true, false, true, false, upd, true, false, true, false, "Update File", P::upd}},
        {"active", "update", "sel_add",
         {"sel_add", false, P::none, true, true, false, true, false, add, true, true, false, false, "Update File", P::upd}},
        // Corrections: a file source reads tagged tasks; selection belongs to create,
        // sel_update and sel_add to update.
        {"mpp", "update", "sel_add",
         {"tagged", true, P::mpp, false, false, false, true, false, "", true, true, false, true, "Update File", P::upd}},
        {"xml", "create", "selection",
         {"tagged", true, P::xml, false, false, true, false, false, "", false, false, false, true, "Template File", P::out}},
        {"active", "create", "sel_update",
         {"tagged", false, P::none, true, true, true, false, false, "", false, false, false, true, "Template File", P::out}},
        {"active", "update", "selection",
         {"tagged", false, P::none, true, true, false, true, false, "", true, true, false, true, "Update File", P::upd}},
    };
    // For example, mpp, update and sel_add falls back to tagged, because only the active source
    // allows the sel_ inputs. The note is then empty, the fields are readonly again, and the row
    // equals that of xml and update except for the source entry. With active, sel_update and
    // sel_add differ in the dates: the first forces dates and hides the choice, the second shows
    // it unforced.
    for (const Case& c : cases) {
        EXPECT_EQ(msp_tab_outcome(c.source, c.mode, c.input), c.expected)
            << c.source << ", " << c.mode << ", " << c.input;
    }
    // Depends on the mode alone, whatever the source or input.
    EXPECT_TRUE(include_deps_enabled("create"));
    EXPECT_FALSE(include_deps_enabled("update"));
}

class MspSettingsRestore : public ::testing::Test {
protected:
    // Creates the file, because the mpp, xml and update paths are restored only if they exist. The
    // content does not matter.
    std::string existing(const std::string& name) {
        const auto path = dir_ / name;
        std::ofstream(path) << "x";
        return path.string();
    }
    test::TempDir dir_;
};

TEST_F(MspSettingsRestore, NothingStoredRestoresNothing) { EXPECT_TRUE(msp_restore_writes({}).empty()); }

TEST_F(MspSettingsRestore, EachValueIsJudgedByItsOwnRuleInTableOrder) {
    const std::string mpp = existing("plan.mpp"), xml = existing("plan.xml"), upd = existing("t.xlsx");
    // A std::map iterates by name, so the order expected below cannot come from the stored values
    // and has to come from the rule table.
    const std::map<std::string, std::string> stored = {
        {"msp_upd_path", upd},          {"msp_xml_path", xml},          {"msp_dates_only", "TRUE"},
        {"msp_remap_deps", "yes"},      {"msp_mpp_path", mpp},          {"msp_push_config", "True"},
        {"msp_gen_view_mode", "weekly"}, {"msp_gen_after", "1"},         {"msp_roadmap_name", "Alpha"},
        {"msp_input_mode", "sel_add"},  {"msp_source", "active"},       {"msp_include_deps", "yes"},
        {"msp_mode", "update"},         {"msp_name_field", "Text3"},    {"msp_swimlane_field", "Text2"},
        {"msp_flag_field", "Text29"},   {"msp_out_path", "/nowhere/new.xlsx"},
    };
    // The output path is written although no such file exists, since that file may still have to
    // be created. "yes" gives true for msp_include_deps but false for msp_remap_deps: the first is
    // off only for the word false, while the other booleans are on only for the word true. The
    // texts are wrapped in std::string so that a literal cannot end up as the bool alternative of
    // the variant.
    const std::vector<SettingWrite> expected = {
        {"msp_flag_field", std::string("Text29")}, {"msp_swimlane_field", std::string("Text2")},
        {"msp_name_field", std::string("Text3")},  {"msp_mode", std::string("update")},
        {"msp_include_deps", true},                {"msp_source", std::string("active")},
        {"msp_input_mode", std::string("sel_add")}, {"msp_roadmap_name", std::string("Alpha")},
        {"msp_gen_after", false},                  {"msp_gen_view_mode", std::string("weekly")},
        {"msp_push_config", true},                 {"msp_mpp_path", mpp},
        {"msp_remap_deps", false},                 {"msp_dates_only", true},
        {"msp_xml_path", xml},                     {"msp_out_path", std::string("/nowhere/new.xlsx")},
        {"msp_upd_path", upd},
    };
    EXPECT_EQ(msp_restore_writes(stored), expected);
    // Equals the number of rows above, so a setting added to the table without a row here is
    // noticed.
    EXPECT_EQ(msp_setting_names().size(), 17u);
}

TEST_F(MspSettingsRestore, ValuesOutsideTheirRulesAreSkipped) {
    struct Case {
        const char* name;
        std::string stored;
        // No value means that no write may be made at all. A stored "false" is different: it has
        // to produce a write that carries false.
        std::optional<std::variant<std::string, bool>> restored;
    };
    // Choices are compared with their case, so "Update", "XML" and "Tagged" are dropped, while
    // booleans ignore it, so "tRuE" counts as true. Text29 passes in the test above but Text31 is
    // outside the range. For msp_include_deps even "0" is true, because it is not the word false.
    const Case cases[] = {
        {"msp_flag_field", "Text31", std::nullopt},
        {"msp_flag_field", "text5", std::nullopt},
        {"msp_swimlane_field", "", std::nullopt},
        {"msp_mode", "Update", std::nullopt},
        {"msp_source", "XML", std::nullopt},
        {"msp_input_mode", "Tagged", std::nullopt},
        {"msp_gen_view_mode", "Weekly", std::nullopt},
        {"msp_roadmap_name", "", std::nullopt},
        {"msp_mpp_path", (dir_ / "deleted.mpp").string(), std::nullopt},
        {"msp_xml_path", "", std::nullopt},
        {"msp_upd_path", (dir_ / "gone.xlsx").string(), std::nullopt},
        {"msp_out_path", "", std::nullopt},
        {"msp_include_deps", "false", false},
        {"msp_include_deps", "FALSE", false},
        {"msp_include_deps", "0", true},
        {"msp_gen_after", "tRuE", true},
        {"msp_gen_after", "on", false},
    };
    for (const Case& c : cases) {
        const auto writes = msp_restore_writes({{c.name, c.stored}});
        if (!c.restored) {
            EXPECT_TRUE(writes.empty()) << c.name << " = '" << c.stored << "'";
        } else {
            // Stops the test before writes[0] is read from an empty list.
            ASSERT_EQ(writes.size(), 1u) << c.name;
            EXPECT_EQ(writes[0].value, *c.restored) << c.name << " = '" << c.stored << "'";
        }
    }
}

// Input mode and roadmap name are set to non-default values here so that their absence from the
// result proves they are left out. Both would still be restored if they were found in the store.
TEST(MspSettingsSave, FifteenValuesWithoutInputModeAndRoadmapName) {
    MspTabState s;
    s.msp_mode = "update";
    s.msp_source = "mpp";
    s.msp_input_mode = "sel_add";
    s.msp_roadmap_name = "Alpha";
    s.msp_dates_only = true;
    s.msp_xml_path = "/a/plan.xml";
    s.msp_mpp_path = "/a/plan.mpp";
    s.msp_out_path = "/a/new.xlsx";
    s.msp_upd_path = "/a/old.xlsx";
    // The entries not assigned above show the defaults: Text1 to Text3 for the fields,
    // dependencies included, monthly view, and the remaining switches off.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"msp_flag_field", "Text1"},  {"msp_swimlane_field", "Text2"},    {"msp_name_field", "Text3"},
        {"msp_mode", "update"},       {"msp_include_deps", "True"},       {"msp_source", "mpp"},
        {"msp_gen_after", "False"},   {"msp_gen_view_mode", "monthly"},   {"msp_push_config", "False"},
        {"msp_mpp_path", "/a/plan.mpp"}, {"msp_remap_deps", "False"},     {"msp_dates_only", "True"},
        {"msp_xml_path", "/a/plan.xml"}, {"msp_out_path", "/a/new.xlsx"}, {"msp_upd_path", "/a/old.xlsx"},
    };
    EXPECT_EQ(msp_saved_values(s), expected);
}

TEST(MspResultsCard, HeaderCountsAndHeight) {
    // Day 16 cannot be read as a month, so a header that swaps the two would show in the first two
    // formats.
    const tmpl::Date date{year{2026}, December, day{16}};
    // The time is always on the 12-hour clock, whatever the date format: 14:05 becomes 02:05 PM,
    // 0:00 becomes 12:00 AM and 12:30 stays 12:30 PM. The name is printed as passed in, so the
    // second header shows a whole path.
    EXPECT_EQ(card_header(ImportMode::Create, "Plan.xlsx", date, 14, 5, "%d/%m/%Y"),
              "\u2713  Created: Plan.xlsx  \u2014  16/12/2026  02:05 PM");
    EXPECT_EQ(card_header(ImportMode::Update, "/x/T.xlsx", date, 0, 0, "%m/%d/%Y"),
              "\u2713  Updated: /x/T.xlsx  \u2014  12/16/2026  12:00 AM");
    EXPECT_EQ(card_header(ImportMode::Update, "T.xlsx", date, 12, 30, "%Y-%m-%d"),
              "\u2713  Updated: T.xlsx  \u2014  2026-12-16  12:30 PM");

    ImportStats stats;
    stats.updated = 3;
    stats.new_ = 2;
    stats.removed = 1;
    using Counts = std::array<std::string, 6>;
    // The three counts set above come first, in the order updated, new, removed; the last three
    // are zero because nothing set them.
    EXPECT_EQ(card_counts(stats, ImportMode::Update), (Counts{"3", "2", "1", "0", "0", "0"}));
    // The same stats are passed, so the dashes come from the mode and not from empty counts.
    EXPECT_EQ(card_counts(stats, ImportMode::Create), (Counts{"-", "-", "-", "-", "-", "-"}));
    // From a base of 960 the card adds 100 for an update and 60 for a create.
    EXPECT_EQ(card_window_height(960, ImportMode::Update), 1060);
    EXPECT_EQ(card_window_height(960, ImportMode::Create), 1020);
}

}  // namespace msp_tab_rules_test
}  // namespace velvane::appcore
