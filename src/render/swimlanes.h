#pragma once

// The swimlane page composer: one roadmap slide's lane area, from one page of lanes.

#include "ooxml/presentation.h"
#include "ooxml/workbook.h"
#include "platform/text_measurer.h"
#include "render/pagination.h"
#include "render/risk_markers.h"
#include "render/sheet_reader.h"
#include "render/task.h"
#include "render/task_shapes.h"
#include "render/timeline.h"
#include "template/config.h"

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velvane::render {

// Page geometry, in points.
inline constexpr double kTimelineLeft = 80.0;        // left edge of the timeline area
inline constexpr double kTimelineLeftNested = 112.0;  // the same with parent bands
inline constexpr double kLabelLeft = 10.0;           // left edge of the label column
inline constexpr double kParentBandWidth = 22.0;
inline constexpr double kChildLabelWidth = 80.0;
inline constexpr double kLaneTopBuffer = 3.0;  // from a band's top to its first row's top
inline constexpr double kHeaderRowHeight = 10.0;

// One stoplight the composer asks for: the rows whose status it shows, and the lane (or
// parent group) it stands beside, right of the timeline. Lengths in points.
struct LaneStoplight {
    std::span<const int> lane_rows;
    const ooxml::WorksheetReader& ws;
    double timeline_left = 0.0;
    double timeline_width = 0.0;
    double top = 0.0;
    double height = 0.0;
};

// What the composer hands rows, stoplights and dependency arrows to. The standard
// drawers are the task renderer, the lane stoplight and the dependency pass.
class PageDrawers {
public:
    virtual ~PageDrawers() = default;
    virtual double draw_task(TaskPage& page, int row_idx, double row_top, LaneRows* lane) const;
    virtual void draw_stoplight(ooxml::Slide& slide, const LaneStoplight& stoplight) const;
    // Returns a line for the run's diagnostics for each link that could not be drawn.
    virtual std::vector<std::string> draw_dependencies(ooxml::Slide& slide, const TaskShapes& task_shapes,
                                                       const ooxml::WorksheetReader& ws,
                                                       bool enable_critical_path) const;
};

struct SwimlanePageOptions {
    // The risks-and-issues component with the run's risk data; none in this product.
    const RisksIssues* risks = nullptr;
    // Measures task labels; without one their widths are estimated.
    const platform::TextMeasurer* measurer = nullptr;
    std::string sheet_name{};
    bool has_nested = false;        // parent bands and child lanes
    bool child_ri_tagging = false;  // child lanes get their own risk markers
    bool child_stoplights = false;  // child lanes get their own stoplights
    // The sheet's significant-date markers drawn once for the roadmap, copied onto the
    // page in place of drawing its significant-date rows through the drawers.
    const SigDateMarks* sig_dates = nullptr;
};

// Composes the lane area of one slide that already holds its title and timeline header,
// on the header's day grid (whose left edge is kTimelineLeft, or kTimelineLeftNested
// with parent bands):
// lane bands in alternating colours with their labels, every row through the drawers,
// stoplights, parent bands and gap bars in nested mode, the border, grid and shading,
// the sheet's significant-date markers (from `ctx`, or copied from `options.sig_dates`
// with the warnings drawing them gave), dependency arrows, and the
// status-date and significant-date marks, stacked lane bands furthest back, grid and
// shading next, the overlay in front. Returns the bottom of the last lane, in points.
double draw_swimlanes_page(ooxml::Slide& slide, const ooxml::WorksheetReader& ws, const tmpl::Config& config,
                           const timeline_layout& layout, std::span<const PageLane> lane_subset, SheetReaderContext& ctx,
                           const SwimlanePageOptions& options = {}, const PageDrawers& drawers = PageDrawers());

}  // namespace velvane::render
