#pragma once

// The whole-plan import, one pipeline for the command line and the window's worker:
// the field ids, the roadmaps derived from the tags (or the flat list of a dates-only
// update), the dependencies, then a new template written or an existing one updated.
// It reports its steps through callbacks; reading the plan and what is told the user
// afterwards are the caller's.

#include "msproject/derivation.h"
#include "msproject/import_kinds.h"
#include "msproject/import_stats.h"
#include "msproject/template_updater.h"
#include "msproject/template_writer.h"
#include "msproject/xml_reader.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velvane::msproject {

// What the pipeline does with a plan.
struct PlanImport {
    ImportMode mode = ImportMode::Create;
    std::string flag = "Text1";          // the text field holding the roadmap tags
    std::string swimlane_fld = "Text2";  // the text field holding swimlane and child names
    std::string name_fld = "Text3";      // the text field holding alternate task names
    bool include_deps = true;            // carry predecessor links into the template
    bool remap_deps = false;             // an update's dependencies from the template's own rows
    bool dates_only = false;             // an update of dates, % complete and critical only
    std::filesystem::path template_path;  // written (create) or updated (update)
};

// The template's writers, as the rest of the system or a test provides them.
struct TemplateOutputs {
    std::function<void(const Roadmaps&, const std::filesystem::path&, const WriterContext&)> write_excel;
    std::function<UpdateResult(UpdateInput, const UpdateContext&)> update_excel;
    std::function<DependencyRemap(const std::filesystem::path&, const std::vector<MSPTask>&)> remap_deps_from_template;
};

// The writers on the workbook file itself: the template writer, the file update (no
// spreadsheet program driven) and the remap read from the template.
TemplateOutputs file_outputs();

// The writers as this system has them, for the window's import and the command line:
// those of file_outputs, but the update goes through a hidden Excel wherever this system
// can drive one (make_live_update of the system's Excel automation), which falls back to
// the file update by itself and says why, also when Excel is not installed. An update
// whose context already holds a live update keeps it.
TemplateOutputs system_outputs();

// The steps, in the order the pipeline reaches them.
enum class PlanStep { derivation, dependencies, write, update };

// The ids the plan gives the three text fields ("" for a name it does not know).
struct PlanFieldIds {
    std::string flag;
    std::string swimlane;
    std::string name;
    bool operator==(const PlanFieldIds&) const = default;
};

// What the pipeline tells its caller while it runs; any may be empty. A callback that
// throws ends the pipeline with its exception.
struct PlanImportSteps {
    // A step begins.
    std::function<void(PlanStep step)> step;
    std::function<void(const PlanFieldIds& ids)> field_ids;
    // The roadmaps as derived (or the flat list), with the derivation's warnings, before
    // they are fitted to the template.
    std::function<void(const Roadmaps& roadmaps, const std::vector<std::string>& warnings)> derived;
    // How the predecessor links skipped for the template join the warnings; without it
    // each link's own line is one warning.
    std::function<std::vector<std::string>(std::vector<std::string> skipped)> skipped_links;
};

struct PlanImportResult {
    // The derivation's and the fit's warnings, then the dependencies', then the update's;
    // a dates-only update gives the fit's warnings of the rows it writes among its own.
    std::vector<std::string> warnings;
    ImportStats stats;  // an update's counts; zero for a create
};

// Runs the pipeline on `plan` (released once the template no longer needs it, before
// the template is written). Throws what the writers and the updater throw; a failed
// dependency remap is a warning, the rows keeping the texts they had.
PlanImportResult import_plan(ParsedPlan plan, const PlanImport& request, const TemplateOutputs& outputs,
                             const PlanImportSteps& steps, const WriterContext& ctx);

// The dependency remap of an update, whichever road: the rows get the texts that name
// the rows where the template holds their tasks and predecessors. A failure leaves the
// rows as they were, goes to the sink and its text is returned.
std::optional<std::string> remap_from_template(const TemplateOutputs& outputs, const std::filesystem::path& template_path,
                                               const std::vector<MSPTask>& tasks, Roadmaps& roadmaps,
                                               const DiagnosticSink& sink);

}  // namespace velvane::msproject
