#pragma once

// New template workbooks: the Config sheet, one data sheet per roadmap, saved once.

#include "msproject/derivation.h"
#include "msproject/diagnostics.h"
#include "msproject/import_stats.h"
#include "msproject/roadmap_row.h"
#include "ooxml/workbook_editor.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velvane::msproject {

// What the writers of one run share: the number format of every date cell (the
// workbook form of the user's short-date pattern) and where progress lines go.
struct WriterContext {
    std::string excel_date_fmt = "MM/DD/YYYY";
    DiagnosticSink diagnostics;
};

// Adds a data sheet at `position` (after the last sheet when absent): the styled header
// row, the title row (A2 the full name, or `sheet_name` when that is empty; H2 the marker
// "Roadmap Title"), one row per RoadmapRow from row 3, panes frozen at A3. The tab name
// is `sheet_name` sanitised, made distinct from the workbook's sheets and from the sheets
// the generation never draws. Writes "  Sheet '<sheet_name>': <n> rows written".
// ooxml::Error from the spreadsheet writer passes unchanged.
void write_roadmap_sheet(ooxml::WorkbookEditor& wb, std::string_view sheet_name, const std::vector<RoadmapRow>& rows,
                         std::optional<std::size_t> position, std::string_view full_name, const WriterContext& ctx);

// Adds the Config sheet after the last sheet: labels, default values, the Yes/No and
// Black/White lists, widths and the colour table. Writes "  Config sheet written".
void write_config_sheet(ooxml::WorkbookEditor& wb, const WriterContext& ctx);

// Writes a new template: Config, then one data sheet per roadmap in order, saved once
// through a temporary file beside `output_path` (an existing file is replaced, or stays
// as it was on failure). A target that cannot be written throws FileInUseError with the
// two lines "ERROR: Cannot save — '<file>' is currently open in Excel." and
// "  Please close the file and try again.", written to the sink after an empty line.
// Writes an empty line and "  Saved: <output_path>" on success.
void write_excel(const Roadmaps& roadmaps, const std::filesystem::path& output_path, const WriterContext& ctx);

// Writes a template from the rows selected in Microsoft Project: Config with B33 "Yes",
// then the roadmap's sheet; with `include_deps` the dependency texts are worked out
// first. Returns the counts (`new_` = the rows written) and an empty warning list.
// FileInUseError as write_excel, without the lines on the sink.
std::pair<ImportStats, std::vector<std::string>> write_excel_from_selection(std::string_view roadmap_name,
                                                                             std::vector<RoadmapRow> rows,
                                                                             const std::filesystem::path& output_path,
                                                                             bool include_deps,
                                                                             const WriterContext& ctx);

}  // namespace velvane::msproject
