#pragma once

#include <QString>
#include <QWidget>

namespace velvane::app {

class RoadmapApp;

// The "Configuration" tab: the roadmap settings of a workbook's Config sheet. Its
// contents come with the tab's own work.
class ConfigurationTab : public QWidget {
    Q_OBJECT
public:
    explicit ConfigurationTab(RoadmapApp& app);

    // Reads the workbook's Config sheet into the tab's variables. The window calls it
    // only once workbooks can be read.
    void _load_config_from_excel(const QString& path);

private:
    RoadmapApp& app_;
};

}  // namespace velvane::app
