#pragma once

// One generation run: a template workbook in, a roadmap deck saved beside it. The
// drawing parts it calls are in drawing_parts.h, the page geometry in page_layout.h.

#include "generate/drawing_parts.h"
#include "generate/page_layout.h"
#include "template/config.h"
#include "template/kinds.h"
#include "template/locale_date.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velvane::generate {

// The texts the run reports its own failures with.
inline constexpr std::string_view kWorkbookLockedText =
    "\xF0\x9F\x94\x92  The Excel template is currently open in another application.\n\n"
    "Please close the file and try again:\n"
    "  \xE2\x80\xA2  Close it in Excel\n"
    "  \xE2\x80\xA2  If using OneDrive, pause sync and try again\n"
    "  \xE2\x80\xA2  Or copy the file to a local folder first";
inline constexpr std::string_view kNoDataSheetsText = "No data sheets found in the workbook.";
std::string deck_locked_text(std::string_view file_name);
// The text for a save refused by a target that is not held by another program (a
// read-only file or folder, no permission): `reason`, the error that names the file and
// the cause, then the advice to make the folder and the `file_kind` ("presentation",
// "workbook") writable or to work on a copy elsewhere.
std::string unwritable_target_text(std::string_view reason, std::string_view file_kind);

using ProgressCallback = std::function<void(const std::string& message)>;
using DoneCallback = std::function<void(const std::filesystem::path& out_path, const std::vector<std::string>& warnings)>;
using ErrorCallback = std::function<void(const std::string& message)>;
// A line for the developer's log (an arrow left out, a label not moved); never for the user.
using DiagnosticCallback = std::function<void(const std::string& line)>;

struct GenerateOptions {
    bool auto_paginate = true;
    // Only the worksheet of exactly this title (letter case included); none or empty: all.
    std::optional<std::string> sheet_filter;
    bool include_risks = false;
    bool group_by_swimlane = false;
    bool child_ri_tagging = false;
    bool child_stoplights = false;
    // Lays the window's choices over the Config read from the workbook.
    std::function<tmpl::Config(tmpl::Config)> config_override;
    // The user's date patterns; the process's reading of the short-date setting
    // (tmpl::LocaleDates::of_process) when absent.
    const tmpl::LocaleDates* dates = nullptr;
    // The day "today" stands for; the local date when absent.
    std::optional<Date> today;
    // Receives the run's diagnostic lines after each roadmap is drawn; they are dropped
    // when absent.
    DiagnosticCallback on_diagnostic;
};

// Turns the template workbook into a roadmap deck saved beside it under the workbook's
// name with ".pptx", then calls `on_done` with the deck's path and the run's warnings
// (the data warnings of every sheet drawn, then the dates that could not be read). On
// any failure calls `on_error` once with a text for the user and saves nothing; an
// existing deck stays as it was. Never throws, unless `on_error` does.
void generate_roadmap(const std::filesystem::path& excel_path, tmpl::ViewMode view_mode,
                      const ProgressCallback& on_progress, const DoneCallback& on_done, const ErrorCallback& on_error,
                      const GenerateOptions& options = {}, const Components& components = Components::standard());

// The deck's path: the workbook's path with its extension replaced by ".pptx".
std::filesystem::path output_path_for(const std::filesystem::path& excel_path);

}  // namespace velvane::generate
