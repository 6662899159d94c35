#pragma once

// Writing the Configuration tab's values, as they stood when an import was launched,
// into a template's Config sheet.

#include "msproject/import_options.h"
#include "template/locale_date.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace velvane::msproject {

// Writes the sixteen values into column B of the first sheet whose name, lower-cased,
// is "config": switches as "Yes"/"No"; B1 the As-Of date (a date, the date and time
// of the push for the word today, else the text "today"); B8 and B9 the override
// dates, left as they are when the text is empty or no date; B5, B21, B23 and B25 the
// texts as they stand; B29 the baseline overlap as a whole number (50 when empty).
// Dates carry the workbook date format `excel_date_fmt`. Every value is checked before
// any cell is written; the cells are edited in place (their formatting kept) and the
// workbook is saved once, through a temporary file beside it. A workbook without such
// a sheet is left untouched.
//
// Throws ImportError "Baseline Overlap % must be a whole number: '<text>'" and
// "<Label> must be a number: '<text>'" (Label Font Size, Bar Height; an empty text is
// allowed) before anything is written; ooxml errors when the workbook cannot be opened
// or saved. The file is left as it was whenever it throws.
void push_config_to_template(const std::filesystem::path& template_path, const ConfigTabValues& values,
                             const tmpl::LocaleDates& dates, const std::string& excel_date_fmt,
                             std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace velvane::msproject
