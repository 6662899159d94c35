#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace velvane::app {

class RoadmapApp;

// The "Main" tab: the workbook, the sheet choice, the view, the options and Generate.
// For now it holds what start-up needs of it, the Generate button and the status line;
// the rest of its contents come with the tab's own work.
class MainTab : public QWidget {
    Q_OBJECT
public:
    explicit MainTab(RoadmapApp& app);

    // "Generate roadmap"; made disabled, enabled once the loading has ended and a
    // workbook is set.
    QPushButton* gen_btn = nullptr;
    // The status line at the bottom of the tab.
    QLabel* status_lbl = nullptr;

    // Shows `msg` on the status line in `color` (a hex colour or an X11 name), drawn at once.
    void _set_status(const QString& msg, const QString& color = QStringLiteral("gray50"));
    void set_generate_enabled(bool enabled);

    // Restores the tab's saved choices; runs once, 50 ms after the window is built. The
    // saved workbook is set and read (RoadmapApp::read_workbook) when its file exists, and
    // a saved sheet choice waits in the window's _pending_sheet_filter for the sheet list.
    void _load_main_state();
    // Lists the workbook's sheets in the sheet choice. The window calls it only once
    // workbooks can be read.
    void _populate_sheets(const QString& path);

private:
    RoadmapApp& app_;
};

}  // namespace velvane::app
