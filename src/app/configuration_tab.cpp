// The "Configuration" tab.
#include "app/configuration_tab.h"

#include "app/roadmap_app.h"

namespace velvane::app {

ConfigurationTab::ConfigurationTab(RoadmapApp& app) : app_(app) {
    setObjectName(QStringLiteral("configuration_tab"));
}

void ConfigurationTab::_load_config_from_excel(const QString&) { (void)app_; }

}  // namespace velvane::app
