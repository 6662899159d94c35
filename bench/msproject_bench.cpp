// A Microsoft Project XML plan of 10,000 tasks shaped as Project writes it (made once
// by tests/fixtures/msproject/make_big_plan.py): reading it, and turning it into a new
// template workbook (read, derive, resolve, write, save); with the process's peak memory.
#include "msproject/derivation.h"
#include "msproject/field_ids.h"
#include "msproject/template_writer.h"
#include "msproject/xml_reader.h"

#include "plan_bench_support.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

using namespace velvane;

using bench::big_plan;
using bench::peak_rss_mb;

void BM_ReadPlan(benchmark::State& state) {
    const auto path = big_plan(static_cast<int>(state.range(0)));
    const auto dates = tmpl::LocaleDates::fallback();
    std::size_t tasks = 0;
    for (auto _ : state) {
        msproject::ParsedPlan plan = msproject::parse_xml(path, {}, dates);
        tasks = plan.tasks.size();
        benchmark::DoNotOptimize(plan.tasks.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tasks));
    state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    state.counters["peak_rss_mb"] = peak_rss_mb();
}
BENCHMARK(BM_ReadPlan)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_PlanToTemplate(benchmark::State& state) {
    const auto path = big_plan(static_cast<int>(state.range(0)));
    const auto out = std::filesystem::temp_directory_path() / "velvane-bench-template.xlsx";
    const auto dates = tmpl::LocaleDates::fallback();
    const msproject::WriterContext ctx{dates.excel_date_fmt(), {}};
    std::size_t rows = 0;
    for (auto _ : state) {
        msproject::ParsedPlan plan = msproject::parse_xml(path, {}, dates);
        const msproject::FieldIdMap fields = msproject::build_field_id_map(plan.root(), {});
        msproject::Derivation derived =
            msproject::run_state_machine(plan.tasks, *msproject::field_id_for(fields, "Text1"),
                                         *msproject::field_id_for(fields, "Text2"), *msproject::field_id_for(fields, "Text3"));
        msproject::resolve_dependencies(derived.roadmaps);
        msproject::write_excel(derived.roadmaps, out, ctx);
        rows = 0;
        for (const auto& r : derived.roadmaps) rows += r.rows.size();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows));
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["xlsx_mb"] = static_cast<double>(std::filesystem::file_size(out)) / (1024.0 * 1024.0);
    state.counters["peak_rss_mb"] = peak_rss_mb();
    std::filesystem::remove(out);
}
BENCHMARK(BM_PlanToTemplate)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
