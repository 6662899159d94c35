#pragma once

// Plans taken out of Microsoft Project by automation: an .mpp file, or the project active
// in the running Microsoft Project. Microsoft Project saves the plan in its XML format to
// a temporary file of ours, which is checked, read with parse_xml and deleted.

#include "msproject/diagnostics.h"
#include "msproject/wrapper_cache.h"
#include "msproject/xml_reader.h"
#include "platform/msproject_automation.h"
#include "template/locale_date.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velvane::msproject {

// What the readers need of the machine besides Microsoft Project: the environment, the
// clock, pauses and the temporary files. This base class is the real machine; tests
// override what they must control (pauses, time, the environment, a failing delete).
class ExportHost {
public:
    virtual ~ExportHost() = default;
    // An environment value; nothing when it is not set.
    virtual std::optional<std::filesystem::path> environment(std::string_view name) const;
    virtual std::chrono::system_clock::time_point now() const;
    virtual void sleep(std::chrono::milliseconds duration);
    // A new folder inside `parent` that only the user may enter. Throws
    // std::filesystem::filesystem_error.
    virtual std::filesystem::path make_private_folder(const std::filesystem::path& parent);
    // A new file; fails rather than replace or follow anything at `path`. Throws
    // std::filesystem::filesystem_error.
    virtual void write_new_file(const std::filesystem::path& path, std::string_view bytes);
    // Deletes a file; nothing to do when there is none. Throws
    // std::filesystem::filesystem_error when it stays.
    virtual void remove_file(const std::filesystem::path& path);
};

// One reader call's collaborators.
struct ComExportContext {
    platform::MspAutomation& automation;
    ExportHost& host;
    DiagnosticSink diagnostics;
    // How dates in the export that are not year-month-day are read; the user's
    // short-date setting when absent.
    const tmpl::LocaleDates* dates = nullptr;
    // Where the COM layer keeps generated wrappers (ours keeps none).
    WrapperCacheLocator wrapper_cache = no_wrapper_cache();
};

// The failure when Microsoft Project has no active project.
inline constexpr std::string_view kNoActiveProjectText =
    "No active project found in MS Project.\nPlease open a project and make sure it is in focus.";

// Name of the diagnostics file written beside each export.
inline constexpr std::string_view kDiagnosticsFileName = "vlv_msp_diag.txt";

// The folder under which each call makes its private folder: TEMP when set and not
// empty, else "Temp" under LOCALAPPDATA when that is set and not empty, else "C:\Temp".
std::filesystem::path export_root(const ExportHost& host);

// Reads an .mpp file through Microsoft Project: attaches to the running instance (or
// starts a hidden one), opens the file unless a project of that name (letter case and
// extension aside) is open already, waits up to 30 s for it to be active, writes the
// diagnostics file, exports the active project to XML in a private folder of its own,
// checks the export and reads it. Then it closes only a file it opened itself, quits
// only an instance it started itself, and deletes the export (three tries), the
// diagnostics file and the private folder; a failure whose message names the folder
// leaves it with the diagnostics file. Lines go to the context's sink.
//
// Throws ImportError with the user's text when automation is not available here, the
// file never becomes active, FileSaveAs fails, or the export is missing or not XML;
// parse_xml's failures; and any other failure of a step on the way (such as FileOpen
// refusing the file: platform::AutomationError) unchanged.
ParsedPlan parse_mpp(const std::filesystem::path& mpp_path, ComExportContext& ctx);

// Reads the project active in the running Microsoft Project, unsaved changes included,
// the same way; it never starts, opens, closes or quits anything. Throws ImportError
// when automation is not available here, Microsoft Project is not running or has no
// active project, and otherwise as parse_mpp.
ParsedPlan parse_active_project(ComExportContext& ctx);

// What a reader says where automation cannot be had (the stand-in): why, `what` it
// cannot do, and the advice to export to XML instead.
std::string automation_unavailable_text(std::string_view what);

}  // namespace velvane::msproject
