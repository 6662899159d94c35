#pragma once

// Refreshing a template through a hidden Excel instance of the update's own: every change
// is made through Excel's object model and Excel saves the workbook, so Excel features we
// do not model survive. On any failure but a file in use the Excel work is dropped unsaved
// and the workbook-file update runs instead. Also the value conversions with which that
// update reads what Excel gives.

#include "msproject/template_updater.h"
#include "ooxml/cell_value.h"
#include "platform/excel_automation.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velvane::msproject {

namespace live {

// A value as Excel gives it, as a cell value: a date-time stays a date-time.
ooxml::CellValue cell_value(const platform::ExcelValue& value);
// A cell value as it is set in Excel. Excel takes a text set as a cell's value as if it
// were typed: "=..." would become a formula, "2024" a number, "1/2" a date, and a
// leading apostrophe would be lost. A text is therefore set after an apostrophe, which
// Excel reads as "text follows" and does not keep in the value.
platform::ExcelValue excel_value(const ooxml::CellValue& value);

// A cell value as compared: a date or date-time becomes the date-time at midnight of its
// day, anything else stays as read (how the live update reads a cell).
ooxml::CellValue at_midnight(const ooxml::CellValue& value);
// The first sheet, in the order given, whose name equals `name` exactly (letter case
// counting, nothing trimmed); nullptr when none does. Whatever reading a name throws passes.
template <class Sheet>
Sheet* find_sheet_exact(const std::vector<Sheet*>& sheets, std::string_view name) {
    for (Sheet* s : sheets) {
        if (s->name() == name) return s;
    }
    return nullptr;
}

}  // namespace live

// The update of update_excel_file, made in a hidden Excel instance started from
// `excel`, which is quit on every way out. Falls back to update_excel_file (printing
// "ERROR in livebook update: <message>" and "  Falling back to filebook...") on any
// failure before the save; a failure after the save is only printed. When Excel cannot
// open the template for want of permission, access or a lock: FileInUseError with the
// two lines of the file update, no fall-back.
UpdateResult update_excel_live(const UpdateInput& input, const UpdateContext& ctx, platform::ExcelAutomation& excel);

// The live update of an UpdateContext over `excel`; empty (the workbook file is updated
// directly) when `excel` is null or this system cannot drive Excel at all. Where it can
// but Excel is not installed, the update tries Excel all the same: starting it fails, the
// reason and the fall-back are printed, and the workbook file is updated.
LiveUpdate make_live_update(std::shared_ptr<platform::ExcelAutomation> excel);

}  // namespace velvane::msproject
