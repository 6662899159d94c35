/*
 * Turns a workbook into the entries of the sheet choice and decides which entry is selected. A
 * workbook is first reduced to a SheetSource of titles plus a function that fetches a sheet by
 * index, so the listing works on that pair and needs no file. list_workbook_sheets joins the steps
 * for a path: open, reduce, list. choose_sheet then works on the finished entries alone.
 */
#include "appcore/sheet_list.h"

#include "appcore/main_state.h"
#include "template/cell_text.h"
#include "template/format.h"

#include <algorithm>

namespace velvane::appcore {

bool is_drawable_sheet(std::string_view title) { return !tmpl::is_skipped_sheet(title); }

SheetSource sheet_source(const ooxml::WorkbookReader& workbook) {
    // Chart, dialog and macro sheets hold no roadmap: the source leaves them out.
    SheetSource source;
    // Position i holds the workbook index of titles[i]. With a chart sheet second among three, the
    // titles have indexes 0 and 1 and this holds 0 and 2.
    std::vector<std::size_t> at;
    const std::vector<std::string>& names = workbook.sheet_names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!workbook.is_worksheet(i)) continue;
        source.titles.push_back(names[i]);
        at.push_back(i);
    }
    // The workbook is captured by reference and must outlive the source; the index table is moved
    // in and belongs to it.
    source.sheet = [&workbook, at = std::move(at)](std::size_t index) -> const ooxml::WorksheetReader& {
        return workbook.sheet_at(at.at(index));
    };
    return source;
}

namespace {

bool holds_child_lane(const ooxml::WorksheetReader& sheet) {
    for (int row = 2; row <= sheet.last_row(); ++row) {
        const ooxml::CellValue value = sheet.value(row, tmpl::col::swimlane);
        if (ooxml::is_empty(value)) continue;
        if (tmpl::text_form(value).find(';') != std::string::npos) return true;
    }
    return false;
}

}  // namespace

SheetListing list_sheets(const SheetSource& sheets) {
    SheetListing listing;
    listing.entries.emplace_back(kAllSheets);
    for (std::size_t i = 0; i < sheets.titles.size(); ++i) {
        if (!is_drawable_sheet(sheets.titles[i])) continue;
        listing.entries.push_back(sheets.titles[i]);
        // Once a child lane is found, later sheets are listed by title without being fetched.
        if (!listing.has_nested_lanes) listing.has_nested_lanes = holds_child_lane(sheets.sheet(i));
    }
    return listing;
}

SheetListing list_workbook_sheets(const std::filesystem::path& path) {
    const auto workbook = ooxml::WorkbookReader::open(path);
    return list_sheets(sheet_source(workbook));
}

SheetChoice choose_sheet(const std::vector<std::string>& entries, const std::optional<std::string>& pending) {
    if (pending && !pending->empty() && std::find(entries.begin(), entries.end(), *pending) != entries.end()) {
        return {*pending, std::nullopt};
    }
    return {std::string(kAllSheets), pending};
}

std::string config_hint_text(std::string_view file_name, bool loaded) {
    if (loaded) return "\xE2\x84\xB9  Config loaded from: " + std::string(file_name);
    return "\xE2\x9A\xA0  No configuration could be loaded from: " + std::string(file_name) +
           " \xE2\x80\x94 the tab keeps its values";
}

}  // namespace velvane::appcore
