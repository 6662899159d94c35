// How a runner of the window's work reaches the UI thread and starts its worker.
#pragma once

#include <functional>

namespace velvane::appcore {

// Hands a call to the UI thread, to run there after what was handed over before it.
// Called from the worker; must be safe to call from any thread.
using PostToUi = std::function<void(std::function<void()>)>;

// Runs a worker body on a thread of its own (the window's worker threads, which a
// closing window waits for). Without one a runner keeps its own thread.
using StartWorker = std::function<void(std::function<void()>)>;

}  // namespace velvane::appcore
