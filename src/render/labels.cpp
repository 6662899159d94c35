/*
 * Works out how wide a label's text is and sets its box inside, right of or left of its bar.
 * position_label reads text and font size from the shape, takes the width from the measurer or,
 * failing that, from the per-character estimate, and then writes size, position, alignment and
 * colour back. Text and run sizes must therefore be set before it is called.
 */
#include "render/labels.h"

#include "platform/utf8.h"
#include "render/char_classes.h"
#include "render/shapes.h"

#include <algorithm>
#include <cmath>

namespace velvane::render {

namespace {

constexpr double kMeasuredPadding = 1.0;
constexpr double kEstimatedPadding = 2.0;
constexpr double kMinLabelWidth = 1.0;
constexpr double kRightGap = -4.0;  // the label box overlaps the bar end by 4 pt
constexpr double kLeftGap = -4.0;
constexpr double kDefaultFontSize = 8.0;

// Halves go to the even neighbour: 8.5 gives 8, 9.5 gives 10.
double round_half_even(double x) {
    // For 8.5 the floor of 9.0 gives 9, which is exactly 0.5 above and odd, so it drops to 8; for
    // 9.5 the result 10 is even and stays.
    double r = std::floor(x + 0.5);
    if (r - x == 0.5 && std::fmod(r, 2.0) != 0.0) r -= 1.0;
    return r;
}

// Width of one character as a fraction of the font size.
double char_width_factor(char32_t c) {
    if (c == U' ') return 0.26;
    if (is_upper_or_digit(c)) return 0.52;
    switch (c) {
        case U'[': case U']': case U'(': case U')': case U'%': case U'|': case U'-': case U'/': case U'\\':
            return 0.52;
        default:
            return 0.4;
    }
}

}  // namespace

std::optional<double> _measure_with_ttf(std::string_view text, double font_size_pt,
                                        const platform::TextMeasurer* measurer) {
    if (!measurer || !std::isfinite(font_size_pt)) return std::nullopt;
    const double pixels = round_half_even(font_size_pt);
    // The range check comes before the cast to int, so the cast cannot overflow; sizes outside it
    // fall back to the estimate.
    if (pixels < 1.0 || pixels > 10000.0) return std::nullopt;
    const std::optional<double> width = measurer->text_width(text, static_cast<int>(pixels));
    if (!width || !std::isfinite(*width) || *width < 0) return std::nullopt;
    return width;
}

double estimate_text_width_pts(std::string_view text, double font_size_pt, const platform::TextMeasurer* measurer) {
    if (text.empty()) return 0.0;
    if (const auto measured = _measure_with_ttf(text, font_size_pt, measurer)) return *measured + kMeasuredPadding;
    double sum = 0.0;
    // "AB 1" at 10 pt sums to 0.52 + 0.52 + 0.26 + 0.52 = 1.82, which gives 18.2 + 2.0 = 20.2 pt.
    for (std::size_t pos = 0; pos < text.size();) sum += char_width_factor(platform::next_code_point(text, pos));
    return sum * font_size_pt + kEstimatedPadding;
}

std::string _get_label_text(const ooxml::Shape& label_shape) {
    if (!label_shape.has_text_frame() || !label_shape.element().child("p:txBody")) return {};
    return label_shape.text_frame().text();
}

double _get_label_font_size_pt(const ooxml::Shape& label_shape) {
    if (!label_shape.has_text_frame() || !label_shape.element().child("p:txBody")) return kDefaultFontSize;
    for (const ooxml::Paragraph& p : label_shape.text_frame().paragraphs()) {
        for (const ooxml::TextRun& run : p.runs()) {
            const std::optional<double> size = run.size();
            if (size && *size != 0.0) return *size;
        }
    }
    return kDefaultFontSize;
}

void position_label(const ooxml::Shape& label_shape, double left_pos, double bar_width, double row_top,
                    double bar_height, double timeline_left, double timeline_width,
                    const platform::TextMeasurer* measurer, bool white_text_when_inside) {
    ooxml::Shape label = label_shape;
    const std::string text = _get_label_text(label);
    const double font_pt = _get_label_font_size_pt(label);
    double lbl_w = estimate_text_width_pts(text, font_pt, measurer);
    const double lbl_h = font_pt * kLabelHeightFactor;
    lbl_w = std::max(lbl_w, kMinLabelWidth);
    const double timeline_right_edge = timeline_left + timeline_width;
    // Centres the label on the bar. A label taller than the bar sticks out equally above and
    // below: 12.8 pt on a 10 pt bar starts 1.4 pt above it.
    const double top = row_top + (bar_height - lbl_h) / 2;

    auto place = [&](double width, double left) {
        label.set_size(pt(width), pt(lbl_h));
        label.set_position(pt(left), pt(top));
    };
    auto align_all = [&](ooxml::TextAlign align) {
        for (ooxml::Paragraph p : label.text_frame().paragraphs()) p.set_alignment(align);
    };

    // An inside label takes the full width of the bar and keeps the alignment it came with.
    if (lbl_w <= bar_width) {
        place(bar_width, left_pos);
        if (white_text_when_inside) set_text_color(label, 255, 255, 255);
        return;
    }
    // A bar at 100 that is 50 wide with a 60 pt label would end at 100 + 50 - 4 + 60 = 206, so
    // with a right edge of 200 it goes to the left.
    const double label_right_if_placed_right = left_pos + bar_width + kRightGap + lbl_w;
    if (label_right_if_placed_right > timeline_right_edge) {
        // The width is capped at `left_pos` + 4, so the box starts no further left than 0. For a
        // bar at 100 and a 60 pt label, the box runs from 44 to 104 and overlaps the bar by 4 pt.
        const double lbl_width = std::min(lbl_w, left_pos - kLeftGap);
        place(lbl_width, left_pos - lbl_width - kLeftGap);
        align_all(ooxml::TextAlign::Right);
    } else {
        place(lbl_w, left_pos + bar_width + kRightGap);
        align_all(ooxml::TextAlign::Left);
    }
    set_text_color(label, 0, 0, 0);
}

}  // namespace velvane::render
