/*
 * Converts cell values to text and text to numbers. text_form gives the plain text of any cell
 * value, and literal_form builds on it, adding quotes and escapes for strings and error codes so
 * that odd characters show in a message. The parsers go the other way and differ in what they
 * accept: parse_decimal is the widest, parse_plain_decimal checks a strict grammar first,
 * parse_decimal_digits reads bare digits of many scripts, and parse_whole_number reads a signed
 * 64-bit integer. They share no state, and a parser answers unreadable text with nullopt rather
 * than an exception.
 */
#include "template/cell_text.h"

#include "template/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <type_traits>

namespace velvane::tmpl {

namespace {

// Pads to at least two digits but does not cut: 7 gives "07" and 123 gives "123".
std::string two(long v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02ld", v);
    return buf;
}

std::string date_text(const ooxml::Date& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return buf;
}

// whole_hours leaves the hours unpadded: five hours and three minutes read "5:03:00" with it and
// "05:03:00" without. Hours are not wrapped at 24, so a length of 26 hours reads "26:00:00".
std::string clock_text(std::chrono::microseconds t, bool whole_hours) {
    using namespace std::chrono;
    const bool negative = t.count() < 0;
    // The sign is taken off first; otherwise each part would come out negative and carry its own
    // minus. Minus ninety minutes becomes "-1:30:00" for a duration.
    if (negative) t = -t;
    const auto h = duration_cast<hours>(t);
    const auto m = duration_cast<minutes>(t - h);
    const auto s = duration_cast<seconds>(t - h - m);
    const auto us = t - h - m - s;
    std::string out = negative ? "-" : "";
    out += whole_hours ? std::to_string(h.count()) : two(h.count());
    out += ":" + two(m.count()) + ":" + two(static_cast<long>(s.count()));
    // A fraction is written just when there is one, and then with all six digits: 1.25 seconds end
    // in "01.250000".
    if (us.count() != 0) {
        char buf[16];
        std::snprintf(buf, sizeof buf, ".%06lld", static_cast<long long>(us.count()));
        out += buf;
    }
    return out;
}

// Characters a warning line writes as an escape: controls, separators other than the
// plain space, format characters and private use.
bool prints(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0xA0)) return false;
    if (c == 0xAD || c == 0x1680 || (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
        (c >= 0x205F && c <= 0x206F) || c == 0x3000 || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) ||
        c == 0xFFFE || c == 0xFFFF)
        return false;
    if ((c >= 0x600 && c <= 0x605) || c == 0x61C || c == 0x6DD || c == 0x70F || c == 0x180E) return false;
    // The open upper end also takes in everything above the last private-use planes.
    if ((c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000) return false;
    if (c == 0xE0001 || (c >= 0xE0020 && c <= 0xE007F)) return false;
    return true;
}

// The zero of every run of ten decimal digits outside ASCII.
constexpr std::array<char32_t, 66> kDigitZeros = {
    0x660,   0x6F0,   0x7C0,   0x966,   0x9E6,   0xA66,   0xAE6,   0xB66,   0xBE6,   0xC66,   0xCE6,
    0xD66,   0xDE6,   0xE50,   0xED0,   0xF20,   0x1040,  0x1090,  0x17E0,  0x1810,  0x1946,  0x19D0,
    0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,  0xA8D0,  0xA900,  0xA9D0,  0xA9F0,
    0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x11066, 0x110F0, 0x11136, 0x111D0, 0x112F0, 0x11450,
    0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0, 0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x11F50, 0x16A60,
    0x16AC0, 0x16B50, 0x1D7CE, 0x1D7D8, 0x1D7E2, 0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E4F0, 0x1E950,
};

// Returns 0 to 9 for a decimal digit of a known script, or -1. U+0665 lies five above the zero
// U+0660 and gives 5.
int digit_value(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    // This run of ten is tested here because its zero is not in the table.
    if (c >= 0x1FBF0 && c <= 0x1FBF9) return static_cast<int>(c - 0x1FBF0);
    for (char32_t zero : kDigitZeros) {
        if (c >= zero && c < zero + 10) return static_cast<int>(c - zero);
    }
    return -1;
}

}  // namespace

std::string number_text(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // Zero equals minus zero in a comparison, so the sign bit decides between the two texts.
    if (value == 0.0) return std::signbit(value) ? "-0.0" : "0.0";
    // Shortest round-trip digits, then placed the way the reader's text form places them.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    const bool negative = sci[0] == '-';
    if (negative) sci.erase(0, 1);
    const auto e_pos = sci.find('e');
    int exponent = std::stoi(sci.substr(e_pos + 1));
    std::string digits;
    for (char c : sci.substr(0, e_pos)) {
        if (c != '.') digits += c;
    }
    std::string out = negative ? "-" : "";
    // Exponents from -4 to 15 are written out in full; others keep the exponent form with at least
    // two exponent digits, so 1e16 gives "1e+16" and 0.00000015 gives "1.5e-07".
    if (exponent < -4 || exponent >= 16) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char ebuf[16];
        std::snprintf(ebuf, sizeof ebuf, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += ebuf;
        return out;
    }
    if (exponent < 0) {
        // 0.00012 has digits "12" and exponent -4, so three zeros follow the point.
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        return out;
    }
    const auto int_len = static_cast<std::size_t>(exponent) + 1;
    // All digits lie before the point: 1500 has digits "15" and needs four places, so two zeros
    // and ".0" are added.
    if (digits.size() <= int_len) {
        out += digits + std::string(int_len - digits.size(), '0') + ".0";
    } else {
        out += digits.substr(0, int_len) + "." + digits.substr(int_len);
    }
    return out;
}

// Each type the value can hold has its own branch, chosen at compile time. An empty cell gives
// empty text, a date with time shows its clock even at midnight ("2024-03-05 00:00:00"), and the
// last branch takes the error cell, whose text is its code.
std::string text_form(const ooxml::CellValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) return "";
            else if constexpr (std::is_same_v<T, std::string>) return v;
            else if constexpr (std::is_same_v<T, std::int64_t>) return std::to_string(v);
            else if constexpr (std::is_same_v<T, double>) return number_text(v);
            else if constexpr (std::is_same_v<T, bool>) return v ? "True" : "False";
            else if constexpr (std::is_same_v<T, ooxml::Date>) return date_text(v);
            else if constexpr (std::is_same_v<T, ooxml::DateTime>) return date_text(v.date) + " " + clock_text(v.time, false);
            else if constexpr (std::is_same_v<T, ooxml::TimeOfDay>) return clock_text(v.since_midnight, false);
            else if constexpr (std::is_same_v<T, ooxml::Duration>) return clock_text(v.length, true);
            else return v.code;
        },
        value);
}

std::string quoted_literal(std::string_view text) {
    const bool has_single = text.find('\'') != std::string_view::npos;
    const bool has_double = text.find('"') != std::string_view::npos;
    // Double quotes are used when the text holds a single quote and no double one, which saves
    // escaping: it's becomes "it's". With both kinds present, single quotes are used and the inner
    // single ones are escaped.
    const char quote = (has_single && !has_double) ? '"' : '\'';
    std::string out(1, quote);
    std::size_t pos = 0;
    while (pos < text.size()) {
        bool valid = false;
        const char32_t c = next_code_point(text, pos, &valid);
        char buf[16];
        // Bytes that are not valid UTF-8 become a \x escape, so they do not reach the output raw.
        if (!valid) {
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(c));
            out += buf;
        } else if (c == '\\' || c == static_cast<char32_t>(quote)) {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (prints(c)) {
            append_utf8(out, c);
        } else {
            if (c < 0x100) std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(c));
            else if (c < 0x10000) std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            else std::snprintf(buf, sizeof buf, "\\U%08x", static_cast<unsigned>(c));
            out += buf;
        }
    }
    out += quote;
    return out;
}

// Strings are quoted and other values are not, so the text '5' can be told from the number 5.
std::string literal_form(const ooxml::CellValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) return quoted_literal(*s);
    // An error cell reads as the text of its code ("#N/A") and is quoted like one.
    if (const auto* e = std::get_if<ooxml::CellError>(&value)) return quoted_literal(e->code);
    return text_form(value);
}

// Reads a whole trimmed text as a number, also accepting what from_chars knows as "inf" and "nan".
// Trailing characters, as in "12 kg", make it fail.
std::optional<double> parse_decimal(std::string_view text) {
    std::string_view t = trim(text);
    if (t.empty()) return std::nullopt;
    bool negative = false;
    if (t[0] == '+' || t[0] == '-') {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    // The sign was removed because from_chars does not accept a plus. A second sign is refused
    // here, since from_chars would take the minus in "--5" itself. The bracket test keeps out
    // forms such as "nan(1)".
    if (t.empty() || t[0] == '+' || t[0] == '-' || t.find('(') != std::string_view::npos) return std::nullopt;
    double v = 0.0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    if (res.ptr != t.data() + t.size()) return std::nullopt;
    if (res.ec == std::errc::result_out_of_range) {
        // Too large reads as infinity, too small as zero, as a decimal reader rounds them.
        const bool tiny = t.find_first_of("eE") != std::string_view::npos &&
                          t.find('-', t.find_first_of("eE")) != std::string_view::npos;
        // from_chars leaves v untouched when the result is out of range, so it has to be set here.
        v = tiny ? 0.0 : HUGE_VAL;
    } else if (res.ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -v : v;
}

std::optional<long long> parse_decimal_digits(std::string_view text) {
    // The cap also prevents overflow: ten times the cap plus nine still fits a long long.
    constexpr long long kDigitsCap = 1'000'000'000'000'000LL;
    if (text.empty()) return std::nullopt;
    long long value = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        bool valid = false;
        const int d = digit_value(next_code_point(text, pos, &valid));
        // Signs, spaces and points are no digits and make the whole text fail, while digits of
        // different scripts may be mixed.
        if (!valid || d < 0) return std::nullopt;
        // A number too long to hold stays at the cap; every digit is still checked.
        value = std::min(kDigitsCap, value * 10 + d);
    }
    return value;
}

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The length of the run of ASCII digits that begins at `pos`.
std::size_t ascii_digit_run(std::string_view t, std::size_t pos) {
    std::size_t n = 0;
    while (pos + n < t.size() && is_ascii_digit(t[pos + n])) ++n;
    return n;
}

}  // namespace

// Walks the text by hand as sign, digits, point, digits and exponent, so "inf" and "nan" are
// refused, unlike in parse_decimal. An overflow such as "1e400" is also refused instead of
// becoming infinity.
std::optional<double> parse_plain_decimal(std::string_view text) {
    std::string_view t = trim(text);
    std::size_t pos = 0;
    const bool negative = !t.empty() && t[0] == '-';
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) ++pos;
    const std::size_t body = pos;
    const std::size_t whole = ascii_digit_run(t, pos);
    pos += whole;
    std::size_t fraction = 0;
    if (pos < t.size() && t[pos] == '.') {
        ++pos;
        fraction = ascii_digit_run(t, pos);
        pos += fraction;
    }
    // One side of the point may be empty, so "5." and ".5" pass, but a lone "." or a bare sign
    // does not.
    if (whole == 0 && fraction == 0) return std::nullopt;
    if (pos < t.size() && (t[pos] == 'e' || t[pos] == 'E')) {
        ++pos;
        if (pos < t.size() && (t[pos] == '+' || t[pos] == '-')) ++pos;
        const std::size_t exponent = ascii_digit_run(t, pos);
        // An exponent mark needs digits after it: "1e" and "1e+" fail.
        if (exponent == 0) return std::nullopt;
        pos += exponent;
    }
    if (pos != t.size()) return std::nullopt;
    // The grammar is checked above; the conversion only rounds the checked digits.
    double value = 0.0;
    // Starts behind the sign, as from_chars accepts no plus; the sign is put back at the end.
    const auto res = std::from_chars(t.data() + body, t.data() + t.size(), value, std::chars_format::general);
    if (res.ptr != t.data() + t.size()) return std::nullopt;
    if (res.ec == std::errc::result_out_of_range) {
        // Too small reads as zero; too large is no number a cell or UID can mean.
        const std::size_t e = t.find_first_of("eE", body);
        if (e == std::string_view::npos || t.find('-', e) == std::string_view::npos) return std::nullopt;
        value = 0.0;
    } else if (res.ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<std::string> whole_number_text(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double whole = std::trunc(value);
    if (whole == 0.0) return std::string("0");  // -0 as well
    // The largest double has 309 digits before the point, so 400 characters hold any finite value
    // with its sign.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, whole, std::chars_format::fixed, 0);
    if (res.ec != std::errc()) return std::nullopt;
    return std::string(buf, res.ptr);
}

std::optional<std::int64_t> parse_whole_number(std::string_view text) {
    std::string_view digits = trim(text);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    // The digits are checked one by one, so a second sign, a point or an inner space fails before
    // the conversion.
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // A number too large for 64 unsigned bits is reported by from_chars through ec and yields
    // nothing.
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    constexpr std::uint64_t kMax = static_cast<std::uint64_t>(INT64_MAX);
    if (negative) {
        // The negative range reaches one further than the positive. 9223372036854775808 is
        // accepted with a minus sign only, and is returned as INT64_MIN directly because its
        // magnitude does not fit a signed value that could then be negated.
        if (magnitude > kMax + 1) return std::nullopt;
        return magnitude == kMax + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > kMax) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

}  // namespace velvane::tmpl
