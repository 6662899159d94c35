#pragma once

#include "ooxml/cell_value.h"
#include "ooxml/package.h"
#include "ooxml/styles.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velvane::ooxml {

class SheetEditor;

// A workbook held in memory for writing: a new one, or an existing one changed in
// place. Parts that no change touches are saved byte for byte as they were read; the
// sheets that change keep every element this class does not model (conditional
// formats, tables, drawings, comments, extension lists, alternate content). Styles and
// shared strings are only appended to, so existing cells keep their meaning.
class WorkbookEditor {
public:
    // A new workbook without sheets; add at least one before saving.
    static WorkbookEditor create();
    static WorkbookEditor open(const std::filesystem::path& file, const ReadLimits& limits = {});
    static WorkbookEditor from_package(Package package);

    WorkbookEditor(WorkbookEditor&&) noexcept;
    WorkbookEditor& operator=(WorkbookEditor&&) noexcept;
    ~WorkbookEditor();

    const std::string& display_name() const;
    std::vector<std::string> sheet_names() const;  // in workbook order
    std::size_t sheet_count() const;
    bool date1904() const;

    // A sheet by exact name, or by name ignoring letter case; nullptr when absent. Error
    // for a sheet that cannot be edited: its part or relationship is missing, or it is a
    // chart sheet.
    SheetEditor* sheet(std::string_view name);
    SheetEditor* sheet_ignoring_case(std::string_view name);
    SheetEditor& sheet_at(std::size_t index);

    // Adds an empty sheet at a 0-based place among the sheets (after the last one when
    // absent or past the end). Error for a name Excel refuses or one already in use
    // (letter case ignored).
    SheetEditor& add_sheet(std::string_view name, std::optional<std::size_t> position = std::nullopt);
    // Renames a sheet and every formula, defined name and chart reference that names it.
    void rename_sheet(std::string_view old_name, std::string_view new_name);

    // The index of a cell style, the same index for the same style.
    int style(const CellStyle& style);
    StyleSheet& styles();

    // The package with every change made so far written into it. The three throw
    // OutOfMemoryError when memory runs out: the one of the part where it ran out, or
    // "<file>: there is not enough memory to write the workbook".
    const Package& package();
    std::string to_bytes();
    // Saves to a temporary file beside `file` and renames it into place;
    // UnwritableTargetError when the target cannot be written, the old file untouched.
    void save(const std::filesystem::path& file);

    struct Impl;

private:
    WorkbookEditor();
    std::unique_ptr<Impl> impl_;
};

// Checks a sheet name as Excel would: Error with the reason when it is refused.
void check_sheet_name(std::string_view name);

// One sheet of a WorkbookEditor. Rows and columns count from 1.
class SheetEditor {
public:
    SheetEditor(WorkbookEditor::Impl& book, std::size_t index);
    ~SheetEditor();
    SheetEditor(const SheetEditor&) = delete;
    SheetEditor& operator=(const SheetEditor&) = delete;

    const std::string& name() const;

    // The value as saved: a formula cell gives its last calculated value; a number with
    // a date or time format reads as a date kind.
    CellValue value(int row, int column) const;
    // The cell's formula without its "="; nullopt when it holds none. A cell that shares
    // the formula of another gives that formula as it reads in this cell.
    std::optional<std::string> formula(int row, int column) const;
    int style_of(int row, int column) const;  // 0 for a cell without a style
    // The last row (column) holding a cell, with a value or only formatting; 0 when none.
    int last_row() const;
    int last_column() const;

    // Sets a value, keeping the cell's style; a formula in the cell is replaced. An empty
    // text leaves the cell without a value. A date kind gets a date or time format when
    // the cell's style has none.
    void set_value(int row, int column, const CellValue& value);
    void set_cell(int row, int column, const CellValue& value, int style);
    void set_style(int row, int column, int style);
    // Changes parts of the cell's style, leaving the others as they are.
    void change_style(int row, int column, const CellStyle& changes);
    void set_fill(int row, int column, const Fill& fill);
    void set_number_format(int row, int column, const std::string& code);

    // Width in characters of the default font; height in points.
    void set_column_width(int column, double width);
    void set_row_height(int row, double points);
    // Freezes the rows above and the columns left of the given cell ("A3": rows 1-2).
    void freeze_panes(int row, int column);
    // A drop-down list over the cells of `ranges` ("B3 B5 B11" or "A1:A9").
    void add_list_validation(std::string_view ranges, const std::vector<std::string>& items, bool allow_blank);

    // Inserts empty rows before `row`: cells, merges, validations, conditional formats,
    // hyperlinks, tables, comments, drawings, data tables, pivot tables and the pivot
    // caches drawn from the sheet, defined names, charts and the formulas of every sheet
    // move with them; the block of a shared formula that the rows go through grows. Error,
    // the workbook unchanged, when cells would be pushed off the sheet or the rows would go
    // through an array formula or a pivot table of the sheet, the report filters above a
    // pivot table included (Excel changes no part of either alone; a pivot table above or
    // below the rows moves whole or stays). OutOfMemoryError "<file>: <part>: there is not
    // enough memory to insert rows" when memory runs out, which may leave the rows moved
    // in part: such a workbook is not to be saved.
    void insert_rows(int row, int count = 1);

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// The day number of a date as workbooks keep it (1900 or 1904 system); the number
// format of the cell decides that it reads back as a date.
double date_serial(const Date& date, bool date1904);

}  // namespace velvane::ooxml
