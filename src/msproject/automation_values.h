#pragma once

// Values read from Microsoft Project by automation, as the readers judge and show them.

#include "msproject/msp_task.h"
#include "platform/msproject_automation.h"

#include <optional>
#include <string>

namespace velvane::msproject {

// Whether a value is set: present and not false, zero or empty text. A date always is.
bool is_set(const platform::AutomationValue& value);

// The plain text of a value: a text itself, a whole number its digits, a real number
// its shortest text ("2.5", "7.0"), true and false "True" and "False", a date and time
// "2025-04-05 14:30:00", nothing "None".
std::string value_text(const platform::AutomationValue& value);

// The text of a value that is set, else the empty text.
std::string text_if_set(const platform::AutomationValue& value);

// The calendar date of a date-and-time value; nothing for any other value.
std::optional<Date> date_part(const platform::AutomationValue& value);

}  // namespace velvane::msproject
