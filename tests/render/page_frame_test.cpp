/*
 * Checks what draw_finishing_elements and draw_overlay_elements put on a slide: the border, grid
 * lines and day shading from the first, the status date mark and significant date lines from the
 * second. A test describes the page with frame(), sets the config before drawing, then reads the
 * shapes back and compares their place, order and style. Shapes come back in tree order, back to
 * front, so an index into the list is also a check of stacking. Many expected x positions come
 * from day_left(), which uses DayGrid itself, while a few tests spell them out in points.
 */
#include "render/page_frame.h"

#include "ooxml/presentation.h"
#include "render/shapes.h"
#include "support/cells.h"
#include "support/connector_geometry.h"
#include "support/slide_probe.h"
#include "support/kinds_print.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velvane::render {
namespace page_frame_test {

using test::connector_line;
using test::ymd;

// The year row at 40 and the timeline row at 50 are each 10 pt high, so the header ends exactly at
// kTop. The lane area is 100 pt high.
constexpr double kLeft = 80.0, kWidth = 600.0, kTop = 60.0, kBottom = 160.0, kTimelineTop = 50.0, kYearTop = 40.0;

// The lane area these tests draw round: kLeft to kLeft + kWidth across, kTop to kBottom
// down, the header's rows 10 pt high.
PageFrame frame(Date min_d, Date max_d, double ppd, tmpl::ViewMode view, int months = 0) {
    // timeline_width stays at kWidth whatever the dates and `ppd` are, so the days need not fill
    // the area: 182 days at 2 pt take 364 of the 600 pt. The designated initializers must keep the
    // order in which PageFrame declares its fields.
    return PageFrame{.grid = DayGrid{min_d, max_d, kLeft, ppd},
                     .timeline_width = kWidth,
                     .roadmap_top = kTop,
                     .roadmap_bottom = kBottom,
                     .year_top = kYearTop,
                     .timeline_top = kTimelineTop,
                     .row_height = 10.0,
                     .total_months = months,
                     .view_mode = view};
}

// The left edge of day `d` on a grid whose first day is `min_d` at kLeft.
double day_left(Date d, Date min_d, double ppd) { return DayGrid{min_d, min_d, kLeft, ppd}.x(d); }

class FrameTest : public ::testing::Test {
protected:
    // Must stay declared before `slide`, which is initialised from it and refers to a slide added
    // to it.
    ooxml::Presentation deck;
    ooxml::Slide& slide = deck.add_slide();
    tmpl::Config config;
    // Day before month, which is why 11 January is expected as "11/01" in the status label.
    tmpl::LocaleDates dates = tmpl::LocaleDates::from_pattern("%d/%m/%Y");

    // Takes `months` before `view`, the reverse of frame(). The config is read at the call, so a
    // test has to change it first.
    void finish(Date min_d, Date max_d, double ppd, int months, tmpl::ViewMode view) {
        draw_finishing_elements(slide, frame(min_d, max_d, ppd, view, months), config);
    }
    // Leaves total_months at 0. `sd` holds x positions in points, not dates.
    void overlay(Date min_d, Date max_d, double ppd, tmpl::ViewMode view, std::vector<double> sd = {}) {
        draw_overlay_elements(slide, frame(min_d, max_d, ppd, view), config, sd, dates);
    }
    // The slide's shapes as written: repeated shapes are kept as text until then.
    std::vector<ooxml::ShapeView> written_shapes() {
        // Each call makes a new SlideView, so shapes drawn since the last read are included.
        // Holding the views through unique_ptr keeps each one at its address when the vector
        // grows.
        return written.emplace_back(std::make_unique<ooxml::SlideView>(slide))->shapes();
    }
    // Keeps tree order, so front() is the connector lying furthest back.
    std::vector<ooxml::ShapeView> connectors() {
        std::vector<ooxml::ShapeView> out;
        for (const auto& s : written_shapes())
            if (test::is_connector(s)) out.push_back(s);
        return out;
    }
    std::vector<ooxml::ShapeView> rects() {
        std::vector<ooxml::ShapeView> out;
        for (const auto& s : written_shapes())
            if (!test::is_connector(s)) out.push_back(s);
        return out;
    }

private:
    std::vector<std::unique_ptr<ooxml::SlideView>> written;  // each read kept while the test runs
};

// The x of each vertical line, in points, in tree order.
std::vector<double> xs(const std::vector<ooxml::ShapeView>& lines) {
    std::vector<double> out;
    // There are 12700 EMU to a point. Only x1 is read, which is enough for a vertical line.
    for (const auto& l : lines) out.push_back(static_cast<double>(connector_line(l).x1) / 12700.0);
    return out;
}

TEST_F(FrameTest, BorderOutlinesTheLaneAreaAndStaysInFront) {
    _rect(slide, 0, 0, 10, 10);  // something drawn before
    finish(ymd(2024, 1, 1), ymd(2024, 6, 30), 2.0, 6, tmpl::ViewMode::Monthly);
    const auto shapes = written_shapes();
    // The last shape in the tree is the front one, so taking the border from here also proves that
    // it was drawn over the earlier rectangle.
    const ooxml::ShapeView& border = shapes.back();
    EXPECT_EQ(border.left(), pt(kLeft));
    EXPECT_EQ(border.top(), pt(kTop));
    EXPECT_EQ(border.width(), pt(kWidth));
    EXPECT_EQ(border.height(), pt(kBottom - kTop));
    EXPECT_TRUE(test::no_fill(border));
    EXPECT_EQ(test::line_hex(border), "C8C8C8");
    EXPECT_FALSE(test::effects_suppressed(border));
}

TEST_F(FrameTest, MonthlyGridSwitchesToYearEndLinesAfterTwoYears) {
    struct Case {
        Date min_d, max_d;
        int months;
        std::vector<Date> line_dates;  // front to back: the first drawn lies in front
        double top;
        long long width;
    };
    // The switch lies between 24 and 25 months: 24 still gives a line per month, 25 gives year-end
    // lines that start higher, at kYearTop, and are twice as wide. The 25-month range stops in
    // January 2025, so 31 December 2025 gets no line.
    const Case cases[] = {
        {ymd(2024, 1, 1), ymd(2024, 6, 30), 6,
         {ymd(2024, 1, 1), ymd(2024, 2, 1), ymd(2024, 3, 1), ymd(2024, 4, 1), ymd(2024, 5, 1), ymd(2024, 6, 1)},
         kTimelineTop, pt(0.25)},
        {ymd(2023, 1, 1), ymd(2024, 12, 31), 24, {}, kTimelineTop, pt(0.25)},
        {ymd(2023, 1, 1), ymd(2025, 12, 31), 36, {ymd(2023, 12, 31), ymd(2024, 12, 31), ymd(2025, 12, 31)},
         kYearTop, pt(0.5)},
        {ymd(2023, 1, 1), ymd(2025, 1, 31), 25, {ymd(2023, 12, 31), ymd(2024, 12, 31)}, kYearTop, pt(0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.months);
        ooxml::Presentation d;
        ooxml::Slide& s = d.add_slide();
        draw_finishing_elements(s, frame(c.min_d, c.max_d, 1.0, tmpl::ViewMode::Monthly, c.months), config);
        const ooxml::SlideView written(s);
        std::vector<ooxml::ShapeView> lines;
        for (const auto& sh : written.shapes())
            if (test::is_connector(sh)) lines.push_back(sh);
        // This case has no line_dates, so only the count is checked, and the loop must move on
        // before the size comparison below.
        if (c.months == 24) {
            EXPECT_EQ(lines.size(), 24u);
            continue;
        }
        ASSERT_EQ(lines.size(), c.line_dates.size());
        // Each line went to the back when drawn, so the last date lies furthest back.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Reads the dates backwards: with six lines, i = 0 takes index 5, 1 June, the last one
            // drawn.
            const Date want = c.line_dates[c.line_dates.size() - 1 - i];
            const test::Line l = connector_line(lines[i]);
            EXPECT_EQ(l.x1, pt(day_left(want, c.min_d, 1.0)));
            EXPECT_EQ(l.x2, l.x1);
            EXPECT_EQ(l.y1, pt(c.top));
            EXPECT_EQ(l.y2, pt(kBottom));
            EXPECT_EQ(test::line_width(lines[i]), c.width);
            EXPECT_EQ(test::dash(lines[i]), "dash");
            EXPECT_EQ(test::line_hex(lines[i]), "B4B4B4");
            EXPECT_TRUE(test::effects_suppressed(lines[i]));
        }
    }
}

TEST_F(FrameTest, YearEndLineStandsOnTheLastDaysLeftEdge) {
    finish(ymd(2023, 1, 1), ymd(2025, 12, 31), 0.5, 36, tmpl::ViewMode::Monthly);
    const auto lines = connectors();
    // Stops the test here on a wrong count, since front() on an empty list is undefined.
    ASSERT_EQ(lines.size(), 3u);
    // 2025-12-31 is one day's width inside the right edge of the 1096-day range.
    EXPECT_DOUBLE_EQ(xs(lines).front(), kLeft + 1095 * 0.5);
}

TEST_F(FrameTest, WeeklyGridAndShadingStackBehindEverythingInReverseDateOrder) {
    _rect(slide, 0, 0, 10, 10);  // the header, drawn before
    // A Monday to a Sunday, 42 days, so the range holds six whole weeks.
    const Date min_d = ymd(2024, 3, 11), max_d = ymd(2024, 4, 21);
    finish(min_d, max_d, 4.0, 2, tmpl::ViewMode::Weekly);
    const auto shapes = written_shapes();
    // 12 weekend days, 6 Mondays, 1 month line, the earlier shape, the border.
    ASSERT_EQ(shapes.size(), 12u + 6u + 1u + 1u + 1u);

    std::vector<Date> weekend;
    for (int w = 0; w < 6; ++w) {
        // Counting in sys_days carries the date over the month end: w = 3 gives 6 April.
        const auto sat = std::chrono::sys_days{ymd(2024, 3, 16)} + std::chrono::days{7 * w};
        weekend.push_back(Date{sat});
        weekend.push_back(Date{sat + std::chrono::days{1}});
    }
    for (std::size_t i = 0; i < 12; ++i) {
        const ooxml::ShapeView& shade = shapes[i];
        EXPECT_FALSE(test::is_connector(shade));
        // The shade furthest back is the latest day: i = 0 is Sunday 21 April, 41 days in, at 80 +
        // 41 x 4 = 244 pt.
        EXPECT_EQ(shade.left(), pt(day_left(weekend[11 - i], min_d, 4.0)));
        EXPECT_EQ(shade.width(), pt(4.0));
        EXPECT_EQ(shade.top(), pt(kTop));
        EXPECT_EQ(shade.height(), pt(kBottom - kTop));
        EXPECT_EQ(test::fill_hex(shade), "E6E6E6");
        // DrawingML gives alpha in thousandths of a percent, so this is 30% opaque.
        EXPECT_EQ(test::fill_alpha(shade), "30000");
        EXPECT_TRUE(test::line_hidden(shade));
        EXPECT_TRUE(test::effects_suppressed(shade));
    }
    const std::vector<Date> mondays{ymd(2024, 4, 15), ymd(2024, 4, 8), ymd(2024, 4, 1),
                                    ymd(2024, 3, 25), ymd(2024, 3, 18), ymd(2024, 3, 11)};
    for (std::size_t i = 0; i < mondays.size(); ++i) {
        const ooxml::ShapeView& line = shapes[12 + i];
        ASSERT_TRUE(test::is_connector(line));
        EXPECT_EQ(connector_line(line).x1, pt(day_left(mondays[i], min_d, 4.0)));
        // That is 70 pt, 10 pt below kTop, whereas the month line starts at kTop itself.
        EXPECT_EQ(connector_line(line).y1, pt(kTimelineTop + 20));
        EXPECT_EQ(test::line_hex(line), "D2D2D2");
        EXPECT_EQ(test::dash(line), "");
    }
    // 1 April is also a Monday, so two lines share x = 164 pt. The month line comes after all the
    // Monday lines in the tree and therefore lies over its twin. March gets no line, as its first
    // day is before the range.
    const ooxml::ShapeView& month = shapes[18];
    EXPECT_EQ(connector_line(month).x1, pt(day_left(ymd(2024, 4, 1), min_d, 4.0)));
    EXPECT_EQ(connector_line(month).y1, pt(kTop));
    EXPECT_EQ(test::dash(month), "sysDot");
    EXPECT_EQ(test::line_width(month), pt(0.75));
    EXPECT_EQ(shapes[19].left(), 0);             // the earlier shape keeps its place
    EXPECT_EQ(shapes[20].left(), pt(kLeft));    // and the border is in front
}

TEST_F(FrameTest, WeeklyGridEdgeCases) {
    struct Case {
        const char* name;
        Date min_d, max_d;
        std::vector<Date> holidays;
        tmpl::ViewMode view;
        std::size_t month_lines, monday_lines, shades;
        Date first_monday;
    };
    // The first case shades 16, 17, 23, 24, 30 and 31 March and has Mondays on the 18th and 25th.
    // A range that starts on 1 April gets no month line there. A weekday holiday adds one shade to
    // the four weekend days; one on a Saturday adds none, even when listed twice.
    const Case cases[] = {
        {"starts on a Wednesday", ymd(2024, 3, 13), ymd(2024, 3, 31), {}, tmpl::ViewMode::Weekly, 0, 2, 6, ymd(2024, 3, 18)},
        {"inside one month, first Monday", ymd(2024, 4, 1), ymd(2024, 4, 14), {}, tmpl::ViewMode::Weekly, 0, 2, 4, ymd(2024, 4, 1)},
        {"Wednesday holiday", ymd(2024, 4, 1), ymd(2024, 4, 14), {ymd(2024, 4, 3)}, tmpl::ViewMode::Weekly, 0, 2, 5,
         ymd(2024, 4, 1)},
        {"Saturday holiday, repeated", ymd(2024, 4, 1), ymd(2024, 4, 14), {ymd(2024, 4, 6), ymd(2024, 4, 6)},
         tmpl::ViewMode::Weekly, 0, 2, 4, ymd(2024, 4, 1)},
        {"holiday outside the range", ymd(2024, 4, 1), ymd(2024, 4, 14), {ymd(2024, 5, 1)}, tmpl::ViewMode::Weekly, 0, 2, 4,
         ymd(2024, 4, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ooxml::Presentation d;
        ooxml::Slide& s = d.add_slide();
        tmpl::Config cfg;
        cfg.holidays = c.holidays;
        // total_months is not read outside the monthly view
        draw_finishing_elements(s, frame(c.min_d, c.max_d, 4.0, c.view, 999), cfg);
        std::size_t months = 0, mondays = 0, shades = 0;
        std::optional<ooxml::Emu> last_monday_x;
        const ooxml::SlideView written(s);
        for (const auto& sh : written.shapes()) {
            if (!test::is_connector(sh)) {
                // Counts every rectangle but the border. Both left and width are compared because
                // a shade on the first day would share the border's left edge.
                shades += sh.left() != pt(kLeft) || sh.width() != pt(kWidth);
            } else if (test::dash(sh) == "sysDot") {
                ++months;
            } else {
                ++mondays;
                last_monday_x = connector_line(sh).x1;  // the first Monday lies furthest forward
            }
        }
        EXPECT_EQ(months, c.month_lines);
        EXPECT_EQ(mondays, c.monday_lines);
        EXPECT_EQ(shades, c.shades);
        // Stays empty if no Monday line was found, so this must come before the value is read.
        ASSERT_TRUE(last_monday_x);
        EXPECT_EQ(*last_monday_x, pt(day_left(c.first_monday, c.min_d, 4.0)));
    }
}

TEST_F(FrameTest, StatusDateMarkByViewAndPlace) {
    const Date min_d = ymd(2024, 1, 1), max_d = ymd(2024, 3, 31);
    struct Case {
        const char* name;
        tmpl::ViewMode view;
        std::optional<Date> status;
        bool line, box;
    };
    // The monthly line needs a date strictly between the first and last day, while the weekly box
    // also accepts those two days.
    const Case cases[] = {
        {"monthly, no status date", tmpl::ViewMode::Monthly, std::nullopt, false, false},
        {"monthly, on the first day", tmpl::ViewMode::Monthly, min_d, false, false},
        {"monthly, on the last day", tmpl::ViewMode::Monthly, max_d, false, false},
        {"monthly, the day after the first", tmpl::ViewMode::Monthly, ymd(2024, 1, 2), true, false},
        {"monthly, the day before the last", tmpl::ViewMode::Monthly, ymd(2024, 3, 30), true, false},
        {"monthly, outside", tmpl::ViewMode::Monthly, ymd(2024, 4, 2), false, false},
        {"weekly, on the first day", tmpl::ViewMode::Weekly, min_d, false, true},
        {"weekly, on the last day", tmpl::ViewMode::Weekly, max_d, false, true},
        {"weekly, outside", tmpl::ViewMode::Weekly, ymd(2023, 12, 31), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ooxml::Presentation d;
        ooxml::Slide& s = d.add_slide();
        tmpl::Config cfg;
        cfg.as_of_date = c.status;
        draw_overlay_elements(s, frame(min_d, max_d, 3.0, c.view), cfg, {}, dates);
        const auto shapes = s.shapes();
        // A status line brings its label as a second shape; the box stands alone.
        ASSERT_EQ(shapes.size(), c.line ? 2u : c.box ? 1u : 0u);
        if (c.line) {
            EXPECT_TRUE(test::is_connector(shapes[0]));
            EXPECT_EQ(test::dash(shapes[0]), "dash");
            EXPECT_EQ(test::line_hex(shapes[0]), "F8A01C");
            // rfind with position 0 matches only at the start, so this tests the prefix and leaves
            // the date open.
            EXPECT_EQ(test::shape_text(shapes[1]).rfind("As of ", 0), 0u);
        }
        if (c.box) {
            const double col = day_left(*c.status, min_d, 3.0);
            // The box starts 1 pt inside the 3 pt column and is 2 pt wide, so its right edge meets
            // the column's.
            EXPECT_EQ(shapes[0].left(), pt(col + 1));
            EXPECT_EQ(shapes[0].width(), pt(2.0));
            EXPECT_EQ(shapes[0].top(), pt(kTop));
            EXPECT_EQ(shapes[0].height(), pt(kBottom - kTop));
            EXPECT_TRUE(test::no_fill(shapes[0]));
            EXPECT_EQ(test::line_width(shapes[0]), pt(1.0));
        }
    }
}

TEST_F(FrameTest, StatusLineAndLabelPlacement) {
    config.as_of_date = ymd(2024, 1, 11);  // ten days after the first
    overlay(ymd(2024, 1, 1), ymd(2024, 6, 30), 2.0, tmpl::ViewMode::Monthly);
    const auto shapes = slide.shapes();
    ASSERT_EQ(shapes.size(), 2u);
    const test::Line l = connector_line(shapes[0]);
    // The day's left edge is 80 + 10 x 2 = 100 pt and the line stands 1 pt right of it. It begins
    // at the foot of the timeline row, 60 pt.
    EXPECT_EQ(l, (test::Line{pt(101), pt(kTimelineTop + 10), pt(101), pt(kBottom)}));
    EXPECT_EQ(test::line_width(shapes[0]), pt(1.0));
    const ooxml::ShapeView& label = shapes[1];
    EXPECT_EQ(label.left(), pt(71));
    EXPECT_EQ(label.width(), pt(70));
    EXPECT_EQ(label.top(), pt(kBottom));
    EXPECT_EQ(label.height(), pt(15));
    EXPECT_EQ(test::shape_text(label), "As of 11/01");
    const pugi::xml_node rpr = test::first_run_props(label);
    // Font size is in hundredths of a point, so this is 10 pt.
    EXPECT_EQ(rpr.attribute("sz").as_int(), 1000);
    EXPECT_EQ(test::run_color(label), "E36C0A");
    EXPECT_FALSE(test::effects_suppressed(shapes[0]));
}

TEST_F(FrameTest, StatusBoxNeverGetsANegativeWidthOnNarrowDays) {
    config.as_of_date = ymd(2024, 1, 5);
    // Taking 1 pt off these columns, as on wider days, would leave widths of 0 and -0.5.
    for (double ppd : {1.0, 0.5}) {
        ooxml::Presentation d;
        ooxml::Slide& s = d.add_slide();
        draw_overlay_elements(s, frame(ymd(2024, 1, 1), ymd(2025, 1, 1), ppd, tmpl::ViewMode::Weekly), config, {},
                              dates);
        const auto shapes = s.shapes();
        ASSERT_EQ(shapes.size(), 1u);
        EXPECT_EQ(shapes[0].left(), pt(kLeft + 4 * ppd));  // the whole column
        EXPECT_EQ(shapes[0].width(), pt(ppd));
    }
}

TEST_F(FrameTest, SignificantDateLinesOutsideTheWeeklyView) {
    // A repeated position and one left of the slide: the repeat is drawn twice and the negative
    // one is moved to 0.
    const std::vector<double> sd{150.0, 150.0, -4.0};
    overlay(ymd(2024, 1, 1), ymd(2024, 6, 30), 2.0, tmpl::ViewMode::Weekly, sd);
    EXPECT_TRUE(slide.shapes().empty());

    // Uses the same slide again, which works because the weekly call left it empty.
    overlay(ymd(2024, 1, 1), ymd(2024, 6, 30), 2.0, tmpl::ViewMode::Monthly, sd);
    auto lines = connectors();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(xs(lines), (std::vector<double>{150.0, 150.0, 0.0}));  // a position left of the slide at its edge
    for (const auto& l : lines) {
        EXPECT_EQ(connector_line(l).y1, pt(kTimelineTop));
        // The line ends one EMU below the area, so the 1 is added after the conversion from
        // points.
        EXPECT_EQ(connector_line(l).y2, pt(kBottom) + 1);
        EXPECT_EQ(test::dash(l), "sysDot");
        EXPECT_EQ(test::line_hex(l), "B4B4B4");
        EXPECT_EQ(test::line_width(l), pt(0.75));
        EXPECT_TRUE(test::effects_suppressed(l));
        // The outline must hold a single dash element, which reading the dash value alone would
        // not show.
        EXPECT_EQ(test::outline(l).select_nodes("a:prstDash").size(), 1u);
    }
}

}  // namespace page_frame_test
}  // namespace velvane::render
