/*
 * Translates a C date format into a date picture in one pass from left to right, copying plain
 * characters and mapping each % field. Three flags record whether a day, a month and a year were
 * seen, and they decide at the end whether the result counts. Whatever cannot be expressed ends
 * the pass with nothing, so a caller never gets half a picture. For example, "%-d/%-m/%y" becomes
 * "d/M/yy".
 */
#include "platform/short_date.h"

namespace velvane::platform {

std::optional<std::string> picture_from_c_date_format(std::string_view format) {
    std::string picture;
    bool day = false;
    bool month = false;
    bool year = false;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i++];
        if (c != '%') {
            // A picture reads these letters as fields wherever they stand.
            if (c == 'd' || c == 'M' || c == 'y') return std::nullopt;
            picture.push_back(c);
            continue;
        }
        // Both "-" and "_" lead to the unpadded form, while "0" keeps the two-digit one: "%_d"
        // gives "d" and "%0d" gives "dd".
        bool unpadded = false;
        if (i < format.size() && (format[i] == '-' || format[i] == '_' || format[i] == '0')) {
            unpadded = format[i] != '0';
            ++i;
        }
        // Alternative digits cannot be shown in a picture; Western ones stand in for them.
        if (i < format.size() && format[i] == 'O') ++i;
        // The format ended inside a field, as in "%" or "%-".
        if (i >= format.size()) return std::nullopt;
        switch (format[i++]) {
            case 'd': picture += unpadded ? "d" : "dd"; day = true; break;
            case 'e': picture += "d"; day = true; break;
            case 'm': picture += unpadded ? "M" : "MM"; month = true; break;
            case 'b':
            case 'h': picture += "MMM"; month = true; break;
            case 'B': picture += "MMMM"; month = true; break;
            case 'y': picture += "yy"; year = true; break;
            case 'Y': picture += "yyyy"; year = true; break;
            case 'a': picture += "ddd"; break;
            case 'A': picture += "dddd"; break;
            case 'D': picture += "MM/dd/yy"; day = month = year = true; break;
            case 'F': picture += "yyyy-MM-dd"; day = month = year = true; break;
            case '%': picture += '%'; break;
            default: return std::nullopt;
        }
    }
    // Weekday names set no flag, so "%A %d %B" is refused for want of a year.
    if (!day || !month || !year) return std::nullopt;
    return picture;
}

}  // namespace velvane::platform
