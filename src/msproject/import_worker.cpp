// The import worker: plan reading, derivation, template output and the report of one run.
#include "msproject/import_worker.h"

#include "msproject/config_push.h"
#include "msproject/import_plan.h"
#include "msproject/row_cells.h"
#include "msproject/template_fit.h"
#include "msproject/template_lookup.h"
#include "msproject/uid_form.h"
#include "ooxml/error.h"
#include "ooxml/workbook_editor.h"
#include "platform/utf8.h"
#include "platform/msproject_automation.h"
#include "template/format.h"
#include "template/text.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <tuple>

namespace velvane::msproject {
namespace {

constexpr std::string_view kWarningSign = "\u26A0\uFE0F";

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

std::string file_name(const std::filesystem::path& path) { return platform::utf8_of(path.filename()); }

bool path_exists(const std::filesystem::path& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

// Calls a reader of Microsoft Project; its own failures become AutomationFailure,
// while a failure of reading the export ("ERROR: ...") passes unchanged.
template <class Fn>
auto through_automation(Fn&& read) -> decltype(read()) {
    try {
        return read();
    } catch (const ImportError& e) {
        if (std::string_view(e.what()).starts_with("ERROR: ")) throw;
        throw AutomationFailure(e.what());
    } catch (const platform::AutomationError& e) {
        throw AutomationFailure(e.what());
    }
}

void post_status(const ImportReport& report, const std::string& text) {
    if (report.status) report.status(text);
}

// The warnings the user sees: "n predecessor link(s) skipped — ...".
std::string skipped_links_line(std::size_t n) {
    return std::to_string(n) + " predecessor link" + (n == 1 ? "" : "s") +
           " skipped \u2014 the predecessor task was not tagged for the roadmap.";
}

// The worker's writers, updater and remap as the pipeline's outputs.
TemplateOutputs outputs_of(const ImportServices& svc) {
    return {svc.write_excel, svc.update_excel, svc.remap_deps_from_template};
}

// Runs the configuration push of a whole-plan import: a failure becomes a warning.
void push_with_warning(const ImportOptions& o, const ImportServices& svc, const DiagnosticSink& sink,
                       std::vector<std::string>& warnings) {
    if (!o.push_config || !path_exists(o.out_path) || !svc.push_config) return;
    try {
        svc.push_config(o.out_path, o.config_values);
        emit(sink, "  Config settings pushed to template");
    } catch (const std::exception& e) {
        emit(sink, std::string("  Warning: could not push config: ") + e.what());
        warnings.push_back(std::string("Could not push the configuration into the template: ") + e.what());
    }
}

void run_whole_plan(const ImportOptions& o, ParsedPlan plan, const ImportReport& report, const ImportServices& svc) {
    const DiagnosticSink& sink = report.diagnostics;
    const PlanImport request{.mode = o.mode,
                             .flag = o.flag,
                             .swimlane_fld = o.swimlane_fld,
                             .name_fld = o.name_fld,
                             .include_deps = o.include_deps,
                             .remap_deps = o.remap_deps,
                             .dates_only = o.dates_only,
                             .template_path = o.out_path};
    PlanImportSteps steps;
    // The user sees how many links were skipped, not each one.
    steps.skipped_links = [](std::vector<std::string> skipped) {
        if (skipped.empty()) return std::vector<std::string>{};
        return std::vector<std::string>{skipped_links_line(skipped.size())};
    };
    PlanImportResult done =
        import_plan(std::move(plan), request, outputs_of(svc), steps, WriterContext{svc.excel_date_fmt, sink});

    // The warnings the user sees; the push's failure joins them.
    std::vector<std::string>& all_warn = done.warnings;
    push_with_warning(o, svc, sink, all_warn);

    // Status line, card, then the generation or the completion box.
    post_status(report, all_warn.empty() ? std::string()
                                         : "Done  \u2014  " + std::to_string(all_warn.size()) + " warning(s)");
    const std::string filename = file_name(o.out_path);
    if (report.summary) report.summary(done.stats, o.mode, filename);
    if (o.gen_after && path_exists(o.out_path) && report.generate_after) {
        report.generate_after(platform::utf8_of(o.out_path), o.gen_view_mode, all_warn, filename, o.mode);
    } else if (report.info_box) {
        report.info_box(o.mode == ImportMode::Create ? "Template Created" : "Template Updated",
                        completion_text(o.mode, filename, all_warn));
    }
}

void run_selection(const ImportOptions& o, const ImportReport& report, const ImportServices& svc) {
    const DiagnosticSink& sink = report.diagnostics;
    const WriterContext ctx{svc.excel_date_fmt, sink};
    post_status(report, "Reading selected tasks from MS Project\u2026");
    SelectionRows sel = through_automation(
        [&] { return svc.read_selection(o.roadmap_name, o.include_deps || o.remap_deps, sink); });
    if (o.roadmap_name.empty() && !sel.roadmap_name.empty() && report.roadmap_name) report.roadmap_name(sel.roadmap_name);

    const bool create = o.mode == ImportMode::Create;
    const bool appends = o.input_mode == InputMode::SelAdd;
    std::vector<TaskWarning> fitted =
        fit_rows_to_template_by_task(sel.rows, create ? FitColumns::all : FitColumns::dates_only);
    // The warnings of the rows written: of a create, every selected row; of an update that
    // appends the rows the template lacks, every selected row with a UID; of one that does
    // not, those the update gives, of the rows it writes.
    std::vector<std::string> fit_warn;
    for (const TaskWarning& w : fitted) {
        if (create || (appends && !uid_normal_form(w.uid).empty())) fit_warn.push_back(w.line);
    }

    ImportStats stats;
    if (create) {
        stats = svc.write_excel_from_selection(sel.roadmap_name, sel.rows, o.out_path, o.include_deps, ctx).first;
    } else {
        UpdateInput input;
        input.template_path = o.out_path;
        input.remap_deps = o.remap_deps;
        input.dates_only = true;
        Roadmaps selected{Roadmap{std::string(DATES_ONLY_KEY), sel.rows}};
        if (o.remap_deps) {
            // The dependency texts name the rows where the template holds the tasks.
            std::vector<MSPTask> linked;
            for (const RoadmapRow& row : sel.rows) {
                if (row.uid.empty() || row.pred_uids.empty()) continue;
                MSPTask t;
                t.uid = row.uid;
                t.predecessors = row.pred_uids;
                linked.push_back(std::move(t));
            }
            if (const auto failure = remap_from_template(outputs_of(svc), o.out_path, linked, selected, sink)) {
                post_status(report, std::string(kWarningSign) + "  Dependencies could not be remapped: " + *failure);
            }
        }
        const std::vector<RoadmapRow>& rows = selected.front().rows;
        for (const RoadmapRow& row : rows) {
            if (row.uid.empty()) continue;
            input.all_task_uids.insert(row.uid);
            input.all_tasks_map.insert_or_assign(row.uid, row);
        }
        input.roadmaps = std::move(selected);
        if (appends) {
            stats = svc.update_excel(std::move(input), UpdateContext{ctx, {}}).first;
            stats.new_ += svc.append_selection(o.out_path, sel.rows, ctx);
        } else {
            input.row_warnings = std::move(fitted);
            std::tie(stats, fit_warn) = svc.update_excel(std::move(input), UpdateContext{ctx, {}});
        }
    }
    for (const std::string& w : fit_warn) emit(sink, w);
    if (report.summary) report.summary(stats, o.mode, platform::utf8_of(o.out_path));
    if (!fit_warn.empty()) {
        post_status(report, std::string(kWarningSign) + "  " + std::string(tmpl::trim(fit_warn.front())) +
                                (fit_warn.size() > 1 ? " (and " + std::to_string(fit_warn.size() - 1) + " more)" : ""));
    }
    // The rows are in; a push that fails is a warning on the status line, not a failed import.
    std::vector<std::string> push_warning;
    push_with_warning(o, svc, sink, push_warning);
    if (!push_warning.empty()) post_status(report, std::string(kWarningSign) + "  " + push_warning.front());
    if (o.gen_after && report.generate_selection) report.generate_selection(platform::utf8_of(o.out_path), o.gen_view_mode);
}

bool is_access_refused(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ooxml::AccessDeniedError&) {
        return true;
    } catch (const ooxml::UnwritableTargetError&) {
        return true;
    } catch (const std::filesystem::filesystem_error& e) {
        return e.code() == std::errc::permission_denied || e.code() == std::errc::operation_not_permitted;
    } catch (...) {
        return false;
    }
}

// Whether the failure is a `Kind`.
template <class Kind>
bool failure_is(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Kind&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Memory ran out: in the workbook layer, which says where, or anywhere else.
bool ran_out_of_memory(const std::exception_ptr& failure) {
    return failure_is<std::bad_alloc>(failure) || failure_is<ooxml::OutOfMemoryError>(failure);
}

// The text of a failure, or "" for one that is no std::exception.
std::string failure_text(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "the import stopped unexpectedly.";
    }
}

}  // namespace

std::string completion_text(ImportMode mode, const std::string& filename,
                            const std::vector<std::string>& warnings) {
    std::string text = std::string("\u2713  Template ") + (mode == ImportMode::Create ? "created" : "updated") +
                       " successfully!\n\n" + filename;
    if (!warnings.empty()) {
        text += "\n\n" + std::string(kWarningSign) + "  " + std::to_string(warnings.size()) + " warning" +
                (warnings.size() == 1 ? "" : "s") + ":\n";
        for (std::size_t i = 0; i < warnings.size(); ++i) text += (i ? "\n" : "") + warnings[i];
    }
    return text;
}

FailureNotice failure_notice(const std::exception_ptr& failure) {
    FailureNotice n;
    if (is_access_refused(failure)) {
        n.status = "\U0001F512  Cannot access the file \u2014 it is currently open.\nPlease close the Excel template and try again.";
        return n;
    }
    // Memory running out is no fault of the plan or the template, whose file and part its
    // text may name, or a library's own words ("std::bad_alloc"): it is told as such.
    std::string text = ran_out_of_memory(failure) ? "out of memory" : failure_text(failure);
    if (failure_is<AutomationFailure>(failure)) {
        n.box = FailureNotice::Box::warning;
        n.box_title = "MS Project";
        n.box_text = text;
        n.status = msp_failure_status(text);
        return n;
    }
    // A step that stopped the import after its "ERROR: " line: its message.
    if (text.starts_with("ERROR: ")) text = first_line(text.substr(7));
    const std::string folded = tmpl::to_lower(text);
    n.box = FailureNotice::Box::error;
    n.box_title = "Error";
    if (folded.find("xml") != std::string::npos || folded.find("parse") != std::string::npos) {
        n.box_text = "\U0001F6AB  Could not read the file.\nDetails: " + text;
    } else if (folded.find("no roadmap") != std::string::npos || folded.find("flag") != std::string::npos) {
        n.box_text = std::string(kWarningSign) +
                     "  No flagged tasks found.\nCheck that the Roadmap Tags field is set correctly.\nDetails: " + text;
    } else {
        n.box_text = "\u274C  Error: " + text;
    }
    n.status = n.box_text;
    return n;
}

void report_failure(const std::exception_ptr& failure, const ImportReport& report) {
    const FailureNotice n = failure_notice(failure);
    if (n.box != FailureNotice::Box::none) emit(report.diagnostics, "FULL ERROR: " + failure_text(failure));
    if (n.box == FailureNotice::Box::warning && report.warning_box) report.warning_box(n.box_title, n.box_text);
    if (n.box == FailureNotice::Box::error && report.error_box) report.error_box(n.box_title, n.box_text);
    post_status(report, n.status);
}

void run_import(const ImportOptions& o, const ImportReport& report, const ImportServices& svc) {
    try {
        const DiagnosticSink& sink = report.diagnostics;
        ParsedPlan plan;
        if (o.source == PlanSource::Mpp) {
            post_status(report, "Opening MPP file\u2026");
            plan = through_automation([&] { return svc.parse_mpp(o.xml_path, sink); });
        } else if (o.source == PlanSource::Active &&
                   (o.input_mode == InputMode::Selection || o.input_mode == InputMode::SelAdd)) {
            run_selection(o, report, svc);
            return;
        } else if (o.source == PlanSource::Active) {
            post_status(report, "Reading active MS Project\u2026");
            plan = through_automation([&] { return svc.parse_active_project(sink); });
        } else {
            post_status(report, "Parsing XML\u2026");
            plan = svc.parse_xml(o.xml_path, sink);
        }
        run_whole_plan(o, std::move(plan), report, svc);
    } catch (...) {
        report_failure(std::current_exception(), report);
    }
}

int append_selected_rows(const std::filesystem::path& template_path, const std::vector<RoadmapRow>& rows,
                         const WriterContext& ctx) {
    namespace col = tmpl::col;
    ooxml::WorkbookEditor wb = ooxml::WorkbookEditor::open(template_path);
    std::set<std::string> existing;
    ooxml::SheetEditor* target = nullptr;
    for (std::size_t i = 0; i < wb.sheet_count(); ++i) {
        ooxml::SheetEditor& ws = wb.sheet_at(i);
        if (!is_data_sheet_name(ws.name())) continue;
        if (!target) target = &ws;
        for (int row = tmpl::kTitleRow; row <= ws.last_row(); ++row) {
            const std::string uid = uid_normal_form(ws.value(row, col::uid));
            if (!uid.empty()) existing.insert(uid);
        }
    }
    emit(ctx.diagnostics, "  sel_add: " + std::to_string(existing.size()) + " existing UIDs, " +
                              std::to_string(rows.size()) + " selected rows");
    int appended = 0;
    if (target) {
        std::vector<const RoadmapRow*> new_rows;
        for (const RoadmapRow& r : rows) {
            const std::string uid = uid_normal_form(r.uid);
            if (!uid.empty() && existing.insert(uid).second) new_rows.push_back(&r);
        }
        emit(ctx.diagnostics, "  sel_add: " + std::to_string(new_rows.size()) + " new rows to append");
        int next = target->last_row() + 1;
        // Name, dates, progress, lane, flag, critical flag and UID; a missing date leaves
        // its cell untouched.
        static constexpr std::array kAppended = {col::task_name, col::start, col::finish, col::pct_complete,
                                                 col::swimlane,  col::flag,  col::critical, col::uid};
        for (const RoadmapRow* r : new_rows) {
            for_each_record_cell(
                *r, kAppended,
                CellWriters{[&](int c, const ooxml::CellValue& v) { target->set_value(next, c, v); },
                            [&](int c, const std::optional<Date>& d) {
                                if (!d) return;
                                if (!ctx.excel_date_fmt.empty()) target->set_number_format(next, c, ctx.excel_date_fmt);
                                target->set_value(next, c, ooxml::DateTime{*d, {}});
                            },
                            [&](int c, Percent p) { target->set_value(next, c, p.value); }});
            ++next;
        }
        appended = static_cast<int>(new_rows.size());
    }
    wb.save(template_path);
    return appended;
}

}  // namespace velvane::msproject

namespace velvane::msproject {

ImportServices make_import_services(platform::MspAutomation& automation, ExportHost& host,
                                    const tmpl::LocaleDates& dates) {
    ImportServices s;
    s.excel_date_fmt = dates.excel_date_fmt();
    s.parse_xml = [&dates](const std::filesystem::path& p, const DiagnosticSink& sink) {
        return parse_xml(p, sink, dates);
    };
    s.parse_mpp = [&automation, &host, &dates](const std::filesystem::path& p, const DiagnosticSink& sink) {
        ComExportContext ctx{automation, host, sink, &dates};
        return parse_mpp(p, ctx);
    };
    s.parse_active_project = [&automation, &host, &dates](const DiagnosticSink& sink) {
        ComExportContext ctx{automation, host, sink, &dates};
        return parse_active_project(ctx);
    };
    s.read_selection = [&automation, &host, &dates](std::string_view name, bool deps, const DiagnosticSink& sink) {
        ComExportContext ctx{automation, host, sink, &dates};
        return read_current_selection(ctx, name, deps, dates);
    };
    const TemplateOutputs system = system_outputs();
    s.write_excel = system.write_excel;
    s.write_excel_from_selection = [](std::string_view name, std::vector<RoadmapRow> rows,
                                      const std::filesystem::path& p, bool deps, const WriterContext& ctx) {
        return write_excel_from_selection(name, std::move(rows), p, deps, ctx);
    };
    s.update_excel = system.update_excel;
    s.remap_deps_from_template = system.remap_deps_from_template;
    s.push_config = [&dates](const std::filesystem::path& p, const ConfigTabValues& values) {
        push_config_to_template(p, values, dates, dates.excel_date_fmt());
    };
    s.append_selection = append_selected_rows;
    return s;
}

void run_system_import(const ImportOptions& options, const ImportReport& report) {
    const tmpl::LocaleDates& dates = tmpl::LocaleDates::of_process();
    const std::unique_ptr<platform::MspAutomation> automation = platform::make_msproject_automation();
    ExportHost host;
    run_import(options, report, make_import_services(*automation, host, dates));
}

}  // namespace velvane::msproject
