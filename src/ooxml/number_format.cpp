#include "ooxml/number_format.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace velvane::ooxml {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_nocase(std::string_view s, std::size_t pos, std::string_view word) {
    if (pos + word.size() > s.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (lower(s[pos + i]) != word[i]) return false;
    }
    return true;
}

// One date or time part of a format: 'y', 'd', 'm' (month or minute, decided later),
// 'h', 's', or 'E' for an elapsed-time bracket.
struct Token {
    char part;
    std::size_t length;
};

}  // namespace

NumberKind classify_number_format(std::string_view code) {
    std::vector<Token> tokens;
    bool clock = false;   // AM/PM or A/P
    bool elapsed = false;
    for (std::size_t i = 0; i < code.size();) {
        const char c = code[i];
        if (c == ';') break;  // the first section decides
        if (c == '"') {
            const auto close = code.find('"', i + 1);
            i = close == std::string_view::npos ? code.size() : close + 1;
            continue;
        }
        if (c == '\\' || c == '_' || c == '*') {  // escaped, padding and fill characters
            i += 2;
            continue;
        }
        if (c == '[') {
            const auto close = code.find(']', i + 1);
            const std::string_view inside =
                code.substr(i + 1, (close == std::string_view::npos ? code.size() : close) - i - 1);
            if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos) {
                const char first = lower(inside.front());
                bool same = true;
                for (char k : inside) same = same && lower(k) == first;
                if (same) {
                    elapsed = true;
                    tokens.push_back({'E', inside.size()});
                }
            }
            i = close == std::string_view::npos ? code.size() : close + 1;
            continue;
        }
        if (starts_with_nocase(code, i, "am/pm")) {
            clock = true;
            i += 5;
            continue;
        }
        if (starts_with_nocase(code, i, "a/p")) {
            clock = true;
            i += 3;
            continue;
        }
        const char l = lower(c);
        if (l == 'y' || l == 'd' || l == 'm' || l == 'h' || l == 's') {
            std::size_t run = 1;
            while (i + run < code.size() && lower(code[i + run]) == l) ++run;
            tokens.push_back({l, run});
            i += run;
            continue;
        }
        ++i;
    }

    bool has_date = false;
    bool has_time = clock || elapsed;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const char part = tokens[k].part;
        if (part == 'y' || part == 'd') {
            has_date = true;
        } else if (part == 'h' || part == 's') {
            has_time = true;
        } else if (part == 'm') {
            // "m" and "mm" are minutes right after hours or right before seconds;
            // otherwise, and always as "mmm" or longer, they are the month.
            const bool after_hours = k > 0 && (tokens[k - 1].part == 'h' || tokens[k - 1].part == 'E');
            const bool before_seconds = k + 1 < tokens.size() && (tokens[k + 1].part == 's' || tokens[k + 1].part == 'E');
            if (tokens[k].length <= 2 && (after_hours || before_seconds)) {
                has_time = true;
            } else {
                has_date = true;
            }
        }
    }
    if (elapsed) return NumberKind::duration;
    if (has_date && has_time) return NumberKind::date_time;
    if (has_date) return NumberKind::date;
    if (has_time) return NumberKind::time;
    return NumberKind::plain;
}

NumberKind builtin_number_kind(std::uint64_t id) {
    if (id >= 14 && id <= 17) return NumberKind::date;
    if ((id >= 18 && id <= 21) || id == 45 || id == 47) return NumberKind::time;
    if (id == 22) return NumberKind::date_time;
    if (id == 46) return NumberKind::duration;
    return NumberKind::plain;
}

namespace {

constexpr std::int64_t kMillisPerDay = 86'400'000;

// The day a whole serial names. In the 1900 system serial 1 is 1900-01-01, and the
// system counts a 29 February 1900 that never was (serial 60), so from serial 61 on
// the day is 1899-12-30 plus the serial. Serial 60 itself reads as 28 February 1900:
// the real day it stands after, which keeps dates in the order of their serials.
// Serial 0 names no day (spreadsheets show it as "1900-01-00"): callers read a serial
// below 1 as a clock time before they ask for its day.
std::chrono::sys_days day_of(std::int64_t serial, bool date1904) {
    using namespace std::chrono;
    if (date1904) return sys_days(year(1904) / January / 1) + days(serial);
    if (serial >= 61) return sys_days(year(1899) / December / 30) + days(serial);
    if (serial == 60) return sys_days(year(1900) / February / 28);
    return sys_days(year(1899) / December / 31) + days(serial);
}

}  // namespace

CellValue serial_value(double serial, NumberKind kind, bool date1904, CellValue plain) {
    using namespace std::chrono;
    // 9999-12-31 is serial 2958465 in the 1900 system; anything far beyond is no date.
    if (kind == NumberKind::plain || !std::isfinite(serial) || serial < 0 || serial > 3'000'000) return plain;
    const std::int64_t total = std::llround(serial * static_cast<double>(kMillisPerDay));
    const std::int64_t whole_days = total / kMillisPerDay;
    const microseconds time = milliseconds(total % kMillisPerDay);
    if (kind == NumberKind::duration) return Duration{milliseconds(total)};
    // Below one day the 1900 system names no day, whatever the format shows: the number
    // is a time of day. The 1904 system's serial 0 is a day, 1 January 1904.
    if (whole_days == 0 && (kind == NumberKind::time || !date1904)) return TimeOfDay{time};
    const year_month_day date{day_of(whole_days, date1904)};
    if (date.year() > year(9999)) return plain;
    if (kind == NumberKind::date) return date;
    return DateTime{date, time};
}

namespace {

bool digits(std::string_view s, std::size_t pos, std::size_t count, int& out) {
    if (pos + count > s.size()) return false;
    out = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

// "hh:mm[:ss[.fff]]" from `pos` to the end, as time since midnight.
std::optional<std::chrono::microseconds> clock_time(std::string_view text, std::size_t pos) {
    using namespace std::chrono;
    int h = 0, mi = 0, s = 0;
    if (!digits(text, pos, 2, h) || pos + 2 >= text.size() || text[pos + 2] != ':' || !digits(text, pos + 3, 2, mi)) {
        return std::nullopt;
    }
    pos += 5;
    long long micros = 0;
    if (pos < text.size() && text[pos] == ':') {
        if (!digits(text, pos + 1, 2, s)) return std::nullopt;
        pos += 3;
        if (pos < text.size() && text[pos] == '.') {
            long long scale = 100'000;
            ++pos;
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
                micros += (text[pos] - '0') * scale;
                scale /= 10;
                ++pos;
            }
        }
    }
    if (pos < text.size() && text[pos] == 'Z') ++pos;
    if (pos != text.size() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    return hours(h) + minutes(mi) + seconds(s) + microseconds(micros);
}

}  // namespace

std::optional<CellValue> parse_cell_number(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    const char* first = text.data();
    const char* last = first + text.size();
    if (text.find_first_of(".eE") == std::string_view::npos) {
        std::int64_t v = 0;
        const auto [end, ec] = std::from_chars(first, last, v);
        if (ec == std::errc() && end == last) return CellValue(v);
    }
    double d = 0;
    const auto [end, ec] = std::from_chars(first, last, d, std::chars_format::general);
    if (ec != std::errc() || end != last || !std::isfinite(d)) return std::nullopt;
    return CellValue(d);
}

std::optional<CellValue> parse_iso_date_time(std::string_view text) {
    using namespace std::chrono;
    int y = 0, mo = 0, d = 0;
    if (!digits(text, 0, 4, y) || text.size() < 10 || text[4] != '-' || !digits(text, 5, 2, mo) || text[7] != '-' ||
        !digits(text, 8, 2, d)) {
        return std::nullopt;
    }
    const year_month_day date{year(y) / month(static_cast<unsigned>(mo)) / day(static_cast<unsigned>(d))};
    if (!date.ok()) return std::nullopt;
    if (text.size() == 10) return CellValue{date};
    if (text[10] != 'T') return std::nullopt;
    const auto time = clock_time(text, 11);
    if (!time) return std::nullopt;
    return CellValue{DateTime{date, *time}};
}

namespace {

// An ISO 8601 duration such as "PT0H11M0.000S" or "P1DT2H" (a leading "-" allowed).
std::optional<std::chrono::microseconds> iso_duration(std::string_view text) {
    using namespace std::chrono;
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.size() < 3 || text.front() != 'P') return std::nullopt;
    text.remove_prefix(1);
    bool in_time = false;
    bool any = false;
    double total = 0;  // seconds
    while (!text.empty()) {
        if (text.front() == 'T') {
            if (in_time) return std::nullopt;
            in_time = true;
            text.remove_prefix(1);
            continue;
        }
        std::size_t n = 0;
        while (n < text.size() && ((text[n] >= '0' && text[n] <= '9') || text[n] == '.')) ++n;
        if (n == 0 || n == text.size()) return std::nullopt;
        double value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + n, value, std::chars_format::fixed);
        if (ec != std::errc() || end != text.data() + n) return std::nullopt;
        const char unit = text[n];
        if (!in_time && unit == 'D') total += value * 86'400;
        else if (!in_time && unit == 'W') total += value * 7 * 86'400;
        else if (in_time && unit == 'H') total += value * 3'600;
        else if (in_time && unit == 'M') total += value * 60;
        else if (in_time && unit == 'S') total += value;
        else return std::nullopt;  // years and months have no fixed length
        any = true;
        text.remove_prefix(n + 1);
    }
    if (!any || !(total < 1e12)) return std::nullopt;
    const auto micros = microseconds(std::llround(total * 1e6));
    return negative ? -micros : micros;
}

}  // namespace

std::optional<CellValue> parse_date_cell(std::string_view text, bool serial_days) {
    using namespace std::chrono;
    if (std::optional<CellValue> date = parse_iso_date_time(text)) {
        if (!serial_days) return date;
        constexpr sys_days kFirstTrueDay = sys_days(year(1900) / March / 1);
        constexpr sys_days kSerialZero = sys_days(year(1899) / December / 30);
        const auto shown = [&](const Date& d) {
            if (sys_days(d) >= kFirstTrueDay) return d;
            return Date{day_of((sys_days(d) - kSerialZero).count(), false)};
        };
        // The day of serial 0 is no day: a time of day, as that serial is in a number cell.
        if (auto* d = std::get_if<Date>(&*date)) {
            return sys_days(*d) == kSerialZero ? CellValue{TimeOfDay{}} : CellValue{shown(*d)};
        }
        auto& dt = std::get<DateTime>(*date);
        if (sys_days(dt.date) == kSerialZero) return CellValue{TimeOfDay{dt.time}};
        return CellValue{DateTime{shown(dt.date), dt.time}};
    }
    const std::size_t start = !text.empty() && text.front() == 'T' ? 1 : 0;
    if (auto time = clock_time(text, start)) return CellValue{TimeOfDay{*time}};
    if (auto length = iso_duration(text)) return CellValue{Duration{*length}};
    return std::nullopt;
}

}  // namespace velvane::ooxml
