/*
 * Computes a timeline layout from the date range, position and view mode, draws it on the slide,
 * and hands the same layout back so that a test can compare the drawn shapes with it. The status
 * date and the holidays go to the drawing step alone, so they cannot change the returned layout.
 */
#pragma once

// Lays out a timeline header and draws it on the slide, as a generation run does for
// each page; returns the layout.

#include "render/timeline.h"

#include <optional>
#include <vector>

namespace velvane::test {

inline render::timeline_layout lay_out_and_draw(ooxml::Slide& slide, render::Date min_date, render::Date max_date,
                                                double timeline_left, double timeline_width, double timeline_top,
                                                double row_height, tmpl::ViewMode view_mode,
                                                std::optional<render::Date> status_date = std::nullopt,
                                                const std::vector<render::Date>& holidays = {}) {
    // Designated initializers must follow the order in which the fields are declared, so
    // reordering either side stops this from compiling.
    const render::timeline_layout layout = render::layout_timeline({.min_date = min_date,
                                                                    .max_date = max_date,
                                                                    .timeline_left = timeline_left,
                                                                    .timeline_width = timeline_width,
                                                                    .timeline_top = timeline_top,
                                                                    .row_height = row_height,
                                                                    .view_mode = view_mode});
    render::draw_timeline(slide, layout, status_date, holidays);
    return layout;
}

}  // namespace velvane::test
