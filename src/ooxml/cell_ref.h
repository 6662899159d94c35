#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velvane::ooxml {

inline constexpr int kMaxRows = 1'048'576;
inline constexpr int kMaxColumns = 16'384;

// A cell position, row and column counted from 1 (column A is 1).
struct CellRef {
    int row = 0;
    int column = 0;
    bool operator==(const CellRef&) const = default;
};

// "A" for 1, "Z" for 26, "AA" for 27; empty outside 1 .. kMaxColumns.
std::string column_letters(int column);
// 1 for "A" or "a"; 0 when the text is not a column name within the sheet's width.
int column_number(std::string_view letters);
// "B3" for row 3, column 2.
std::string cell_name(int row, int column);
std::string cell_name(const CellRef& ref);
// Reads "B3" or "$B$3"; nullopt for anything else or a cell outside the sheet.
std::optional<CellRef> parse_cell(std::string_view text);

// Where a row element of a sheet stands, as spreadsheet programs place it: at the number
// its "r" attribute gives (`r` is nullptr when it has none), or right after the row
// element before it, numbered `previous` (0 for the first), when it gives none, 0 or no
// number. Error "<where>: row number "<r>" is not valid" for a number past the last row
// of a sheet, and "<where>: more rows than a sheet can hold" for a row that would stand
// past it.
int row_number(const char* r, int previous, std::string_view where);
// Where a cell element of row `row` stands: in the column its reference `r` names, or
// right after the cell before it, in column `previous` (0 for the first), when it has
// none, one that cannot be read, one fixed with "$" or one naming another row. Error
// "<where>: row <row> has more cells than a row can hold" for a cell past the last column.
int cell_column(const char* r, int row, int previous, std::string_view where);

// A sheet name as a formula must write it: quoted ('My sheet') unless it is a plain
// name that cannot be mistaken for a reference.
std::string formula_sheet_name(std::string_view name);

// One reference found in a formula. The callback may change `sheet` (the name, not
// quoted) or `area` ("A1", "$A$1:B7", "A:C", "3:5"); the token is rewritten only when
// it changes.
struct FormulaReference {
    std::optional<std::string> sheet;  // the qualifier; nullopt for a reference to the formula's own sheet
    std::string area;
};

// Walks the cell and range references of a formula (without its leading "="), leaving
// string literals, function names, structured table references, error values and
// references into other workbooks alone. Returns the formula with the changes made.
std::string rewrite_references(std::string_view formula, const std::function<void(FormulaReference&)>& edit);

// An area with its rows at and below `row` moved down by `count` rows. A range whose
// end is pushed past the last row of a sheet ends on the last row; a cell, or a range
// whose start is pushed past it, turns into "#REF!".
std::string shift_area_rows(std::string_view area, int row, int count);
// An area with its relative parts (no "$") moved by the given rows and columns, as a
// shared formula is copied from its first cell to another.
std::string translate_area(std::string_view area, int rows, int columns);

// Rows inserted into `target_sheet`: the references of a formula that lives on
// `home_sheet` ("" for a workbook-level defined name) are moved so that they keep
// pointing at the same cells.
std::string shift_formula_rows(std::string_view formula, std::string_view home_sheet,
                               std::string_view target_sheet, int row, int count);
// A space-separated list of areas ("A1:B3 D5", as data validations and conditional
// formats keep their ranges) with rows inserted; areas pushed off the sheet are left
// out (all of them only when nothing else remains: "#REF!").
std::string shift_area_list_rows(std::string_view list, int row, int count);
// A sheet renamed: qualified references to it take the new name (compared ignoring case).
std::string rename_sheet_in_formula(std::string_view formula, std::string_view old_name, std::string_view new_name);
// A shared formula as it reads in a cell `rows` below and `columns` right of its first cell.
std::string translate_formula(std::string_view formula, int rows, int columns);

// Lower case of ASCII letters.
std::string ascii_lower(std::string_view text);
// Sheet names compared as Excel compares them, ignoring letter case: in ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic, which covers the names people give sheets.
// Bytes that are not UTF-8 compare as they are.
bool same_name_ignoring_case(std::string_view a, std::string_view b);
// A name as same_name_ignoring_case compares it: two names are one name, letter case
// ignored, exactly when their keys are equal.
std::u32string sheet_name_key(std::string_view name);

}  // namespace velvane::ooxml
