#pragma once

#include "ooxml/presentation.h"
#include "platform/text_measurer.h"

#include <optional>
#include <string>
#include <string_view>

// Measuring task labels and placing them inside or beside their bars.
namespace velvane::render {

// A label's height as a share of its font size.
inline constexpr double kLabelHeightFactor = 1.6;

// How wide a text renders, in points, with a little padding: the measurer's width at the
// font size rounded to a whole pixel size (halves to even) plus 1.0 pt; without a
// measurer, or when it cannot measure, a per-character estimate plus 2.0 pt. An empty
// text is 0.0.
double estimate_text_width_pts(std::string_view text, double font_size_pt, const platform::TextMeasurer* measurer);

// Sizes and places a label text box: inside the bar when the text fits, else to the
// right of the bar, or to its left when the right would pass the roadmap's right edge
// (`timeline_left` + `timeline_width`). Outside labels turn black and align towards the
// bar; inside labels turn white when `white_text_when_inside`. Lengths in points.
void position_label(const ooxml::Shape& label_shape, double left_pos, double bar_width, double row_top,
                    double bar_height, double timeline_left, double timeline_width,
                    const platform::TextMeasurer* measurer, bool white_text_when_inside = true);

// The measurer's width of the text at the rounded pixel size, or nothing.
std::optional<double> _measure_with_ttf(std::string_view text, double font_size_pt,
                                        const platform::TextMeasurer* measurer);
// The label's text, paragraphs joined by line feeds; "" for a shape without text.
std::string _get_label_text(const ooxml::Shape& label_shape);
// The first explicit, non-zero run size in points; 8.0 when there is none.
double _get_label_font_size_pt(const ooxml::Shape& label_shape);

}  // namespace velvane::render
