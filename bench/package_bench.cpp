// A package gaining parts the way a large deck does: every slide a part of its own with
// its content type, and its relationships beside it. Adding them alone, and adding them
// and saving the zip, show what the content types cost against the whole save.
#include "ooxml/package.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace velvane::ooxml;

constexpr const char* kSlideType = "application/vnd.openxmlformats-officedocument.presentationml.slide+xml";

Package package_of(int slides) {
    Package pkg;
    pkg.set_default_content_type("rels", "application/vnd.openxmlformats-package.relationships+xml");
    pkg.set_default_content_type("xml", "application/xml");
    for (int i = 1; i <= slides; ++i) {
        const std::string n = std::to_string(i);
        pkg.set_part("ppt/slides/slide" + n + ".xml", "<p:sld n=\"" + n + "\"/>", kSlideType);
        pkg.set_part("ppt/slides/_rels/slide" + n + ".xml.rels", "<Relationships/>");
    }
    return pkg;
}

void BM_PackageGainsParts(benchmark::State& state) {
    const int slides = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Package pkg = package_of(slides);
        benchmark::DoNotOptimize(pkg);
    }
    state.SetItemsProcessed(state.iterations() * slides);
}
BENCHMARK(BM_PackageGainsParts)->Arg(500)->Arg(2'000)->Arg(16'000)->Unit(benchmark::kMillisecond);

void BM_PackageGainsPartsAndSaves(benchmark::State& state) {
    const int slides = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(package_of(slides).to_bytes());
    }
    state.SetItemsProcessed(state.iterations() * slides);
}
BENCHMARK(BM_PackageGainsPartsAndSaves)->Arg(500)->Arg(2'000)->Arg(16'000)->Unit(benchmark::kMillisecond);

}  // namespace
