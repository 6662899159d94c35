// The view, legend placement and row flag words, parsed where they enter.

#include "template/kinds.h"

#include "support/kinds_print.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velvane::tmpl {
namespace kinds_test {

// These words are matched without trimming or case folding, unlike the row flag in the test below.
TEST(Kinds, ViewAndPlacementWordsAreTakenExactlyAsWritten) {
    struct ViewCase {
        std::string text;
        std::optional<ViewMode> mode;
    };
    const std::vector<ViewCase> views = {{"monthly", ViewMode::Monthly}, {"weekly", ViewMode::Weekly},
                                         {"Weekly", std::nullopt},       {" weekly", std::nullopt},
                                         {"", std::nullopt},             {"quarterly", std::nullopt}};
    for (const auto& c : views) {
        EXPECT_EQ(parse_view_mode(c.text), c.mode) << '"' << c.text << '"';
        // An accepted word must be written back letter for letter. A refused one has no mode, and
        // the empty optional must not be dereferenced.
        if (c.mode) EXPECT_EQ(to_string(*c.mode), c.text) << "written back";
    }

    struct PlacementCase {
        std::string text;
        std::optional<LegendPlacement> placement;
    };
    // The underscore belongs to the word, so end-all is refused.
    const std::vector<PlacementCase> placements = {
        {"first", LegendPlacement::First},           {"every", LegendPlacement::Every},
        {"end_roadmap", LegendPlacement::EndRoadmap}, {"end_all", LegendPlacement::EndAll},
        {"First", std::nullopt},                     {"", std::nullopt},
        {"end-all", std::nullopt}};
    for (const auto& c : placements) {
        EXPECT_EQ(parse_legend_placement(c.text), c.placement) << '"' << c.text << '"';
        if (c.placement) EXPECT_EQ(to_string(*c.placement), c.text) << "written back";
    }
}

// There is no failure result here: an empty or unknown flag gives Task.
TEST(Kinds, RowFlagInAnyLetterCaseWithBlanksAround) {
    struct Case {
        std::string flag;
        RowKind kind;
    };
    // Outer blanks are dropped but an inner one is not, so "M S" is no milestone. Unicode
    // upper-casing turns the long s into S, so folding that way would wrongly read the last flag
    // as SD. Its literal is split because d is a hex digit and would otherwise be taken into the
    // escape.
    const std::vector<Case> cases = {
        {"MS", RowKind::Milestone},     {" ms ", RowKind::Milestone},  {"mS", RowKind::Milestone},
        {"SD", RowKind::SignificantDate}, {"\tsd", RowKind::SignificantDate},
        {"", RowKind::Task},            {"Milestone", RowKind::Task},  {"M S", RowKind::Task},
        {"\xC5\xBF" "d", RowKind::Task},  // a long s is no s
    };
    for (const auto& c : cases) EXPECT_EQ(parse_row_kind(c.flag), c.kind) << '"' << c.flag << '"';
}

}  // namespace kinds_test
}  // namespace velvane::tmpl
