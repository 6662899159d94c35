#pragma once

#include "ooxml/presentation.h"
#include "ooxml/workbook.h"

#include <span>

namespace velvane::render {

// The width of the stoplight column, right of the timeline area, in points.
inline constexpr double kStoplightWidth = 15.0;

// The worst status of the rows' "Status" cells (column K): "R" as soon as one row reads
// "R" (trimmed, any case; later rows are not read), else "Y" when one reads "Y", else
// "G". Every other text, "Red" or "Green" among them, changes nothing.
char lane_status(std::span<const int> lane_rows, const ooxml::WorksheetReader& ws);

// Draws the three-light stoplight of a lane or parent band in the stoplight column at
// x = timeline_left + timeline_width (the timeline area's right edge): a frame as high as
// the lane, a black housing of at most 40 pt centred in it, and three lights of which only
// the one for the lane's status is lit (red top, amber middle, green bottom). Lengths
// in points.
void draw_stoplight(ooxml::Slide& slide, std::span<const int> lane_rows, const ooxml::WorksheetReader& ws,
                    double timeline_left, double timeline_width, double top_pos, double lane_height);

}  // namespace velvane::render
