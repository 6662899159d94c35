#pragma once

#include "ooxml/cell_value.h"
#include "ooxml/package.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velvane::ooxml {

// A cell's background fill as its style gives it. An empty cell shows the format of its
// row, else of its column, as a spreadsheet program draws it.
struct CellFill {
    enum class ColorKind { none, rgb, theme, indexed, automatic };
    // "solid", "none", "gray125", ...; "" when the style has no pattern fill (no styles,
    // a gradient fill). A pattern fill written without a type is "none".
    std::string pattern_type;
    ColorKind color_kind = ColorKind::none;  // kind of the foreground colour
    std::string argb;                  // the ARGB text when color_kind is rgb ("FF64AFD2"),
                                       // upper case; a bare RGB value gets "FF" in front
    int theme = -1;                    // theme colour index when color_kind is theme
    int indexed = -1;                  // palette index when color_kind is indexed
    double tint = 0.0;
};

class WorksheetReader;

// A workbook opened for reading, formula cells giving the values last saved with them.
// Opening reads the package, the workbook part, the shared strings and the styles, and
// throws Error (naming the file, and the part where one is involved) when any of them
// is missing or damaged; the workbook part is found as find_workbook_parts finds it, for
// the editor too. A sheet whose part or relationship is missing is listed with the
// others and throws its Error only when asked for. Chart sheets are listed with the
// others and read as sheets without cells. The reader may be used from several threads
// at once.
class WorkbookReader {
public:
    // AccessDeniedError when the file cannot be read for want of access.
    static WorkbookReader open(const std::filesystem::path& file, const ReadLimits& limits = {});
    static WorkbookReader from_package(Package package);

    WorkbookReader(WorkbookReader&&) noexcept;
    WorkbookReader& operator=(WorkbookReader&&) noexcept;
    ~WorkbookReader();

    const std::string& display_name() const;
    const std::vector<std::string>& sheet_names() const;  // in workbook order
    // The names of the sheets that hold cells (chart sheets left out), in workbook order.
    const std::vector<std::string>& worksheet_names() const;
    // True when sheet `index` (from 0) is a worksheet: a sheet of cells, not a chart,
    // dialog or macro sheet. False beyond the last sheet.
    bool is_worksheet(std::size_t index) const;
    bool date1904() const;

    // A sheet by its exact name, or nullptr. Sheets are parsed when first asked for; a
    // sheet whose part is damaged throws Error "<file>: <part>: ..." (every time asked).
    const WorksheetReader* sheet(std::string_view name) const;
    // A sheet by name regardless of letter case, or nullptr.
    const WorksheetReader* sheet_ignoring_case(std::string_view name) const;
    const WorksheetReader& sheet_at(std::size_t index) const;  // from 0; Error beyond the last

private:
    WorkbookReader();
    static WorkbookReader read(Package package);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class WorksheetReader {
public:
    virtual ~WorksheetReader() = default;
    virtual const std::string& name() const = 0;
    // Row and column count from 1 (column A is 1). Outside the used range: empty.
    virtual CellValue value(int row, int column) const = 0;
    // The last row holding a cell, cells with formatting only counting; 0 for an empty sheet.
    virtual int last_row() const = 0;
    virtual int last_column() const = 0;
    virtual CellFill fill(int row, int column) const = 0;
};

}  // namespace velvane::ooxml
