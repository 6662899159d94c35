/*
 * Lays out and draws the date header above a roadmap page's lanes. layout_timeline checks the
 * request and fixes the day grid and the row tops; draw_timeline then takes that layout and picks
 * the rows to draw from the view mode and the number of months. The year, quarter and month rows
 * are first computed as boxes by period_cells and then drawn by draw_cells, while the weekly day
 * rows are drawn straight from the grid, one day at a time. Both routes end in _add_rect for the
 * box and _label_box for its text.
 */
#include "render/timeline.h"

#include "render/date_range.h"
#include "render/errors.h"
#include "render/palette.h"
#include "render/shapes.h"
#include "template/locale_date.h"

#include <algorithm>
#include <cmath>

namespace velvane::render {

namespace {

using namespace std::chrono;

constexpr ooxml::Rgb kYearFill{38, 100, 130};
constexpr ooxml::Rgb kDayOutline{200, 200, 200};

constexpr double kYearLabelSize = 9.0;
constexpr double kMonthLabelSize = 9.0;
constexpr double kQuarterLabelSize = 8.0;
constexpr double kMonthYearLabelSize = 8.0;
constexpr double kDayLabelSize = 7.0;

// Goes through sys_days because a calendar date has no day arithmetic of its own; month and year
// ends, and leap days, carry over correctly.
Date next_day(Date d) { return Date{sys_days{d} + days{1}}; }
Date previous_day(Date d) { return Date{sys_days{d} - days{1}}; }

// The box of the days from `first` to `last`, both included, on the grid. Runs that
// follow each other tile the row without gap or overlap.
HeaderCell day_run(const DayGrid& grid, Date first, Date last, std::string label) {
    return HeaderCell{grid.x(first), grid.width(first, last), std::move(label)};
}

// Boxes of calendar periods of `months` months that start at `first_start`, each cut at
// the grid's ends; `label` names a period by its first day.
template <typename Label>
std::vector<HeaderCell> period_cells(const DayGrid& grid, Date first_start, int months_per_period, Label label) {
    std::vector<HeaderCell> cells;
    const Date min_date = grid.first_day, max_date = grid.last_day;
    if (max_date < min_date) return cells;  // else the first period would get a negative width
    // The callers start on the first of a month, a day that exists in each month, so adding months
    // gives a valid date at every step.
    for (Date start = first_start; start <= max_date; start = start + std::chrono::months{months_per_period}) {
        const Date end = previous_day(start + std::chrono::months{months_per_period});
        // A grid from 20 January to 10 March gives the month boxes 20 to 31 January, the whole of
        // February, and 1 to 10 March. The label is still made from the uncut start, so a cut box
        // keeps the name of its full period.
        const Date shown_start = std::max(start, min_date);
        const Date shown_end = std::min(end, max_date);
        cells.push_back(day_run(grid, shown_start, shown_end, label(start)));
    }
    return cells;
}

void draw_cells(ooxml::Slide& slide, const std::vector<HeaderCell>& cells, double top, double height,
                ooxml::Rgb fill, double label_size) {
    for (const HeaderCell& cell : cells) {
        ooxml::Shape box = _add_rect(slide, cell.left, top, cell.width, height, fill, kWhite);
        _label_box(box, cell.label, label_size);
    }
}

std::string weekday_letter(Date d) { return tmpl::format_with(d, "%a").substr(0, 1); }

}  // namespace

// ------------------------------------------------------------------- cell primitives

ooxml::Shape _add_rect(ooxml::Slide& slide, double left, double top, double width, double height,
                       ooxml::Rgb fill_rgb, std::optional<ooxml::Rgb> line_rgb, double line_width) {
    // The order of the slide's shapes follows the order of these calls, as each call adds one new
    // rectangle.
    ooxml::Shape shape = _rect(slide, left, top, width, height);
    set_fill(shape, fill_rgb);
    if (line_rgb) {
        set_line(shape, line_rgb->r, line_rgb->g, line_rgb->b, line_width);
    } else {
        // Without a line colour the outline is switched off explicitly, and line_width has no
        // effect.
        set_no_line(shape);
    }
    shape.text_frame().set_word_wrap(false);
    return shape;
}

void _label_box(ooxml::Shape shape, std::string_view text, double font_size, ooxml::Rgb font_color,
                ooxml::TextAlign align) {
    ooxml::TextFrame frame = shape.text_frame();
    frame.set_word_wrap(false);
    frame.set_anchor(ooxml::TextAnchor::Middle);
    std::vector<ooxml::Paragraph> paragraphs = frame.paragraphs();
    // A shape may have no paragraph or run yet, so each is added when missing. Labelling the same
    // shape again rewrites its first run instead of adding a second text.
    ooxml::Paragraph paragraph = paragraphs.empty() ? frame.add_paragraph() : paragraphs.front();
    paragraph.set_alignment(align);
    std::vector<ooxml::TextRun> runs = paragraph.runs();
    ooxml::TextRun run = runs.empty() ? paragraph.add_run() : runs.front();
    run.set_text(text);
    run.set_size(font_size);
    run.set_color(font_color);
}

// ---------------------------------------------------------------------- row geometry

std::vector<HeaderCell> year_cells(const DayGrid& grid) {
    // Starts at 1 January of the first year even when the grid begins later; period_cells cuts the
    // box to the grid.
    return period_cells(grid, grid.first_day.year() / January / 1, 12,
                        [](Date start) { return std::to_string(static_cast<int>(start.year())); });
}

std::vector<HeaderCell> month_cells(const DayGrid& grid) {
    return period_cells(grid, grid.first_day.year() / grid.first_day.month() / 1, 1,
                        [](Date start) { return tmpl::format_with(start, "%b"); });
}

std::vector<HeaderCell> quarter_cells(const DayGrid& grid) {
    // Integer division rounds the month down to the start of its quarter: May gives (5 - 1) / 3 *
    // 3 + 1 = 4, April, which the label below turns into (4 - 1) / 3 + 1 = 2, "Q2".
    const unsigned q_month = (static_cast<unsigned>(grid.first_day.month()) - 1) / 3 * 3 + 1;
    return period_cells(grid, grid.first_day.year() / month{q_month} / 1, 3, [](Date start) {
        return "Q" + std::to_string((static_cast<unsigned>(start.month()) - 1) / 3 + 1);
    });
}

std::vector<HeaderCell> month_year_cells(const DayGrid& grid) {
    return period_cells(grid, grid.first_day.year() / grid.first_day.month() / 1, 1,
                        [](Date start) { return tmpl::format_with(start, "%B %Y"); });
}

// The order of the tests is the priority: a status date that falls on a holiday or a Saturday is
// still shown as the status date, and a holiday on a Sunday as a holiday.
DayClass day_class(Date day, std::optional<Date> status_date, const std::vector<Date>& holidays) {
    if (status_date && *status_date == day) return DayClass::StatusDate;
    if (std::find(holidays.begin(), holidays.end(), day) != holidays.end()) return DayClass::Holiday;
    // ISO numbering runs from Monday = 1 to Sunday = 7, so 6 and 7 are the weekend.
    if (weekday{sys_days{day}}.iso_encoding() >= 6) return DayClass::Weekend;
    return DayClass::Ordinary;
}

DayColors day_colors(DayClass cls) {
    switch (cls) {
        case DayClass::StatusDate: return {kStatusOrange, kStatusOrange, kWhite};
        case DayClass::Holiday: return {{160, 160, 160}, {180, 180, 180}, {255, 255, 255}};
        case DayClass::Weekend: return {{210, 210, 210}, {235, 235, 235}, {0, 0, 0}};
        // Ordinary leaves the switch for the return below it, so the function has a result for any
        // value passed in.
        case DayClass::Ordinary: break;
    }
    return {kHeaderBlue, {224, 236, 244}, {64, 64, 64}};
}

// ----------------------------------------------------------------------- row drawers

void draw_year_row(ooxml::Slide& slide, const DayGrid& grid, double top, double row_height) {
    draw_cells(slide, year_cells(grid), top, row_height, kYearFill, kYearLabelSize);
}

void draw_month_row(ooxml::Slide& slide, const DayGrid& grid, double top, double row_height) {
    draw_cells(slide, month_cells(grid), top, row_height, kHeaderBlue, kMonthLabelSize);
}

void draw_quarter_row(ooxml::Slide& slide, const DayGrid& grid, double top, double row_height) {
    draw_cells(slide, quarter_cells(grid), top, row_height, kHeaderBlue, kQuarterLabelSize);
}

void draw_month_year_row(ooxml::Slide& slide, const DayGrid& grid, double top, double row_height) {
    draw_cells(slide, month_year_cells(grid), top, row_height, kYearFill, kMonthYearLabelSize);
}

void draw_daily_rows(ooxml::Slide& slide, const DayGrid& grid, double weekday_top, double day_top, double row_height,
                     std::optional<Date> status_date, const std::vector<Date>& holidays) {
    const double px_per_day = grid.px_per_day;
    // The last day is included. Both boxes of a day share one left edge, width and font colour,
    // which keeps the weekday letter exactly above its day number.
    for (Date current = grid.first_day; current <= grid.last_day; current = next_day(current)) {
        const double day_left = grid.x(current);
        const DayColors colors = day_colors(day_class(current, status_date, holidays));

        ooxml::Shape wday_box =
            _add_rect(slide, day_left, weekday_top, px_per_day, row_height, colors.wday_fill, kWhite);
        _label_box(wday_box, weekday_letter(current), kDayLabelSize, colors.font_color);
        ooxml::Shape day_box =
            _add_rect(slide, day_left, day_top, px_per_day, row_height, colors.day_fill, kDayOutline);
        _label_box(day_box, std::to_string(static_cast<unsigned>(current.day())), kDayLabelSize,
                   colors.font_color);
    }
}

// ----------------------------------------------------------------- layout and driver

timeline_layout layout_timeline(const TimelineRequest& request) {
    const Date min_date = request.min_date, max_date = request.max_date;
    // Checked first, because the comparison, the messages and the day count below need dates that
    // exist.
    if (!min_date.ok() || !max_date.ok()) {
        throw RenderError("The timeline cannot be drawn: its first or last date is not a valid date.");
    }
    if (max_date < min_date) {
        throw RenderError("The timeline cannot be drawn: its last date (" + tmpl::format_with(max_date, "%Y-%m-%d") +
                          ") is before its first date (" + tmpl::format_with(min_date, "%Y-%m-%d") + ").");
    }
    // An infinite or NaN edge or width would otherwise spread into the position of every box
    // through the grid.
    if (!std::isfinite(request.timeline_width) || !std::isfinite(request.timeline_left)) {
        throw RenderError("The timeline cannot be drawn: its left edge or width is not a finite number of points.");
    }
    // Both end days count: 1 to 10 March spans 10 days. A one-day range spans 1, so the division
    // below does not meet a zero.
    const long long days_span = days_between(min_date, max_date) + 1;
    const double timeline_height = request.row_height;
    const double timeline_top = request.timeline_top;

    timeline_layout layout;
    layout.grid = DayGrid{min_date, max_date, request.timeline_left,
                          request.timeline_width / static_cast<double>(days_span)};
    layout.row_height = timeline_height;
    layout.year_top = timeline_top - timeline_height;
    layout.timeline_top = timeline_top;
    layout.total_months = total_months(min_date, max_date);
    layout.view_mode = request.view_mode;
    layout.day_box_top = timeline_top;
    layout.timeline_width = request.timeline_width;
    // With timeline_top 100 and row height 12, the upper row starts at 88 in both views. Weekly
    // puts the weekday row at 100, the day numbers at 112 and the lanes at 124; monthly has one
    // row at 100 and its lanes start at 112.
    if (request.view_mode == tmpl::ViewMode::Weekly) {
        const double weekday_top = layout.year_top + timeline_height;
        layout.day_box_top = weekday_top + timeline_height;
        layout.swimlane_top = layout.day_box_top + timeline_height;
    } else {
        layout.swimlane_top = timeline_top + timeline_height;
    }
    return layout;
}

void draw_timeline(ooxml::Slide& slide, const timeline_layout& layout, std::optional<Date> status_date,
                   const std::vector<Date>& holidays) {
    const DayGrid& grid = layout.grid;
    const double height = layout.row_height;
    if (layout.view_mode == tmpl::ViewMode::Weekly) {
        draw_month_year_row(slide, grid, layout.year_top, height);
        // The weekday top is not kept in the layout under its own name; it is worked out again
        // here as one row below year_top, the same sum as in layout_timeline.
        draw_daily_rows(slide, grid, layout.year_top + height, layout.day_box_top, height, status_date, holidays);
    } else {
        draw_year_row(slide, grid, layout.year_top, height);
        // January 2024 to December 2025 touches 24 months and still gets month boxes; one day into
        // January 2026 makes it 25 and switches to quarters.
        if (layout.total_months > 24) {
            draw_quarter_row(slide, grid, layout.timeline_top, height);
        } else {
            draw_month_row(slide, grid, layout.timeline_top, height);
        }
    }
}

}  // namespace velvane::render
