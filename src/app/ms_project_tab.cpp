// The "MS Project" tab.
#include "app/ms_project_tab.h"

#include "app/roadmap_app.h"

namespace velvane::app {

MsProjectTab::MsProjectTab(RoadmapApp& app) : app_(app) { setObjectName(QStringLiteral("ms_project_tab")); }

void MsProjectTab::_load_msp_state() { (void)app_; }

}  // namespace velvane::app
