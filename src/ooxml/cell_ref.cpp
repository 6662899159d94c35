/*
 * Converts cell and area references between text and numbers, and edits the references inside
 * formula text. Rows and columns count from 1, and 0 stands for an absent one. The formula work
 * rests on rewrite_references, which scans the text once, copies strings, brackets, error values
 * and function names through, and hands the references that may change to a callback. Shifting
 * rows, renaming a sheet and translating a formula are callbacks over it, while shift_area_rows
 * and translate_area do the arithmetic on a parsed area. Nothing is kept between calls.
 */
#include "ooxml/cell_ref.h"

#include "ooxml/case_fold.h"
#include "ooxml/cell_text.h"
#include "ooxml/error.h"

#include "platform/utf8.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <vector>

namespace velvane::ooxml {

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Characters of a name, a number or an unquoted sheet name inside a formula.
bool is_word_char(char c) {
    // "$" belongs to a word so that "$A$1" is one token, and bytes from 0x80 up so that a sheet
    // name in UTF-8 is not cut apart.
    return is_letter(c) || is_digit(c) || c == '_' || c == '.' || c == '$' || c == '\\' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// One end of an area: column and row, each possibly absent and possibly fixed by "$".
struct AreaEnd {
    int column = 0;  // 0: no column (a whole-row area)
    int row = 0;     // 0: no row (a whole-column area)
    bool column_fixed = false;
    bool row_fixed = false;
};

// Reads an optional "$", letters, an optional "$" and digits, and must use up the whole text.
// "$B$7" gives column 2 and row 7, both fixed; "B" gives column 2 and row 0. Callers that need a
// single cell must refuse the absent parts themselves.
std::optional<AreaEnd> parse_end(std::string_view text) {
    AreaEnd end;
    std::size_t i = 0;
    if (i < text.size() && text[i] == '$') { end.column_fixed = true; ++i; }
    const std::size_t letters_from = i;
    while (i < text.size() && is_letter(text[i])) ++i;
    if (i > letters_from) {
        end.column = column_number(text.substr(letters_from, i - letters_from));
        // Too many letters, or a column past the last one of a sheet.
        if (end.column == 0) return std::nullopt;
        if (i < text.size() && text[i] == '$') { end.row_fixed = true; ++i; }
    } else if (end.column_fixed) {
        // "$3": a fixed whole row
        end.row_fixed = true;
        end.column_fixed = false;
    }
    const std::size_t digits_from = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    if (i != text.size()) return std::nullopt;
    if (i > digits_from) {
        // Seven digits keep the sum below within an int; leading zeros count towards the seven.
        if (i - digits_from > 7) return std::nullopt;
        end.row = 0;
        for (std::size_t d = digits_from; d < i; ++d) end.row = end.row * 10 + (text[d] - '0');
        if (end.row < 1 || end.row > kMaxRows) return std::nullopt;
    } else if (end.row_fixed) {
        return std::nullopt;  // "A$" alone
    }
    // Reached with an empty text, which has neither part.
    if (end.column == 0 && end.row == 0) return std::nullopt;
    return end;
}

// The inverse of parse_end, in normal spelling: "b$07" comes back as "B$7".
std::string format_end(const AreaEnd& end) {
    std::string out;
    if (end.column != 0) {
        if (end.column_fixed) out += '$';
        out += column_letters(end.column);
    }
    if (end.row != 0) {
        if (end.row_fixed) out += '$';
        out += std::to_string(end.row);
    }
    return out;
}

// An area is one end, or two ends of the same kind joined by ":".
struct Area {
    AreaEnd first;
    std::optional<AreaEnd> last;
};

// Accepts "A1", "A1:B2", "A:C" and "1:3". The two ends are kept in the order written, so "B2:A1"
// is not turned round.
std::optional<Area> parse_area(std::string_view text) {
    const auto colon = text.find(':');
    Area area;
    if (colon == std::string_view::npos) {
        auto end = parse_end(text);
        if (!end || end->column == 0 || end->row == 0) return std::nullopt;  // a lone "A" or "3" is a name
        area.first = *end;
        return area;
    }
    auto first = parse_end(text.substr(0, colon));
    auto last = parse_end(text.substr(colon + 1));
    if (!first || !last) return std::nullopt;
    // Both ends must have the same parts: "A1:B" joins a cell to a whole column and is refused.
    if ((first->column == 0) != (last->column == 0) || (first->row == 0) != (last->row == 0)) return std::nullopt;
    area.first = *first;
    area.last = *last;
    return area;
}

std::string format_area(const Area& area) {
    std::string out = format_end(area.first);
    if (area.last) out += ':' + format_end(*area.last);
    return out;
}

// The end of a reference token that starts at `i`: a run of word characters, and for
// an area a ":" and a second run.
std::size_t word_end(std::string_view f, std::size_t i) {
    while (i < f.size() && is_word_char(f[i])) ++i;
    return i;
}

std::u32string folded(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t start = i;
        bool valid = true;
        const char32_t cp = platform::next_code_point(s, i, &valid);
        // Not UTF-8: the byte compares as it is, above every code point.
        out.push_back(valid ? fold_case(cp) : 0x110000 + static_cast<unsigned char>(s[start]));
    }
    return out;
}

}  // namespace

// Equal bytes settle the common case without building two folded strings.
bool same_name_ignoring_case(std::string_view a, std::string_view b) {
    if (a == b) return true;
    return folded(a) == folded(b);
}

// Two names have equal keys exactly when same_name_ignoring_case holds for them, so the key can
// stand for the name in a lookup.
std::u32string sheet_name_key(std::string_view name) { return folded(name); }

// Only A to Z change, whatever the locale; the bytes of UTF-8 characters pass through untouched.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The letters are a base-26 number without a zero digit, hence the 1 taken off before each
// division. For 28, 27 % 26 gives "B" and 27 / 26 leaves 1, which gives "A": "AB". A column
// outside the sheet gives an empty string.
std::string column_letters(int column) {
    if (column < 1 || column > kMaxColumns) return {};
    std::string out;
    while (column > 0) {
        const int rem = (column - 1) % 26;
        out.insert(out.begin(), static_cast<char>('A' + rem));
        column = (column - 1) / 26;
    }
    return out;
}

// The inverse of column_letters, in either letter case: "AB" is 1, then 1 * 26 + 2 = 28. Three
// letters reach at most 18278, so the sum cannot overflow. 0 means the text names no column.
int column_number(std::string_view letters) {
    if (letters.empty() || letters.size() > 3) return 0;
    int n = 0;
    for (char c : letters) {
        if (!is_letter(c)) return 0;
        n = n * 26 + (std::toupper(static_cast<unsigned char>(c)) - 'A' + 1);
    }
    return n <= kMaxColumns ? n : 0;
}

// The column must lie within the sheet, otherwise the letters are missing and only the row number
// is left.
std::string cell_name(int row, int column) { return column_letters(column) + std::to_string(row); }
std::string cell_name(const CellRef& ref) { return cell_name(ref.row, ref.column); }

// "$" marks are accepted and dropped: "$B$7" is row 7, column 2. Whole rows and whole columns are
// refused.
std::optional<CellRef> parse_cell(std::string_view text) {
    auto end = parse_end(text);
    if (!end || end->column == 0 || end->row == 0) return std::nullopt;
    return CellRef{end->row, end->column};
}

// Gives the row its written number, or the one after `previous` when the number is absent, empty,
// zero or not made of digits alone: with `previous` 4 the row is 5. A readable number past the
// last row throws instead of falling back.
int row_number(const char* r, int previous, std::string_view where) {
    if (r) {
        const std::string_view text = r;
        std::uint64_t n = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (!text.empty() && ec == std::errc() && end == text.data() + text.size() && n != 0) {
            if (n > static_cast<std::uint64_t>(kMaxRows)) {
                throw Error(std::string(where) + ": row number " + quoted(text) + " is not valid");
            }
            return static_cast<int>(n);
        }
    }
    if (previous >= kMaxRows) throw Error(std::string(where) + ": more rows than a sheet can hold");
    return previous + 1;
}

namespace {

// The column of a cell reference without "$" ("B7", "b7"), when it names a cell of
// `row`; 0 otherwise. Read for every cell of a sheet, so without parse_cell's detour.
int column_in_row(const char* r, int row) {
    int column = 0;
    std::size_t i = 0;
    for (; is_letter(r[i]); ++i) {
        // A fourth letter cannot belong to a column, and stopping here also bounds the sum.
        if (i == 3) return 0;
        // Clearing bit 0x20 turns a lower-case ASCII letter into its capital: "b" is 0x62 and
        // becomes 0x42, "B".
        column = column * 26 + ((r[i] & ~0x20) - 'A' + 1);
    }
    if (i == 0 || column > kMaxColumns) return 0;
    if (r[i] == '$') ++i;
    int n = 0;
    const std::size_t digits_from = i;
    for (; is_digit(r[i]); ++i) {
        // An eighth digit ends the reading before the int could overflow.
        if (i - digits_from == 7) return 0;
        n = n * 10 + (r[i] - '0');
    }
    // The closing zero byte is neither letter nor digit, so both loops stop at it. Text left over,
    // missing digits or another row all give 0.
    return r[i] == '\0' && i > digits_from && n == row ? column : 0;
}

}  // namespace

// A reference that is absent or does not name a cell of this row is passed over, and the cell
// takes the column after `previous`: "C4" met in row 5 after column 1 gives 2.
int cell_column(const char* r, int row, int previous, std::string_view where) {
    if (const int column = r && r[0] != '$' ? column_in_row(r, row) : 0) return column;
    if (previous >= kMaxColumns) {
        throw Error(std::string(where) + ": row " + std::to_string(row) + " has more cells than a row can hold");
    }
    return previous + 1;
}

// A name stays bare only when it is made of ASCII letters, digits, "_" and "." and cannot be read
// as something else. Any other is put in apostrophes with its own doubled: Bob's becomes 'Bob''s'.
std::string formula_sheet_name(std::string_view name) {
    bool plain = !name.empty() && (is_letter(name[0]) || name[0] == '_');
    for (char c : name) {
        if (!(is_letter(c) || is_digit(c) || c == '_' || c == '.')) plain = false;
    }
    // Names such as "AB12" or "R1C1" read as references; "TRUE" as a value.
    if (plain && (parse_area(name) || ascii_lower(name) == "true" || ascii_lower(name) == "false")) plain = false;
    // parse_area does not know the row-and-column style, so "R1C1" and "RC" are caught by their
    // first two characters, while "Rate" stays bare.
    if (plain && (name[0] == 'R' || name[0] == 'r' || name[0] == 'C' || name[0] == 'c') && name.size() > 1 &&
        (is_digit(name[1]) || name[1] == 'C' || name[1] == 'c')) {
        plain = false;
    }
    if (plain) return std::string(name);
    std::string out = "'";
    for (char c : name) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

// Each turn of the loop takes one token at `i` and copies it or offers it to `edit`, with the
// sheet name already free of its quotes. What `edit` leaves alone is copied from the source text,
// so its spelling survives.
std::string rewrite_references(std::string_view f, const std::function<void(FormulaReference&)>& edit) {
    std::string out;
    out.reserve(f.size() + 8);
    std::size_t i = 0;
    // Set by a bracket and cleared by the token after it, so it touches only what follows the
    // bracket directly.
    bool after_bracket = false;  // "[1]Sheet!A1" names another workbook
    while (i < f.size()) {
        const char c = f[i];
        // A string literal is copied whole, so "A1" inside it is not taken for a cell. A doubled
        // quote belongs to the text; a literal without an end runs to the end of the formula.
        if (c == '"') {
            std::size_t j = i + 1;
            while (j < f.size()) {
                if (f[j] == '"') {
                    if (j + 1 < f.size() && f[j + 1] == '"') { j += 2; continue; }
                    ++j;
                    break;
                }
                ++j;
            }
            out.append(f.substr(i, j - i));
            i = j;
            after_bracket = false;
            continue;
        }
        // Brackets nest, as in Table1[[#Data],[Qty]], so the depth is counted and the copy ends
        // where it returns to 0.
        if (c == '[') {
            int depth = 0;
            std::size_t j = i;
            while (j < f.size()) {
                if (f[j] == '\'' && j + 1 < f.size()) { j += 2; continue; }  // escaped character in a table reference
                if (f[j] == '[') ++depth;
                if (f[j] == ']' && --depth == 0) { ++j; break; }
                ++j;
            }
            out.append(f.substr(i, j - i));
            i = j;
            after_bracket = true;
            continue;
        }
        // Error values such as #REF! and #N/A are copied whole; otherwise the "REF!" in the first
        // would read as a sheet qualifier.
        if (c == '#') {
            std::size_t j = i + 1;
            while (j < f.size() && (is_letter(f[j]) || is_digit(f[j]) || f[j] == '/' || f[j] == '_')) ++j;
            if (j < f.size() && (f[j] == '!' || f[j] == '?')) ++j;
            out.append(f.substr(i, j - i));
            i = j;
            after_bracket = false;
            continue;
        }
        // A sheet qualifier, quoted or plain, possibly naming a range of sheets.
        std::optional<std::string> sheet;
        std::size_t token_start = i;
        std::size_t j = i;
        if (c == '\'') {
            std::string name;
            j = i + 1;
            while (j < f.size()) {
                if (f[j] == '\'') {
                    if (j + 1 < f.size() && f[j + 1] == '\'') { name += '\''; j += 2; continue; }
                    ++j;
                    break;
                }
                name += f[j++];
            }
            // Quoted text is a sheet name only with "!" straight after it; otherwise it is copied
            // as it stands.
            if (j < f.size() && f[j] == '!') {
                sheet = name;
                ++j;
            } else {
                out.append(f.substr(i, j - i));
                i = j;
                after_bracket = false;
                continue;
            }
        } else if (is_word_char(c)) {
            const std::size_t e = word_end(f, i);
            std::size_t e2 = e;
            // "Sheet1:Sheet3!A1" is a reference through several sheets.
            if (e < f.size() && f[e] == ':' ) {
                // The second word counts as a sheet only when "!" follows it, so "A1:B2" is left
                // for the area step below.
                const std::size_t after = word_end(f, e + 1);
                if (after < f.size() && f[after] == '!') e2 = after;
            }
            if (e2 < f.size() && f[e2] == '!' && e2 > i) {
                sheet = std::string(f.substr(i, e2 - i));
                j = e2 + 1;
            }
        } else {
            out += c;
            ++i;
            after_bracket = false;
            continue;
        }
        // The area itself.
        std::size_t area_end = word_end(f, j);
        if (area_end < f.size() && f[area_end] == ':' && area_end > j) {
            const std::size_t second = word_end(f, area_end + 1);
            // With nothing after the colon, as in "A1:", the colon stays outside the area.
            if (second > area_end + 1) area_end = second;
        }
        const std::string_view area_text = f.substr(j, area_end - j);
        // A word before "(" is a function and one before "[" a table, even when it has the shape
        // of a cell, as LOG10 has.
        const bool is_call = area_end < f.size() && (f[area_end] == '(' || f[area_end] == '[');
        auto area = (area_text.empty() || is_call) ? std::nullopt : parse_area(area_text);
        if (!area && sheet && !area_text.empty() && !is_call && area_text.find(':') == std::string_view::npos &&
            !after_bracket && sheet->find(':') == std::string::npos) {
            // A name kept on one sheet ("Data!Total"): the qualifier may change, the name not.
            FormulaReference ref{sheet, std::string(area_text)};
            edit(ref);
            // Only a change of sheet is heeded here; what `edit` does to the area is dropped.
            if (ref.sheet != sheet) {
                out += (ref.sheet ? formula_sheet_name(*ref.sheet) + "!" : std::string()) + std::string(area_text);
            } else {
                out.append(f.substr(token_start, area_end - token_start));
            }
            i = area_end;
            after_bracket = false;
            continue;
        }
        if (!area) {
            // Not a reference (a name or a function): copy the first word and go on after it.
            if (!sheet) {
                // Only the first word is copied, so the rest gets its own turn: in "Total:B2" the
                // name goes through and B2 is still found as a reference. The word holds at least
                // one character, so the loop moves on.
                const std::size_t e = word_end(f, i);
                out.append(f.substr(i, e - i));
                i = e;
            } else {
                out.append(f.substr(token_start, j - token_start));
                i = j;
            }
            after_bracket = false;
            continue;
        }
        if (after_bracket || (sheet && sheet->find(':') != std::string::npos)) {
            // Another workbook, or a range of sheets: left as written.
            out.append(f.substr(token_start, area_end - token_start));
        } else {
            FormulaReference ref{sheet, std::string(area_text)};
            edit(ref);
            // Text that did not change keeps its form: 'Data'!A1 keeps its apostrophes although
            // the name does not need them.
            if (ref.sheet == sheet && ref.area == area_text) {
                out.append(f.substr(token_start, area_end - token_start));
            } else {
                if (ref.sheet) out += formula_sheet_name(*ref.sheet) + "!";
                out += ref.area;
            }
        }
        i = area_end;
        after_bracket = false;
    }
    return out;
}

// Moves the ends at or below `row` by `count`, as when rows are inserted there. With `row` 3 and
// `count` 2, "A2:B5" grows to "A2:B7". Fixed rows move as well, since the cells themselves move; a
// whole-column area has no row and stays. Text that is not an area comes back unchanged.
std::string shift_area_rows(std::string_view text, int row, int count) {
    auto area = parse_area(text);
    if (!area) return std::string(text);
    bool overflow = false;
    auto shift = [&](AreaEnd& end) {
        if (end.row != 0 && end.row >= row) {
            end.row += count;
            if (end.row > kMaxRows) overflow = true;
        }
    };
    shift(area->first);
    // Read before the last end is shifted: a first end past the bottom loses the whole area, a
    // last end past it only shortens the range.
    if (overflow) return "#REF!";
    if (area->last) {
        shift(*area->last);
        // The cells pushed off the sheet leave the range; the rest of it stays, as a
        // range over a whole column below its header does.
        if (area->last->row > kMaxRows) area->last->row = kMaxRows;
    }
    return format_area(*area);
}

// Moves an area as copying its formula would: parts fixed by "$" stay, the others move, so "B$2"
// moved by 3 rows and 1 column is "C$2". One end outside the sheet on any side makes the whole
// area "#REF!".
std::string translate_area(std::string_view text, int rows, int columns) {
    auto area = parse_area(text);
    if (!area) return std::string(text);
    bool outside = false;
    auto move = [&](AreaEnd& end) {
        if (end.row != 0 && !end.row_fixed) {
            end.row += rows;
            outside |= end.row < 1 || end.row > kMaxRows;
        }
        if (end.column != 0 && !end.column_fixed) {
            end.column += columns;
            outside |= end.column < 1 || end.column > kMaxColumns;
        }
    };
    move(area->first);
    if (area->last) move(*area->last);
    if (outside) return "#REF!";
    return format_area(*area);
}

// A reference without a sheet belongs to `home_sheet`; when that is empty, such references are
// left alone. Names reach the callback too, but shift_area_rows returns them unchanged.
std::string shift_formula_rows(std::string_view formula, std::string_view home_sheet, std::string_view target_sheet,
                               int row, int count) {
    return rewrite_references(formula, [&](FormulaReference& ref) {
        const bool on_target = ref.sheet ? same_name_ignoring_case(*ref.sheet, target_sheet)
                                         : (!home_sheet.empty() && same_name_ignoring_case(home_sheet, target_sheet));
        if (on_target) ref.area = shift_area_rows(ref.area, row, count);
    });
}

std::string shift_area_list_rows(std::string_view list, int row, int count) {
    std::string out;
    std::size_t i = 0;
    while (i <= list.size()) {
        std::size_t sp = list.find(' ', i);
        // The last entry has no blank after it and ends with the list.
        if (sp == std::string_view::npos) sp = list.size();
        if (sp > i) {
            const std::string area = shift_area_rows(list.substr(i, sp - i), row, count);
            // An area pushed off the sheet leaves the list, unless it was all the list held.
            if (area != "#REF!" || (out.empty() && sp >= list.size())) {
                if (!out.empty()) out += ' ';
                out += area;
            }
        }
        // After the last entry this passes list.size() and ends the loop. Repeated blanks give
        // empty pieces, which the test above skips.
        i = sp + 1;
    }
    return out;
}

// Only references that spell out the sheet are touched. The new name is given bare, and
// rewrite_references quotes it where needed: Data!A1 renamed to Q1 Data becomes 'Q1 Data'!A1.
std::string rename_sheet_in_formula(std::string_view formula, std::string_view old_name, std::string_view new_name) {
    return rewrite_references(formula, [&](FormulaReference& ref) {
        if (ref.sheet && same_name_ignoring_case(*ref.sheet, old_name)) ref.sheet = std::string(new_name);
    });
}

// Moves the references as if the formula were copied `rows` down and `columns` to the right: by 1
// and 1, "A1+$B$1" becomes "B2+$B$1". The sheet qualifiers stay as they are.
std::string translate_formula(std::string_view formula, int rows, int columns) {
    return rewrite_references(formula, [&](FormulaReference& ref) { ref.area = translate_area(ref.area, rows, columns); });
}

}  // namespace velvane::ooxml
