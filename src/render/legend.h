#pragma once

#include "ooxml/presentation.h"
#include "ooxml/rgb.h"
#include "render/sheet_reader.h"
#include "render/task.h"
#include "template/config.h"
#include "template/kinds.h"

#include <optional>
#include <string>
#include <vector>

// The legend of a roadmap: which entries a data sheet needs, and the legend box that
// shows them below the lanes or on a slide of its own.
namespace velvane::render {

// One entry of a legend. `type` chooses the symbol; only a swatch carries a colour.
struct LegendItem {
    tmpl::LegendKind type = tmpl::LegendKind::Swatch;
    std::string label;
    std::optional<ooxml::Rgb> color;
    bool operator==(const LegendItem&) const = default;
};

inline constexpr int LEGEND_ITEMS_PER_ROW = 5;
inline constexpr int LEGEND_MAX_ROWS = 4;
inline constexpr double LEGEND_ROW_H = 18.0;
inline constexpr double LEGEND_TITLE_H = 12.0;
inline constexpr double LEGEND_PAD_Y = 5.0;
inline constexpr double LEGEND_PAD_X = 6.0;
inline constexpr double LEGEND_SWATCH_W = 22.0;
inline constexpr double LEGEND_SWATCH_H = 10.0;
// Space between two rows of entries.
inline constexpr double LEGEND_ROW_GAP = 2.0;

// The entries a data sheet's rows call for, in display order: the untagged colour (under
// the Config's legend label), each colour tag as first written, then the milestone,
// significant-date, dependency, critical, baseline, progress, at-risk and behind symbols
// as the rows and the Config's switches call for them. Reads every row from 2 to the last
// task row; records no warning.
std::vector<LegendItem> collect_legend_items(const ooxml::WorksheetReader& ws, const tmpl::Config& config,
                                             SheetReaderContext& ctx);

// The height of the drawn legend (title and box) for that many entries: 0 for none,
// then 40, 60, 80 and at most 100 pt.
double legend_height_pts(std::size_t item_count);

// Draws the legend title and box with its top-left corner at (x, y) and `width` wide,
// the first 20 entries five to a row; returns legend_height_pts(items.size()). An
// empty list draws nothing.
double draw_legend(ooxml::Slide& slide, const std::vector<LegendItem>& items, double x, double y, double width);

}  // namespace velvane::render
