// The tasks selected in the running Microsoft Project as the rows of one roadmap.

#include "msproject/selection_reader.h"

#include "msproject/automation_values.h"
#include "msproject/diagnostics.h"
#include "msproject/errors.h"
#include "template/cell_text.h"
#include "template/text.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace velvane::msproject {

namespace {

using platform::AutomationValue;
using platform::MspTask;
using platform::TaskField;

constexpr long kNamingScanLimit = 199;
constexpr int kOutlineWalkLimit = 20;
constexpr std::string_view kActivities = "Activities";

// A number read from a value that holds one (true and false count as 1 and 0); throws
// for anything else, as an ordering comparison with it would.
double number(const AutomationValue& value) {
    if (const auto* n = std::get_if<std::int64_t>(&value)) return static_cast<double>(*n);
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* b = std::get_if<bool>(&value)) return *b ? 1.0 : 0.0;
    throw platform::AutomationError("'" + value_text(value) + "' is not a number");
}

// Equality with a number, false for a value that is none.
bool equals(const AutomationValue& value, double n) {
    try {
        return number(value) == n;
    } catch (const platform::AutomationError&) {
        return false;
    }
}

// A value that is set as a real number (a text of digits read as one); 0 when not set.
double real_or_zero(const AutomationValue& value) {
    if (!is_set(value)) return 0.0;
    if (const auto* s = std::get_if<std::string>(&value)) {
        if (const auto d = tmpl::parse_decimal(*s)) return *d;
        throw platform::AutomationError("'" + *s + "' is not a number");
    }
    return number(value);
}

std::string trimmed_text(const AutomationValue& value) { return std::string(tmpl::trim(text_if_set(value))); }

bool ends_with_mpp(const std::string& name) {
    if (name.size() < 4) return false;
    return tmpl::to_upper_ascii(name.substr(name.size() - 4)) == ".MPP";
}

// A date read as Microsoft Project gave it: the date part of a date and time, a text
// through the short-date reader, else no date.
std::optional<Date> date_from(const AutomationValue& value, const tmpl::LocaleDates& dates) {
    if (const auto d = date_part(value)) return d;
    if (const auto* s = std::get_if<std::string>(&value)) return dates.parse_date(ooxml::CellValue(*s));
    return std::nullopt;
}

// A Start or Finish as read, for the milestone rule: nothing for a failed read.
struct ReadDate {
    std::optional<AutomationValue> raw;
    bool same_as(const ReadDate& other) const {
        if (!raw || !other.raw) return !raw && !other.raw;
        const auto a = date_part(*raw);
        const auto b = date_part(*other.raw);
        if (a || b) return a == b;
        return *raw == *other.raw;
    }
};

// An outline level as a whole number where it is one.
std::string level_text(double level) {
    if (level > -1e15 && level < 1e15 && level == static_cast<double>(static_cast<long long>(level)))
        return std::to_string(static_cast<long long>(level));
    return tmpl::number_text(level);
}

std::string link_code(const AutomationValue& type) {
    const double n = number(type);
    if (n == 0) return "FF";
    if (n == 1) return "FS";
    if (n == 2) return "SF";
    if (n == 3) return "SS";
    return "FS";
}

std::string derive_roadmap_name(platform::MspProject& project, const DiagnosticSink& diagnostics) {
    return read_or(diagnostics, "the project's name and tasks for the roadmap's name", std::string("Roadmap"), [&] {
        std::string pname = text_if_set(project.get(platform::ProjectField::Name));
        if (ends_with_mpp(pname)) pname.erase(pname.size() - 4);
        std::vector<std::string> level_one;
        const auto tasks = project.tasks();
        const long limit = std::min(tasks->count(), kNamingScanLimit);
        for (long i = 1; i <= limit; ++i) {
            // The name of a level-one summary task, nothing for any other task.
            const auto name = read_or(diagnostics, "task " + std::to_string(i) + " of the project",
                                      std::optional<std::string>(), [&]() -> std::optional<std::string> {
                                          const auto task = tasks->item(i);
                                          if (task && number(task->get(TaskField::ID)) > 0 &&
                                              equals(task->get(TaskField::OutlineLevel), 1) &&
                                              is_set(task->get(TaskField::Summary))) {
                                              return trimmed_text(task->get(TaskField::Name));
                                          }
                                          return std::nullopt;
                                      });
            if (name) level_one.push_back(*name);
        }
        if (level_one.size() == 1 && !level_one.front().empty()) return level_one.front();
        return pname.empty() ? std::string("Roadmap") : pname;
    });
}

// A task as a diagnostic line names it.
std::string task_text(const std::string& uid) {
    return uid.empty() ? std::string("a task without a UID") : "task UID " + uid;
}

// What one call knows of the selection.
struct Selection {
    double ref_level = 1;
    std::set<std::string> uids;
    std::map<std::string, std::string> outlines;  // UID text -> outline number text

    // The lane of a kept task; never fails.
    std::string swimlane_for(MspTask& task, const std::string& uid, const DiagnosticSink& diagnostics) const {
        return read_or(diagnostics, "the lane of " + task_text(uid), std::string(kActivities), [&] {
            if (number(task.get(TaskField::OutlineLevel)) <= ref_level) return std::string(kActivities);
            std::unique_ptr<MspTask> held;
            MspTask* current = &task;
            for (int step = 0; step < kOutlineWalkLimit; ++step) {
                std::unique_ptr<MspTask> parent = current->outline_parent();
                if (!parent || equals(parent->get(TaskField::ID), 0)) return std::string(kActivities);
                const double level = number(parent->get(TaskField::OutlineLevel));
                const std::string uid = value_text(parent->get(TaskField::UniqueID));
                if (level == ref_level && uids.count(uid)) {
                    const std::string name = trimmed_text(parent->get(TaskField::Name));
                    return name.empty() ? std::string(kActivities) : name;
                }
                if (level < ref_level) return std::string(kActivities);
                held = std::move(parent);
                current = held.get();
            }
            return std::string(kActivities);
        });
    }

    // Whether another kept task lies below `outline` ("1.2" has "1.2.1" and "1.2.10.3"
    // below it, not "1.20").
    bool has_selected_descendants(const std::string& uid, const std::string& outline) const {
        if (outline.empty()) return false;
        const std::string prefix = outline + ".";
        for (const auto& [other, number_text] : outlines)
            if (other != uid && number_text.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

// The links into `task` (UID `task_uid`) from other selected tasks.
std::vector<PredecessorLink> selected_predecessors(MspTask& task, const std::string& task_uid,
                                                   const Selection& selection, const DiagnosticSink& diagnostics) {
    const std::string of_task = " of " + task_text(task_uid);
    return read_or(diagnostics, "the predecessors" + of_task, std::vector<PredecessorLink>(), [&] {
        std::vector<PredecessorLink> links;
        const auto predecessors = task.predecessor_tasks();
        const long count = predecessors->count();
        for (long p = 1; p <= count; ++p) {
            const auto link = read_or(
                diagnostics, "predecessor " + std::to_string(p) + of_task, std::optional<PredecessorLink>(),
                [&]() -> std::optional<PredecessorLink> {
                    const auto predecessor = predecessors->item(p);
                    if (!predecessor) throw platform::AutomationError("missing predecessor");
                    const std::string uid = value_text(predecessor->get(TaskField::UniqueID));
                    if (!selection.uids.count(uid)) return std::nullopt;
                    const std::string type =
                        read_or(diagnostics, "the link type from " + task_text(uid) + " to " + task_text(task_uid),
                                std::string("FS"), [&] {
                                    const auto dependencies = task.task_dependencies();
                                    const long links_count = dependencies->count();
                                    for (long d = 1; d <= links_count; ++d) {
                                        const auto dependency = dependencies->item(d);
                                        if (!dependency) throw platform::AutomationError("missing dependency");
                                        const auto from = dependency->from();
                                        if (!from)
                                            throw platform::AutomationError("dependency without a predecessor");
                                        if (value_text(from->get(TaskField::UniqueID)) == uid)
                                            return link_code(dependency->type());
                                    }
                                    return std::string("FS");
                                });
                    return PredecessorLink{uid, type};
                });
            if (link) links.push_back(*link);
        }
        return links;
    });
}

}  // namespace

SelectionRows parse_active_selection(platform::MspApplication& app, std::string_view roadmap_name, bool include_deps,
                                     const DiagnosticSink& diagnostics, const tmpl::LocaleDates& dates) {
    const std::unique_ptr<platform::MspProject> project =
        read_or(diagnostics, "the active project", std::unique_ptr<platform::MspProject>(),
                [&] { return app.active_project(); });
    if (!project) throw ImportError(std::string(kNoActiveProjectText));

    SelectionRows result;
    result.roadmap_name =
        roadmap_name.empty() ? derive_roadmap_name(*project, diagnostics) : std::string(roadmap_name);

    std::unique_ptr<platform::MspTasks> selected;
    long count = 0;
    try {
        selected = app.selected_tasks();
        count = selected->count();
    } catch (const std::exception&) {
        throw ImportError("Could not read selected tasks.\nPlease select tasks in MS Project and try again.");
    }
    if (count == 0)
        throw ImportError(
            "No tasks are selected in MS Project.\nPlease select the tasks you want on the roadmap and try again.");
    emit(diagnostics, "  Active selection: " + std::to_string(count) + " tasks selected");

    std::vector<std::unique_ptr<MspTask>> kept;
    for (long i = 1; i <= count; ++i) {
        // A present task with an ID, kept unless it is known to be inactive.
        const std::string of_selected = "selected task " + std::to_string(i);
        std::unique_ptr<MspTask> task =
            read_or(diagnostics, of_selected, std::unique_ptr<MspTask>(), [&]() -> std::unique_ptr<MspTask> {
                std::unique_ptr<MspTask> present = selected->item(i);
                if (!present || !(number(present->get(TaskField::ID)) > 0)) return nullptr;
                const bool active = read_or(diagnostics, "whether " + of_selected + " is active", true,
                                            [&] { return is_set(present->get(TaskField::Active)); });
                return active ? std::move(present) : nullptr;
            });
        if (task) kept.push_back(std::move(task));
    }

    Selection selection;
    if (!kept.empty()) {
        selection.ref_level = read_or(diagnostics, "the outline level of the first selected task", selection.ref_level,
                                      [&] { return number(kept.front()->get(TaskField::OutlineLevel)); });
    }
    emit(diagnostics, "  Reference outline level: " + level_text(selection.ref_level));
    for (const auto& task : kept) {
        const auto uid = read_or(diagnostics, "the UID of a selected task", std::optional<std::string>(),
                                 [&] { return std::optional(value_text(task->get(TaskField::UniqueID))); });
        if (!uid) continue;
        selection.uids.insert(*uid);
        const auto outline = read_or(diagnostics, "the outline number of " + task_text(*uid),
                                     std::optional<std::string>(),
                                     [&] { return std::optional(trimmed_text(task->get(TaskField::OutlineNumber))); });
        if (outline) selection.outlines[*uid] = *outline;
    }

    for (const auto& task : kept) {
        RoadmapRow row;
        try {
            row.task_name = trimmed_text(task->get(TaskField::Name));
            row.uid = value_text(task->get(TaskField::UniqueID));
        } catch (const std::exception& e) {
            emit(diagnostics, std::string("  Warning: could not read task: ") + e.what());
            continue;
        }
        row.swimlane = selection.swimlane_for(*task, row.uid, diagnostics);
        const std::string of_task = " of " + task_text(row.uid);

        ReadDate start, finish;
        row.start = read_or(diagnostics, "the Start" + of_task, row.start, [&] {
            start.raw = task->get(TaskField::Start);
            return date_from(*start.raw, dates);
        });
        row.finish = read_or(diagnostics, "the Finish" + of_task, row.finish, [&] {
            finish.raw = task->get(TaskField::Finish);
            return date_from(*finish.raw, dates);
        });

        const bool summarises_selected = read_or(diagnostics, "the Summary" + of_task, false, [&] {
            const std::string uid = value_text(task->get(TaskField::UniqueID));
            const auto outline = selection.outlines.find(uid);
            return is_set(task->get(TaskField::Summary)) &&
                   selection.has_selected_descendants(uid, outline == selection.outlines.end() ? "" : outline->second);
        });
        if (summarises_selected) continue;

        row.flag = read_or(diagnostics, "the Milestone" + of_task, row.flag, [&] {
            if (is_set(task->get(TaskField::Milestone))) return std::string("MS");
            const AutomationValue summary = task->get(TaskField::Summary);
            if (summary == AutomationValue(false) && start.same_as(finish)) return std::string("MS");
            return row.flag;
        });

        row.pct_complete = read_or(diagnostics, "the PercentComplete" + of_task, 0.0,
                                   [&] { return real_or_zero(task->get(TaskField::PercentComplete)); });
        row.critical = read_or(diagnostics, "the Critical" + of_task, row.critical,
                               [&] { return is_set(task->get(TaskField::Critical)); });
        for (auto [field, target] : {std::pair{TaskField::BaselineStart, &row.bl_start},
                                     std::pair{TaskField::BaselineFinish, &row.bl_finish}}) {
            *target = read_or(diagnostics, "the " + std::string(platform::task_field_name(field)) + of_task, *target,
                              [&]() -> std::optional<Date> {
                                  const AutomationValue value = task->get(field);
                                  if (!is_set(value)) return *target;
                                  if (const auto d = date_part(value)) return d;
                                  return dates.parse_date(ooxml::CellValue(value_text(value)));
                              });
        }
        row.dep_str = DepStr::of("");
        if (include_deps) row.pred_uids = selected_predecessors(*task, row.uid, selection, diagnostics);
        result.rows.push_back(std::move(row));
    }
    emit(diagnostics, "  Parsed " + std::to_string(result.rows.size()) + " rows from selection");
    return result;
}

std::string unable_to_connect_text(std::string_view failure_kind) {
    return "Velvane was unable to connect to the active MS Project instance.\n\n"
           "This can happen when MS Project is starting up, switching projects, or after a recent update.\n\n"
           "Try the following:\n"
           "  1. Make sure your project is fully open and in focus in MS Project\n"
           "  2. Click Run again\n\n"
           "If the problem persists, close Velvane completely, reopen Velvane, and try again.\n\n"
           "Technical detail: " +
           std::string(failure_kind);
}

SelectionRows read_current_selection(ComExportContext& ctx, std::string_view roadmap_name, bool include_deps,
                                     const tmpl::LocaleDates& dates) {
    if (!ctx.automation.available())
        throw ImportError(automation_unavailable_text("Cannot connect to MS Project."));
    const platform::AutomationThreadScope thread(ctx.automation);
    std::unique_ptr<platform::MspApplication> app;
    try {
        app = ctx.automation.attach_running();
    } catch (const platform::AutomationError&) {
        throw ImportError(unable_to_connect_text("AutomationError"));
    } catch (const std::exception&) {
        throw ImportError(unable_to_connect_text("Error"));
    }
    emit(ctx.diagnostics, "  Using late-bound COM dispatch");
    return parse_active_selection(*app, roadmap_name, include_deps, ctx.diagnostics, dates);
}

}  // namespace velvane::msproject
