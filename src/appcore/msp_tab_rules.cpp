// The MS Project tab's rules: field offset, rule pass outcome, saved settings, card texts.
#include "appcore/msp_tab_rules.h"

#include "msproject/text_fields.h"
#include "platform/utf8.h"
#include "template/text.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace velvane::appcore {
namespace {

using msproject::text_field_names;

bool is_one_of(std::string_view value, std::initializer_list<std::string_view> allowed) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

bool is_text_field(std::string_view name) {
    const auto& names = text_field_names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// An empty path is ruled out before the disk is asked, and a file system error counts as not
// existing because exists then returns false.
bool path_exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(platform::path_from_utf8(path), ec);
}

const char* flag_text(bool on) { return on ? "True" : "False"; }

// How a stored text is judged and what it restores; nothing when it is not kept.
using RestoreRule = std::function<std::optional<std::variant<std::string, bool>>(const std::string&)>;

RestoreRule exactly(std::initializer_list<std::string_view> allowed) {
    // The words are copied because the array behind an initializer_list ends with the call, while
    // the returned rule lives on in the static table.
    std::vector<std::string> values(allowed.begin(), allowed.end());
    return [values](const std::string& text) -> std::optional<std::variant<std::string, bool>> {
        if (std::find(values.begin(), values.end(), text) == values.end()) return std::nullopt;
        return text;
    };
}

RestoreRule text_field() {
    return [](const std::string& text) -> std::optional<std::variant<std::string, bool>> {
        if (!is_text_field(text)) return std::nullopt;
        return text;
    };
}

RestoreRule not_empty(bool must_exist) {
    // must_exist is set for files that are read, such as the plan. The output path goes without
    // it, since that file may not have been made yet.
    return [must_exist](const std::string& text) -> std::optional<std::variant<std::string, bool>> {
        if (text.empty() || (must_exist && !path_exists(text))) return std::nullopt;
        return text;
    };
}

// An option that is on unless stored as "false", or off unless stored as "true".
RestoreRule flag(bool on_unless_false) {
    // Unlike the other rules, this one gives a value for whatever text is stored. "yes" restores
    // true under flag(true) and false under flag(false), and letter case does not matter, so the
    // "True" and "False" of flag_text read back correctly.
    return [on_unless_false](const std::string& text) -> std::optional<std::variant<std::string, bool>> {
        const std::string lowered = tmpl::to_lower(text);
        return on_unless_false ? lowered != "false" : lowered == "true";
    };
}

struct SettingRule {
    std::string name;
    RestoreRule rule;
};

const std::vector<SettingRule>& setting_rules() {
    // Built once, on first use. The order of the entries is the order of both msp_setting_names
    // and the writes of msp_restore_writes. A name has to match its spelling in msp_saved_values,
    // or the saved value is never found.
    static const std::vector<SettingRule> rules = {
        {"msp_flag_field", text_field()},
        {"msp_swimlane_field", text_field()},
        {"msp_name_field", text_field()},
        {"msp_mode", exactly({"create", "update"})},
        {"msp_include_deps", flag(true)},
        {"msp_source", exactly({"xml", "mpp", "active"})},
        {"msp_input_mode", exactly({"tagged", "selection", "sel_update", "sel_add"})},
        {"msp_roadmap_name", not_empty(false)},
        {"msp_gen_after", flag(false)},
        {"msp_gen_view_mode", exactly({"monthly", "weekly"})},
        {"msp_push_config", flag(false)},
        {"msp_mpp_path", not_empty(true)},
        {"msp_remap_deps", flag(false)},
        {"msp_dates_only", flag(false)},
        {"msp_xml_path", not_empty(true)},
        {"msp_out_path", not_empty(false)},
        {"msp_upd_path", not_empty(true)},
    };
    return rules;
}

}  // namespace

// Tests for "update" alone, so a word that is neither mode counts as enabled.
bool include_deps_enabled(std::string_view mode) { return mode != "update"; }

// Works in two steps: the input mode is first corrected to one that fits the source and mode, then
// the remaining fields are derived from the corrected word. Using the raw argument further down
// would let the tab show a state its own choices rule out.
MspTabOutcome msp_tab_outcome(std::string_view source, std::string_view mode, std::string_view input_mode) {
    const bool active = source == "active";
    const bool update = mode == "update";
    std::string input(input_mode);
    // The corrections in turn: a plan file allows "tagged" alone, a create drops the two update
    // modes, and an update drops "selection". So "xml" with "selection" becomes "tagged", as does
    // "active" with "create" and "sel_add", while "active" with "update" and "sel_add" stays.
    if (!active && input != "tagged") input = "tagged";
    if (!update && is_one_of(input, {"sel_update", "sel_add"})) input = "tagged";
    if (update && input == "selection") input = "tagged";
    const bool selection_mode = is_one_of(input, {"selection", "sel_update", "sel_add"});

    MspTabOutcome out{};
    out.input_mode = input;
    out.source_browse_enabled = !active;
    // A source that is neither "active" nor "xml" falls through to the MPP path.
    out.source_entry = active ? ShownPath::none : (source == "xml" ? ShownPath::xml : ShownPath::mpp);
    out.active_note_shown = active;
    out.input_modes_enabled = active;
    out.selection_shown = !update;
    out.sel_update_add_shown = update;
    out.roadmap_name_open = active && !update && input == "selection";
    if (active && input == "sel_update") out.sel_note = std::string(kSelUpdateNote);
    if (active && input == "sel_add") out.sel_note = std::string(kSelAddNote);
    out.remap_enabled = update;
    // Updating from the selection forces dates-only, and the next line then disables the choice.
    // With "sel_add" instead, dates_forced is false and dates_enabled true, so the user decides.
    out.dates_forced = active && update && input == "sel_update";
    out.dates_enabled = update && !out.dates_forced;
    // The fields open up just for a selection from the active project. "active" with "tagged"
    // leaves them read-only, as does a plan file.
    out.fields_readonly = !(active && selection_mode);
    out.file_label = update ? "Update File" : "Template File";
    out.template_entry = update ? ShownPath::upd : ShownPath::out;
    return out;
}

const std::vector<std::string>& msp_setting_names() {
    // Taken from the rule table once and kept, so the names need no second list and the returned
    // reference stays valid.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const SettingRule& r : setting_rules()) all.push_back(r.name);
        return all;
    }();
    return names;
}

std::vector<SettingWrite> msp_restore_writes(const std::map<std::string, std::string>& stored) {
    std::vector<SettingWrite> writes;
    // Walks the rule table, not the stored map, so the writes come in the table's order instead of
    // alphabetically and unknown stored names are ignored. A value that is absent or refused by
    // its rule yields no write, which leaves the tab's current value alone.
    for (const SettingRule& r : setting_rules()) {
        const auto found = stored.find(r.name);
        if (found == stored.end()) continue;
        if (auto value = r.rule(found->second)) writes.push_back({r.name, std::move(*value)});
    }
    return writes;
}

std::vector<std::pair<std::string, std::string>> msp_saved_values(const MspTabState& s) {
    // Values go out as the tab holds them, untested; the rules are applied when they are read
    // back. A path whose file has since been deleted is therefore saved here and can still be
    // refused at the next restore.
    return {
        {"msp_flag_field", s.msp_flag_field},
        {"msp_swimlane_field", s.msp_swimlane_field},
        {"msp_name_field", s.msp_name_field},
        {"msp_mode", s.msp_mode},
        {"msp_include_deps", flag_text(s.msp_include_deps)},
        {"msp_source", s.msp_source},
        {"msp_gen_after", flag_text(s.msp_gen_after)},
        {"msp_gen_view_mode", s.msp_gen_view_mode},
        {"msp_push_config", flag_text(s.msp_push_config)},
        {"msp_mpp_path", s.msp_mpp_path},
        {"msp_remap_deps", flag_text(s.msp_remap_deps)},
        {"msp_dates_only", flag_text(s.msp_dates_only)},
        {"msp_xml_path", s.msp_xml_path},
        {"msp_out_path", s.msp_out_path},
        {"msp_upd_path", s.msp_upd_path},
    };
}

std::string card_header(ImportMode mode, std::string_view filename, const tmpl::Date& date, int hour,
                        int minute, std::string_view date_pattern) {
    char clock[16];
    // Midnight and noon both leave remainder 0 and are shown as 12: hour 0 gives "12:05 AM", 12
    // gives "12:05 PM" and 13 gives "01:05 PM" for minute 5. The hour is expected in 0 to 23. A
    // minute of 60 wraps to 00 without moving the hour on.
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    std::snprintf(clock, sizeof clock, "  %02d:%02d %s", hour12, minute % 60, hour < 12 ? "AM" : "PM");
    std::string header = "\u2713  ";
    header += mode == ImportMode::Create ? "Created" : "Updated";
    header += ": ";
    header += filename;
    header += "  \u2014  ";
    header += tmpl::format_with(date, date_pattern);
    header += clock;
    return header;
}

std::array<std::string, 6> card_counts(const ImportStats& stats, ImportMode mode) {
    // A create has no earlier rows to compare with, so the six places hold dashes. The order of
    // the places is fixed by position alone, so whoever labels them must follow the list below.
    if (mode != ImportMode::Update) return {"-", "-", "-", "-", "-", "-"};
    return {std::to_string(stats.updated),  std::to_string(stats.new_),     std::to_string(stats.removed),
            std::to_string(stats.deleted),  std::to_string(stats.inactive), std::to_string(stats.skipped)};
}

// An update card gets 40 more than a create card: a tab height of 500 gives 600 for an update and
// 560 for a create.
int card_window_height(int tab_height, ImportMode mode) { return tab_height + (mode == ImportMode::Update ? 100 : 60); }

}  // namespace velvane::appcore
