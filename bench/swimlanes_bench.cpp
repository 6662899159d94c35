// Composing one page of lanes: rows through the task renderer, stoplights, grid,
// shading and overlay, in the monthly view over half a year and the weekly view over
// a quarter (a shading column for every weekend day).
#include "render/swimlanes.h"

#include "template/locale_date.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

using namespace velvane;
using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

// Every row a task of one to three weeks, spread over the half year.
class TaskSheet : public ooxml::WorksheetReader {
public:
    explicit TaskSheet(int rows) : rows_(rows) {}
    const std::string& name() const override { return name_; }
    ooxml::CellValue value(int row, int column) const override {
        if (row < 2 || row > rows_ + 1) return {};
        const auto start = std::chrono::sys_days{ooxml::Date{year{2024}, month{1}, day{1}}} +
                           std::chrono::days{(row * 5) % 160};
        switch (column) {
            case 1: return ooxml::CellValue{"Task " + std::to_string(row)};
            case 3: return ooxml::CellValue{ooxml::Date{start}};
            case 4: return ooxml::CellValue{ooxml::Date{start + std::chrono::days{7 + row % 14}}};
            case 11: return ooxml::CellValue{std::string(row % 7 == 0 ? "Y" : "G")};
            case 13: return row > 2 ? ooxml::CellValue{std::to_string(row - 1)} : ooxml::CellValue{};
            default: return {};
        }
    }
    int last_row() const override { return rows_ + 1; }
    int last_column() const override { return 17; }
    ooxml::CellFill fill(int, int) const override { return {}; }

private:
    std::string name_ = "Plan";
    int rows_;
};

void compose(benchmark::State& state, tmpl::ViewMode view, ooxml::Date max_d, double px_per_day) {
    const int lanes = static_cast<int>(state.range(0));
    constexpr int kRowsPerLane = 4;
    const TaskSheet ws(lanes * kRowsPerLane);
    const tmpl::LocaleDates dates = tmpl::LocaleDates::fallback();
    tmpl::Config config;
    config.enable_stoplights = true;
    config.as_of_date = ooxml::Date{year{2024}, month{2}, day{14}};
    render::Page page;
    for (int l = 0; l < lanes; ++l) {
        render::PageLane lane{"Lane " + std::to_string(l), {}, false};
        for (int r = 0; r < kRowsPerLane; ++r) lane.rows.push_back(2 + l * kRowsPerLane + r);
        page.push_back(lane);
    }
    const ooxml::Date min_d{year{2024}, month{1}, day{1}};
    render::timeline_layout layout;
    layout.grid = render::DayGrid{min_d, max_d, render::kTimelineLeft, px_per_day};
    layout.year_top = 50;
    layout.timeline_top = 60;
    layout.swimlane_top = 70;
    layout.total_months = 6;
    layout.timeline_width = 855;
    layout.view_mode = view;
    for (auto _ : state) {
        ooxml::Presentation deck;
        ooxml::Slide& slide = deck.add_slide();
        render::SheetReaderContext ctx(dates);
        benchmark::DoNotOptimize(
            render::draw_swimlanes_page(slide, ws, config, layout, page, ctx));
    }
    state.SetItemsProcessed(state.iterations() * lanes * kRowsPerLane);
}

void BM_ComposeMonthlyPage(benchmark::State& state) {
    compose(state, tmpl::ViewMode::Monthly, ooxml::Date{year{2024}, month{6}, day{30}}, 855.0 / 182);
}
void BM_ComposeWeeklyPage(benchmark::State& state) {
    compose(state, tmpl::ViewMode::Weekly, ooxml::Date{year{2024}, month{3}, day{31}}, 855.0 / 91);
}
BENCHMARK(BM_ComposeMonthlyPage)->Arg(4)->Arg(10);
BENCHMARK(BM_ComposeWeeklyPage)->Arg(4)->Arg(10);

}  // namespace
