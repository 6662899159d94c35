#include "ooxml/presentation.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace velvane::ooxml;

// A roadmap-sized deck: 40 slides of 500 shapes each, every shape filled, outlined and
// most of them labelled, the way the drawing code builds them.
Presentation build_deck() {
    Presentation deck;
    constexpr Emu pt = 12700;
    for (int s = 0; s < 40; ++s) {
        Slide& slide = deck.add_slide();
        for (int i = 0; i < 500; ++i) {
            const Emu x = (i % 25) * 38 * pt;
            const Emu y = (i / 25) * 26 * pt;
            switch (i % 5) {
                case 0: {
                    Shape bar = slide.add_auto_shape(AutoShapeType::RoundedRectangle, x, y, 36 * pt, 10 * pt);
                    bar.set_fill({47, 108, 160});
                    bar.set_line({0, 0, 0}, pt / 2);
                    break;
                }
                case 1: {
                    Shape box = slide.add_text_box(x, y + 10 * pt, 36 * pt, 12 * pt);
                    TextRun run = box.text_frame().paragraphs().front().add_run("Task " + std::to_string(i));
                    run.set_size(8);
                    run.set_color({0, 0, 0});
                    break;
                }
                case 2: {
                    Shape d = slide.add_auto_shape(AutoShapeType::Diamond, x, y, 10 * pt, 10 * pt);
                    d.set_fill({227, 178, 60});
                    d.set_no_line();
                    break;
                }
                case 3: {
                    Shape c = slide.add_connector(x, y, x + 30 * pt, y + 20 * pt);
                    c.set_line({255, 0, 0}, pt);
                    c.set_line_ends(LineEnd::None, LineEnd::Triangle);
                    break;
                }
                default: {
                    Shape band = slide.add_auto_shape(AutoShapeType::Rectangle, x, y, 36 * pt, 24 * pt);
                    band.set_fill({232, 236, 242});
                    band.set_no_line();
                    band.move_to_back();
                    break;
                }
            }
        }
        slide.get_or_add_relationship("http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink",
                                      "about:blank");
    }
    return deck;
}

void BM_BuildDeck(benchmark::State& state) {
    for (auto _ : state) {
        Presentation deck = build_deck();
        benchmark::DoNotOptimize(deck.slide_count());
    }
}
BENCHMARK(BM_BuildDeck)->Unit(benchmark::kMillisecond);

void BM_BuildAndSaveDeck(benchmark::State& state) {
    const auto file = std::filesystem::temp_directory_path() / ("velvane-bench-" + std::to_string(::getpid()) + ".pptx");
    for (auto _ : state) {
        Presentation deck = build_deck();
        deck.save(file);
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_BuildAndSaveDeck)->Unit(benchmark::kMillisecond);

}  // namespace
