#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <variant>

namespace velvane::ooxml {

using Date = std::chrono::year_month_day;

// A number formatted with both date and time parts.
struct DateTime {
    Date date;
    std::chrono::microseconds time{0};  // since midnight, below one day
    bool operator==(const DateTime&) const = default;
};

// A number below one day formatted as a clock time.
struct TimeOfDay {
    std::chrono::microseconds since_midnight{0};
    bool operator==(const TimeOfDay&) const = default;
};

// A number formatted as elapsed time ([h]:mm and the like).
struct Duration {
    std::chrono::microseconds length{0};
    bool operator==(const Duration&) const = default;
};

// An error value such as "#DIV/0!" or "#N/A".
struct CellError {
    std::string code;
    bool operator==(const CellError&) const = default;
};

// A cell's value as the file holds it. A whole number (7) stays apart from a real
// number (7.0); a number whose style has a date or time format reads as a date kind.
using CellValue = std::variant<std::monostate,  // empty
                               std::string,     // text
                               std::int64_t,    // whole number
                               double,          // real number
                               bool, Date, DateTime, TimeOfDay, Duration, CellError>;

inline bool is_empty(const CellValue& v) { return std::holds_alternative<std::monostate>(v); }

}  // namespace velvane::ooxml
