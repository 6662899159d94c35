/*
 * Checks both directions between cells and text: text_form and literal_form turn cell values into
 * strings, while parse_decimal and parse_decimal_digits read numbers back. The trimming, case and
 * prefix helpers are checked on UTF-8 input as well. Most tests walk a table of inputs with
 * expected results and print a text from the row when it fails.
 */
#include "template/cell_text.h"
#include "template/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velvane::tmpl {
namespace cell_text_test {

using namespace std::chrono;
using ooxml::CellValue;

TEST(TextForm, EveryValueKind) {
    const ooxml::Date date{year{2025}, April, day{5}};
    // The cell's type shows in the text: the integer 7 gives "7", the double 7.0 gives "7.0".
    // Doubles turn to exponent form at 1e-05 and 1e16, and a duration of 26 hours 30 minutes stays
    // "26:30:00" instead of rolling over into a day.
    const std::vector<std::pair<CellValue, std::string>> cases = {
        {CellValue{}, ""},
        {CellValue{std::string(" as is ")}, " as is "},
        {CellValue{std::int64_t{7}}, "7"},
        {CellValue{std::int64_t{-12}}, "-12"},
        {CellValue{7.0}, "7.0"},
        {CellValue{2.5}, "2.5"},
        {CellValue{0.1}, "0.1"},
        {CellValue{0.0001}, "0.0001"},
        {CellValue{1e-05}, "1e-05"},
        {CellValue{1e16}, "1e+16"},
        {CellValue{123456789012345.0}, "123456789012345.0"},
        {CellValue{1.5e300}, "1.5e+300"},
        {CellValue{-0.25}, "-0.25"},
        {CellValue{std::numeric_limits<double>::infinity()}, "inf"},
        {CellValue{true}, "True"},
        {CellValue{false}, "False"},
        {CellValue{date}, "2025-04-05"},
        {CellValue{ooxml::DateTime{date, hours{14} + minutes{30}}}, "2025-04-05 14:30:00"},
        {CellValue{ooxml::DateTime{date, seconds{1} + microseconds{250}}}, "2025-04-05 00:00:01.000250"},
        {CellValue{ooxml::TimeOfDay{hours{10} + minutes{30}}}, "10:30:00"},
        {CellValue{ooxml::Duration{hours{26} + minutes{30}}}, "26:30:00"},
        {CellValue{ooxml::CellError{"#N/A"}}, "#N/A"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(text_form(value), expected) << expected;
}

TEST(LiteralForm, QuotesAndEscapes) {
    // Single quotes are the default; double quotes appear when the text holds a single quote and
    // no double one, and with both kinds the single quote is escaped. A stray byte FF becomes
    // \xff, while a genuine U+FFFD is kept, so the two stay distinguishable. Literals such as
    // "no\xC2\xA0" "break" are split because the b would otherwise be read as another hex digit.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"TBD", "'TBD'"},
        {"O'Neil", "\"O'Neil\""},
        {"both ' and \"", "'both \\' and \"'"},
        {"back\\slash", "'back\\\\slash'"},
        {"tab\tline\ncr\r", "'tab\\tline\\ncr\\r'"},
        {"bell\x07", "'bell\\x07'"},
        {"no\xC2\xA0" "break", "'no\\xa0break'"},
        {"zero\xE2\x80\x8Bwidth", "'zero\\u200bwidth'"},
        {"caf\xC3\xA9", "'caf\xC3\xA9'"},
        {"bad\xFF byte", "'bad\\xff byte'"},
        {"real \xEF\xBF\xBD", "'real \xEF\xBF\xBD'"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(literal_form(CellValue{text}), expected) << text;
    EXPECT_EQ(literal_form(CellValue{1e300}), "1e+300");
    EXPECT_EQ(literal_form(CellValue{std::int64_t{45}}), "45");
    // An error cell shows its code as the text it reads as everywhere else.
    EXPECT_EQ(literal_form(CellValue{ooxml::CellError{"#N/A"}}), "'#N/A'");
}

TEST(DecimalText, ReadsNumbersAndRejectsTheRest) {
    // Surrounding white space, including the no-break space, is dropped. Hexadecimal and "nan(1)"
    // are refused although C's strtod accepts both.
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"9", 9.0}, {" 75 ", 75.0}, {"-1.5", -1.5}, {"+2", 2.0}, {".5", 0.5}, {"5.", 5.0}, {"1e3", 1000.0},
        {"\xC2\xA0" "4\t", 4.0}, {"nine", std::nullopt}, {"75%", std::nullopt}, {"1,5", std::nullopt},
        {"", std::nullopt}, {"--1", std::nullopt}, {"0x10", std::nullopt}, {"nan(1)", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_decimal(text), expected) << text;
    EXPECT_TRUE(std::isinf(*parse_decimal("inf")));
    EXPECT_TRUE(std::isinf(*parse_decimal("-Infinity")));
    // NaN is unequal even to itself, so it cannot be a row in the table above.
    EXPECT_TRUE(std::isnan(*parse_decimal("NaN")));
    // A number too large for a double becomes infinity and is not refused.
    EXPECT_TRUE(std::isinf(*parse_decimal("1e999")));
}

TEST(DecimalDigits, AnyScriptCountsSuperscriptsDoNot) {
    EXPECT_EQ(parse_decimal_digits("007"), 7);
    EXPECT_EQ(parse_decimal_digits("\xD9\xA1\xD9\xA2"), 12);  // Arabic-Indic 1 2
    EXPECT_EQ(parse_decimal_digits("\xEF\xBC\x95"), 5);       // full-width 5
    EXPECT_EQ(parse_decimal_digits("\xC2\xB2"), std::nullopt);  // superscript 2
    EXPECT_EQ(parse_decimal_digits("\xE2\x91\xA0"), std::nullopt);  // circled 1
    EXPECT_EQ(parse_decimal_digits("1 2"), std::nullopt);
    EXPECT_EQ(parse_decimal_digits(""), std::nullopt);
    // Values stop at 10^15: this input is one above it and comes back as the limit.
    EXPECT_EQ(parse_decimal_digits("1000000000000001"), 1'000'000'000'000'000LL);
    EXPECT_EQ(parse_decimal_digits("99999999999999999999999999999999"), 1'000'000'000'000'000LL);
    // Reaching the limit must not end the scan, or the trailing x would go unnoticed.
    EXPECT_EQ(parse_decimal_digits("99999999999999999999999999999999x"), std::nullopt);
}

TEST(Text, TrimAndLower) {
    // The leading characters are U+00A0 and U+3000; the space between x and y stays.
    EXPECT_EQ(trim("\xC2\xA0\xE3\x80\x80 x y \t\n"), "x y");
    EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(to_lower("A\xC3\x84\xC4\x80\xD0\x96Z"), "a\xC3\xA4\xC4\x81\xD0\xB6z");
    // The emoji takes two UTF-16 units, so "ab" plus the emoji needs four. With room for three it
    // is dropped whole, not cut in half.
    EXPECT_EQ(utf16_prefix("ab\xF0\x9F\x98\x80", 3), "ab");
}

TEST(Text, UpperCaseFollowsUnicodesFullCaseMapping) {
    struct Case { const char* text; const char* upper; const char* why; };
    // The mapping can change the length in bytes: U+0149 takes two bytes and its capital form
    // three, while the three-byte fi ligature shrinks to two. A caller cannot reuse byte offsets
    // from the original text.
    const Case cases[] = {
        {"\xC3\x9C" "berblick Caf\xC3\xA9 Stra\xC3\x9F" "e", "\xC3\x9C" "BERBLICK CAF\xC3\x89 STRASSE",
         "Latin-1: \xC3\xA9 has a capital, \xC3\x9F becomes SS"},
        {"\xEF\xAC\x81nal \xC5\x89", "FINAL \xCA\xBCN", "ligatures and \xC5\x89 become several letters"},
        {"\xCE\xB1\xCF\x82 \xD0\xB6\xD1\x91 \xD5\xA1 \xC7\x86", "\xCE\x91\xCE\xA3 \xD0\x96\xD0\x81 \xD4\xB1 \xC7\x84",
         "Greek (final sigma), Cyrillic, Armenian, a title-case digraph"},
        {"\xF0\x90\x90\xA8 \xE1\xBA\xA1", "\xF0\x90\x90\x80 \xE1\xBA\xA0", "beyond the first plane, Vietnamese"},
        {"1-2 \xE2\x80\x94 \xF0\x9F\x9A\x80 \xE6\x97\xA5", "1-2 \xE2\x80\x94 \xF0\x9F\x9A\x80 \xE6\x97\xA5",
         "no letter case: kept"},
        {"a\xFF" "b\xC3", "A\xFF" "B\xC3", "bytes that are no UTF-8 are kept"},
    };
    for (const auto& c : cases) EXPECT_EQ(to_upper(c.text), c.upper) << c.why;
}

}  // namespace cell_text_test
}  // namespace velvane::tmpl
