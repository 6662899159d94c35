#pragma once

// The import worker: one MS Project import from the plan to a new or refreshed template,
// reported through ImportReport. Its readers, writers and updater are reached through
// ImportServices, so that tests put fakes in their place.

#include "msproject/derivation.h"
#include "msproject/diagnostics.h"
#include "msproject/errors.h"
#include "msproject/import_run.h"
#include "msproject/selection_reader.h"
#include "msproject/template_updater.h"
#include "msproject/template_writer.h"
#include "msproject/xml_reader.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velvane::msproject {

// A reader could not reach, open or export from Microsoft Project; the text is the
// reader's own, meant for the user, possibly over several lines.
class AutomationFailure : public ImportError {
public:
    using ImportError::ImportError;
};

// What the worker calls of the rest of the system, each with the run's sink.
struct ImportServices {
    std::function<ParsedPlan(const std::filesystem::path&, const DiagnosticSink&)> parse_xml;
    std::function<ParsedPlan(const std::filesystem::path&, const DiagnosticSink&)> parse_mpp;
    std::function<ParsedPlan(const DiagnosticSink&)> parse_active_project;
    // Connects to the running Microsoft Project and reads its selection.
    std::function<SelectionRows(std::string_view roadmap_name, bool include_deps, const DiagnosticSink&)>
        read_selection;
    std::function<void(const Roadmaps&, const std::filesystem::path&, const WriterContext&)> write_excel;
    std::function<std::pair<ImportStats, std::vector<std::string>>(std::string_view, std::vector<RoadmapRow>,
                                                                   const std::filesystem::path&, bool,
                                                                   const WriterContext&)>
        write_excel_from_selection;
    std::function<UpdateResult(UpdateInput, const UpdateContext&)> update_excel;
    std::function<DependencyRemap(const std::filesystem::path&, const std::vector<MSPTask>&)> remap_deps_from_template;
    std::function<void(const std::filesystem::path&, const ConfigTabValues&)> push_config;
    // Appends the rows whose UID no data sheet holds to the first data sheet and saves;
    // returns how many were appended.
    std::function<int(const std::filesystem::path&, const std::vector<RoadmapRow>&, const WriterContext&)>
        append_selection;
    // The number format of the dates written.
    std::string excel_date_fmt = "MM/DD/YYYY";
};

// One whole import with these services. It reports every outcome itself and returns
// normally; the caller enables Run again afterwards.
void run_import(const ImportOptions& options, const ImportReport& report, const ImportServices& services);

// What the user is shown of a failure that ended an import.
struct FailureNotice {
    enum class Box { none, warning, error };
    Box box = Box::none;
    std::string box_title;
    std::string box_text;
    std::string status;
    bool operator==(const FailureNotice&) const = default;
};

// The notice of a failure: file access refused; a failure to reach Microsoft Project
// (AutomationFailure); a step's "ERROR: " failure; memory running out (std::bad_alloc or
// ooxml::OutOfMemoryError), as "out of memory"; anything else, by its text.
FailureNotice failure_notice(const std::exception_ptr& failure);

// Posts a failure's notice (box first, then the status line) and its full text to the
// run's sink.
void report_failure(const std::exception_ptr& failure, const ImportReport& report);

// The completion box's text: "✓  Template created successfully!" and the file name,
// then the warnings.
std::string completion_text(ImportMode mode, const std::string& filename,
                            const std::vector<std::string>& warnings);

// The rows of `rows` that have a UID no data sheet of the workbook holds, appended to
// its first data sheet (columns A, C, D, E, H, I, P, Q; dates in `ctx`'s format); the
// workbook is saved through a temporary file, also when nothing was appended. Returns
// the number appended.
int append_selected_rows(const std::filesystem::path& template_path, const std::vector<RoadmapRow>& rows,
                         const WriterContext& ctx);

}  // namespace velvane::msproject

namespace velvane::msproject {

// The system's own readers, writers, updater and push, with these collaborators (which
// must outlive the services) and `dates` for plan dates and the date format written.
ImportServices make_import_services(platform::MspAutomation& automation, ExportHost& host,
                                   const tmpl::LocaleDates& dates);

}  // namespace velvane::msproject
