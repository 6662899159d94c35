// The month calendar of the date picker, without widgets: which month it shows, how the
// month steps, and where each day sits in its grid.
#pragma once

#include "template/locale_date.h"

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velvane::appcore {

// A month of the calendar: a year and a month from 1 to 12.
struct CalendarMonth {
    int year = 2000;
    unsigned month = 1;
    bool operator==(const CalendarMonth&) const = default;
};

CalendarMonth month_of(const tmpl::Date& date);
// One month forward (`steps` 1) or back (-1), or any number of months; December steps
// into January of the next year and back.
CalendarMonth step_month(CalendarMonth month, int steps);

// A month offset or selector the picker refuses; the text says which.
class CalendarError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The month the calendar opens on: today's month moved `add_months` forward, then
// `subtract_months` back. CalendarError "add_months cannot be negative" or
// "subtract_months cannot be negative" for a negative offset.
CalendarMonth opening_month(const tmpl::Date& today, int add_months, int subtract_months);

// The month of the date in the entry, read whole with the user's short-date pattern
// (blanks around ignored, unpadded day and month accepted); today's month when the text
// is empty, does not match the pattern or names a day that does not exist.
CalendarMonth month_for_entry(std::string_view entry_text, const tmpl::LocaleDates& dates, const tmpl::Date& today);

// Six week rows of seven days, Monday first: the day number, or 0 for an empty cell.
using MonthGrid = std::array<std::array<unsigned, 7>, 6>;
MonthGrid month_grid(CalendarMonth month);
// Days in the month, and the weekday of its first day (Monday 0 to Sunday 6).
unsigned days_in_month(CalendarMonth month);
unsigned first_weekday(CalendarMonth month);

// The names the calendar shows, as they stand: each month's full name, January first,
// and each weekday's heading, Monday first.
struct CalendarNames {
    std::array<std::string, 12> months;
    std::array<std::string, 7> weekdays;
    bool operator==(const CalendarNames&) const = default;
};
// "January" … "December" and "Mon" … "Sun".
const CalendarNames& english_calendar_names();

// The title of the grid: the month's name and the year, "March, 2025".
std::string month_title(CalendarMonth month, const CalendarNames& names = english_calendar_names());

// The day picked in the shown month, as the entry shows it in `pattern` (strftime).
// CalendarError for a day the month does not have.
std::string picked_date_text(CalendarMonth month, unsigned day, const tmpl::LocaleDates& dates, std::string_view pattern);

}  // namespace velvane::appcore
