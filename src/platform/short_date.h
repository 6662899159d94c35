#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velvane::platform {

// The user's short-date setting as a Windows date picture, such as "M/d/yyyy" or
// "dd.MM.yyyy", read from the system each time it is called: the caller reads it once
// at start-up and keeps it. Nothing when no usable setting can be read; callers then
// use their own default. Never throws.
//
// On Windows this is the value sShortDate of HKEY_CURRENT_USER\Control Panel\International.
// Elsewhere it is the date format of the user's LC_TIME locale (from LC_ALL, LC_TIME or
// LANG, without changing the process's locale) turned into a picture; the C and POSIX
// locales are no one's setting and give nothing.
std::optional<std::string> read_short_date_picture();

// Turns a C library date format, as nl_langinfo(D_FMT) gives it ("%d.%m.%Y"), into a
// Windows date picture ("dd.MM.yyyy"). "%e" and the glibc "%-d", "%-m" give the
// unpadded "d" and "M"; "%b"/"%h", "%B", "%a" and "%A" give "MMM", "MMMM", "ddd" and
// "dddd"; "%D" and "%F" are expanded. Nothing when the format holds a field a picture
// cannot show (era, century, time), a letter d, M or y outside a field (a picture would
// read it as one), or lacks the day, the month or the year.
std::optional<std::string> picture_from_c_date_format(std::string_view format);

}  // namespace velvane::platform
