// One generation run over a large template workbook: 20 roadmaps of 200 rows each, in
// 10 lanes, every row linked to the one before it, into a saved deck.

#include "generate/generate.h"
#include "ooxml/workbook_editor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

using namespace velvane;
using ooxml::CellValue;

constexpr int kRoadmaps = 20;
constexpr int kRows = 200;
constexpr int kLanes = 10;

ooxml::Date day(int offset) {
    return ooxml::Date{std::chrono::sys_days{std::chrono::year{2026} / 1 / 5} + std::chrono::days{offset}};
}

std::filesystem::path write_workbook(const std::filesystem::path& folder) {
    auto wb = ooxml::WorkbookEditor::create();
    ooxml::SheetEditor& cfg = wb.add_sheet("Config");
    const std::pair<int, const char*> switches[] = {{3, "Yes"}, {11, "Yes"}, {13, "Yes"}, {15, "Yes"},
                                                    {17, "Yes"}, {27, "Yes"}, {31, "Yes"}};
    for (const auto& [row, value] : switches) cfg.set_value(row, 2, CellValue{std::string(value)});
    ooxml::CellStyle date_style;
    date_style.number_format = "yyyy-mm-dd";
    const int date_fmt = wb.style(date_style);
    cfg.set_cell(1, 2, CellValue{day(120)}, date_fmt);

    const char* tags[] = {"Blue", "Green", "Amber", "Red", ""};
    for (int r = 0; r < kRoadmaps; ++r) {
        ooxml::SheetEditor& ws = wb.add_sheet("Roadmap " + std::to_string(r + 1));
        ws.set_value(1, 1, CellValue{std::string("Task Name")});
        ws.set_value(2, 1, CellValue{"Programme " + std::to_string(r + 1)});
        ws.set_value(2, 8, CellValue{std::string("Roadmap Title")});
        for (int i = 0; i < kRows; ++i) {
            const int row = 3 + i;
            const int start = (i * 3) % 330;
            ws.set_value(row, 1, CellValue{"Task " + std::to_string(i + 1)});
            ws.set_cell(row, 3, CellValue{day(start)}, date_fmt);
            ws.set_cell(row, 4, CellValue{day(start + (i % 5 == 0 ? 0 : 20))}, date_fmt);
            ws.set_value(row, 5, CellValue{(i % 10) / 10.0});
            if (i % 4 == 0) {
                ws.set_cell(row, 6, CellValue{day(start - 5)}, date_fmt);
                ws.set_cell(row, 7, CellValue{day(start + 12)}, date_fmt);
            }
            const int lane = i % kLanes;
            ws.set_value(row, 8, CellValue{"Stream " + std::to_string(lane / 3) + ";Lane " + std::to_string(lane)});
            if (i % 5 == 0) ws.set_value(row, 9, CellValue{std::string("MS")});
            if (tags[i % 5][0]) ws.set_value(row, 10, CellValue{std::string(tags[i % 5])});
            ws.set_value(row, 11, CellValue{std::string(i % 7 == 0 ? "R" : i % 3 == 0 ? "Y" : "G")});
            if (i >= kLanes) {
                const char* kinds[] = {"FS", "SS", "FF"};
                ws.set_value(row, 13, CellValue{std::to_string(row - kLanes) + kinds[i % 3]});
            }
            if (i % 6 == 0) ws.set_value(row, 16, CellValue{std::string("Y")});
        }
    }
    const auto path = folder / "large_plan.xlsx";
    wb.save(path);
    return path;
}

void BM_GenerateLargeWorkbook(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / ("velvane_generate_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto workbook = write_workbook(folder);
    const tmpl::LocaleDates dates = tmpl::LocaleDates::fallback();
    generate::GenerateOptions options;
    options.dates = &dates;
    options.config_override = [](tmpl::Config c) {
        c.show_legend = true;
        return c;
    };
    for (auto _ : state) {
        std::string error;
        generate::generate_roadmap(
            workbook, tmpl::ViewMode::Monthly, [](const std::string&) {},
            [](const std::filesystem::path&, const std::vector<std::string>&) {},
            [&](const std::string& m) { error = m; }, options);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_GenerateLargeWorkbook)->Unit(benchmark::kMillisecond);

}  // namespace
