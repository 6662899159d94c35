#pragma once

#include "app/app_setup.h"
#include "app/components.h"
#include "app/main_tab.h"
#include "app/window_variables.h"
#include "app/worker_threads.h"
#include "appcore/import_runner.h"

#include <QMainWindow>
#include <QMargins>
#include <QPoint>
#include <QSize>
#include <QString>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

class QCloseEvent;
class QMoveEvent;
class QShowEvent;
class QTabWidget;

namespace velvane::app {

class ConfigurationTab;
class FocusRing;
class GenerationController;
class MsProjectTab;

// The one window: a brand header bar over a tab view with the tabs "Main", "MS Project"
// and "Configuration". It owns every bound variable the tabs show, the two controllers
// that start work from them (generations and imports), the worker threads these start
// and the components the background loading binds. Its width is fixed and
// its height follows the selected tab, never taller than its screen's available height
// (each tab's page scrolls then); the user cannot resize it. Everything here runs on the
// UI thread.
class RoadmapApp : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int W = 530;  // width for every tab
    static constexpr int H = 700;  // height for a tab TAB_HEIGHTS does not list
    static constexpr std::array<std::pair<const char*, int>, 3> TAB_HEIGHTS{
        {{"Main", 740}, {"MS Project", 960}, {"Configuration", 860}}};
    // The height for a tab of that title: its TAB_HEIGHTS entry, else H.
    static int tab_height(const QString& tab_name);

    // Builds the window: variables with their defaults, header, tabs; restores the MS
    // Project tab's saved state at once and starts the timers (the Main tab's restore
    // 50 ms later, centring, tab colours, icon). Shows nothing; the caller shows it.
    // Failures while building are not caught.
    explicit RoadmapApp(AppContext& context, QWidget* parent = nullptr);
    ~RoadmapApp() override;

    AppContext& context() { return context_; }
    WindowVariables vars;
    // A saved sheet choice waiting for the next sheet list.
    std::optional<QString> pending_sheet_filter;
    QTabWidget* tabs = nullptr;
    MainTab* main_tab() { return main_tab_; }
    MsProjectTab* ms_project_tab() { return ms_project_tab_; }
    ConfigurationTab* configuration_tab() { return configuration_tab_; }
    WorkerThreads& workers() { return workers_; }
    // The generation controller every start of a generation goes through (the Main tab,
    // the Configuration tab, the generation after an import).
    GenerationController& generation() { return *generation_; }
    // The runner of the MS Project tab's imports, on the window's worker threads.
    appcore::ImportRunner& imports() { return *imports_; }
    // The mark on the control that has the keyboard focus.
    FocusRing& focus_ring() { return *focus_ring_; }

    // ---- the background loading

    // The references the loading binds; filled from its thread, read anywhere.
    LoadedComponents& components() { return components_; }
    // Whether `on_imports_ready` has run: only then may generation be enabled.
    bool loading_ended() const { return loading_ended_; }
    // The end of the loading, on the UI thread: clears the status line, makes up the
    // workbook reads skipped while workbooks could not be read, and enables Generate when
    // a workbook is set.
    void on_imports_ready();
    // The loading failed: the status line says so and Generate stays disabled.
    void on_imports_failed(const QString& what);

    // Reads the workbook into the tabs (its sheet list, then its Config values) once
    // workbooks can be read; before that the reads wait for the end of the loading.
    // Failures are the tabs' to swallow. `sheets` says how the new sheet list chooses
    // its sheet.
    void read_workbook(const QString& path,
                       MainTab::SheetChoiceRule sheets = MainTab::SheetChoiceRule::pending);
    // Enables the Main tab's Generate when the loading has ended; does nothing before.
    void enable_generate_if_loaded();

    // ---- the Main tab's status line (made by the Main tab)
    void set_status(const QString& msg, const QString& color = QStringLiteral("gray50"));

    // ---- size, place and icon
    // Every size below is the one wanted inside the window's frame (title bar and
    // borders): the window takes it where its screen's available area holds it with the
    // frame, and what that area leaves otherwise, with the frame's top on the area
    // (again whenever the window moves to another screen, and once a window manager has
    // framed it: the frame is known only then).
    // Sets the size at once and places the frame's corner where the window's size is
    // centred on its screen's available area, at once and again 10 ms later, when the
    // window is shown and its frame may be known.
    void center_window(int w, int h);
    // W x the tab's height, keeping the frame's top-left corner.
    void resize_for_tab(const QString& tab_name);
    // W x h, keeping the frame's top-left corner, moved only as far as the frame needs
    // to stay on the screen: up for its bottom (a tab that shows more for a while), down
    // for its title bar; the next tab switch sets the tab's height again.
    void set_window_height(int h);
    // Sets the icon from Velvane.ico beside the program 201 ms later, when it is there.
    void set_icon();
    // Makes the icon file the window's icon; false (and the icon unchanged) when the file
    // is missing or cannot be read as an icon.
    static bool apply_icon(QWidget& window, const std::filesystem::path& icon_file);

    // The selected tab's title.
    QString selected_tab() const;

signals:
    // The workbook reads were made for `path` (after the loading, or at once when ready).
    void workbook_read(const QString& path);

protected:
    // Closing waits for a worker writing a file: every tab's status line says what is
    // being written, keeps saying it until the window closes (asking again shows it again), and
    // the window closes once the file is written. A worker that writes nothing (the
    // loading) is not waited for: the window closes at once and the program ends without
    // it; the destructor still joins whatever runs.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Fits the window again when its frame has changed (a window manager framed it).
    void moveEvent(QMoveEvent* event) override;

private:
    // The frame around the window as the window system tells it; none while hidden.
    QMargins frame_margins() const;
    // Sizes and places the window as `fit_window` says for the wanted size, with the
    // frame's top-left corner at `corner`, or centred on the screen's available area.
    void fit_to_screen(std::optional<QPoint> corner);
    void _build_ui();
    void _update_tab_text_colors();
    void _apply_tab_colors();
    void _close_when_workers_done();

    AppContext& context_;
    // Declared before the workers, so it outlives them.
    LoadedComponents components_;
    MainTab* main_tab_ = nullptr;
    MsProjectTab* ms_project_tab_ = nullptr;
    ConfigurationTab* configuration_tab_ = nullptr;
    FocusRing* focus_ring_ = nullptr;
    std::unique_ptr<GenerationController> generation_;
    std::unique_ptr<appcore::ImportRunner> imports_;
    bool loading_ended_ = false;
    std::optional<QString> last_read_path_;
    bool close_requested_ = false;
    QSize wanted_;
    QMargins fitted_frame_;
    bool screen_followed_ = false;
    WorkerThreads workers_;
};

}  // namespace velvane::app
