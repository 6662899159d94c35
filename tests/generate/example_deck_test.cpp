#include "generate/generate.h"

#include "ooxml/package.h"

#include "example_workbook.h"

#include "support/kinds_print.h"
#include "support/libreoffice.h"
#include "support/linux_tools.h"
#include "support/ooxml_validator.h"
#include "support/paths.h"
#include "support/slide_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace velvane::generate {
namespace example_deck_test {

int slide_count(const std::filesystem::path& deck) {
    const std::regex slide_part(R"(/?ppt/slides/slide\d+\.xml)");
    int n = 0;
    for (const auto& name : ooxml::Package::open(deck).part_names())
        if (std::regex_match(name, slide_part)) ++n;
    return n;
}

// The example workbook turned into a deck with every legend placement and both views:
// the deck is valid and LibreOffice opens it with one page per slide.
TEST(ExampleDeck, GeneratesAValidDeckThatOpensElsewhere) {
    struct Case {
        tmpl::ViewMode view;
        tmpl::LegendPlacement placement;
        bool paginate;
    };
    const std::vector<Case> cases = {{tmpl::ViewMode::Monthly, tmpl::LegendPlacement::First, true}, {tmpl::ViewMode::Weekly, tmpl::LegendPlacement::Every, true},
                                     {tmpl::ViewMode::Monthly, tmpl::LegendPlacement::EndAll, false}};
    const tmpl::LocaleDates dates = tmpl::LocaleDates::from_pattern("%d/%m/%Y");
    test::TempDir all;
    std::vector<std::filesystem::path> decks;  // each case's deck, named apart, for one LibreOffice run
    std::vector<int> slide_counts;
    for (const auto& c : cases) {
        const auto dir = all / ("case" + std::to_string(decks.size()));
        std::filesystem::create_directories(dir);
        const auto excel = dir / "roadmap_example.xlsx";
        std::filesystem::copy_file(test::example_workbook(), excel);
        GenerateOptions options;
        options.dates = &dates;
        options.auto_paginate = c.paginate;
        options.config_override = [&](tmpl::Config config) {
            config.show_legend = true;
            config.legend_placement = c.placement;
            return config;
        };
        std::optional<std::filesystem::path> deck;
        std::vector<std::string> warnings, errors, progress;
        generate_roadmap(
            excel, c.view, [&](const std::string& m) { progress.push_back(m); },
            [&](const std::filesystem::path& p, const std::vector<std::string>& w) {
                deck = p;
                warnings = w;
            },
            [&](const std::string& m) { errors.push_back(m); }, options);
        ASSERT_TRUE(errors.empty()) << c.view << " " << c.placement << ": " << errors.front();
        ASSERT_TRUE(deck);
        EXPECT_EQ(*deck, dir / "roadmap_example.pptx");
        EXPECT_EQ(progress.size(), 7u);  // opening, then two texts for each of the three roadmaps

        const auto problems = test::validate_deck(*deck);
        EXPECT_TRUE(problems.empty()) << test::describe(problems);

        const int slides = slide_count(*deck);
        EXPECT_GE(slides, 3);
        // The first roadmap's page: its rows, their dependency arrows and the lane stoplights.
        const auto slide_views = test::deck_slides(*deck);  // the shapes' views live as long as their slides'
        const std::vector<ooxml::ShapeView> first = slide_views.front().shapes();
        const auto has_text = [&](std::string_view text) {
            return std::any_of(first.begin(), first.end(), [&](const ooxml::ShapeView& s) { return s.text() == text; });
        };
        EXPECT_TRUE(has_text("PLATFORM ROADMAP 2026"));
        EXPECT_TRUE(has_text("Data model (80%)"));
        EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](const ooxml::ShapeView& s) { return s.is_connector(); }));
        if (c.placement != tmpl::LegendPlacement::Every) {  // room below the lanes: tmpl::LegendPlacement::First draws it there, tmpl::LegendPlacement::EndAll never
            EXPECT_EQ(has_text("Legend"), c.placement == tmpl::LegendPlacement::First);
        }
        decks.push_back(all / ("deck" + std::to_string(decks.size()) + ".pptx"));
        std::filesystem::copy_file(*deck, decks.back());
        slide_counts.push_back(slides);
    }
    VELVANE_NEEDS_LINUX_TOOLS();
    const auto pdfs = test::libreoffice_convert_all(decks, "pdf", all / "pdf");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(test::pdf_page_count(pdfs[i]), slide_counts[i]) << cases[i].view << " " << cases[i].placement;
    }
}

}  // namespace example_deck_test
}  // namespace velvane::generate
