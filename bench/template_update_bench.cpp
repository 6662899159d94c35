// Refreshing a template from a plan of 5,000 tasks (about 4,100 rows), and of 6,100 tasks
// (about 5,000 rows), the plans made once by tests/fixtures/msproject/make_big_plan.py:
// the template is written from the plan,
// then each run updates a fresh copy of it from the same roadmaps with a tenth of the
// rows rescheduled, every fiftieth dropped (marked removed) and one new row a roadmap;
// with the process's peak memory. The update reads the workbook, rewrites every row
// and saves it once.
#include "msproject/derivation.h"
#include "msproject/field_ids.h"
#include "msproject/template_updater.h"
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

void BM_UpdateTemplate(benchmark::State& state) {
    const auto dates = tmpl::LocaleDates::fallback();
    const msproject::WriterContext ctx{dates.excel_date_fmt(), {}};
    msproject::ParsedPlan plan = msproject::parse_xml(big_plan(static_cast<int>(state.range(0))), {}, dates);
    const msproject::FieldIdMap fields = msproject::build_field_id_map(plan.root(), {});
    msproject::Derivation derived =
        msproject::run_state_machine(plan.tasks, *msproject::field_id_for(fields, "Text1"),
                                     *msproject::field_id_for(fields, "Text2"), *msproject::field_id_for(fields, "Text3"));
    msproject::resolve_dependencies(derived.roadmaps);
    const auto dir = std::filesystem::temp_directory_path();
    const auto original = dir / "velvane-bench-update-original.xlsx";
    const auto work = dir / "velvane-bench-update.xlsx";
    msproject::write_excel(derived.roadmaps, original, ctx);

    msproject::UpdateInput input;
    input.template_path = work;
    std::size_t rows = 0, k = 0;
    for (const auto& task : plan.tasks) {
        if (!task.uid.empty()) input.all_task_uids.insert(task.uid);
    }
    for (const auto& roadmap : derived.roadmaps) {
        msproject::Roadmap changed{roadmap.name, {}};
        for (auto row : roadmap.rows) {
            ++rows;
            if (++k % 50 == 0) continue;
            if (k % 10 == 0 && row.start) row.start = std::chrono::sys_days(*row.start) + std::chrono::days(7);
            changed.rows.push_back(std::move(row));
        }
        msproject::RoadmapRow added;
        added.task_name = "Added in the plan";
        added.uid = "9" + std::to_string(900000 + k);
        changed.rows.push_back(added);
        input.roadmaps.push_back(std::move(changed));
    }
    const msproject::UpdateContext update_ctx{ctx, {}};
    msproject::ImportStats stats;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(original, work, std::filesystem::copy_options::overwrite_existing);
        state.ResumeTiming();
        stats = msproject::update_excel(input, update_ctx).first;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows));
    state.counters["template_rows"] = static_cast<double>(rows);
    state.counters["updated"] = stats.updated;
    state.counters["removed"] = stats.removed;
    state.counters["new"] = stats.new_;
    state.counters["xlsx_mb"] = static_cast<double>(std::filesystem::file_size(work)) / (1024.0 * 1024.0);
    state.counters["peak_rss_mb"] = peak_rss_mb();
    std::filesystem::remove(original);
    std::filesystem::remove(work);
}
BENCHMARK(BM_UpdateTemplate)->Arg(5'000)->Arg(6'100)->Unit(benchmark::kMillisecond);

}  // namespace
