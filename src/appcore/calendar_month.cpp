/*
 * Does the month arithmetic of the calendar on plain values, with std::chrono handling year ends
 * and leap years. `opening_month` or `month_for_entry` picks the month to show, `step_month` moves
 * it, and `month_grid` lays out its days from `first_weekday` and `days_in_month`. A picked day
 * goes back to text through `picked_date_text`. No state is kept between calls.
 */
#include "appcore/calendar_month.h"

#include "template/text.h"

namespace velvane::appcore {

using namespace std::chrono;

CalendarMonth month_of(const tmpl::Date& date) {
    return {static_cast<int>(date.year()), static_cast<unsigned>(date.month())};
}

CalendarMonth step_month(CalendarMonth month, int steps) {
    // Adding months carries into the year: December 2024 plus 1 is January 2025, and January 2025
    // minus 1 is December 2024.
    const year_month moved = year{month.year} / std::chrono::month{month.month} + months{steps};
    return {static_cast<int>(moved.year()), static_cast<unsigned>(moved.month())};
}

CalendarMonth opening_month(const tmpl::Date& today, int add_months, int subtract_months) {
    CalendarMonth shown = month_of(today);
    if (add_months < 0) throw CalendarError("add_months cannot be negative");
    shown = step_month(shown, add_months);
    // Refusing negatives first also means the negation below cannot overflow.
    if (subtract_months < 0) throw CalendarError("subtract_months cannot be negative");
    return step_month(shown, -subtract_months);
}

CalendarMonth month_for_entry(std::string_view entry_text, const tmpl::LocaleDates& dates, const tmpl::Date& today) {
    const std::string_view text = tmpl::trim(entry_text);
    if (!text.empty()) {
        if (const auto date = tmpl::parse_with(text, dates.system_date_fmt())) return month_of(*date);
    }
    return month_of(today);
}

unsigned days_in_month(CalendarMonth month) {
    // The last day follows leap years: February gives 29 in 2024 and 28 in 2025.
    const year_month_day_last last{year{month.year} / std::chrono::month{month.month} / std::chrono::last};
    return static_cast<unsigned>(last.day());
}

unsigned first_weekday(CalendarMonth month) {
    const weekday first{sys_days{year{month.year} / std::chrono::month{month.month} / 1}};
    return first.iso_encoding() - 1;  // Monday 1 … Sunday 7 in ISO
}

MonthGrid month_grid(CalendarMonth month) {
    MonthGrid grid{};
    const unsigned start = first_weekday(month);
    const unsigned count = days_in_month(month);
    unsigned day = 1;
    for (unsigned week = 0; week < grid.size(); ++week) {
        for (unsigned column = 0; column < 7; ++column) {
            // March 2025 starts on a Saturday, so `start` is 5: days 1 and 2 fill the end of the
            // first row and 31 lands alone in the sixth. Skipped cells keep the 0 from `grid{}`.
            if ((week == 0 && column < start) || day > count) continue;
            grid[week][column] = day++;
        }
    }
    return grid;
}

const CalendarNames& english_calendar_names() {
    static const CalendarNames kEnglish{
        {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
         "November", "December"},
        {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}};
    return kEnglish;
}

std::string month_title(CalendarMonth month, const CalendarNames& names) {
    return names.months.at(month.month - 1) + ", " + std::to_string(month.year);
}

std::string picked_date_text(CalendarMonth month, unsigned day, const tmpl::LocaleDates& dates, std::string_view pattern) {
    const tmpl::Date picked = year{month.year} / std::chrono::month{month.month} / std::chrono::day{day};
    // Checked before formatting, so 30 February throws instead of reaching `format_date`.
    if (!picked.ok()) {
        throw CalendarError("day " + std::to_string(day) + " is not in " + month_title(month));
    }
    return dates.format_date(picked, pattern);
}

}  // namespace velvane::appcore
