// The Configuration tab's sixteen values, as the window holds them: what the tab loads
// from and saves to a Config sheet, and what an import pushes into a new template.
#pragma once

#include <string>

namespace velvane::tmpl {

// Under the names of the window variables that hold them: switches as flags, the others
// as the texts shown. The defaults are the variables' defaults.
struct ConfigTabValues {
    std::string cfg_asof_date;
    bool cfg_stoplights = false;
    std::string cfg_date_override = "No";
    std::string cfg_override_start;
    std::string cfg_override_end;
    bool cfg_status_glow = false;
    bool cfg_parent_child = true;
    bool cfg_show_title = true;
    bool cfg_show_baseline = false;
    bool cfg_show_dates = false;
    std::string cfg_font_size = "9";
    std::string cfg_bar_height = "10";
    std::string cfg_font_color = "White";
    bool cfg_enable_dependencies = true;
    std::string cfg_baseline_overlap_pct = "50";
    bool cfg_enable_critical_path = true;

    bool operator==(const ConfigTabValues&) const = default;
};

}  // namespace velvane::tmpl
