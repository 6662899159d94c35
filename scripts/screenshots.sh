#!/usr/bin/env bash
# Builds the window and takes screenshots on a virtual X display (Xvfb, 1280x1200, tall
# enough for the tallest tab), in build/screenshots/: each tab (main.png, ms_project.png,
# configuration.png), the Main tab during and after a run, and the MS Project tab
# (msp_create.png, msp_update.png, msp_card.png, and after a real import of the fixture
# plan msp_run_box.png and msp_run_done.png), the keyboard's focus mark (focus_card.png,
# focus_combo.png, focus_calendar.png) and the signs of a failure (signs.png, signs_box.png).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target window_screenshots main_tab_run_screenshots config_tab_screenshots
mkdir -p build/screenshots
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1200x24" build/release/tests/window_screenshots build/screenshots
# The Main tab during and after a generation of the example workbook, and a long done box:
# main_running.png, main_done.png, done_box.png.
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1200x24" build/release/tests/main_tab_run_screenshots build/screenshots
# The Configuration tab with a template loaded, and with a calendar open:
# configuration_loaded.png, configuration_calendar.png.
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1200x24" build/release/tests/config_tab_screenshots build/screenshots
