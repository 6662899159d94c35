// The strict decimal reader and whole-number texts of the template updaters.

#include "msproject/strict_number.h"

#include "template/text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace velvane::msproject {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The length of the run of ASCII digits that begins at `pos`.
std::size_t digit_run(std::string_view t, std::size_t pos) {
    std::size_t n = 0;
    while (pos + n < t.size() && is_digit(t[pos + n])) ++n;
    return n;
}

}  // namespace

std::optional<double> parse_strict_number(std::string_view text) {
    std::string_view t = tmpl::trim(text);
    std::size_t pos = 0;
    const bool negative = !t.empty() && t[0] == '-';
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) ++pos;
    const std::size_t body = pos;
    const std::size_t whole = digit_run(t, pos);
    pos += whole;
    std::size_t fraction = 0;
    if (pos < t.size() && t[pos] == '.') {
        ++pos;
        fraction = digit_run(t, pos);
        pos += fraction;
    }
    if (whole == 0 && fraction == 0) return std::nullopt;
    if (pos < t.size() && (t[pos] == 'e' || t[pos] == 'E')) {
        ++pos;
        if (pos < t.size() && (t[pos] == '+' || t[pos] == '-')) ++pos;
        const std::size_t exponent = digit_run(t, pos);
        if (exponent == 0) return std::nullopt;
        pos += exponent;
    }
    if (pos != t.size()) return std::nullopt;
    // The grammar is checked above; the conversion only rounds the checked digits.
    double value = 0.0;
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
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, whole, std::chars_format::fixed, 0);
    if (res.ec != std::errc()) return std::nullopt;
    return std::string(buf, res.ptr);
}

}  // namespace velvane::msproject
