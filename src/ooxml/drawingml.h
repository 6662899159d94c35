#pragma once

#include "ooxml/rgb.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string_view>

namespace velvane::ooxml {

namespace ns {
inline constexpr const char* kDrawingMain = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr const char* kPresentationMain = "http://schemas.openxmlformats.org/presentationml/2006/main";
inline constexpr const char* kRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
}  // namespace ns

// DrawingML and PresentationML elements are written with the prefixes "a:" and "p:".
//
// Inserts a new, empty child element at its schema position among the parent's
// children: after every child that the schema puts before it (and after siblings of
// the same kind), before every child that the schema puts after it. Children of kinds
// the table does not know are left where they are. Throws std::logic_error for a parent
// or a child that has no order table entry, so nothing is ever appended blindly.
pugi::xml_node insert_in_schema_order(pugi::xml_node parent, std::string_view child_name);

// The first child of that name, or a new one at its schema position.
pugi::xml_node get_or_insert(pugi::xml_node parent, std::string_view child_name);

// Removes every direct child of that name with everything inside it, without
// recursing once per level of what it holds (remove_node).
void remove_children(pugi::xml_node parent, std::string_view child_name);

// Replaces whatever fill the parent holds (no fill, solid, gradient, picture, pattern or
// group fill) by a new, empty fill element of the given name, at the fill's position.
// Parents: p:spPr, a:ln, a:rPr, a:defRPr, a:endParaRPr.
pugi::xml_node replace_fill(pugi::xml_node parent, std::string_view fill_name);

// Replaces the parent's fill by a solid fill of the colour.
void set_solid_fill(pugi::xml_node parent, Rgb color);

// Appends an a:srgbClr of the colour to an element that holds exactly one colour
// (a:solidFill, a:fgClr, a:bgClr, a:glow, ...), replacing any colour it had.
pugi::xml_node set_color_child(pugi::xml_node parent, Rgb color);

// The largest extent and the range of positions DrawingML accepts, in EMU; a file with
// a value beyond them is refused by the programs that open it.
inline constexpr std::int64_t kLargestExtent = 27'273'042'316'900;
inline constexpr std::int64_t kSmallestCoordinate = -27'273'042'329'600;

// An extent (width, height, line width) as written: never negative, never beyond the largest.
inline std::int64_t clamp_extent(std::int64_t value) {
    return value < 0 ? 0 : value > kLargestExtent ? kLargestExtent : value;
}
// A position as written: within the range DrawingML accepts.
inline std::int64_t clamp_coordinate(std::int64_t value) {
    return value < kSmallestCoordinate ? kSmallestCoordinate : value > kLargestExtent ? kLargestExtent : value;
}

}  // namespace velvane::ooxml
