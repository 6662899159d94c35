/*
 * Draws one sheet row at a time onto a slide and keeps what later rows and later page steps need.
 * draw_task reads the cells into a Row, turns away rows it cannot place, clips the dates to the
 * day grid and sends the row down one of three paths: significant date, milestone, or bar with
 * progress and label. Bars and milestones then get their baseline, which may push the label aside.
 * The helpers share state through Row, so their order matters, and results for the whole page
 * collect in TaskPage. Shapes added later lie in front of earlier ones, which the drawing order
 * relies on.
 */
#include "render/task.h"

#include "ooxml/error.h"
#include "render/labels.h"
#include "render/palette.h"
#include "render/shapes.h"
#include "template/format.h"
#include "template/text.h"

#include <algorithm>
#include <cmath>

namespace velvane::render {

namespace {

using namespace std::chrono;
namespace col = tmpl::col;

constexpr double kRowGap = 3.0;          // between a line's bar and the next line
constexpr double kCritBorder = 1.5;      // a critical bar's outline
constexpr double kCritInset = 0.75;      // half of it: the critical bar's edges move in
constexpr double kArrowSize = 6.0;       // clip arrows
// Progress narrower than this is dropped altogether by visible_progress_width; exactly 1 point is
// still drawn.
constexpr double kMinVisibleProgress = 1.0;
constexpr double kMilestoneLabelOffset = 5.0;
constexpr double kMilestoneGap = -4.0;   // both sides: the label box reaches 1 pt past the centre

// An empty result is passed on as it is, and the drawing code then falls back on DEFAULT_PRIMARY
// or DEFAULT_SECONDARY.
std::optional<ooxml::Rgb> tag_color(std::string_view color_name, const tmpl::Config& config, bool secondary) {
    return tmpl::get_task_color(color_name, config, secondary);
}

std::string upper(std::string_view s) { return tmpl::to_upper_ascii(s); }


void align_paragraphs(const Shape& box, ooxml::TextAlign align) {
    for (ooxml::Paragraph p : box.text_frame().paragraphs()) p.set_alignment(align);
}

// A white 6 x 6 triangle, no outline, turned to point left (270) or right (90).
void clip_arrow(Slide& slide, double left, double top, double rotation) {
    Shape arrow = _triangle(slide, left, top, kArrowSize, kArrowSize, rotation);
    set_fill(arrow, kWhite);
    set_no_line(arrow);
}

// A straight connector between two points in points.
Shape line_between(Slide& slide, double x1, double y1, double x2, double y2) {
    const auto ex1 = pt(x1), ey1 = pt(y1), ex2 = pt(x2), ey2 = pt(y2);
    return slide.add_connector(ex1, ey1, ex2, ey2);
}

// Everything one call of draw_task knows about its row.
struct Row {
    int row_idx = 0;
    std::string task_name;
    Date start_date, finish_date;
    double pct_complete = 0.0;
    tmpl::RowKind kind = tmpl::RowKind::Task;
    std::optional<Date> bl_start, bl_finish;
    std::string notes, color_name, task_status, on_track_flag;
    bool is_critical = false;
    // The line the row is really drawn on: the caller's row_top, or the anchor's line when the row
    // is grouped with an earlier one.
    double draw_row_top = 0.0;
    std::string tip;
    // Start and finish clipped to the page's day grid; left_pos and bar_width come from these,
    // while labels and tooltips show the unclipped dates.
    Date actual_start, actual_finish;
    bool draw_left_arrow = false, draw_right_arrow = false;
    double left_pos = 0.0, bar_width = 0.0;
    double lfs = 8.0;
    std::optional<Shape> task_label;  // the row's label, which a baseline may move
    // Set by the bar for the overlay.
    std::optional<ooxml::Rgb> primary, secondary;
    // Width of the bar as drawn, after a critical bar's inset. draw_task_bar sets it and
    // draw_progress caps the overlay with it, so the bar has to be drawn first.
    double tb_width = 0.0;
};

// A row marked as a milestone whose dates differ does not count as one here and is drawn as an
// ordinary bar.
bool is_milestone(const Row& row) {
    return row.kind == tmpl::RowKind::Milestone && row.start_date == row.finish_date;
}

// ------------------------------------------------------------ significant date

void draw_sig_date(TaskPage& page, const Row& row) {
    // The stored position equals the triangle's centre, so a line drawn there meets its tip;
    // change the two offsets together. With left_pos 100 the triangle spans 97 to 107, its centre
    // and the stored x are both 102, and the label box runs from 62 to 142.
    constexpr double kTriW = 10.0, kLblW = 80.0, kLblH = 25.0;
    page.sig_date_positions.push_back(row.left_pos + 2);
    const double tri_center = row.left_pos - 3 + kTriW / 2;
    const double label_left = tri_center - kLblW / 2;
    Shape tri = _triangle(page.slide, row.left_pos - 3, page.year_top - 10, kTriW, kTriW, 180);
    Shape lbl = _textbox(page.slide, label_left, page.year_top - 32, kLblW, kLblH);
    set_fill(tri, kCriticalRed);
    set_no_line(tri);

    ooxml::TextFrame frame = lbl.text_frame();
    // Without wrapping, a name wider than the 80-point box runs out evenly on both sides instead
    // of breaking into extra lines that would push into the header.
    frame.set_word_wrap(false);
    frame.set_anchor(ooxml::TextAnchor::Middle);
    ooxml::Paragraph p = frame.paragraphs().front();
    p.set_alignment(ooxml::TextAlign::Center);
    // Name and date on two lines of one paragraph.
    p.add_run(row.task_name).set_size(row.lfs);
    p.add_line_break();
    p.add_run(fmt_month_day(page.ctx, row.start_date)).set_size(row.lfs);
}

// ------------------------------------------------------------ task bar and overlay

void draw_task_bar(TaskPage& page, Row& row) {
    // The colours are kept on the row as optionals because draw_progress needs the same pair for
    // its pattern and applies the defaults itself.
    row.primary = tag_color(row.color_name, page.config, false);
    row.secondary = tag_color(row.color_name, page.config, true);
    double tb_left = row.left_pos;
    row.tb_width = row.bar_width;
    if (row.is_critical) {
        tb_left += kCritInset;
        // An outline straddles the shape's edge, so the bar shrinks by half an outline on each
        // side to keep its painted width. A bar of 20 points at x 100 becomes 18.5 points at
        // 100.75; one under 1.5 points becomes zero wide, not negative.
        row.tb_width = std::max(0.0, row.bar_width - kCritBorder);  // no room for the inset on a tiny bar
    }
    Shape taskbar = _rounded_rect(page.slide, tb_left, row.draw_row_top, row.tb_width, page.bar_height);
    set_fill(taskbar, row.primary.value_or(DEFAULT_PRIMARY));
    if (row.is_critical) {
        set_line(taskbar, kCriticalRed, kCritBorder);
    } else {
        set_no_line(taskbar);
    }
    apply_shadow(taskbar);
    if (page.config.taskbar_status_on) {
        if (row.task_status == "R") {
            apply_glow(taskbar, kBehindRed.r, kBehindRed.g, kBehindRed.b, 3, 0.3);
        } else if (row.task_status == "Y") {
            const ooxml::Rgb glow_color = page.view_mode == tmpl::ViewMode::Monthly ? ooxml::Rgb{255, 255, 0} : ooxml::Rgb{255, 100, 0};
            apply_glow(taskbar, glow_color.r, glow_color.g, glow_color.b, 3, 0.3);
        }
    }
    add_screen_tip(taskbar, page.slide, row.tip);
    // Registered under the sheet's row number, which is how the page's later connector step finds
    // the shape a link starts or ends at.
    page.task_shapes.set(row.row_idx, taskbar);

    // The arrows sit on the unshrunk extent, left_pos and bar_width, and are added after the bar
    // so that they show on top of it. For a bar 10 points high, the 6-point arrow starts 2 points
    // below the bar's top.
    const double arrow_top = row.draw_row_top + page.bar_height / 2 - kArrowSize / 2;
    if (row.draw_left_arrow) clip_arrow(page.slide, row.left_pos, arrow_top, 270);
    if (row.draw_right_arrow) clip_arrow(page.slide, row.left_pos + row.bar_width - kArrowSize, arrow_top, 90);
}

void draw_progress(TaskPage& page, const Row& row) {
    // The negated comparison turns away zero and negative values and also NaN, for which a plain
    // "<= 0" test would be false.
    if (!(row.pct_complete > 0)) return;
    // When this holds, the length of the progress follows the status date and the percentage no
    // longer sets it; the percentage still has to be above zero to get this far.
    const bool status_rule =
        page.view_mode == tmpl::ViewMode::Monthly && row.on_track_flag == "Y" && page.config.as_of_date.has_value();
    const double clipped_prog = visible_progress_width({row.pct_complete, row.start_date, row.finish_date,
                                                        row.actual_start, page.grid.px_per_day, row.bar_width,
                                                        status_rule, page.config.as_of_date});
    if (!(clipped_prog > 0)) return;
    const double pb_left = row.is_critical ? row.left_pos + kCritInset : row.left_pos;
    // The cap keeps the overlay inside a critical bar's inset. For a 20-point bar, full progress
    // of 20 is cut to 18.5, while half progress stays 10 wide and merely starts 0.75 further
    // right.
    const double pb_width = row.is_critical ? std::min(clipped_prog, row.tb_width) : clipped_prog;
    if (!(pb_width > 0)) return;  // a critical bar too narrow for its inset has no room for progress

    Shape pb = _rounded_rect(page.slide, pb_left, row.draw_row_top, pb_width, page.bar_height);
    apply_trellis_fill(pb, row.secondary.value_or(DEFAULT_SECONDARY), row.primary.value_or(DEFAULT_PRIMARY));
    set_no_line(pb);
    apply_shadow(pb);
    add_screen_tip(pb, page.slide, row.tip);
    // The overlay begins at the bar's left end and covers the arrow draw_task_bar put there, so
    // the arrow is drawn once more in front of it.
    if (row.draw_left_arrow) {
        clip_arrow(page.slide, page.grid.left + 1, row.draw_row_top + page.bar_height / 2 - kArrowSize / 2, 270);
    }
}

// Called after draw_progress so that the text lies in front of both the bar and the overlay. The
// box starts 1 point wide as a placeholder; position_label then gets the visible bar and the
// timeline's limits to place it by. The shape is kept on the row for draw_baseline.
void draw_bar_label(TaskPage& page, Row& row) {
    Shape label = _textbox(page.slide, row.left_pos, row.draw_row_top, 1, page.bar_height);
    _label_box(label,
                task_label_text(page.ctx, row.task_name, row.pct_complete, page.config.show_dates, row.start_date,
                                row.finish_date),
                row.lfs, kBlack, ooxml::TextAlign::Center);
    position_label(label, row.left_pos, row.bar_width, row.draw_row_top, page.bar_height, page.grid.left,
                   page.timeline_width, page.measurer, page.config.label_font_color == "white");
    add_screen_tip(label, page.slide, row.tip);
    row.task_label = label;
}

// ------------------------------------------------------------ milestone

void draw_milestone(TaskPage& page, Row& row) {
    const double bar_height = page.bar_height;
    // A milestone starts and finishes on the same day, so half of bar_width leads to the middle of
    // that day's slot, not to its left edge.
    const double diamond_center_x = row.left_pos + row.bar_width / 2;
    Shape mm = _diamond(page.slide, diamond_center_x - bar_height / 2, row.draw_row_top, bar_height);
    const auto primary = tag_color(row.color_name, page.config, false);
    const auto secondary = tag_color(row.color_name, page.config, true);
    const ooxml::Rgb pri = primary.value_or(DEFAULT_PRIMARY);
    // Only a completion of exactly 1.0 gives the pattern fill. A milestone at 0.99 looks the same
    // as one at 0, since draw_progress is not called for milestones.
    if (row.pct_complete == 1.0) {
        apply_trellis_fill(mm, secondary.value_or(DEFAULT_SECONDARY), pri);
    } else {
        set_fill(mm, pri);
    }
    set_line(mm, row.is_critical ? kCriticalRed : pri, 1.5);
    apply_shadow(mm);
    add_screen_tip(mm, page.slide, row.tip);
    page.task_shapes.set(row.row_idx, mm);

    std::string lbl_text = row.task_name;
    if (page.config.show_dates) lbl_text += " (" + fmt_month_day(page.ctx, row.finish_date) + ")";
    const double lbl_w = estimate_text_width_pts(lbl_text, row.lfs, page.measurer);
    const double lbl_h = row.lfs * kLabelHeightFactor;
    const double right_edge = page.grid.left + page.timeline_width;
    double lbl_left, lbl_width;
    ooxml::TextAlign lbl_alignment;
    // The label goes to the right if it ends within the timeline, otherwise to the left. With the
    // centre at 500 and a 60-point label, the right side needs 500 + 5 - 4 + 60 = 561; if the
    // timeline ends at 560, the box goes left, from 439 to 499.
    if (diamond_center_x + kMilestoneLabelOffset + kMilestoneGap + lbl_w <= right_edge) {
        lbl_left = diamond_center_x + kMilestoneLabelOffset + kMilestoneGap;
        lbl_alignment = ooxml::TextAlign::Left;
        lbl_width = lbl_w;
    } else {
        // Left of the diamond, never wider than the room down to the timeline's start.
        const double room = std::max(0.0, diamond_center_x - kMilestoneLabelOffset - kMilestoneGap - page.grid.left);
        lbl_width = std::min(lbl_w, room);
        lbl_left = diamond_center_x - kMilestoneLabelOffset - kMilestoneGap - lbl_width;
        lbl_alignment = ooxml::TextAlign::Right;
    }
    Shape mm_lbl = _textbox(page.slide, lbl_left, 0, lbl_width, lbl_h);
    _label_box(mm_lbl, lbl_text, row.lfs, kBlack, lbl_alignment);
    // The box was created with a top of 0 as a placeholder. Size and position are set after the
    // text goes in, so that the measured width and the centring on the diamond are what finally
    // stands.
    mm_lbl.set_size(pt(lbl_width), pt(lbl_h));
    mm_lbl.set_position(pt(lbl_left), pt(row.draw_row_top + bar_height / 2 - lbl_h / 2));
    row.task_label = mm_lbl;
}

// ------------------------------------------------------------ baselines

// The label's horizontal extent in points, as placed.
struct Extent {
    double left, width;
    double right() const { return left + width; }
    double centre() const { return left + width / 2; }
};
Extent extent_of(const Shape& s) {
    return {to_points(s.left()), to_points(s.width())};
}

// Moves a label clear of a ghost shape. It then stands beside the bar, on the lane, so
// text that was white to read on the bar turns black, as for any label beside a bar.
void move_label(const Shape& label, double new_left, ooxml::TextAlign align) {
    // The parameter is const, so the move goes through a copy. This relies on a copied Shape still
    // referring to the same shape on the slide, as row.task_label does too. The top is passed back
    // unchanged, so the label shifts sideways only.
    Shape moved = label;
    moved.set_position(pt(new_left), moved.top());
    align_paragraphs(label, align);
    set_text_color(label, kBlack);
}

// The line for a label that a baseline would have moved but could not.
void report_label_left(TaskPage& page, const Row& row, const ooxml::Error& e) {
    page.ctx.add_diagnostic("Row " + std::to_string(row.row_idx) +
                            ": the label was left where it stood, not moved clear of its baseline: " + e.what());
}

void draw_milestone_baseline(TaskPage& page, Row& row) {
    const double bar_height = page.bar_height;
    const double bl_cx = page.grid.x(*row.bl_start) + page.grid.px_per_day / 2;
    const double bl_cy = row.draw_row_top + bar_height / 2;
    const double bd_size = bar_height * 0.8;
    Shape bd = _diamond(page.slide, bl_cx - bd_size / 2, bl_cy - bd_size / 2, bd_size);
    set_no_fill(bd);
    set_line(bd, kGhostGrey, 1.5);

    const double ms_cx = row.left_pos + row.bar_width / 2;
    const bool arrow_right = bl_cx < ms_cx;
    const double line_start_x = arrow_right ? bl_cx + bd_size / 2 : bl_cx - bd_size / 2;
    const double line_end_x = arrow_right ? ms_cx - bar_height / 2 : ms_cx + bar_height / 2;
    // Diamonds whose centres are closer than this nearly touch or overlap and get no line. With
    // 10-point bars, a ghost centred at 100 and a milestone at 130, the dashed line runs from the
    // ghost's corner at 104 to the milestone's corner at 125. The direction matters, as just one
    // end carries an arrowhead.
    if (std::fabs(bl_cx - ms_cx) > bd_size) {
        Shape bl_line = line_between(page.slide, line_start_x, bl_cy, line_end_x, bl_cy);
        set_line(bl_line, kGhostGrey, 0.75);
        bl_line.set_dash(ooxml::DashStyle::Dash);
        bl_line.set_tail_end(ooxml::LineEnd::Triangle, ooxml::LineEndSize::Small);
    }

    const std::string text = "(" + fmt_month_day(page.ctx, row.bl_finish) + ")";
    const double lbl_text_w = estimate_text_width_pts(text, row.lfs, page.measurer);
    const double lbl_h = row.lfs * kLabelHeightFactor;
    Shape bm_lbl = _textbox(page.slide, 0, 0, lbl_text_w, lbl_h);
    _label_box(bm_lbl, text, row.lfs, kGhostGrey, ooxml::TextAlign::Right);
    bm_lbl.set_size(pt(lbl_text_w), pt(lbl_h));
    bm_lbl.set_position(pt(bl_cx - bd_size / 2 - lbl_text_w + 4), pt(bl_cy - lbl_h / 2));

    // Keep the milestone's label clear of the ghost diamond and its date; a label that
    // cannot be moved stays where it is, with a line in the run's diagnostics.
    if (!row.task_label) return;
    try {
        // The zone to keep clear spans the date text and the ghost diamond. It leaves out the
        // 4-point nudge given to the date box, so it starts 4 points further left than that box.
        // With bl_cx 100, a ghost of 8 and a text of 30, it covers 66 to 104.
        const double complex_left = bl_cx - bd_size / 2 - lbl_text_w;
        const double complex_right = bl_cx + bd_size / 2;
        const Extent tl = extent_of(*row.task_label);
        const bool overlaps = tl.left < complex_right && tl.right() > complex_left;
        if (!overlaps) return;
        // The label stays on the side of the milestone it already occupies and moves past the
        // ghost on that side with a 2-point gap. If that would take it out of the timeline, it is
        // left in place and nothing is reported; diagnostics are for errors thrown while reading
        // or moving the shape.
        if (tl.centre() <= ms_cx) {
            const double new_left = complex_left - tl.width - 2.0;
            if (new_left >= page.grid.left) move_label(*row.task_label, new_left, ooxml::TextAlign::Right);
        } else {
            const double new_left = complex_right + 2.0;
            if (new_left + tl.width <= page.grid.left + page.timeline_width) {
                move_label(*row.task_label, new_left, ooxml::TextAlign::Left);
            }
        }
    } catch (const ooxml::Error& e) {
        report_label_left(page, row, e);
    }
}

void draw_bar_baseline(TaskPage& page, Row& row, double bl_left, double bl_width) {
    const double bar_height = page.bar_height;
    // The overlap is a share of the task's own days, so a long baseline that spans a short task
    // counts as 100 per cent. From the configured threshold up, a ghost would lie largely on the
    // bar, and a line below it with end ticks is drawn instead. The share uses unclipped dates,
    // but the line uses the clipped extent.
    const double overlap_pct =
        baseline_overlap_pct(row.start_date, row.finish_date, *row.bl_start, *row.bl_finish);
    if (overlap_pct >= page.config.baseline_overlap_pct) {
        constexpr ooxml::Rgb kLine{90, 90, 90};
        constexpr double kLineW = 1.25;
        // The ticks reach 2.5 points below the bar, which just fits in the 3 points of kRowGap.
        // Larger offsets here, or a smaller gap, would run into the next line's bar.
        const double line_y = row.draw_row_top + bar_height + 1.0;
        const double tick_y1 = line_y - 1.5, tick_y2 = line_y + 1.5;
        set_line(line_between(page.slide, bl_left, line_y, bl_left + bl_width, line_y), kLine, kLineW);
        set_line(line_between(page.slide, bl_left, tick_y1, bl_left, tick_y2), kLine, kLineW);
        set_line(line_between(page.slide, bl_left + bl_width, tick_y1, bl_left + bl_width, tick_y2), kLine, kLineW);
        return;
    }

    constexpr double kInset = 0.5;
    const double ghost_left = bl_left + kInset;
    const double ghost_width = bl_width - 2 * kInset;
    const double ghost_height = bar_height - 2 * kInset;
    // A baseline of less than a point, or one that finishes before it starts, has no
    // ghost bar to draw.
    if (!(ghost_width > 0) || !(ghost_height > 0)) return;
    Shape bl_bar = _rounded_rect(page.slide, ghost_left, row.draw_row_top + kInset, ghost_width, ghost_height);
    set_no_fill(bl_bar);
    set_line(bl_bar, {80, 80, 80}, 0.5);
    bl_bar.set_dash(ooxml::DashStyle::RoundDot);

    // Reached for the ghost bar alone; the underline variant has returned by now and leaves the
    // label as it is.
    if (!row.task_label) return;
    try {
        const Extent lbl = extent_of(*row.task_label);
        const double ghost_right = bl_left + bl_width - kInset;
        if (!(lbl.left < ghost_right && lbl.right() > ghost_left)) return;
        const double bar_cx = row.left_pos + row.bar_width / 2;
        // The left of the ghost is tried first, wherever the label stands. With ghost_left at
        // 200.5 and a 50-point label, the new left is 148.5. The right side is tried only if the
        // left would pass the timeline's start and the label is centred at or before the bar's
        // middle.
        const double left_side = ghost_left - lbl.width - 2.0;
        if (left_side >= page.grid.left) {
            move_label(*row.task_label, left_side, ooxml::TextAlign::Right);
        } else if (lbl.centre() <= bar_cx) {
            const double right_side = ghost_right + 2.0;
            if (right_side + lbl.width <= page.grid.left + page.timeline_width) {
                move_label(*row.task_label, right_side, ooxml::TextAlign::Left);
            }
        }
    } catch (const ooxml::Error& e) {
        report_label_left(page, row, e);
    }
}

void draw_baseline(TaskPage& page, Row& row) {
    if (!row.bl_start || !row.bl_finish || !page.config.show_baseline) return;
    if (*row.bl_start == row.start_date && *row.bl_finish == row.finish_date) return;
    // This test must come before the clipping below. For a baseline wholly outside the grid,
    // clipping one end would leave the finish before the start.
    if (*row.bl_finish < page.grid.first_day || *row.bl_start > page.grid.last_day) return;
    const Date act_bl_start = std::max(*row.bl_start, page.grid.first_day);
    const Date act_bl_finish = std::min(*row.bl_finish, page.grid.last_day);
    const double bl_left = page.grid.x(act_bl_start);
    const double bl_width = page.grid.width(act_bl_start, act_bl_finish);
    // A ghost diamond belongs to milestones in the monthly view. In other views a milestone's
    // baseline is drawn as a bar or underline, and its label can be moved there too.
    if (is_milestone(row) && page.view_mode == tmpl::ViewMode::Monthly) {
        draw_milestone_baseline(page, row);
    } else {
        draw_bar_baseline(page, row, bl_left, bl_width);
    }
}

}  // namespace

// ------------------------------------------------------------------ values

long long rounded_percent(double fraction) { return std::llround(std::nearbyint(fraction * 100.0)); }

std::string task_label_text(const SheetReaderContext& ctx, std::string_view task_name, double pct_complete,
                            bool show_dates, Date start_date, Date finish_date) {
    std::string text(task_name);
    const std::string pct = std::to_string(rounded_percent(pct_complete));
    // The unrounded fraction decides, so progress of 0.004 still adds "0%". At one half, "Build"
    // becomes "Build [50%] (start-finish)" with dates and "Build (50%)" without; at zero progress
    // without dates the name stands alone.
    if (pct_complete > 0) {
        if (show_dates) {
            text += " [" + pct + "%] (" + fmt_month_day(ctx, start_date) + "-" + fmt_month_day(ctx, finish_date) + ")";
        } else {
            text += " (" + pct + "%)";
        }
    } else if (show_dates) {
        text += " (" + fmt_month_day(ctx, start_date) + " - " + fmt_month_day(ctx, finish_date) + ")";
    }
    return text;
}

std::string build_tooltip(const SheetReaderContext& ctx, double pct, Date start_d, Date finish_d,
                          std::optional<Date> bl_start, std::optional<Date> bl_finish, std::string_view notes) {
    auto or_na = [&](const std::optional<Date>& d) { return d ? fmt_date(ctx, d) : std::string("N/A"); };
    std::string tip = "% Complete: " + std::to_string(rounded_percent(pct)) + "%\n";
    tip += "\n";
    tip += "Start: " + fmt_date(ctx, start_d) + "\n";
    tip += "Finish: " + fmt_date(ctx, finish_d) + "\n";
    tip += "\n";
    tip += "BL Start: " + or_na(bl_start) + "\n";
    tip += "BL Finish: " + or_na(bl_finish) + "\n";
    tip += "\n";
    tip += "Notes: ";
    tip += notes;
    return tip;
}

double visible_progress_width(const ProgressInput& in) {
    // A grid that begins at the task's own start lets hidden days be measured as points. Take a
    // 10-day task at 5 points a day whose first 3 days precede the page: undrawn_front is 15 and
    // the full width 50. Half done gives 25 - 15 = 10 visible points; at 30 per cent the result is
    // 0, because all the progress lies before the page.
    const DayGrid on_task{in.start_date, in.finish_date, 0.0, in.px_per_day};  // x counted from the task's start
    const double undrawn_front = on_task.x(in.actual_start);
    const double full_bar_width = on_task.width(in.start_date, in.finish_date);
    double full_prog_width;
    if (in.status_rule && in.status_date) {
        // The status day itself does not count as done. For a task from the 1st to the 10th and a
        // status date on the 6th, progress runs through the 5th. The clamp keeps the end within
        // the task, so a status date on or before the start still shows the first day.
        const Date day_before = Date{sys_days{*in.status_date} - days{1}};
        const Date prog_end = std::max(in.start_date, std::min(in.finish_date, day_before));
        full_prog_width = on_task.width(in.start_date, prog_end);
    } else {
        full_prog_width = full_bar_width * in.pct_complete;
    }
    // The hidden front is taken off before the cap, so bar_width limits just the part on this
    // page. The floor at zero covers progress that ends before the page begins.
    double clipped = std::min(std::max(0.0, full_prog_width - undrawn_front), in.bar_width);
    if (clipped < kMinVisibleProgress) clipped = 0.0;
    return clipped;
}

double baseline_overlap_pct(Date start_date, Date finish_date, Date bl_start, Date bl_finish) {
    const Date overlap_start = std::max(bl_start, start_date);
    const Date overlap_end = std::min(bl_finish, finish_date);
    // Both end days count, hence the + 1. A task from the 1st to the 10th with a baseline from the
    // 3rd to the 12th shares 8 of its 10 days, which gives 80. Ranges that do not meet give 0, and
    // the divisor below is held at 1 or more.
    const long long overlap_days = overlap_end >= overlap_start ? days_between(overlap_start, overlap_end) + 1 : 0;
    const long long actual_days = std::max(1LL, days_between(start_date, finish_date) + 1);
    return static_cast<double>(overlap_days) / static_cast<double>(actual_days) * 100.0;
}

// ------------------------------------------------------------------ the row

TaskPage make_task_page(ooxml::Slide& slide, const ooxml::WorksheetReader& ws, const tmpl::Config& config,
                        SheetReaderContext& ctx, const platform::TextMeasurer* measurer,
                        const timeline_layout& layout) {
    // The page holds references to slide, ws, config and ctx and the bare measurer pointer, so
    // these must outlive it. The grid and the measures are copied out of the layout.
    return TaskPage{.slide = slide,
                    .ws = ws,
                    .config = config,
                    .ctx = ctx,
                    .measurer = measurer,
                    .grid = layout.grid,
                    .timeline_width = layout.timeline_width,
                    .year_top = layout.year_top,
                    .bar_height = config.bar_height,
                    .view_mode = layout.view_mode,
                    .task_shapes = {},
                    .sig_date_positions = {},
                    .sig_date_count = 0};
}

double draw_task(TaskPage& page, int row_idx, double row_top, LaneRows* lane) {
    const ooxml::WorksheetReader& ws = page.ws;
    Row row;
    row.row_idx = row_idx;
    row.task_name = str_val(ws, row_idx, col::task_name);
    const std::optional<Date> start_date = date_val(ws, row_idx, col::start, page.ctx);
    const std::optional<Date> finish_date = date_val(ws, row_idx, col::finish, page.ctx);
    row.pct_complete = float_val(ws, row_idx, col::pct_complete);
    row.kind = row_kind(ws, row_idx);
    row.bl_start = date_val(ws, row_idx, col::bl_start, page.ctx, true);
    row.bl_finish = date_val(ws, row_idx, col::bl_finish, page.ctx, true);
    row.notes = str_val(ws, row_idx, col::notes);
    row.color_name = str_val(ws, row_idx, col::color);
    // The flags are upper-cased here because later code compares them with single capitals; a
    // lower-case "r" or "y" in the sheet works as well.
    row.task_status = upper(str_val(ws, row_idx, col::status));
    row.on_track_flag = upper(str_val(ws, row_idx, col::on_track));
    const std::string critical_flag = upper(str_val(ws, row_idx, col::critical));
    row.is_critical = critical_flag == "Y" && page.config.enable_critical_path;

    row.draw_row_top = row_top;
    // A grouped row takes its anchor's line, which is known only once the anchor has been drawn,
    // so rows of a lane must come in an order that puts anchors first. If the anchor has no
    // recorded top, the row uses row_top.
    if (lane && !lane->group_map.empty()) {
        if (const auto ref = lane->group_map.find(row_idx); ref != lane->group_map.end()) {
            if (const auto top = lane->drawn_row_tops.find(ref->second); top != lane->drawn_row_tops.end()) {
                row.draw_row_top = top->second;
            }
        }
    }

    // The early returns hand back row_top unchanged, so a row that is not drawn leaves no empty
    // line. This check also has to precede the comparison below, which dereferences both dates.
    if (!start_date || !finish_date) return row_top;
    // A task that finishes before it starts has no extent to draw.
    if (*finish_date < *start_date) return row_top;
    row.start_date = *start_date;
    row.finish_date = *finish_date;
    row.tip = build_tooltip(page.ctx, row.pct_complete, row.start_date, row.finish_date, row.bl_start,
                            row.bl_finish, row.notes);
    if ((row.start_date < page.grid.first_day && row.finish_date < page.grid.first_day) ||
        (row.start_date > page.grid.last_day && row.finish_date > page.grid.last_day)) {
        return row_top;
    }

    row.actual_start = std::max(row.start_date, page.grid.first_day);
    row.actual_finish = std::min(row.finish_date, page.grid.last_day);
    row.draw_left_arrow = row.start_date < page.grid.first_day;
    row.draw_right_arrow = row.finish_date > page.grid.last_day;
    row.left_pos = page.grid.x(row.actual_start);
    row.bar_width = page.grid.width(row.actual_start, row.actual_finish);
    const double spacing = page.bar_height + kRowGap;
    row.lfs = page.config.label_font_size;

    // Significant dates are handled before the lane bookkeeping: they record no line, register no
    // shape and leave row_top alone. A marker is counted here and its x is stored by
    // draw_sig_date, so the two stay equal.
    if (row.kind == tmpl::RowKind::SignificantDate) {
        draw_sig_date(page, row);
        ++page.sig_date_count;
        return row_top;
    }
    if (is_milestone(row)) {
        draw_milestone(page, row);
    } else {
        // The order is fixed: the bar sets the colours and tb_width that the progress uses, the
        // label goes in front of both, and the baseline comes last because it may move the label.
        draw_task_bar(page, row);
        draw_progress(page, row);
        draw_bar_label(page, row);
    }
    draw_baseline(page, row);

    // Recorded for later rows grouped onto this one. With a bar height of 10, an ungrouped row at
    // 100 returns 113; a row grouped with it is then drawn at 100 as well and hands 113 back
    // unchanged.
    if (lane) lane->drawn_row_tops[row_idx] = row.draw_row_top;
    const bool this_is_grouped = lane && lane->group_map.count(row_idx) != 0;
    if (!this_is_grouped) row_top += spacing;
    return row_top;
}

SigDateMarks draw_sig_date_marks(const ooxml::WorksheetReader& ws, const tmpl::Config& config,
                                 const SheetReaderContext& ctx, const timeline_layout& layout) {
    // Warnings go into a context of the marks' own, not into ctx, so that they can be repeated for
    // each page that receives the copy.
    SigDateMarks marks{.stamp = nullptr, .positions = {}, .reported = ctx.page_context()};
    Slide drawn("", 0);
    TaskPage page = make_task_page(drawn, ws, config, marks.reported, nullptr, layout);
    // The measurer and the lane may be null and the row top is ignored, as the significant-date
    // path uses none of them; the markers are placed by the grid and year_top.
    for (int sd_row : ctx.sheet().sd_rows) draw_task(page, sd_row, layout.swimlane_top, nullptr);
    // The stamp is taken after the last marker is drawn, since it is made from the scratch slide,
    // which ends with this function.
    marks.stamp = std::make_shared<const ooxml::SlideStamp>(drawn);
    marks.positions = std::move(page.sig_date_positions);
    return marks;
}

}  // namespace velvane::render
