// The whole-plan import pipeline: field ids, derivation, dependencies, the template.
#include "msproject/import_plan.h"

#include "msproject/field_ids.h"
#include "msproject/live_update.h"
#include "msproject/template_fit.h"
#include "platform/excel_automation.h"

#include <set>
#include <utility>

namespace velvane::msproject {

std::optional<std::string> remap_from_template(const TemplateOutputs& outputs, const std::filesystem::path& template_path,
                                               const std::vector<MSPTask>& tasks, Roadmaps& roadmaps,
                                               const DiagnosticSink& sink) {
    try {
        const DependencyRemap remap = outputs.remap_deps_from_template(template_path, tasks);
        for (Roadmap& r : roadmaps) attach_remapped_deps(r.rows, remap);
        return std::nullopt;
    } catch (const std::exception& e) {
        emit(sink, std::string("  Dep remap warning: ") + e.what());
        return std::string(e.what());
    }
}

TemplateOutputs file_outputs() {
    TemplateOutputs o;
    o.write_excel = [](const Roadmaps& r, const std::filesystem::path& p, const WriterContext& ctx) {
        write_excel(r, p, ctx);
    };
    o.update_excel = [](UpdateInput input, const UpdateContext& ctx) { return update_excel(std::move(input), ctx); };
    o.remap_deps_from_template = [](const std::filesystem::path& p, const std::vector<MSPTask>& tasks) {
        return remap_deps_from_template(p, tasks);
    };
    return o;
}

TemplateOutputs system_outputs() {
    TemplateOutputs o = file_outputs();
    o.update_excel = [](UpdateInput input, const UpdateContext& ctx) {
        UpdateContext with_excel = ctx;
        if (!with_excel.live_update) with_excel.live_update = make_live_update(platform::make_excel_automation());
        return update_excel(std::move(input), with_excel);
    };
    return o;
}

PlanImportResult import_plan(ParsedPlan plan, const PlanImport& request, const TemplateOutputs& outputs,
                             const PlanImportSteps& steps, const WriterContext& ctx) {
    const auto begin = [&](PlanStep step) {
        if (steps.step) steps.step(step);
    };
    const bool update = request.mode == ImportMode::Update;

    // Field ids: the plan's own definitions over the standard ids.
    const FieldIdMap fields = plan.root() ? build_field_id_map(plan.root(), ctx.diagnostics) : FieldIdMap{};
    const PlanFieldIds ids{field_id_for(fields, request.flag).value_or(""),
                           field_id_for(fields, request.swimlane_fld).value_or(""),
                           field_id_for(fields, request.name_fld).value_or("")};
    if (steps.field_ids) steps.field_ids(ids);

    // Derivation, or the flat list of a dates-only update.
    begin(PlanStep::derivation);
    Roadmaps roadmaps;
    PlanImportResult result;
    if (request.dates_only) {
        Roadmap flat{std::string(DATES_ONLY_KEY), {}};
        for (const MSPTask& t : plan.tasks) {
            if (!t.uid.empty()) flat.rows.push_back(dates_only_row(t));
        }
        roadmaps.push_back(std::move(flat));
    } else {
        Derivation d = run_state_machine(plan.tasks, ids.flag, ids.swimlane, ids.name);
        roadmaps = std::move(d.roadmaps);
        result.warnings = std::move(d.warnings);
    }
    // An update tells rows whose task left the plan from those that only left their roadmap.
    std::set<std::string> all_task_uids;
    if (update) {
        for (const MSPTask& t : plan.tasks) {
            if (!t.uid.empty()) all_task_uids.insert(t.uid);
        }
    }
    if (steps.derived) steps.derived(roadmaps, result.warnings);

    // Dependencies. An update that remaps them takes the template's own rows (new sheets
    // keep the texts of the fresh rows).
    begin(PlanStep::dependencies);
    // A dates-only update's rows are every task of the plan: the update tells of those
    // whose row it writes.
    std::vector<TaskWarning> row_warnings;
    if (request.dates_only) {
        row_warnings = fit_rows_to_template_by_task(roadmaps.front().rows, FitColumns::dates_only);
    } else {
        for (std::string& w : fit_rows_to_template(roadmaps)) result.warnings.push_back(std::move(w));
    }
    if (request.include_deps && !request.dates_only) {
        std::vector<std::string> skipped = resolve_dependencies(roadmaps);
        if (steps.skipped_links) skipped = steps.skipped_links(std::move(skipped));
        for (std::string& w : skipped) result.warnings.push_back(std::move(w));
    } else if (!request.dates_only) {
        for (Roadmap& r : roadmaps) {
            for (RoadmapRow& row : r.rows) {
                row.pred_uids.clear();
                if (row.dep_str.is_set()) row.dep_str = DepStr::of("");
            }
        }
    }
    if (request.remap_deps && update) {
        if (const auto failure = remap_from_template(outputs, request.template_path, plan.tasks, roadmaps, ctx.diagnostics)) {
            result.warnings.push_back("Dependencies could not be remapped: " + *failure);
        }
    }
    plan = ParsedPlan{};

    // The template.
    if (!update) {
        begin(PlanStep::write);
        outputs.write_excel(roadmaps, request.template_path, ctx);
        return result;
    }
    begin(PlanStep::update);
    UpdateInput input;
    input.template_path = request.template_path;
    input.remap_deps = request.remap_deps;
    input.dates_only = request.dates_only;
    input.all_task_uids = std::move(all_task_uids);
    input.row_warnings = std::move(row_warnings);
    // The flat list holds a row for every task with a UID, made fit for the template.
    if (request.dates_only) {
        for (const RoadmapRow& row : roadmaps.front().rows) input.all_tasks_map.insert_or_assign(row.uid, row);
    }
    input.roadmaps = std::move(roadmaps);
    auto [stats, update_warnings] = outputs.update_excel(std::move(input), UpdateContext{ctx, {}});
    result.stats = stats;
    for (std::string& w : update_warnings) result.warnings.push_back(std::move(w));
    return result;
}

}  // namespace velvane::msproject
