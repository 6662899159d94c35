#include "platform/freetype_measurer.h"

#include "support/paths.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fontconfig/fontconfig.h>
#endif

#include <cstdlib>
#include <fstream>
#include <thread>

namespace velvane::platform {
namespace freetype_measurer_test {

namespace fs = std::filesystem;

// A font file of this machine whose name holds `name_part`, as the system list finds it.
fs::path system_font(const std::string& name_part) {
    for (const FontCandidate& c : system_font_candidates()) {
        if (c.path.filename().string().find(name_part) != std::string::npos) return c.path;
    }
    ADD_FAILURE() << "no system font file named like " << name_part;
    return {};
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

TEST(SystemFonts, CalibriComesFromCarlitoThenTheFallbacksFollow) {
    const auto candidates = system_font_candidates();
    ASSERT_GE(candidates.size(), 3u);
    EXPECT_EQ(candidates[0].path.filename(), "Carlito-Regular.ttf");
    EXPECT_EQ(candidates[1].path.filename(), "LiberationSans-Regular.ttf");
    EXPECT_EQ(candidates[2].path.filename(), "DejaVuSans.ttf");
    for (const auto& c : candidates) {
        EXPECT_TRUE(fs::exists(c.path)) << c.path;
        EXPECT_EQ(c.face_index, 0);
    }
    FreeTypeMeasurer measurer;
    EXPECT_EQ(measurer.candidates().size(), candidates.size());
    // The product's measurer really measures with them.
    EXPECT_TRUE(system_text_measurer().text_width("Design review", 11).has_value());
}

#ifndef _WIN32
// fontconfig's choice; Windows has a fixed font folder instead.
TEST(SystemFonts, AnotherFamilyStandingInForCalibriIsNotTaken) {
    // A fontconfig that knows only DejaVu answers every family with DejaVu Sans.
    test::TempDir dir;
    write_file(dir / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                   "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                                   "  <cachedir>" + (dir / "cache").string() + "</cachedir>\n"
                                   "</fontconfig>\n");
    const char* old = std::getenv("FONTCONFIG_FILE");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
    FcInitReinitialize();
    const auto candidates = system_font_candidates();
    if (saved) ::setenv("FONTCONFIG_FILE", saved->c_str(), 1);
    else ::unsetenv("FONTCONFIG_FILE");
    FcInitReinitialize();

    // Liberation Sans comes from its Debian path instead.
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].path.filename(), "LiberationSans-Regular.ttf");
    EXPECT_EQ(candidates[1].path.filename(), "DejaVuSans.ttf");
}
#endif

TEST(FreeTypeWidths, GrowWithSizeAndFollowTheGlyphs) {
    const FreeTypeMeasurer carlito({{system_font("Carlito")}});
    const std::string label = "Design review (50%)";
    const double at8 = carlito.text_width(label, 8).value();
    const double at11 = carlito.text_width(label, 11).value();
    const double at100 = carlito.text_width(label, 100).value();
    EXPECT_GT(at8, 0.0);
    EXPECT_LT(at8, at11);
    // Unhinted metrics scale with the size.
    EXPECT_NEAR(at100 / 10.0, carlito.text_width(label, 10).value(), 0.01 * at100 / 10.0);
    // A plausible width for a Calibri-like face: about half an em per character.
    EXPECT_GT(at100, 0.35 * 100 * static_cast<double>(label.size()));
    EXPECT_LT(at100, 0.60 * 100 * static_cast<double>(label.size()));

    EXPECT_EQ(carlito.text_width("", 12), 0.0);
    // A space has no ink but takes its advance.
    EXPECT_GT(carlito.text_width(" ", 12).value(), 1.0);
    EXPECT_GT(carlito.text_width("abc  ", 12).value(), carlito.text_width("abc", 12).value());
    EXPECT_LT(carlito.text_width("iiii", 12).value(), carlito.text_width("WWWW", 12).value());
}

TEST(FreeTypeWidths, DecodeUtf8AndMeasureTheWidestLine) {
    const FreeTypeMeasurer carlito({{system_font("Carlito")}});
    // "é" is one glyph, not the two its bytes would make if read as Latin-1 ("Ã©").
    const double e_acute = carlito.text_width("\xC3\xA9", 100).value();
    EXPECT_NEAR(e_acute, carlito.text_width("e", 100).value(), 5.0);
    EXPECT_LT(e_acute, 0.6 * carlito.text_width("\xC3\x83\xC2\xA9", 100).value());
    // Malformed bytes are measured as replacement characters, never refused.
    const auto bad = carlito.text_width("ab\xFF\xC3", 12);
    ASSERT_TRUE(bad.has_value());
    EXPECT_GT(*bad, carlito.text_width("ab", 12).value());

    const double longest = carlito.text_width("Milestone reached", 12).value();
    for (const char* text : {"Go\nMilestone reached", "Milestone reached\r\nGo", "Go\rMilestone reached\n"}) {
        EXPECT_DOUBLE_EQ(carlito.text_width(text, 12).value(), longest) << text;
    }
}

TEST(FreeTypeWidths, ApplyTheKerningTableWhereTheFaceHasOne) {
    const FreeTypeMeasurer liberation({{system_font("LiberationSans-Regular")}});
    const double pair = liberation.text_width("AV", 100).value();
    const double apart = liberation.text_width("A", 100).value() + liberation.text_width("V", 100).value();
    EXPECT_LT(pair, apart - 1.0);
}

TEST(FreeTypeWidths, RefuseSizesOutsideWhatAFontCanBeLoadedAt) {
    const FreeTypeMeasurer carlito({{system_font("Carlito")}});
    for (int size : {0, -3, 0x10000}) EXPECT_FALSE(carlito.text_width("x", size).has_value()) << size;
    EXPECT_TRUE(carlito.text_width("x", 1).has_value());
}

TEST(FontFallback, TheFirstExistingCandidateDecides) {
    test::TempDir dir;
    const fs::path missing = dir / "missing.ttf";
    const fs::path broken = dir / "broken.ttf";
    write_file(broken, "this is not a font");
    const fs::path carlito = system_font("Carlito");
    const fs::path dejavu = system_font("DejaVuSans");
    const double dejavu_width = FreeTypeMeasurer({{dejavu}}).text_width("Kick-off", 12).value();

    struct Case {
        const char* name;
        std::vector<FontCandidate> candidates;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"missing file skipped", {{missing}, {dejavu}, {carlito}}, dejavu_width},
        {"no candidate exists", {{missing}, {dir / "also-missing.otf"}}, std::nullopt},
        {"no candidates at all", {}, std::nullopt},
        {"unloadable first file ends the search", {{missing}, {broken}, {dejavu}}, std::nullopt},
        {"a folder is no font either", {{dir.path()}, {dejavu}}, std::nullopt},
    };
    for (const Case& c : cases) {
        const FreeTypeMeasurer measurer(c.candidates);
        EXPECT_EQ(measurer.text_width("Kick-off", 12), c.expected) << c.name;
    }
}

TEST(FontFallback, EachSizeIsSettledOnceAndRemembered) {
    test::TempDir dir;
    const fs::path font = dir / "font.ttf";
    const FreeTypeMeasurer measurer({{font}});

    // No font at 12 yet: the size stays unavailable after the file appears...
    EXPECT_FALSE(measurer.text_width("Phase 1", 12).has_value());
    fs::copy_file(system_font("Carlito"), font);
    EXPECT_FALSE(measurer.text_width("Phase 1", 12).has_value());
    // ...while a size asked for the first time now finds it.
    const auto at14 = measurer.text_width("Phase 1", 14);
    ASSERT_TRUE(at14.has_value());

#ifndef _WIN32  // on Windows the loaded font's file is held open and cannot be replaced
    // A size once loaded keeps its font although the file is replaced by one that cannot load.
    fs::remove(font);
    write_file(font, "not a font any more");
    EXPECT_EQ(measurer.text_width("Phase 1", 14), at14);
    EXPECT_FALSE(measurer.text_width("Phase 1", 16).has_value());
#endif
}

TEST(FreeTypeThreads, ManyThreadsMeasureAtOnce) {
    const FreeTypeMeasurer measurer({{system_font("Carlito")}});
    const std::vector<std::string> labels = {"Build", "Integration testing", "Go-live \xE2\x9C\x93", "UAT (2 weeks)"};
    // Expected widths from a measurer of its own, so the one under test starts cold.
    const FreeTypeMeasurer reference({{system_font("Carlito")}});
    std::vector<std::vector<double>> expected;
    for (int size = 6; size < 18; ++size) {
        expected.emplace_back();
        for (const auto& label : labels) expected.back().push_back(reference.text_width(label, size).value());
    }

    constexpr int kThreads = 8;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                const int size = 6 + (t + round) % 12;
                const std::size_t which = static_cast<std::size_t>(round) % labels.size();
                const auto width = measurer.text_width(labels[which], size);
                if (width != expected[static_cast<std::size_t>(size - 6)][which]) ++mismatches[static_cast<std::size_t>(t)];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[static_cast<std::size_t>(t)], 0) << "thread " << t;
}

}  // namespace freetype_measurer_test
}  // namespace velvane::platform
