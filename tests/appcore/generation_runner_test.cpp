/*
 * Tests the runner that carries out one generation at a time away from the UI thread, and the
 * standard generation that can be given to it. A run goes claim, start, then events posted through
 * a UiQueue, which the test serves with run_until until an end event arrives; wait then lets the
 * worker finish. Heard turns the events into strings, adding whether the runner was still busy, so
 * order and state are compared in one go. The last two tests draw the example workbook for real,
 * once by a direct call and once through a runner.
 */
#include "appcore/generation_runner.h"

#include "render/dependencies.h"
#include "render/swimlanes.h"

#include "support/paths.h"
#include "support/slide_probe.h"
#include "ui_queue.h"

#include <gtest/gtest.h>

#include <mutex>

namespace velvane::appcore {
namespace generation_runner_test {

// What the UI thread heard, in order.
struct Heard {
    std::vector<std::string> events;
    bool ended = false;
    // The callbacks refer to this object and to the runner, so both have to outlive the run; the
    // tests wait for the runner before either goes out of scope.
    RunEvents events_for(GenerationRunner& runner) {
        return {[this](const std::string& m) { events.push_back("progress " + m); },
                [this, &runner](const std::filesystem::path& deck, const std::vector<std::string>& warnings) {
                    // Asking busy() inside the callback pins down that the runner is already free
                    // when the end is announced, so a handler can claim the next run at once.
                    events.push_back("done " + deck.filename().string() + " " + std::to_string(warnings.size()) +
                                     (runner.busy() ? " busy" : " free"));
                    ended = true;
                },
                [this, &runner](const std::string& m) {
                    events.push_back("error " + m + (runner.busy() ? " busy" : " free"));
                    ended = true;
                }};
    }
};

TEST(GenerationRunner, OneGenerationAtATime) {
    UiQueue ui;
    std::mutex gate;
    // Locked before the start, so the generate function blocks after its first progress report.
    // That gives the test a steady stretch in which the run is surely unfinished.
    gate.lock();
    std::vector<GenerationRequest> seen;
    GenerationRunner runner(ui.poster(), [&](const GenerationRequest& request, const auto& progress, const auto& done,
                                             const auto&) {
        seen.push_back(request);
        progress("Opening Excel file\xE2\x80\xA6");
        std::lock_guard wait_for_test(gate);
        done(request.excel_path.parent_path() / "Plan.pptx", {"w1", "w2"});
        // Reported after the end, this must not reach the listener: the expected list stops at the
        // done event.
        progress("late");
    });
    ASSERT_TRUE(runner.claim());
    EXPECT_FALSE(runner.claim()) << "claimed while being prepared";
    GenerationRequest request;
    request.excel_path = "/plans/Plan.xlsx";
    request.view_mode = tmpl::ViewMode::Weekly;
    Heard heard;
    runner.start(request, heard.events_for(runner));
    EXPECT_TRUE(runner.busy());
    EXPECT_FALSE(runner.claim()) << "claimed while running";
    gate.unlock();
    ui.run_until([&] { return heard.ended; });
    EXPECT_EQ(heard.events,
              (std::vector<std::string>{"progress Opening Excel file\xE2\x80\xA6", "done Plan.pptx 2 free"}));
    // The end event can arrive while the generate function is still returning. Waiting for the
    // worker comes before reading `seen`, which that thread filled.
    runner.wait();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], request);
    EXPECT_TRUE(runner.claim()) << "free again after the run";
    runner.release();
    EXPECT_FALSE(runner.busy());
}

TEST(GenerationRunner, EveryRunEndsWithOneEvent) {
    struct Case {
        const char* what;
        GenerateFunction generate;
        std::string expected;
    };
    // The runner makes up for what a generate function leaves undone: the first end wins and a
    // second is dropped, a silent return becomes an error, and an exception becomes an error with
    // its what() text. Each expected string ends in "free", so the runner has let go in every
    // case.
    const std::vector<Case> cases = {
        {"error", [](const auto&, const auto&, const auto&, const auto& error) { error("No data sheets found in the workbook."); },
         "error No data sheets found in the workbook. free"},
        {"two ends", [](const auto&, const auto&, const auto& done, const auto& error) {
             done("/x/Plan.pptx", {});
             error("again");
         },
         "done Plan.pptx 0 free"},
        {"no end", [](const auto&, const auto&, const auto&, const auto&) {},
         "error The generation ended without saving a deck. free"},
        {"drawing parts not loaded yet", standard_generation(tmpl::LocaleDates::fallback(), [] {
             return static_cast<const generate::Components*>(nullptr);
         }),
         "error " + std::string(kComponentsNotLoadedText) + " free"},
        {"throws", [](const auto&, const auto&, const auto&, const auto&) { throw std::runtime_error("boom"); },
         "error boom free"},
    };
    for (const auto& row : cases) {
        UiQueue ui;
        GenerationRunner runner(ui.poster(), row.generate);
        Heard heard;
        ASSERT_TRUE(runner.claim());
        runner.start({}, heard.events_for(runner));
        ui.run_until([&] { return heard.ended; });
        runner.wait();
        EXPECT_EQ(heard.events, std::vector<std::string>{row.expected}) << row.what;
    }
}

// A copy of the example workbook in `dir`.
std::filesystem::path example_copy(const test::TempDir& dir) {
    // The deck is written beside its workbook under the same stem, so working on a copy keeps
    // output out of the examples folder. copy_file refuses an existing target, hence one copy per
    // directory.
    const auto workbook = dir / "roadmap_example.xlsx";
    std::filesystem::copy_file(std::filesystem::path(VELVANE_FIXTURES_DIR) / ".." / ".." / "examples" /
                                   "roadmap_example.xlsx",
                               workbook);
    return workbook;
}

// The dependency arrows refuse to draw: each is left out, and its line reaches the
// product's diagnostic sink rather than being dropped.
class RefusedArrows : public render::PageDrawers {
    class Refusing : public render::LinkDrawer {
        // The text thrown here comes back at the end of the warning line, as in "skipped: no
        // room".
        void finish_to_start(ooxml::Slide&, double, double, double, double, double, bool, bool) const override {
            throw std::runtime_error("no room");
        }
    };

public:
    std::vector<std::string> draw_dependencies(ooxml::Slide& slide, const render::TaskShapes& shapes,
                                               const ooxml::WorksheetReader& ws, bool critical) const override {
        return render::draw_dependencies(slide, shapes, ws, critical, Refusing());
    }
};

TEST(GenerationRunner, StandardGenerationPassesTheRunsDiagnosticLinesOn) {
    test::TempDir dir;
    const auto workbook = example_copy(dir);
    generate::Components parts = generate::Components::standard();
    // Just the swimlanes page is replaced, and it still calls the real drawing code, so the
    // refusing arrows are what sets this run apart from a standard one.
    parts.draw_swimlanes_page = [](ooxml::Slide& slide, const generate::SwimlanePage& page,
                                   render::SheetReaderContext& ctx) {
        return render::draw_swimlanes_page(slide, page.ws, page.config, page.layout, page.lane_subset, ctx, {},
                                           RefusedArrows());
    };
    std::vector<std::string> lines;
    std::optional<std::string> outcome;
    GenerationRequest request;
    request.excel_path = workbook;
    // Called directly, without a runner or queue. The generation has finished when the call
    // returns, so the locals captured by reference are still alive and can be read on the next
    // line.
    standard_generation(
        tmpl::LocaleDates::fallback(), [&parts] { return &parts; },
        [&lines](const std::string& line) { lines.push_back(line); })(
        request, [](const std::string&) {},
        [&](const std::filesystem::path& deck, const auto&) { outcome = deck.filename().string(); },
        [&](const std::string& message) { outcome = message; });
    EXPECT_EQ(outcome, "roadmap_example.pptx");
    // The loop below would pass on an empty list, so this proves that some arrows were refused.
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines)
        EXPECT_TRUE(line.starts_with("  Warning: FS dep ") && line.ends_with(" skipped: no room")) << line;
}

TEST(GenerationRunner, StandardGenerationDrawsTheExampleWithTheWindowValues) {
    test::TempDir dir;
    const auto workbook = example_copy(dir);
    UiQueue ui;
    GenerationRunner runner(ui.poster(), standard_generation(tmpl::LocaleDates::fallback()));
    GenerationRequest request;
    request.excel_path = workbook;
    request.ui.legend_enabled = true;
    request.ui.legend_label = "Other work";
    request.ui.legend_placement = "end_all";
    request.ui.config.cfg_asof_date = "today";
    Heard heard;
    ASSERT_TRUE(runner.claim());
    runner.start(request, heard.events_for(runner));
    ui.run_until([&] { return heard.ended; });
    runner.wait();
    ASSERT_FALSE(heard.events.empty());
    EXPECT_EQ(heard.events.back().rfind("done roadmap_example.pptx", 0), 0u) << heard.events.back();
    const auto deck = dir / "roadmap_example.pptx";
    ASSERT_TRUE(std::filesystem::exists(deck));
    // The legend as the options say: once, on a slide of its own after the three
    // roadmaps' pages, with the untagged rows under the label given.
    const auto slides = test::deck_slide_texts(deck);
    // Also keeps size() - 1 from wrapping round on an empty deck. Slides are counted from zero, so
    // with four of them the legend must be on {3} alone.
    ASSERT_GE(slides.size(), 4u);
    const std::vector<std::size_t> last{slides.size() - 1};
    EXPECT_EQ(test::slides_holding(deck, "Legend"), last) << "the legend at the end of the presentation only";
    EXPECT_EQ(test::slides_holding(deck, "Other work"), last) << "the label given";
    EXPECT_TRUE(test::slides_holding(deck, "General").empty()) << "not the default label";
}

}  // namespace generation_runner_test
}  // namespace velvane::appcore
