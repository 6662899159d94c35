#pragma once

#include "platform/text_measurer.h"
#include "render/swimlanes.h"

namespace velvane::generate {

// The product's row, stoplight and dependency drawing, handed to the swimlane page
// composer: task bars and milestones through draw_task (labels measured with
// `measurer`), the lane stoplights, and the dependency arrows between the rows drawn on
// the page, joined in row order.
class StandardPageDrawers : public render::PageDrawers {
public:
    explicit StandardPageDrawers(const platform::TextMeasurer* measurer) : measurer_(measurer) {}

    double draw_task(const render::PageScene& scene, render::PageRecords& records, int row_idx, double row_top,
                     const std::map<int, int>* group_map, std::map<int, double>* drawn_row_tops) const override;
    void draw_stoplight(const render::PageScene& scene, std::span<const int> lane_rows, double top_pos,
                        double lane_height) const override;
    void draw_dependencies(const render::PageScene& scene, const render::PageRecords& records,
                           bool enable_critical_path) const override;

private:
    const platform::TextMeasurer* measurer_;
};

}  // namespace velvane::generate
