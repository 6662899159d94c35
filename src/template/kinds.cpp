// Parsing the view, legend placement and row flag words into their types.

#include "template/kinds.h"

#include "template/format.h"
#include "template/text.h"

namespace velvane::tmpl {

std::optional<ViewMode> parse_view_mode(std::string_view text) {
    if (text == "monthly") return ViewMode::Monthly;
    if (text == "weekly") return ViewMode::Weekly;
    return std::nullopt;
}

// Weekly is the only mode tested for, so a mode added later would be written as "monthly" until it
// gets a branch of its own here.
std::string_view to_string(ViewMode mode) { return mode == ViewMode::Weekly ? "weekly" : "monthly"; }

std::optional<LegendPlacement> parse_legend_placement(std::string_view text) {
    if (text == "first") return LegendPlacement::First;
    if (text == "every") return LegendPlacement::Every;
    if (text == "end_roadmap") return LegendPlacement::EndRoadmap;
    if (text == "end_all") return LegendPlacement::EndAll;
    return std::nullopt;
}

std::string_view to_string(LegendPlacement placement) {
    switch (placement) {
        case LegendPlacement::First: return "first";
        case LegendPlacement::Every: return "every";
        case LegendPlacement::EndRoadmap: return "end_roadmap";
        // Shares the return below the switch, so every path returns a word; with no default label,
        // a compiler can still warn when a new enumerator has no case.
        case LegendPlacement::EndAll: break;
    }
    return "end_all";
}

RowKind parse_row_kind(std::string_view flag) {
    // Trimming and upper-casing come before the comparisons, which are exact: " ms " becomes "MS"
    // and is a milestone, while "MS1" stays a task.
    const std::string word = to_upper_ascii(trim(flag));
    if (word == kFlagMilestone) return RowKind::Milestone;
    if (word == kFlagSignificantDate) return RowKind::SignificantDate;
    return RowKind::Task;
}

}  // namespace velvane::tmpl
