#pragma once

// The tasks selected in the running Microsoft Project as the rows of one roadmap: lanes
// from the outline, milestones recognised, links between selected tasks carried along.

#include "msproject/com_export.h"
#include "msproject/diagnostics.h"
#include "msproject/roadmap_row.h"
#include "platform/msproject_automation.h"
#include "template/locale_date.h"

#include <string>
#include <string_view>
#include <vector>

namespace velvane::msproject {

struct SelectionRows {
    std::string roadmap_name;
    std::vector<RoadmapRow> rows;  // in selection order
    bool operator==(const SelectionRows&) const = default;
};

// Reads the selection of `app` (on the thread that got it); only reads, changes
// nothing in Microsoft Project.
//
// `roadmap_name`, when not empty, is returned as it is; otherwise the name is the one
// level-1 summary task among the project's first 199 tasks, else the project's name
// without ".mpp", else "Roadmap". Tasks that are missing, inactive or of ID 0 are left
// out; a summary task with a selected task below it in the outline yields no row. The
// reference level is the outline level of the first kept task; a task deeper than it
// goes in the lane named after its ancestor at that level when that ancestor is
// selected, every other task in "Activities". A task is a milestone ("MS") when marked
// so, or when it is not a summary task and starts and finishes on the same day. With
// `include_deps`, each row's pred_uids lists its predecessors within the selection with
// their link types. Start, finish and baseline values that are texts are read with
// `dates` ("NA" gives no date). Every row's dep_str is set to the empty text.
//
// Writes "  Active selection: <n> tasks selected", "  Reference outline level: <n>",
// "  Warning: could not read task: <why>" for a task whose name or UID cannot be read
// (left out), and "  Parsed <n> rows from selection". Throws ImportError when there is
// no active project, the selection cannot be read, or nothing is selected; every other
// failure is absorbed where it happens.
SelectionRows parse_active_selection(platform::MspApplication& app, std::string_view roadmap_name, bool include_deps,
                                     const DiagnosticSink& diagnostics, const tmpl::LocaleDates& dates);

// The failure of the connection to the running Microsoft Project on the selection
// roads: what to try, then "Technical detail: " and the kind of the failure.
std::string unable_to_connect_text(std::string_view failure_kind);

// The import run's way in: sets up the thread, attaches to the running Microsoft Project
// and reads its selection. Our automation binds late, by member name, with no wrappers
// generated from Microsoft Project's type library, so an attach fails only for want of
// a running instance (or of automation): it is not retried.
//
// Throws ImportError with automation_unavailable_text where automation cannot be had,
// with unable_to_connect_text when the attach fails, and parse_active_selection's
// failures.
SelectionRows read_current_selection(ComExportContext& ctx, std::string_view roadmap_name, bool include_deps,
                                     const tmpl::LocaleDates& dates);

}  // namespace velvane::msproject
