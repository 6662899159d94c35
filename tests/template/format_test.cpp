/*
 * Checks the text rules for sheets and rows: how a roadmap name becomes a permitted and unused
 * sheet name, which sheets are passed over, which row markers count, and how dependency texts are
 * read and written. Most tests run a list of inputs through one function. SheetNamer is different,
 * as it remembers the names it has given out, so the order of the take calls decides the expected
 * suffixes. The last test compares the layout tables with each other.
 */
#include "template/format.h"
#include "template/text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velvane::tmpl {
namespace format_test {

TEST(SheetNames, SanitisedNames) {
    // Forbidden characters each become a hyphen, then blanks and apostrophes at the ends go, and a
    // name with nothing left becomes Roadmap. Only the first leading underscore is replaced, which
    // is enough, since is_skipped_sheet passes over names that begin with one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Plan: Q1/Q2 [beta]", "Plan- Q1-Q2 -beta-"},
        {"a\\b?c*d", "a-b-c-d"},
        {"  Roadmap 2025  ", "Roadmap 2025"},
        {"", "Roadmap"},
        {"   ", "Roadmap"},
        {"''", "Roadmap"},
        {"'Quoted'", "Quoted"},
        {" 'x' ", "x"},
        {"_Hidden", "-Hidden"},
        {"__x", "-_x"},
        // Cut to 31 characters, then blanks at the end go again.
        {"123456789012345678901234567890 tail", "123456789012345678901234567890"},
        {std::string(40, 'x'), std::string(31, 'x')},
        // An apostrophe left at the end by the cut goes too.
        {std::string(30, 'x') + "'yz", std::string(30, 'x')},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(sanitise_sheet_name(name), expected) << name;
}

TEST(SheetNames, LengthCountsUtf16UnitsAndNeverSplitsACharacter) {
    // U+1F600 takes two UTF-16 units; 30 letters and one emoji need 32.
    const std::string emoji = "\xF0\x9F\x98\x80";
    const std::string name = std::string(30, 'a') + emoji;
    // A cut at 31 units would fall between the two halves of the emoji, so it goes whole and 30
    // units remain.
    EXPECT_EQ(sanitise_sheet_name(name), std::string(30, 'a'));
    const std::string umlauts = "\xC3\xA4";  // one unit, two bytes
    std::string long_umlauts;
    for (int i = 0; i < 40; ++i) long_umlauts += umlauts;
    // Forty units are cut to 31, which take 62 bytes: the limit holds for units, not bytes.
    EXPECT_EQ(utf16_length(sanitise_sheet_name(long_umlauts)), 31u);
    EXPECT_EQ(sanitise_sheet_name(long_umlauts).size(), 62u);
}

TEST(SheetNames, TakenNamesGetSuffixes) {
    SheetNamer namer;
    // A new namer already counts Config as taken, so even the first call gets a suffix.
    EXPECT_EQ(namer.take("Config"), "Config_2");
    // Names are compared without regard to case but keep the case they were given in. config_2
    // would clash with Config_2, hence 3.
    EXPECT_EQ(namer.take("config"), "config_3");
    EXPECT_EQ(namer.take("Plan"), "Plan");
    EXPECT_EQ(namer.take("PLAN"), "PLAN_2");
    // Sheets the generation passes over, and History, are never used for a roadmap.
    EXPECT_EQ(namer.take("Data"), "Data_2");
    EXPECT_EQ(namer.take("Watch Points"), "Watch Points_2");
    EXPECT_EQ(namer.take("History"), "History_2");
    // The name is sanitised before it is looked up, and -Config is free.
    EXPECT_EQ(namer.take("_Config"), "-Config");

    const std::string first = std::string(31, 'R');
    EXPECT_EQ(namer.take(first + " one"), first);
    // The suffix has to fit into the 31 units as well, so the base is cut to 29 letters before the
    // two characters of _2.
    EXPECT_EQ(namer.take(first + " two"), std::string(29, 'R') + "_2");
    // A blank at the cut stays in front of the suffix.
    const std::string spaced = std::string(28, 'S') + " SS";
    EXPECT_EQ(namer.take(spaced), spaced);
    EXPECT_EQ(namer.take(spaced), std::string(28, 'S') + " _2");
}

TEST(SheetNames, ExistingSheetsAreTaken) {
    // A taken Beta_2 does not block Beta itself; the second Beta then has to step over _2 and gets
    // _3.
    SheetNamer namer({"Config", "Alpha", "Beta_2"});
    EXPECT_EQ(namer.take("alpha"), "alpha_2");
    EXPECT_EQ(namer.take("Beta"), "Beta");
    EXPECT_EQ(namer.take("Beta"), "Beta_3");
    // Lower-casing reaches letters beyond ASCII.
    SheetNamer accented({"\xC3\x84pfel"});  // Äpfel
    EXPECT_EQ(accented.take("\xC3\xA4pfel"), "\xC3\xA4pfel_2");
}

TEST(SkippedSheets, NamesGenerationPassesOver) {
    for (const char* name : {"Config", "CONFIG", "watch points", "Risks", "Decisions", "DATA", "Instructions",
                             "Issues", "_anything"}) {
        EXPECT_TRUE(is_skipped_sheet(name)) << name;
    }
    // Blanks are not trimmed here, so " Config" is an ordinary sheet. History is not skipped
    // either, although SheetNamer keeps roadmaps from using that name.
    for (const char* name : {"Plan", " Config", "Data2", "-x", "History"}) EXPECT_FALSE(is_skipped_sheet(name)) << name;
}

TEST(ConfigSheet, FoundByNameInAnyCaseFirstWins) {
    // The result is an index from zero. CONFIG at 1 wins over the exact spelling at 2 because it
    // comes first.
    EXPECT_EQ(find_config_sheet({"Data", "CONFIG", "Config"}), 1u);
    EXPECT_EQ(find_config_sheet({"config"}), 0u);
    EXPECT_EQ(find_config_sheet({" Config", "Config "}), std::nullopt);
    EXPECT_EQ(find_config_sheet({}), std::nullopt);
}

TEST(RowMarkers, TitleMarkerAndHiddenPrefixes) {
    EXPECT_TRUE(is_title_marker("Roadmap Title"));
    EXPECT_TRUE(is_title_marker("  ROADMAP TITLE "));
    EXPECT_FALSE(is_title_marker("Roadmap Title 2"));
    EXPECT_FALSE(is_title_marker(""));

    EXPECT_TRUE(is_hidden_task_name("_DELETED_ Design review"));
    EXPECT_TRUE(is_hidden_task_name("_REMOVED_x"));
    EXPECT_TRUE(is_hidden_task_name("_INACTIVE_"));
    // Unlike the title marker, the prefix must stand at the very start, in capitals and with its
    // closing underscore.
    EXPECT_FALSE(is_hidden_task_name(" _DELETED_ Design review"));
    EXPECT_FALSE(is_hidden_task_name("_deleted_ Design review"));
    EXPECT_FALSE(is_hidden_task_name("_DELETED"));
}

TEST(DependencyText, ReadsKnownLinksAndPassesOverTheRest) {
    using L = DependencyLink;
    // A number without letters means FS. 5SF and x are dropped without affecting their neighbours.
    EXPECT_EQ(parse_dependency_text(" 3, 7ss ,12FF,5SF,x"),
              (std::vector<L>{{3, LinkType::FS}, {7, LinkType::SS}, {12, LinkType::FF}}));
    EXPECT_EQ(parse_dependency_text("3FS,,4fs, 10 "),
              (std::vector<L>{{3, LinkType::FS}, {4, LinkType::FS}, {10, LinkType::FS}}));
    EXPECT_TRUE(parse_dependency_text("").empty());
    // A blank between number and letters, a sign or a decimal point makes an entry unreadable.
    EXPECT_TRUE(parse_dependency_text("FS,3 FS,-3,3.0").empty());
    EXPECT_EQ(format_dependency_text({{3, LinkType::FS}, {7, LinkType::SS}}), "3FS,7SS");
    EXPECT_EQ(parse_dependency_text(format_dependency_text({{3, LinkType::FF}, {9, LinkType::FS}})),
              (std::vector<L>{{3, LinkType::FF}, {9, LinkType::FS}}));
}

TEST(Layout, ConfigTablesAgree) {
    // Labels and values stand in the same rows, and every list cell is a settings row.
    ASSERT_EQ(CONFIG_LABELS.size(), CONFIG_DEFAULTS.size());
    for (std::size_t i = 0; i < CONFIG_LABELS.size(); ++i) EXPECT_EQ(CONFIG_LABELS[i].row, CONFIG_DEFAULTS[i].row);
    for (int row : YES_NO_CELLS) {
        const auto it = std::find_if(CONFIG_DEFAULTS.begin(), CONFIG_DEFAULTS.end(),
                                     [&](const ConfigDefault& d) { return d.row == row; });
        // The iterator is dereferenced next, which must not happen at the end position.
        ASSERT_NE(it, CONFIG_DEFAULTS.end()) << row;
        const auto* value = std::get_if<std::string_view>(&it->value);
        ASSERT_NE(value, nullptr) << row;
        EXPECT_TRUE(*value == "Yes" || *value == "No") << row;
    }
    // The column constants count from 1 and the table from 0.
    EXPECT_EQ(kHeaders[col::uid - 1].header, "UID");
    EXPECT_EQ(kHeaders[col::group_row - 1].letter, "N");
}

}  // namespace format_test
}  // namespace velvane::tmpl
