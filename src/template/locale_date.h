#pragma once

#include "ooxml/cell_value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velvane::tmpl {

using Date = ooxml::Date;

// The pattern used when the user's short-date setting cannot be read.
inline constexpr std::string_view kFallbackDateFormat = "%m/%d/%Y";

// The user's short-date pattern and everything derived from it: how the system writes
// dates, the number format of the date cells it writes, and the patterns it tries when
// it reads a date text. Made once at start-up from the setting and only read after.
//
// Patterns use strftime directives: %d %m %Y %y %b %B %a %A and %% (month and weekday
// names in English whatever the user's language); every other character stands for itself.
class LocaleDates {
public:
    // From a Windows short-date picture such as "d/M/yyyy". A picture that is empty or
    // gives no complete date (day, month and year) falls back to "%m/%d/%Y".
    static LocaleDates from_windows_picture(std::string_view picture);
    // From a pattern already in strftime form.
    static LocaleDates from_pattern(std::string_view pattern);
    static LocaleDates fallback() { return from_pattern(kFallbackDateFormat); }
    // From the user's short-date setting (platform::read_short_date_picture), falling
    // back to "%m/%d/%Y" when it cannot be read or gives no complete date.
    static LocaleDates from_user_setting();
    // The user's short-date setting as this process read it the first time any caller
    // asked (from_user_setting); the same object every time after, for the life of the
    // process, whatever the setting becomes. Safe to call from any thread.
    static const LocaleDates& of_process();

    // The pattern every shown date is written in (SYSTEM_DATE_FMT).
    const std::string& system_date_fmt() const { return system_fmt_; }
    // The same pattern as a workbook number format (EXCEL_DATE_FMT).
    const std::string& excel_date_fmt() const { return excel_fmt_; }
    // The patterns tried in order when a text is read as a date.
    const std::vector<std::string>& parse_formats() const { return parse_formats_; }

    // A cell value or typed text as a calendar date, or nothing; never fails.
    // "today" (any case, blanks around) is `today`.
    std::optional<Date> parse_date(const ooxml::CellValue& value, Date today) const;
    // As above with today's local date.
    std::optional<Date> parse_date(const ooxml::CellValue& value) const;

    // The date in `fmt`, or in the system pattern when `fmt` is empty; "" for no date.
    std::string format_date(const std::optional<Date>& d, std::string_view fmt = {}) const;
    // "Apr 5", or "5 Apr" when the system pattern puts the day before the month.
    std::string format_month_day(const std::optional<Date>& d) const;
    // "As of " and the date without its four-digit year.
    std::string format_status_date(const std::optional<Date>& d) const;

private:
    std::string system_fmt_;
    std::string excel_fmt_;
    std::vector<std::string> parse_formats_;
};

// A Windows date picture turned into a strftime pattern. Text in quotes is copied
// literally; a "%" in it is written "%%".
std::string win_to_strftime(std::string_view picture);
// A strftime pattern as a workbook number format: YYYY, YY, MM, DD, MMM, MMMM, DDD,
// DDDD; other text is quoted or escaped so the spreadsheet shows it as it stands.
std::string to_excel_fmt(std::string_view pattern);
// "%Y-%m-%d", the system pattern, then the fixed alternatives not already listed.
std::vector<std::string> build_parse_formats(std::string_view system_fmt);

// Writes a date with a strftime pattern (English names).
std::string format_with(const Date& d, std::string_view pattern);
// Reads a whole text with one pattern; nothing when the pattern does not account for
// all of it or the date does not exist.
std::optional<Date> parse_with(std::string_view text, std::string_view pattern);

// Whole days after 30 December 1899 as a date, the fraction dropped toward zero;
// nothing outside 1 January 1 to 31 December 9999 or for a number that is not finite.
std::optional<Date> serial_to_date(double serial);

// Today's date in the local time zone.
Date local_today();

}  // namespace velvane::tmpl
