/*
 * Checks the date pairs of a data sheet row by row and gathers the faults into messages for the
 * user. check_dates first sorts each cell with is_empty_or_na and is_date, then puts the row into
 * one of four lists: blanks and order faults, for Start and Finish and again for the baseline.
 * not_dates adds the reason when a filled cell is no date, and message turns each non-empty list
 * into one text. The sheet is only read, and nothing is kept between calls.
 */
#include "template/date_checks.h"

#include "ooxml/cell_ref.h"
#include "template/cell_text.h"
#include "template/format.h"
#include "template/text.h"

#include <array>
#include <optional>

namespace velvane::tmpl {

namespace {

using namespace std::chrono;

constexpr std::array<ooxml::Date, 2> kZeroDates = {year{1899} / December / 30, year{1900} / January / 1};
// Entries must be lower case and without blanks around them, because is_empty_or_na compares them
// with a lowered, trimmed text.
constexpr std::array<std::string_view, 9> kNaStrings = {"",     "0",       "-",          "na",      "n/a",
                                                        "none", "not set", "00/00/0000", "1/0/1900"};

std::optional<ooxml::Date> date_part(const ooxml::CellValue& value) {
    if (const auto* d = std::get_if<ooxml::Date>(&value)) return *d;
    if (const auto* dt = std::get_if<ooxml::DateTime>(&value)) return dt->date;
    return std::nullopt;
}

bool is_zero_date(const ooxml::Date& d) { return d == kZeroDates[0] || d == kZeroDates[1]; }

// The most characters of a cell's text an error message quotes.
constexpr std::size_t kQuotedTextUnits = 40;

// Why a pair of cells that are both filled (Start and Finish, or the baseline's) is no
// pair of dates: a date typed as text is quoted with its cell, so the user can find and
// retype it; other values that are no date are "invalid date".
std::string not_dates(const ooxml::WorksheetReader& sheet, int row, int first_col, int second_col) {
    // Stays empty until a text cell is found, which decides both the opening bracket and the
    // fallback: two text cells are joined with "; " inside one pair of brackets, and none at all
    // gives " (invalid date)".
    std::string out;
    for (const int column : {first_col, second_col}) {
        const ooxml::CellValue value = sheet.value(row, column);
        const auto* text = std::get_if<std::string>(&value);
        if (!text) continue;
        std::string shown(utf16_prefix(*text, kQuotedTextUnits));
        // The prefix is shorter than the text only when something was cut off, and then an
        // ellipsis marks the cut.
        if (shown.size() < text->size()) shown += "\xE2\x80\xA6";
        out += out.empty() ? " (" : "; ";
        out += ooxml::column_letters(column) + std::to_string(row) + " holds the text \"" + shown + "\", not a date";
    }
    return out.empty() ? " (invalid date)" : out + ")";
}

std::string message(std::string_view head, const std::string& sheet, const std::vector<std::string>& items) {
    std::string out(head);
    out += "\nSheet: \"" + sheet + "\"\nRows: ";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0) out += ", ";
        out += items[i];
    }
    return out;
}

}  // namespace

bool is_empty_or_na(const ooxml::CellValue& value) {
    if (ooxml::is_empty(value)) return true;
    if (const auto* n = std::get_if<std::int64_t>(&value)) return *n == 0;
    if (const auto* n = std::get_if<double>(&value)) return *n == 0.0;
    if (const auto* b = std::get_if<bool>(&value)) return !*b;
    // A time of day carries no day, so it counts as blank whatever the hour.
    if (std::holds_alternative<ooxml::TimeOfDay>(value)) return true;
    if (const auto d = date_part(value)) return is_zero_date(*d);
    // Reached by texts and the remaining kinds, such as errors and durations, which are judged by
    // their text form: " N/A " matches "n/a".
    const std::string text = to_lower(trim(text_form(value)));
    for (std::string_view na : kNaStrings) {
        if (text == na) return true;
    }
    return false;
}

// Not the opposite of is_empty_or_na: the text "soon" is neither blank nor a date, and that third
// case is what sends check_dates to not_dates.
bool is_date(const ooxml::CellValue& value) {
    const auto d = date_part(value);
    return d && !is_zero_date(*d);
}

std::vector<std::string> check_dates(const ooxml::WorksheetReader& sheet) {
    // The last row with a filled Start cell ends the check, so rows below it are not looked at.
    // With no such row, last stays 1, the loop below does not run and the result is empty.
    int last = 1;
    for (int row = sheet.last_row(); row >= 2; --row) {
        if (!ooxml::is_empty(sheet.value(row, col::start))) {
            last = row;
            break;
        }
    }
    std::vector<std::string> blanks, baseline_blanks, order, baseline_order;
    for (int row = 2; row <= last; ++row) {
        if (row == kTitleRow) {
            const auto h = sheet.value(row, col::swimlane);
            const bool falsy = ooxml::is_empty(h) || (std::holds_alternative<bool>(h) && !std::get<bool>(h));
            // The title row is left out only when its swimlane cell really holds the marker;
            // otherwise the same row is checked like any other.
            if (!falsy && is_title_marker(text_form(h))) continue;
        }
        const std::string item = "row " + std::to_string(row);
        const auto c = sheet.value(row, col::start);
        const auto d = sheet.value(row, col::finish);
        const bool c_empty = is_empty_or_na(c);
        const bool d_empty = is_empty_or_na(d);
        // The blank tests come before the date tests, so not_dates is reached only when both cells
        // are filled and at least one is no date.
        if (c_empty && d_empty) {
            blanks.push_back(item + " (both blank)");
        } else if (c_empty || d_empty) {
            blanks.push_back(item + " (one blank)");
        } else if (is_date(c) && is_date(d)) {
            // Compares days only: a finish at 09:00 on the day of a 14:00 start passes, as do
            // equal dates.
            if (*date_part(d) < *date_part(c)) order.push_back(item);
        } else {
            order.push_back(item + not_dates(sheet, row, col::start, col::finish));
        }

        const auto f = sheet.value(row, col::bl_start);
        const auto g = sheet.value(row, col::bl_finish);
        const bool f_empty = is_empty_or_na(f);
        const bool g_empty = is_empty_or_na(g);
        // Unlike Start and Finish, a baseline may be missing altogether.
        if (f_empty && g_empty) {
            // no baseline
        } else if (f_empty || g_empty) {
            // A half-filled baseline is reported only when the filled side is a real date; a stray
            // note beside a blank cell is ignored.
            if (is_date(f_empty ? g : f)) baseline_blanks.push_back(item);
        } else if (is_date(f) && is_date(g)) {
            if (*date_part(g) < *date_part(f)) baseline_order.push_back(item);
        } else {
            baseline_order.push_back(item + not_dates(sheet, row, col::bl_start, col::bl_finish));
        }
    }
    // One message for each list that has rows, in this fixed order; a row can appear both under
    // Start and Finish and under the baseline.
    std::vector<std::string> messages;
    const std::string& name = sheet.name();
    if (!blanks.empty()) messages.push_back(message("Invalid blanks in Start Date or Finish Date", name, blanks));
    if (!baseline_blanks.empty())
        messages.push_back(message("Only one of Baseline Start / Baseline Finish is blank", name, baseline_blanks));
    if (!order.empty()) messages.push_back(message("Finish Date is earlier than Start Date (or invalid)", name, order));
    if (!baseline_order.empty())
        messages.push_back(
            message("Baseline Finish is earlier than Baseline Start (or invalid)", name, baseline_order));
    return messages;
}

}  // namespace velvane::tmpl
