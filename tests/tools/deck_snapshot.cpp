// Generates the decks of one workbook in fixed settings, for comparing the output of
// two versions of the code part by part (scripts/compare-decks.sh drives it).
//
// Usage: velvane_deck_snapshot WORKBOOK OUT_DIR [VARIANT...]
// Writes OUT_DIR/<variant>/<workbook name>.pptx for every variant of
// support/deck_variants.h, or for the variants named. The whole-process benchmark
// (bench/whole-process.sh) times it too.

#include "support/deck_variants.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using velvane::test::DeckVariant;
    if (argc < 3) {
        std::cerr << "usage: " << argv[0] << " WORKBOOK OUT_DIR [VARIANT...]\n";
        return 2;
    }
    const std::filesystem::path workbook = argv[1];
    const std::filesystem::path out_dir = argv[2];
    const std::vector<DeckVariant>& variants = velvane::test::deck_variants();
    const std::vector<std::string> chosen(argv + 3, argv + argc);
    for (const std::string& name : chosen) {
        if (std::none_of(variants.begin(), variants.end(), [&](const DeckVariant& v) { return v.name == name; })) {
            std::cerr << "unknown variant: " << name << '\n';
            return 2;
        }
    }
    int failures = 0;
    for (const DeckVariant& v : variants) {
        if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), v.name) == chosen.end()) continue;
        velvane::test::generate_variant(
            workbook, out_dir / v.name, v,
            [&](const std::filesystem::path& deck, const std::vector<std::string>& warnings) {
                std::cout << v.name << ": " << deck.string() << " (" << warnings.size() << " warnings)\n";
            },
            [&](const std::string& message) {
                std::cerr << v.name << ": " << message << '\n';
                ++failures;
            });
    }
    return failures == 0 ? 0 : 1;
}
