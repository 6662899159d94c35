/*
 * Turns the Main tab's choices into a map of texts and back. Restoring judges each value on its
 * own, so one that fails its test is left out without costing the others. The lookups return
 * pointers into the given map, and what is kept is copied into the result.
 */
#include "appcore/main_state.h"

#include "platform/utf8.h"
#include "template/kinds.h"
#include "template/text.h"

#include <filesystem>
#include <system_error>

namespace velvane::appcore {

namespace {

const std::string* find(const StoredValues& saved, std::string_view name) {
    const auto it = saved.find(name);
    return it == saved.end() ? nullptr : &it->second;
}

std::string true_false(bool value) { return value ? "True" : "False"; }

}  // namespace

bool path_exists(const std::string& utf8_path) {
    std::error_code error;
    // The error_code overload does not throw for a file system error such as a denied folder; the
    // second test makes that case count as not existing.
    return std::filesystem::exists(platform::path_from_utf8(utf8_path), error) && !error;
}

StoredValues main_state_values(const MainState& state) {
    StoredValues values;
    values.emplace(main_key::excel_path, state.excel_path);
    values.emplace(main_key::view_mode, state.view_mode);
    values.emplace(main_key::auto_paginate, true_false(state.auto_paginate));
    values.emplace(main_key::sheet_filter, state.sheet_filter);
    values.emplace(main_key::legend_enabled, true_false(state.legend_enabled));
    values.emplace(main_key::legend_label, state.legend_label);
    values.emplace(main_key::legend_placement, state.legend_placement);
    return values;
}

RestoredMainState restore_main_state(const StoredValues& saved, const std::function<bool(const std::string&)>& exists) {
    RestoredMainState restored;
    // Kept as pending: nothing here compares the title with the sheets of a workbook.
    if (const auto* sheet = find(saved, main_key::sheet_filter); sheet && !sheet->empty()) {
        restored.pending_sheet_filter = *sheet;
    }
    if (const auto* path = find(saved, main_key::excel_path); path && !path->empty()) {
        if (exists ? exists(*path) : path_exists(*path)) restored.excel_path = *path;
    }
    // Parsing serves as the test alone; the stored spelling is what comes back.
    if (const auto* mode = find(saved, main_key::view_mode); mode && tmpl::parse_view_mode(*mode)) restored.view_mode = *mode;
    if (const auto* paginate = find(saved, main_key::auto_paginate)) {
        // Each switch falls back to its first-start default when the text is odd: "maybe" gives
        // auto_paginate true here and legend_enabled false below. An absent value stays unset
        // rather than taking either.
        restored.auto_paginate = tmpl::to_lower(*paginate) != "false";
    }
    if (const auto* legend = find(saved, main_key::legend_enabled)) {
        restored.legend_enabled = tmpl::to_lower(*legend) == "true";
    }
    if (const auto* label = find(saved, main_key::legend_label); label && !label->empty()) {
        restored.legend_label = *label;
    }
    if (const auto* placement = find(saved, main_key::legend_placement); placement && tmpl::parse_legend_placement(*placement)) {
        restored.legend_placement = *placement;
    }
    return restored;
}

}  // namespace velvane::appcore
