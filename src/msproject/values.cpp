// The importer's shared values: flag tokens, the date-like test and cell dates.

#include "msproject/values.h"

#include "msproject/word_chars.h"
#include "template/cell_text.h"
#include "template/text.h"

#include <span>
#include <vector>

namespace velvane::msproject {

bool is_valid_token(std::string_view lower_token) {
    for (std::string_view t : VALID_TOKENS) {
        if (t == lower_token) return true;
    }
    return false;
}

namespace {

// One code point of the text with the classes the date patterns ask about.
struct Cp {
    char32_t c;
    bool digit;  // a decimal digit of any script
    bool word;   // a letter, digit or "_"
    bool space;
};

// One element of a pattern: a class repeated min..max times, or a literal character.
struct Item {
    enum Kind { digit, word, space, literal } kind;
    int min;
    int max;
    char32_t ch = 0;
};

constexpr int kMany = 1 << 30;

bool item_matches(const Item& item, const Cp& cp) {
    switch (item.kind) {
        case Item::digit: return cp.digit;
        case Item::word: return cp.word;
        case Item::space: return cp.space;
        case Item::literal: return cp.c == item.ch;
    }
    return false;
}

// Whether the items match the text from `pos` on (a prefix is enough), trying the
// longest run of each item first as a regular expression does.
bool match_at(const std::vector<Cp>& text, std::size_t pos, std::span<const Item> items) {
    if (items.empty()) return true;
    const Item& item = items.front();
    std::size_t run = 0;
    while (pos + run < text.size() && static_cast<int>(run) < item.max && item_matches(item, text[pos + run])) ++run;
    for (std::size_t n = run + 1; n-- > static_cast<std::size_t>(item.min);) {
        if (match_at(text, pos + n, items.subspan(1))) return true;
    }
    return false;
}

constexpr Item d(int min, int max) { return {Item::digit, min, max}; }
constexpr Item lit(char32_t c) { return {Item::literal, 1, 1, c}; }
constexpr Item opt(char32_t c) { return {Item::literal, 0, 1, c}; }
constexpr Item w(int min, int max) { return {Item::word, min, max}; }
constexpr Item s() { return {Item::space, 1, kMany}; }

// The date-like alternatives, in order. (A slash date followed by a time begins with a
// slash date, so it needs no pattern of its own.)
const Item kIso[] = {d(4, 4), lit('-'), d(2, 2), lit('-'), d(2, 2)};
const Item kSlash[] = {d(1, 2), lit('/'), d(1, 2), lit('/'), d(2, 4)};
const Item kDash[] = {d(1, 2), lit('-'), d(1, 2), lit('-'), d(2, 4)};
const Item kWeekday[] = {w(3, 3), s(), d(1, 2), lit('/'), d(1, 2)};
const Item kMonthDayYear[] = {w(1, kMany), s(), d(1, 2), opt(','), s(), d(4, 4)};
const Item kDayMonthYear[] = {d(1, 2), s(), w(1, kMany), s(), d(4, 4)};
const Item kDotted[] = {d(1, 2), lit('.'), d(1, 2), lit('.'), d(2, 4)};

}  // namespace

bool looks_like_date(std::string_view raw) {
    const std::string_view text = tmpl::trim(raw);
    std::vector<Cp> cps;
    cps.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        bool valid = false;
        const char32_t c = tmpl::next_code_point(text, pos, &valid);
        if (!valid) {
            cps.push_back({0xFFFD, false, false, false});
            continue;
        }
        const std::string_view bytes = text.substr(start, pos - start);
        const bool digit = tmpl::parse_decimal_digits(bytes).has_value();
        cps.push_back({c, digit, digit || is_word_char(c), tmpl::white_space_run(text, start) > 0});
    }
    for (std::span<const Item> alt : {std::span<const Item>(kIso), std::span<const Item>(kSlash),
                                      std::span<const Item>(kDash), std::span<const Item>(kWeekday),
                                      std::span<const Item>(kMonthDayYear), std::span<const Item>(kDayMonthYear),
                                      std::span<const Item>(kDotted)}) {
        if (match_at(cps, 0, alt)) return true;
    }
    return false;
}

std::optional<ooxml::DateTime> fmt_date(const std::optional<Date>& d) {
    if (!d) return std::nullopt;
    return ooxml::DateTime{*d, std::chrono::microseconds{0}};
}

std::optional<ooxml::DateTime> fmt_date(const std::optional<ooxml::DateTime>& d) {
    if (!d) return std::nullopt;
    return ooxml::DateTime{d->date, std::chrono::microseconds{0}};
}

}  // namespace velvane::msproject
