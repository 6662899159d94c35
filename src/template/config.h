#pragma once

#include "ooxml/cell_value.h"
#include "ooxml/rgb.h"
#include "ooxml/workbook.h"
#include "template/kinds.h"
#include "template/locale_date.h"

#include <optional>
#include <string>
#include <vector>

namespace velvane::tmpl {

using Rgb = ooxml::Rgb;

// One row of the colour table: a tag and its two colours.
struct ColorEntry {
    std::string name;  // trimmed, letter case as written
    Rgb primary;
    Rgb secondary;
    bool operator==(const ColorEntry&) const = default;
};

// The settings one generation runs on, read from the Config sheet.
struct Config {
    std::optional<Date> as_of_date;
    bool enable_stoplights = false;
    bool use_date_override = false;
    std::optional<Date> override_min_date;
    std::optional<Date> override_max_date;
    bool taskbar_status_on = false;
    bool parent_child_enabled = false;
    bool show_header = false;
    bool show_baseline = true;
    bool show_dates = false;
    double label_font_size = 8.0;
    double bar_height = 10.0;
    std::string label_font_color = "white";
    bool enable_dependencies = true;
    double baseline_overlap_pct = 50.0;
    bool enable_critical_path = true;
    std::vector<Date> holidays;
    std::vector<ColorEntry> color_table;
    // Not read from the sheet: set by the window's choices.
    bool show_legend = false;
    std::string legend_label = "General";
    LegendPlacement legend_placement = LegendPlacement::First;
    bool active_selection = false;
};

// Reads the workbook's Config sheet (the first sheet named config in any letter case).
// Throws MissingConfigSheetError when there is none, ConfigNumberError when a size or
// the overlap holds something that is not a number.
Config read_config(const ooxml::WorkbookReader& workbook, const LocaleDates& dates);
// Reads a Config sheet already found. `today` answers "today" in the date cells.
Config read_config_sheet(const ooxml::WorksheetReader& sheet, const LocaleDates& dates, Date today);

// The colour of a tag, looked up trimmed and in any letter case; the first entry of a
// name wins. Nothing for an empty or unknown tag.
std::optional<Rgb> get_task_color(std::string_view color_name, const Config& config, bool use_secondary = false);

// The value rules of the Config sheet, each usable alone.
bool parse_bool(const ooxml::CellValue& value);  // true only for "yes" in any case, trimmed
std::optional<Date> parse_config_date(const ooxml::CellValue& value, const LocaleDates& dates, Date today);
std::optional<Rgb> parse_rgb(const ooxml::CellValue& value);  // "135, 184, 229"
std::optional<Rgb> parse_rgb_from_fill(const ooxml::CellFill& fill);
// The secondary colour made from a primary: each channel times 0.65, truncated.
Rgb derive_secondary(const Rgb& primary);

}  // namespace velvane::tmpl
