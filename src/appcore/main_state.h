// The Main tab's choices as the settings store keeps them between starts.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace velvane::appcore {

inline constexpr std::string_view kAllSheets = "All sheets";

// The names of the seven stored values.
namespace main_key {
inline constexpr std::string_view excel_path = "main_excel_path";
inline constexpr std::string_view view_mode = "main_view_mode";
inline constexpr std::string_view auto_paginate = "main_auto_paginate";
inline constexpr std::string_view sheet_filter = "main_sheet_filter";
inline constexpr std::string_view legend_enabled = "main_legend_enabled";
inline constexpr std::string_view legend_label = "main_legend_label";
inline constexpr std::string_view legend_placement = "main_legend_placement";
inline constexpr std::array<std::string_view, 7> all = {excel_path,     view_mode,    auto_paginate,   sheet_filter,
                                                        legend_enabled, legend_label, legend_placement};
}  // namespace main_key

// The Main tab's choices, with the defaults of a first start.
struct MainState {
    std::string excel_path;
    std::string view_mode = "monthly";
    bool auto_paginate = true;
    std::string sheet_filter = std::string(kAllSheets);
    bool legend_enabled = false;
    std::string legend_label = "General";
    std::string legend_placement = "first";
    bool operator==(const MainState&) const = default;
};

using StoredValues = std::map<std::string, std::string, std::less<>>;

// The seven values as stored: texts as held, the two switches as "True" or "False".
StoredValues main_state_values(const MainState& state);

// What a start takes back from the stored values: only the values that pass their
// test; each absent field leaves its window variable as it is.
struct RestoredMainState {
    std::optional<std::string> pending_sheet_filter{};  // non-empty
    std::optional<std::string> excel_path{};            // non-empty and existing on disk
    std::optional<std::string> view_mode{};             // "monthly" or "weekly"
    std::optional<bool> auto_paginate{};                // off only for "false", any case
    std::optional<bool> legend_enabled{};               // on only for "true", any case
    std::optional<std::string> legend_label{};          // non-empty, unchanged
    std::optional<std::string> legend_placement{};      // "first", "every", "end_roadmap", "end_all"
    bool operator==(const RestoredMainState&) const = default;
};

// The restore rules. `exists` says whether a stored workbook path names something on
// disk (the real check when not given).
RestoredMainState restore_main_state(const StoredValues& saved,
                                     const std::function<bool(const std::string&)>& exists = {});

// Whether a UTF-8 path names something that exists; false on any error.
bool path_exists(const std::string& utf8_path);

}  // namespace velvane::appcore
