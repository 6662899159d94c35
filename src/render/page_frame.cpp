/*
 * Draws what surrounds the tasks of a page: border, grid lines and day shading in one pass, the
 * status date and significant-date lines in another. Horizontal day positions come from the
 * frame's DayGrid, except the significant dates, which arrive as finished positions. Grid lines
 * and shades are sent to the back, so they do not cover bars already drawn, while the overlay goes
 * on top and hence belongs after the lanes. ShapeRow draws repeated shapes once and copies them.
 */
#include "render/page_frame.h"

#include "render/shapes.h"
#include "render/timeline.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace velvane::render {

namespace {

using ooxml::DashStyle;
using ooxml::Shape;
using ooxml::Slide;
using std::chrono::sys_days;

constexpr ooxml::Rgb kBorderColor{200, 200, 200};
constexpr ooxml::Rgb kGridColor{180, 180, 180};
constexpr ooxml::Rgb kMondayColor{210, 210, 210};
constexpr ooxml::Rgb kShadeColor{230, 230, 230};
constexpr ooxml::Rgb kStatusColor{248, 160, 28};
constexpr ooxml::Rgb kStatusTextColor{227, 108, 10};
constexpr ooxml::Rgb kSigDateLineColor{180, 180, 180};

// A vertical grid line on the left edge of a day column, sent behind everything.
Shape grid_line(Slide& slide, double x, double top, double bottom, ooxml::Rgb color, double width_pt,
                std::optional<DashStyle> dash) {
    Shape line = slide.add_connector(pt(x), pt(top), pt(x), pt(bottom));
    line.set_line(color, pt(width_pt));
    if (dash) line.set_dash(*dash);
    // Sending each line back in turn puts a later line behind the earlier ones, so the order of
    // calls sets the stacking.
    line.move_to_back();
    line.set_no_effects();
    return line;
}

// Shapes of one look, each sent behind everything as it comes (at the back) or each
// on top of the ones before: the first is drawn, every other is a copy of it at its
// own place, which is much quicker than drawing and styling each afresh. finish()
// places the copies.
class ShapeRow {
public:
    enum class Stack { at_back, on_top };
    ShapeRow(Slide& slide, Stack stack) : slide_(slide), stack_(stack) {}

    // `draw` draws the first shape (and sends it back when at the back); the others are
    // copies.
    template <typename Draw>
    void add(double left, double top, Draw draw) {
        // `draw` runs at once and just for the first position, so it may capture loop variables by
        // reference. Later calls record a place and ignore their `draw`, which means all shapes of
        // a row must share size and style.
        if (first_) {
            places_.push_back({pt(left), pt(top)});
        } else {
            first_ = draw();
        }
    }

    // Must be called once after the last add: without it only the first shape appears, and a
    // second call would add the copies again, since the places are not cleared. A row that got no
    // shape is left alone.
    void finish() {
        if (!first_) return;
        if (stack_ == Stack::at_back) {
            slide_.add_copies_at_back(*first_, places_);
        } else {
            slide_.add_copies_at(*first_, places_);
        }
    }

private:
    Slide& slide_;
    Stack stack_;
    std::optional<Shape> first_;
    std::vector<Slide::Place> places_;
};

// Grid lines of one look from `top` to `bottom` at each of `xs`, each sent back in turn.
void grid_lines(Slide& slide, std::span<const double> xs, double top, double bottom, ooxml::Rgb color,
                double width_pt, std::optional<DashStyle> dash) {
    ShapeRow row(slide, ShapeRow::Stack::at_back);
    for (double x : xs) row.add(x, top, [&] { return grid_line(slide, x, top, bottom, color, width_pt, dash); });
    row.finish();
}

bool is_weekend(Date d) {
    const unsigned wd = std::chrono::weekday{sys_days{d}}.c_encoding();  // Sunday 0
    return wd == 0 || wd == 6;
}

// Stepping by months from day 1 always lands on a real date, which stepping from a 31st would not.
Date first_of_month(Date d) { return Date{d.year(), d.month(), std::chrono::day{1}}; }

}  // namespace

void draw_finishing_elements(Slide& slide, const PageFrame& frame, const tmpl::Config& config) {
    using std::chrono::months;
    using std::chrono::years;
    const DayGrid& grid = frame.grid;
    const Date min_date = grid.first_day, max_date = grid.last_day;
    const double timeline_left = grid.left, px_per_day = grid.px_per_day;
    const double roadmap_top = frame.roadmap_top, roadmap_bottom = frame.roadmap_bottom;
    const double timeline_top = frame.timeline_top;

    // The border is not sent to the back; having no fill, it leaves what lies beneath it visible.
    Shape border = _rect(slide, timeline_left, roadmap_top, frame.timeline_width, roadmap_bottom - roadmap_top);
    set_no_fill(border);
    set_line(border, kBorderColor, 0.5);

    std::vector<double> xs;
    if (frame.view_mode == tmpl::ViewMode::Monthly) {
        if (frame.total_months > 24) {
            // Above 24 months there is one line per year, on the left edge of 31 December: a range
            // from April 2023 to December 2025 gets three, for 2023, 2024 and 2025.
            for (Date d{min_date.year(), std::chrono::December, std::chrono::day{31}}; d <= max_date; d += years{1})
                xs.push_back(grid.x(d));
            grid_lines(slide, xs, frame.year_top, roadmap_bottom, kGridColor, 0.5, DashStyle::Dash);
        } else {
            for (Date d = first_of_month(min_date); d <= max_date; d += months{1}) xs.push_back(grid.x(d));
            grid_lines(slide, xs, timeline_top, roadmap_bottom, kGridColor, 0.25, DashStyle::Dash);
        }
        // The rest of the function serves the weekly view: month lines, Monday lines and shaded
        // days.
        return;
    }

    for (Date d = first_of_month(min_date); d <= max_date; d += months{1}) {
        const double x = grid.x(d);
        if (x > timeline_left) xs.push_back(x);
    }
    grid_lines(slide, xs, roadmap_top, roadmap_bottom, kGridColor, 0.75, DashStyle::RoundDot);

    xs.clear();
    const unsigned first_wd = std::chrono::weekday{sys_days{min_date}}.iso_encoding() - 1;  // Monday 0
    // Moves to the first Monday on or after the start: a Wednesday has `first_wd` 2 and moves 7 -
    // 2 = 5 days, while a Monday stays.
    sys_days monday = sys_days{min_date} + std::chrono::days{first_wd == 0 ? 0 : 7 - first_wd};
    for (; monday <= sys_days{max_date}; monday += std::chrono::days{7}) xs.push_back(grid.x(Date{monday}));
    grid_lines(slide, xs, timeline_top + 20.0, roadmap_bottom, kMondayColor, 0.5, std::nullopt);

    const std::set<sys_days> holidays(config.holidays.begin(), config.holidays.end());
    // The shades go to the back after the grid lines and therefore end up behind them.
    ShapeRow shades(slide, ShapeRow::Stack::at_back);
    for (sys_days day = sys_days{min_date}; day <= sys_days{max_date}; day += std::chrono::days{1}) {
        const Date d{day};
        // One test covers both reasons, so a holiday on a weekend is shaded once, not twice as
        // dark.
        if (!is_weekend(d) && !holidays.contains(day)) continue;
        shades.add(grid.x(d), roadmap_top, [&] {
            Shape shade = _rect(slide, grid.x(d), roadmap_top, px_per_day, roadmap_bottom - roadmap_top);
            shade.set_fill(kShadeColor, 0.3);
            set_no_line(shade);
            shade.set_no_effects();
            shade.move_to_back();
            return shade;
        });
    }
    shades.finish();
}

void draw_overlay_elements(Slide& slide, const PageFrame& frame, const tmpl::Config& config,
                           std::span<const double> sig_date_positions, const tmpl::LocaleDates& dates) {
    const Date min_date = frame.grid.first_day, max_date = frame.grid.last_day;
    const double px_per_day = frame.grid.px_per_day;
    const double roadmap_top = frame.roadmap_top, roadmap_bottom = frame.roadmap_bottom;
    const double timeline_top = frame.timeline_top, timeline_height = frame.row_height;
    if (const auto& status_d = config.as_of_date) {
        const double col_left = frame.grid.x(*status_d);
        if (frame.view_mode == tmpl::ViewMode::Monthly) {
            // Both comparisons are strict, so a status date on the first or last day of the range
            // gets no line in the monthly view; the weekly view below includes both days.
            if (min_date < *status_d && *status_d < max_date) {
                // Half a day's width moves the line from the left edge to the middle of the day's
                // column.
                const double status_left = col_left + px_per_day / 2.0;
                Shape line = slide.add_connector(pt(status_left), pt(timeline_top + timeline_height),
                                                 pt(status_left), pt(roadmap_bottom));
                line.set_line(kStatusColor, pt(1.0));
                line.set_dash(DashStyle::Dash);

                Shape label = _textbox(slide, status_left - 30.0, roadmap_bottom, 70.0, 15.0);
                ooxml::TextFrame tf = label.text_frame();
                tf.set_anchor(ooxml::TextAnchor::Top);
                ooxml::Paragraph p = tf.paragraphs().front();
                p.set_alignment(ooxml::TextAlign::Center);
                ooxml::TextRun run = p.add_run(dates.format_status_date(status_d));
                run.set_size(10.0);
                run.set_color(kStatusTextColor);
            }
        } else if (min_date <= *status_d && *status_d <= max_date) {
            // The frame stands 1 pt inside the column's left edge; a column of 1 pt or
            // less is framed whole rather than given a width below zero.
            const double inset = px_per_day > 1.0 ? 1.0 : 0.0;
            Shape box = _rect(slide, col_left + inset, roadmap_top, px_per_day - inset, roadmap_bottom - roadmap_top);
            set_no_fill(box);
            set_line(box, kStatusColor, 1.0);
        }
    }

    // Significant-date lines are not drawn in the weekly view, whatever positions are passed in.
    if (frame.view_mode == tmpl::ViewMode::Weekly) return;
    ShapeRow lines(slide, ShapeRow::Stack::on_top);
    for (double xpos : sig_date_positions) {
        // A position left of the slide is moved to its left edge, so the line stays on the slide.
        xpos = std::max(0.0, xpos);
        lines.add(xpos, timeline_top, [&] {
            // The `+ 1` comes after the conversion from points, so it lengthens the line by a
            // single EMU, not by a point.
            Shape line = slide.add_connector(pt(xpos), pt(timeline_top), pt(xpos), pt(roadmap_bottom) + 1);
            line.set_line(kSigDateLineColor, pt(0.75));
            line.set_dash(DashStyle::RoundDot);
            line.set_no_effects();
            return line;
        });
    }
    lines.finish();
}

}  // namespace velvane::render
