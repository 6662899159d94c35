#pragma once

#include "ooxml/cell_value.h"
#include "ooxml/presentation.h"
#include "ooxml/rgb.h"
#include "template/kinds.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velvane::render {

using Date = ooxml::Date;

// The geometry every lane of a slide takes from its timeline header. Lengths in points.
struct timeline_layout {
    double px_per_day = 0.0;    // width of one day
    double year_top = 0.0;      // top of the upper header row
    double timeline_top = 0.0;  // top of the row just above the lanes (weekday row in the weekly view)
    double swimlane_top = 0.0;  // top of the lane area, just below the last header row
    int total_months = 0;       // calendar months the range touches, both end months counted
    tmpl::ViewMode view_mode = tmpl::ViewMode::Monthly;
    double day_box_top = 0.0;   // top of the day-number row; timeline_top when there is none
    // The timeline's width, from timeline_left to the right end of the last day; not the
    // slide's width. Kept under this name because the lane drawing reads it so.
    double slide_width = 0.0;

    double timeline_width() const { return slide_width; }
    bool operator==(const timeline_layout&) const = default;
};

// Draws the header rows of one slide's timeline and returns its geometry. The weekly
// view draws month-year, weekday-letter and day-number rows, the day rows coloured for
// the status date, holidays and weekends. The monthly view draws the year row and the month row, or the quarter row
// when the range touches more than 24 months.
// Throws RenderError when `max_date` is before `min_date` or a date does not exist;
// nothing is drawn then.
timeline_layout draw_timeline(ooxml::Slide& slide, Date min_date, Date max_date, double timeline_left,
                              double slide_width, double timeline_top, double timeline_height,
                              tmpl::ViewMode view_mode, std::optional<Date> status_date,
                              const std::vector<Date>& holidays);

// Whole days from `from` to `to`, negative when `to` is earlier. Day d of a timeline
// whose first day is min_date starts at timeline_left + days_between(min_date, d) x
// px_per_day; the header rows and everything drawn in the lanes share that grid.
long long days_between(Date from, Date to);

// One box of a header row: where it lies and what it says.
struct HeaderCell {
    double left = 0.0;
    double width = 0.0;
    std::string label;
    bool operator==(const HeaderCell&) const = default;
};

// The boxes of each row, left to right, on the day grid that starts at timeline_left.
// A range whose first day is after its last gives no boxes.
std::vector<HeaderCell> year_cells(Date min_date, Date max_date, double timeline_left, double px_per_day);
std::vector<HeaderCell> month_cells(Date min_date, Date max_date, double timeline_left, double px_per_day);
std::vector<HeaderCell> quarter_cells(Date min_date, Date max_date, double timeline_left, double px_per_day);
std::vector<HeaderCell> month_year_cells(Date min_date, Date max_date, double timeline_left, double px_per_day);

// How a day is coloured in the weekly day rows; the first that applies wins.
enum class DayClass { StatusDate, Holiday, Weekend, Ordinary };

struct DayColors {
    ooxml::Rgb wday_fill;
    ooxml::Rgb day_fill;
    ooxml::Rgb font_color;
};

DayClass day_class(Date day, std::optional<Date> status_date, const std::vector<Date>& holidays);
DayColors day_colors(DayClass cls);

// The row drawers: each adds its boxes to the slide from left to right.
void draw_year_row(ooxml::Slide& slide, Date min_date, Date max_date, double timeline_left, double px_per_day,
                   double year_top, double timeline_height);
void draw_month_row(ooxml::Slide& slide, Date min_date, Date max_date, double timeline_left, double px_per_day,
                    double timeline_top, double timeline_height);
void draw_quarter_row(ooxml::Slide& slide, Date min_date, Date max_date, double timeline_left, double px_per_day,
                      double timeline_top, double timeline_height);
void draw_month_year_row(ooxml::Slide& slide, Date min_date, Date max_date, double timeline_left,
                         double px_per_day, double year_top, double timeline_height);
// Each day adds its weekday-letter box and then its day-number box.
void draw_daily_rows(ooxml::Slide& slide, Date min_date, Date max_date, double timeline_left, double px_per_day,
                     double weekday_top, double day_top, double timeline_height, std::optional<Date> status_date,
                     const std::vector<Date>& holidays);

// A filled rectangle with an outline of line_rgb, or none when it is absent.
ooxml::Shape _add_rect(ooxml::Slide& slide, double left, double top, double width, double height,
                       ooxml::Rgb fill_rgb, std::optional<ooxml::Rgb> line_rgb = std::nullopt,
                       double line_width = 0.5);
// Writes one unwrapped, middle-anchored line into the shape's own text: the first run
// of the first paragraph is rewritten (added when there is none), other runs are kept.
void _label_box(ooxml::Shape shape, std::string_view text, double font_size,
                ooxml::Rgb font_color = {255, 255, 255}, ooxml::TextAlign align = ooxml::TextAlign::Center);

}  // namespace velvane::render
