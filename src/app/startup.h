#pragma once

#include "app/components.h"

// Starting the program: the window is shown at once with "Loading…" while the
// components a generation needs load on a background thread.
namespace velvane::app {

class RoadmapApp;

// The loading thread's body: runs `loader`, then hands the end of the loading to the UI
// thread (`on_imports_ready`, or `on_imports_failed` with the failure's text). Touches
// no widget.
void _do_import(RoadmapApp& app, const ImportLoader& loader);

// Shows "Loading…" in gray50 on the status line, disables Generate, then starts the
// loading thread (one of the window's workers). In this order, so the loading cannot
// end before the window shows that it runs.
void begin_loading(RoadmapApp& app, ImportLoader loader = _load_imports);

// The whole program: sets up the application, builds and shows the window, starts the
// loading (`loader` on its thread) and runs the event loop. Returns the exit status: 0
// once the window has been closed, 1 when the start-up fails before the event loop runs
// (the reason goes to the standard error stream). A window closed while the loading
// still runs ends the process at once with status 0, without waiting for the loading.
int run_velvane(int& argc, char** argv, ImportLoader loader = _load_imports);

}  // namespace velvane::app
