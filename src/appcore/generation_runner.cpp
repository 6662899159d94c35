/*
 * Builds the function that turns a request into a deck and runs it on a worker, with its reports
 * carried back through the posting function. start() moves the request into the worker's body,
 * which wraps the three callbacks so that each report becomes a closure posted to the UI side.
 * Those closures read events_ and clear busy_ there, so neither member needs a lock. They hold a
 * plain pointer to the runner, which therefore has to outlive the ones still queued; wait() covers
 * the thread, not the queue.
 */
#include "appcore/generation_runner.h"

#include "appcore/main_state.h"

#include <utility>

namespace velvane::appcore {

GenerateFunction standard_generation(tmpl::LocaleDates dates, ComponentsSource components,
                                     generate::DiagnosticCallback on_diagnostic) {
    return [dates = std::move(dates), components = std::move(components), on_diagnostic = std::move(on_diagnostic)](
               const GenerationRequest& request, const generate::ProgressCallback& on_progress,
               const generate::DoneCallback& on_done, const generate::ErrorCallback& on_error) {
        const generate::Components* parts = nullptr;
        // The source is asked anew on each run, so a run refused while the parts were loading can
        // succeed later. No source at all is a different case from a source that returns null: the
        // first leads to the standard parts, the second to the error.
        if (components) {
            parts = components();
            if (!parts) {
                on_error(std::string(kComponentsNotLoadedText));
                return;
            }
        }
        generate::GenerateOptions options;
        options.auto_paginate = request.auto_paginate;
        if (request.sheet_filter != kAllSheets) options.sheet_filter = request.sheet_filter;
        options.include_risks = request.include_risks;
        options.group_by_swimlane = request.group_by_swimlane;
        options.child_ri_tagging = request.child_ri_tagging;
        options.child_stoplights = request.child_stoplights;
        // This pointer and the reference in config_override both lead to the closure's own copy of
        // the dates. start() copies the whole function into the worker's body, so a set_generate
        // during a run leaves that copy in place.
        options.dates = &dates;
        options.on_diagnostic = on_diagnostic;
        options.config_override = [&dates, ui = request.ui](tmpl::Config config) {
            return apply_ui_config(std::move(config), ui, dates, tmpl::local_today());
        };
        generate::generate_roadmap(request.excel_path, request.view_mode, on_progress, on_done, on_error, options,
                                   parts ? *parts : generate::Components::standard());
    };
}

GenerationRunner::GenerationRunner(PostToUi post, GenerateFunction generate, StartWorker start_worker)
    : post_(std::move(post)), generate_(std::move(generate)), start_worker_(std::move(start_worker)) {}

GenerationRunner::~GenerationRunner() { wait(); }

bool GenerationRunner::claim() {
    if (busy_) return false;
    busy_ = true;
    return true;
}

void GenerationRunner::release() { busy_ = false; }

void GenerationRunner::wait() {
    if (worker_.joinable()) worker_.join();
}

void GenerationRunner::start(GenerationRequest request, RunEvents events) {
    busy_ = true;
    // The previous worker may have posted its end and still be returning. Assigning a new thread
    // to worker_ while the old one is joinable would terminate the process, so it is joined first.
    wait();
    events_ = std::move(events);
    auto body = [this, generate = generate_, request = std::move(request)] {
        // Whether the run has reported its end; only the worker touches it. Reports after
        // the end are dropped, so the guard is freed once.
        bool ended = false;
        const auto on_progress = [this, &ended](const std::string& message) {
            if (ended) return;
            post_([this, message] {
                if (events_.progress) events_.progress(message);
            });
        };
        const auto on_done = [this, &ended](const std::filesystem::path& deck, const std::vector<std::string>& warnings) {
            if (ended) return;
            ended = true;
            post_([this, deck, warnings] {
                release();
                if (events_.done) events_.done(deck, warnings);
            });
        };
        const auto on_error = [this, &ended](const std::string& message) {
            if (ended) return;
            ended = true;
            post_([this, message] {
                release();
                if (events_.error) events_.error(message);
            });
        };
        // An exception that left a std::thread's function would terminate the process, so both
        // kinds become an ordinary error report.
        try {
            generate(request, on_progress, on_done, on_error);
        } catch (const std::exception& e) {
            on_error(e.what());
        } catch (...) {
            on_error("The generation stopped with an unknown error.");
        }
        // Reached on every path, and dropped by `ended` when the run has already reported. After
        // on_done, for example, `ended` is true and this call posts nothing.
        on_error("The generation ended without saving a deck.");
    };
    if (start_worker_) {
        start_worker_(std::move(body));
    } else {
        worker_ = std::thread(std::move(body));
    }
}

}  // namespace velvane::appcore
