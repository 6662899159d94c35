// The UID normal form and the whole-number percentage.

#include "msproject/uid_form.h"

#include "template/cell_text.h"
#include "template/text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velvane::msproject {

// Reduces cell values to UID texts and whole percentages. Both read numeric text through
// parse_plain_decimal, and the CellValue overload hands strings to the text overload, so a UID
// compares alike from either source.
std::string uid_normal_form(std::string_view text) {
    if (const auto number = tmpl::parse_plain_decimal(text)) {
        if (auto digits = tmpl::whole_number_text(*number)) return *digits;
    }
    return std::string(tmpl::trim(text));
}

std::string uid_normal_form(const ooxml::CellValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) return uid_normal_form(std::string_view(*s));
    // Printed directly, because a double cannot hold every integer beyond 2^53 exactly.
    if (const auto* n = std::get_if<std::int64_t>(&value)) return std::to_string(*n);
    if (const auto* d = std::get_if<double>(&value)) {
        if (auto digits = tmpl::whole_number_text(*d)) return *digits;
    }
    return std::string(tmpl::trim(tmpl::text_form(value)));
}

long long truncated_percent(const ooxml::CellValue& value) {
    std::optional<double> number;
    if (const auto* n = std::get_if<std::int64_t>(&value)) return *n;
    if (const auto* d = std::get_if<double>(&value)) number = *d;
    if (const auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
    if (const auto* s = std::get_if<std::string>(&value)) number = tmpl::parse_plain_decimal(*s);
    // Must come before the clamp: std::clamp would let a NaN through, and casting it to long long
    // is undefined.
    if (!number || !std::isfinite(*number)) return 0;
    constexpr double kLimit = 9.0e18;  // far beyond any percentage; keeps the cast defined
    return static_cast<long long>(std::trunc(std::clamp(*number, -kLimit, kLimit)));
}

}  // namespace velvane::msproject
