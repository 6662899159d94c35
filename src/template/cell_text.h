#pragma once

// The text form of cell values, and the readers of numbers written as text: one reader
// for each rule, named for it.

#include "ooxml/cell_value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velvane::tmpl {

// The text form of a cell value, the one every reader of the template compares and
// shows: a text is itself; a whole number its digits; a real number the shortest text
// that reads back as the same number ("2.5", "7.0", "1e-05", "1e+16", "inf", "nan");
// true and false "True" and "False"; a date "2025-04-05"; a date-time
// "2025-04-05 14:30:00" (with ".ffffff" when it has microseconds); a time of day
// "10:30:00"; a duration "h:mm:ss" in whole hours ("26:30:00"); an error its code;
// an empty cell the empty text.
std::string text_form(const ooxml::CellValue& value);

// The shortest text that reads back as the same number, as text_form writes it.
std::string number_text(double value);

// A value as a warning line quotes it: a text between single quotes (double quotes
// when it holds a single quote and no double quote) with backslash escapes for the
// quote, backslashes and characters that do not print; an error cell's code quoted
// the same way; a number in its text form; other values in their text form.
std::string literal_form(const ooxml::CellValue& value);
std::string quoted_literal(std::string_view text);

// Reads a decimal number with optional sign, point and exponent, or "inf",
// "infinity" and "nan" in any case, white space allowed around it.
std::optional<double> parse_decimal(std::string_view text);

// The value of a text of decimal digits of any script (Arabic-Indic, Devanagari, full
// width, ...), white space not allowed; nothing for any other text. A value above
// 10^15 gives 10^15: no row number or colour channel comes near it.
std::optional<long long> parse_decimal_digits(std::string_view text);

// Reads a plain decimal number: white space around it, one optional sign, digits with an
// optional fractional part (".5" and "5." included) and an optional exponent ("1e3",
// "2.5E-2"). Anything else gives nothing: hexadecimal, "inf", "nan", digit separators
// such as "1_0" or "1,000", a lone sign or point, several numbers. A number beyond the
// range of a double gives nothing as well.
std::optional<double> parse_plain_decimal(std::string_view text);

// A number truncated toward zero, as its plain decimal digits with a minus sign when
// negative: 12.9 gives "12", -3.7 gives "-3", -0.5 and -0 give "0", 1e20 gives
// "100000000000000000000". Nothing for infinity or not-a-number.
std::optional<std::string> whole_number_text(double value);

// Reads a whole number: decimal digits with an optional sign, blanks around allowed;
// nothing for anything else or beyond 64 bits.
std::optional<std::int64_t> parse_whole_number(std::string_view text);

}  // namespace velvane::tmpl
