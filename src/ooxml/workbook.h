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

// A cell's background fill as its style gives it.
struct CellFill {
    enum class ColorKind { none, rgb, theme, indexed, automatic };
    std::string pattern_type;          // "solid", "none", "gray125", ...; "" when the style has no fill
    ColorKind color_kind = ColorKind::none;  // kind of the foreground colour
    std::string argb;                  // the ARGB text when color_kind is rgb ("FF64AFD2")
    int theme = -1;                    // theme colour index when color_kind is theme
    int indexed = -1;                  // palette index when color_kind is indexed
    double tint = 0.0;
};

class WorksheetReader;

// A workbook opened for reading, formula cells giving the values last saved with them.
class WorkbookReader {
public:
    static WorkbookReader open(const std::filesystem::path& file, const ReadLimits& limits = {});
    static WorkbookReader from_package(Package package);

    WorkbookReader(WorkbookReader&&) noexcept;
    WorkbookReader& operator=(WorkbookReader&&) noexcept;
    ~WorkbookReader();

    const std::string& display_name() const;
    const std::vector<std::string>& sheet_names() const;  // in workbook order
    bool date1904() const;

    // A sheet by its exact name, or nullptr. Sheets are parsed when first asked for.
    const WorksheetReader* sheet(std::string_view name) const;
    // A sheet by name regardless of letter case, or nullptr.
    const WorksheetReader* sheet_ignoring_case(std::string_view name) const;
    const WorksheetReader& sheet_at(std::size_t index) const;

private:
    WorkbookReader();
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
