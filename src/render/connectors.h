#pragma once

// Dependency arrows: straight connector segments in the arrow styles, and the routes
// that join a predecessor's shape to its successor's with up to four of them.

#include "ooxml/presentation.h"
#include "ooxml/rgb.h"
#include "render/palette.h"

#include <optional>
#include <vector>

namespace velvane::render {

// The look of an arrow (its colours are in the palette).
inline constexpr ooxml::Emu ARROW_WEIGHT = 9525;            // 0.75 pt
inline constexpr ooxml::Emu ARROW_WEIGHT_CRITICAL = 15875;  // 1.25 pt
// How far outside both shapes the vertical leg of a start-to-start or finish-to-finish
// arrow runs, in points.
inline constexpr double SIDE_OFFSET = 8.0;
// The least run out of the predecessor on a forward finish-to-start route, and how far
// left of the successor's start a backward detour comes down, in points.
inline constexpr double MIN_OFFSET = 10.0;
// How far right of the successor's start a top entry lands, in points.
inline constexpr double TOP_ENTRY_INSET = 5.0;
// Two coordinates closer than this (points) count as one line.
inline constexpr double ALIGN_TOLERANCE = 0.5;

// A position in points, x rightward and y downward from the slide's top-left corner.
struct Point {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const Point&, const Point&) = default;
};

// One straight piece of a route.
struct Segment {
    Point from;
    Point to;
    friend bool operator==(const Segment&, const Segment&) = default;
};

// The segments of one arrow, from its start point to its end point, in order.
using Route = std::vector<Segment>;

// Finish-to-start: from the predecessor's right-centre to the successor's left-centre,
// or, with top entry, to the successor's top-left corner (landing TOP_ENTRY_INSET right
// of it). `bar_height` is the predecessor's height; a backward link whose ends lie three
// of them apart or more crosses over 1.5 of them above the end point.
Route elbow_route(Point from, Point to, double bar_height, bool top_entry);
// Start-to-start: out leftward, along a leg SIDE_OFFSET left of the earlier start.
Route ss_route(Point from, Point to);
// Finish-to-finish: out rightward, along a leg SIDE_OFFSET right of the later finish.
Route ff_route(Point from, Point to);

// Adds a straight connector from (x1, y1) to (x2, y2), in points, above everything on
// the slide. A segment shorter than ALIGN_TOLERANCE both ways is not added: nothing is
// returned. Neither extent of an added connector is zero: ends that share their EMU x
// (or y) are drawn one EMU apart.
std::optional<ooxml::Shape> _add_line(ooxml::Slide& slide, double x1, double y1, double x2, double y2);

// Gives a connector the normal or the critical arrow style, without any effect of its
// theme style (no shadow), and with `arrowhead` a stealth head at its end point. Does
// nothing for a segment that was not added. Styling again replaces the previous style.
void _style(const std::optional<ooxml::Shape>& connector, bool arrowhead = false, bool critical = false);

// Adds every segment of the route, then styles them; only the last carries the head.
// A refused segment is left out: when it is the last one the arrow has no head.
void draw_route(ooxml::Slide& slide, const Route& route, bool critical);

// The three arrows, drawn on the slide; coordinates in points.
void draw_elbow_arrow(ooxml::Slide& slide, double from_x, double from_y, double to_x, double to_y,
                      double bar_height = 13.0, bool top_entry = false, bool critical = false);
void draw_ss_arrow(ooxml::Slide& slide, double from_x, double from_y, double to_x, double to_y,
                   bool critical = false);
void draw_ff_arrow(ooxml::Slide& slide, double from_x, double from_y, double to_x, double to_y,
                   bool critical = false);

}  // namespace velvane::render
