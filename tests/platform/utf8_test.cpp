/*
 * Checks decoding UTF-8 one code point at a time, finding the first malformed sequence, encoding
 * back, and converting between text and file paths. The decoding tables go through a helper that
 * calls next_code_point until the text is used up. They rest on one rule: a byte that starts no
 * valid sequence gives one replacement character, and decoding resumes at the very next byte.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velvane::platform {
namespace utf8_test {

std::vector<char32_t> decode(std::string_view text) {
    std::vector<char32_t> out;
    // The loop has no step of its own: next_code_point moves pos forward. It must do so on
    // malformed input too, or the loop would never end.
    for (std::size_t pos = 0; pos < text.size();) out.push_back(next_code_point(text, pos));
    return out;
}

TEST(Utf8Decoding, ValidAndMalformedSequences) {
    constexpr char32_t R = kReplacementCharacter;
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<char32_t> expected;
    };
    // Bad sequences are replaced byte by byte, not as a whole: ED A0 80, which would be U+D800,
    // gives three replacement characters. The text with a NUL passes its length, since a plain
    // literal would end at the NUL.
    const Case cases[] = {
        {"ascii", "Ab1", {U'A', U'b', U'1'}},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {U'\u00E9', U'\u20AC', U'\U0001F600'}},
        {"embedded NUL", std::string("a\0b", 3), {U'a', 0, U'b'}},
        {"stray continuation", "\x80z", {R, U'z'}},
        {"invalid lead bytes", "\xFF\xFEz", {R, R, U'z'}},
        {"truncated at the end", "z\xE2\x82", {U'z', R, R}},
        {"lead without its continuation resyncs", "\xC3z", {R, U'z'}},
        {"overlong slash", "\xC0\xAF", {R, R}},
        {"overlong three-byte", "\xE0\x80\x80", {R, R, R}},
        {"surrogate", "\xED\xA0\x80", {R, R, R}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"largest code point", "\xF4\x8F\xBF\xBF", {U'\U0010FFFF'}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.expected) << c.name;
}

TEST(Utf8Decoding, TheFirstMalformedSequenceOfAText) {
    constexpr auto kNone = std::string_view::npos;
    const std::string ascii(21, 'a');  // longer than a word of eight bytes, not a multiple of it
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t expected;
    };
    // The offset is where the bad sequence starts, not where it turns out to be bad: after 8 + 2
    // ASCII bytes the cut-off E2 82 is reported at 10.
    const Case cases[] = {
        {"empty", "", kNone},
        {"ascii only", ascii, kNone},
        {"well formed, after and between runs of ascii", ascii + "\xC3\xA9" + ascii + "\xF0\x9F\x98\x80", kNone},
        {"a stray byte after a run of ascii", ascii + "\xC3" + ascii, 21},
        {"at the very start", "\x80" + ascii, 0},
        {"in the last bytes, after a word", ascii.substr(0, 8) + "ab\xE2\x82", 10},
        {"a surrogate after a well-formed character", "\xC3\xA9\xED\xA0\x80", 2},
        {"overlong", ascii + "\xC0\xAF", 21},
    };
    for (const Case& c : cases) EXPECT_EQ(first_malformed_utf8(c.bytes), c.expected) << c.name;
}

TEST(Utf8Decoding, AWrittenReplacementCharacterIsValidAndEveryCodePointEncodesBack) {
    bool valid = false;
    std::size_t pos = 0;
    // The result is the same for a written U+FFFD and for a bad byte; only the flag tells them
    // apart.
    EXPECT_EQ(next_code_point("\xEF\xBF\xBD", pos, &valid), kReplacementCharacter);
    EXPECT_TRUE(valid);
    pos = 0;
    EXPECT_EQ(next_code_point("\xC3", pos, &valid), kReplacementCharacter);
    EXPECT_FALSE(valid);
    // The smallest and largest values of the one, two and four byte lengths, and for three bytes
    // U+0800 and U+FFFD.
    for (const char32_t cp : {U'\0', U'\x7F', U'\x80', U'\u07FF', U'\u0800', U'\uFFFD', U'\U00010000', U'\U0010FFFF'}) {
        std::string bytes;
        append_utf8(bytes, cp);
        EXPECT_EQ(decode(bytes), std::vector<char32_t>{cp}) << static_cast<unsigned long>(cp);
    }
}

TEST(Utf8Paths, TextAndPathsCarryEveryCharacterBothWays) {
    // On Windows a std::string becomes a path through the system's code page: these
    // names would come out changed ("fÃ¼r") or not at all.
    const std::u8string names[] = {u8"Plan f\u00fcr 2026.xlsx", u8"\u00dcberblick \u8def\u7ebf\u56fe", u8"Caf\u00e9 \U0001F680.pptx",
                                   u8"plain.xml"};
    for (const std::u8string& name : names) {
        const std::string text(name.begin(), name.end());
        EXPECT_EQ(path_from_utf8(text), std::filesystem::path(name)) << text;
        EXPECT_EQ(utf8_of(std::filesystem::path(name)), text) << text;
        // Only the start is compared, because the separator before x differs between platforms.
        EXPECT_EQ(utf8_of(path_from_utf8(text) / "x").substr(0, text.size()), text) << text;
    }
}

}  // namespace utf8_test
}  // namespace velvane::platform
