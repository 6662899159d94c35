/*
 * Finds out which symbols and colours a sheet uses and draws them as a titled box of samples with
 * labels. collect_legend_items scans the rows once, gathering flags and colour tags, and then
 * builds the entries in a fixed order; draw_legend places them on a grid of five columns and lets
 * draw_sample choose the symbol for each. Both the height calculation and the drawing cap the grid
 * at four rows, so a caller can reserve room with legend_height_pts before drawing.
 */
#include "render/legend.h"

#include "render/palette.h"
#include "render/shapes.h"
#include "render/task_dict.h"
#include "template/format.h"
#include "template/text.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace velvane::render {

namespace {

namespace col = tmpl::col;

constexpr ooxml::Rgb kBoxFill{250, 252, 255};
constexpr ooxml::Rgb kArrow{80, 80, 80};
constexpr ooxml::Rgb kLabel{30, 30, 30};

std::string upper_trimmed(const ooxml::WorksheetReader& ws, int row, int col) {
    return tmpl::to_upper_ascii(str_val(ws, row, col));
}

// A single unwrapped line of text without outline or fill.
void write_text(Slide& slide, double left, double top, double width, double height, std::string_view text,
                double size, bool bold, ooxml::Rgb color) {
    const Shape box = _textbox(slide, left, top, width, height);
    ooxml::TextFrame frame = box.text_frame();
    // Without wrapping, a label too long for its box runs on in one line instead of breaking into
    // the row below.
    frame.set_word_wrap(false);
    ooxml::TextRun run = frame.paragraphs().front().add_run(text);
    run.set_size(size);
    if (bold) run.set_bold(true);
    run.set_color(color);
    set_no_line(box);
    set_no_fill(box);
}

// Returns the bar so that the at-risk and behind samples can add their glow to it.
Shape bar_sample(Slide& slide, double ix, double sy, ooxml::Rgb color) {
    const Shape bar = _rounded_rect(slide, ix, sy, LEGEND_SWATCH_W, LEGEND_SWATCH_H);
    set_fill(bar, color);
    set_no_line(bar);
    apply_shadow(bar);
    return bar;
}

void dependency_sample(Slide& slide, double ix, double sy) {
    const double mid = sy + LEGEND_SWATCH_H / 2;
    // The line stops 1 pt short of the swatch area at both ends and runs left to right; in
    // DrawingML the tail end is where a line ends, so the arrowhead is on the right.
    Shape arrow = slide.add_connector(pt(ix + 1), pt(mid), pt(ix + LEGEND_SWATCH_W - 1), pt(mid));
    arrow.set_line(kArrow, pt(0.75));
    arrow.set_line_ends(ooxml::LineEnd::None, ooxml::LineEnd::Stealth);
    arrow.set_tail_end(ooxml::LineEnd::Stealth, ooxml::LineEndSize::Medium);
}

// Puts three small symbols side by side in one swatch: a dashed box for a bar, a bracket of floor
// and posts, and a diamond. Each gets 6 pt with 2 pt between them, and 3 * 6 + 2 * 2 fills the 22
// pt width.
void baseline_sample(Slide& slide, double ix, double sy) {
    constexpr double kW = LEGEND_SWATCH_W, kH = LEGEND_SWATCH_H;
    constexpr double seg = (kW - 4) / 3;  // 6
    constexpr double gap = 2.0;
    Shape box = _rounded_rect(slide, ix, sy + 1, seg, kH - 2);
    set_no_fill(box);
    set_line(box, kGhostGrey, 0.5);
    box.set_dash(ooxml::DashStyle::Dash);

    const double bx = ix + seg + gap;
    const auto solid = [&](double left, double top, double width, double height) {
        const Shape part = _rect(slide, left, top, width, height);
        set_fill(part, kGhostGrey);
        set_no_line(part);
    };
    // The floor and the posts both end 9.5 pt below `sy`, so the three rectangles join into one
    // bracket.
    solid(bx, sy + kH - 2, seg, 1.5);          // floor
    solid(bx, sy + kH - 4, 1.5, 3.5);          // left post
    solid(bx + seg - 1.5, sy + kH - 4, 1.5, 3.5);  // right post

    // The diamond is 4.8 pt wide, the smaller of 6 * 0.8 and 8; the extra `seg * 0.1` of 0.6 pt on
    // the left centres it in its 6 pt.
    const double size = std::min(seg * 0.8, kH - 2);
    const Shape diamond = _diamond(slide, ix + (seg + gap) * 2 + seg * 0.1, sy + (kH - size) / 2, size);
    set_no_fill(diamond);
    set_line(diamond, kGhostGrey, 0.5);
}

// A kind without a branch here draws no symbol, though draw_legend still writes its label.
void draw_sample(Slide& slide, const LegendItem& item, double ix, double sy) {
    using tmpl::LegendKind;
    const LegendKind type = item.type;
    if (type == LegendKind::Swatch) {
        bar_sample(slide, ix, sy, item.color.value_or(DEFAULT_PRIMARY));
    } else if (type == LegendKind::Progress) {
        bar_sample(slide, ix, sy, DEFAULT_PRIMARY);
        // The patterned half is drawn after the full bar and so lies over its left 11 pt, showing
        // a task half done.
        const Shape done = _rounded_rect(slide, ix, sy, LEGEND_SWATCH_W * 0.5, LEGEND_SWATCH_H);
        apply_trellis_fill(done, DEFAULT_SECONDARY, DEFAULT_PRIMARY);
        set_no_line(done);
    } else if (type == LegendKind::Milestone) {
        const double size = LEGEND_SWATCH_H * 0.9;
        const Shape d = _diamond(slide, ix + LEGEND_SWATCH_W / 2 - size / 2, sy, size);
        set_fill(d, DEFAULT_PRIMARY);
        set_no_line(d);
    } else if (type == LegendKind::SignificantDate) {
        const double w = LEGEND_SWATCH_H * 0.8;
        // The triangle is 8 pt wide, so it starts (22 - 8) / 2 = 7 pt in and is centred in the
        // swatch.
        const Shape t = _triangle(slide, ix + (LEGEND_SWATCH_W - w) / 2, sy, w, LEGEND_SWATCH_H, 180);
        set_fill(t, kCriticalRed);
        set_no_line(t);
    } else if (type == LegendKind::Dependency) {
        dependency_sample(slide, ix, sy);
    } else if (type == LegendKind::Critical) {
        const Shape bar = _rounded_rect(slide, ix, sy, LEGEND_SWATCH_W, LEGEND_SWATCH_H);
        set_fill(bar, DEFAULT_PRIMARY);
        set_line(bar, kCriticalRed, 1.5);
        apply_shadow(bar);
    } else if (type == LegendKind::Baseline) {
        baseline_sample(slide, ix, sy);
    } else if (type == LegendKind::AtRisk || type == LegendKind::Behind) {
        const ooxml::Rgb glow = type == LegendKind::AtRisk ? kStatusOrange : kBehindRed;
        const Shape bar = bar_sample(slide, ix, sy, DEFAULT_PRIMARY);
        apply_glow(bar, glow.r, glow.g, glow.b, 2, 0.3);
    }
}

}  // namespace

// When the last row is below 2 the loop does not run, and the dependency entry is the only one
// that can still appear, since it depends on the Config alone.
std::vector<LegendItem> collect_legend_items(const ooxml::WorksheetReader& ws, const tmpl::Config& config,
                                             SheetReaderContext& ctx) {
    const int last_row = find_last_row(ws);
    std::vector<std::string> tags;
    bool has_default_color = false, has_milestone = false, has_sd = false, has_critical = false;
    bool has_baseline = false, has_progress = false, has_at_risk = false, has_behind = false;

    for (int row = 2; row <= last_row; ++row) {
        const tmpl::RowKind kind = row_kind(ws, row);
        if (kind == tmpl::RowKind::Milestone) has_milestone = true;
        if (kind == tmpl::RowKind::SignificantDate) has_sd = true;

        std::string tag = str_val(ws, row, col::color);
        if (tag.empty()) {
            has_default_color = true;
        } else if (std::find(tags.begin(), tags.end(), tag) == tags.end()) {
            // Tags are compared exactly, so two spellings that differ in case give two entries.
            // The vector keeps them in the order of first use, which becomes their display order.
            tags.push_back(std::move(tag));
        }

        if (config.enable_critical_path && upper_trimmed(ws, row, col::critical) == "Y") has_critical = true;
        // Once one baseline date has been found, the dates of later rows are no longer read here.
        if (config.show_baseline && !has_baseline &&
            (date_val(ws, row, col::bl_start, ctx, true) || date_val(ws, row, col::bl_finish, ctx, true)))
            has_baseline = true;
        if (float_val(ws, row, col::pct_complete, 0.0) > 0) has_progress = true;
        if (config.taskbar_status_on) {
            const std::string status = upper_trimmed(ws, row, col::status);
            if (status == "Y") has_at_risk = true;
            else if (status == "R") has_behind = true;
        }
    }

    // Gives a tag without a colour of its own the default colour. Clamping comes before the
    // narrowing cast, which would otherwise wrap: 300 becomes 255, not 44.
    const auto safe_color = [&](std::string_view tag) {
        const std::optional<tmpl::Rgb> c = tmpl::get_task_color(tag, config);
        if (!c) return DEFAULT_PRIMARY;
        const auto channel = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
        return ooxml::Rgb{channel(c->r), channel(c->g), channel(c->b)};
    };

    using tmpl::LegendKind;
    // The order of these additions decides what is shown when there are more than 20 entries:
    // draw_legend keeps the first ones, so tags take precedence over symbols.
    std::vector<LegendItem> items;
    if (has_default_color) {
        // Trimming serves only to detect a blank label; a label with text is used as stored, outer
        // spaces included.
        const std::string_view label = tmpl::trim(config.legend_label);
        items.push_back({LegendKind::Swatch, label.empty() ? std::string("General") : config.legend_label, DEFAULT_PRIMARY});
    }
    for (const std::string& tag : tags) items.push_back({LegendKind::Swatch, tag, safe_color(tag)});
    if (has_milestone) items.push_back({LegendKind::Milestone, "Milestone", std::nullopt});
    if (has_sd) items.push_back({LegendKind::SignificantDate, "Sig. Date", std::nullopt});
    if (config.enable_dependencies) items.push_back({LegendKind::Dependency, "Dependency", std::nullopt});
    if (has_critical) items.push_back({LegendKind::Critical, "Critical", std::nullopt});
    if (has_baseline) items.push_back({LegendKind::Baseline, "Baseline (Planned)", std::nullopt});
    if (has_progress) items.push_back({LegendKind::Progress, "% Complete", std::nullopt});
    if (has_at_risk) items.push_back({LegendKind::AtRisk, "At Risk", std::nullopt});
    if (has_behind) items.push_back({LegendKind::Behind, "Behind Schedule", std::nullopt});
    return items;
}

double legend_height_pts(std::size_t item_count) {
    if (item_count == 0) return 0.0;
    const std::size_t per_row = LEGEND_ITEMS_PER_ROW;
    // Adding `per_row - 1` rounds the division up: 11 entries give 15 / 5 = 3 rows, and the height
    // is 12 + 10 + 54 + 4 = 80 pt. The gap is counted between rows, not after the last.
    const std::size_t rows = std::min<std::size_t>(LEGEND_MAX_ROWS, (item_count + per_row - 1) / per_row);
    const double r = static_cast<double>(rows);
    return LEGEND_TITLE_H + 2 * LEGEND_PAD_Y + r * LEGEND_ROW_H + std::max(0.0, r - 1) * LEGEND_ROW_GAP;
}

double draw_legend(Slide& slide, const std::vector<LegendItem>& items, double x, double y, double width) {
    if (items.empty()) return 0.0;
    const std::size_t kept =
        std::min<std::size_t>(items.size(), static_cast<std::size_t>(LEGEND_ITEMS_PER_ROW * LEGEND_MAX_ROWS));
    const double total_h = legend_height_pts(kept);
    const double box_h = total_h - LEGEND_TITLE_H;

    write_text(slide, x, y, width, LEGEND_TITLE_H, "Legend", 8, true, kTitleBlue);

    const double box_y = y + LEGEND_TITLE_H;
    // The filled box is drawn before the entries, because shapes added later lie on top of it.
    const Shape box = _rect(slide, x, box_y, width, box_h);
    set_fill(box, kBoxFill);
    set_line(box, kTitleBlue, 0.75);

    // A width of 512 leaves 500 inside the padding, so columns are 100 pt apart and labels 74 pt
    // wide; with the 22 pt swatch and 3 pt gap, each label ends 1 pt before the next column.
    const double item_x_step = (width - 2 * LEGEND_PAD_X) / LEGEND_ITEMS_PER_ROW;
    // A narrow legend leaves no room for labels; their boxes shrink to nothing, never below.
    const double label_w = std::max(0.0, item_x_step - LEGEND_SWATCH_W - 4.0);
    const double row_y = box_y + LEGEND_PAD_Y;
    for (std::size_t i = 0; i < kept; ++i) {
        const double column = static_cast<double>(i % LEGEND_ITEMS_PER_ROW);
        // The integer division must happen before the conversion to double: entry 7 stands in
        // column 2 of row 1, not in row 1.4.
        const double row = static_cast<double>(i / LEGEND_ITEMS_PER_ROW);
        const double ix = x + LEGEND_PAD_X + column * item_x_step;
        const double iy = row_y + row * (LEGEND_ROW_H + LEGEND_ROW_GAP);
        // Centres the 10 pt swatch in the 18 pt row, 4 pt below its top.
        const double sy = iy + (LEGEND_ROW_H - LEGEND_SWATCH_H) / 2;
        draw_sample(slide, items[i], ix, sy);
        write_text(slide, ix + LEGEND_SWATCH_W + 3.0, iy, label_w, LEGEND_ROW_H, items[i].label, 7, false, kLabel);
    }
    return total_h;
}

}  // namespace velvane::render
