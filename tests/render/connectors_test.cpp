/*
 * Checks connector arrows in three stages: the route as pure geometry in points, one segment as a
 * shape on a slide, and whole arrows made of several segments. Routes are compared with lists of
 * corners, while shapes are read back from the slide in EMU, 12700 to the point. The stages build
 * on each other: an arrow draws its route piece by piece, a piece that is too short is left out,
 * and styling then has to cope with a line that was never made. The last test puts all link kinds
 * on one slide and checks the finished deck.
 */
#include "render/connectors.h"

#include "support/connector_geometry.h"
#include "support/deck_check.h"
#include "support/slide_probe.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace velvane::render {
namespace connectors_test {

using ooxml::Presentation;
using test::Line;

// Writes a route as text for failure messages, one "(200, 100) to (250, 100); " per segment. An
// empty route gives an empty string.
std::string describe(const Route& route) {
    std::ostringstream out;
    for (const Segment& s : route) {
        out << "(" << s.from.x << ", " << s.from.y << ") to (" << s.to.x << ", " << s.to.y << "); ";
    }
    return out.str();
}

// ------------------------------------------------------------------ routes as geometry

enum class Link { FS, SS, FF };

struct RouteCase {
    const char* what;
    Link link;
    Point from;
    Point to;
    // Read for FS links only, as is top_entry; the other two routes depend on the end points
    // alone.
    double bar_height;
    bool top_entry;
    std::vector<Point> path;  // the route's corners from start to end; empty for none
};

Route route_for(const RouteCase& c) {
    switch (c.link) {
        case Link::FS: return elbow_route(c.from, c.to, c.bar_height, c.top_entry);
        case Link::SS: return ss_route(c.from, c.to);
        case Link::FF: return ff_route(c.from, c.to);
    }
    return {};
}

// Turns n corners into n - 1 segments, each starting exactly where the one before ended. Starting
// at 1 keeps path[i - 1] in range, and an empty list or a single corner gives an empty route.
Route route_through(const std::vector<Point>& path) {
    Route r;
    for (std::size_t i = 1; i < path.size(); ++i) r.push_back({path[i - 1], path[i]});
    return r;
}

TEST(Routing, EachLinkKindTakesItsElbows) {
    // Top entry comes down 5 right of the end's x, so 300 gives 305, unless the start is almost
    // there already: 210.2 is kept instead of 210. SS turns 8 left of the smaller x, 150 - 8 =
    // 142, and FF 8 right of the larger, 300 + 8 = 308, whichever end that is. Ends on nearly the
    // same line get one segment that keeps both y values, so it may slant slightly.
    const RouteCase cases[] = {
        {"forward", Link::FS, {200, 100}, {300, 126}, 13, false, {{200, 100}, {250, 100}, {250, 126}, {300, 126}}},
        {"forward, close: at least MIN_OFFSET out", Link::FS, {200, 100}, {215, 126}, 13, false,
         {{200, 100}, {210, 100}, {210, 126}, {215, 126}}},
        {"forward, closer than MIN_OFFSET: enters leftward", Link::FS, {200, 100}, {206, 126}, 13, false,
         {{200, 100}, {210, 100}, {210, 126}, {206, 126}}},
        {"forward, gap of exactly 20", Link::FS, {200, 100}, {220, 126}, 13, false,
         {{200, 100}, {210, 100}, {210, 126}, {220, 126}}},
        {"aligned", Link::FS, {200, 100}, {300, 100.3}, 13, false, {{200, 100}, {300, 100.3}}},
        {"aligned, leftward across both shapes", Link::FS, {300, 100}, {200, 100}, 13, false,
         {{300, 100}, {200, 100}}},
        {"equal x counts as backward", Link::FS, {200, 100}, {200, 110}, 13, false,
         {{200, 100}, {190, 100}, {190, 110}, {200, 110}}},
        {"backward, small vertical gap", Link::FS, {300, 100}, {250, 110}, 13, false,
         {{300, 100}, {240, 100}, {240, 110}, {250, 110}}},
        {"backward, large vertical gap", Link::FS, {300, 100}, {250, 160}, 13, false,
         {{300, 100}, {300, 140.5}, {240, 140.5}, {240, 160}, {250, 160}}},
        {"backward, gap of exactly three bar heights", Link::FS, {300, 100}, {250, 139}, 13, false,
         {{300, 100}, {300, 119.5}, {240, 119.5}, {240, 139}, {250, 139}}},
        {"backward, gap just under three bar heights", Link::FS, {300, 100}, {250, 138.9}, 13, false,
         {{300, 100}, {240, 100}, {240, 138.9}, {250, 138.9}}},
        {"backward, end above start", Link::FS, {300, 160}, {250, 100}, 13, false,
         {{300, 160}, {300, 80.5}, {240, 80.5}, {240, 100}, {250, 100}}},
        {"backward detour scales with the bar height", Link::FS, {300, 100}, {250, 130}, 10, false,
         {{300, 100}, {300, 115}, {240, 115}, {240, 130}, {250, 130}}},
        {"top entry", Link::FS, {200, 100}, {205, 120}, 13, true, {{200, 100}, {210, 100}, {210, 120}}},
        {"top entry, aligned leg", Link::FS, {210.2, 100}, {205, 120}, 13, true, {{210.2, 100}, {210.2, 120}}},
        {"top entry upward", Link::FS, {200, 100}, {205, 80}, 13, true, {{200, 100}, {210, 100}, {210, 80}}},
        {"top entry wins over alignment", Link::FS, {200, 100}, {300, 100}, 13, true,
         {{200, 100}, {305, 100}, {305, 100}}},
        {"start-to-start", Link::SS, {150, 100}, {170, 126}, 13, false,
         {{150, 100}, {142, 100}, {142, 126}, {170, 126}}},
        {"start-to-start, successor earlier", Link::SS, {170, 100}, {150, 126}, 13, false,
         {{170, 100}, {142, 100}, {142, 126}, {150, 126}}},
        {"start-to-start on one line", Link::SS, {150, 100}, {170, 100.2}, 13, false, {{150, 100}, {170, 100.2}}},
        {"finish-to-finish", Link::FF, {300, 100}, {280, 126}, 13, false,
         {{300, 100}, {308, 100}, {308, 126}, {280, 126}}},
        {"finish-to-finish upward", Link::FF, {280, 126}, {300, 100}, 13, false,
         {{280, 126}, {308, 126}, {308, 100}, {300, 100}}},
    };
    for (const RouteCase& c : cases) {
        const Route got = route_for(c);
        EXPECT_EQ(got, route_through(c.path)) << c.what << ": got " << describe(got);
    }
}

TEST(Routing, EveryRouteIsJoinedAndEndsAtTheEndPoint) {
    // Together with the top entry switch these make 3 x 5 x 2 = 30 routes, forward, backward,
    // upward and aligned. The rules below must hold for each, whatever elbows it takes.
    const Point starts[] = {{200, 100}, {300, 160}, {150, 100}};
    const Point ends[] = {{300, 126}, {190, 100.2}, {200, 200}, {150, 40}, {205, 101}};
    for (Point from : starts) {
        for (Point to : ends) {
            for (bool top : {false, true}) {
                const Route r = elbow_route(from, to, 13, top);
                ASSERT_FALSE(r.empty());
                EXPECT_EQ(r.front().from, from);
                // With top entry the route ends a little to the right of the given x, so only y
                // can be compared.
                if (top) {
                    EXPECT_EQ(r.back().to.y, to.y);  // on the successor's top edge
                } else {
                    EXPECT_EQ(r.back().to, to) << describe(r);
                }
                for (std::size_t i = 1; i < r.size(); ++i) EXPECT_EQ(r[i].from, r[i - 1].to) << describe(r);
                // A route of one piece is exempt, since an aligned one may slant, as from (200,
                // 100) to (190, 100.2).
                for (std::size_t i = 0; r.size() > 1 && i < r.size(); ++i) {
                    const Segment& s = r[i];
                    EXPECT_TRUE(s.from.x == s.to.x || s.from.y == s.to.y) << "elbow pieces are straight: " << describe(r);
                }
            }
        }
    }
}

// ------------------------------------------------------------------ segments on a slide

TEST(Segments, TooShortIsRefusedAndZeroExtentsGetOneEmu) {
    struct Case {
        const char* what;
        double x1, y1, x2, y2;
        bool drawn;
        Line emu;
    };
    // A line is refused only when both extents are under half a point; 0.5 across is enough. An
    // extent of zero becomes one EMU, so a horizontal line at 50 pt runs from 635000 to 635001.
    // Direction survives: the leftward line still goes from 3810000 to 2540000. A small slant is
    // kept as it is, 0.3 pt being 3810 EMU.
    const Case cases[] = {
        {"under half a point both ways", 100, 50, 100.4, 50.3, false, {}},
        {"exactly half a point across", 100, 50, 100.5, 50, true, {1270000, 635000, 1276350, 635001}},
        {"vertical", 100, 50, 100, 80, true, {1270000, 635000, 1270001, 1016000}},
        {"slightly slanted", 100, 50, 100.3, 80, true, {1270000, 635000, 1273810, 1016000}},
        {"leftward", 300, 50, 200, 50, true, {3810000, 635000, 2540000, 635001}},
        {"upward", 100, 80, 100, 50, true, {1270000, 1016000, 1270001, 635000}},
        {"leftward and upward", 300, 80, 200, 50, true, {3810000, 1016000, 2540000, 635000}},
    };
    for (const Case& c : cases) {
        Presentation deck;
        ooxml::Slide& slide = deck.add_slide();
        const auto line = _add_line(slide, c.x1, c.y1, c.x2, c.y2);
        ASSERT_EQ(line.has_value(), c.drawn) << c.what;
        EXPECT_EQ(slide.shape_count(), c.drawn ? 1u : 0u) << c.what;
        if (!c.drawn) {
            // Styling a refused line must do nothing, so that callers can pass on what _add_line
            // returned without testing it.
            EXPECT_NO_THROW(_style(line, true, true)) << c.what;
            continue;
        }
        EXPECT_EQ(test::connector_line(*line), c.emu) << c.what;
        // Extents stay positive for leftward and upward lines too; their direction shows only in
        // the end points compared above.
        EXPECT_GT(line->width(), 0) << c.what;
        EXPECT_GT(line->height(), 0) << c.what;
    }
}

TEST(Segments, ANonFiniteEndIsAnErrorNotALine) {
    Presentation deck;
    ooxml::Slide& slide = deck.add_slide();
    EXPECT_ANY_THROW(_add_line(slide, 0, 0, std::numeric_limits<double>::infinity(), 10));
    // The error has to come before the shape is added, or a broken connector would stay on the
    // slide.
    EXPECT_EQ(slide.shape_count(), 0u);
}

TEST(Segments, StylesSetColourWidthHeadAndCancelTheThemeEffects) {
    struct Case {
        bool arrowhead;
        bool critical;
        const char* width;
        const char* color;
    };
    // Widths are in EMU: 9525 is 0.75 pt and 15875 is 1.25 pt. The critical flag decides width and
    // colour, and the arrowhead flag changes neither.
    const Case cases[] = {
        {false, false, "9525", "156082"},
        {true, false, "9525", "156082"},
        {false, true, "15875", "C00000"},
        {true, true, "15875", "C00000"},
    };
    for (const Case& c : cases) {
        Presentation deck;
        ooxml::Slide& slide = deck.add_slide();
        const auto line = _add_line(slide, 100, 50, 200, 50);
        ASSERT_TRUE(line);
        _style(line, c.arrowhead, c.critical);
        _style(line, c.arrowhead, c.critical);  // a second styling leaves one of each
        // The order matters as well as the names: the DrawingML schema fixes the sequence of these
        // children, so an outline added after the effect list would make the file invalid.
        EXPECT_EQ(test::child_names(test::sp_pr(*line)),
                  (std::vector<std::string>{"a:xfrm", "a:prstGeom", "a:ln", "a:effectLst"}));
        EXPECT_TRUE(test::effects_suppressed(*line));
        EXPECT_STREQ(test::outline(*line).attribute("w").value(), c.width);
        std::vector<std::string> ln_children{"a:solidFill"};
        // In DrawingML the tail end is the end of the line, so this is the head at the arrow's
        // target. It has to follow the fill.
        if (c.arrowhead) ln_children.emplace_back("a:tailEnd");
        EXPECT_EQ(test::child_names(test::outline(*line)), ln_children);
        EXPECT_EQ(test::line_hex(*line), c.color);
        if (c.arrowhead) {
            const test::LineEndProbe tail = test::tail_end(*line);
            EXPECT_EQ(tail.type, "stealth");
            EXPECT_EQ(tail.width, "med");
            EXPECT_EQ(tail.length, "med");
        }
    }
}

TEST(Segments, RestylingInTheNormalStyleReplacesTheCriticalColourAndWidth) {
    Presentation deck;
    ooxml::Slide& slide = deck.add_slide();
    const auto line = _add_line(slide, 100, 50, 200, 50);
    // Critical comes first so that the normal style has values to overwrite; setting only what is
    // missing would leave the red, wider line.
    _style(line, true, true);
    _style(line, true, false);
    EXPECT_EQ(test::line_width(*line), 9525);
    EXPECT_EQ(test::line_hex(*line), "156082");
}

// ------------------------------------------------------------------ arrows on a slide

struct DrawnArrow {
    const char* what;
    Link link;
    Point from;
    Point to;
    bool top_entry;
    std::vector<Line> lines;  // in EMU, in slide order
    bool has_head;
};

// Draws through the public functions, so route, segments and styling are tested together. The bar
// height is fixed at 13, which the expected lines rely on.
void draw(ooxml::Slide& slide, const DrawnArrow& a, bool critical) {
    switch (a.link) {
        case Link::FS: draw_elbow_arrow(slide, a.from.x, a.from.y, a.to.x, a.to.y, 13.0, a.top_entry, critical); break;
        case Link::SS: draw_ss_arrow(slide, a.from.x, a.from.y, a.to.x, a.to.y, critical); break;
        case Link::FF: draw_ff_arrow(slide, a.from.x, a.from.y, a.to.x, a.to.y, critical); break;
    }
}

TEST(Arrows, SegmentsInRouteOrderWithTheHeadOnTheLastOneDrawn) {
    // A piece under half a point is dropped and its head with it, not moved to the piece before:
    // the end at 210.2 leaves 0.2 pt after the turn at 210, so two headless lines remain. Top
    // entry with only 0.3 pt to go down likewise leaves just the horizontal piece from 200 to 210.
    // If the only piece is too short, nothing is drawn.
    const DrawnArrow cases[] = {
        {"forward", Link::FS, {200, 100}, {300, 126}, false,
         {{2540000, 1270000, 3175000, 1270001}, {3175000, 1270000, 3175001, 1600200}, {3175000, 1600200, 3810000, 1600201}},
         true},
        {"last segment of 0.2 pt refused: no head", Link::FS, {200, 100}, {210.2, 126}, false,
         {{2540000, 1270000, 2667000, 1270001}, {2667000, 1270000, 2667001, 1600200}}, false},
        {"touching on one line: nothing", Link::FS, {200, 100}, {200.2, 100.1}, false, {}, false},
        {"top entry on the same line: the horizontal piece, headless", Link::FS, {200, 100}, {205, 100.3}, true,
         {{2540000, 1270000, 2667000, 1270001}}, false},
        {"start-to-start to the same point: nothing", Link::SS, {150, 100}, {150, 100}, false, {}, false},
        {"finish-to-finish", Link::FF, {300, 100}, {280, 126}, false,
         {{3810000, 1270000, 3911600, 1270001}, {3911600, 1270000, 3911601, 1600200}, {3911600, 1600200, 3556000, 1600201}},
         true},
    };
    for (const DrawnArrow& a : cases) {
        // The critical style must change the line width and nothing about the geometry or the
        // head.
        for (bool critical : {false, true}) {
            Presentation deck;
            ooxml::Slide& slide = deck.add_slide();
            draw(slide, a, critical);
            const std::vector<ooxml::Shape> shapes = slide.shapes();
            std::vector<Line> got;
            for (const ooxml::Shape& s : shapes) got.push_back(test::connector_line(s));
            EXPECT_EQ(got, a.lines) << a.what;
            for (std::size_t i = 0; i < shapes.size(); ++i) {
                const bool head = test::tail_end(shapes[i]).present;
                // Only the last shape may carry a head, as one on an earlier piece would show at
                // an elbow in the middle of the arrow.
                EXPECT_EQ(head, a.has_head && i + 1 == shapes.size()) << a.what << " segment " << i;
                EXPECT_EQ(test::line_width(shapes[i]), critical ? 15875 : 9525) << a.what;
                EXPECT_TRUE(test::effect_list(shapes[i])) << a.what;
            }
        }
    }
}

TEST(Arrows, ADeckOfArrowsIsValidAndOpensInLibreOffice) {
    Presentation deck;
    ooxml::Slide& slide = deck.add_slide();
    // Two bars side by side with every kind of link between them, and a backward detour.
    const double bh = 13.0;
    draw_elbow_arrow(slide, 200, 100, 300, 126, bh);
    draw_elbow_arrow(slide, 200, 150, 205, 170, bh, true, true);
    draw_elbow_arrow(slide, 400, 200, 350, 260, bh);
    draw_ss_arrow(slide, 150, 300, 170, 326);
    draw_ff_arrow(slide, 300, 300, 280, 326, true);
    draw_elbow_arrow(slide, 500, 100, 600, 100.3, bh);
    // One term per call above, in order. The backward link has a gap of 60, over 3 x 13 = 39, and
    // so takes the four-piece detour; the last one is aligned within 0.3 and is a single line.
    ASSERT_EQ(slide.shape_count(), 3u + 2u + 4u + 3u + 3u + 1u);

    test::expect_valid_deck_that_renders(deck, "arrows.pptx");
}

}  // namespace connectors_test
}  // namespace velvane::render
