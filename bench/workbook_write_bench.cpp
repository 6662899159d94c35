// Writing a workbook of 100,000 cells: 10,000 rows of ten styled cells holding text,
// numbers and dates, through to the zipped bytes; and adding many sheets to one
// workbook, whose cost a sheet must not grow with the sheets already there.
#include "ooxml/workbook_editor.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <utility>

namespace {

using namespace velvane::ooxml;

void BM_WriteWorkbook100kCells(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        WorkbookEditor wb = WorkbookEditor::create();
        SheetEditor& sheet = wb.add_sheet("Data");
        CellStyle body;
        body.font = Font{};
        body.fill = Fill{"FFFFFF"};
        body.border = Border{"CCCCCC"};
        body.alignment = Alignment{"", "center", false};
        const int plain = wb.style(body);
        body.number_format = "yyyy-mm-dd";
        const int dated = wb.style(body);
        for (int r = 1; r <= rows; ++r) {
            const auto month = std::chrono::month{static_cast<unsigned>(1 + r % 12)};
            const auto day = std::chrono::day{static_cast<unsigned>(1 + r % 28)};
            sheet.set_cell(r, 1, std::string("Task ") + std::to_string(r), plain);
            sheet.set_cell(r, 2, std::string("3 days"), plain);
            sheet.set_cell(r, 3, Date{std::chrono::year{2024}, month, day}, dated);
            sheet.set_cell(r, 4, Date{std::chrono::year{2025}, month, day}, dated);
            sheet.set_cell(r, 5, 0.5, plain);
            sheet.set_cell(r, 6, std::string("Lane ") + std::to_string(r % 20), plain);
            sheet.set_cell(r, 7, std::string(r % 7 == 0 ? "MS" : ""), plain);
            sheet.set_cell(r, 8, std::string("Notes for row ") + std::to_string(r), plain);
            sheet.set_cell(r, 9, static_cast<std::int64_t>(r), plain);
            sheet.set_cell(r, 10, std::to_string(100000 + r), plain);
        }
        benchmark::DoNotOptimize(wb.to_bytes());
    }
    state.SetItemsProcessed(state.iterations() * rows * 10);
}
BENCHMARK(BM_WriteWorkbook100kCells)->Arg(10'000)->Unit(benchmark::kMillisecond);

// Adding N sheets of one cell each to a new workbook, as a template of N roadmaps is
// made (the saving is not timed); `per_sheet` is the time of one sheet added.
void BM_AddSheets(benchmark::State& state) {
    const int sheets = static_cast<int>(state.range(0));
    for (auto _ : state) {
        WorkbookEditor wb = WorkbookEditor::create();
        wb.add_sheet("Config");
        for (int i = 1; i <= sheets; ++i) {
            SheetEditor& sheet = wb.add_sheet("Roadmap " + std::to_string(i), static_cast<std::size_t>(i));
            sheet.set_value(1, 1, std::string("Task"));
        }
        benchmark::DoNotOptimize(wb.sheet_count());
        state.PauseTiming();
        { WorkbookEditor done = std::move(wb); }
        state.ResumeTiming();
    }
    state.counters["per_sheet"] =
        benchmark::Counter(static_cast<double>(sheets), benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_AddSheets)->Arg(250)->Arg(1'000)->Arg(4'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

}  // namespace
