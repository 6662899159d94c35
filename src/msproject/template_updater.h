#pragma once

// Refreshing an existing template workbook from a new import, in place: rows matched by
// task UID get new dates, progress and flags; rows whose task left its roadmap or the
// plan are marked; tasks the template lacks are appended; everything else in the
// workbook stays as it was.

#include "msproject/derivation.h"
#include "msproject/diagnostics.h"
#include "msproject/import_stats.h"
#include "msproject/msp_task.h"
#include "msproject/roadmap_row.h"
#include "msproject/template_fit.h"
#include "msproject/template_writer.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velvane::msproject {

// The name under which a dates-only update hands over its flat list of rows.
inline constexpr std::string_view DATES_ONLY_KEY = "__dates_only__";

struct UpdateInput {
    // Roadmap name -> rows, in the order the roadmaps are processed; for a dates-only
    // update one roadmap named DATES_ONLY_KEY holding the plan's rows that have a UID.
    Roadmaps roadmaps;
    std::filesystem::path template_path;
    // The UID of every task of the plan: a row whose task left its roadmap is "removed"
    // while its UID is here, "deleted" once it is not.
    std::set<std::string> all_task_uids;
    // Column M is rewritten from the rows' dependency texts.
    bool remap_deps = false;
    // Only dates, progress and the critical flag are refreshed; nothing is marked.
    bool dates_only = false;
    // UID -> row of every task of the plan, for a dates-only update.
    std::map<std::string, RoadmapRow> all_tasks_map;
    // For a dates-only update, whose rows are every task of the plan: the fit's warning
    // of each row (fit_rows_to_template_by_task), of which the update gives those of the
    // rows it writes.
    std::vector<TaskWarning> row_warnings;
};

// The counts and the warning lines of one update (apply_update).
using UpdateResult = std::pair<ImportStats, std::vector<std::string>>;

struct UpdateContext;
// The update through a hidden spreadsheet program, which falls back to the
// workbook-file update by itself.
using LiveUpdate = std::function<UpdateResult(const UpdateInput&, const UpdateContext&)>;

struct UpdateContext {
    // The number format of the date cells written, and where progress lines go.
    WriterContext writer;
    // Empty where this platform has no spreadsheet program to drive: the workbook file
    // is updated directly.
    LiveUpdate live_update;
};

// The one entry of a template update. A dates-only update first regroups its flat list
// by the data sheet that holds each row's UID; when no UID matches it writes nothing
// and returns zero counts. Then the live update runs when the context has one, else
// update_excel_file. Errors as update_excel_file.
UpdateResult update_excel(UpdateInput input, const UpdateContext& ctx);

// Updates the workbook file itself and saves it once, through a temporary file beside
// it. Each roadmap finds its sheet by tab name (letter case ignored), else the sheet
// holding enough of its UIDs (renamed after the roadmap), else gets a new sheet; the
// settings sheet never serves, and no sheet serves two roadmaps. A sheet without a title
// row gets one inserted at row 2, and the row numbers of its columns M and N (and, in a
// dates-only update, the rows' dependency texts, which name the template's rows as they
// stood) move down with their rows.
// Throws FileInUseError with "ERROR: The template file is currently open in Excel." and
// "  Please close '<file>' and try again." when the template cannot be read or written
// for want of access, ImportError "ERROR: Could not open template: <reason>" when it
// cannot be opened otherwise (both lines also go to the sink); any other failure, running
// out of memory (ooxml::OutOfMemoryError) among them, passes unchanged. The file is left
// byte for byte as it was whenever the update throws.
UpdateResult update_excel_file(const UpdateInput& input, const UpdateContext& ctx);

// The rows of a dates-only update grouped by the data sheet whose column Q holds their
// UID (the last one in tab order when several do): sheet names spelled as in the
// template, in the order their first row comes, each list in the order given. Rows whose
// UID stands on no data sheet are left out; when none matches, the warning "  Warning:
// No UIDs matched in dates_only mode. Check that col Q (UID) is populated in the
// template." goes to the sink and the result is empty. A template that cannot be opened
// gives one group "Updates" with every row. A sheet that cannot be read throws.
Roadmaps expand_dates_only_roadmaps(const std::vector<RoadmapRow>& all_rows, const std::filesystem::path& template_path,
                                    const DiagnosticSink& diagnostics);

// The row of a dates-only list for a task of the plan: its name, dates, progress, flags,
// UID, links and the dates it gave as text that is no date; a milestone is flagged "MS";
// no lane.
RoadmapRow dates_only_row(const MSPTask& task);

// Dependency texts recomputed from where the template holds each task and predecessor.
struct DependencyRemap {
    // sheet name -> template row -> its dependency text ("6FS,9SS", or "" when no
    // predecessor stands on the task's sheet); only for tasks that have predecessors.
    std::map<std::string, std::map<int, std::string>> result;
    // UID normal form -> (sheet name, row), the last place in tab order.
    std::unordered_map<std::string, std::pair<std::string, int>> uid_to_row;
    bool operator==(const DependencyRemap&) const = default;
};

// Reads the template (writing nothing) and gives each task that has predecessors the
// dependency text of its template row: the rows of those predecessors that stand on the
// same sheet, in the task's order, with their link types. ooxml::Error when the template
// cannot be read.
DependencyRemap remap_deps_from_template(const std::filesystem::path& template_path, const std::vector<MSPTask>& tasks);

// The dependency text the remap made for the template row holding `uid`; nothing when
// the template lacks the UID or the remap gave its row no text.
std::optional<std::string> remapped_dep_text(const DependencyRemap& remap, std::string_view uid);

// The remap step of every update road: each row whose UID the template holds gets the
// text the remap made for its template row, or no text (its column M is then left as
// it is); the other rows keep what they have.
void attach_remapped_deps(std::vector<RoadmapRow>& rows, const DependencyRemap& remap);

}  // namespace velvane::msproject
