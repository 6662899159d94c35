#pragma once

// The day grid of a page: where each day of the timeline stands across the slide. The
// header rows and everything drawn in the lanes place days through it, so they cannot
// drift apart.

#include "ooxml/cell_value.h"

#include <chrono>

namespace velvane::render {

using Date = ooxml::Date;

// Whole days from `from` to `to`, negative when `to` is earlier.
inline long long days_between(Date from, Date to) {
    return (std::chrono::sys_days{to} - std::chrono::sys_days{from}).count();
}

// Day columns of equal width from `first_day` to `last_day`, the first one's left edge
// at `left`. Lengths in points.
struct DayGrid {
    Date first_day;
    Date last_day;
    double left = 0.0;
    double px_per_day = 0.0;

    // The left edge of day `d`'s column; days outside the range continue the grid.
    double x(Date d) const { return left + static_cast<double>(days_between(first_day, d)) * px_per_day; }
    // The width of the days from `from` to `to`, both included.
    double width(Date from, Date to) const {
        return static_cast<double>(days_between(from, to)) * px_per_day + px_per_day;
    }

    bool operator==(const DayGrid&) const = default;
};

}  // namespace velvane::render
