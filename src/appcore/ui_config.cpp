/*
 * Merges the texts and switches of the window into a Config and holds the small parsers this
 * needs. apply_ui_config takes the Config by value, overwrites the fields the window governs and
 * returns it, so a field it does not touch keeps what the caller passed in. Each text goes through
 * a parser that returns nothing for unusable input, and the caller of that parser picks the
 * fallback.
 */
#include "appcore/ui_config.h"

#include "template/cell_text.h"
#include "template/kinds.h"
#include "template/text.h"

#include <cmath>

namespace velvane::appcore {

namespace {

std::optional<Date> parse_field_date(std::string_view text, const tmpl::LocaleDates& dates, Date today) {
    const std::string_view trimmed = tmpl::trim(text);
    if (trimmed.empty()) return std::nullopt;
    // The word is tested before the locale patterns are tried, so it gives the passed-in day
    // whatever patterns the user has.
    if (tmpl::to_lower(trimmed) == "today") return today;
    return dates.parse_date(ooxml::CellValue{std::string(trimmed)}, today);
}

// Empty text gives `if_empty`; text that is not a number gives `if_not_number`.
double field_number(const std::string& text, double if_empty, double if_not_number) {
    if (text.empty()) return if_empty;
    return parse_field_number(text).value_or(if_not_number);
}

}  // namespace

std::optional<double> parse_field_number(std::string_view text) {
    const auto number = tmpl::parse_decimal(text);
    // Infinity and NaN would otherwise pass as numbers and reach sizes such as the bar height.
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return number;
}

bool is_yes(std::string_view text) {
    const std::string lowered = tmpl::to_lower(tmpl::trim(text));
    // Built on timeline_group_open, so a word added there switches the custom range on as well.
    return timeline_group_open(lowered) || lowered == "true" || lowered == "1";
}

bool timeline_group_open(std::string_view text) {
    const std::string lowered = tmpl::to_lower(tmpl::trim(text));
    return lowered == "yes" || lowered == "y";
}

tmpl::Config apply_ui_config(tmpl::Config config, const UiConfigValues& ui, const tmpl::LocaleDates& dates, Date today) {
    const tmpl::ConfigTabValues& tab = ui.config;
    config.as_of_date = parse_field_date(tab.cfg_asof_date, dates, today);
    config.enable_stoplights = tab.cfg_stoplights;
    config.parent_child_enabled = tab.cfg_parent_child;
    config.show_header = tab.cfg_show_title;
    config.show_baseline = tab.cfg_show_baseline;
    config.show_dates = tab.cfg_show_dates;
    config.enable_dependencies = tab.cfg_enable_dependencies;
    config.enable_critical_path = tab.cfg_enable_critical_path;
    config.baseline_overlap_pct = field_number(tab.cfg_baseline_overlap_pct, 50.0, 50.0);
    // The third argument is the value already in the Config, so this must read the field before it
    // is overwritten: with 11 from the workbook, "12" gives 12, an empty text 9 and "abc" 11.
    config.label_font_size = field_number(tab.cfg_font_size, 9.0, config.label_font_size);
    config.bar_height = field_number(tab.cfg_bar_height, 10.0, config.bar_height);
    config.use_date_override = is_yes(tab.cfg_date_override);
    if (config.use_date_override) {
        config.override_min_date = parse_field_date(tab.cfg_override_start, dates, today);
        config.override_max_date = parse_field_date(tab.cfg_override_end, dates, today);
    } else {
        // Clears dates the workbook's Config may have brought, so no range remains behind a switch
        // that is off.
        config.override_min_date.reset();
        config.override_max_date.reset();
    }
    config.show_legend = ui.legend_enabled;
    const std::string_view label = tmpl::trim(ui.legend_label);
    config.legend_label = label.empty() ? "General" : std::string(label);
    // A text that names no known placement leaves the workbook's placement in force.
    config.legend_placement = tmpl::parse_legend_placement(ui.legend_placement).value_or(config.legend_placement);
    return config;
}

}  // namespace velvane::appcore
