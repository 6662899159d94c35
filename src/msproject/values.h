#pragma once

// Values the importer shares: the flag tokens, the date-like test for override fields,
// and dates as the template writers put them into cells.

#include "msproject/msp_task.h"
#include "ooxml/cell_value.h"

#include <array>
#include <optional>
#include <string_view>

namespace velvane::msproject {

// The six flag tokens of the tag field, lower case.
inline constexpr std::array<std::string_view, 6> VALID_TOKENS = {"roadmap", "swimlane", "child",
                                                                 "task",    "milestone", "sd"};
bool is_valid_token(std::string_view lower_token);

// Whether a text, trimmed, begins like a date: 2024-01-15; 1/15/2024 or 15-1-24 or
// 15.1.2024 (a time may follow); Mon 1/15; January 15, 2024 or any word, a one- or
// two-digit number and a four-digit number (Wave 2 2025); 15 January 2024. Letters,
// digits and white space count in the Unicode sense. Never throws.
bool looks_like_date(std::string_view text);

// A date as a cell value: the date-time at midnight of that day; nothing for nothing.
std::optional<ooxml::DateTime> fmt_date(const std::optional<Date>& d);
std::optional<ooxml::DateTime> fmt_date(const std::optional<ooxml::DateTime>& d);

}  // namespace velvane::msproject
