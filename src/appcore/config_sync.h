// The Configuration tab's values and the workbook's Config sheet: reading them from it
// and writing them back into it.
#pragma once

#include "appcore/generation_messages.h"
#include "appcore/ui_config.h"
#include "ooxml/cell_value.h"
#include "ooxml/workbook.h"
#include "platform/excel_automation.h"
#include "template/config_tab_values.h"
#include "template/locale_date.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velvane::appcore {

// The sixteen values of the Configuration tab, as its window variables hold them.
using ConfigFields = tmpl::ConfigTabValues;

// What a load read, and the cells it could not read.
struct LoadedConfig {
    ConfigFields fields;
    // Addresses ("B29") whose value could not be read; their fields hold the default.
    std::vector<std::string> skipped;
    bool operator==(const LoadedConfig&) const = default;
};

// Reads the Config sheet's cells into the tab's values. Never throws:
// - an empty cell gives the field's default;
// - dates (B1, B8, B9): a date or date-time in the system pattern, any other value its
//   text trimmed ("today" stays "today", a number its digits);
// - yes/no (B3, B11, B13, B15, B17, B19, B27, B31): "yes", "y", "true", "1" on, "no", "n",
//   "false", "0" off (trimmed, any case), anything else the default;
// - B5, B21, B23, B25: the cell's text trimmed;
// - B29: a number cut toward zero, or a text holding a whole number; any other value is
//   skipped (listed in `skipped`) and the field keeps its default "50".
LoadedConfig read_config_fields(const ooxml::WorksheetReader& sheet, const tmpl::LocaleDates& dates);

// Opens the workbook read-only (cached formula values) and reads its Config sheet (the
// first whose name, lower-cased, is "config"); nothing when it has none. Throws
// ooxml::Error (and what the reader throws) when the workbook cannot be read.
std::optional<LoadedConfig> load_config_fields(const std::filesystem::path& path, const tmpl::LocaleDates& dates);

// A value of the tab that cannot be written; nothing has been written then. The text
// names the field and the value.
class ConfigSaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One cell of the Config sheet to write; an empty value empties the cell.
struct CellUpdate {
    std::string address;
    ooxml::CellValue value;
    bool operator==(const CellUpdate&) const = default;
};

// The sixteen cells to write, in the order they are written: B1, B3, B5, B8, B9, B11,
// B13, B15, B17, B19, B27, B29, B31, B21, B23, B25.
// - dates: empty (blanks only) empties the cell, "today" (any case) is `today`, any
//   other text is read with the user's date patterns and written as a date;
// - yes/no: "Yes" or "No"; B5 and B25 their text unchanged;
// - B21, B23, B29: whole numbers (digits, an optional sign, blanks around), 9, 10 and 50
//   for an empty text.
// Throws ConfigSaveError naming the first field that cannot be written: a number field
// that is not a whole number, or a date no pattern reads.
std::vector<CellUpdate> config_updates(const ConfigFields& fields, const tmpl::LocaleDates& dates, tmpl::Date today);

// Writes the cells into the workbook's Config sheet in place, every other part of the
// file left as it was, and saves it atomically under the same path. Throws
// tmpl::MissingConfigSheetError when there is no Config sheet (the file untouched),
// ooxml::AccessDeniedError or ooxml::UnwritableTargetError when the file cannot be read
// or replaced, ooxml::Error for any other failure; the file is unchanged after a throw.
void save_config_fields(const std::filesystem::path& path, const std::vector<CellUpdate>& updates);

// The same writing done by Excel: a hidden instance of our own is started (alerts off),
// opens the workbook, finds the Config sheet among its worksheets, sets the cells in
// order (a text kept as text, a date as an Excel date, an empty value emptying its cell),
// saves the workbook in place and closes it; the instance is quit on every way out. A
// failure before the save closes the workbook unsaved, so the file stays as it was.
// Throws tmpl::MissingConfigSheetError when there is no Config sheet (nothing written),
// platform::AutomationError when Excel cannot start or refuses a step; a workbook that
// Excel could only open read-only, because another program holds it, is refused before
// anything is set, with a text that speaks of the lock.
void save_config_through_excel(const std::filesystem::path& path, const std::vector<CellUpdate>& updates,
                               platform::ExcelAutomation& excel);

// The Configuration tab's save: through Excel when `excel` has one installed, else the
// workbook file edit of save_config_fields. Excel that is installed but fails is
// reported, never replaced by the file edit. Throws what the chosen way throws.
void save_config(const std::filesystem::path& path, const std::vector<CellUpdate>& updates,
                 platform::ExcelAutomation* excel);

// The message boxes of a save.
inline constexpr std::string_view kSavedTitle = "Settings Saved";
inline constexpr std::string_view kSavedText = "Configuration saved to Excel file.";
inline constexpr std::string_view kFileInUseTitle = "File In Use";
inline constexpr std::string_view kFileInUseText =
    "\xF0\x9F\x94\x92  Cannot save \xE2\x80\x94 the Excel file is currently open.\n\n"
    "Please close the file in Excel and try again.";
inline constexpr std::string_view kSaveFailedTitle = "Save Failed";

// The box for a save that failed: "File In Use" when the file is held by another program
// (access refused, a target in use, or a text that speaks of a lock or of access);
// "Save Failed" with "Could not save configuration:\n" and the generation's text for an
// unwritable target when the file or its folder cannot be written (read-only); otherwise
// "Save Failed" with "Could not save configuration:\n" and the error's text.
MessageText save_failure_box(const std::exception& error);

}  // namespace velvane::appcore
