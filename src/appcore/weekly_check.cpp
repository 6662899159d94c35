/*
 * Measures the longest day span among the sheets a weekly generation would draw, and words the
 * question that goes with it. The custom range of the Config sheet is looked up first; when it
 * applies, it stands in for the span of each chosen sheet, and otherwise the sheets' own date
 * cells are scanned. The limit itself is not compared here: the functions return a day count and
 * leave that to the caller.
 */
#include "appcore/weekly_check.h"

#include "appcore/main_state.h"
#include "appcore/ui_config.h"
#include "template/cell_text.h"
#include "template/format.h"

#include <algorithm>
#include <chrono>

namespace velvane::appcore {

namespace {

// A date, or a date-time's date part; nothing for any other value.
std::optional<Date> date_of(const ooxml::CellValue& value) {
    if (const auto* date = std::get_if<ooxml::Date>(&value)) return *date;
    if (const auto* date_time = std::get_if<ooxml::DateTime>(&value)) return date_time->date;
    return std::nullopt;
}

int days_between(Date first, Date last) {
    // One is added because both ends count: 1 June to 30 June is 29 days apart and gives 30, and a
    // single day gives 1. An end before its start gives zero or less.
    return static_cast<int>((std::chrono::sys_days(last) - std::chrono::sys_days(first)).count()) + 1;
}

// The custom range of the Config sheet when it is switched on and both ends are dates.
std::optional<int> override_days(const SheetSource& sheets) {
    const auto index = tmpl::find_config_sheet(sheets.titles);
    if (!index) return std::nullopt;
    const auto& config = sheets.sheet(*index);
    if (!is_yes(tmpl::text_form(config.value(tmpl::cfg::date_override, tmpl::cfg::value_column)))) return std::nullopt;
    const auto first = date_of(config.value(tmpl::cfg::override_start, tmpl::cfg::value_column));
    const auto last = date_of(config.value(tmpl::cfg::override_end, tmpl::cfg::value_column));
    if (!first || !last) return std::nullopt;
    return days_between(*first, *last);
}

int sheet_days(const ooxml::WorksheetReader& sheet) {
    std::optional<Date> earliest;
    std::optional<Date> latest;
    for (int row = 2; row <= sheet.last_row(); ++row) {
        // Both columns feed both limits, so a row with only one of its two dates still counts.
        for (int column : {tmpl::col::start, tmpl::col::finish}) {
            const auto date = date_of(sheet.value(row, column));
            if (!date) continue;
            if (!earliest || *date < *earliest) earliest = date;
            if (!latest || *date > *latest) latest = date;
        }
    }
    // The first date found sets both limits, so latest holds a value whenever earliest does.
    return earliest ? days_between(*earliest, *latest) : 0;
}

}  // namespace

int weekly_max_days(const SheetSource& sheets, std::string_view sheet_sel) {
    const auto fixed = override_days(sheets);
    int max_days = 0;
    for (std::size_t i = 0; i < sheets.titles.size(); ++i) {
        const std::string& title = sheets.titles[i];
        if (!is_drawable_sheet(title)) continue;
        if (sheet_sel != kAllSheets && title != sheet_sel) continue;
        // With a custom range the sheet is not read at all. Starting from 0 means that a choice
        // matching no drawable sheet gives 0, and that a reversed range, being zero or less, gives
        // 0 too.
        max_days = std::max(max_days, fixed ? *fixed : sheet_days(sheets.sheet(i)));
    }
    return max_days;
}

std::optional<int> weekly_max_days(const std::filesystem::path& path, std::string_view sheet_sel) {
    // Sheets are fetched during the measuring, so the guard covers that as well as the opening.
    try {
        const auto workbook = ooxml::WorkbookReader::open(path);
        return weekly_max_days(sheet_source(workbook), sheet_sel);
    } catch (const std::exception&) {
        // An empty result keeps an unreadable workbook apart from one without dates, which gives
        // 0.
        return std::nullopt;
    }
}

std::string weekly_warning_text(int days) {
    return "Your date range is " + std::to_string(days) +
           " days.\n\nWeekly view works best for ranges of " + std::to_string(WEEKLY_DAY_LIMIT) +
           " days or less.\n\nConsider switching to Monthly view for better results.\n\n"
           "Continue with Weekly view anyway?";
}

}  // namespace velvane::appcore
