#pragma once

// The one strict reader of decimal numbers that the template updaters use for UIDs and
// percentages, whether the text comes from a cell, a record or a spreadsheet program.

#include <optional>
#include <string>
#include <string_view>

namespace velvane::msproject {

// Reads a plain decimal number: white space around it, one optional sign, digits with an
// optional fractional part (".5" and "5." included) and an optional exponent ("1e3",
// "2.5E-2"). Anything else gives nothing: hexadecimal, "inf", "nan", digit separators
// such as "1_0" or "1,000", a lone sign or point, several numbers. A number beyond the
// range of a double gives nothing as well.
std::optional<double> parse_strict_number(std::string_view text);

// A number truncated toward zero, as its plain decimal digits with a minus sign when
// negative: 12.9 gives "12", -3.7 gives "-3", -0.5 and -0 give "0", 1e20 gives
// "100000000000000000000". Nothing for infinity or not-a-number.
std::optional<std::string> whole_number_text(double value);

}  // namespace velvane::msproject
