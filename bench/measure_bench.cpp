// Label measuring as slide drawing does it: one measurement per task label.
#include "platform/freetype_measurer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using velvane::platform::FreeTypeMeasurer;
using velvane::platform::system_text_measurer;

const std::vector<std::string>& labels() {
    static const std::vector<std::string> all = {
        "Kick-off", "Requirements sign-off", "Design review (50%)", "Build: payments service",
        "Integration testing", "UAT \xE2\x80\x93 wave 2", "Go-live", "Hypercare & handover to operations",
    };
    return all;
}

// Faces already loaded: the steady state of a generation.
void BM_MeasureCachedLabel(benchmark::State& state) {
    const auto& measurer = system_text_measurer();
    const int size = static_cast<int>(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(measurer.text_width(labels()[i++ % labels().size()], size));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MeasureCachedLabel)->Arg(8)->Arg(11)->Arg(24);

// The first label at a size: finding the candidates once, then loading the face.
void BM_FirstLabelAtASize(benchmark::State& state) {
    const auto candidates = velvane::platform::system_font_candidates();
    for (auto _ : state) {
        FreeTypeMeasurer measurer(candidates);
        benchmark::DoNotOptimize(measurer.text_width(labels()[0], 11));
    }
}
BENCHMARK(BM_FirstLabelAtASize);

// Several drawing threads sharing the one measurer (and its lock).
void BM_MeasureSharedAcrossThreads(benchmark::State& state) {
    const auto& measurer = system_text_measurer();
    std::size_t i = static_cast<std::size_t>(state.thread_index());
    for (auto _ : state) {
        benchmark::DoNotOptimize(measurer.text_width(labels()[i++ % labels().size()], 11));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MeasureSharedAcrossThreads)->Threads(1)->Threads(4);

void BM_FindSystemFonts(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(velvane::platform::system_font_candidates());
}
BENCHMARK(BM_FindSystemFonts);

}  // namespace
