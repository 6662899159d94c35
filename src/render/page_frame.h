#pragma once

// What frames the lanes of one roadmap page: the border, the grid lines and the weekend
// shading behind the lanes, and the status-date and significant-date marks over them.

#include "ooxml/presentation.h"
#include "render/timeline.h"
#include "template/config.h"
#include "template/kinds.h"
#include "template/locale_date.h"

#include <span>
#include <string_view>

namespace velvane::render {

// Where the lane area of a page stands. Lengths in points.
struct PageFrame {
    DayGrid grid;                 // the page's days
    double timeline_width = 0.0;  // from the grid's left edge to the end of its last day
    double roadmap_top = 0.0;     // top of the first lane
    double roadmap_bottom = 0.0;  // bottom of the last lane
    double year_top = 0.0;        // top of the header's upper row
    double timeline_top = 0.0;    // top of the header's row above the lanes
    double row_height = 0.0;      // height of a header row
    int total_months = 0;         // calendar months the range touches
    tmpl::ViewMode view_mode = tmpl::ViewMode::Monthly;
};

// Draws the border of the lane area (left where it is drawn, in front), then the grid:
// in the monthly view year-end lines when the range touches more than 24 months,
// else month lines; in the weekly view month lines, Monday lines and a translucent
// column over every weekend day and holiday of `config`. Each grid line and shading
// column is sent behind everything on the slide as soon as it is drawn, so the last
// one drawn lies furthest back.
void draw_finishing_elements(ooxml::Slide& slide, const PageFrame& frame, const tmpl::Config& config);

// Draws the marks that lie over everything else of the lane area. In the monthly view
// a status date strictly inside the range gets a dashed orange line through the lanes
// and an "As of" label under them; in the weekly view a status date within the range,
// ends included, gets an orange frame round its day column. In the monthly view
// every significant-date position gets a dotted grey line from `timeline_top` down
// through the lanes. `dates` writes the label's date.
void draw_overlay_elements(ooxml::Slide& slide, const PageFrame& frame, const tmpl::Config& config,
                           std::span<const double> sig_date_positions, const tmpl::LocaleDates& dates);

}  // namespace velvane::render
