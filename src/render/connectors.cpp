/*
 * Draws dependency arrows in two stages. The route functions are pure geometry: they turn two end
 * points into an ordered list of segments in points. Then draw_route adds the segments to the
 * slide as connectors and styles them, passing over those too short to add. Each arrow function
 * joins one route function to that drawing step.
 */
#include "render/connectors.h"

#include "render/shapes.h"

#include <algorithm>
#include <cmath>

namespace velvane::render {

namespace {

// The comparison is strict, so a gap of exactly ALIGN_TOLERANCE is not aligned.
bool aligned(double a, double b) { return std::abs(a - b) < ALIGN_TOLERANCE; }

// Three segments through the corners (corner_x, from.y) and (corner_x, to.y).
Route through_leg(Point from, Point to, double corner_x) {
    // From (10, 20) to (50, 80) with the corner at 30, the line runs to (30, 20), down to (30, 80)
    // and across to (50, 80).
    const Point a{corner_x, from.y};
    const Point b{corner_x, to.y};
    return {{from, a}, {a, b}, {b, to}};
}

// Ends at the same height are joined directly, and the leg position is then ignored.
Route side_route(Point from, Point to, double anchor_x) {
    if (aligned(from.y, to.y)) return {{from, to}};
    return through_leg(from, to, anchor_x);
}

}  // namespace

Route elbow_route(Point from, Point to, double bar_height, bool top_entry) {
    if (top_entry) {
        const double land_x = to.x + TOP_ENTRY_INSET;
        // Close enough to drop straight down: the line keeps from.x, not land_x, so that it stays
        // vertical.
        if (aligned(from.x, land_x)) return {{from, {from.x, to.y}}};
        const Point corner{land_x, from.y};
        return {{from, corner}, {corner, {land_x, to.y}}};
    }
    if (aligned(from.y, to.y)) return {{from, to}};
    // Equal x counts as backward too, since there is no room for a forward leg.
    if (from.x >= to.x) {
        // Backward: come down (or up) left of the successor's start and enter it from the left.
        const double left_x = to.x - MIN_OFFSET;
        if (std::abs(to.y - from.y) >= 3.0 * bar_height) {
            // With a bar height of 13 the detour needs a distance of at least 39 and crosses 19.5
            // above the end: from y 100 to y 160, it crosses at 140.5.
            const double mid_y = to.y - 1.5 * bar_height;
            const Point a{from.x, mid_y};
            const Point b{left_x, mid_y};
            const Point c{left_x, to.y};
            return {{from, a}, {a, b}, {b, c}, {c, to}};
        }
        return through_leg(from, to, left_x);
    }
    // The leg runs halfway unless that is too near the start: from x 100 to x 110 the middle is
    // 105, so the leg moves to 110.
    const double mid_x = std::max((from.x + to.x) / 2.0, from.x + MIN_OFFSET);
    return through_leg(from, to, mid_x);
}

// Starts at 40 and 60 put the leg at 32.
Route ss_route(Point from, Point to) { return side_route(from, to, std::min(from.x, to.x) - SIDE_OFFSET); }

// Finishes at 90 and 120 put the leg at 128.
Route ff_route(Point from, Point to) { return side_route(from, to, std::max(from.x, to.x) + SIDE_OFFSET); }

std::optional<ooxml::Shape> _add_line(ooxml::Slide& slide, double x1, double y1, double x2, double y2) {
    // Both distances must be small; a long horizontal or vertical line passes, as one of its
    // extents is large.
    if (std::abs(x2 - x1) < ALIGN_TOLERANCE && std::abs(y2 - y1) < ALIGN_TOLERANCE) return std::nullopt;
    const ooxml::Emu ex1 = pt(x1);
    const ooxml::Emu ey1 = pt(y1);
    ooxml::Emu ex2 = pt(x2);
    ooxml::Emu ey2 = pt(y2);
    // A connector with a zero extent draws nothing in some viewers.
    if (ex1 == ex2) ex2 += 1;
    if (ey1 == ey2) ey2 += 1;
    return slide.add_connector(ex1, ey1, ex2, ey2);
}

void _style(const std::optional<ooxml::Shape>& connector, bool arrowhead, bool critical) {
    if (!connector) return;
    const ooxml::Rgb color = critical ? ARROW_COLOR_CRITICAL : ARROW_COLOR;
    const ooxml::Emu weight = critical ? ARROW_WEIGHT_CRITICAL : ARROW_WEIGHT;
    ooxml::Shape line = *connector;  // a handle on the same element
    line.set_line(color, weight);
    line.set_no_effects();
    if (arrowhead) line.set_tail_end(ooxml::LineEnd::Stealth, ooxml::LineEndSize::Medium);
}

void draw_route(ooxml::Slide& slide, const Route& route, bool critical) {
    // A refused segment keeps an empty slot, so the indexes still match the route and an earlier
    // segment never takes the arrowhead by mistake.
    std::vector<std::optional<ooxml::Shape>> segments;
    segments.reserve(route.size());
    for (const Segment& s : route) segments.push_back(_add_line(slide, s.from.x, s.from.y, s.to.x, s.to.y));
    for (std::size_t i = 0; i < segments.size(); ++i) _style(segments[i], i + 1 == segments.size(), critical);
}

void draw_elbow_arrow(ooxml::Slide& slide, double from_x, double from_y, double to_x, double to_y,
                      double bar_height, bool top_entry, bool critical) {
    draw_route(slide, elbow_route({from_x, from_y}, {to_x, to_y}, bar_height, top_entry), critical);
}

void draw_ss_arrow(ooxml::Slide& slide, double from_x, double from_y, double to_x, double to_y, bool critical) {
    draw_route(slide, ss_route({from_x, from_y}, {to_x, to_y}), critical);
}

void draw_ff_arrow(ooxml::Slide& slide, double from_x, double from_y, double to_x, double to_y, bool critical) {
    draw_route(slide, ff_route({from_x, from_y}, {to_x, to_y}), critical);
}

}  // namespace velvane::render
