// The configuration push: the Configuration tab's values into a template's Config sheet.
#include "msproject/config_push.h"

#include "msproject/errors.h"
#include "ooxml/workbook_editor.h"
#include "platform/local_time.h"
#include "template/cell_text.h"
#include "template/format.h"
#include "template/text.h"

#include <cmath>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

namespace velvane::msproject {
namespace {

using ooxml::CellValue;

std::string trimmed(const std::string& text) { return std::string(tmpl::trim(text)); }

CellValue yes_no(bool on) { return std::string(on ? "Yes" : "No"); }

// The local date and time of `now`.
ooxml::DateTime local_date_time(std::chrono::system_clock::time_point now) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const std::tm local = platform::local_time(t);
    using namespace std::chrono;
    // std::tm counts years from 1900 and months from 0, so 9 March 2025 arrives as 125, 2, 9 and
    // needs both corrections.
    const ooxml::Date date{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                    day{static_cast<unsigned>(local.tm_mday)}};
    // Built from whole seconds, so the time is zero only for a push in the first second of a local
    // day.
    return {date, duration_cast<microseconds>(hours{local.tm_hour} + minutes{local.tm_min} + seconds{local.tm_sec})};
}

// A typed date: nothing for an empty or unreadable text, the moment of the push for
// "today", else the date at midnight.
std::optional<CellValue> pushed_date(const std::string& text, const tmpl::LocaleDates& dates,
                                     std::chrono::system_clock::time_point now) {
    const std::string t = trimmed(text);
    if (t.empty()) return std::nullopt;
    const ooxml::DateTime moment = local_date_time(now);
    // Compared after trimming and lower-casing, so " Today " matches too. Unlike a parsed date,
    // this result keeps the time of day, which later selects the number format.
    if (tmpl::to_lower(t) == "today") return CellValue(moment);
    const auto date = dates.parse_date(CellValue(t), moment.date);
    if (!date) return std::nullopt;
    return CellValue(ooxml::DateTime{*date, {}});
}

// Only checks: the cell later receives the text as typed, not the parsed number. Blank text
// passes.
void check_number(const std::string& text, std::string_view label) {
    if (trimmed(text).empty()) return;
    if (!tmpl::parse_plain_decimal(text)) {
        throw ImportError(std::string(label) + " must be a number: '" + text + "'");
    }
}

std::int64_t whole_overlap(const std::string& text) {
    const std::string t = trimmed(text);
    if (t.empty()) return 50;
    // The length limit comes before parsing: 15 digits fit a 64-bit integer with room to spare,
    // and a longer text is refused with the same error as a non-number.
    const auto number = t.size() <= 15 ? tmpl::parse_whole_number(t) : std::nullopt;
    if (!number) throw ImportError("Baseline Overlap % must be a whole number: '" + text + "'");
    return *number;
}

}  // namespace

void push_config_to_template(const std::filesystem::path& template_path, const ConfigTabValues& v,
                             const tmpl::LocaleDates& dates, const std::string& excel_date_fmt,
                             std::chrono::system_clock::time_point now) {
    ooxml::WorkbookEditor wb = ooxml::WorkbookEditor::open(template_path);
    const auto config = tmpl::find_config_sheet(wb.sheet_names());
    // Returns ahead of the checks below, so a workbook without the sheet raises no error even when
    // a typed number is bad.
    if (!config) return;

    // Every value first, so that a bad one leaves the file as it was.
    check_number(v.cfg_font_size, "Label Font Size");
    check_number(v.cfg_bar_height, "Bar Height");
    // Pairs of row and value. An absent value means the cell is left alone, while a default
    // CellValue is still written and replaces what the cell held.
    std::vector<std::pair<int, std::optional<CellValue>>> updates;
    // The typed word "today" becomes a fixed date and time here; only an empty or unreadable text
    // falls back to the text "today".
    updates.emplace_back(1, pushed_date(v.cfg_asof_date, dates, now).value_or(CellValue(std::string("today"))));
    updates.emplace_back(3, yes_no(v.cfg_stoplights));
    updates.emplace_back(5, CellValue(v.cfg_date_override));
    // No fallback here, unlike row 1: an absent date stays absent and the write loop skips the
    // row.
    updates.emplace_back(8, pushed_date(v.cfg_override_start, dates, now));
    updates.emplace_back(9, pushed_date(v.cfg_override_end, dates, now));
    updates.emplace_back(11, yes_no(v.cfg_status_glow));
    updates.emplace_back(13, yes_no(v.cfg_parent_child));
    updates.emplace_back(15, yes_no(v.cfg_show_title));
    updates.emplace_back(17, yes_no(v.cfg_show_baseline));
    updates.emplace_back(19, yes_no(v.cfg_show_dates));
    const auto text_or_empty = [](const std::string& t) { return t.empty() ? CellValue() : CellValue(t); };
    updates.emplace_back(21, text_or_empty(v.cfg_font_size));
    updates.emplace_back(23, text_or_empty(v.cfg_bar_height));
    updates.emplace_back(25, CellValue(v.cfg_font_color));
    updates.emplace_back(27, yes_no(v.cfg_enable_dependencies));
    // The last check that can throw over a typed value; no cell has been touched yet, so keep it
    // ahead of the write loop.
    updates.emplace_back(29, CellValue(whole_overlap(v.cfg_baseline_overlap_pct)));
    updates.emplace_back(31, yes_no(v.cfg_enable_critical_path));

    ooxml::SheetEditor& ws = wb.sheet_at(*config);
    for (const auto& [row, value] : updates) {
        if (!value) continue;
        ws.set_value(row, 2, *value);
        if (std::holds_alternative<ooxml::DateTime>(*value)) {
            // A push for "today" at 14:30 gets the date format plus " hh:mm"; a date typed by the
            // user has time zero and gets the date format alone.
            const bool with_time = std::get<ooxml::DateTime>(*value).time.count() != 0;
            ws.set_number_format(row, 2, with_time ? excel_date_fmt + " hh:mm" : excel_date_fmt);
        }
    }
    wb.save(template_path);
}

}  // namespace velvane::msproject
