// A roadmap's pages drawn on the deck's workers give the deck, the warnings and the
// diagnostics of pages drawn one after another, whatever order the workers end in; what
// every page shows alike, drawn once for the roadmap and copied, gives the pages drawn
// each on its own.

#include "generate/generate.h"

#include "example_workbook.h"

#include "ooxml/package.h"

#include "support/paths.h"
#include "support/slide_probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

namespace velvane::generate {
namespace concurrent_pages_test {

struct Outcome {
    std::vector<std::string> warnings;
    std::vector<std::string> diagnostics;
    std::vector<std::string> errors;
    std::map<std::string, std::string> parts;  // the deck's, but for its time stamps
};

tmpl::LocaleDates& iso_dates() {
    static tmpl::LocaleDates dates = tmpl::LocaleDates::from_pattern("%Y-%m-%d");
    return dates;
}

Outcome run(const std::filesystem::path& workbook, GenerateOptions options, const Components& parts,
            tmpl::ViewMode view = tmpl::ViewMode::Monthly) {
    test::TempDir dir;
    const auto excel = dir / "plan.xlsx";
    std::filesystem::copy_file(workbook, excel);
    Outcome o;
    options.dates = &iso_dates();
    options.today = Date{std::chrono::year{2026}, std::chrono::month{3}, std::chrono::day{1}};
    options.on_diagnostic = [&](const std::string& line) { o.diagnostics.push_back(line); };
    generate_roadmap(
        excel, view, [](const std::string&) {},
        [&](const std::filesystem::path& deck, const std::vector<std::string>& warnings) {
            o.warnings = warnings;
            const ooxml::Package package = ooxml::Package::open(deck);
            for (const std::string& name : package.part_names())
                if (name != "docProps/core.xml") o.parts[name] = package.part(name);
        },
        [&](const std::string& m) { o.errors.push_back(m); }, options, parts);
    return o;
}

// The product's own parts with the pages drawn on the workers, and one after another.
std::pair<Components, Components> both_ways(Components parts) {
    parts.draws_pages_concurrently = true;
    Components one_by_one = parts;
    one_by_one.draws_pages_concurrently = false;
    return {parts, one_by_one};
}

TEST(ConcurrentPages, GiveTheDeckOfPagesDrawnOneAfterAnother) {
    struct Case {
        const char* what;
        tmpl::LegendPlacement placement;
        bool paginate;
    };
    for (const Case& c : {Case{"legend on every page", tmpl::LegendPlacement::Every, true},
                          Case{"legend on the first page", tmpl::LegendPlacement::First, true},
                          Case{"one page a roadmap", tmpl::LegendPlacement::EndAll, false}}) {
        GenerateOptions options;
        options.auto_paginate = c.paginate;
        options.config_override = [&](tmpl::Config config) {
            config.show_legend = true;
            config.legend_placement = c.placement;
            return config;
        };
        const auto [on_workers, one_by_one] = both_ways(Components::standard());
        const Outcome drawn = run(test::example_workbook(), options, on_workers);
        const Outcome expected = run(test::example_workbook(), options, one_by_one);
        ASSERT_TRUE(drawn.errors.empty()) << c.what << ": " << drawn.errors.front();
        ASSERT_TRUE(expected.errors.empty()) << c.what << ": " << expected.errors.front();
        EXPECT_GT(expected.parts.size(), 20u) << c.what;
        EXPECT_EQ(drawn.parts, expected.parts) << c.what;
        EXPECT_EQ(drawn.warnings, expected.warnings) << c.what;
    }
}

// Pages that end in reverse order still report in page order, and a page that fails
// stops the run with its own page and step.
TEST(ConcurrentPages, ReportInPageOrderAndFailWithTheirPage) {
    Components parts = Components::standard();
    parts.draw_swimlanes_page = [](ooxml::Slide& slide, const SwimlanePage& page, render::SheetReaderContext& ctx) {
        const std::string& lane = page.lane_subset.front().name;
        // The first page of a roadmap takes longest.
        std::this_thread::sleep_for(std::chrono::milliseconds(lane == "Lane 01" ? 80 : 5));
        ctx.add_diagnostic(page.sheet_name + ": " + lane);
        ctx.add_text_date_warning("page of " + lane);
        slide.add_text_box(0, 0, 100, 100).text_frame().set_text(lane);
        return 100.0;
    };
    const auto [on_workers, one_by_one] = both_ways(parts);
    const auto runs = test::fixture("generate/runs.xlsx");
    const Outcome drawn = run(runs, {}, on_workers);
    const Outcome expected = run(runs, {}, one_by_one);
    ASSERT_TRUE(drawn.errors.empty()) << drawn.errors.front();
    EXPECT_GE(expected.diagnostics.size(), 5u);
    EXPECT_EQ(drawn.diagnostics, expected.diagnostics);
    EXPECT_EQ(drawn.warnings, expected.warnings);
    EXPECT_EQ(drawn.parts, expected.parts);

    // Pages 2 and 3 of "Big" fail, the later possibly first: page 2 is reported.
    Components failing = on_workers;
    failing.draw_swimlanes_page = [](ooxml::Slide&, const SwimlanePage& page, render::SheetReaderContext&) -> double {
        const bool first = page.lane_subset.front().name == "Lane 01";
        std::this_thread::sleep_for(std::chrono::milliseconds(first ? 80 : 5));
        if (page.sheet_name == "Big" && !first) throw std::runtime_error("boom");
        return 100.0;
    };
    const Outcome broken = run(runs, {}, failing);
    ASSERT_EQ(broken.errors.size(), 1u);
    EXPECT_EQ(broken.errors[0],
              "boom\n\nWhere it happened:\n  sheet: \"Big\"\n  page: 2 of 3\n  step: drawing the swimlanes");
}

// Roadmaps are laid out while the pages of those before them are drawn: a roadmap that
// cannot be laid out stops the run with its own sheet and step, unless a page of a
// roadmap before it failed, which comes first.
TEST(ConcurrentPages, AFailingPageComesBeforeALaterRoadmapThatCannotBeLaidOut) {
    GenerateOptions options;
    options.config_override = [](tmpl::Config config) {
        config.show_legend = true;
        return config;
    };
    Components parts = Components::standard();
    parts.draws_pages_concurrently = true;
    parts.collect_legend_items = [](const LegendSource& source, render::SheetReaderContext&) {
        if (source.ws.name() == "Roadmap") throw std::runtime_error("no legend");
        return std::vector<render::LegendItem>{};
    };
    const auto runs = test::fixture("generate/runs.xlsx");
    const Outcome late = run(runs, options, parts);
    ASSERT_EQ(late.errors.size(), 1u);
    EXPECT_EQ(late.errors[0], "no legend\n\nWhere it happened:\n  sheet: \"Roadmap\"\n  step: collecting the legend");

    // A page of "Big", the sheet before, fails too, slowly: it is reported.
    parts.draw_swimlanes_page = [](ooxml::Slide&, const SwimlanePage& page, render::SheetReaderContext&) -> double {
        if (page.sheet_name != "Big" || page.lane_subset.front().name == "Lane 01") return 100.0;
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        throw std::runtime_error("boom");
    };
    const Outcome early = run(runs, options, parts);
    ASSERT_EQ(early.errors.size(), 1u);
    EXPECT_EQ(early.errors[0],
              "boom\n\nWhere it happened:\n  sheet: \"Big\"\n  page: 2 of 3\n  step: drawing the swimlanes");
}

// The significant-date markers are drawn once for a roadmap and copied onto each page:
// every page holds them where drawing them on the page puts them, in the same place
// among its shapes, with the same ids and names.
TEST(ConcurrentPages, CopySignificantDatesAsIfDrawnOnEachPage) {
    Components drawn_per_page = Components::standard();
    drawn_per_page.draw_swimlanes_page = [standard = drawn_per_page.draw_swimlanes_page](
                                             ooxml::Slide& slide, const SwimlanePage& page,
                                             render::SheetReaderContext& ctx) {
        SwimlanePage own = page;
        own.sig_dates = nullptr;
        return standard(slide, own, ctx);
    };
    const auto workbook = test::fixture("generate/sig_dates.xlsx");
    for (const tmpl::ViewMode view : {tmpl::ViewMode::Monthly, tmpl::ViewMode::Weekly}) {
        const Outcome copied = run(workbook, {}, Components::standard(), view);
        const Outcome expected = run(workbook, {}, drawn_per_page, view);
        ASSERT_TRUE(copied.errors.empty()) << copied.errors.front();
        ASSERT_TRUE(expected.errors.empty()) << expected.errors.front();
        EXPECT_EQ(copied.parts, expected.parts) << static_cast<int>(view);
        EXPECT_EQ(copied.warnings, expected.warnings) << static_cast<int>(view);
        EXPECT_EQ(copied.diagnostics, expected.diagnostics) << static_cast<int>(view);

        // Not a vacuous likeness: three pages, each with the three markers.
        int pages = 0;
        for (int n = 1; copied.parts.contains("ppt/slides/slide" + std::to_string(n) + ".xml"); ++n) {
            const ooxml::SlideView slide(copied.parts.at("ppt/slides/slide" + std::to_string(n) + ".xml"));
            std::vector<std::string> markers;  // each marker's name, its date after it
            for (const ooxml::ShapeView& s : slide.shapes())
                for (const char* name : {"Kick-off", "Review", "Launch"})
                    if (s.text().starts_with(name)) markers.push_back(name);
            EXPECT_EQ(markers, (std::vector<std::string>{"Kick-off", "Review", "Launch"})) << "slide " << n;
            ++pages;
        }
        EXPECT_EQ(pages, 3);
    }
}

}  // namespace concurrent_pages_test
}  // namespace velvane::generate
