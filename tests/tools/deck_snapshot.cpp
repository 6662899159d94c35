// Generates the decks of one workbook in fixed settings, for comparing the output of
// two versions of the code part by part (scripts/compare-decks.sh drives it).
//
// Usage: velvane_deck_snapshot WORKBOOK OUT_DIR [VARIANT...]
// Writes OUT_DIR/<variant>/<workbook name>.pptx for every variant below, or for the
// variants named; the run's date patterns and "today" are fixed so the decks depend on
// the code alone. The whole-process benchmark (bench/whole-process.sh) times it too.

#include "generate/generate.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace velvane;

struct Variant {
    std::string name;
    tmpl::ViewMode view = tmpl::ViewMode::Monthly;
    bool paginate = true;
    // Overrides laid over the workbook's Config; none keeps it as read.
    std::optional<tmpl::LegendPlacement> legend_placement;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: " << argv[0] << " WORKBOOK OUT_DIR [VARIANT...]\n";
        return 2;
    }
    const std::filesystem::path workbook = argv[1];
    const std::filesystem::path out_dir = argv[2];
    const std::vector<Variant> variants = {
        {"monthly", tmpl::ViewMode::Monthly, true, std::nullopt},
        {"weekly", tmpl::ViewMode::Weekly, true, std::nullopt},
        {"monthly-legend-every", tmpl::ViewMode::Monthly, true, tmpl::LegendPlacement::Every},
        {"weekly-legend-first", tmpl::ViewMode::Weekly, true, tmpl::LegendPlacement::First},
        {"monthly-legend-end_roadmap", tmpl::ViewMode::Monthly, true, tmpl::LegendPlacement::EndRoadmap},
        {"monthly-legend-end_all-one-page", tmpl::ViewMode::Monthly, false, tmpl::LegendPlacement::EndAll},
        {"weekly-legend-end_all", tmpl::ViewMode::Weekly, true, tmpl::LegendPlacement::EndAll},
    };
    const std::vector<std::string> chosen(argv + 3, argv + argc);
    for (const std::string& name : chosen) {
        if (std::none_of(variants.begin(), variants.end(), [&](const Variant& v) { return v.name == name; })) {
            std::cerr << "unknown variant: " << name << '\n';
            return 2;
        }
    }
    const tmpl::LocaleDates dates = tmpl::LocaleDates::from_pattern("%d/%m/%Y");
    int failures = 0;
    for (const Variant& v : variants) {
        if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), v.name) == chosen.end()) continue;
        const std::filesystem::path dir = out_dir / v.name;
        std::filesystem::create_directories(dir);
        const std::filesystem::path excel = dir / workbook.filename();
        std::filesystem::copy_file(workbook, excel, std::filesystem::copy_options::overwrite_existing);
        generate::GenerateOptions options;
        options.dates = &dates;
        options.today = generate::Date{std::chrono::year{2026}, std::chrono::month{6}, std::chrono::day{15}};
        options.auto_paginate = v.paginate;
        if (v.legend_placement) {
            options.config_override = [&](tmpl::Config config) {
                config.show_legend = true;
                config.legend_placement = *v.legend_placement;
                return config;
            };
        }
        generate::generate_roadmap(
            excel, v.view, [](const std::string&) {},
            [&](const std::filesystem::path& deck, const std::vector<std::string>& warnings) {
                std::cout << v.name << ": " << deck.string() << " (" << warnings.size() << " warnings)\n";
            },
            [&](const std::string& message) {
                std::cerr << v.name << ": " << message << '\n';
                ++failures;
            },
            options);
        std::filesystem::remove(excel);
    }
    return failures == 0 ? 0 : 1;
}
