#pragma once

#include "generate/generate.h"
#include "ooxml/presentation.h"
#include "ooxml/workbook.h"
#include "render/date_range.h"
#include "render/legend.h"
#include "render/pagination.h"
#include "render/sheet_reader.h"
#include "render/swimlanes.h"
#include "render/task_dict.h"
#include "render/timeline.h"
#include "template/config.h"
#include "template/date_checks.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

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

// The seventeen references, in the order the loading binds them.
struct LoadedComponents {
    // 1: opens a workbook for reading, with cached formula values.
    LateBound<ooxml::WorkbookReader (*)(const std::filesystem::path&)> open_workbook;
    // 2, 3: a new presentation from the default template; inches to EMU.
    LateBound<ooxml::Presentation (*)()> new_presentation;
    LateBound<ooxml::Emu (*)(double)> inches;
    // 4, 5
    LateBound<decltype(&tmpl::read_config)> read_config;
    LateBound<decltype(&tmpl::check_dates)> check_dates;
    // 6
    LateBound<decltype(&render::draw_timeline)> draw_timeline;
    // 7: the drawing parts a generation run is given.
    LateBound<generate::Components> swimlanes_module;
    // 8 to 17
    LateBound<decltype(&render::draw_swimlanes_page)> draw_swimlanes_page;
    LateBound<decltype(&render::collect_legend_items)> collect_legend_items;
    LateBound<decltype(&render::draw_legend)> draw_legend;
    LateBound<decltype(&render::legend_height_pts)> legend_height_pts;
    LateBound<decltype(&render::find_last_row)> find_last_row;
    LateBound<decltype(&render::compute_date_range)> compute_date_range;
    LateBound<decltype(&render::snap_dates)> snap_dates;
    LateBound<decltype(&render::build_task_dict)> build_task_dict;
    LateBound<decltype(&render::has_visible_task)> _has_visible_task;
    LateBound<decltype(&render::paginate_lanes)> paginate_lanes;

    // How many are bound (they bind in order, so these are the first ones).
    int bound_count() const;
    // Whether workbooks can be read: the spreadsheet reader, bound first, is.
    bool workbooks_readable() const { return open_workbook.bound(); }
};

// Binds the references in order on the calling thread, loading each component first
// (the presentation writer's default template is built once, the text measurer finds
// its fonts). The first failure ends the loading with its exception; what was bound
// before stays bound.
void _load_imports(LoadedComponents& components);

// The loading step a window runs on its background thread: `_load_imports` unless a
// test puts another in.
using ImportLoader = std::function<void(LoadedComponents&)>;

}  // namespace velvane::app
