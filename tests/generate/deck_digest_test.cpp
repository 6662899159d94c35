// The example deck's shapes against a reviewed digest in tests/fixtures/example_deck_digest:
// one text file per variant of support/deck_variants.h (both views and the legend
// placements), each slide's shapes in tree order with their kind, name, box, fill, line
// and text. A drawing change that moves, recolours or rewords a shape of the example
// shows here line by line.
//
// When a drawing changes on purpose, rewrite the digest and review its diff before
// committing it:
//     VELVANE_UPDATE_DECK_DIGEST=1 ctest --test-dir build/release -R DeckDigest
// (or run velvane_generate_tests --gtest_filter='DeckDigest*' with the variable set).

#include "example_workbook.h"

#include "support/deck_variants.h"
#include "support/paths.h"
#include "support/slide_probe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velvane::generate {
namespace deck_digest_test {

std::filesystem::path digest_dir() { return std::filesystem::path(VELVANE_FIXTURES_DIR) / "example_deck_digest"; }

// A text on one line: quoted, with its line breaks and quotes escaped.
std::string one_line(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '"' || c == '\\') out += std::string("\\") + c;
        else out += c;
    }
    return out + "\"";
}

std::string fill_of(const ooxml::ShapeView& s) {
    if (const std::string hex = test::fill_hex(s); !hex.empty()) {
        const std::string alpha = test::fill_alpha(s);
        return alpha.empty() ? hex : hex + "@" + alpha;
    }
    if (test::no_fill(s)) return "none";
    if (const test::Pattern p = test::pattern(s); !p.preset.empty()) return p.preset + ":" + p.fg + "/" + p.bg;
    return "-";  // the theme's
}

std::string line_of(const ooxml::ShapeView& s) {
    if (!test::has_line(s)) return "-";
    if (test::line_hidden(s)) return "none";
    std::string out = test::line_hex(s);
    if (out.empty()) out = "-";
    if (const std::string d = test::dash(s); !d.empty()) out += " " + d;
    if (const test::LineEndProbe tail = test::tail_end(s); tail.present) out += " >" + tail.type;
    return out;
}

// One line a shape: kind, name, box in EMU (and flip or rotation), fill, line, text.
std::string shape_line(const ooxml::ShapeView& s) {
    std::ostringstream out;
    out << (s.is_connector() ? "connector" : s.is_text_box() ? "text box" : s.geometry()) << ' ' << one_line(s.name())
        << " at " << s.left() << ',' << s.top() << " size " << s.width() << 'x' << s.height();
    if (test::flipped_h(s)) out << " flipH";
    if (const std::string rot = test::rotation_attr(s); !rot.empty()) out << " rot " << rot;
    out << " fill " << fill_of(s) << " line " << line_of(s);
    if (const std::string text = s.text(); !text.empty()) out << ' ' << one_line(text);
    return out.str();
}

std::string digest_of(const std::filesystem::path& deck) {
    std::string out;
    int n = 0;
    for (const ooxml::SlideView& slide : test::deck_slides(deck)) {
        out += "slide " + std::to_string(++n) + "\n";
        for (const ooxml::ShapeView& s : slide.shapes()) out += "  " + shape_line(s) + "\n";
    }
    return out;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The lines that differ, by their line numbers in the file, the first few shown.
std::string differences(const std::vector<std::string>& want, const std::vector<std::string>& got) {
    std::string out;
    int shown = 0, count = 0;
    for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        const std::string* w = i < want.size() ? &want[i] : nullptr;
        const std::string* g = i < got.size() ? &got[i] : nullptr;
        if (w && g && *w == *g) continue;
        ++count;
        if (shown++ < 12) {
            out += "  line " + std::to_string(i + 1) + "\n    digest: " + (w ? *w : "(none)") +
                   "\n    deck:   " + (g ? *g : "(none)") + "\n";
        }
    }
    return std::to_string(count) + " lines differ (" + std::to_string(want.size()) + " in the digest, " +
           std::to_string(got.size()) + " from the deck)\n" + out;
}

constexpr const char* kHeader =
    "# The shapes of examples/roadmap_example.xlsx's deck in one variant, checked by the\n"
    "# DeckDigest test: each slide's shapes in tree order, as kind \"name\" at left,top size\n"
    "# width x height in EMU, fill and line (RRGGBB[@alpha], none, a pattern, - for the\n"
    "# theme's) and text. After a deliberate drawing change, rewrite with\n"
    "# VELVANE_UPDATE_DECK_DIGEST=1 ctest -R DeckDigest and review the diff.\n";

TEST(DeckDigest, TheExampleDeckMatchesItsReviewedDigest) {
    const char* const update_flag = std::getenv("VELVANE_UPDATE_DECK_DIGEST");
    const bool update = update_flag && *update_flag;
    test::TempDir dir;
    for (const test::DeckVariant& v : test::deck_variants()) {
        SCOPED_TRACE(v.name);
        std::optional<std::filesystem::path> deck;
        test::generate_variant(
            test::example_workbook(), dir / v.name, v,
            [&](const std::filesystem::path& p, const std::vector<std::string>&) { deck = p; },
            [&](const std::string& message) { ADD_FAILURE() << message; });
        ASSERT_TRUE(deck);
        const std::string digest = digest_of(*deck);
        const std::filesystem::path file = digest_dir() / (v.name + ".txt");
        if (update) {
            std::filesystem::create_directories(digest_dir());
            std::ofstream(file, std::ios::binary) << kHeader << digest;
            std::printf("rewrote %s\n", file.string().c_str());
            continue;
        }
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << file << " is missing; write it with VELVANE_UPDATE_DECK_DIGEST=1";
        const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::vector<std::string> want_lines = lines_of(want), got_lines = lines_of(kHeader + digest);
        EXPECT_TRUE(want_lines == got_lines)
            << file.string() << ": " << differences(want_lines, got_lines)
            << "If the drawing changed on purpose, rewrite the digest with VELVANE_UPDATE_DECK_DIGEST=1 and "
               "review its diff.";
    }
}

}  // namespace deck_digest_test
}  // namespace velvane::generate
