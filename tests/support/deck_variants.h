#pragma once

// The fixed settings in which the example workbook (and the benchmark's plans) are turned
// into decks for comparing two versions of the code: both views and several legend
// placements, one date pattern and a fixed "today", so the decks depend on the code alone.
// The deck digest test and velvane_deck_snapshot (scripts/compare-decks.sh) share them.

#include "generate/generate.h"
#include "template/kinds.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velvane::test {

struct DeckVariant {
    std::string name;
    tmpl::ViewMode view = tmpl::ViewMode::Monthly;
    bool paginate = true;
    // Laid over the workbook's Config with the legend shown; none keeps the Config as read.
    std::optional<tmpl::LegendPlacement> legend_placement;
};

inline const std::vector<DeckVariant>& deck_variants() {
    using tmpl::LegendPlacement;
    using tmpl::ViewMode;
    static const std::vector<DeckVariant> variants = {
        {"monthly", ViewMode::Monthly, true, std::nullopt},
        {"weekly", ViewMode::Weekly, true, std::nullopt},
        {"monthly-legend-every", ViewMode::Monthly, true, LegendPlacement::Every},
        {"weekly-legend-first", ViewMode::Weekly, true, LegendPlacement::First},
        {"monthly-legend-end_roadmap", ViewMode::Monthly, true, LegendPlacement::EndRoadmap},
        {"monthly-legend-end_all-one-page", ViewMode::Monthly, false, LegendPlacement::EndAll},
        {"weekly-legend-end_all", ViewMode::Weekly, true, LegendPlacement::EndAll},
    };
    return variants;
}

// Generates the deck of a copy of `workbook` in `dir` (made when missing) in the variant's
// settings: `dir`/<workbook stem>.pptx. `on_done` and `on_error` are the generation's.
inline void generate_variant(const std::filesystem::path& workbook, const std::filesystem::path& dir,
                             const DeckVariant& variant, const generate::DoneCallback& on_done,
                             const generate::ErrorCallback& on_error) {
    static const tmpl::LocaleDates dates = tmpl::LocaleDates::from_pattern("%d/%m/%Y");
    std::filesystem::create_directories(dir);
    const std::filesystem::path excel = dir / workbook.filename();
    std::filesystem::copy_file(workbook, excel, std::filesystem::copy_options::overwrite_existing);
    generate::GenerateOptions options;
    options.dates = &dates;
    options.today = generate::Date{std::chrono::year{2026}, std::chrono::month{6}, std::chrono::day{15}};
    options.auto_paginate = variant.paginate;
    if (variant.legend_placement) {
        options.config_override = [placement = *variant.legend_placement](tmpl::Config config) {
            config.show_legend = true;
            config.legend_placement = placement;
            return config;
        };
    }
    generate::generate_roadmap(excel, variant.view, [](const std::string&) {}, on_done, on_error, options);
    std::filesystem::remove(excel);
}

}  // namespace velvane::test
