/*
 * Checks text and token helpers, the defaults of a roadmap row and the clearing of cached COM
 * wrapper folders. The value and row tests only compare results and touch no files. The cache
 * tests build a real folder tree under a temporary directory, hand its path over through a
 * callback, collect the reported lines through a sink, and then look at both the returned names
 * and what is left on disk.
 */
#include "msproject/roadmap_row.h"
#include "msproject/values.h"
#include "msproject/wrapper_cache.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace velvane::msproject {
namespace values_test {

using namespace std::chrono;

// The check is about shape and not meaning: "Wave 2 2025" passes because a word, a short number
// and a year look just like "January 15 2024".
TEST(ImporterValues, LooksLikeDate) {
    const std::vector<std::string> dates = {
        "2024-01-15",
        "2024-01-15 kick-off",
        "  1/15/2024",
        "15-1-24",
        "1/15/2024 08:30",
        "Mon 1/15",
        "January 15, 2024",
        "January 15 2024",
        "15 January 2024",
        "15.01.2024",
        "Wave 2 2025",
        "Release 2 2025",
        "2024-01-01;Tech",
        "\xE6\x9C\x88\xE6\x9B\x9C\xE6\x97\xA5 1/15",  // 月曜日 1/15: three word characters
        "\xD9\xA2\xD9\xA0\xD9\xA2\xD9\xA4-\xD9\xA0\xD9\xA1-\xD9\xA1\xD9\xA5",  // Arabic-Indic digits
        "M\xC3\xA4rz 5, 2024",                                    // März: letters beyond ASCII
        "5\xC2\xA0M\xC3\xA4rz\xE2\x80\x83" "2024",               // no-break and em spaces
        "Sprint_1 12 2024",
    };
    // Near misses, each close to a text above. "Mo 1/15" has two letters where "Mon 1/15" has
    // three, "Wave 123 2025" has a number too long for a day, and "Tech;2024-01-01" has its date
    // after other text, while "2024-01-01;Tech" starts with it.
    const std::vector<std::string> others = {
        "Q3 2025", "Sprint 12", "2025", "", "   ", "Tech;2024-01-01", "Tech", "2024/01/15", "1/2", "Mo 1/15",
        "\xE6\x9C\x88 1/15", "15 - 2024", "Wave 123 2025", "1.2.3",
    };
    for (const auto& t : dates) EXPECT_TRUE(looks_like_date(t)) << t;
    for (const auto& t : others) EXPECT_FALSE(looks_like_date(t)) << t;
}

TEST(ImporterValues, ValidTokensAndCellDates) {
    for (std::string_view t : {"roadmap", "swimlane", "child", "task", "milestone", "sd"}) EXPECT_TRUE(is_valid_token(t));
    for (std::string_view t : {"Roadmap", "lane", "", "ms"}) EXPECT_FALSE(is_valid_token(t)) << t;

    EXPECT_EQ(fmt_date(std::optional<Date>()), std::nullopt);
    // The outer parentheses keep the macro from splitting the braced value at its comma.
    EXPECT_EQ(fmt_date(std::optional<Date>(2024y / March / 15)), (ooxml::DateTime{2024y / March / 15, {}}));
    const ooxml::DateTime afternoon{2024y / March / 15, hours(14) + minutes(30)};
    // The time of day is dropped: 14:30 on 15 March comes back as the same day with a zero time.
    EXPECT_EQ(fmt_date(std::optional<ooxml::DateTime>(afternoon)), (ooxml::DateTime{2024y / March / 15, {}}));
}

TEST(RoadmapRows, DefaultsAndTheThreeStatesOfTheDependencyText) {
    RoadmapRow a, b;
    EXPECT_TRUE(a.active);
    EXPECT_EQ(a.pct_complete, 0.0);
    EXPECT_EQ(a.dep_str.state(), DepStr::State::unset);
    EXPECT_EQ(a.dep_str.text(), "");
    a.pred_uids.push_back({"4", "SS"});
    EXPECT_TRUE(b.pred_uids.empty()) << "every row has its own list";

    // Unset, none and an empty text are three different values, though value() gives nullopt for
    // both of the first two. Code that must tell those apart has to ask is_set() or state().
    EXPECT_NE(DepStr(), DepStr::none());
    EXPECT_NE(DepStr::none(), DepStr::of(""));
    EXPECT_EQ(DepStr::of("3FS").value(), "3FS");
    EXPECT_EQ(DepStr::of("").value(), "");
    EXPECT_EQ(DepStr::none().value(), std::nullopt);
    EXPECT_EQ(DepStr().value(), std::nullopt);
    EXPECT_TRUE(DepStr::none().is_set());
}

TEST(WrapperCache, ClearsOnlyTheTypeLibrarysEntries) {
    test::TempDir dir;
    const auto cache = dir / "gen_py";
    std::filesystem::create_directories(cache / "A7107640-94DF-1068-855E-00DD01075445x0x4x9" / "sub");
    { std::ofstream(cache / "A7107640-94DF-1068-855E-00DD01075445x0x4x9" / "sub" / "f.py") << "x"; }
    // The same library id in lower case, so the match has to ignore case.
    std::filesystem::create_directories(cache / "a7107640-94df-1068-855e-00dd01075445x0x4x8");
    // Another library's id, and below it a name with the right id but one letter in front: the id
    // must match from the start of the name, so both have to stay.
    std::filesystem::create_directories(cache / "00020813-0000-0000-C000-000000000046x0x1x9");
    { std::ofstream(cache / "xA7107640-94DF-1068-855E-00DD01075445") << "x"; }
    // A link among the entries is removed itself; what it points at stays.
    if (!test::can_make_symlinks(dir.path())) GTEST_SKIP() << "no symbolic links on this system";
    std::filesystem::create_directories(dir / "outside");
    { std::ofstream(dir / "outside" / "keep.txt") << "x"; }
    std::filesystem::create_directory_symlink(dir / "outside", cache / "A7107640-94DF-1068-855E-00DD01075445-link");

    std::vector<std::string> lines;
    auto cleared = clear_msp_gen_cache([&] { return std::optional(cache); },
                                       [&](std::string_view l) { lines.emplace_back(l); });
    // A directory is listed in no fixed order, so the names are sorted before the comparison.
    // Upper case "A" sorts before lower case "a", and "-" before "x".
    std::sort(cleared.begin(), cleared.end());
    const std::vector<std::string> expected = {"A7107640-94DF-1068-855E-00DD01075445-link",
                                               "A7107640-94DF-1068-855E-00DD01075445x0x4x9",
                                               "a7107640-94df-1068-855e-00dd01075445x0x4x8"};
    EXPECT_EQ(cleared, expected);
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_TRUE(std::find(lines.begin(), lines.end(),
                          "  Cleared corrupt COM cache: a7107640-94df-1068-855e-00dd01075445x0x4x8") != lines.end());
    EXPECT_TRUE(std::filesystem::exists(cache / "00020813-0000-0000-C000-000000000046x0x1x9"));
    EXPECT_TRUE(std::filesystem::exists(cache / "xA7107640-94DF-1068-855E-00DD01075445"));
    EXPECT_TRUE(std::filesystem::exists(dir / "outside" / "keep.txt"));
    EXPECT_FALSE(std::filesystem::exists(cache / "A7107640-94DF-1068-855E-00DD01075445x0x4x9"));
}

TEST(WrapperCache, GoesOnPastWhatCannotBeDeletedAndNeverThrows) {
    test::TempDir dir;
    const auto cache = dir / "gen_py";
    const auto locked = cache / "A7107640-94DF-1068-855E-00DD01075445x0x4x9";
    std::filesystem::create_directories(locked / "inner");
    { std::ofstream(locked / "inner" / "f.py") << "x"; }
    std::filesystem::create_directories(cache / "A7107640-94DF-1068-855E-00DD01075445x0x4x8");
    // Without write permission on this folder an ordinary user cannot remove the file in it, so
    // deleting the entry stops partway.
    std::filesystem::permissions(locked / "inner", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::vector<std::string> lines;
    const auto sink = [&](std::string_view l) { lines.emplace_back(l); };
    // Both entries are returned and reported, the locked one included. Only the other one is
    // checked to be gone, since whether the locked one goes depends on the rights of the user
    // running the test.
    EXPECT_EQ(clear_msp_gen_cache([&] { return std::optional(cache); }, sink).size(), 2u);
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(cache / "A7107640-94DF-1068-855E-00DD01075445x0x4x8"));

    lines.clear();
    // Having no cache folder, or a path that does not exist, is an ordinary case: nothing is
    // cleared and no line is written.
    EXPECT_TRUE(clear_msp_gen_cache(no_wrapper_cache(), sink).empty());
    EXPECT_TRUE(clear_msp_gen_cache([&] { return std::optional(dir / "absent"); }, sink).empty());
    EXPECT_TRUE(lines.empty());
    // The lookup itself may throw. The exception must not reach the caller, but becomes a warning
    // line with its text, and the result is empty.
    const auto failing = []() -> std::optional<std::filesystem::path> { throw std::runtime_error("no COM layer"); };
    EXPECT_TRUE(clear_msp_gen_cache(failing, sink).empty());
    EXPECT_EQ(lines, std::vector<std::string>{"  Cache clear warning: no COM layer"});
}

}  // namespace values_test
}  // namespace velvane::msproject
