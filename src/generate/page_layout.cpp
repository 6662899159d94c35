// The page title and the legend placement rules of a roadmap deck.

#include "generate/page_layout.h"

#include "render/palette.h"
#include "template/text.h"

#include <algorithm>

namespace velvane::generate {

std::string page_title_text(std::string_view slide_title, int page_num, int total_pages) {
    std::string text = tmpl::to_upper(slide_title);
    // The suffix is appended after upper-casing: "Plan" on page 2 of 3 becomes "PLAN  —  PAGE 2 OF
    // 3".
    if (total_pages > 1)
        text += "  \xE2\x80\x94  PAGE " + std::to_string(page_num) + " OF " + std::to_string(total_pages);
    return text;
}

void add_page_title(ooxml::Slide& slide, std::string_view text) {
    // In EMU, at 12700 to the point: 10 pt from the left edge, flush with the top, 500 pt wide and
    // 20 pt high.
    ooxml::Shape box = slide.add_text_box(127000, 0, 6350000, 254000);
    ooxml::TextFrame frame = box.text_frame();
    frame.set_anchor(ooxml::TextAnchor::Middle);
    ooxml::TextRun run = frame.paragraphs().front().add_run(text);
    run.set_font("Calibri");
    run.set_size(18);
    run.set_color(render::kTitleBlue);
}

bool legend_wanted_on_page(tmpl::LegendPlacement placement, int page_num, int total_pages) {
    const bool is_first = page_num == 1;
    const bool is_last = page_num == total_pages;
    switch (placement) {
        case tmpl::LegendPlacement::Every: return true;
        // Of three pages, 1 and 3 carry the legend and 2 does not; a single page qualifies as the
        // first.
        case tmpl::LegendPlacement::First: return is_first || (is_last && total_pages > 1);
        case tmpl::LegendPlacement::EndRoadmap: return is_last;
        case tmpl::LegendPlacement::EndAll: break;
    }
    return false;
}

bool legend_fits_below(double roadmap_bottom, double legend_height, double slide_height_pts) {
    // An exact fit counts: on a 540 pt slide with lanes ending at 400, 132 pt remain after the
    // gap, enough for a 130 pt legend but not for 131.
    return slide_height_pts - roadmap_bottom - kLegendTopGap >= legend_height + kLegendBottomClearance;
}

void merge_legend_items(std::vector<render::LegendItem>& merged, const std::vector<render::LegendItem>& items) {
    for (const render::LegendItem& item : items) {
        // The search runs over `merged` as it grows, so repeats within `items` are dropped too,
        // and the first item with a label wins.
        const bool present = std::any_of(merged.begin(), merged.end(),
                                         [&](const render::LegendItem& m) { return m.label == item.label; });
        if (!present) merged.push_back(item);
    }
}

}  // namespace velvane::generate
