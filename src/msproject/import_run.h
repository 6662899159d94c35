// The seam between the window's Run action and the import it starts: the import is a
// function of the options that reports through callbacks, so the window runs it on a
// worker thread and tests put a scripted function in its place.
#pragma once

#include "msproject/import_options.h"
#include "msproject/import_stats.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velvane::msproject {

// What an import tells the user while it runs. The import calls these on its own thread;
// whoever runs it makes each one reach the window in the order called. Any may be empty.
struct ImportReport {
    // Replaces the text of the tab's status line.
    std::function<void(const std::string& text)> status;
    // Fills and shows the results card: the counts, the import's mode, the file name shown.
    std::function<void(const ImportStats& stats, ImportMode mode, const std::string& filename)> summary;
    std::function<void(const std::string& title, const std::string& text)> warning_box;
    std::function<void(const std::string& title, const std::string& text)> error_box;
    // The completion box of a template written or updated without a generation after it.
    std::function<void(const std::string& title, const std::string& text)> info_box;
    // The hand-over of a whole-plan import to a generation of the template: its path,
    // the view, the import's warnings, the template's file name and the action.
    std::function<void(const std::string& excel_path, tmpl::ViewMode view_mode,
                       const std::vector<std::string>& warnings, const std::string& template_name,
                       ImportMode mode)>
        generate_after;
    // An import from the current selection: the roadmap name the reader chose (for the
    // roadmap-name entry), and its generation of the template afterwards.
    std::function<void(const std::string& name)> roadmap_name;
    std::function<void(const std::string& excel_path, tmpl::ViewMode view_mode)> generate_selection;
    // The run's diagnostic lines (progress, the full text of a failure); never shown.
    std::function<void(std::string_view line)> diagnostics;
};

// One whole import. It reports its failures itself and returns normally; the caller
// enables Run again once it has returned, whatever happened.
using ImportFunction = std::function<void(const ImportOptions& options, const ImportReport& report)>;

// The import the window runs: the import worker with the system's readers, writers and
// updater, the user's short-date setting (read once per process,
// tmpl::LocaleDates::of_process) and this machine's Microsoft Project automation.
void run_system_import(const ImportOptions& options, const ImportReport& report);

// What a user is told where Microsoft Project cannot be driven (everywhere but Windows).
std::string msp_automation_unavailable_message();

// The status line of a failure to reach Microsoft Project: a warning sign and the first
// line of its text.
std::string msp_failure_status(const std::string& text);

}  // namespace velvane::msproject
