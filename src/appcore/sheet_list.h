// The workbook choice: which sheets of a workbook can be drawn, the sheet choice, and
// the note the Configuration tab shows about the chosen workbook.
#pragma once

#include "ooxml/workbook.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velvane::appcore {

// The sheets of a workbook in workbook order, each read only when asked for.
struct SheetSource {
    std::vector<std::string> titles;
    std::function<const ooxml::WorksheetReader&(std::size_t index)> sheet;
};
// The worksheets of an open workbook (chart, dialog and macro sheets left out); the
// source refers to it.
SheetSource sheet_source(const ooxml::WorkbookReader& workbook);

// "All sheets" and then the titles of the drawable sheets, in workbook order, and
// whether a drawable sheet holds a child lane.
struct SheetListing {
    std::vector<std::string> entries;
    bool has_nested_lanes = false;
    bool operator==(const SheetListing&) const = default;
};

// A sheet is drawable unless the generation skips it (config, data, instructions,
// risks, issues, decisions, watch points in any case, or a title beginning with "_").
bool is_drawable_sheet(std::string_view title);

// Lists the sheets. A workbook has nested lanes when column H
// of a drawable sheet holds, from row 2 down, a value whose text contains ";"; the scan
// stops at the first one.
// Only drawable sheets are read.
SheetListing list_sheets(const SheetSource& sheets);
// The same for a workbook file, opened read-only with the cached values of formulas.
// Throws ooxml::Error (and what the reader throws) when it cannot be read.
SheetListing list_workbook_sheets(const std::filesystem::path& path);

// The sheet choice after a listing, and what stays pending.
struct SheetChoice {
    std::string sheet_filter;
    std::optional<std::string> pending;
    bool operator==(const SheetChoice&) const = default;
};

// A listing selects "All sheets", unless a pending title is one of its entries: then
// that title is selected and nothing stays pending. A pending title not listed stays.
SheetChoice choose_sheet(const std::vector<std::string>& entries, const std::optional<std::string>& pending);

// The Configuration tab's note after a workbook is chosen: "ℹ  Config loaded from: "
// and the file name when its Config sheet was read; when nothing could be loaded (an
// unreadable workbook, or one without a Config sheet) it says so instead.
std::string config_hint_text(std::string_view file_name, bool loaded);

}  // namespace velvane::appcore
