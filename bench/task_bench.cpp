#include "ooxml/presentation.h"
#include "ooxml/workbook.h"
#include "render/task.h"
#include "render/timeline.h"
#include "template/format.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

namespace {

using namespace std::chrono;
using namespace velvane;
namespace col = tmpl::col;

using Date = ooxml::Date;

Date day_n(int n) { return Date{sys_days{year{2025} / January / 1} + days{n}}; }

// A data sheet held in memory: rows 2 on, one task each.
class Sheet : public ooxml::WorksheetReader {
public:
    void set(int row, int column, ooxml::CellValue v) {
        cells_[{row, column}] = std::move(v);
        last_row_ = std::max(last_row_, row);
    }
    const std::string& name() const override { return name_; }
    ooxml::CellValue value(int row, int column) const override {
        const auto it = cells_.find({row, column});
        return it == cells_.end() ? ooxml::CellValue{} : it->second;
    }
    int last_row() const override { return last_row_; }
    int last_column() const override { return col::count; }
    ooxml::CellFill fill(int, int) const override { return {}; }

private:
    std::string name_ = "Plan";
    std::map<std::pair<int, int>, ooxml::CellValue> cells_;
    int last_row_ = 0;
};

// A page of `rows` rows of every kind: bars with progress, status and baselines,
// milestones with baselines, and every tenth row grouped onto the one before.
Sheet make_sheet(int rows) {
    Sheet ws;
    for (int i = 0; i < rows; ++i) {
        const int r = i + 2;
        const int start = (i * 7) % 300;
        ws.set(r, col::task_name, ooxml::CellValue{"Task number " + std::to_string(i)});
        const bool milestone = i % 5 == 4;
        ws.set(r, col::start, ooxml::CellValue{day_n(start)});
        ws.set(r, col::finish, ooxml::CellValue{day_n(milestone ? start : start + 10 + i % 40)});
        ws.set(r, col::pct_complete, ooxml::CellValue{(i % 11) / 10.0});
        if (milestone) ws.set(r, col::flag, ooxml::CellValue{std::string("MS")});
        if (i % 3 == 0) {
            ws.set(r, col::bl_start, ooxml::CellValue{day_n(start + 5)});
            ws.set(r, col::bl_finish, ooxml::CellValue{day_n(start + 30)});
        }
        ws.set(r, col::status, ooxml::CellValue{std::string(i % 2 ? "R" : "Y")});
        if (i % 10 == 9) ws.set(r, col::group_row, ooxml::CellValue{std::string("Y")});
    }
    return ws;
}

void BM_DrawTaskPage(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const Sheet ws = make_sheet(rows);
    tmpl::Config config;
    config.show_dates = true;
    config.taskbar_status_on = true;
    const tmpl::LocaleDates dates = tmpl::LocaleDates::fallback();
    for (auto _ : state) {
        ooxml::Presentation deck;
        ooxml::Slide& slide = deck.add_slide();
        render::SheetReaderContext ctx(dates, day_n(0));
        const render::timeline_layout layout = render::layout_timeline({.min_date = day_n(0),
                                                                        .max_date = day_n(364),
                                                                        .timeline_left = 80,
                                                                        .timeline_width = 854.76,
                                                                        .timeline_top = 40,
                                                                        .row_height = 10,
                                                                        .view_mode = tmpl::ViewMode::Monthly});
        render::draw_timeline(slide, layout, std::nullopt, {});
        render::TaskPage page = render::make_task_page(slide, ws, config, ctx, nullptr, layout);
        render::LaneRows lane;
        double top = layout.swimlane_top + 3;
        for (int r = 2; r < rows + 2; ++r) top = render::draw_task(page, r, top, &lane);
        benchmark::DoNotOptimize(top);
        benchmark::DoNotOptimize(slide.shape_count());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_DrawTaskPage)->Arg(40)->Arg(400);

// The weekly header has two boxes a day: the largest header a slide gets.
void BM_WeeklyHeader(benchmark::State& state) {
    const int span = static_cast<int>(state.range(0));
    const std::vector<Date> holidays{day_n(3), day_n(40), day_n(90)};
    for (auto _ : state) {
        ooxml::Presentation deck;
        ooxml::Slide& slide = deck.add_slide();
        const render::timeline_layout layout = render::layout_timeline({.min_date = day_n(0),
                                                                        .max_date = day_n(span - 1),
                                                                        .timeline_left = 80,
                                                                        .timeline_width = 854.76,
                                                                        .timeline_top = 40,
                                                                        .row_height = 10,
                                                                        .view_mode = tmpl::ViewMode::Weekly});
        render::draw_timeline(slide, layout, day_n(10), holidays);
        benchmark::DoNotOptimize(slide.shape_count());
    }
    state.SetItemsProcessed(state.iterations() * span);
}
BENCHMARK(BM_WeeklyHeader)->Arg(28)->Arg(180);

}  // namespace
