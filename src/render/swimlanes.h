#pragma once

// The swimlane page composer: one roadmap slide's lane area, from one page of lanes.

#include "ooxml/presentation.h"
#include "ooxml/workbook.h"
#include "render/pagination.h"
#include "render/risk_markers.h"
#include "render/sheet_reader.h"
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

// What drawing one page leaves for the rest of the page: the bar or milestone of every
// row drawn, by row number as decimal text, and the x of every significant-date marker.
struct PageRecords {
    std::map<std::string, ooxml::Shape> task_shapes;
    std::vector<double> sig_date_positions;
    int sig_date_count = 0;
};

// What the rows, stoplights and dependency arrows of a page are drawn with.
struct PageScene {
    ooxml::Slide& slide;
    const ooxml::WorksheetReader& ws;
    const tmpl::Config& config;
    SheetReaderContext& ctx;
    Date min_date;
    Date max_date;
    double px_per_day = 0.0;
    double timeline_left = 0.0;
    double slide_width = 0.0;  // of the timeline area
    double year_top = 0.0;
    std::string_view view_mode;
};

// The drawers the composer hands rows, lanes and links to.
class PageDrawers {
public:
    virtual ~PageDrawers() = default;
    // Draws one data row at `row_top` (or on the line of the row `group_map` gives it,
    // when that row is in `drawn_row_tops`), registering its bar or milestone and any
    // significant-date marker in `records`. Returns the next row's top.
    virtual double draw_task(const PageScene& scene, PageRecords& records, int row_idx, double row_top,
                             const std::map<int, int>* group_map, std::map<int, double>* drawn_row_tops) const = 0;
    // The stoplight of a lane or parent group, right of the timeline area.
    virtual void draw_stoplight(const PageScene& scene, std::span<const int> lane_rows, double top_pos,
                                double lane_height) const = 0;
    // The arrows between dependent rows drawn on this page.
    virtual void draw_dependencies(const PageScene& scene, const PageRecords& records,
                                   bool enable_critical_path) const = 0;
};

struct SwimlanePageOptions {
    // The risks-and-issues component with the run's risk data; none in this product.
    const RisksIssues* risks = nullptr;
    std::string sheet_name{};
    bool has_nested = false;        // parent bands and child lanes
    bool child_ri_tagging = false;  // child lanes get their own risk markers
    bool child_stoplights = false;  // child lanes get their own stoplights
};

// Composes the lane area of one slide that already holds its title and timeline header:
// lane bands in alternating colours with their labels, every row through the drawers,
// stoplights, parent bands and gap bars in nested mode, the border, grid and shading,
// the sheet's significant-date markers (from `ctx`), dependency arrows, and the
// status-date and significant-date marks, stacked lane bands furthest back, grid and
// shading next, the overlay in front. Returns the bottom of the last lane, in points.
double draw_swimlanes_page(ooxml::Slide& slide, const ooxml::WorksheetReader& ws, const tmpl::Config& config,
                           Date min_date, Date max_date, const timeline_layout& layout, std::string_view view_mode,
                           std::span<const PageLane> lane_subset, SheetReaderContext& ctx,
                           const PageDrawers& drawers, const SwimlanePageOptions& options = {});

}  // namespace velvane::render
