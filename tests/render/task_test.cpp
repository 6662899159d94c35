/*
 * Draws rows of an in-memory sheet onto a slide with draw_task and checks the shapes that result,
 * in points and in stacking order. A TaskPage carries the slide, sheet, configuration, day grid
 * and text measurer into the call, and collects the drawn shapes and significant dates. draw_task
 * returns the top for the next row, so tests chain the calls by passing each result to the next.
 * Expected numbers follow from a small grid and a measurer with fixed character widths, which
 * keeps them independent of installed fonts. The helpers for progress, label text, tooltips and
 * baseline share are also tested directly.
 */
#include "render/task.h"

#include "render/pagination.h"
#include "render/shapes.h"
#include "template/format.h"

#include "support/deck_check.h"
#include "support/fake_sheet.h"
#include "support/libreoffice.h"
#include "support/ooxml_validator.h"
#include "support/paths.h"
#include "support/kinds_print.h"
#include "support/slide_probe.h"
#include "support/timeline_header.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

// Rows are written with designated initializers that leave the other fields at their
// defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace velvane::render {
namespace task_test {

using namespace std::chrono;
using ooxml::CellValue;
using ooxml::Presentation;
using test::FakeSheet;
namespace col = tmpl::col;

constexpr Date ymd(int y, unsigned m, unsigned d) { return year{y} / month{m} / day{d}; }

// Every character is half the pixel size wide: at 8 pt a label of n characters
// measures 4n + 1 pt.
class HalfEmMeasurer : public platform::TextMeasurer {
public:
    // Counts bytes, which equals characters for the ASCII names measured here. It returns a width
    // for any text, so label placement in these tests rests on a measured value.
    std::optional<double> text_width(std::string_view text, int pixel_size) const override {
        return static_cast<double>(text.size()) * pixel_size * 0.5;
    }
};

// A data row as the tests write it; fields left empty stay empty cells.
struct RowSpec {
    // A spec that sets no name still gets a label; a test that wants none has to pass an empty
    // name.
    std::string name = "Task";
    std::optional<Date> start, finish;
    std::optional<double> pct;
    std::string flag, color, status, notes, group, on_track, critical;
    std::optional<Date> bl_start, bl_finish;
};

// The kind of each shape on the slide, bottom to top: the preset geometry, or "text"
// for a text box and "line" for a connector.
std::vector<std::string> kinds(Slide& slide) {
    std::vector<std::string> out;
    for (const Shape& s : slide.shapes()) {
        // Connectors and text boxes are recognised before the preset is asked for, so they are
        // reported as "line" and "text" whatever geometry they carry.
        if (test::is_connector(s)) {
            out.emplace_back("line");
        } else if (test::is_text_box(s)) {
            out.emplace_back("text");
        } else {
            out.emplace_back(test::preset(s));
        }
    }
    return out;
}

// The bar or diamond drawn for a row; fails the test when there is none.
Shape drawn(const TaskPage& page, const char* row) {
    // Shapes are registered under the row number written as text, so row 12 is found as "12". The
    // exception ends the running test before a null pointer could be dereferenced.
    const Shape* s = page.task_shapes.find(row);
    if (!s) throw std::runtime_error(std::string("no shape drawn for row ") + row);
    return *s;
}

using Geometry = test::Box;
using test::alignment;
using test::effects;
using test::run_color;
Geometry geometry(const ooxml::ShapeView& s) { return test::box_in_points(s); }

// A slide with a timeline from 1 March to 30 April 2025 at 80 pt, two points a day
// (its right end at 202), read from an in-memory sheet.
class TaskTest : public ::testing::Test {
protected:
    // Dates are switched off so that a label is the bare name and its width is easy to work out.
    // In the colour table the first triple is the fill, seen later as 0A141E, and the second is
    // the progress pattern's colour, seen as 010203.
    TaskTest() {
        config.label_font_size = 8.0;
        config.show_dates = false;
        config.color_table = {{"Blue", {10, 20, 30}, {1, 2, 3}}};
    }

    // Tables of cases call this with a slide, sheet and configuration of their own, so that shapes
    // of one case do not show up in the next. The page works on the objects passed in, which must
    // outlive it; cells put into the sheet after this call are still seen by draw_task.
    TaskPage page_on(Slide& s, const ooxml::WorksheetReader& sheet, const tmpl::Config& cfg,
                     tmpl::ViewMode view = tmpl::ViewMode::Monthly) {
        // The range has 31 + 30 = 61 days, which at 2 pt a day gives the width of 122. The bar
        // height is copied out of the configuration here, so a later change has to be made on the
        // page itself.
        return TaskPage{.slide = s, .ws = sheet, .config = cfg, .ctx = ctx, .measurer = &measurer,
                        .grid = {ymd(2025, 3, 1), ymd(2025, 4, 30), 80, 2}, .timeline_width = 122, .year_top = 30, .bar_height = cfg.bar_height,
                        .view_mode = view, .task_shapes = {}, .sig_date_positions = {},
                        .sig_date_count = 0};
    }
    TaskPage page(tmpl::ViewMode view = tmpl::ViewMode::Monthly) { return page_on(slide, ws, config, view); }

    void put(int r, const RowSpec& spec) { put(ws, r, spec); }
    // Static, with the sheet as a parameter, so that cases with their own sheet can use it as well
    // as the fixture's.
    static void put(FakeSheet& ws, int r, const RowSpec& spec) {
        // Unset values write no cell at all, because the tests need a missing date or flag to be
        // an empty cell and not an empty string.
        auto text = [&](int c, const std::string& v) {
            if (!v.empty()) ws.set(r, c, CellValue{v});
        };
        auto date = [&](int c, const std::optional<Date>& v) {
            if (v) ws.set(r, c, CellValue{*v});
        };
        text(col::task_name, spec.name);
        date(col::start, spec.start);
        date(col::finish, spec.finish);
        if (spec.pct) ws.set(r, col::pct_complete, CellValue{*spec.pct});
        date(col::bl_start, spec.bl_start);
        date(col::bl_finish, spec.bl_finish);
        text(col::flag, spec.flag);
        text(col::color, spec.color);
        text(col::status, spec.status);
        text(col::notes, spec.notes);
        text(col::group_row, spec.group);
        text(col::on_track, spec.on_track);
        text(col::critical, spec.critical);
    }

    Shape shape(std::size_t i) { return slide.shapes().at(i); }

    // The order of these members matters: the slide is a reference obtained from the deck, and ctx
    // is constructed from dates, so deck and dates have to exist first.
    Presentation deck;
    Slide& slide = deck.add_slide();
    FakeSheet ws{"Plan"};
    tmpl::Config config;
    tmpl::LocaleDates dates = tmpl::LocaleDates::fallback();  // month first
    SheetReaderContext ctx{dates, ymd(2026, 12, 16)};
    HalfEmMeasurer measurer;
};

// ------------------------------------------------------------------ the row frame

TEST_F(TaskTest, TasksAreCutToTheRangeAndPlacedOnTheDayGrid) {
    struct Case {
        const char* what;
        std::optional<Date> start, finish;
        std::vector<std::string> shapes;  // bottom to top
        double left, width;               // of the bar, when there is one
    };
    // Left is 80 plus 2 pt for each day after 1 March, and width counts both end days. For 5 to 14
    // March that is 80 + 4 * 2 = 88 and 10 * 2 = 20. A task reaching beyond the range is cut to it
    // and gets one triangle for each side that was cut.
    const Case cases[] = {
        {"inside the range", ymd(2025, 3, 5), ymd(2025, 3, 14), {"roundRect", "text"}, 88, 20},
        {"started before the range", ymd(2025, 2, 20), ymd(2025, 3, 2), {"roundRect", "triangle", "text"}, 80, 4},
        {"ending on the first day", ymd(2025, 2, 1), ymd(2025, 3, 1), {"roundRect", "triangle", "text"}, 80, 2},
        {"starting on the last day", ymd(2025, 4, 30), ymd(2025, 5, 9), {"roundRect", "triangle", "text"}, 200, 2},
        {"across the whole range", ymd(2025, 1, 1), ymd(2025, 12, 31),
         {"roundRect", "triangle", "triangle", "text"}, 80, 122},
        {"a one-day task is a bar", ymd(2025, 3, 3), ymd(2025, 3, 3), {"roundRect", "text"}, 84, 2},
        {"ending the day before the range", ymd(2025, 2, 1), ymd(2025, 2, 28), {}, 0, 0},
        {"starting the day after the range", ymd(2025, 5, 1), ymd(2025, 5, 2), {}, 0, 0},
        {"no start", std::nullopt, ymd(2025, 3, 2), {}, 0, 0},
        {"no finish", ymd(2025, 3, 2), std::nullopt, {}, 0, 0},
        {"finishing before it starts", ymd(2025, 3, 9), ymd(2025, 3, 2), {}, 0, 0},
    };
    for (const Case& c : cases) {
        Presentation own;
        Slide& s = own.add_slide();
        FakeSheet sheet;
        sheet.set(5, col::task_name, CellValue{std::string("T")});
        if (c.start) sheet.set(5, col::start, CellValue{*c.start});
        if (c.finish) sheet.set(5, col::finish, CellValue{*c.finish});
        TaskPage p = page_on(s, sheet, config);
        // No lane is passed, so the row stands on the given top and is in no group.
        const double next = draw_task(p, 5, 100);
        EXPECT_EQ(kinds(s), c.shapes) << c.what;
        if (c.shapes.empty()) {
            EXPECT_EQ(next, 100) << c.what << ": a row drawing nothing takes no line";
            EXPECT_TRUE(p.task_shapes.empty()) << c.what;
            continue;
        }
        // The next top is the bar height of 10 plus a gap of 3.
        EXPECT_EQ(next, 113) << c.what;
        const Geometry bar = geometry(s.shapes()[0]);
        EXPECT_DOUBLE_EQ(bar.left, c.left) << c.what;
        EXPECT_DOUBLE_EQ(bar.width, c.width) << c.what;
        EXPECT_DOUBLE_EQ(bar.top, 100) << c.what;
        EXPECT_DOUBLE_EQ(bar.height, 10) << c.what;
        // The registered shape is the bar, the lowest shape of the row, and not its arrows or its
        // label.
        ASSERT_NE(p.task_shapes.find("5"), nullptr) << c.what;
        EXPECT_EQ(drawn(p, "5").id(), s.shapes()[0].id()) << c.what;
    }
}

TEST_F(TaskTest, GroupedRowsShareTheirAnchorsLine) {
    // Rows 3..7 of one lane: 4 joins 3 ("Y"), 6 names 3 by number, 7 names 5, which
    // has no dates and so was never drawn.
    put(3, {.name = "A", .start = ymd(2025, 3, 3), .finish = ymd(2025, 3, 9)});
    put(4, {.name = "B", .start = ymd(2025, 3, 20), .finish = ymd(2025, 3, 29), .group = "Y"});
    put(5, {.name = "C"});
    put(6, {.name = "D", .start = ymd(2025, 4, 2), .finish = ymd(2025, 4, 9), .group = "3"});
    put(7, {.name = "E", .start = ymd(2025, 4, 2), .finish = ymd(2025, 4, 9), .group = "5"});
    put(8, {.name = "F", .start = ymd(2025, 4, 2), .finish = ymd(2025, 4, 9)});
    const std::vector<int> rows{3, 4, 5, 6, 7, 8};
    // The group map is read from the sheet, so it has to be built after the rows are written. The
    // second member starts empty and is filled by draw_task with the top of each drawn row, which
    // is where later group members find their anchor's line.
    LaneRows lane{build_group_map(rows, ws), {}};
    TaskPage p = page();
    std::vector<double> returned;
    double top = 50;
    for (int r : rows) returned.push_back(top = draw_task(p, r, top, &lane));

    // Row 3 is drawn at 50 and moves the top to 63. Rows 4 and 6 go back up to 50 and hand on 63
    // unchanged, and row 5 draws nothing. Row 7 finds no line for its anchor and stands at the
    // current top, 63, but as a grouped row it does not advance it, so row 8 is drawn at 63 as
    // well and returns 76.
    EXPECT_EQ(returned, (std::vector<double>{63, 63, 63, 63, 63, 76}));
    EXPECT_EQ(lane.drawn_row_tops, (std::map<int, double>{{3, 50}, {4, 50}, {6, 50}, {7, 63}, {8, 63}}));
    EXPECT_DOUBLE_EQ(geometry(drawn(p, "6")).top, 50);
    EXPECT_DOUBLE_EQ(geometry(drawn(p, "7")).top, 63);
}

TEST_F(TaskTest, FlagsChooseMarkerMilestoneOrBar) {
    struct Case {
        const char* flag;
        Date start, finish;
        std::vector<std::string> shapes;
        int sig_dates;
        double next_top;
    };
    // SD wins whatever the dates are, takes no line and so returns 50. MS gives a diamond when
    // start and finish are the same day; over two days it is an ordinary bar. A one-day task
    // without a flag is a bar too. Flags are compared without regard to capitals, and the blanks
    // around " SD " are ignored.
    const Case cases[] = {
        {" SD ", ymd(2025, 3, 10), ymd(2025, 3, 10), {"triangle", "text"}, 1, 50},
        {"Sd", ymd(2025, 3, 10), ymd(2025, 3, 12), {"triangle", "text"}, 1, 50},
        {"MS", ymd(2025, 3, 10), ymd(2025, 3, 10), {"diamond", "text"}, 0, 63},
        {"ms", ymd(2025, 3, 10), ymd(2025, 3, 11), {"roundRect", "text"}, 0, 63},
        {"", ymd(2025, 3, 10), ymd(2025, 3, 10), {"roundRect", "text"}, 0, 63},
    };
    for (const Case& c : cases) {
        Presentation own;
        Slide& s = own.add_slide();
        FakeSheet sheet;
        sheet.set(9, col::task_name, CellValue{std::string("X")});
        sheet.set(9, col::start, CellValue{c.start}).set(9, col::finish, CellValue{c.finish});
        sheet.set(9, col::flag, CellValue{std::string(c.flag)});
        TaskPage p = page_on(s, sheet, config);
        // Starting from 4 shows that the count is added to and not set.
        p.sig_date_count = 4;
        // A significant date is drawn without a lane; the others with one.
        LaneRows lane;
        EXPECT_EQ(draw_task(p, 9, 50, &lane), c.next_top) << c.flag;
        EXPECT_EQ(kinds(s), c.shapes) << c.flag;
        EXPECT_EQ(p.sig_date_count, 4 + c.sig_dates) << c.flag;
        EXPECT_EQ(p.sig_date_positions.size(), static_cast<std::size_t>(c.sig_dates)) << c.flag;
        // Markers are kept apart from task shapes: they are recorded as positions and appear
        // neither among the row's shapes nor in the lane's tops.
        EXPECT_EQ(p.task_shapes.size(), c.sig_dates ? 0u : 1u) << c.flag;
        EXPECT_EQ(lane.drawn_row_tops.size(), c.sig_dates ? 0u : 1u) << c.flag;
    }
}

// ------------------------------------------------------------------ significant dates

TEST_F(TaskTest, SignificantDateMarkerStandsOnTheHeader) {
    config.label_font_size = 7;
    put(4, {.name = "Launch", .start = ymd(2025, 3, 11), .finish = ymd(2025, 3, 11), .flag = "SD"});
    // The start decides the place, not the finish. A start before the range is moved to the first
    // day for placing, while the label keeps the real date.
    put(5, {.name = "Early", .start = ymd(2025, 2, 11), .finish = ymd(2025, 3, 20), .flag = "sd"});
    TaskPage p = page();
    EXPECT_EQ(draw_task(p, 4, 60), 60);
    EXPECT_EQ(draw_task(p, 5, 60), 60);
    EXPECT_EQ(p.sig_date_count, 2);
    // The marker stands on the right edge of its day: 11 March is the eleventh day, so 80 + 11 * 2
    // = 102. The early start is moved to the first day, giving 80 + 2 = 82; by its finish of 20
    // March it would have stood at 120.
    EXPECT_EQ(p.sig_date_positions, (std::vector<double>{102, 82}));

    const Geometry tri = geometry(shape(0));
    EXPECT_DOUBLE_EQ(tri.left, 97);
    // The triangle is 10 high and ends at the page's year_top of 30, independent of the top of 60
    // passed to draw_task.
    EXPECT_DOUBLE_EQ(tri.top, 20);
    EXPECT_DOUBLE_EQ(tri.width, 10);
    EXPECT_DOUBLE_EQ(tri.height, 10);
    // Turned by half a circle, so the tip points down at the timeline.
    EXPECT_DOUBLE_EQ(shape(0).rotation(), 180);
    EXPECT_EQ(test::fill_hex(shape(0)), "C00000");
    EXPECT_TRUE(test::line_hidden(shape(0)));
    const Geometry lbl = geometry(shape(1));
    // The label is 80 wide and centred on the marker: 102 - 40 = 62.
    EXPECT_DOUBLE_EQ(lbl.left, 62);
    EXPECT_DOUBLE_EQ(lbl.top, -2);
    EXPECT_DOUBLE_EQ(lbl.width, 80);
    EXPECT_DOUBLE_EQ(lbl.height, 25);
    // Two lines: the name, then the date; the start before the range still shows.
    EXPECT_EQ(shape(1).text_frame().text(), "Launch\vMar 11");
    EXPECT_EQ(shape(3).text_frame().text(), "Early\vFeb 11");
    EXPECT_EQ(shape(1).text_frame().paragraphs().front().runs().front().size(), 7.0);
    EXPECT_EQ(test::screen_tip(shape(0)), "");
}

// ------------------------------------------------------------------ task bar

TEST_F(TaskTest, BarColoursOutlineAndGlow) {
    struct Case {
        const char* what;
        RowSpec row;
        bool status_on;
        tmpl::ViewMode view;
        std::string fill, outline, effects;
        double left, width;
    };
    // Both dates are counted, so the width is 15 * 2 = 30.
    const Date s = ymd(2025, 3, 11), f = ymd(2025, 3, 25);  // 15 days: x 100, 30 wide
    const std::string shadow = "a:innerShdw:000000 ";
    // A missing or unknown colour tag falls back to the default blue, and a known tag is matched
    // without regard to capitals or outer blanks. A critical bar's outline is 1.5 pt wide, and the
    // bar is drawn in by half of that on each side: 100 + 0.75 and 30 - 1.5. The yellow glow
    // differs between the views, and green has none.
    const Case cases[] = {
        {"no tag", {.start = s, .finish = f}, false, tmpl::ViewMode::Monthly, "87B8E5", "", shadow, 100, 30},
        {"unknown tag", {.start = s, .finish = f, .color = "Teal"}, false, tmpl::ViewMode::Monthly, "87B8E5", "", shadow, 100, 30},
        {"tag in other capitals", {.start = s, .finish = f, .color = " bLUE "}, false, tmpl::ViewMode::Monthly, "0A141E", "", shadow,
         100, 30},
        {"critical", {.start = s, .finish = f, .critical = "y"}, false, tmpl::ViewMode::Monthly, "87B8E5", "C00000", shadow, 100.75,
         28.5},
        {"red status", {.start = s, .finish = f, .status = "r"}, true, tmpl::ViewMode::Weekly, "87B8E5", "", "a:glow:FF0000 " + shadow,
         100, 30},
        {"yellow, monthly", {.start = s, .finish = f, .status = "Y"}, true, tmpl::ViewMode::Monthly, "87B8E5", "",
         "a:glow:FFFF00 " + shadow, 100, 30},
        {"yellow, weekly", {.start = s, .finish = f, .status = "Y"}, true, tmpl::ViewMode::Weekly, "87B8E5", "",
         "a:glow:FF6400 " + shadow, 100, 30},
        {"green", {.start = s, .finish = f, .status = "G"}, true, tmpl::ViewMode::Monthly, "87B8E5", "", shadow, 100, 30},
        {"glows off", {.start = s, .finish = f, .status = "R"}, false, tmpl::ViewMode::Monthly, "87B8E5", "", shadow, 100, 30},
    };
    for (const Case& c : cases) {
        Presentation own;
        Slide& sl = own.add_slide();
        FakeSheet sheet;
        tmpl::Config cfg = config;
        cfg.taskbar_status_on = c.status_on;
        // The page is made before the row is written, which works because draw_task reads the
        // sheet at the time of the call.
        TaskPage p = page_on(sl, sheet, cfg, c.view);
        put(sheet, 12, c.row);
        draw_task(p, 12, 50);
        const Shape bar = drawn(p, "12");
        EXPECT_EQ(test::fill_hex(bar), c.fill) << c.what;
        EXPECT_EQ(test::line_hex(bar), c.outline) << c.what;
        if (!c.outline.empty()) {
            // Line widths are in EMU, 12700 to the point, so this is 1.5 pt.
            EXPECT_EQ(test::line_width(bar), 19050) << c.what;
        }
        // The effects are compared in order: a glow comes before the inner shadow.
        EXPECT_EQ(effects(bar), c.effects) << c.what;
        EXPECT_DOUBLE_EQ(geometry(bar).left, c.left) << c.what;
        EXPECT_DOUBLE_EQ(geometry(bar).width, c.width) << c.what;
        EXPECT_DOUBLE_EQ(geometry(bar).top, 50) << c.what;
    }
}

TEST_F(TaskTest, CriticalFlagNeedsCriticalPathOn) {
    config.enable_critical_path = false;
    put(3, {.start = ymd(2025, 3, 11), .finish = ymd(2025, 3, 25), .critical = "Y"});
    TaskPage p = page();
    draw_task(p, 3, 50);
    EXPECT_EQ(test::line_hex(drawn(p, "3")), "");
    // The full 30 shows that the inset goes away together with the outline. An inset without an
    // outline would leave the bar too small for its days.
    EXPECT_DOUBLE_EQ(geometry(drawn(p, "3")).width, 30);
}

TEST_F(TaskTest, ATightTimelineNeverGivesANegativeExtent) {
    // Days of 0.8 pt: no room for a critical bar's 1.5 pt outline inset nor for its
    // progress, none for a one-day ghost bar 1 pt narrower than its day, and none left
    // of a first-day milestone for a label that cannot go right either.
    put(3, {.start = ymd(2025, 3, 11), .finish = ymd(2025, 3, 11), .pct = 1.0, .critical = "Y"});
    put(4, {.name = "A milestone name far too long for this timeline", .start = ymd(2025, 3, 1),
            .finish = ymd(2025, 3, 1), .flag = "ms"});
    put(5, {.start = ymd(2025, 3, 11), .finish = ymd(2025, 3, 20), .bl_start = ymd(2025, 4, 2),
            .bl_finish = ymd(2025, 4, 2)});
    // The weekly view is used, and the grid is then tightened on the page: 61 days of 0.8 pt give
    // 48.8.
    TaskPage p = page(tmpl::ViewMode::Weekly);
    p.grid.px_per_day = 0.8;
    p.timeline_width = 48.8;
    double top = 50;
    for (int r : {3, 4, 5}) top = draw_task(p, r, top);
    // A row whose bar shrinks to nothing still takes its line, so three rows advance the top by
    // 39.
    EXPECT_EQ(top, 50 + 3 * 13);
    // There is no overlay for row 3, although it is fully done, and no ghost bar for row 5. The
    // shapes are left out instead of being drawn with a negative width.
    EXPECT_EQ(kinds(slide), (std::vector<std::string>{"roundRect", "text", "diamond", "text", "roundRect", "text"}));
    // One day is 0.8 pt and the inset takes 1.5, so the width is held at zero.
    EXPECT_EQ(drawn(p, "3").width(), 0);
    const Shape milestone_label = slide.shapes()[3];
    // The name would need 4 * 47 + 1 = 189 pt, far more than the whole timeline, and on the first
    // day there is no room to the left either. The label is then put on the left with a width of
    // zero.
    EXPECT_EQ(milestone_label.width(), 0);
    EXPECT_EQ(alignment(milestone_label), "r");
    for (const Shape& s : slide.shapes()) {
        EXPECT_GE(s.width(), 0);
        EXPECT_GE(s.height(), 0);
    }
    test::TempDir dir;
    // A negative extent is invalid in the file format, so the saved deck is validated too; an
    // empty description means that no problem was found.
    deck.save(dir / "tight.pptx");
    EXPECT_EQ(test::describe(test::validate_deck(dir / "tight.pptx")), "");
}

TEST_F(TaskTest, ClipArrowsSitOnTheBarEnds) {
    put(3, {.start = ymd(2025, 2, 1), .finish = ymd(2025, 6, 1)});
    put(4, {.start = ymd(2025, 2, 1), .finish = ymd(2025, 3, 1)});  // 2 pt wide: arrows reach past it
    TaskPage p = page();
    // The inner call runs first and draws row 3 at 50; its result, 63, is the top for row 4.
    draw_task(p, 4, draw_task(p, 3, 50));
    ASSERT_EQ(kinds(slide), (std::vector<std::string>{"roundRect", "triangle", "triangle", "text", "roundRect",
                                                       "triangle", "text"}));
    const Geometry left = geometry(shape(1)), right = geometry(shape(2)), narrow = geometry(shape(5));
    EXPECT_DOUBLE_EQ(left.left, 80);
    // An arrow is 6 high in a bar of 10, so it starts 2 below the bar's top.
    EXPECT_DOUBLE_EQ(left.top, 52);
    EXPECT_DOUBLE_EQ(shape(1).rotation(), 270);
    // The right arrow ends with the bar: 202 - 6 = 196.
    EXPECT_DOUBLE_EQ(right.left, 196);
    EXPECT_DOUBLE_EQ(right.top, 52);
    EXPECT_DOUBLE_EQ(shape(2).rotation(), 90);
    EXPECT_DOUBLE_EQ(right.width, 6);
    EXPECT_DOUBLE_EQ(right.height, 6);
    EXPECT_EQ(test::fill_hex(shape(2)), "FFFFFF");
    // The arrow keeps its size of 6 on a bar only 2 wide. It stays fixed to the bar's left end and
    // reaches past the right one.
    EXPECT_DOUBLE_EQ(narrow.left, 80);
    EXPECT_DOUBLE_EQ(narrow.top, 65);
}

// ------------------------------------------------------------------ progress

TEST(ProgressWidth, PercentageOrStatusDateCutToWhatIsVisible) {
    struct Case {
        const char* what;
        ProgressInput in;
        double expected;
    };
    // The ten-day, twenty-day and month-long tasks built from these dates keep the arithmetic
    // simple, mostly at 1 pt a day.
    const Date m1 = ymd(2025, 3, 1), m10 = ymd(2025, 3, 10), m31 = ymd(2025, 3, 31);
    // The inputs are the done share, start and finish, first visible day, points a day, visible
    // width, whether the status date rules, and that date. For example, 0.75 of 20 days is 15
    // days, of which 10 lie before 11 January, leaving 5. Below 1 pt the result is zero. When the
    // status date rules, the share is ignored and the days before that date count, with at least
    // one day: 16 March gives 15, not 3.1. After the finish the whole bar counts.
    const Case cases[] = {
        {"half of ten days", {0.5, m1, m10, m1, 2, 20, false, {}}, 10},
        {"done part partly before the range", {0.75, ymd(2025, 1, 1), ymd(2025, 1, 20), ymd(2025, 1, 11), 1, 10,
                                               false, {}}, 5},
        {"done part wholly before the range", {0.5, ymd(2025, 1, 1), ymd(2025, 1, 20), ymd(2025, 1, 11), 1, 10,
                                               false, {}}, 0},
        {"never wider than the visible bar", {1.0, m1, ymd(2025, 6, 1), m1, 2, 30, false, {}}, 30},
        {"0.9 pt is not drawn", {0.09, m1, m10, m1, 1, 10, false, {}}, 0},
        {"1.0 pt is drawn", {0.1, m1, m10, m1, 1, 10, false, {}}, 1},
        {"status date inside", {0.1, m1, m31, m1, 1, 31, true, ymd(2025, 3, 16)}, 15},
        {"status date on the second day", {0.1, m1, m31, m1, 1, 31, true, ymd(2025, 3, 2)}, 1},
        {"status date long before", {0.1, m1, m31, m1, 1, 31, true, ymd(2024, 3, 2)}, 1},
        {"status date on the last day", {0.1, m1, m31, m1, 1, 31, true, m31}, 30},
        {"status date after the task", {0.1, m1, m31, m1, 1, 31, true, ymd(2025, 4, 1)}, 31},
        {"no status rule", {0.1, m1, m31, m1, 1, 31, false, ymd(2025, 3, 16)}, 3.1},
    };
    // A tolerance is needed because shares such as 0.1 have no exact binary form.
    for (const Case& c : cases) EXPECT_NEAR(visible_progress_width(c.in), c.expected, 1e-9) << c.what;
}

TEST_F(TaskTest, OverlayCoversTheDonePartInTheTagsPattern) {
    // The date matters to row 4 alone, the one row marked as on track; the others go by their
    // percentage.
    config.as_of_date = ymd(2025, 3, 16);
    // Critical and fully done: the overlay covers the inset bar exactly.
    put(3, {.start = ymd(2025, 3, 11), .finish = ymd(2025, 3, 25), .pct = 1.0, .color = "blue", .critical = "Y"});
    // On track in the monthly view: done up to the day before the status date (5 days).
    put(4, {.start = ymd(2025, 3, 11), .finish = ymd(2025, 3, 25), .pct = 0.9, .on_track = "y"});
    // Cut on the left: a second left arrow above the overlay.
    put(5, {.start = ymd(2025, 2, 20), .finish = ymd(2025, 3, 11), .pct = 0.8});
    // Nothing done: no overlay.
    put(6, {.start = ymd(2025, 2, 20), .finish = ymd(2025, 3, 11), .pct = 0.0});
    TaskPage p = page();
    double top = 50;
    for (int r : {3, 4, 5, 6}) top = draw_task(p, r, top);
    // An overlay lies directly above the bar and its arrows and below the label. Where the bar is
    // cut on the left, the overlay would hide the arrow, so another one is drawn on top of it.
    ASSERT_EQ(kinds(slide), (std::vector<std::string>{"roundRect", "roundRect", "text",                     //
                                                       "roundRect", "roundRect", "text",                     //
                                                       "roundRect", "triangle", "roundRect", "triangle", "text",  //
                                                       "roundRect", "triangle", "text"}));
    const Shape crit = shape(1);
    EXPECT_DOUBLE_EQ(geometry(crit).left, 100.75);
    EXPECT_DOUBLE_EQ(geometry(crit).width, 28.5);
    // The foreground is the tag's second colour and the background is its fill, so the done part
    // keeps the bar's hue.
    EXPECT_EQ(test::pattern(crit), (test::Pattern{"trellis", "010203", "0A141E"}));
    EXPECT_TRUE(test::line_hidden(crit));
    EXPECT_EQ(effects(crit), "a:innerShdw:000000 ");
    // The overlay covers part of the bar, so it carries the same tip; resting the pointer on
    // either part then shows the same text.
    EXPECT_EQ(test::screen_tip(crit), test::screen_tip(shape(0)));
    EXPECT_NE(test::screen_tip(crit), "");

    // 11 to 15 March are five days of 2 pt. By its percentage of 0.9 the overlay would be 27 wide.
    EXPECT_DOUBLE_EQ(geometry(shape(4)).width, 10);
    // Without a tag, both colours come from the default pair.
    EXPECT_EQ(test::pattern(shape(4)), (test::Pattern{"trellis", "2F6CA0", "87B8E5"}));

    // 20 days from 20 Feb, 80 % done = 32 pt of which 18 lie before the range.
    EXPECT_DOUBLE_EQ(geometry(shape(8)).left, 80);
    EXPECT_DOUBLE_EQ(geometry(shape(8)).width, 14);
    // The upper arrow stands 1 pt inside the overlay's left edge.
    EXPECT_DOUBLE_EQ(geometry(shape(9)).left, 81);
    EXPECT_DOUBLE_EQ(shape(9).rotation(), 270);
}

// ------------------------------------------------------------------ labels

TEST_F(TaskTest, LabelTextShowsProgressAndDates) {
    const Date s = ymd(2025, 3, 5), f = ymd(2025, 4, 2);
    struct Case {
        double pct;
        bool dates;
        const char* expected;
    };
    // With dates, progress goes in square brackets and the date dash loses its blanks. Rounding
    // takes an exact half to the even number: 12.5 gives 12, 37.5 gives 38 and 62.5 gives 62. The
    // share itself decides whether progress is shown, not the rounded number, so 0.004 still
    // prints 0%.
    const Case cases[] = {
        {0.4, true, "Design [40%] (Mar 5-Apr 2)"}, {0.4, false, "Design (40%)"},
        {0.0, true, "Design (Mar 5 - Apr 2)"},     {0.0, false, "Design"},
        {0.004, false, "Design (0%)"},             {0.005, true, "Design [0%] (Mar 5-Apr 2)"},
        {0.995, false, "Design (100%)"},           {0.125, false, "Design (12%)"},
        {0.375, false, "Design (38%)"},            {0.625, false, "Design (62%)"},
        {0.145, false, "Design (14%)"},            {1.0, false, "Design (100%)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(task_label_text(ctx, "Design", c.pct, c.dates, s, f), c.expected) << c.pct;
    }
    // A one-day range keeps both dates here; the label shortened to a single date appears with
    // milestones.
    EXPECT_EQ(task_label_text(ctx, "Design", 0, true, s, s), "Design (Mar 5 - Mar 5)");
    // An empty name leaves the separating blank in front.
    EXPECT_EQ(task_label_text(ctx, "", 0.5, false, s, f), " (50%)");
    // The order of day and month follows the date picture of the context, so no label code has to
    // know the locale.
    const tmpl::LocaleDates day_first = tmpl::LocaleDates::from_windows_picture("dd/MM/yyyy");
    SheetReaderContext dmy{day_first, ymd(2026, 1, 1)};
    EXPECT_EQ(task_label_text(dmy, "Design", 0, true, s, f), "Design (5 Mar - 2 Apr)");
}

TEST_F(TaskTest, LabelGoesInsideBesideOrBeforeTheBar) {
    struct Case {
        const char* what;
        const char* name;
        Date start, finish;
        const char* font_color;
        double left, width;
        const char* align;
        const char* color;
    };
    // At 8 pt a name of n characters measures 4n + 1 pt; the label is 12.8 pt high.
    const Case cases[] = {
        {"fits: inside, white", "Abc", ymd(2025, 3, 11), ymd(2025, 3, 25), "white", 100, 30, "ctr", "FFFFFF"},
        {"fits: inside, black kept", "Abc", ymd(2025, 3, 11), ymd(2025, 3, 25), "black", 100, 30, "ctr", "000000"},
        {"too wide: right of the bar", "Abcdefghij", ymd(2025, 3, 11), ymd(2025, 3, 15), "white", 106, 41, "l",
         "000000"},
        {"no room right: left of the bar", "Abcdefghij", ymd(2025, 4, 20), ymd(2025, 4, 25), "white", 143, 41, "r",
         "000000"},
    };
    for (const Case& c : cases) {
        Presentation own;
        Slide& sl = own.add_slide();
        FakeSheet sheet;
        sheet.set(3, col::task_name, CellValue{std::string(c.name)});
        sheet.set(3, col::start, CellValue{c.start}).set(3, col::finish, CellValue{c.finish});
        tmpl::Config cfg = config;
        // The configured colour holds inside the bar. Beside the bar the text is black, since
        // white would not be readable on the slide.
        cfg.label_font_color = c.font_color;
        TaskPage p = page_on(sl, sheet, cfg);
        draw_task(p, 3, 50);
        const Shape label = sl.shapes().back();
        EXPECT_EQ(label.text_frame().text(), c.name) << c.what;
        EXPECT_NEAR(geometry(label).left, c.left, 1e-4) << c.what;
        EXPECT_NEAR(geometry(label).width, c.width, 1e-4) << c.what;
        // The label is centred on the bar's height: 50 + 5 - 12.8 / 2 = 48.6.
        EXPECT_NEAR(geometry(label).top, 48.6, 1e-4) << c.what;
        EXPECT_EQ(alignment(label), c.align) << c.what;
        EXPECT_EQ(run_color(label), c.color) << c.what;
        EXPECT_EQ(test::screen_tip(label), test::screen_tip(drawn(p, "3"))) << c.what;
    }
}

TEST(Tooltip, LinesOfCompletionDatesBaselineAndNotes) {
    const tmpl::LocaleDates dates = tmpl::LocaleDates::from_windows_picture("dd/MM/yyyy");
    SheetReaderContext ctx{dates, ymd(2026, 1, 1)};
    // Baseline dates are replaced by N/A one by one, and the Notes line stays even when there are
    // no notes. Dates are written in full, following the date picture.
    EXPECT_EQ(build_tooltip(ctx, 0.5, ymd(2025, 3, 5), ymd(2025, 4, 2), std::nullopt, std::nullopt, ""),
              "% Complete: 50%\n\nStart: 05/03/2025\nFinish: 02/04/2025\n\nBL Start: N/A\nBL Finish: N/A\n\nNotes: ");
    // The percentage is rounded as in the labels, so 12.5 becomes 12; line breaks in the notes are
    // kept.
    EXPECT_EQ(build_tooltip(ctx, 0.125, ymd(2025, 3, 5), ymd(2025, 4, 2), ymd(2025, 3, 1), std::nullopt,
                            "one\ntwo"),
              "% Complete: 12%\n\nStart: 05/03/2025\nFinish: 02/04/2025\n\nBL Start: 01/03/2025\nBL Finish: N/A\n\n"
              "Notes: one\ntwo");
    // Sixteen characters cover the first line with its line break, which is enough to check that
    // 37.5 rounds to 38.
    EXPECT_EQ(build_tooltip(ctx, 0.375, ymd(2025, 3, 5), ymd(2025, 4, 2), std::nullopt, ymd(2025, 3, 1), "x")
                  .substr(0, 16),
              "% Complete: 38%\n");
}

// ------------------------------------------------------------------ milestones

TEST_F(TaskTest, MilestoneDiamondAndItsLabel) {
    struct Case {
        const char* what;
        RowSpec row;
        double bar_height;
        bool show_dates;
        double diamond_left;
        std::string fill, pattern, outline;
        const char* label;
        double label_left, label_width;
        const char* align;
    };
    const Date m11 = ymd(2025, 3, 11);  // day at x 100, its middle at 101
    // The diamond is as wide as the bar height and centred on the day, so at height 16 it starts
    // at 101 - 8 = 93. The label starts 1 pt right of the centre whatever the height. Near the
    // right end it ends 1 pt left of the centre: 197 - 1 - 29 = 167. The longest name, 125 pt
    // wide, fits on neither side, so its box is cut to run from 80 to 88.
    const Case cases[] = {
        {"default height", {.name = "Go", .start = m11, .finish = m11, .flag = "ms"}, 10, false, 96, "87B8E5", "",
         "87B8E5", "Go", 102, 9, "l"},
        {"height 16, dates", {.name = "Go", .start = m11, .finish = m11, .flag = "MS"}, 16, true, 93, "87B8E5", "",
         "87B8E5", "Go (Mar 11)", 102, 45, "l"},
        {"done and critical", {.name = "Go", .start = m11, .finish = m11, .pct = 1.0, .flag = "ms", .color = "blue",
                               .critical = "Y"},
         10, false, 96, "", "010203/0A141E", "C00000", "Go", 102, 9, "l"},
        {"near the right end: left of the diamond",
         {.name = "Release", .start = ymd(2025, 4, 28), .finish = ymd(2025, 4, 28), .flag = "ms"}, 10, false, 192,
         "87B8E5", "", "87B8E5", "Release", 167, 29, "r"},
        {"no room either side: the box stops at the timeline's start",
         {.name = "A very long milestone name here", .start = ymd(2025, 3, 5), .finish = ymd(2025, 3, 5),
          .flag = "ms"},
         10, false, 84, "87B8E5", "", "87B8E5", "A very long milestone name here", 80, 8, "r"},
    };
    for (const Case& c : cases) {
        Presentation own;
        Slide& sl = own.add_slide();
        FakeSheet sheet;
        put(sheet, 7, c.row);
        tmpl::Config cfg = config;
        cfg.show_dates = c.show_dates;
        TaskPage p = page_on(sl, sheet, cfg);
        // Set on the page, because the page took its own copy of the height when it was made.
        p.bar_height = c.bar_height;
        // The line grows with the bar height, while the gap of 3 stays the same.
        EXPECT_EQ(draw_task(p, 7, 50), 50 + c.bar_height + 3) << c.what;
        ASSERT_EQ(kinds(sl), (std::vector<std::string>{"diamond", "text"})) << c.what;
        const Shape mm = sl.shapes()[0], lbl = sl.shapes()[1];
        EXPECT_EQ(drawn(p, "7").id(), mm.id()) << c.what;
        const Geometry g = geometry(mm);
        EXPECT_NEAR(g.left, c.diamond_left, 1e-4) << c.what;
        EXPECT_DOUBLE_EQ(g.top, 50) << c.what;
        EXPECT_NEAR(g.width, c.bar_height, 1e-4) << c.what;
        EXPECT_NEAR(g.height, c.bar_height, 1e-4) << c.what;
        // A finished milestone has a pattern in place of a solid fill, so its solid colour reads
        // as empty.
        EXPECT_EQ(test::fill_hex(mm), c.fill) << c.what;
        const test::Pattern patt = test::pattern(mm);
        const std::string pattern = patt.preset.empty() ? "" : patt.fg + "/" + patt.bg;
        EXPECT_EQ(pattern, c.pattern) << c.what;
        // The outline is there in each case: in the fill's colour normally, in the critical red
        // otherwise. The diamond therefore keeps the same size to the eye.
        EXPECT_EQ(test::line_hex(mm), c.outline) << c.what;
        EXPECT_EQ(test::line_width(mm), 19050) << c.what;
        EXPECT_EQ(effects(mm), "a:innerShdw:000000 ") << c.what;
        EXPECT_NE(test::screen_tip(mm), "") << c.what;
        // Unlike a bar's label, which repeats the tip of its bar.
        EXPECT_EQ(test::screen_tip(lbl), "") << c.what << ": the label has no tip";

        EXPECT_EQ(lbl.text_frame().text(), c.label) << c.what;
        const Geometry lg = geometry(lbl);
        EXPECT_NEAR(lg.left, c.label_left, 1e-4) << c.what;
        EXPECT_NEAR(lg.width, c.label_width, 1e-4) << c.what;
        // The middle is compared and not the top, because the label's height follows the font and
        // the diamond's follows the bar.
        EXPECT_NEAR(lg.top + lg.height / 2, 50 + c.bar_height / 2, 1e-4) << c.what;
        EXPECT_EQ(alignment(lbl), c.align) << c.what;
        EXPECT_EQ(run_color(lbl), "000000") << c.what;
    }
}

// ------------------------------------------------------------------ baselines

TEST(BaselineShare, DaysInCommonOverTheTasksDays) {
    struct Case {
        Date s, f, bs, bf;
        double pct;
    };
    const Date m1 = ymd(2025, 3, 1);
    // Both end days count: 6 to 10 March are 5 of 10 days, which is 50. A baseline that finishes
    // before it starts has no day in common and gives zero, not a negative share.
    const Case cases[] = {
        {m1, ymd(2025, 3, 10), ymd(2025, 3, 6), ymd(2025, 3, 20), 50.0},
        {m1, ymd(2025, 3, 10), ymd(2025, 3, 7), ymd(2025, 3, 20), 40.0},
        {m1, ymd(2025, 4, 19), ymd(2025, 3, 22), ymd(2025, 5, 1), 57.99999999999999},
        {m1, ymd(2025, 3, 20), ymd(2025, 3, 10), ymd(2025, 3, 30), 55.00000000000001},
        {m1, m1, ymd(2025, 2, 1), ymd(2025, 3, 5), 100.0},
        {m1, m1, ymd(2025, 3, 2), ymd(2025, 3, 5), 0.0},
        {m1, ymd(2025, 3, 10), ymd(2025, 2, 1), m1, 10.0},
        {m1, ymd(2025, 3, 10), ymd(2025, 2, 1), ymd(2025, 4, 1), 100.0},
        {m1, ymd(2025, 3, 10), ymd(2025, 3, 9), ymd(2025, 3, 5), 0.0},
    };
    // Compared exactly, which fixes the order of the arithmetic: 29 of 50 days is divided first
    // and then multiplied by 100, giving 57.99999999999999. Multiplying first would give 58 and
    // could put a row on the other side of a limit.
    for (const Case& c : cases) EXPECT_EQ(baseline_overlap_pct(c.s, c.f, c.bs, c.bf), c.pct);
}

TEST_F(TaskTest, WhenABaselineIsDrawn) {
    struct Case {
        const char* what;
        std::optional<Date> bs, bf;
        bool show;
        tmpl::ViewMode view;
        std::vector<std::string> baseline_shapes;
    };
    const Date s = ymd(2025, 3, 11), f = ymd(2025, 3, 25);
    // A baseline needs both dates, must differ from the task and must touch the range. It becomes
    // a bracket of three lines where it shares most of the task's days, and a ghost bar where it
    // shares few or none. The one from 1 February to 1 March shares no day with 11 to 25 March.
    const Case cases[] = {
        {"equal to the task", s, f, true, tmpl::ViewMode::Monthly, {}},
        {"one date only", s, std::nullopt, true, tmpl::ViewMode::Monthly, {}},
        {"baselines off", ymd(2025, 3, 1), f, false, tmpl::ViewMode::Monthly, {}},
        {"ends the day before the range", ymd(2025, 2, 1), ymd(2025, 2, 28), true, tmpl::ViewMode::Monthly, {}},
        {"starts the day after the range", ymd(2025, 5, 1), ymd(2025, 5, 8), true, tmpl::ViewMode::Monthly, {}},
        {"ends on the first day: a ghost bar", ymd(2025, 2, 1), ymd(2025, 3, 1), true, tmpl::ViewMode::Monthly, {"roundRect"}},
        {"mostly shared: a bracket", s, ymd(2025, 3, 26), true, tmpl::ViewMode::Weekly, {"line", "line", "line"}},
    };
    for (const Case& c : cases) {
        Presentation own;
        Slide& sl = own.add_slide();
        FakeSheet sheet;
        put(sheet, 3, {.start = s, .finish = f, .bl_start = c.bs, .bl_finish = c.bf});
        tmpl::Config cfg = config;
        cfg.show_baseline = c.show;
        TaskPage p = page_on(sl, sheet, cfg, c.view);
        draw_task(p, 3, 50);
        std::vector<std::string> all = kinds(sl);
        ASSERT_GE(all.size(), 2u) << c.what;
        // The first two shapes are the bar and its label; what follows belongs to the baseline.
        // The size check above keeps the iterator within the vector.
        EXPECT_EQ(std::vector<std::string>(all.begin() + 2, all.end()), c.baseline_shapes) << c.what;
    }
}

TEST_F(TaskTest, BracketAndGhostBarGeometry) {
    // 21 Mar to 14 Apr is x 120 to 170 (50 pt) at 2 pt a day.
    const Date bs = ymd(2025, 3, 21), bf = ymd(2025, 4, 14);
    // The baseline covers the whole task, so the share is 100 and a bracket is drawn. Row 4 ends
    // before the baseline starts and gets the ghost bar. An empty name still yields a text box,
    // which the indexes below count on.
    put(3, {.name = "", .start = ymd(2025, 3, 21), .finish = ymd(2025, 4, 10), .bl_start = bs, .bl_finish = bf});
    put(4, {.name = "", .start = ymd(2025, 3, 1), .finish = ymd(2025, 3, 10), .bl_start = bs, .bl_finish = bf});
    TaskPage p = page();
    draw_task(p, 4, draw_task(p, 3, 100));
    ASSERT_EQ(kinds(slide), (std::vector<std::string>{"roundRect", "text", "line", "line", "line",  //
                                                       "roundRect", "text", "roundRect"}));
    struct Line {
        double x1, y1, x2, y2;
    };
    // The long line runs 1 pt under the bar, whose lower edge is at 110, and the two end ticks
    // reach 1.5 pt above and below it.
    const Line expected[] = {{120, 111, 170, 111}, {120, 109.5, 120, 112.5}, {170, 109.5, 170, 112.5}};
    for (int i = 0; i < 3; ++i) {
        const Geometry g = geometry(shape(2 + static_cast<std::size_t>(i)));
        EXPECT_NEAR(g.left, expected[i].x1, 1e-4);
        EXPECT_NEAR(g.top, expected[i].y1, 1e-4);
        EXPECT_NEAR(g.left + g.width, expected[i].x2, 1e-4);
        EXPECT_NEAR(g.top + g.height, expected[i].y2, 1e-4);
        EXPECT_EQ(test::line_hex(shape(2 + static_cast<std::size_t>(i))), "5A5A5A");
        // This is 1.25 pt in EMU.
        EXPECT_EQ(test::line_width(shape(2 + static_cast<std::size_t>(i))), 15875);
    }
    const Shape ghost = shape(7);
    // The second row starts at 113. The ghost bar is drawn in by 0.5 pt on each side, so 50 by 10
    // becomes 49 by 9.
    const Geometry g = geometry(ghost);
    EXPECT_NEAR(g.left, 120.5, 1e-4);
    EXPECT_NEAR(g.top, 113.5, 1e-4);
    EXPECT_NEAR(g.width, 49, 1e-4);
    EXPECT_NEAR(g.height, 9, 1e-4);
    EXPECT_EQ(test::dash(ghost), "sysDot");
    EXPECT_EQ(test::line_hex(ghost), "505050");
    EXPECT_EQ(test::line_width(ghost), 6350);
    EXPECT_TRUE(test::no_fill(ghost));
    EXPECT_EQ(test::screen_tip(ghost), "");
    // The two task bars are registered; bracket and ghost bar are not, so looking up a row does
    // not return its baseline.
    EXPECT_EQ(p.task_shapes.size(), 2u);
}

TEST_F(TaskTest, ABaselineThatFinishesBeforeItStartsHasNoGhostBar) {
    put(3, {.start = ymd(2025, 3, 1), .finish = ymd(2025, 3, 10), .bl_start = ymd(2025, 3, 20),
            .bl_finish = ymd(2025, 3, 15)});
    TaskPage p = page();
    // The line is still taken, since the task itself is drawn.
    EXPECT_EQ(draw_task(p, 3, 50), 63);
    EXPECT_EQ(kinds(slide), (std::vector<std::string>{"roundRect", "text"}));
}

// A slide whose timeline starts at 100 pt on 1 March 2025, two points a day.
constexpr Date day_n(int n) { return Date{sys_days{ymd(2025, 3, 1)} + days{n}}; }

TEST_F(TaskTest, TheLabelMovesClearOfTheGhostBar) {
    struct Case {
        const char* what;
        int first, last;        // the task's days
        int bl_first, bl_last;  // the baseline's days
        double timeline_width;
        double expected_left;
        const char* align;
        const char* color;
        double px = 2;  // points a day
    };
    // "Fourteen chars" measures 57 pt; the ghost bar lies 0.5 pt inside the baseline's days.
    const Case cases[] = {
        // Touching is no overlap: the label keeps its place although the ghost's left has room.
        {"right edge on the ghost's left edge: stays", 4, 4, 26, 30, 244, 108.5, "l", "000000", 2.5},
        {"left edge on the ghost's right edge: stays", 16, 31, 24, 30, 244, 208, "l", "000000", 3.5},
        {"right of the bar: to the ghost's left", 30, 30, 40, 64, 244, 121.5, "r", "000000"},
        {"right of the bar, no room on the ghost's left: stays", 5, 5, 10, 34, 244, 108, "l", "000000"},
        // White text fitted inside the bar turns black once it is moved out onto the lane.
        {"inside the bar, no room on the left: to the ghost's right", 0, 39, 30, 45, 244, 193.5, "l", "000000"},
        {"inside the bar, no room either side: stays", 0, 39, 30, 45, 150, 100, "ctr", "FFFFFF"},
    };
    for (const Case& c : cases) {
        Presentation own;
        Slide& sl = own.add_slide();
        FakeSheet sheet;
        put(sheet, 3, {.name = "Fourteen chars", .start = day_n(c.first), .finish = day_n(c.last),
                .bl_start = day_n(c.bl_first), .bl_finish = day_n(c.bl_last)});
        TaskPage p = page_on(sl, sheet, config);
        // The page comes with the fixture's grid, so the range, left edge, width and scale are
        // replaced before the row is drawn. At 2 pt a day, the 122 days from day_n(0) to
        // day_n(121) fill a width of 244.
        p.grid.first_day = day_n(0);
        p.grid.last_day = day_n(121);
        p.grid.left = 100;
        p.timeline_width = c.timeline_width;
        p.grid.px_per_day = c.px;
        draw_task(p, 3, 50);
        // The same three shapes are expected in each case: moving the label changes its box but
        // not its place in the stack.
        ASSERT_EQ(kinds(sl), (std::vector<std::string>{"roundRect", "text", "roundRect"})) << c.what;
        const Shape label = sl.shapes()[1];
        EXPECT_NEAR(geometry(label).left, c.expected_left, 1e-4) << c.what;
        EXPECT_EQ(alignment(label), c.align) << c.what;
        // The colour changes with the move, because a label placed inside the bar was coloured for
        // the bar's fill.
        EXPECT_EQ(run_color(label), c.color) << c.what;
    }
}

TEST_F(TaskTest, MilestoneBaselineGhostDiamondConnectorAndDate) {
    struct Case {
        const char* what;
        int bl_day;
        tmpl::ViewMode view;
        std::vector<std::string> shapes;
        double connector_from, connector_to;  // x, in drawing direction
        double label_left;                    // the milestone's own label afterwards
        const char* date_text;
        double px = 2;  // points a day
        double timeline_width = 244;
    };
    // The milestone stands on day 20 (x 140 to 142, centre 141); its label "Go" is
    // 10 pt wide at 9 pt and starts at 142.
    const Case cases[] = {
        {"baseline later, no room right of the ghost: the label stays", 30, tmpl::ViewMode::Monthly,
         {"diamond", "text", "diamond", "line", "text"}, 157, 146, 142, "(Mar 31)", 2, 76},
        // At 3 pt a day the label starts at 162.5, on the ghost diamond's right tip.
        {"label touching the ghost's tip: stays", 19, tmpl::ViewMode::Monthly, {"diamond", "text", "diamond", "text"}, 0, 0, 162.5,
         "(Mar 20)", 3},
        {"baseline earlier", 10, tmpl::ViewMode::Monthly, {"diamond", "text", "diamond", "line", "text"}, 125, 136, 142, "(Mar 11)"},
        {"baseline later: the label moves right of the ghost", 30, tmpl::ViewMode::Monthly,
         {"diamond", "text", "diamond", "line", "text"}, 157, 146, 167, "(Mar 31)"},
        {"eight points apart: no connector", 16, tmpl::ViewMode::Monthly, {"diamond", "text", "diamond", "text"}, 0, 0, 142, "(Mar 17)"},
        {"weekly view: a bar baseline", 30, tmpl::ViewMode::Weekly, {"diamond", "text", "roundRect"}, 0, 0, 142, ""},
    };
    for (const Case& c : cases) {
        Presentation own;
        Slide& sl = own.add_slide();
        FakeSheet sheet;
        put(sheet, 3, {.name = "Go", .start = day_n(20), .finish = day_n(20), .flag = "ms", .bl_start = day_n(c.bl_day),
                .bl_finish = day_n(c.bl_day)});
        tmpl::Config cfg = config;
        cfg.label_font_size = 9;
        TaskPage p = page_on(sl, sheet, cfg, c.view);
        p.grid.first_day = day_n(0);
        p.grid.last_day = day_n(121);
        p.grid.left = 100;
        p.timeline_width = c.timeline_width;
        p.grid.px_per_day = c.px;
        // The ghost, connector and date share the milestone's line, so the next top is the usual
        // 63.
        EXPECT_EQ(draw_task(p, 3, 50), 63) << c.what;
        ASSERT_EQ(kinds(sl), c.shapes) << c.what;
        EXPECT_NEAR(geometry(sl.shapes()[1]).left, c.label_left, 1e-4) << c.what;
        // In the weekly view the baseline is a ghost bar, so the checks for diamond, date and
        // connector below do not apply.
        if (c.view != tmpl::ViewMode::Monthly) continue;

        // The middle of the baseline's day, from which the positions of ghost and date follow.
        const double bl_cx = 100 + c.px * c.bl_day + c.px / 2;
        const Shape ghost = sl.shapes()[2];
        const Geometry g = geometry(ghost);
        // The ghost is 8 wide, smaller than the milestone's 10, and centred on the same height;
        // hence its top at 51.
        EXPECT_NEAR(g.left, bl_cx - 4, 1e-4) << c.what;
        EXPECT_NEAR(g.top, 51, 1e-4) << c.what;
        EXPECT_NEAR(g.width, 8, 1e-4) << c.what;
        EXPECT_TRUE(test::no_fill(ghost)) << c.what;
        EXPECT_EQ(test::line_hex(ghost), "787878") << c.what;
        EXPECT_EQ(test::line_width(ghost), 19050) << c.what;

        const Shape date = sl.shapes().back();
        EXPECT_EQ(date.text_frame().text(), c.date_text) << c.what;
        const Geometry dg = geometry(date);
        EXPECT_NEAR(dg.width, 37, 1e-4) << c.what;  // 8 characters at 9 pt
        EXPECT_NEAR(dg.height, 14.4, 1e-4) << c.what;
        EXPECT_NEAR(dg.top, 55 - 7.2, 1e-4) << c.what;
        // The date's box ends 4 pt inside the ghost's left tip, the same overlap that bar labels
        // have with their bar.
        EXPECT_NEAR(dg.left, bl_cx - 4 - 37 + 4, 1e-4) << c.what;
        EXPECT_EQ(alignment(date), "r") << c.what;
        EXPECT_EQ(run_color(date), "787878") << c.what;

        // Five shapes mean that a connector was drawn, in fourth place between the ghost and the
        // date.
        if (c.shapes.size() == 5) {
            const Shape line = sl.shapes()[3];
            const Geometry lg = geometry(line);
            // A shape's box has no negative width, so a line drawn to the left is stored as a
            // normal box with a horizontal flip. Checking the box alone would miss an arrow
            // pointing the wrong way.
            const bool leftwards = c.connector_to < c.connector_from;
            EXPECT_EQ(test::flipped_h(line), leftwards) << c.what;
            EXPECT_NEAR(lg.left, std::min(c.connector_from, c.connector_to), 1e-4) << c.what;
            EXPECT_NEAR(lg.left + lg.width, std::max(c.connector_from, c.connector_to), 1e-4) << c.what;
            EXPECT_NEAR(lg.top, 55, 1e-4) << c.what;
            EXPECT_EQ(test::dash(line), "dash") << c.what;
            EXPECT_EQ(test::line_hex(line), "787878") << c.what;
            EXPECT_EQ(test::line_width(line), 9525) << c.what;
            // The head sits where the line ends, at the milestone, so the arrow leads from the
            // baseline to the date that now holds.
            const test::LineEndProbe tail = test::tail_end(line);
            EXPECT_EQ(tail.type, "triangle") << c.what;
            EXPECT_EQ(tail.width, "sm") << c.what;
            EXPECT_EQ(tail.length, "sm") << c.what;
        }
    }
}

// One slide holding every kind of row, as a deck a viewer opens.
TEST_F(TaskTest, EveryKindOfRowInOneDeckOpensInLibreOffice) {
    config.show_dates = true;
    config.taskbar_status_on = true;
    config.as_of_date = ymd(2025, 3, 20);
    config.holidays = {ymd(2025, 3, 17)};
    config.color_table.push_back({"Teal", {0, 150, 136}, {0, 90, 80}});
    // The header is drawn before the rows, so the rows lie above it, and the layout it returns
    // gives the rows their grid and their first top.
    const timeline_layout layout = test::lay_out_and_draw(slide, ymd(2025, 3, 1), ymd(2025, 4, 30), 80, 854.76, 65, 10,
                                                 tmpl::ViewMode::Monthly, config.as_of_date, config.holidays);
    put(3, {.name = "Kick-off", .start = ymd(2025, 3, 12), .finish = ymd(2025, 3, 12), .flag = "SD"});
    put(4, {.name = "Design", .start = ymd(2025, 2, 10), .finish = ymd(2025, 3, 20), .pct = 0.6, .color = "Teal",
            .status = "R", .notes = "Line one\nLine two", .critical = "Y"});
    put(5, {.name = "Build \x01\x02 <&> \"quoted\"", .start = ymd(2025, 3, 15), .finish = ymd(2025, 5, 20),
            .pct = 0.3, .status = "Y", .on_track = "Y", .bl_start = ymd(2025, 3, 10), .bl_finish = ymd(2025, 4, 28)});
    put(6, {.name = "Review", .start = ymd(2025, 3, 25), .finish = ymd(2025, 4, 2), .bl_start = ymd(2025, 4, 10),
            .bl_finish = ymd(2025, 4, 20)});
    put(7, {.name = "Sign-off", .start = ymd(2025, 4, 8), .finish = ymd(2025, 4, 8), .pct = 1.0, .flag = "MS",
            .color = "teal", .bl_start = ymd(2025, 3, 28), .bl_finish = ymd(2025, 3, 28)});
    put(8, {.name = "Go live", .start = ymd(2025, 4, 16), .finish = ymd(2025, 4, 16), .flag = "ms", .group = "Y",
            .bl_start = ymd(2025, 4, 25), .bl_finish = ymd(2025, 4, 25)});
    // No measurer is given here, unlike in the other tests, so this test checks counts, tops and
    // text but no label positions.
    TaskPage p = make_task_page(slide, ws, config, ctx, nullptr, layout);
    const std::vector<int> lane_rows{4, 5, 6, 7, 8};
    // Row 3 is left out of the lane: a significant date stands on the header and takes no line. It
    // is drawn on its own below.
    LaneRows lane{build_group_map(lane_rows, ws), {}};
    double top = layout.swimlane_top + 3;
    for (int r : lane_rows) top = draw_task(p, r, top, &lane);
    draw_task(p, 3, layout.swimlane_top);
    EXPECT_EQ(p.sig_date_count, 1);
    // Five rows of the lane are registered and the significant date is not.
    EXPECT_EQ(p.task_shapes.size(), 5u);
    // Five rows use four lines of 13, because row 8 joins row 7 with "Y".
    EXPECT_DOUBLE_EQ(top, layout.swimlane_top + 3 + 4 * 13);
    // Characters XML cannot hold are dropped from the cell's text; the rest stays.
    int build_labels = 0;
    for (const Shape& s : slide.shapes()) {
        if (!s.has_text_frame()) continue;
        const std::string text = s.text_frame().text();
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        if (text.rfind("Build", 0) != 0) continue;
        ++build_labels;
        // The two blanks are the ones that stood on either side of the removed characters. The
        // label gives the real finish, 20 May, although the bar is cut at 30 April.
        EXPECT_EQ(text, "Build  <&> \"quoted\" [30%] (Mar 15-May 20)");
    }
    // Without the count, the test would also pass if no label began with "Build".
    EXPECT_EQ(build_labels, 1);

    test::expect_valid_deck_that_renders(deck, "rows.pptx");
}

}  // namespace task_test
}  // namespace velvane::render
