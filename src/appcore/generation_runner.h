// Runs one generation at a time on a worker thread and hands its reports to the UI thread.
#pragma once

#include "appcore/ui_config.h"
#include "appcore/ui_posting.h"
#include "generate/generate.h"
#include "template/kinds.h"
#include "template/locale_date.h"

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velvane::appcore {

// Everything one generation needs, taken on the UI thread when it starts; the worker
// reads nothing else.
struct GenerationRequest {
    std::filesystem::path excel_path;
    tmpl::ViewMode view_mode = tmpl::ViewMode::Monthly;
    std::string sheet_filter = "All sheets";  // "All sheets" or one sheet's title
    bool auto_paginate = true;
    // Options of the risks-and-issues component; false while it is absent.
    bool include_risks = false;
    bool group_by_swimlane = false;
    bool child_ri_tagging = false;
    bool child_stoplights = false;
    UiConfigValues ui;
    bool operator==(const GenerationRequest&) const = default;
};

// The generation itself: reports through the three callbacks, ending with one call of
// `on_done` or of `on_error`.
using GenerateFunction =
    std::function<void(const GenerationRequest& request, const generate::ProgressCallback& on_progress,
                       const generate::DoneCallback& on_done, const generate::ErrorCallback& on_error)>;

// The drawing parts a run is given; nothing while they are not loaded yet.
using ComponentsSource = std::function<const generate::Components*()>;

// The product's generation: the workbook's deck drawn with the request's options and
// the window's values laid over its Config (`dates` reads their date fields). The
// drawing parts come from `components` when given (a run without them ends with an
// error), else the standard ones. The run's lines for the developer (an arrow that could
// not be drawn) go to `on_diagnostic`, called on the worker; dropped without one.
GenerateFunction standard_generation(tmpl::LocaleDates dates, ComponentsSource components = {},
                                     generate::DiagnosticCallback on_diagnostic = {});

inline constexpr std::string_view kComponentsNotLoadedText =
    "Velvane is still loading its roadmap components. Try again in a moment.";

// What the UI thread hears of a run, in the order the run reported it.
struct RunEvents {
    std::function<void(const std::string& message)> progress;
    std::function<void(const std::filesystem::path& deck, const std::vector<std::string>& warnings)> done;
    std::function<void(const std::string& message)> error;
};

// The single guard of generations: every start (the Main tab, the Configuration tab,
// the generation after an import) claims it first, and a claim fails while a run is
// being prepared or under way. All members are for the UI thread only.
class GenerationRunner {
public:
    GenerationRunner(PostToUi post, GenerateFunction generate, StartWorker start_worker = {});
    // Waits for a worker of its own still writing.
    ~GenerationRunner();
    GenerationRunner(const GenerationRunner&) = delete;
    GenerationRunner& operator=(const GenerationRunner&) = delete;

    // Takes the guard for a generation about to start; false when it is taken.
    bool claim();
    // Gives the guard back when the claimed generation is not started after all.
    void release();
    // Whether a generation is being prepared or running.
    bool busy() const { return busy_; }

    // Starts the claimed generation on a new worker thread. Its reports reach `events`
    // on the UI thread through `post`; the guard is free again before `done` or `error`
    // runs. A run that reports no end (or throws) ends with an error event.
    void start(GenerationRequest request, RunEvents events);

    // Puts another generation in place of the one given at construction; the next
    // start uses it.
    void set_generate(GenerateFunction generate) { generate_ = std::move(generate); }

    // Waits until a worker thread of its own has ended (its last reports may still be
    // queued); with `start_worker` given, the owner of those threads waits.
    void wait();

private:
    PostToUi post_;
    GenerateFunction generate_;
    StartWorker start_worker_;
    RunEvents events_;
    std::thread worker_;
    bool busy_ = false;
};

}  // namespace velvane::appcore
