// Reading a large data sheet into lanes and pages, and reading date texts.
#include "render/pagination.h"
#include "render/task_dict.h"
#include "template/format.h"
#include "template/locale_date.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

using namespace velvane;
using namespace std::chrono;

class MemorySheet : public ooxml::WorksheetReader {
public:
    explicit MemorySheet(int tasks) {
        for (int row = 2; row < tasks + 2; ++row) {
            cells_[{row, tmpl::col::task_name}] = std::string("Task ") + std::to_string(row);
            cells_[{row, tmpl::col::start}] = ooxml::Date{year{2025}, month{1 + row % 12u}, day{1}};
            cells_[{row, tmpl::col::finish}] = ooxml::Date{year{2025}, month{1 + row % 12u}, day{20}};
            cells_[{row, tmpl::col::swimlane}] = "Group " + std::to_string(row % 7) + ";Lane " + std::to_string(row % 40);
            if (row % 5 == 0) cells_[{row, tmpl::col::group_row}] = std::string("Y");
        }
        last_row_ = tasks + 1;
    }
    const std::string& name() const override { return name_; }
    ooxml::CellValue value(int row, int column) const override {
        const auto it = cells_.find({row, column});
        return it == cells_.end() ? ooxml::CellValue{} : it->second;
    }
    int last_row() const override { return last_row_; }
    int last_column() const override { return tmpl::col::count; }
    ooxml::CellFill fill(int, int) const override { return {}; }

private:
    std::string name_ = "Plan";
    std::map<std::pair<int, int>, ooxml::CellValue> cells_;
    int last_row_ = 0;
};

void BM_ParseDateText(benchmark::State& state) {
    const auto dates = tmpl::LocaleDates::from_windows_picture("dd.MM.yyyy");
    const ooxml::CellValue late{std::string("2025/04/05")};  // read by the last pattern
    for (auto _ : state) benchmark::DoNotOptimize(dates.parse_date(late));
}
BENCHMARK(BM_ParseDateText);

void BM_TaskDictAndPages(benchmark::State& state) {
    const MemorySheet ws(static_cast<int>(state.range(0)));
    const auto dates = tmpl::LocaleDates::fallback();
    const tmpl::Config config;
    render::PaginationInput input;
    input.swimlane_top = 80.0;
    input.has_nested = true;
    for (auto _ : state) {
        render::SheetReaderContext ctx(dates);
        const auto lanes = render::build_task_dict(ws, render::find_last_row(ws), ctx);
        benchmark::DoNotOptimize(render::paginate_lanes(lanes, ws, config, ctx, input));
    }
}
BENCHMARK(BM_TaskDictAndPages)->Arg(500)->Arg(5000);

}  // namespace
