// Values read from Microsoft Project by automation, as the readers judge and show them.

#include "msproject/automation_values.h"

#include "template/cell_text.h"

#include <cstdio>

namespace velvane::msproject {

bool is_set(const platform::AutomationValue& value) {
    struct Visitor {
        bool operator()(std::monostate) const { return false; }
        bool operator()(bool b) const { return b; }
        bool operator()(std::int64_t n) const { return n != 0; }
        // Negative zero compares equal to zero and is not set, while NaN compares unequal and is.
        bool operator()(double d) const { return d != 0.0; }
        // Only the length matters, so a text of blanks counts as set.
        bool operator()(const std::string& s) const { return !s.empty(); }
        bool operator()(const platform::AutomationDateTime&) const { return true; }
    };
    return std::visit(Visitor{}, value);
}

std::string value_text(const platform::AutomationValue& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return "None"; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(std::int64_t n) const { return std::to_string(n); }
        std::string operator()(double d) const { return tmpl::number_text(d); }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const platform::AutomationDateTime& dt) const {
            // The time of day as a count of seconds, split below: 52200 gives 52200 / 3600 = 14
            // hours, 870 % 60 = 30 minutes and 0 seconds.
            const long seconds = static_cast<long>(dt.time.count());
            char buffer[48];
            // The casts give snprintf the plain integer types its format names; the usual result
            // is 19 characters, well inside the buffer.
            std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02ld:%02ld:%02ld", static_cast<int>(dt.date.year()),
                          static_cast<unsigned>(dt.date.month()), static_cast<unsigned>(dt.date.day()),
                          seconds / 3600, seconds / 60 % 60, seconds % 60);
            return buffer;
        }
    };
    return std::visit(Visitor{}, value);
}

// Differs from value_text for unset values: false, 0 and an absent value give the empty text here,
// not "False", "0" or "None".
std::string text_if_set(const platform::AutomationValue& value) { return is_set(value) ? value_text(value) : ""; }

std::optional<Date> date_part(const platform::AutomationValue& value) {
    // Only the date-and-time alternative matches, so a text that reads like a date gives nothing;
    // the time of day is dropped.
    if (const auto* dt = std::get_if<platform::AutomationDateTime>(&value)) return dt->date;
    return std::nullopt;
}

}  // namespace velvane::msproject
