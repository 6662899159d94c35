#include "render/swimlanes.h"

#include "ooxml/presentation.h"
#include "ooxml/xml.h"
#include "render/page_frame.h"
#include "render/shapes.h"
#include "template/format.h"

#include "support/cells.h"
#include "support/connector_geometry.h"
#include "support/fake_sheet.h"
#include "support/deck_check.h"
#include "support/slide_probe.h"
#include "support/kinds_print.h"
#include "support/timeline_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace velvane::render {
namespace swimlanes_test {

using ooxml::CellValue;
using test::FakeSheet;
using test::text;
using test::ymd;
namespace col = tmpl::col;

// Stands in for the row renderer, the stoplight and the dependency pass: each draws one
// rectangle named after what it is, so the page's stacking can be read back, and keeps
// what it was asked.
class FakeDrawers : public PageDrawers {
public:
    // A record of one request. The row numbers are copied into a vector because the request passes
    // them as a range.
    struct Stoplight {
        std::vector<int> rows;
        double top, height;
        bool operator==(const Stoplight&) const = default;
    };
    struct RowCall {
        int row;
        double top;
        bool grouped;  // drawn as a lane row, with the lane's grouping
    };
    // The drawing methods are const in the interface, so the logs they fill are mutable.
    mutable std::vector<RowCall> rows;
    mutable std::vector<Stoplight> stoplights;
    mutable std::vector<std::vector<std::string>> dependency_calls;

    // A null lane means a significant-date row. The x position depends on the row number alone,
    // which keeps the rectangles of different rows apart.
    double draw_task(TaskPage& page, int row_idx, double row_top, LaneRows* lane) const override {
        rows.push_back({row_idx, row_top, lane != nullptr});
        const double x = page.grid.left + 5.0 * row_idx;
        if (!lane) {  // a significant-date row: a marker above the header
            ooxml::Shape marker = _rect(page.slide, x, page.year_top - 12.0, 6.0, 6.0);
            name(marker, "SD " + std::to_string(row_idx));
            page.sig_date_positions.push_back(x + 2.0);
            ++page.sig_date_count;
            // The marker stands above the header and takes no room in a lane, so the row top is
            // returned unchanged.
            return row_top;
        }
        ooxml::Shape bar = _rect(page.slide, x, row_top, 20.0, page.bar_height);
        name(bar, "Row " + std::to_string(row_idx));
        // The dependency pass gets this map later, so a row that is not entered here would be
        // missing from its keys.
        page.task_shapes.set(row_idx, bar);
        lane->drawn_row_tops[row_idx] = row_top;
        // The row pitch: the bar height plus 3 pt. With the 13 pt rows of these pages the bar is
        // 10 pt high.
        return row_top + page.bar_height + 3.0;
    }
    void draw_stoplight(ooxml::Slide& slide, const LaneStoplight& s) const override {
        stoplights.push_back({{s.lane_rows.begin(), s.lane_rows.end()}, s.top, s.height});
        name(_rect(slide, s.timeline_left + s.timeline_width, s.top, 15.0, s.height), "Stoplight");
    }
    std::vector<std::string> draw_dependencies(ooxml::Slide& slide, const TaskShapes& task_shapes,
                                               const ooxml::WorksheetReader&,
                                               bool /*enable_critical_path*/) const override {
        // Keeps the keys in the order of the map, so a case can tell drawing order from numeric
        // order.
        std::vector<std::string> keys;
        for (const auto& [key, shape] : task_shapes) keys.push_back(key);
        dependency_calls.push_back(keys);
        name(slide.add_connector(0, 0, pt(50), pt(50)), "Arrow");
        // Returns one message per call, numbered, so a case can follow where the page sends it.
        return {"arrow " + std::to_string(dependency_calls.size()) + " left out"};
    }

    static void name(ooxml::Shape s, const std::string& n) { s.set_name(n); }
};

// Scripted risks-and-issues component: answers from tables and logs every call.
class FakeRisks : public RisksIssues {
public:
    bool data = true;
    bool exact_missing = false;
    std::map<std::string, std::string> types;  // lane name asked -> type letters found
    std::map<std::string, ooxml::Rgb> colors;  // type letter -> colour; missing: none
    mutable std::vector<std::string> calls;

    bool has_data() const override { return data; }
    bool has_items(std::string_view sheet, std::string_view lane, std::string_view type,
                   const std::vector<std::string>* known) const override {
        // The last field tells whether the page's lane names were passed along and how many,
        // because that changes how a lane is matched.
        calls.push_back("has_items " + std::string(sheet) + "|" + std::string(lane) + "|" + std::string(type) + "|" +
                        (known ? std::to_string(known->size()) + " known" : "none"));
        return found(lane, type);
    }
    bool has_items_exact(std::string_view sheet, std::string_view lane, std::string_view type) const override {
        // Throws before logging, so the failed call leaves no trace in the log.
        if (exact_missing) throw RisksComponentUnavailable("no has_items_exact");
        calls.push_back("exact " + std::string(sheet) + "|" + std::string(lane) + "|" + std::string(type));
        return found(lane, type);
    }
    std::optional<ooxml::Rgb> get_circle_color(std::string_view, std::string_view lane, std::string_view type,
                                               std::optional<bool> exact) const override {
        // Three states of the flag are told apart: exact, loose, and "-" when the caller gave
        // none.
        calls.push_back("color " + std::string(lane) + "|" + std::string(type) + "|" +
                        (exact ? (*exact ? "exact" : "loose") : "-"));
        const auto it = colors.find(std::string(type));
        return it == colors.end() ? std::nullopt : std::optional(it->second);
    }
    std::string build_tooltip(std::string_view, std::string_view lane, std::string_view type) const override {
        calls.push_back("tip " + std::string(lane) + "|" + std::string(type));
        // Type R has no tooltip on purpose, to cover a marker without a hover text.
        return std::string(type) == "R" ? "" : std::string(lane) + " " + std::string(type);
    }

private:
    bool found(std::string_view lane, std::string_view type) const {
        const auto it = types.find(std::string(lane));
        return it != types.end() && it->second.find(type) != std::string::npos;
    }
};

class PageTest : public ::testing::Test {
protected:
    PageTest() {
        // From 1 January to 30 June 2024 there are 182 days; at 2 pt a day that gives the timeline
        // width of 364 set below. Change the dates or the scale and the width has to follow.
        layout.grid.px_per_day = 2.0;
        layout.year_top = 40.0;
        layout.timeline_top = 50.0;
        layout.swimlane_top = 60.0;
        layout.total_months = 6;
        layout.day_box_top = 50.0;
        layout.timeline_width = 364.0;
        // Both passes are off by default, so a case that needs them has to switch them on.
        config.enable_stoplights = false;
        config.enable_dependencies = false;
    }
    // A task row in February 2024.
    void task(int row) {
        ws.set(row, col::task_name, text("Task " + std::to_string(row)))
            .set(row, col::start, CellValue{ymd(2024, 2, 5)})
            .set(row, col::finish, CellValue{ymd(2024, 2, 20)});
    }
    // Writes the rows into the sheet and returns their numbers, so a lane can be given and filled
    // in one expression.
    std::vector<int> tasks(int first, int count) {
        std::vector<int> out;
        for (int r = first; r < first + count; ++r) {
            task(r);
            out.push_back(r);
        }
        return out;
    }
    double draw(const std::vector<PageLane>& lanes, const SwimlanePageOptions& options = {},
                tmpl::ViewMode view = tmpl::ViewMode::Monthly) {
        // The left edge is taken from the same has_nested flag that the page gets. If the two
        // disagreed, bands and labels would not meet.
        timeline_layout viewed = on_page(options.has_nested);
        viewed.view_mode = view;
        return draw_swimlanes_page(slide, ws, config, viewed, lanes, ctx, options, drawers);
    }
    // The fixture's layout on the days from min_d to max_d, its left edge where the
    // lanes of a page with or without parent bands begin.
    timeline_layout on_page(bool nested) const {
        timeline_layout out = layout;
        out.grid.first_day = min_d;
        out.grid.last_day = max_d;
        out.grid.left = nested ? kTimelineLeftNested : kTimelineLeft;
        return out;
    }
    std::vector<ooxml::Shape> named(std::string_view prefix) {
        std::vector<ooxml::Shape> out;
        for (const auto& s : slide.shapes())
            if (s.name().rfind(prefix, 0) == 0) out.push_back(s);
        return out;
    }
    // Label-column rectangles: everything left of the timeline that is not a risk marker.
    std::vector<ooxml::Shape> labels() {
        std::vector<ooxml::Shape> out;
        for (const auto& s : slide.shapes())
            if (!test::is_connector(s) && s.left() < pt(80) && test::preset(s) == "rect" &&
                s.height() > pt(3.0) && s.top() >= pt(60))
                out.push_back(s);
        return out;
    }

    Date min_d = ymd(2024, 1, 1), max_d = ymd(2024, 6, 30);
    ooxml::Presentation deck;
    // A reference into deck, so deck must be declared before it. The same goes for dates and ctx.
    ooxml::Slide& slide = deck.add_slide();
    FakeSheet ws{"Plan"};
    tmpl::Config config;
    tmpl::LocaleDates dates = tmpl::LocaleDates::from_pattern("%d/%m/%Y");
    SheetReaderContext ctx{dates};
    timeline_layout layout;
    FakeDrawers drawers;

    // A shape standing for the timeline header, drawn before the page.
    void name_header() { FakeDrawers::name(_rect(slide, 80, 40, 364, 30), "Header"); }

    // What a shape of a composed page is, told by its name, kind and look.
    static std::string kind(const ooxml::ShapeView& s) {
        const std::string n = s.name();
        for (const char* fake : {"Header", "Row", "SD", "Stoplight", "Arrow"})
            if (n.rfind(fake, 0) == 0) return lower(fake);
        if (n.rfind("Swimlane_", 0) == 0) return "band";
        if (test::is_connector(s)) {
            if (test::line_hex(s) == "FFFFFF") return "gap";
            if (test::line_hex(s) == "D2D2D2") return "monday";
            if (test::line_hex(s) == "F8A01C") return "status";
            if (test::dash(s) == "sysDot") return "grid";
            // A connector that fits no kind gets a name that no expected list contains, so a new
            // sort of line makes the stacking case fail instead of slipping through.
            return "connector?";
        }
        if (test::preset(s) == "ellipse" || test::is_text_box(s))
            return "marker";
        if (test::fill_hex(s) == "E6E6E6") return "shade";
        if (test::line_hex(s) == "F8A01C") return "status";
        if (test::line_hex(s) == "C8C8C8") return "border";
        if (s.height() == pt(2.5)) return "gap";
        if (s.width() == pt(22.0)) return "parent";
        if (test::fill_hex(s) == "3283AC" || test::fill_hex(s) == "B3D0DE") return "label";
        return "other";
    }
    static std::string lower(std::string t) {
        for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    }
};

TEST_F(PageTest, NestedPageWorkedThrough) {
    const std::vector<PageLane> lanes{{"Alpha;One", tasks(2, 1), false},
                                      {"Alpha;Two", tasks(3, 2), false},
                                      {"Beta", tasks(5, 4), false}};
    // The page adds up as follows. A 2.5 pt gap opens before Alpha and before Beta, and a lane is
    // 13 pt per row with at least two rows: 60 + 2.5 + 26 + 26 + 2.5 + 52 = 169. The return value
    // is the bottom of the last lane.
    EXPECT_DOUBLE_EQ(draw(lanes, {.has_nested = true}), 169.0);

    const auto bands = named("Swimlane_");
    ASSERT_EQ(bands.size(), 3u);
    // Moved to the back one after another: the last lane's band lies furthest back.
    EXPECT_EQ(bands[0].name(), "Swimlane_2");
    EXPECT_EQ(bands[2].name(), "Swimlane_0");
    struct Band {
        double top, height;
        const char* fill;
    };
    // In slide order, so the last lane comes first. With two parent groups the colour changes by
    // group: both Alpha lanes are white and Beta is tinted.
    const Band want[] = {{117.0, 52.0, "F0F8FF"}, {88.5, 26.0, "FFFFFF"}, {62.5, 26.0, "FFFFFF"}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bands[i].left(), pt(112.0));
        EXPECT_EQ(bands[i].width(), pt(364.0));
        EXPECT_EQ(bands[i].top(), pt(want[i].top));
        EXPECT_EQ(bands[i].height(), pt(want[i].height));
        EXPECT_EQ(test::fill_hex(bands[i]), want[i].fill);
        EXPECT_EQ(test::line_hex(bands[i]), "D2D2D2");
        // An explicit, empty effect list keeps the theme from adding a shadow; it has to be the
        // last child, as the schema asks.
        EXPECT_TRUE(test::effects_suppressed(bands[i]));
        EXPECT_EQ(test::child_names(test::sp_pr(bands[i])).back(), "a:effectLst");
    }

    // Rows start 3 pt below their band's top and are drawn with the lane's group map.
    ASSERT_GE(drawers.rows.size(), 7u);
    EXPECT_DOUBLE_EQ(drawers.rows[0].top, 65.5);
    EXPECT_DOUBLE_EQ(drawers.rows[1].top, 91.5);
    // Index 3 is the first row of Beta, after one Alpha;One row and two Alpha;Two rows: 117 + 3 =
    // 120.
    EXPECT_DOUBLE_EQ(drawers.rows[3].top, 120.0);
    EXPECT_TRUE(drawers.rows[0].grouped);

    // Child lane labels, the top-level label and the parent band in the label column.
    std::map<std::string, ooxml::Shape> by_text;
    for (const auto& s : slide.shapes())
        if (!test::shape_text(s).empty()) by_text.insert_or_assign(test::shape_text(s), s);
    ASSERT_TRUE(by_text.count("One") && by_text.count("Two") && by_text.count("Beta") && by_text.count("Alpha"));
    const ooxml::Shape& one = by_text.at("One");
    // A child label starts right of the 22 pt parent band, at 10 + 22 = 32, and ends at the
    // timeline edge: 32 + 80 = 112. A top-level label has no band beside it and takes the full 102
    // pt. Its text is 10 pt against 9 pt, since sz counts hundredths of a point.
    EXPECT_EQ(one.left(), pt(32.0));
    EXPECT_EQ(one.width(), pt(80.0));
    EXPECT_EQ(test::fill_hex(one), "B3D0DE");
    EXPECT_EQ(test::first_run_props(one).attribute("sz").as_int(), 900);
    const ooxml::Shape& beta = by_text.at("Beta");
    EXPECT_EQ(beta.left(), pt(10.0));
    EXPECT_EQ(beta.width(), pt(102.0));
    EXPECT_EQ(test::first_run_props(beta).attribute("sz").as_int(), 1000);
    const ooxml::Shape& alpha = by_text.at("Alpha");
    EXPECT_EQ(alpha.left(), pt(10.0));
    EXPECT_EQ(alpha.top(), pt(62.5));
    EXPECT_EQ(alpha.width(), pt(22.0));
    // The parent band covers both child lanes, 26 + 26 = 52. Its text is turned a quarter
    // counterclockwise, written as -90 * 60000 = -5400000, and must not wrap.
    EXPECT_EQ(alpha.height(), pt(52.0));
    EXPECT_STREQ(test::body_pr(alpha).attribute("rot").value(), "-5400000");
    EXPECT_EQ(test::text_wrap(alpha), "none");
    EXPECT_STREQ(test::first_run_props(alpha).attribute("i").value(), "0");

    // Gap bars at 60.0 and 114.5: a white connector across the timeline, a white box
    // across the label column.
    std::vector<ooxml::Shape> gap_lines, gap_boxes;
    for (const auto& s : slide.shapes()) {
        if (test::is_connector(s) && test::line_hex(s) == "FFFFFF") gap_lines.push_back(s);
        if (!test::is_connector(s) && s.height() == pt(2.5)) gap_boxes.push_back(s);
    }
    ASSERT_EQ(gap_lines.size(), 2u);
    ASSERT_EQ(gap_boxes.size(), 2u);
    // The line runs through the middle of the gap: 114.5 + 2.5 / 2 = 115.75. Its far end is one
    // EMU lower than its start, so the comparison has to include that unit.
    EXPECT_EQ(test::connector_line(gap_lines[1]),
              (test::Line{pt(112.0), pt(115.75), pt(112.0 + 364.0), pt(115.75) + 1}));
    // 1.875 pt is 23812.5 EMU, cut to a whole number.
    EXPECT_EQ(test::line_width(gap_lines[1]), 23812);
    EXPECT_EQ(gap_boxes[0].top(), pt(60.0));
    EXPECT_EQ(gap_boxes[1].left(), pt(10.0));
    EXPECT_EQ(gap_boxes[1].width(), pt(102.0));
    EXPECT_TRUE(test::effects_suppressed(gap_boxes[1]) && test::effects_suppressed(gap_lines[0]));
    EXPECT_TRUE(test::line_hidden(gap_boxes[0]));
}

TEST_F(PageTest, FlatPageHasNoGapsAndShowsWholeNames) {
    const std::vector<PageLane> lanes{{"Alpha;One", tasks(2, 1), false},
                                      {"Alpha;Two", tasks(3, 2), false},
                                      {"Beta", tasks(5, 4), false}};
    // The same lanes without nesting need no gaps: 60 + 26 + 26 + 52 = 164.
    EXPECT_DOUBLE_EQ(draw(lanes), 164.0);
    auto bands = named("Swimlane_");
    // Bands come back with the last lane first, so they are turned round to match the page order.
    std::reverse(bands.begin(), bands.end());
    ASSERT_EQ(bands.size(), 3u);
    const double tops[] = {60.0, 86.0, 112.0};
    const char* fills[] = {"FFFFFF", "F0F8FF", "FFFFFF"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(bands[i].left(), pt(80.0));
        EXPECT_EQ(bands[i].top(), pt(tops[i]));
        EXPECT_EQ(test::fill_hex(bands[i]), fills[i]);
    }
    const auto lbls = labels();
    ASSERT_EQ(lbls.size(), 3u);
    // Without parent bands the name is not split at the semicolon; it would otherwise lose the
    // parent's part.
    EXPECT_EQ(test::shape_text(lbls[0]), "Alpha;One");
    for (const auto& l : lbls) {
        EXPECT_EQ(l.left(), pt(10.0));
        // Labels fill the column up to the flat timeline edge: 10 + 70 = 80. The left inset of
        // 25400 EMU is 2 pt.
        EXPECT_EQ(l.width(), pt(70.0));
        EXPECT_EQ(test::fill_hex(l), "3283AC");
        EXPECT_STREQ(test::body_pr(l).attribute("lIns").value(), "25400");
        EXPECT_STREQ(test::body_pr(l).attribute("tIns").value(), "0");
        EXPECT_EQ(test::text_wrap(l), "square");
    }
    for (const auto& s : slide.shapes()) EXPECT_FALSE(test::is_connector(s) && test::line_hex(s) == "FFFFFF");
}

TEST_F(PageTest, BandColoursByLaneOrByParentGroup) {
    struct Case {
        const char* name;
        bool nested;
        std::vector<std::string> lanes;
        std::vector<std::string> fills;  // in page order
        std::size_t gaps;
    };
    // With nesting on, colours change by parent group when the page has more than one group, and
    // by lane when there is just one. A lane and the children under its own name form one group,
    // so "Plan" and its two children alternate. The last column counts the gap boxes: lanes that
    // follow each other under the same parent share one gap.
    const Case cases[] = {
        {"flat", false, {"A", "B", "C"}, {"FFFFFF", "F0F8FF", "FFFFFF"}, 0},
        {"one parent group alternates per lane", true, {"P;a", "P;b", "P;c"}, {"FFFFFF", "F0F8FF", "FFFFFF"}, 1},
        {"a lane and its own children count as one group", true, {"Plan", "Plan;Build", "Plan;Test"},
         {"FFFFFF", "F0F8FF", "FFFFFF"}, 2},
        {"several groups colour by group", true, {"P;a", "P;b", "Q;a", "R"},
         {"FFFFFF", "FFFFFF", "F0F8FF", "FFFFFF"}, 3},
        {"top-level lanes each their own group", true, {"A", "B", "C"}, {"FFFFFF", "F0F8FF", "FFFFFF"}, 3},
        {"a parent split by another lane", true, {"P;a", "Q", "P;b"}, {"FFFFFF", "F0F8FF", "FFFFFF"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A deck per case, because shapes left by an earlier case would be counted as gaps and
        // bands of this one.
        ooxml::Presentation d;
        ooxml::Slide& s = d.add_slide();
        std::vector<PageLane> lanes;
        int row = 2;
        for (const auto& n : c.lanes) lanes.push_back({n, tasks(row++, 1), false});
        draw_swimlanes_page(s, ws, config, on_page(c.nested), lanes, ctx, {.has_nested = c.nested},
                            drawers);
        // Looked up by name, since the bands lie on the slide in reverse lane order.
        std::map<std::string, std::string> fill_by_name;
        std::size_t gap_boxes = 0;
        for (const auto& sh : s.shapes()) {
            if (sh.name().rfind("Swimlane_", 0) == 0) fill_by_name[sh.name()] = test::fill_hex(sh);
            gap_boxes += !test::is_connector(sh) && sh.height() == pt(2.5);
        }
        for (std::size_t i = 0; i < c.fills.size(); ++i)
            EXPECT_EQ(fill_by_name["Swimlane_" + std::to_string(i)], c.fills[i]) << i;
        EXPECT_EQ(gap_boxes, c.gaps);
    }
}

TEST_F(PageTest, SplitParentGetsOneBandOverItsRuns) {
    const std::vector<PageLane> lanes{{"P;a", tasks(2, 1), false}, {"Q", tasks(3, 1), false},
                                      {"P;b", tasks(4, 1), false}};
    draw(lanes, {.has_nested = true});
    std::vector<ooxml::Shape> bands;
    for (const auto& s : slide.shapes())
        if (test::shape_text(s) == "P") bands.push_back(s);
    ASSERT_EQ(bands.size(), 1u);
    // P;a runs from 62.5 to 88.5, Q from 91 to 117 and P;b from 119.5 to 145.5. The one band for P
    // therefore spans 145.5 - 62.5 = 83 and passes the height of Q as well.
    EXPECT_EQ(bands[0].top(), pt(62.5));
    EXPECT_EQ(bands[0].height(), pt(83.0));  // down to the bottom of P;b at 145.5
}

TEST_F(PageTest, ContinuedLanesAndOddNames) {
    // The second name splits at its first semicolon and is trimmed: the parent is "Alpha", the
    // child "Build;Test (cont.)". The mark for continuation is added to the parent text too. A
    // name that starts with a semicolon keeps just its child part.
    const std::vector<PageLane> lanes{{"Build (cont.)", tasks(2, 1), true},
                                      {"Alpha ; Build;Test (cont.)", tasks(3, 1), true},
                                      {"Gamma;", tasks(4, 1), false},
                                      {";Orphan", tasks(5, 1), false}};
    draw(lanes, {.has_nested = true});
    std::map<std::string, pugi::xml_node> run_props;
    for (const auto& s : slide.shapes())
        if (test::has_runs(s))
            run_props[test::shape_text(s)] = test::first_run_props(s);
    struct Want {
        const char* text;
        int size;
        const char* italic;
    };
    // Italics mark a lane continued from another page and its parent band. The continued top-level
    // "Build" has size 900, while "Beta" on the worked page has 1000.
    for (const Want& w : {Want{"Build (cont.)", 900, "1"}, Want{"Build;Test (cont.)", 900, "1"},
                          Want{"Alpha (cont.)", 900, "1"}, Want{"", 900, "0"}, Want{"Orphan", 900, "0"},
                          Want{"Gamma", 900, "0"}}) {
        SCOPED_TRACE(w.text);
        ASSERT_TRUE(run_props.count(w.text));
        EXPECT_EQ(run_props[w.text].attribute("sz").as_int(), w.size);
        EXPECT_STREQ(run_props[w.text].attribute("i").value(), w.italic);
    }
}

TEST_F(PageTest, StoplightsPerLaneOrPerParentGroup) {
    struct Case {
        const char* name;
        bool enabled, child_stoplights;
    };
    const Case cases[] = {
        {"parent groups carry them", true, false},
        {"children carry their own", true, true},
        {"switched off", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ooxml::Presentation d;
        ooxml::Slide& s = d.add_slide();
        FakeDrawers fake;
        // Works on a copy, so the switch does not leak into the next case through the shared
        // config.
        tmpl::Config cfg = config;
        cfg.enable_stoplights = c.enabled;
        // Alpha;One (row 2), Alpha;Two (rows 3, 4), Empty;Lane (no rows), Beta (row 6).
        const std::vector<PageLane> lanes{{"Alpha;One", tasks(2, 1), false},
                                          {"Alpha;Two", tasks(3, 2), false},
                                          {"Empty;Lane", {}, false},
                                          {"Beta", tasks(6, 1), false}};
        draw_swimlanes_page(s, ws, cfg, on_page(true), lanes, ctx,
                            {.has_nested = true, .child_stoplights = c.child_stoplights}, fake);
        std::vector<std::vector<int>> rows_asked;
        for (const auto& st : fake.stoplights) rows_asked.push_back(st.rows);
        if (!c.enabled) {
            EXPECT_TRUE(fake.stoplights.empty());
        } else if (c.child_stoplights) {
            // Every lane, the empty one too.
            EXPECT_EQ(rows_asked, (std::vector<std::vector<int>>{{2}, {3, 4}, {}, {6}}));
            // Stoplights raise the smallest lane height to three rows, 39 pt instead of 26. The
            // second lane therefore starts at 62.5 + 39.
            EXPECT_DOUBLE_EQ(fake.stoplights[1].top, 62.5 + 39.0);
        } else {
            // Beta's own, then Alpha's over both child lanes; the empty group gets none.
            EXPECT_EQ(rows_asked, (std::vector<std::vector<int>>{{6}, {2, 3, 4}}));
            EXPECT_DOUBLE_EQ(fake.stoplights[1].top, 62.5);
            EXPECT_DOUBLE_EQ(fake.stoplights[1].height, 78.0);
        }
    }
}

TEST_F(PageTest, EmptyPageStillFramesAndMarksSignificantDates) {
    task(9);
    ws.set(9, col::flag, text("SD"));
    // Set by hand, because no sheet is read into the context here and the page takes its
    // significant dates from this list.
    ctx.sheet().sd_rows = {9};
    config.enable_dependencies = true;
    // Without lanes the returned bottom is the lanes' top, 60.
    EXPECT_DOUBLE_EQ(draw({}, {.has_nested = true}), 60.0);
    EXPECT_TRUE(named("Swimlane_").empty());
    ASSERT_EQ(drawers.rows.size(), 1u);
    EXPECT_EQ(drawers.rows[0].row, 9);
    EXPECT_DOUBLE_EQ(drawers.rows[0].top, 60.0);
    EXPECT_FALSE(drawers.rows[0].grouped);
    EXPECT_EQ(named("SD 9").size(), 1u);
    // The pass runs even though no row was drawn, with an empty map.
    EXPECT_EQ(drawers.dependency_calls, (std::vector<std::vector<std::string>>{{}}));
    // What the dependency pass could not draw goes to the run's diagnostics, not to the user.
    EXPECT_EQ(ctx.take_diagnostics(), (std::vector<std::string>{"arrow 1 left out"}));
    EXPECT_TRUE(ctx.warnings().empty());
    // The border has no height; the significant-date line still reaches the lanes' top.
    bool border = false, sd_line = false;
    for (const auto& s : slide.shapes()) {
        // The border is told by its left edge, 112, and by having no height at all.
        border |= !test::is_connector(s) && s.left() == pt(112.0) && s.height() == 0;
        sd_line |= test::is_connector(s) && test::dash(s) == "sysDot";
    }
    EXPECT_TRUE(border);
    EXPECT_TRUE(sd_line);
}

TEST_F(PageTest, LaneHeightIgnoresWhereRowsEnd) {
    // Three rows on one line through the group map: the band is the height the sheet
    // gives, whatever the drawer returns.
    const auto rows = tasks(2, 3);
    ws.set(3, col::group_row, text("Y")).set(4, col::group_row, text("2"));
    // Three separate rows would need 3 * 13 = 39 pt. Grouped on one line they need one row, so the
    // minimum of two applies and the band is 26 pt high, even though the drawer moves its row top
    // three times.
    EXPECT_DOUBLE_EQ(draw({{"Lane", rows, false}}), 60.0 + 26.0);
}

// The order of a finished page, back to front.
TEST_F(PageTest, StackingOrderOfAComposedPage) {
    name_header();
    task(20);
    ws.set(20, col::flag, text("SD"));
    ctx.sheet().sd_rows = {20};
    config.enable_stoplights = true;
    config.enable_dependencies = true;
    config.as_of_date = ymd(2024, 2, 12);
    // Two full weeks, from a Monday to a Sunday. They hold two weekends to shade and more than one
    // Monday to rule, while the status date, 12 February, falls inside.
    min_d = ymd(2024, 2, 5);
    max_d = ymd(2024, 2, 18);
    layout.swimlane_top = 70.0;
    FakeRisks risks;
    // The parent and both children have an entry, so markers appear beside each label and on the
    // parent band.
    risks.types = {{"Ops", "I"}, {"Ops;Run", "I"}, {"Ops;Fix", "I"}};
    risks.colors = {{"I", {200, 0, 0}}};
    const std::vector<PageLane> lanes{{"Ops;Run", tasks(2, 1), false}, {"Ops;Fix", tasks(3, 1), false}};
    draw(lanes, {.risks = &risks, .sheet_name = "Plan", .has_nested = true, .child_ri_tagging = true}, tmpl::ViewMode::Weekly);

    // As written: the weekend shades and Monday lines but the first are kept as text.
    const ooxml::SlideView written(slide);
    const std::vector<ooxml::ShapeView> shapes = written.shapes();
    std::vector<std::string> kinds;
    for (const auto& s : shapes) kinds.push_back(kind(s));
    // Collapse runs of one kind for reading.
    std::vector<std::string> runs;
    for (const auto& k : kinds)
        if (runs.empty() || runs.back() != k) runs.push_back(k);
    // What the order protects: shades and Monday lines lie above the bands but under header and
    // bars; gap bars cover the ends of what was drawn before them; arrows and the status line stay
    // on top of the bars. One stoplight run stands after the parent band because the group carries
    // it and not the children.
    EXPECT_EQ(runs, (std::vector<std::string>{"band", "shade", "monday", "header", "label", "marker", "row",
                                              "label", "marker", "row", "parent", "marker", "stoplight", "border",
                                              "gap", "sd", "arrow", "status"}));
    EXPECT_EQ(shapes[0].name(), "Swimlane_1");
    EXPECT_EQ(shapes[1].name(), "Swimlane_0");
}

// The sheet's significant dates drawn once and copied give the page that draws them
// itself, shape for shape, with the warnings of a date that cannot be read.
TEST_F(PageTest, SignificantDatesDrawnOnceGiveThePageThatDrawsThem) {
    // Three rows for three outcomes: row 20 is drawn, row 21 has a finish that cannot be read, and
    // row 22 lies outside the days of the page.
    for (int row : {20, 21, 22}) {
        task(row);
        ws.set(row, col::flag, text("SD"));
    }
    ws.set(21, col::finish, text("TBD"));                    // warned of on every page
    ws.set(22, col::start, CellValue{ymd(2025, 3, 3)}).set(22, col::finish, CellValue{ymd(2025, 3, 3)});  // out of range
    ctx.sheet().sd_rows = {20, 21, 22};
    config.as_of_date = ymd(2024, 2, 12);
    const std::vector<PageLane> lanes{{"A", tasks(2, 3), false}, {"B", tasks(5, 2), false}};
    const PageDrawers standard;
    for (const tmpl::ViewMode view : {tmpl::ViewMode::Monthly, tmpl::ViewMode::Weekly}) {
        timeline_layout viewed = on_page(false);
        viewed.view_mode = view;
        // Made once per view, since the marks depend on the layout they are drawn for.
        const SigDateMarks marks = draw_sig_date_marks(ws, config, ctx, viewed);
        ooxml::Slide& drawn = deck.add_slide();
        // The reference to the first slide is used after this call, so adding a slide must not
        // move the ones already there.
        ooxml::Slide& copied = deck.add_slide();
        // Separate contexts made from the same state, so the warnings of one page cannot hide or
        // double those of the other.
        SheetReaderContext drawn_ctx = ctx.page_context(), copied_ctx = ctx.page_context();
        for (ooxml::Slide* page : {&drawn, &copied}) _rect(*page, 80, 40, 364, 30);  // stands for the header
        draw_swimlanes_page(drawn, ws, config, viewed, lanes, drawn_ctx, {}, standard);
        // Differs from the call above in nothing but the slide, the context and the ready-made
        // marks.
        draw_swimlanes_page(copied, ws, config, viewed, lanes, copied_ctx, {.sig_dates = &marks}, standard);
        auto written = [](const ooxml::Slide& page) {
            std::string xml;
            ooxml::StringWriter writer(xml);
            page.write_xml(writer);
            return xml;
        };
        const std::string expected = written(drawn);
        EXPECT_EQ(written(copied), expected) << static_cast<int>(view);
        // Two pages that both lacked the marks would also be equal, so the marker's triangle has
        // to be found.
        EXPECT_NE(expected.find("prst=\"triangle\""), std::string::npos);
        EXPECT_EQ(copied_ctx.warnings(), drawn_ctx.warnings());
        EXPECT_EQ(copied_ctx.warnings(), (std::vector<std::string>{"Row 21 col 4: could not parse date value 'TBD'"}));
    }
}

TEST_F(PageTest, DependencyPassSeesRowsInDrawingOrder) {
    config.enable_dependencies = true;
    const std::vector<PageLane> lanes{{"A", tasks(9, 2), false}, {"B", tasks(2, 1), false}};
    draw(lanes);
    // The lane with rows 9 and 10 is drawn first, so the keys are neither in numeric nor in text
    // order.
    EXPECT_EQ(drawers.dependency_calls, (std::vector<std::vector<std::string>>{{"9", "10", "2"}}));
}

// A page drawn with the real task renderer, stoplights and dependency pass, under a
// real timeline header, in a monthly and a weekly slide.
TEST_F(PageTest, ComposedDeckIsValidAndRenders) {
    struct Row {
        const char* name;
        Date start, finish;
        const char* lane;
        const char* flag;
        const char* status;
        const char* deps;
        double pct;
    };
    const Row sheet[] = {
        {"Design", ymd(2024, 1, 8), ymd(2024, 2, 16), "Build;Design", "", "G", "", 0.5},
        {"Prototype", ymd(2024, 2, 19), ymd(2024, 3, 29), "Build;Design", "", "Y", "2", 0.2},
        {"Code", ymd(2024, 3, 4), ymd(2024, 5, 15), "Build;Code", "", "G", "3", 0.1},
        {"Review", ymd(2024, 5, 20), ymd(2024, 5, 20), "Build;Code", "", "G", "4", 0.0},
        {"Campaign", ymd(2024, 4, 1), ymd(2024, 6, 20), "Launch", "", "R", "", 0.0},
        {"Go live", ymd(2024, 6, 3), ymd(2024, 6, 3), "Launch", "", "G", "5SS", 0.0},
        {"Board", ymd(2024, 3, 18), ymd(2024, 3, 18), "", "SD", "", "", 0.0},
    };
    for (int i = 0; i < static_cast<int>(std::size(sheet)); ++i) {
        const Row& r = sheet[i];
        // The first entry becomes row 2. The numbers in the dependency texts, in the lanes and in
        // sd_rows are such sheet rows: "2" points at Design, and 8 is Board.
        const int row = i + 2;
        ws.set(row, col::task_name, text(r.name))
            .set(row, col::start, CellValue{r.start})
            .set(row, col::finish, CellValue{r.finish})
            .set(row, col::pct_complete, CellValue{r.pct})
            .set(row, col::swimlane, text(r.lane))
            .set(row, col::flag, text(r.flag))
            .set(row, col::status, text(r.status))
            .set(row, col::dependencies, text(r.deps));
    }
    ctx.sheet().sd_rows = {8};
    config.enable_stoplights = true;
    config.enable_dependencies = true;
    config.as_of_date = ymd(2024, 3, 20);
    config.holidays = {ymd(2024, 3, 29)};
    const std::vector<PageLane> lanes{{"Build;Design", {2, 3}, false},
                                      {"Build;Code", {4, 5}, false},
                                      {"Launch", {6, 7}, false}};
    FakeRisks risks;
    // Launch is a top-level lane and gets its own markers. "Build" names a parent, so its marker
    // goes on the parent band.
    risks.types = {{"Launch", "IR"}, {"Build", "W"}};
    risks.colors = {{"I", {192, 0, 0}}, {"R", {237, 125, 49}}, {"W", {255, 192, 0}}};

    ooxml::Presentation out;
    // The slide is 960 pt wide. The timeline starts at 112 and leaves 25 pt on the right, which
    // holds the 15 pt stoplight column: 960 - 112 - 25 = 823.
    const double width = 960.0 - kTimelineLeftNested - 25.0;
    struct View {
        tmpl::ViewMode mode;
        Date min_d, max_d;
    };
    for (const View& v : {View{tmpl::ViewMode::Monthly, ymd(2024, 1, 1), ymd(2024, 6, 30)},
                          View{tmpl::ViewMode::Weekly, ymd(2024, 3, 4), ymd(2024, 4, 14)}}) {
        ooxml::Slide& s = out.add_slide();
        const timeline_layout header = test::lay_out_and_draw(s, v.min_d, v.max_d, kTimelineLeftNested, width, 60.0, 10.0,
                                                     v.mode, config.as_of_date, config.holidays);
        // No drawers are passed, so the page uses its standard ones.
        const double bottom = draw_swimlanes_page(s, ws, config, header, lanes, ctx,
                                                  {.risks = &risks, .sheet_name = "Plan", .has_nested = true});
        // Each of the three lanes is at least 39 pt high and the gaps come on top, so the bottom
        // lies beyond 117 pt below the lanes' top.
        EXPECT_GT(bottom, header.swimlane_top + 3 * 39.0);
        EXPECT_TRUE(named("Swimlane_").empty());  // the fixture's own slide is untouched
        const auto shapes = s.shapes();
        EXPECT_EQ(shapes.front().name(), "Swimlane_2");
    }
    test::expect_valid_deck_that_renders(out, "lanes.pptx");
    // If the variable is set, its value is the path for a copy of the deck, to be opened and
    // looked at by hand.
    if (const char* keep = std::getenv("VELVANE_KEEP_DECK")) out.save(keep);
}

// ---- risk and issue markers

struct Circle {
    // The centre of the marker in points, not its corner, which keeps the expected numbers
    // independent of the circle's size.
    double cx, cy;
    std::string letter, tip;
    bool operator==(const Circle&) const = default;
};
// GoogleTest finds this operator when a comparison fails and prints the markers in words instead
// of raw bytes.
std::ostream& operator<<(std::ostream& out, const Circle& c) {
    return out << c.letter << " at (" << c.cx << ", " << c.cy << ") tip '" << c.tip << "'";
}

// Each marker as its circle and the letter box on it, in drawing order.
std::vector<Circle> circles(ooxml::Slide& slide) {
    std::vector<Circle> out;
    const auto shapes = slide.shapes();
    // Written as i + 1 < size, so the letter box behind a circle can be read safely and an empty
    // slide does not wrap the unsigned size below zero.
    for (std::size_t i = 0; i + 1 < shapes.size(); ++i) {
        if (test::preset(shapes[i]) != "ellipse") continue;
        const ooxml::Shape& circle = shapes[i];
        const ooxml::Shape& box = shapes[i + 1];
        EXPECT_EQ(box.left(), circle.left());
        EXPECT_EQ(box.width(), pt(10.0));
        EXPECT_EQ(circle.height(), pt(10.0));
        EXPECT_TRUE(test::line_hidden(circle));
        EXPECT_TRUE(test::effect(circle, "a:innerShdw"));
        const pugi::xml_node rpr = test::first_run_props(box);
        EXPECT_EQ(rpr.attribute("sz").as_int(), 700);
        EXPECT_STREQ(rpr.attribute("b").value(), "1");
        // From the left edge in EMU to the centre in points: divide by 12700 and add half of the
        // 10 pt diameter.
        out.push_back({static_cast<double>(circle.left()) / 12700.0 + 5.0,
                       static_cast<double>(circle.top()) / 12700.0 + 5.0, test::shape_text(box),
                       test::screen_tip(box)});
    }
    return out;
}

TEST(RiskMarkers, LaneCirclesStandInARowFromTheTimelineEdge) {
    FakeRisks risks;
    risks.types = {{"Ops", "IRWD"}};
    risks.colors = {{"I", {200, 0, 0}}, {"R", {0, 0, 200}}, {"W", {0, 150, 0}}, {"D", {90, 90, 90}}};
    const std::vector<std::string> known{"Ops", "Dev"};
    {
        ooxml::Presentation deck;
        ooxml::Slide& slide = deck.add_slide();
        draw_lane_risk_markers(slide, risks, "Plan", {"Ops", false, false, &known}, 80.0, 60.0, 39.0);
        // The first centre is 6 pt left of the timeline edge, 80 - 6 = 74, and the next ones
        // follow every 11 pt to the left. All sit 6 pt above the lane's bottom: 60 + 39 - 6 = 93.
        EXPECT_EQ(circles(slide), (std::vector<Circle>{{74, 93, "I", "Ops I"}, {63, 93, "R", ""},
                                                       {52, 93, "W", "Ops W"}, {41, 93, "D", "Ops D"}}));
        EXPECT_EQ(test::fill_hex(slide.shapes()[0]), "C80000");
    }
    // A type found without a colour leaves a hole.
    risks.colors.erase("R");
    ooxml::Presentation deck;
    ooxml::Slide& slide = deck.add_slide();
    draw_lane_risk_markers(slide, risks, "Plan", {"Ops", false, false, &known}, 80.0, 60.0, 39.0);
    EXPECT_EQ(circles(slide),
              (std::vector<Circle>{{74, 93, "I", "Ops I"}, {52, 93, "W", "Ops W"}, {41, 93, "D", "Ops D"}}));
}

TEST(RiskMarkers, HowALaneIsAskedAbout) {
    const std::vector<std::string> known{"A;x", "B", "C"};
    struct Case {
        const char* name;
        LaneMarkerQuery lane;
        std::vector<std::string> calls;
    };
    // The log shows the order of work: the four types are asked first, then colour and tip follow
    // for those found. With tagging, a child lane is matched by its whole name. On a flat page the
    // part before the semicolon is asked for, but the tip still uses the whole name.
    const Case cases[] = {
        {"child lane with tagging: whole name, exact", {"A;x", true, true, &known},
         {"exact Plan|A;x|I", "exact Plan|A;x|R", "exact Plan|A;x|W", "exact Plan|A;x|D", "color A;x|I|exact",
          "tip A;x|I"}},
        {"top-level lane with tagging: the page's lanes", {"B", false, true, &known},
         {"has_items Plan|B|I|3 known", "has_items Plan|B|R|3 known", "has_items Plan|B|W|3 known",
          "has_items Plan|B|D|3 known", "color B|I|loose", "tip B|I"}},
        {"flat lane holding ';': parent key, tip by whole name", {"A;x", false, false, &known},
         {"has_items Plan|A|I|none", "has_items Plan|A|R|none", "has_items Plan|A|W|none",
          "has_items Plan|A|D|none", "color A|I|loose", "tip A;x|I"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRisks risks;
        risks.types = {{"A;x", "I"}, {"A", "I"}, {"B", "I"}};
        risks.colors = {{"I", {1, 2, 3}}};
        ooxml::Presentation deck;
        ooxml::Slide& slide = deck.add_slide();
        draw_lane_risk_markers(slide, risks, "Plan", c.lane, 112.0, 60.0, 39.0);
        EXPECT_EQ(risks.calls, c.calls);
        EXPECT_EQ(circles(slide).size(), 1u);
    }
}

TEST(RiskMarkers, AMissingComponentLeavesMarkersOutAndOtherFailuresEndThePage) {
    FakeRisks risks;
    // The exact question is the first one asked for a tagged child lane, so it fails before
    // anything is drawn. That one exception type is absorbed; the slide stays empty and the page
    // can go on.
    risks.exact_missing = true;
    risks.types = {{"A;x", "I"}};
    risks.colors = {{"I", {1, 2, 3}}};
    ooxml::Presentation deck;
    ooxml::Slide& slide = deck.add_slide();
    EXPECT_NO_THROW(draw_lane_risk_markers(slide, risks, "Plan", {"A;x", true, true, nullptr}, 112.0, 60.0, 39.0));
    EXPECT_TRUE(slide.shapes().empty());

    class Broken : public FakeRisks {
        std::optional<ooxml::Rgb> get_circle_color(std::string_view, std::string_view, std::string_view,
                                                   std::optional<bool>) const override {
            throw std::runtime_error("risk register unreadable");
        }
    } broken;
    broken.types = {{"B", "R"}};
    // An ordinary runtime error is not absorbed and has to reach the caller of the page.
    EXPECT_THROW(draw_band_risk_markers(slide, broken, "Plan", "B", nullptr, 100.0), std::runtime_error);
}

TEST(RiskMarkers, BandCirclesFillBottomRightFirst) {
    struct Case {
        const char* types;
        double bottom;
        std::vector<Circle> want;
    };
    // Two columns, with centres at 27 and 16, filled from right to left and then upwards in steps
    // of 11 pt. The lowest centre is 6 pt above the band's bottom: 100 - 6 = 94, then 83. Missing
    // types leave no hole here, so with "WD" the W takes the first place.
    const Case cases[] = {
        {"IRWD", 100.0, {{27, 94, "I", "P I"}, {16, 94, "R", ""}, {27, 83, "W", "P W"}, {16, 83, "D", "P D"}}},
        {"WD", 100.0, {{27, 94, "W", "P W"}, {16, 94, "D", "P D"}}},
        {"RWD", 114.5, {{27, 108.5, "R", ""}, {16, 108.5, "W", "P W"}, {27, 97.5, "D", "P D"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.types);
        FakeRisks risks;
        risks.types = {{"P", c.types}};
        risks.colors = {{"I", {1, 1, 1}}, {"R", {2, 2, 2}}, {"W", {3, 3, 3}}, {"D", {4, 4, 4}}};
        ooxml::Presentation deck;
        ooxml::Slide& slide = deck.add_slide();
        draw_band_risk_markers(slide, risks, "Plan", "P", nullptr, c.bottom);
        EXPECT_EQ(circles(slide), c.want);
        // Asked in the order D, W, R, I, colours without the exact flag.
        EXPECT_EQ(std::vector<std::string>(risks.calls.begin(), risks.calls.begin() + 4),
                  (std::vector<std::string>{"has_items Plan|P|D|none", "has_items Plan|P|W|none",
                                            "has_items Plan|P|R|none", "has_items Plan|P|I|none"}));
        // The first letter of the case stands for the found types; its colour must have been asked
        // without an exact flag.
        EXPECT_NE(std::find(risks.calls.begin(), risks.calls.end(), "color P|" + std::string(1, c.types[0]) + "|-"),
                  risks.calls.end());
    }
}

TEST_F(PageTest, RiskDataOnAPage) {
    // Empty risk data are still asked about but do not make lanes taller; child lanes
    // without their own tagging are left to their parent band.
    FakeRisks risks;
    risks.data = false;
    risks.types = {{"Top", "I"}, {"P", "W"}, {"P;c", "R"}};
    risks.colors = {{"I", {9, 9, 9}}, {"W", {8, 8, 8}}, {"R", {7, 7, 7}}};
    const std::vector<PageLane> lanes{{"Top", tasks(2, 1), false}, {"P;c", tasks(3, 1), false}};
    // Without data the lanes keep the two-row minimum: each takes 2.5 for its gap and 26 for its
    // band, 28.5 in all.
    EXPECT_DOUBLE_EQ(draw(lanes, {.risks = &risks, .sheet_name = "Plan", .has_nested = true}), 60.0 + 2 * 28.5);
    std::vector<std::string> lanes_asked;
    for (const auto& call : risks.calls)
        if (call.rfind("has_items", 0) == 0) lanes_asked.push_back(call.substr(10, call.find('|', 15) - 10));
    // Four types for the top-level lane, then four for the parent P. "P;c" has an R in the table,
    // but nobody asks for it.
    EXPECT_EQ(lanes_asked, (std::vector<std::string>{"Plan|Top", "Plan|Top", "Plan|Top", "Plan|Top", "Plan|P", "Plan|P",
                                                     "Plan|P", "Plan|P"}));
    const auto found = circles(slide);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].letter, "I");
    EXPECT_DOUBLE_EQ(found[0].cx, 112.0 - 6.0);
    // The band of P ends at the page's bottom, 60 + 57 = 117, so its marker is centred at 111.
    EXPECT_EQ(found[1], (Circle{27.0, 60.0 + 2 * 28.5 - 6.0, "W", "P W"}));

    // With risk data present, lanes are at least three row pitches high.
    ooxml::Presentation d;
    ooxml::Slide& other = d.add_slide();
    risks.data = true;
    // The same two lanes now take 2.5 + 39 pt each, which gives 60 + 83 = 143.
    EXPECT_DOUBLE_EQ(draw_swimlanes_page(other, ws, config, on_page(true), lanes, ctx,
                                         {.risks = &risks, .has_nested = true}, drawers),
                     60.0 + 2 * (2.5 + 39.0));
}

}  // namespace swimlanes_test
}  // namespace velvane::render
