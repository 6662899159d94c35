// The rules of the MS Project tab as plain functions, so they are tested without a
// window: the field offset, what the rule pass makes of each combination of source,
// action and input mode, which saved settings are restored and which are saved, and the
// texts of the results card.
#pragma once

#include "msproject/import_kinds.h"
#include "msproject/import_stats.h"
#include "template/locale_date.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velvane::appcore {

using msproject::ImportMode;
using msproject::ImportStats;

// The tab's choices, one field per window variable, with the variables' initial values.
struct MspTabState {
    std::string msp_flag_field = "Text1";
    std::string msp_swimlane_field = "Text2";
    std::string msp_name_field = "Text3";
    std::string msp_mode = "create";         // "create" or "update"
    bool msp_include_deps = true;
    std::string msp_source = "xml";          // "xml", "mpp" or "active"
    std::string msp_input_mode = "tagged";   // "tagged", "selection", "sel_update", "sel_add"
    std::string msp_roadmap_name;
    bool msp_gen_after = false;
    std::string msp_gen_view_mode = "monthly";  // "monthly" or "weekly"
    bool msp_push_config = false;
    std::string msp_mpp_path;
    bool msp_remap_deps = false;
    bool msp_dates_only = false;
    std::string msp_xml_path;
    std::string msp_out_path;
    std::string msp_upd_path;
    bool operator==(const MspTabState&) const = default;
};

// "Enable Dependency Mapping" is an option of the create action only.
bool include_deps_enabled(std::string_view mode);

inline constexpr std::string_view kActiveSourcePlaceholder = "Reading from active MS Project\u2026";
inline constexpr std::string_view kActiveProjectNote =
    "  \u2139  Make sure the correct project is in focus in MS Project before clicking Run.";
inline constexpr std::string_view kSelUpdateNote =
    "\u2139  No selection needed \u2014 updates all template rows by UID. Dates, % Complete & Critical Only "
    "is auto-enabled.";
inline constexpr std::string_view kSelAddNote =
    "\u2139  Select the new tasks in MS Project before clicking Run. Existing rows are updated by UID.";

// Which path an entry shows.
enum class ShownPath { none, xml, mpp, out, upd };

// What one pass of the rule pass leaves on the tab for a source, an action and an input
// mode. A combination the tab does not allow has its input mode put back to "tagged"
// first: a file source always reads tagged tasks, "selection" belongs to "create",
// "sel_update" and "sel_add" to "update".
struct MspTabOutcome {
    std::string input_mode;       // after the corrections
    bool source_browse_enabled;   // else disabled and greyed
    ShownPath source_entry;       // none: empty with kActiveSourcePlaceholder
    bool active_note_shown;
    bool input_modes_enabled;     // the state of every input-mode radio button
    bool selection_shown;         // "selection" under "tagged" (create)
    bool sel_update_add_shown;    // "sel_update", then "sel_add", under "tagged" (update)
    bool roadmap_name_open;       // the row 36 px high, its label and enabled entry shown
    std::string sel_note;         // empty: the note is hidden
    bool remap_enabled;
    bool dates_enabled;
    bool dates_forced;            // msp_dates_only is set on
    bool fields_readonly;         // else the three field combo boxes are disabled
    std::string file_label;       // "Template File" or "Update File"
    ShownPath template_entry;     // out or upd
    bool operator==(const MspTabOutcome&) const = default;
};
MspTabOutcome msp_tab_outcome(std::string_view source, std::string_view mode, std::string_view input_mode);

// One saved setting written back into its window variable; flags as flags.
struct SettingWrite {
    std::string name;
    std::variant<std::string, bool> value;
    bool operator==(const SettingWrite&) const = default;
};

// The seventeen names of the saved settings, in the order they are restored.
const std::vector<std::string>& msp_setting_names();

// The writes that restore the saved settings, in order, from what the settings store
// holds: each stored text that meets its rule, the others skipped. Field names, action,
// source, input mode and view are compared exactly; msp_include_deps is on unless
// "false" in any case, the other four flags on only for "true" in any case; a roadmap
// name and the new-template path must not be empty; the .mpp, XML and update paths
// must not be empty and must exist.
std::vector<SettingWrite> msp_restore_writes(const std::map<std::string, std::string>& stored);

// The fifteen values saved when Run is pressed (all but the input mode and the roadmap
// name), in table order; flags as "True" or "False".
std::vector<std::pair<std::string, std::string>> msp_saved_values(const MspTabState& state);

// The results card's header: "✓  Created: Plan.xlsx  —  16/12/2026  02:05 PM". The action
// word is "Created" for a create and "Updated" for an update; the date is written
// with `date_pattern` (the system short-date pattern), the time on the 12-hour clock.
std::string card_header(ImportMode mode, std::string_view filename, const tmpl::Date& date, int hour,
                        int minute, std::string_view date_pattern);

// The six numbers of the card (updated, new, removed, deleted, inactive, skipped): the
// counts for an update, "-" for a create.
std::array<std::string, 6> card_counts(const ImportStats& stats, ImportMode mode);

// The window's height with the card shown: the tab's height and 100 px for an update,
// 60 px for a create.
int card_window_height(int tab_height, ImportMode mode);

}  // namespace velvane::appcore
