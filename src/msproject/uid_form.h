#pragma once

// The UID normal form: how every template update compares a task UID, whether it comes
// from column Q of a sheet or from a record of the plan, and the whole-number reading of
// a percentage.

#include "ooxml/cell_value.h"

#include <string>
#include <string_view>

namespace velvane::msproject {

// A number, or a text that is a plain decimal number (tmpl::parse_plain_decimal), gives its
// whole-number digits truncated toward zero: the number 123, the number 123.0, the text
// "123" and " 123 " all give "123", "12.9" gives "12", "1e3" gives "1000", "-0" gives
// "0". Any other text gives itself trimmed at both ends ("UID" stays "UID"; "0x1F",
// "inf", "nan" and "1_0" are no numbers); any other value its text form trimmed. The
// empty text means no UID: an empty cell, or one of blanks.
std::string uid_normal_form(const ooxml::CellValue& value);
std::string uid_normal_form(std::string_view text);
inline std::string uid_normal_form(const std::string& text) { return uid_normal_form(std::string_view(text)); }
inline std::string uid_normal_form(const char* text) { return uid_normal_form(std::string_view(text)); }

// A percentage as a whole number, truncated toward zero: 49.9 gives 49, the text "75"
// gives 75; an empty value, false, a text that is no plain number ("75%") and any other
// kind of value give 0; true gives 1.
long long truncated_percent(const ooxml::CellValue& value);

}  // namespace velvane::msproject
