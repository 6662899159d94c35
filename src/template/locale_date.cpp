/*
 * Turns the user's Windows date picture into one strftime pattern, derives a workbook number
 * format and an ordered list of reading patterns from it, and reads and writes dates with them.
 * The factories of LocaleDates all end in from_pattern, which settles the pattern first because
 * the other two fields are built from it. Reading runs from parse_date, which converts typed
 * values directly, through parse_with to the backtracking match for texts. Writing runs through
 * format_with, using the same English name tables. The one object shared across the process is
 * built on first use and is const afterwards.
 */
#include "template/locale_date.h"

#include "platform/local_time.h"
#include "platform/short_date.h"
#include "template/cell_text.h"
#include "template/text.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <type_traits>

namespace velvane::tmpl {

namespace {

using namespace std::chrono;

// January is at index 0: match adds 1 to the index and format_with subtracts 1 from the month. The
// short forms are the first three letters, cut from these same entries.
constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March", "April", "May", "June",
    "July", "August", "September", "October", "November", "December"};
// Monday comes first because format_with indexes this table with the ISO weekday number less 1.
constexpr std::array<std::string_view, 7> kWeekdayNames = {
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// Serial 0. Counted from here, 1 March 1900 is serial 61, as in spreadsheets using the 1900 date
// system, and 45000 is 15 March 2023.
constexpr sys_days kSerialEpoch = sys_days{year{1899} / December / 30};

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool starts_with_ignoring_case(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (lower_ascii(text[i]) != lower_ascii(word[i])) return false;
    }
    return true;
}

// The fields a pattern has read so far.
struct Fields {
    // The value -1 marks a field the pattern has not set; parse_with refuses a result in which any
    // field is still below 1.
    int year = -1;
    int month = -1;
    int day = -1;
};

// Matches text[t..] against pattern[p..], trying shorter digit runs where a longer one
// leads nowhere, the way a regular expression backtracks.
bool match(std::string_view text, std::size_t t, std::string_view pattern, std::size_t p, Fields f,
           Fields& out) {
    // Both text and pattern must end together, so leftover text is a failure that sends the
    // callers back to a shorter run. out is written only here, so a failed attempt leaves it
    // untouched.
    if (p == pattern.size()) {
        if (t != text.size()) return false;
        out = f;
        return true;
    }
    const char pc = pattern[p];
    if (const std::size_t pattern_run = white_space_run(pattern, p); pattern_run != 0) {
        // A run of white space in the pattern takes one or more white-space characters
        // of any kind: the longest run first, then shorter ones.
        std::vector<std::size_t> ends;
        // Collects the position after each white-space character. They are remembered because a
        // character may take several bytes, so the way back cannot be found by subtracting one.
        for (std::size_t at = t; white_space_run(text, at) != 0;) {
            next_code_point(text, at);
            ends.push_back(at);
        }
        for (auto end = ends.rbegin(); end != ends.rend(); ++end) {
            if (match(text, *end, pattern, p + pattern_run, f, out)) return true;
        }
        return false;
    }
    // An ordinary character, or a lone "%" at the end of the pattern, must match byte for byte,
    // letter case included.
    if (pc != '%' || p + 1 >= pattern.size()) {
        if (t < text.size() && text[t] == pc) return match(text, t + 1, pattern, p + 1, f, out);
        return false;
    }
    const char d = pattern[p + 1];
    const std::size_t next_p = p + 2;
    // Reads exactly n digits at t without moving it; too little text or any other character, a
    // sign or blank included, gives -1.
    auto digits_at = [&](std::size_t n) -> int {
        if (t + n > text.size()) return -1;
        int v = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const char c = text[t + i];
            if (c < '0' || c > '9') return -1;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    switch (d) {
        case '%':
            if (t < text.size() && text[t] == '%') return match(text, t + 1, pattern, next_p, f, out);
            return false;
        case 'Y': {
            const int v = digits_at(4);
            if (v < 1) return false;
            f.year = v;
            return match(text, t + 4, pattern, next_p, f, out);
        }
        case 'y': {
            const int v = digits_at(2);
            if (v < 0) return false;
            // Two-digit years split as in POSIX: 68 is 2068 and 69 is 1969.
            f.year = v <= 68 ? 2000 + v : 1900 + v;
            return match(text, t + 2, pattern, next_p, f, out);
        }
        case 'd':
        case 'm': {
            const int max = d == 'd' ? 31 : 12;
            // Two digits are tried before one. With "%m%d" and the text "131", month 13 is out of
            // range, so the month becomes 1 and the day then takes 31.
            for (std::size_t n : {std::size_t{2}, std::size_t{1}}) {
                const int v = digits_at(n);
                if (v < 1 || v > max) continue;
                Fields g = f;
                (d == 'd' ? g.day : g.month) = v;
                if (match(text, t + n, pattern, next_p, g, out)) return true;
            }
            return false;
        }
        case 'b':
        case 'B':
            for (int i = 0; i < 12; ++i) {
                // "%b" takes just three letters, so for "March" it leaves "ch" over, which the
                // rest of the pattern must then match.
                const std::string_view name = d == 'B' ? kMonthNames[i] : kMonthNames[i].substr(0, 3);
                if (!starts_with_ignoring_case(text.substr(t), name)) continue;
                Fields g = f;
                g.month = i + 1;
                if (match(text, t + name.size(), pattern, next_p, g, out)) return true;
            }
            return false;
        case 'a':
        case 'A':
            // The weekday must be one of the known names, but it is not stored in the fields and
            // so plays no part in which date results.
            for (std::string_view full : kWeekdayNames) {
                const std::string_view name = d == 'A' ? full : full.substr(0, 3);
                if (starts_with_ignoring_case(text.substr(t), name) &&
                    match(text, t + name.size(), pattern, next_p, f, out))
                    return true;
            }
            return false;
        default:
            return false;  // a directive dates are never read with
    }
}

// Which of a pattern's directives it holds, "%%" not counting.
bool has_directive(std::string_view pattern, std::string_view letters) {
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        if (letters.find(pattern[i + 1]) != std::string_view::npos) return true;
        // Steps over the letter as well; otherwise the second sign of "%%d" would be taken for the
        // start of "%d".
        ++i;
    }
    return false;
}

// Gives the position of the "%" rather than of the letter; the same stepping keeps "%%" from being
// misread.
std::size_t find_directive(std::string_view pattern, char letter) {
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        if (pattern[i + 1] == letter) return i;
        ++i;
    }
    return std::string_view::npos;
}

// The search resumes behind the inserted text, so a replacement is not scanned again. from must
// not be empty: it would be found at every position and the loop would not end.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
    std::size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        pos += to.size();
    }
}

}  // namespace

std::string win_to_strftime(std::string_view picture) {
    // The first token that fits wins, so longer ones stand before shorter ones of the same letter;
    // with "yy" first, "yyyy" would become "%y%y". Letter case counts: "M" is a month, while "m"
    // is copied as text.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kTokens = {{
        {"yyyy", "%Y"}, {"yy", "%y"}, {"MMMM", "%B"}, {"MMM", "%b"}, {"MM", "%m"},
        {"M", "%m"}, {"dddd", "%A"}, {"ddd", "%a"}, {"dd", "%d"}, {"d", "%d"}}};
    std::string out;
    std::size_t i = 0;
    while (i < picture.size()) {
        const char c = picture[i];
        if (c == '\'' || c == '"') {
            // Quoted text stands for itself; two quotes in a row stand for one quote.
            const std::size_t close = picture.find(c, i + 1);
            // Without a closing quote, the rest of the picture counts as quoted. For example, "d
            // 'de' MMMM" becomes "%d de %B".
            const std::size_t end = close == std::string_view::npos ? picture.size() : close;
            if (end == i + 1) out += c;
            for (char q : picture.substr(i + 1, end - i - 1)) out += q == '%' ? std::string("%%") : std::string(1, q);
            i = close == std::string_view::npos ? picture.size() : close + 1;
            continue;
        }
        bool matched = false;
        for (const auto& [token, directive] : kTokens) {
            if (picture.substr(i, token.size()) == token) {
                out += directive;
                i += token.size();
                matched = true;
                break;
            }
        }
        if (matched) continue;
        out += c == '%' ? std::string("%%") : std::string(1, c);
        ++i;
    }
    return out;
}

// Literal characters gather in one run and are flushed before each code, so "%d de %B" becomes DD
// "de" MMMM, with the blanks left outside the quotes.
std::string to_excel_fmt(std::string_view pattern) {
    std::string out;
    std::string literal;  // text waiting to be written between quotes
    auto flush = [&] {
        if (literal.empty()) return;
        out += '"';
        out += literal;
        out += '"';
        literal.clear();
    };
    auto add_literal = [&](char c) {
        static constexpr std::string_view kPlain = "/-.,: ()";
        // A double quote would end a quoted run, so the pending run is closed first and the quote
        // is written with a backslash outside it.
        if (c == '"') {
            flush();
            out += "\\\"";
        } else if (kPlain.find(c) != std::string_view::npos) {
            flush();
            out += c;
        } else {
            literal += c;
        }
    };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            std::string_view code;
            switch (pattern[i + 1]) {
                case 'Y': code = "YYYY"; break;
                case 'y': code = "YY"; break;
                case 'm': code = "MM"; break;
                case 'd': code = "DD"; break;
                case 'b': code = "MMM"; break;
                case 'B': code = "MMMM"; break;
                case 'a': code = "DDD"; break;
                case 'A': code = "DDDD"; break;
                // An unknown directive leaves code empty, so its "%" and then its letter are added
                // as literal text.
                default: break;
            }
            if (!code.empty()) {
                flush();
                out += code;
                ++i;
                continue;
            }
            if (pattern[i + 1] == '%') {
                add_literal('%');
                ++i;
                continue;
            }
        }
        add_literal(pattern[i]);
    }
    flush();
    return out;
}

// Order decides ambiguous texts, since parse_date takes the first pattern that fits. With
// "%m/%d/%Y" as the system pattern, "03/04/2024" is 4 March, while "25/12/2024" fails there and is
// read by "%d/%m/%Y" as 25 December.
std::vector<std::string> build_parse_formats(std::string_view system_fmt) {
    std::vector<std::string> formats{"%Y-%m-%d", std::string(system_fmt)};
    for (std::string_view alt : {"%m/%d/%Y", "%d/%m/%Y", "%m/%d/%y", "%d/%m/%y", "%d.%m.%Y", "%Y/%m/%d"}) {
        bool present = false;
        for (const auto& f : formats) present = present || f == alt;
        if (!present) formats.emplace_back(alt);
    }
    return formats;
}

// The date must have a valid month, because the month number less 1 indexes kMonthNames without a
// check.
std::string format_with(const Date& d, std::string_view pattern) {
    std::string out;
    char buf[16];
    const int y = static_cast<int>(d.year());
    const unsigned m = static_cast<unsigned>(d.month());
    const unsigned day = static_cast<unsigned>(d.day());
    const unsigned wd = weekday{sys_days{d}}.iso_encoding() - 1;  // Monday is 0
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            out += pattern[i];
            continue;
        }
        const char c = pattern[++i];
        switch (c) {
            case 'd': std::snprintf(buf, sizeof buf, "%02u", day); out += buf; break;
            case 'm': std::snprintf(buf, sizeof buf, "%02u", m); out += buf; break;
            case 'Y': std::snprintf(buf, sizeof buf, "%04d", y); out += buf; break;
            // The second remainder keeps the result within 0 to 99 for negative years too: -5
            // gives 95.
            case 'y': std::snprintf(buf, sizeof buf, "%02d", ((y % 100) + 100) % 100); out += buf; break;
            case 'b': out += kMonthNames[m - 1].substr(0, 3); break;
            case 'B': out += kMonthNames[m - 1]; break;
            case 'a': out += kWeekdayNames[wd].substr(0, 3); break;
            case 'A': out += kWeekdayNames[wd]; break;
            case '%': out += '%'; break;
            default: out += '%'; out += c; break;
        }
    }
    return out;
}

std::optional<Date> parse_with(std::string_view text, std::string_view pattern) {
    Fields found;
    if (!match(text, 0, pattern, 0, Fields{}, found)) return std::nullopt;
    if (found.year < 1 || found.month < 1 || found.day < 1) return std::nullopt;
    const Date d{year{found.year}, month{static_cast<unsigned>(found.month)},
                 day{static_cast<unsigned>(found.day)}};
    // match limits a day only to 31, so dates such as 30 February are refused here, and parse_date
    // goes on to its next pattern.
    if (!d.ok()) return std::nullopt;
    return d;
}

std::optional<Date> serial_to_date(double serial) {
    // NaN would pass both range comparisons below, as each is false for it, and reach the integer
    // conversion.
    if (!std::isfinite(serial)) return std::nullopt;
    const double whole = std::trunc(serial);
    // The range is checked while the value is still a double, so the conversion to long below
    // cannot overflow.
    if (whole < -693593.0 || whole > 2958465.0) return std::nullopt;
    return Date{kSerialEpoch + days{static_cast<long>(whole)}};
}

Date local_today() {
    const std::time_t now = std::time(nullptr);
    // The C library counts tm_year from 1900 and tm_mon from 0, hence the two additions below.
    const std::tm local = platform::local_time(now);
    return Date{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                day{static_cast<unsigned>(local.tm_mday)}};
}

LocaleDates LocaleDates::from_windows_picture(std::string_view picture) {
    return from_pattern(win_to_strftime(trim(picture)));
}

LocaleDates LocaleDates::from_user_setting() {
    return from_windows_picture(platform::read_short_date_picture().value_or(""));
}

const LocaleDates& LocaleDates::of_process() {
    // Initialisation of a local static runs once even when several threads arrive together; the
    // others wait until it is done.
    static const LocaleDates dates = from_user_setting();
    return dates;
}

LocaleDates LocaleDates::from_pattern(std::string_view pattern) {
    // A pattern that cannot write and read back a whole date is no use to anyone.
    const bool complete = has_directive(pattern, "d") && has_directive(pattern, "mbB") && has_directive(pattern, "Yy");
    LocaleDates dates;
    // Has to be set before the two lines below, which read it. A picture such as "M/yyyy" has no
    // day, so all three fields then come from the fallback pattern.
    dates.system_fmt_ = complete ? std::string(pattern) : std::string(kFallbackDateFormat);
    dates.excel_fmt_ = to_excel_fmt(dates.system_fmt_);
    dates.parse_formats_ = build_parse_formats(dates.system_fmt_);
    return dates;
}

std::optional<Date> LocaleDates::parse_date(const ooxml::CellValue& value) const {
    // The clock is read on each call, so "today" moves on when the process runs past midnight.
    return parse_date(value, local_today());
}

std::optional<Date> LocaleDates::parse_date(const ooxml::CellValue& value, Date today) const {
    if (ooxml::is_empty(value)) return std::nullopt;
    if (const auto* s = std::get_if<std::string>(&value)) {
        if (to_lower(trim(*s)) == "today") return today;
    }
    if (const auto* dt = std::get_if<ooxml::DateTime>(&value)) return dt->date;
    if (const auto* d = std::get_if<ooxml::Date>(&value)) return *d;
    if (const auto* n = std::get_if<std::int64_t>(&value)) return serial_to_date(static_cast<double>(*n));
    if (const auto* n = std::get_if<double>(&value)) return serial_to_date(*n);
    // A boolean counts as serial 1 or 0, that is 31 or 30 December 1899.
    if (const auto* b = std::get_if<bool>(&value)) return serial_to_date(*b ? 1.0 : 0.0);
    const std::string form = text_form(value);
    // text is used as a view into form, so form has to stay alive until the patterns have been
    // tried.
    const std::string_view text = trim(form);
    const std::string lowered = to_lower(text);
    if (lowered.empty() || lowered == "none" || lowered == "n/a" || lowered == "na") return std::nullopt;
    for (const auto& pattern : parse_formats_) {
        if (auto d = parse_with(text, pattern)) return d;
    }
    return std::nullopt;
}

std::string LocaleDates::format_date(const std::optional<Date>& d, std::string_view fmt) const {
    if (!d) return "";
    return format_with(*d, fmt.empty() ? std::string_view(system_fmt_) : fmt);
}

std::string LocaleDates::format_month_day(const std::optional<Date>& d) const {
    if (!d) return "";
    const std::size_t day_at = find_directive(system_fmt_, 'd');
    const std::size_t month_at = find_directive(system_fmt_, 'm');
    // Only the positions matter: in "%d.%m.%Y" the day is at 0 and the month at 3, giving "5 Apr";
    // in "%Y-%m-%d" the month comes first, giving "Apr 5".
    const bool day_first = day_at != std::string::npos && month_at != std::string::npos && day_at < month_at;
    const std::string month_name(kMonthNames[static_cast<unsigned>(d->month()) - 1].substr(0, 3));
    const std::string day_number = std::to_string(static_cast<unsigned>(d->day()));
    return day_first ? day_number + " " + month_name : month_name + " " + day_number;
}

std::string LocaleDates::format_status_date(const std::optional<Date>& d) const {
    if (!d) return "";
    std::string pattern = system_fmt_;
    // The year goes together with one neighbouring separator, so the bare "%Y" must come last.
    // "%d/%m/%Y" becomes "%d/%m", and 5 April is written "As of 05/04"; removing "%Y" first would
    // leave a slash at the end.
    for (std::string_view piece : {"/%Y", "%Y/", ".%Y", "%Y.", "-%Y", "%Y-", "%Y"}) replace_all(pattern, piece, "");
    return "As of " + format_with(*d, pattern);
}

}  // namespace velvane::tmpl
