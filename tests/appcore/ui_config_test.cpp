/*
 * Checks how the values typed in the window are laid over a Config that came from a workbook. Each
 * check of the overlay starts from the same sheet values, changes some window fields through one
 * helper and looks at the Config that apply_ui_config returns. The sheet's numbers and switches
 * differ from the window's defaults, so the result shows which side won. A table of rows holds the
 * rules field by field, and the number parser is also tested by itself.
 */
#include "appcore/ui_config.h"

#include <gtest/gtest.h>

#include <functional>

namespace velvane::appcore {
namespace ui_config_test {

using namespace std::chrono;

// A fixed day handed in as today, so the rows that type Today have one expected date whenever the
// tests run.
const Date kToday = 2026y / April / 15;

// A Config as a workbook might give it, every overlaid field away from the window's defaults.
tmpl::Config sheet_config() {
    tmpl::Config c;
    c.as_of_date = 2025y / January / 2;
    c.enable_stoplights = true;
    c.use_date_override = true;
    c.override_min_date = 2025y / February / 1;
    c.override_max_date = 2025y / March / 1;
    c.taskbar_status_on = true;
    c.parent_child_enabled = false;
    c.show_header = false;
    c.show_baseline = true;
    c.show_dates = true;
    // Font size 11, bar height 14 and, below, overlap 30 cannot be mistaken for the window's
    // defaults 9, 10 and 50, so a row can tell a kept sheet value from a default.
    c.label_font_size = 11.0;
    c.bar_height = 14.0;
    c.label_font_color = "black";
    c.enable_dependencies = false;
    c.baseline_overlap_pct = 30.0;
    c.enable_critical_path = false;
    // The holidays and the colour table have to come through the overlay unchanged; the first test
    // compares both with a freshly built sheet.
    c.holidays = {2026y / December / 25};
    c.color_table = {{"Blue", {1, 2, 3}, {4, 5, 6}}};
    c.active_selection = true;
    return c;
}

// Window values and sheet are built anew on each call, so a change made by one row cannot reach
// the next. The change receives window values that already hold their defaults and sets only the
// fields it is about.
tmpl::Config apply(const std::function<void(UiConfigValues&)>& change) {
    UiConfigValues ui;
    change(ui);
    // The pattern puts the day first, so 05/03/2026 is 5 March and not 3 May.
    return apply_ui_config(sheet_config(), ui, tmpl::LocaleDates::from_pattern("%d/%m/%Y"), kToday);
}

TEST(UiConfig, DefaultsOfTheWindowReplaceTheSheetAndLeaveTheRest) {
    const tmpl::Config c = apply([](UiConfigValues&) {});
    // The tab wins even where it is empty.
    EXPECT_FALSE(c.as_of_date);
    // The seven switches from here to the critical path come out opposite to the sheet's, which
    // shows that the window's default decided each of them.
    EXPECT_FALSE(c.enable_stoplights);
    EXPECT_TRUE(c.parent_child_enabled);
    EXPECT_TRUE(c.show_header);
    EXPECT_FALSE(c.show_baseline);
    EXPECT_FALSE(c.show_dates);
    EXPECT_TRUE(c.enable_dependencies);
    EXPECT_TRUE(c.enable_critical_path);
    EXPECT_EQ(c.baseline_overlap_pct, 50.0);
    EXPECT_EQ(c.label_font_size, 9.0);
    EXPECT_EQ(c.bar_height, 10.0);
    // With the window's range off, the sheet's dates of 1 February and 1 March 2025 go together
    // with its switch, so no leftover limit stays in the result.
    EXPECT_FALSE(c.use_date_override);
    EXPECT_FALSE(c.override_min_date);
    EXPECT_FALSE(c.override_max_date);
    EXPECT_FALSE(c.show_legend);
    EXPECT_EQ(c.legend_label, "General");
    EXPECT_EQ(c.legend_placement, tmpl::LegendPlacement::First);
    // Never touched: the status glow and the font colour count once saved into the workbook.
    EXPECT_TRUE(c.taskbar_status_on);
    EXPECT_EQ(c.label_font_color, "black");
    EXPECT_EQ(c.holidays, sheet_config().holidays);
    EXPECT_EQ(c.color_table, sheet_config().color_table);
    EXPECT_TRUE(c.active_selection);
}

TEST(UiConfig, FieldRules) {
    struct Case {
        const char* what;
        std::function<void(UiConfigValues&)> change;
        // Gives a plain bool, so a failure shows no values; the row's name is what tells which
        // rule broke.
        std::function<bool(const tmpl::Config&)> holds;
    };
    // Text that gives no number is treated differently by field. The overlap falls back to 50 for
    // empty, blank and unreadable text alike, not to the sheet's 30. Font size takes its default 9
    // only for empty text, while two blanks, abc or inf keep the sheet's 11. Bar height gives 10
    // for empty text and keeps 14 for abc. Numbers are not clamped in these rows: an overlap of -5
    // and a bar height of 0 go through. An unreadable as-of date ends up empty instead of keeping
    // the sheet's.
    const std::vector<Case> cases = {
        {"as-of date typed", [](auto& u) { u.config.cfg_asof_date = "05/03/2026"; },
         [](const auto& c) { return c.as_of_date == 2026y / March / 5; }},
        {"as-of date year first", [](auto& u) { u.config.cfg_asof_date = " 2026-03-05 "; },
         [](const auto& c) { return c.as_of_date == 2026y / March / 5; }},
        {"as-of today with blanks", [](auto& u) { u.config.cfg_asof_date = " Today "; },
         [](const auto& c) { return c.as_of_date == kToday; }},
        {"as-of TODAY", [](auto& u) { u.config.cfg_asof_date = "TODAY"; }, [](const auto& c) { return c.as_of_date == kToday; }},
        {"as-of unreadable", [](auto& u) { u.config.cfg_asof_date = "soon"; }, [](const auto& c) { return !c.as_of_date; }},
        {"overlap empty", [](auto& u) { u.config.cfg_baseline_overlap_pct = ""; },
         [](const auto& c) { return c.baseline_overlap_pct == 50.0; }},
        {"overlap abc", [](auto& u) { u.config.cfg_baseline_overlap_pct = "abc"; },
         [](const auto& c) { return c.baseline_overlap_pct == 50.0; }},
        {"overlap blanks around", [](auto& u) { u.config.cfg_baseline_overlap_pct = " 75 "; },
         [](const auto& c) { return c.baseline_overlap_pct == 75.0; }},
        {"overlap blanks only", [](auto& u) { u.config.cfg_baseline_overlap_pct = "   "; },
         [](const auto& c) { return c.baseline_overlap_pct == 50.0; }},
        {"overlap nan", [](auto& u) { u.config.cfg_baseline_overlap_pct = "nan"; },
         [](const auto& c) { return c.baseline_overlap_pct == 50.0; }},
        {"overlap negative kept", [](auto& u) { u.config.cfg_baseline_overlap_pct = "-5"; },
         [](const auto& c) { return c.baseline_overlap_pct == -5.0; }},
        {"font size abc keeps the sheet's", [](auto& u) { u.config.cfg_font_size = "abc"; },
         [](const auto& c) { return c.label_font_size == 11.0; }},
        {"font size blanks only keeps the sheet's", [](auto& u) { u.config.cfg_font_size = "  "; },
         [](const auto& c) { return c.label_font_size == 11.0; }},
        {"font size inf keeps the sheet's", [](auto& u) { u.config.cfg_font_size = "inf"; },
         [](const auto& c) { return c.label_font_size == 11.0; }},
        {"font size -Infinity keeps the sheet's", [](auto& u) { u.config.cfg_font_size = "-Infinity"; },
         [](const auto& c) { return c.label_font_size == 11.0; }},
        {"font size empty", [](auto& u) { u.config.cfg_font_size = ""; }, [](const auto& c) { return c.label_font_size == 9.0; }},
        {"font size 10.5", [](auto& u) { u.config.cfg_font_size = "10.5"; },
         [](const auto& c) { return c.label_font_size == 10.5; }},
        {"bar height abc keeps the sheet's", [](auto& u) { u.config.cfg_bar_height = "abc"; },
         [](const auto& c) { return c.bar_height == 14.0; }},
        {"bar height NaN keeps the sheet's", [](auto& u) { u.config.cfg_bar_height = "NaN"; },
         [](const auto& c) { return c.bar_height == 14.0; }},
        {"bar height 0", [](auto& u) { u.config.cfg_bar_height = "0"; }, [](const auto& c) { return c.bar_height == 0.0; }},
        {"bar height empty", [](auto& u) { u.config.cfg_bar_height = ""; }, [](const auto& c) { return c.bar_height == 10.0; }},
        {"range No clears the sheet's range although dates are typed",
         [](auto& u) {
             // The switch outranks the typed dates: neither these nor the sheet's own range may
             // survive a No.
             u.config.cfg_date_override = "No";
             u.config.cfg_override_start = "01/01/2026";
             u.config.cfg_override_end = "31/03/2026";
         },
         [](const auto& c) { return !c.use_date_override && !c.override_min_date && !c.override_max_date; }},
        {"range TRUE",
         [](auto& u) {
             // The switch is read without regard to case, and both typed dates replace the
             // sheet's: 31/03/2026 becomes 31 March.
             u.config.cfg_date_override = "TRUE";
             u.config.cfg_override_start = "01/01/2026";
             u.config.cfg_override_end = "31/03/2026";
         },
         [](const auto& c) {
             return c.use_date_override && c.override_min_date == 2026y / January / 1 &&
                    c.override_max_date == 2026y / March / 31;
         }},
        {"range 1", [](auto& u) { u.config.cfg_date_override = "1"; }, [](const auto& c) { return c.use_date_override; }},
        {"range ' y '", [](auto& u) { u.config.cfg_date_override = " y "; }, [](const auto& c) { return c.use_date_override; }},
        {"range 'on' is not yes", [](auto& u) { u.config.cfg_date_override = "on"; },
         [](const auto& c) { return !c.use_date_override; }},
        {"range on with an unreadable start",
         [](auto& u) {
             // An unreadable start stays open instead of falling back to the sheet's 1 February
             // 2025, and it spoils neither the switch nor the end date.
             u.config.cfg_date_override = "Yes";
             u.config.cfg_override_start = "someday";
             u.config.cfg_override_end = "31/03/2026";
         },
         [](const auto& c) {
             return c.use_date_override && !c.override_min_date && c.override_max_date == 2026y / March / 31;
         }},
        {"legend on from the Main tab", [](auto& u) { u.legend_enabled = true; }, [](const auto& c) { return c.show_legend; }},
        {"legend label trimmed", [](auto& u) { u.legend_label = "  Key  "; },
         [](const auto& c) { return c.legend_label == "Key"; }},
        {"legend label blanks only", [](auto& u) { u.legend_label = "   "; },
         [](const auto& c) { return c.legend_label == "General"; }},
        {"legend placement as given", [](auto& u) { u.legend_placement = "end_all"; },
         [](const auto& c) { return c.legend_placement == tmpl::LegendPlacement::EndAll; }},
        {"on/off values", [](auto& u) {
             // Each switch is set against its default. The first test gets the opposite values
             // from the same sheet, so the two together show that the window decides. The title
             // switch is the one that drives show_header.
             u.config.cfg_stoplights = true;
             u.config.cfg_parent_child = false;
             u.config.cfg_show_title = false;
             u.config.cfg_show_baseline = true;
             u.config.cfg_show_dates = true;
             u.config.cfg_enable_dependencies = false;
             u.config.cfg_enable_critical_path = false;
         },
         [](const auto& c) {
             return c.enable_stoplights && !c.parent_child_enabled && !c.show_header && c.show_baseline &&
                    c.show_dates && !c.enable_dependencies && !c.enable_critical_path;
         }},
    };
    for (const auto& row : cases) {
        // The row's name goes into the message, and a failed row does not stop the ones after it.
        EXPECT_TRUE(row.holds(apply(row.change))) << row.what;
    }
}

TEST(UiConfig, FieldNumbers) {
    EXPECT_EQ(parse_field_number(" 12.5 "), 12.5);
    EXPECT_EQ(parse_field_number("1e2"), 100.0);
    // A field must hold one finite number and nothing else but blanks around it. 1e400 is beyond
    // the largest double, about 1.8e308, 12pt has text left over, and 1,5 uses a comma where a
    // point is needed.
    for (const char* text : {"", " ", "nan", "-nan", "inf", "+INF", "infinity", "1e400", "12pt", "1,5"}) {
        EXPECT_FALSE(parse_field_number(text)) << text;
    }
}

}  // namespace ui_config_test
}  // namespace velvane::appcore
