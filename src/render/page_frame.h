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

// The x in points of the left edge of day `d`'s column on a page whose first day is
// `min_date` at `timeline_left`.
double day_left(Date d, Date min_date, double timeline_left, double px_per_day);

// Draws the border of the lane area (left where it is drawn, in front), then the grid:
// in the monthly view year-end lines when the range touches more than 24 months,
// else month lines; in the weekly view month lines, Monday lines and a translucent
// column over every weekend day and holiday of `config`. Each grid line and shading
// column is sent behind everything on the slide as soon as it is drawn, so the last
// one drawn lies furthest back. Lengths in points.
void draw_finishing_elements(ooxml::Slide& slide, Date min_date, Date max_date, double timeline_left,
                             double slide_width, double roadmap_top, double roadmap_bottom, double timeline_top,
                             double px_per_day, int total_months, const tmpl::Config& config,
                             tmpl::ViewMode view_mode, double year_top);

// Draws the marks that lie over everything else of the lane area. In the monthly view
// a status date strictly inside the range gets a dashed orange line through the lanes
// and an "As of" label under them; in the weekly view a status date within the range,
// ends included, gets an orange frame round its day column. In the monthly view
// every significant-date position gets a dotted grey line from `timeline_top` down
// through the lanes. `dates` writes the label's date.
void draw_overlay_elements(ooxml::Slide& slide, Date min_date, Date max_date, double timeline_left,
                           double slide_width, double roadmap_top, double roadmap_bottom, double timeline_top,
                           double timeline_height, double px_per_day, const tmpl::Config& config,
                           tmpl::ViewMode view_mode, std::span<const double> sig_date_positions,
                           const tmpl::LocaleDates& dates);

}  // namespace velvane::render
