#pragma once

// What every page of a roadmap deck shares: the slide size, where the timeline and the
// legend stand, the page title, and which pages carry the legend.

#include "ooxml/presentation.h"
#include "render/legend.h"
#include "template/kinds.h"

#include <string>
#include <string_view>
#include <vector>

namespace velvane::generate {

// Slide size of every deck: 13.33 x 7.5 in.
inline constexpr ooxml::Emu kSlideWidthEmu = 12188952;
inline constexpr ooxml::Emu kSlideHeightEmu = 6858000;

inline constexpr double SD_TOP_SHIFT = 25.0;
inline constexpr double TIMELINE_HEIGHT = 10.0;
inline constexpr double kTimelineTop = 40.0;
inline constexpr double kRightMargin = 25.0;
// Gap between the lanes and a legend drawn below them, and the room it must leave below.
inline constexpr double kLegendTopGap = 8.0;
inline constexpr double kLegendBottomClearance = 2.0;

// The text of a page's title box: the title upper-cased, with "  —  PAGE n OF m" when
// the roadmap has more than one page.
std::string page_title_text(std::string_view slide_title, int page_num, int total_pages);
// Adds the page title box at the top left of the slide.
void add_page_title(ooxml::Slide& slide, std::string_view text);

// Whether a page of a roadmap carries the roadmap's legend: every page, the first page
// and the last of several, or the last page; with EndAll no page does.
bool legend_wanted_on_page(tmpl::LegendPlacement placement, int page_num, int total_pages);
// Whether a legend of that height fits below lanes ending at `roadmap_bottom`.
bool legend_fits_below(double roadmap_bottom, double legend_height, double slide_height_pts);
// Appends the items whose label `merged` does not hold yet, in order.
void merge_legend_items(std::vector<render::LegendItem>& merged, const std::vector<render::LegendItem>& items);

}  // namespace velvane::generate
