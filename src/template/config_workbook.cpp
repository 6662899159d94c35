/*
 * Finds the Config sheet in a workbook and reads it, with the local date standing for "today" in
 * its date cells.
 */
#include "template/config.h"
#include "template/errors.h"
#include "template/format.h"

namespace velvane::tmpl {

Config read_config(const ooxml::WorkbookReader& workbook, const LocaleDates& dates) {
    const auto index = find_config_sheet(workbook.sheet_names());
    if (!index) throw MissingConfigSheetError();
    return read_config_sheet(workbook.sheet_at(*index), dates, local_today());
}

}  // namespace velvane::tmpl
