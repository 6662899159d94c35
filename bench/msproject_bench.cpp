// A Microsoft Project XML plan of 10,000 tasks shaped as Project writes it (made once
// by tests/fixtures/msproject/make_big_plan.py): reading it, and turning it into a new
// template workbook (read, derive, resolve, write, save); with the process's peak memory.
// Also a plan of many small roadmaps (each a tagged summary, a lane and one task), whose
// template holds a sheet a roadmap: its cost a roadmap must not grow with their count.
#include "msproject/derivation.h"
#include "msproject/field_ids.h"
#include "msproject/template_writer.h"
#include "msproject/xml_reader.h"

#include "plan_bench_support.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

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

// A new template from a plan, as the import makes it: read, derive, resolve, write,
// save. Returns the roadmaps written.
msproject::Roadmaps plan_to_template(const std::filesystem::path& plan_file, const std::filesystem::path& out,
                                     const tmpl::LocaleDates& dates, const msproject::WriterContext& ctx) {
    msproject::ParsedPlan plan = msproject::parse_xml(plan_file, {}, dates);
    const msproject::FieldIdMap fields = msproject::build_field_id_map(plan.root(), {});
    msproject::Derivation derived =
        msproject::run_state_machine(plan.tasks, *msproject::field_id_for(fields, "Text1"),
                                     *msproject::field_id_for(fields, "Text2"), *msproject::field_id_for(fields, "Text3"));
    msproject::resolve_dependencies(derived.roadmaps);
    msproject::write_excel(derived.roadmaps, out, ctx);
    return std::move(derived.roadmaps);
}

void BM_PlanToTemplate(benchmark::State& state) {
    const auto path = big_plan(static_cast<int>(state.range(0)));
    const auto out = std::filesystem::temp_directory_path() / "velvane-bench-template.xlsx";
    const auto dates = tmpl::LocaleDates::fallback();
    const msproject::WriterContext ctx{dates.excel_date_fmt(), {}};
    std::size_t rows = 0;
    for (auto _ : state) {
        const msproject::Roadmaps roadmaps = plan_to_template(path, out, dates, ctx);
        rows = 0;
        for (const auto& r : roadmaps) rows += r.rows.size();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows));
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["xlsx_mb"] = static_cast<double>(std::filesystem::file_size(out)) / (1024.0 * 1024.0);
    state.counters["peak_rss_mb"] = peak_rss_mb();
    std::filesystem::remove(out);
}
BENCHMARK(BM_PlanToTemplate)->Arg(10'000)->Unit(benchmark::kMillisecond);

// A plan of `roadmaps` roadmaps, each a summary tagged "Roadmap" holding a lane tagged
// "Swimlane" and one task tagged "Task", in the temporary folder; made the first time.
std::filesystem::path plan_of_roadmaps(int roadmaps) {
    const auto out =
        std::filesystem::temp_directory_path() / ("velvane-bench-roadmaps-" + std::to_string(roadmaps) + ".xml");
    if (std::filesystem::exists(out)) return out;
    const auto tagged = [](const std::string& value) {
        return "<ExtendedAttribute><FieldID>188743731</FieldID><Value>" + value + "</Value></ExtendedAttribute>";
    };
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                      R"(<Project xmlns="http://schemas.microsoft.com/project"><Name>roadmaps.xml</Name>)"
                      R"(<MinutesPerDay>480</MinutesPerDay><ExtendedAttributes>)"
                      R"(<ExtendedAttribute><FieldID>188743731</FieldID><FieldName>Text1</FieldName></ExtendedAttribute>)"
                      R"(<ExtendedAttribute><FieldID>188743734</FieldID><FieldName>Text2</FieldName></ExtendedAttribute>)"
                      R"(<ExtendedAttribute><FieldID>188743737</FieldID><FieldName>Text3</FieldName></ExtendedAttribute>)"
                      R"(</ExtendedAttributes><Tasks><Task><UID>0</UID><ID>0</ID><Name>Programme</Name>)"
                      R"(<OutlineLevel>0</OutlineLevel><Summary>1</Summary></Task>)";
    int uid = 0;
    for (int r = 1; r <= roadmaps; ++r) {
        const auto task = [&](const std::string& name, int level, const std::string& flag, bool summary) {
            ++uid;
            xml += "<Task><UID>" + std::to_string(uid) + "</UID><ID>" + std::to_string(uid) + "</ID><Name>" + name +
                   "</Name><Active>1</Active><OutlineLevel>" + std::to_string(level) +
                   "</OutlineLevel><Start>2026-01-05T08:00:00</Start><Finish>2026-02-06T17:00:00</Finish>"
                   "<Duration>PT200H0M0S</Duration><Summary>" + (summary ? "1" : "0") + "</Summary>" + tagged(flag) +
                   "</Task>";
        };
        task("Stream " + std::to_string(r), 1, "Roadmap", true);
        task("Lane", 2, "Swimlane", true);
        task("Task", 3, "Task", false);
    }
    xml += "</Tasks></Project>";
    std::ofstream(out.string() + ".tmp", std::ios::binary) << xml;
    std::filesystem::rename(out.string() + ".tmp", out);
    return out;
}

void BM_PlanOfRoadmapsToTemplate(benchmark::State& state) {
    const int roadmaps = static_cast<int>(state.range(0));
    const auto path = plan_of_roadmaps(roadmaps);
    const auto out = std::filesystem::temp_directory_path() / "velvane-bench-roadmaps-template.xlsx";
    const auto dates = tmpl::LocaleDates::fallback();
    const msproject::WriterContext ctx{dates.excel_date_fmt(), {}};
    std::size_t written = 0;
    for (auto _ : state) written = plan_to_template(path, out, dates, ctx).size();
    state.counters["roadmaps"] = static_cast<double>(written);
    state.counters["per_roadmap"] =
        benchmark::Counter(static_cast<double>(roadmaps), benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
    state.counters["peak_rss_mb"] = peak_rss_mb();
    std::filesystem::remove(out);
}
BENCHMARK(BM_PlanOfRoadmapsToTemplate)->Arg(1'000)->Arg(4'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

}  // namespace
