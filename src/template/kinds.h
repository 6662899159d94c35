#pragma once

// The workbook's and the window's words, parsed once where they enter: the view, where
// the legend stands, the kind of a legend entry and the kind of a data row. Everything
// below the entry point passes these types, never the words.

#include <optional>
#include <string_view>

namespace velvane::tmpl {

// The timeline's scale: months (year and month or quarter rows) or days (month-year,
// weekday and day rows).
enum class ViewMode { Monthly, Weekly };

// "monthly" or "weekly", exactly as written; nothing for any other text.
std::optional<ViewMode> parse_view_mode(std::string_view text);
std::string_view to_string(ViewMode mode);

// Which pages of a roadmap carry its legend: every page; the first page and the last of
// several; the last page; or none of them, the legends of all roadmaps being merged on
// one slide at the end of the deck.
enum class LegendPlacement { First, Every, EndRoadmap, EndAll };

// "first", "every", "end_roadmap" or "end_all", exactly as written; nothing for any
// other text.
std::optional<LegendPlacement> parse_legend_placement(std::string_view text);
std::string_view to_string(LegendPlacement placement);

// The symbol of a legend entry. Only a swatch carries a colour of its own.
enum class LegendKind { Swatch, Milestone, SignificantDate, Dependency, Critical, Baseline, Progress, AtRisk, Behind };

// What a data row is, by its flag (column I).
enum class RowKind { Task, Milestone, SignificantDate };

// "MS" a milestone and "SD" a significant date, in any letter case, blanks around them
// ignored; anything else (empty included) a task.
RowKind parse_row_kind(std::string_view flag);

}  // namespace velvane::tmpl
