#pragma once

// The timeline header of a roadmap page: its layout, its rows and their drawing.

#include "ooxml/cell_value.h"
#include "ooxml/presentation.h"
#include "ooxml/rgb.h"
#include "render/day_grid.h"
#include "template/kinds.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velvane::render {

// The geometry of one page's timeline header, which every lane of the page takes. Lengths
// in points.
struct timeline_layout {
    DayGrid grid;               // the page's days, left edge at the timeline's left
    double row_height = 0.0;    // height of one header row
    double year_top = 0.0;      // top of the upper header row
    double timeline_top = 0.0;  // top of the row just above the lanes (weekday row in the weekly view)
    double swimlane_top = 0.0;  // top of the lane area, just below the last header row
    int total_months = 0;       // calendar months the range touches, both end months counted
    tmpl::ViewMode view_mode = tmpl::ViewMode::Monthly;
    double day_box_top = 0.0;   // top of the day-number row; timeline_top when there is none
    // The timeline's width, from the grid's left edge to the right end of the last day.
    double timeline_width = 0.0;
    bool operator==(const timeline_layout&) const = default;
};

// What a timeline header is laid out from.
struct TimelineRequest {
    Date min_date;
    Date max_date;
    double timeline_left = 0.0;
    double timeline_width = 0.0;
    double timeline_top = 0.0;   // top of the row just above the lanes in the monthly view
    double row_height = 0.0;     // height of one header row
    tmpl::ViewMode view_mode = tmpl::ViewMode::Monthly;
};

// Lays out one page's timeline header without drawing it: the days spread evenly over
// the width, the upper row one row above `timeline_top`, and the lanes below the last
// row (the month or quarter row in the monthly view; the day-number row, two rows
// below the month-year row, in the weekly view).
// Throws RenderError when `max_date` is before `min_date`, a date does not exist, or
// the width is not a finite number.
timeline_layout layout_timeline(const TimelineRequest& request);

// Draws the header rows of a laid-out timeline. The weekly view draws month-year,
// weekday-letter and day-number rows, the day rows coloured for the status date,
// holidays and weekends. The monthly view draws the year row and the month row, or the
// quarter row when the range touches more than 24 months.
void draw_timeline(ooxml::Slide& slide, const timeline_layout& layout, std::optional<Date> status_date,
                   const std::vector<Date>& holidays);

// One box of a header row: where it lies and what it says.
struct HeaderCell {
    double left = 0.0;
    double width = 0.0;
    std::string label;
    bool operator==(const HeaderCell&) const = default;
};

// The boxes of each row, left to right, on the grid from its first day to its last. A
// grid whose first day is after its last gives no boxes.
std::vector<HeaderCell> year_cells(const DayGrid& grid);
std::vector<HeaderCell> month_cells(const DayGrid& grid);
std::vector<HeaderCell> quarter_cells(const DayGrid& grid);
std::vector<HeaderCell> month_year_cells(const DayGrid& grid);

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
void draw_year_row(ooxml::Slide& slide, const DayGrid& grid, double top, double row_height);
void draw_month_row(ooxml::Slide& slide, const DayGrid& grid, double top, double row_height);
void draw_quarter_row(ooxml::Slide& slide, const DayGrid& grid, double top, double row_height);
void draw_month_year_row(ooxml::Slide& slide, const DayGrid& grid, double top, double row_height);
// Each day adds its weekday-letter box and then its day-number box.
void draw_daily_rows(ooxml::Slide& slide, const DayGrid& grid, double weekday_top, double day_top, double row_height,
                     std::optional<Date> status_date, const std::vector<Date>& holidays);

// A filled rectangle with an outline of line_rgb, or none when it is absent.
ooxml::Shape _add_rect(ooxml::Slide& slide, double left, double top, double width, double height,
                       ooxml::Rgb fill_rgb, std::optional<ooxml::Rgb> line_rgb = std::nullopt,
                       double line_width = 0.5);
// Writes one unwrapped, middle-anchored line into the shape's own text: the first run
// of the first paragraph is rewritten (added when there is none), other runs are kept.
void _label_box(ooxml::Shape shape, std::string_view text, double font_size,
                ooxml::Rgb font_color = {255, 255, 255}, ooxml::TextAlign align = ooxml::TextAlign::Center);

}  // namespace velvane::render
