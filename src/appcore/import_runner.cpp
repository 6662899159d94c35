/*
 * Runs an import on a worker and turns its report members into posts to the UI thread. start()
 * wraps each member through posted(), except the diagnostics, and moves the result into the
 * worker's body. A last post clears busy_ and calls `finished`; since it is queued after the
 * reports, an in-order queue runs it after them. busy_ is thus read and written on the UI side,
 * without a lock.
 */
#include "appcore/import_runner.h"

#include <exception>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace velvane::appcore {
namespace {

// A report member that, called on the worker, has `on_ui` called on the UI thread with
// copies of its arguments; empty when `on_ui` is.
template <class... Args>
std::function<void(Args...)> posted(const PostToUi& post, std::function<void(Args...)> on_ui) {
    // An empty member stays empty instead of becoming a wrapper around nothing, so a test such as
    // the one in `fail` still tells whether anyone listens.
    if (!on_ui) return {};
    return [post, on_ui = std::move(on_ui)](Args... args) {
        // The arguments may be references to the import's locals, which can be gone when the UI
        // thread gets here. decay_t strips the reference, and the tuple holds values of its own.
        post([on_ui, values = std::make_tuple(std::decay_t<Args>(args)...)] { std::apply(on_ui, values); });
    };
}

}  // namespace

ImportRunner::ImportRunner(PostToUi post, msproject::ImportFunction import, StartWorker start_worker)
    : post_(std::move(post)), import_(std::move(import)), start_worker_(std::move(start_worker)) {}

ImportRunner::~ImportRunner() { wait(); }

void ImportRunner::wait() {
    if (worker_.joinable()) worker_.join();
}

bool ImportRunner::start(msproject::ImportOptions options, msproject::ImportReport report,
                         std::function<void()> finished) {
    if (busy_) return false;
    busy_ = true;
    // busy_ is cleared by a posted call, so the old thread may still be on its way out. It must be
    // joined before worker_ is assigned again.
    wait();
    msproject::ImportReport on_worker;
    on_worker.status = posted(post_, std::move(report.status));
    on_worker.summary = posted(post_, std::move(report.summary));
    on_worker.warning_box = posted(post_, std::move(report.warning_box));
    on_worker.error_box = posted(post_, std::move(report.error_box));
    on_worker.info_box = posted(post_, std::move(report.info_box));
    on_worker.generate_after = posted(post_, std::move(report.generate_after));
    on_worker.roadmap_name = posted(post_, std::move(report.roadmap_name));
    on_worker.generate_selection = posted(post_, std::move(report.generate_selection));
    on_worker.diagnostics = std::move(report.diagnostics);
    auto body = [this, import = import_, options = std::move(options), report = std::move(on_worker),
                 finished = std::move(finished)] {
        const auto fail = [&report](const std::string& what) {
            if (report.status) report.status("\u274C  Error: " + what);
        };
        try {
            import(options, report);
        } catch (const std::exception& e) {
            // The import reports its own failures; this keeps one that slips out visible.
            fail(e.what());
        } catch (...) {
            fail("the import stopped unexpectedly.");
        }
        post_([this, finished] {
            // Cleared before `finished` runs, so that `finished` may itself start the next import.
            busy_ = false;
            if (finished) finished();
        });
    };
    if (start_worker_) {
        start_worker_(std::move(body));
    } else {
        worker_ = std::thread(std::move(body));
    }
    return true;
}

}  // namespace velvane::appcore
