/*
 * Adapts the page composer's scene and records to the render functions that draw task rows,
 * stoplights and dependency arrows. Drawing a row builds a fresh task page, lends it the shapes
 * and date positions gathered so far, and takes them back when the row ends. The arrows are drawn
 * from those same records, so a row must be recorded before the dependency call to be joined. What
 * accumulates lives with the caller; the object itself holds only the measurer pointer.
 */
#include "generate/page_drawers.h"

#include "render/dependencies.h"
#include "render/stoplight.h"
#include "render/task.h"
#include "render/task_shapes.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace velvane::generate {

double StandardPageDrawers::draw_task(const render::PageScene& scene, render::PageRecords& records, int row_idx,
                                      double row_top, const std::map<int, int>* group_map,
                                      std::map<int, double>* drawn_row_tops) const {
    render::timeline_layout layout;
    layout.px_per_day = scene.px_per_day;
    layout.slide_width = scene.slide_width;
    layout.year_top = scene.year_top;
    layout.view_mode = std::string(scene.view_mode);
    render::TaskPage page = render::make_task_page(scene.slide, scene.ws, scene.config, scene.ctx, measurer_,
                                                   scene.min_date, scene.max_date, scene.timeline_left, layout);
    // The page's records move into the row drawer and back, so nothing is copied per row.
    std::swap(page.task_shapes, records.task_shapes);
    std::swap(page.sig_date_positions, records.sig_date_positions);
    // The count is copied, not swapped, so Restore has to write the page's value back.
    page.sig_date_count = records.sig_date_count;

    render::LaneRows lane;
    // Lane tracking needs both maps; with either one null the row is drawn without a lane and
    // neither map is touched.
    const bool in_lane = group_map != nullptr && drawn_row_tops != nullptr;
    if (in_lane) {
        lane.group_map = *group_map;
        std::swap(lane.drawn_row_tops, *drawn_row_tops);
    }
    // Hands the borrowed containers back on a normal return and on an exception alike, so a failed
    // row does not cost the page its earlier records. Declared after page and lane, it is
    // destroyed before them, while its references still hold.
    struct Restore {
        render::TaskPage& page;
        render::PageRecords& records;
        render::LaneRows& lane;
        std::map<int, double>* tops;
        ~Restore() {
            std::swap(page.task_shapes, records.task_shapes);
            std::swap(page.sig_date_positions, records.sig_date_positions);
            records.sig_date_count = page.sig_date_count;
            if (tops) std::swap(lane.drawn_row_tops, *tops);
        }
    } restore{page, records, lane, in_lane ? drawn_row_tops : nullptr};
    return render::draw_task(page, row_idx, row_top, in_lane ? &lane : nullptr);
}

void StandardPageDrawers::draw_stoplight(const render::PageScene& scene, std::span<const int> lane_rows,
                                         double top_pos, double lane_height) const {
    render::draw_stoplight(scene.slide, lane_rows, scene.ws, scene.timeline_left, scene.slide_width, top_pos,
                           lane_height);
}

void StandardPageDrawers::draw_dependencies(const render::PageScene& scene, const render::PageRecords& records,
                                            bool enable_critical_path) const {
    // Rows are drawn top to bottom in sheet order on a page, so row order is drawing order.
    std::vector<std::pair<int, const ooxml::Shape*>> rows;
    // Sorting needs numbers, because as text "10" comes before "9"; std::stoi throws on a key that
    // does not start with one.
    for (const auto& [key, shape] : records.task_shapes) rows.emplace_back(std::stoi(key), &shape);
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    render::TaskShapes shapes;
    for (const auto& [row, shape] : rows) shapes.set(row, *shape);
    render::draw_dependencies(scene.slide, shapes, scene.ws, enable_critical_path);
}

}  // namespace velvane::generate
