/*
 * Checks the month arithmetic behind a calendar popup: the grid of days, stepping between months,
 * the month to open on and the text of a picked day. Today's date and the user's date pattern are
 * passed in as arguments, so the results depend neither on the clock nor on the machine's locale.
 * Columns count from Monday as 0 to Sunday as 6, and a 0 in the grid marks a cell outside the
 * month.
 */
#include "appcore/calendar_month.h"

#include <gtest/gtest.h>

namespace velvane::appcore {
namespace calendar_month_test {

using namespace std::chrono;

const tmpl::LocaleDates kDayFirst = tmpl::LocaleDates::from_pattern("%d/%m/%Y");

TEST(CalendarMonth, GridPlacesDaysUnderTheirWeekdays) {
    const struct {
        CalendarMonth month;
        unsigned first_column;
        unsigned days;
        const char* why;
    } rows[] = {
        {{2025, 9}, 0, 30, "starts on a Monday"},
        {{2024, 1}, 0, 31, "starts on a Monday, 31 days"},
        {{2025, 4}, 1, 30, "starts on a Tuesday"},
        {{2025, 1}, 2, 31, "starts on a Wednesday"},
        {{2025, 5}, 3, 31, "starts on a Thursday"},
        {{2025, 8}, 4, 31, "starts on a Friday"},
        {{2025, 2}, 5, 28, "starts on a Saturday, not a leap year"},
        {{2025, 6}, 6, 30, "starts on a Sunday"},
        {{2024, 2}, 3, 29, "leap February"},
        {{2023, 2}, 2, 28, "February of a common year"},
        {{2000, 2}, 1, 29, "2000 is a leap year"},
        {{1900, 2}, 3, 28, "1900 is not"},
    };
    for (const auto& row : rows) {
        const MonthGrid grid = month_grid(row.month);
        EXPECT_EQ(first_weekday(row.month), row.first_column) << row.why;
        EXPECT_EQ(days_in_month(row.month), row.days) << row.why;
        unsigned expected = 0;
        unsigned buttons = 0;
        for (unsigned week = 0; week < 6; ++week) {
            for (unsigned column = 0; column < 7; ++column) {
                const unsigned cell = week * 7 + column;
                // Recomputes the grid from the table alone. February 2025 has first column 5 and
                // 28 days, so cells 5 to 32 are in the month: cell 5 holds day 1, and cell 32, at
                // week 4 and column 4, holds 32 - 5 + 1 = 28.
                const bool in_month = cell >= row.first_column && cell < row.first_column + row.days;
                expected = in_month ? cell - row.first_column + 1 : 0;
                EXPECT_EQ(grid[week][column], expected) << row.why << " at " << week << "," << column;
                buttons += grid[week][column] != 0;
            }
        }
        EXPECT_EQ(buttons, row.days) << row.why;
    }
    // A 31-day month starting on a Sunday runs into the sixth row: day 31 at row 6, column 1.
    const MonthGrid march_2026 = month_grid({2026, 3});
    // Day 1 sits in cell 6, so day 31 falls in cell 36 = 5 * 7 + 1; with five rows it would be
    // lost.
    EXPECT_EQ(march_2026[0][6], 1u);
    EXPECT_EQ(march_2026[5][1], 31u);
    EXPECT_EQ(march_2026[5][2], 0u);
}

TEST(CalendarMonth, SteppingAndOpening) {
    EXPECT_EQ(step_month({2025, 12}, 1), (CalendarMonth{2026, 1}));
    EXPECT_EQ(step_month({2026, 1}, -1), (CalendarMonth{2025, 12}));
    EXPECT_EQ(step_month({2026, 5}, 0), (CalendarMonth{2026, 5}));
    const tmpl::Date today = 2025y / November / 20;
    // The second argument adds months and the third subtracts them. November 2025 plus 2 crosses
    // into January 2026, 1 and 1 cancel out, and 11 back gives December 2024.
    EXPECT_EQ(opening_month(today, 2, 0), (CalendarMonth{2026, 1}));
    EXPECT_EQ(opening_month(today, 1, 1), (CalendarMonth{2025, 11}));
    EXPECT_EQ(opening_month(today, 0, 11), (CalendarMonth{2024, 12}));
    try {
        opening_month(today, -1, 0);
        ADD_FAILURE() << "a negative add_months was accepted";
    } catch (const CalendarError& e) {
        EXPECT_STREQ(e.what(), "add_months cannot be negative");
    }
    try {
        opening_month(today, 0, -2);
        ADD_FAILURE() << "a negative subtract_months was accepted";
    } catch (const CalendarError& e) {
        EXPECT_STREQ(e.what(), "subtract_months cannot be negative");
    }
}

TEST(CalendarMonth, OpensOnTheEntrysMonthReadInTheUsersPattern) {
    const tmpl::Date today = 2026y / April / 15;
    // Spaces around a date are ignored and single digits are accepted. Text that gives no real
    // date in the user's pattern falls back to today's month, as 31/02/2026 does although it has
    // the right form.
    const struct {
        const char* entry;
        CalendarMonth expected;
    } rows[] = {
        {"25/12/2026", {2026, 12}}, {"5/1/2027", {2027, 1}},  {"  25/12/2026 ", {2026, 12}},
        {"31/02/2026", {2026, 4}},  {"2026-12-25", {2026, 4}}, {"today", {2026, 4}},
        {"", {2026, 4}},            {"next week", {2026, 4}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(month_for_entry(row.entry, kDayFirst, today), row.expected) << '"' << row.entry << '"';
    }
}

TEST(CalendarMonth, TitlesAndPickedDatesDoNotDependOnTheProcessLocale) {
    EXPECT_EQ(month_title({2025, 3}), "March, 2025");
    EXPECT_EQ(english_calendar_names().weekdays.front(), "Mon");
    EXPECT_EQ(english_calendar_names().weekdays.back(), "Sun");
    // A pattern given as the last argument wins over the user's day-first one; the empty pattern
    // below falls back to it.
    EXPECT_EQ(picked_date_text({2025, 3}, 7, kDayFirst, "%m/%d/%Y"), "03/07/2025");
    EXPECT_EQ(picked_date_text({2025, 3}, 7, kDayFirst, "%d.%m.%Y"), "07.03.2025");
    EXPECT_EQ(picked_date_text({2024, 2}, 29, kDayFirst, ""), "29/02/2024") << "no pattern: the user's";
    // The day is checked against the month itself: 29 is accepted for February 2024 above and
    // refused for 2023.
    EXPECT_THROW(picked_date_text({2023, 2}, 29, kDayFirst, ""), CalendarError);
    EXPECT_THROW(picked_date_text({2023, 2}, 0, kDayFirst, ""), CalendarError);
}

}  // namespace calendar_month_test
}  // namespace velvane::appcore
