/*
 * Pins down how numbers and UIDs are read, using tables of inputs and expected results.
 * parse_plain_decimal and whole_number_text are checked alone, then uid_normal_form and
 * truncated_percent on typed cell values. The tables agree with each other: text that parses as a
 * plain decimal is cut toward zero, so "12.9" gives "12", while other text stays a trimmed word as
 * a UID and counts as 0 as a percentage.
 */
#include "template/cell_text.h"
#include "msproject/uid_form.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velvane::msproject {
namespace uid_form_test {

// Blanks around the number, a single sign, a bare leading or trailing point and an exponent are
// accepted. Forms that strtod would take, such as hexadecimal, inf and nan, are refused. Overflow
// in "1e400" gives nothing, whereas underflow in "1e-400" gives 0.
TEST(StrictNumber, ReadsPlainDecimalsOnly) {
    struct Case {
        std::string text;
        std::optional<double> value;
    };
    const std::vector<Case> cases = {
        {"123", 123.0},     {" 45 ", 45.0},     {"\t-7\n", -7.0},  {"+3", 3.0},       {"12.9", 12.9},
        {".5", 0.5},        {"5.", 5.0},        {"1e3", 1000.0},   {"2.5E-2", 0.025}, {"-0", -0.0},
        {"1e-400", 0.0},    {"007", 7.0},       {"", std::nullopt}, {"   ", std::nullopt},
        {"0x1F", std::nullopt}, {"inf", std::nullopt}, {"-Infinity", std::nullopt}, {"nan", std::nullopt},
        {"1_0", std::nullopt}, {"1,000", std::nullopt}, {"1e", std::nullopt}, {"e3", std::nullopt},
        {".", std::nullopt}, {"-", std::nullopt},  {"+-1", std::nullopt}, {"--1", std::nullopt},
        {"1 2", std::nullopt}, {"12abc", std::nullopt}, {"1e400", std::nullopt}, {"75%", std::nullopt},
        {"\xD9\xA1\xD9\xA2", std::nullopt},  // Arabic-Indic digits are no plain number
    };
    for (const auto& c : cases) EXPECT_EQ(tmpl::parse_plain_decimal(c.text), c.value) << "'" << c.text << "'";
    // The table can't prove the sign, since -0.0 == 0.0 holds in floating point.
    EXPECT_TRUE(std::signbit(*tmpl::parse_plain_decimal("-0")));
}

TEST(StrictNumber, WholeNumberText) {
    struct Case {
        double value;
        std::optional<std::string> text;
    };
    // Fractions are cut toward zero, and -0.5 must come out as "0" without a minus sign. 1e20 is
    // beyond the 64-bit integer range, about 9.2e18, so its digits can't come from a cast to long
    // long.
    const std::vector<Case> cases = {
        {123.0, "123"}, {12.9, "12"}, {-3.7, "-3"}, {-0.5, "0"}, {-0.0, "0"}, {0.0, "0"},
        {1e20, "100000000000000000000"}, {std::numeric_limits<double>::infinity(), std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(tmpl::whole_number_text(c.value), c.text) << c.value;
}

// The same UID may arrive as an integer, a real or text, and has to compare equal as a string
// whichever way it was stored. An empty result means no UID, so 0 must stay "0" and not be taken
// for missing.
TEST(UidNormalForm, OneFormForCellsAndRecords) {
    using ooxml::CellValue;
    struct Case {
        CellValue value;
        std::string uid;
        const char* why;
    };
    const std::vector<Case> cases = {
        {CellValue(std::int64_t{123}), "123", "whole number"},
        {CellValue(123.0), "123", "a UID Excel keeps as a real number"},
        {CellValue(std::string("123")), "123", "digits as text"},
        {CellValue(std::string(" 123 ")), "123", "blanks around"},
        {CellValue(std::string("12.9")), "12", "truncated"},
        {CellValue(std::string("1e3")), "1000", "exponent"},
        {CellValue(std::string("-0")), "0", "negative zero"},
        {CellValue(-0.0), "0", "negative zero number"},
        {CellValue(std::int64_t{0}), "0", "zero is a UID like any number"},
        {CellValue(std::string("UID")), "UID", "the header text"},
        {CellValue(std::string(" abc ")), "abc", "a word, trimmed"},
        {CellValue(std::string("0x1F")), "0x1F", "no hexadecimal"},
        {CellValue(std::string("inf")), "inf", "no infinity"},
        {CellValue(std::string("nan")), "nan", "no not-a-number"},
        {CellValue(std::string("1_0")), "1_0", "no digit separators"},
        {CellValue(std::string("   ")), "", "blanks are no UID"},
        {CellValue(), "", "an empty cell is no UID"},
        {CellValue(true), "True", "a truth value is its text"},
    };
    for (const auto& c : cases) EXPECT_EQ(uid_normal_form(c.value), c.uid) << c.why;
    // The overload for plain text follows the same rules as the one for cells.
    EXPECT_EQ(uid_normal_form(" 42.0"), "42");
    EXPECT_EQ(uid_normal_form(""), "");
}

TEST(UidNormalForm, TruncatedPercent) {
    using ooxml::CellValue;
    // "75%" isn't a plain decimal and yields 0, not 75. Values are not limited to 0 through 100,
    // as -12 shows, but 1e300 is capped at 9e18, which still fits in a long long; converting it
    // directly would be undefined.
    const std::vector<std::pair<CellValue, long long>> cases = {
        {CellValue(std::int64_t{50}), 50}, {CellValue(49.9), 49}, {CellValue(0.5), 0}, {CellValue(50.4), 50},
        {CellValue(std::string("75")), 75}, {CellValue(std::string("75%")), 0}, {CellValue(), 0},
        {CellValue(false), 0}, {CellValue(true), 1}, {CellValue(std::string("")), 0}, {CellValue(-12.5), -12},
        {CellValue(1e300), 9'000'000'000'000'000'000LL},
    };
    for (const auto& [v, pct] : cases) EXPECT_EQ(truncated_percent(v), pct);
}

}  // namespace uid_form_test
}  // namespace velvane::msproject
