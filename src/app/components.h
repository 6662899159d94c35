#pragma once

#include "generate/generate.h"

#include <atomic>
#include <functional>
#include <optional>
#include <utility>
#include <stdexcept>

// The components a generation needs and the window does not, loaded on a background
// thread after the window is shown.
namespace velvane::app {

// A reference that starts unbound and is bound once, from any thread. Readers on other
// threads see it either unbound or bound to the whole value; it never changes after.
template <class T>
class LateBound {
public:
    // Throws std::logic_error when already bound.
    void bind(T value) {
        if (bound_.load(std::memory_order_acquire)) throw std::logic_error("component bound twice");
        value_.emplace(std::move(value));
        bound_.store(true, std::memory_order_release);
    }
    bool bound() const { return bound_.load(std::memory_order_acquire); }
    // The value, or nullptr while unbound.
    const T* get() const { return bound() ? &*value_ : nullptr; }

private:
    std::optional<T> value_;
    std::atomic<bool> bound_{false};
};

// What the loading makes ready, in its order: the spreadsheet reader first (workbooks can
// be read from then on), then the presentation writer's default template and the text
// measurer's fonts, and last the drawing parts a generation run is given. Filled from the
// loading's thread, read anywhere.
struct LoadedComponents {
    // The drawing parts a generation run is given; bound last, once everything is loaded.
    LateBound<generate::Components> swimlanes_module;

    // Whether workbooks can be read: the spreadsheet reader, ready first, is.
    bool workbooks_readable() const { return workbooks_readable_.load(std::memory_order_acquire); }
    void set_workbooks_readable() { workbooks_readable_.store(true, std::memory_order_release); }
    // Whether the loading got to its end.
    bool complete() const { return swimlanes_module.bound(); }

private:
    std::atomic<bool> workbooks_readable_{false};
};

// Loads the components in order on the calling thread (the presentation writer's
// default template is built once, the text measurer finds its fonts). The first failure
// ends the loading with its exception; what was made ready before stays ready.
void _load_imports(LoadedComponents& components);

// The loading step a window runs on its background thread: `_load_imports` unless a
// test puts another in.
using ImportLoader = std::function<void(LoadedComponents&)>;

}  // namespace velvane::app
