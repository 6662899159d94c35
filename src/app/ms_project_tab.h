#pragma once

#include <QWidget>

namespace velvane::app {

class RoadmapApp;

// The "MS Project" tab: import a plan from Microsoft Project into a template workbook.
// Its contents come with the tab's own work.
class MsProjectTab : public QWidget {
    Q_OBJECT
public:
    explicit MsProjectTab(RoadmapApp& app);

    // Restores the tab's saved choices; the window calls it once, right after the tabs
    // are built.
    void _load_msp_state();

private:
    RoadmapApp& app_;
};

}  // namespace velvane::app
