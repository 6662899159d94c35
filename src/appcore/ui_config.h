// The window's choices laid over the Config a generation reads from the workbook.
#pragma once

#include "template/config.h"
#include "template/config_tab_values.h"
#include "template/locale_date.h"

#include <optional>
#include <string>
#include <string_view>

namespace velvane::appcore {

using Date = tmpl::Date;

// The window values a generation lays over the workbook's Config, each exactly as its
// window variable holds it when the generation starts: the Configuration tab's values
// and the Main tab's three legend choices. Taken on the UI thread, never changed after.
struct UiConfigValues {
    tmpl::ConfigTabValues config;
    bool legend_enabled = false;
    std::string legend_label = "General";
    std::string legend_placement = "first";

    bool operator==(const UiConfigValues&) const = default;
};

// Lays the values over `config` and returns it. The status glow, the label font colour,
// the holidays, the colour table and `active_selection` stay as the workbook gave them:
// the status glow and the font colour reach a generation once they are saved into the
// workbook. Never throws for any text:
// - dates: empty is no date, "today" (any case, blanks around) is `today`, any other
//   text is read with the user's date patterns (no date when none reads it);
// - the overlap: empty 50, not a number 50; the font size and the bar height: empty
//   9 and 10, not a number keeps the workbook's value; no range check;
// - the custom range is on for "yes", "y", "true" or "1" (trimmed, any case); its two
//   dates are read only then and are no date otherwise;
// - the legend label trimmed, "General" when nothing is left; the placement as given.
tmpl::Config apply_ui_config(tmpl::Config config, const UiConfigValues& ui, const tmpl::LocaleDates& dates, Date today);

// A field's text as a number: a decimal number with blanks around allowed. "nan",
// "inf" and any other text that does not give a finite number are not numbers.
std::optional<double> parse_field_number(std::string_view text);

// The yes rule of the custom-range switch: "yes", "y", "true" or "1", trimmed, any case.
bool is_yes(std::string_view text);

// Whether the Configuration tab's custom-range group is open for the switch's text:
// "yes" or "y", trimmed, any case. Narrower than `is_yes`: a "true" or "1" the loader
// brought from the workbook shows as it is but leaves the group closed.
bool timeline_group_open(std::string_view text);

}  // namespace velvane::appcore
