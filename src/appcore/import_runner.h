// Runs one import from Microsoft Project at a time on a worker thread and hands its
// reports to the UI thread.
#pragma once

#include "appcore/ui_posting.h"
#include "msproject/import_run.h"

#include <functional>
#include <thread>

namespace velvane::appcore {

// The single guard of imports: a start while an import runs is refused. All members are
// for the UI thread only.
class ImportRunner {
public:
    ImportRunner(PostToUi post, msproject::ImportFunction import, StartWorker start_worker = {});
    // Waits for a worker of its own still writing.
    ~ImportRunner();
    ImportRunner(const ImportRunner&) = delete;
    ImportRunner& operator=(const ImportRunner&) = delete;

    // Whether an import is running (until its `finished` has been called).
    bool busy() const { return busy_; }

    // Starts the import of `options` on a worker thread and returns true, or returns
    // false and does nothing while an import runs. Each report of the import reaches the
    // member of `report` it calls on the UI thread through `post`, in the order made; a
    // member left empty stays empty for the import, and the diagnostic lines (never
    // shown) are passed on on the worker. A failure that leaves the import reaches
    // `report.status` as "❌  Error: <what>". Once the import has returned, the guard is
    // free and `finished` runs on the UI thread, after every report.
    bool start(msproject::ImportOptions options, msproject::ImportReport report, std::function<void()> finished);

    // Puts another import in place of the one given at construction; the next start
    // uses it.
    void set_import(msproject::ImportFunction import) { import_ = std::move(import); }

    // Waits until a worker thread of its own has ended (its last reports may still be
    // queued); with `start_worker` given, the owner of those threads waits.
    void wait();

private:
    PostToUi post_;
    msproject::ImportFunction import_;
    StartWorker start_worker_;
    std::thread worker_;
    bool busy_ = false;
};

}  // namespace velvane::appcore
