#pragma once

#include "ooxml/presentation.h"
#include "ooxml/rgb.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string_view>

// The slide shape toolkit: slide geometry is worked out in points and placed in EMU;
// shapes take fills, outlines, text colours, effects and hover tips.
namespace velvane::render {

using ooxml::Rgb;
using ooxml::Shape;
using ooxml::Slide;

// ---- units and property setters

// Slide geometry is worked out in points and placed in EMU through the presentation
// layer's conversion (ooxml::Error for a length that is not finite or too large).
using ooxml::pt;
using ooxml::to_points;

void set_fill(const Shape& shape, std::uint8_t r, std::uint8_t g, std::uint8_t b);
void set_no_fill(const Shape& shape);
// The outline is not drawn; its width stays recorded.
void set_no_line(const Shape& shape);
// A solid outline of that colour and width (points).
void set_line(const Shape& shape, std::uint8_t r, std::uint8_t g, std::uint8_t b, double width_pt = 0.5);
// Every run of every paragraph of the shape's text takes the colour.
void set_text_color(const Shape& shape, std::uint8_t r, std::uint8_t g, std::uint8_t b);

inline void set_fill(const Shape& shape, ooxml::Rgb c) { set_fill(shape, c.r, c.g, c.b); }
inline void set_line(const Shape& shape, ooxml::Rgb c, double width_pt = 0.5) {
    set_line(shape, c.r, c.g, c.b, width_pt);
}
inline void set_text_color(const Shape& shape, ooxml::Rgb c) { set_text_color(shape, c.r, c.g, c.b); }

// ---- shape factories; boxes in points, each number converted on its own

Shape _rect(Slide& slide, double left, double top, double width, double height);
// With corners of a quarter of the shorter side (set_rounding 0.25).
Shape _rounded_rect(Slide& slide, double left, double top, double width, double height);
// Isosceles triangle pointing up, rotated clockwise by `rotation` degrees.
Shape _triangle(Slide& slide, double left, double top, double width, double height, double rotation = 0);
Shape _diamond(Slide& slide, double left, double top, double size);
Shape _textbox(Slide& slide, double left, double top, double width, double height);
// Rewrites the shape's adjustment guides to one "adj" guide of `adj` x 100000.
void set_rounding(const Shape& shape, double adj = 0.25);

// ---- effects

// The one inner shadow: 4 pt blur, 4.7 pt straight down, black at 40 % opacity. An
// earlier glow is kept ahead of it; any other effect goes.
void apply_shadow(const Shape& shape);
// A glow of the colour; an earlier inner shadow is kept after it; any other effect goes.
void apply_glow(const Shape& shape, std::uint8_t r, std::uint8_t g, std::uint8_t b, double radius_pt = 3,
                double transparency = 0.3);
// Replaces the shape's fill by a trellis pattern of lines `fg_color` on `bg_color`.
void apply_trellis_fill(const Shape& shape, Rgb fg_color, Rgb bg_color);

// The shape's effect list, made at its schema position when it had none.
pugi::xml_node _get_or_create_effect_lst(pugi::xml_node sp_pr);
// Adds the inner shadow to an effect list at its schema position and returns it.
pugi::xml_node _build_inner_shadow_element(pugi::xml_node effect_lst);

// ---- hover tips

// Gives the shape a screen tip that shows `tip_text` in the slide show: a click hyperlink
// to "about:blank" carrying the text, one relationship per slide. Line breaks become
// CR LF, characters XML cannot hold are dropped, and every other character is kept as
// written ("&#65;" shows as those five characters). A second tip replaces the first.
void add_screen_tip(const Shape& shape, Slide& slide, std::string_view tip_text);

}  // namespace velvane::render
