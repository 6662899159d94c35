#pragma once

#include <string>
#include <string_view>

// The parts of our default presentation template: theme, slide master, layouts and the
// small presentation-wide property parts. Each is a complete XML part.
namespace velvane::ooxml::deck_template {

// The layouts in master order; the slides we add use kBlankLayout.
inline constexpr int kLayoutCount = 3;
inline constexpr int kBlankLayout = 3;  // ppt/slideLayouts/slideLayout3.xml

std::string_view theme();
std::string_view slide_master();  // its layouts are r:id rId1..rId3, its theme rId4
std::string_view slide_layout(int number);  // 1 to kLayoutCount
std::string_view presentation_properties();
std::string_view view_properties();
std::string_view table_styles();

}  // namespace velvane::ooxml::deck_template
