// The generation controller of the window.
#include "app/generation_controller.h"

#include "app/configuration_tab.h"
#include "app/main_tab.h"
#include "app/roadmap_app.h"
#include "app/shell_widgets.h"
#include "app/text_conversions.h"
#include "app/ui_services.h"
#include "app/worker_threads.h"

#include "appcore/weekly_check.h"
#include "platform/utf8.h"

#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <utility>

namespace velvane::app {

namespace {

// The generation's lines for the developer go to standard output, as every diagnostic
// line of the program does (a windowed program's output is discarded unless redirected).
void print_diagnostic(const std::string& line) { std::fputs((line + "\n").c_str(), stdout); }

// Drops the folder for the status line and the done box: "/decks/plan.pptx" becomes "plan.pptx".
std::string file_name_of(const std::filesystem::path& path) { return platform::utf8_of(path.filename()); }

}  // namespace

// The runner is given three callables: how to post a call to the UI thread, what to run, and how
// to start a worker. The swimlanes module is looked up by a lambda when the generation asks for
// it, so a module set after this constructor ran is still found.
GenerationController::GenerationController(RoadmapApp& app, MainTab& tab)
    : app_(app),
      tab_(tab),
      runner_([this](std::function<void()> call) { post_to_ui(this, std::move(call)); },
              appcore::standard_generation(app.context().dates,
                                           [&app]() { return app.components().swimlanes_module.get(); },
                                           print_diagnostic),
              [&app](std::function<void()> body) { app.workers().start(std::move(body), QStringLiteral("the roadmap deck")); }) {
}

// Replaces just the second of the runner's three callables; runs still start on a worker and
// report through the UI thread.
void GenerationController::set_generate_function(appcore::GenerateFunction generate) {
    runner_.set_generate(std::move(generate));
}

// Collects the choices on the UI thread before the run starts, so the worker has no need to read
// the window's variables.
appcore::GenerationRequest GenerationController::take_request(const QString& path, tmpl::ViewMode view) const {
    const WindowVariables& v = app_.vars;
    appcore::GenerationRequest request;
    request.excel_path = path_of(path);
    request.view_mode = view;
    request.sheet_filter = v.sheet_filter.get().toStdString();
    request.auto_paginate = v.auto_paginate.get();
    // With the flag off these four fields keep the request's defaults, whatever the variables
    // hold.
    if (app_.context().flags.risks_issues_enabled) {
        request.include_risks = v.include_risks.get();
        request.group_by_swimlane = v.group_by_swimlane.get();
        request.child_ri_tagging = v.child_ri_tagging.get();
        request.child_stoplights = v.child_stoplights.get();
    }
    request.ui = ui_config_values(v);
    return request;
}

// Passes without a question when no day count can be had, and also when the count equals the
// limit; the first count that asks is WEEKLY_DAY_LIMIT + 1.
bool GenerationController::weekly_check_passes(const QString& path) {
    const auto days = appcore::weekly_max_days(path_of(path), app_.vars.sheet_filter.get().toStdString());
    if (!days || *days <= appcore::WEEKLY_DAY_LIMIT) return true;
    if (app_.context().ui.ask_yes_no(&tab_, qtext(appcore::kWeeklyWarningTitle),
                                     qtext(appcore::weekly_warning_text(*days)), MessageKind::Warning)) {
        return true;
    }
    return false;
}

// Callers test this before they change anything, so a refused request leaves the window as it was
// apart from the status line.
bool GenerationController::refuse_when_busy() {
    if (!runner_.busy()) return false;
    tab_.set_status(qtext(appcore::kBusyText));
    return true;
}

void GenerationController::start_generate() {
    const QString path = app_.vars.excel_path.get();
    if (path.isEmpty()) return;
    if (refuse_when_busy()) return;
    // Claimed before the save and the weekly question, so that a second request arriving while the
    // question is open is refused. From here on, each way out without a run has to release the
    // guard.
    runner_.claim();
    tab_.save_state();
    // The view enters here as the window's word and travels on as its type.
    const std::string view_word = app_.vars.view_mode.get().toStdString();
    const std::optional<tmpl::ViewMode> view = tmpl::parse_view_mode(view_word);
    // The order of the tests matters: the workbook is examined and the user asked only for the
    // weekly view and only once loading has ended. Before that the generation goes on unchecked.
    const bool declined = view && *view == tmpl::ViewMode::Weekly && app_.loading_ended() && !weekly_check_passes(path);
    if (!view || declined) {
        // Release comes first, because set_generate_enabled(true) does nothing while the
        // controller is busy. A declined question clears the status line; an unknown view word is
        // reported there.
        runner_.release();
        tab_.set_generate_enabled(true);
        tab_.set_status(view ? QString() : qtext(appcore::unknown_view_text(view_word)));
        return;
    }
    tab_.set_generate_enabled(false);
    tab_.set_status(qtext(appcore::kStartingText));
    appcore::RunEvents events;
    events.progress = [this](const std::string& message) { tab_.set_status(qtext(message)); };
    events.done = [this](const std::filesystem::path& deck, const std::vector<std::string>& warnings) {
        on_done(deck, warnings);
    };
    events.error = [this](const std::string& message) { on_error(qtext(message)); };
    // The reports come back as queued calls, so busy_changed(true) goes out before the false that
    // on_done or on_error emits.
    runner_.start(take_request(path, *view), std::move(events));
    emit busy_changed(true);
}

void GenerationController::start_generate_after(const std::function<bool()>& prepare) {
    if (refuse_when_busy()) return;
    runner_.claim();
    bool go_on = false;
    try {
        go_on = prepare();
    } catch (...) {
        // Without this a throwing `prepare` would leave the guard claimed and each later
        // generation refused.
        runner_.release();
        throw;
    }
    // start_generate claims the guard for itself and would refuse if it were still held here.
    runner_.release();
    if (go_on) start_generate();
}

void GenerationController::show_imported_template(const QString& excel_path, tmpl::ViewMode view_mode) {
    app_.vars.excel_path.set(excel_path);
    // Goes through select_mode and not straight to the variable, so that the cards are restyled
    // too.
    tab_.select_mode(qtext(tmpl::to_string(view_mode)));
}

void GenerationController::generate_after_import(const QString& excel_path, tmpl::ViewMode view_mode,
                                               const std::vector<std::string>& msp_warnings,
                                               const QString& template_name, msproject::ImportMode msp_mode) {
    if (refuse_when_busy()) return;
    show_imported_template(excel_path, view_mode);
    // As a workbook chosen with Browse: its sheets and its Config sheet, which holds
    // what the import's configuration push wrote there; the Configuration tab names it
    // and its buttons follow it.
    tab_.take_workbook(excel_path, MainTab::SheetChoiceRule::keep_current);
    // The report waits for the next generation that completes: this one, or a later
    // one when this one fails or does not start.
    pending_ = appcore::PendingImport{msp_warnings, template_name.toStdString(), msp_mode};
    // Comes last because the request is read from the window's variables, which the steps above
    // have just set.
    start_generate();
}

void GenerationController::generate_after_selection(const QString& excel_path, tmpl::ViewMode view_mode,
                                                   std::chrono::milliseconds delay) {
    if (refuse_when_busy()) return;
    show_imported_template(excel_path, view_mode);
    tab_.populate_sheets(excel_path, MainTab::SheetChoiceRule::keep_current);
    app_.enable_generate_if_loaded();
    // The guard is not held during the delay. When the timer fires, start_generate tests it again
    // and uses the workbook and view set at that moment. The timer is dropped if the controller is
    // destroyed first.
    QTimer::singleShot(delay, this, [this] { start_generate(); });
}

void GenerationController::on_done(const std::filesystem::path& output_path, const std::vector<std::string>& warnings) {
    emit busy_changed(false);
    tab_.set_generate_enabled(true);
    const std::string deck_name = file_name_of(output_path);
    tab_.set_status(qtext(appcore::saved_status_text(deck_name)), qtext(appcore::kStatusSuccess));
    // Shown once: the report is spent with this box.
    const appcore::PendingImport pending = std::exchange(pending_, {});
    // The text is made now, and the lambda below copies it and the path, because the box may open
    // after this call has returned and its arguments are gone.
    const QString message = qtext(appcore::done_message(deck_name, warnings, pending));
    // The box waits for a dialog the user has open (a file dialog of Browse).
    when_no_dialog_open(this, [this, message, output_path] {
        if (app_.context().ui.ask_yes_no(&tab_, qtext(appcore::kDoneTitle), message)) {
            app_.context().ui.open_file(&tab_, output_path);
        }
    });
}

// Leaves pending_ alone, so an import's report survives a failed run and appears with the next one
// that completes.
void GenerationController::on_error(const QString& msg) {
    emit busy_changed(false);
    tab_.set_generate_enabled(true);
    tab_.set_status(qtext(appcore::kErrorStatusText), qtext(appcore::kStatusFailure));
    const appcore::MessageText box = appcore::error_box(msg.toStdString());
    show_end_message(app_.context().ui, &tab_, MessageKind::Error, qtext(box.title), qtext(box.text));
}

}  // namespace velvane::app
