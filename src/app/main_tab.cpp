// The "Main" tab.
#include "app/main_tab.h"

#include "app/app_setup.h"
#include "app/colors.h"
#include "app/roadmap_app.h"
#include "app/settings_store.h"
#include "app/shell_widgets.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velvane::app {

MainTab::MainTab(RoadmapApp& app) : app_(app) {
    setObjectName(QStringLiteral("main_tab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(8);
    column->addStretch(1);

    gen_btn = new QPushButton(QStringLiteral("Generate roadmap"), this);
    gen_btn->setObjectName(QStringLiteral("gen_btn"));
    gen_btn->setFont(ui_font(QStringLiteral("Segoe UI"), 15, true));
    gen_btn->setFixedHeight(44);
    gen_btn->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px; }"
                                          "QPushButton:hover { background: %2; }"
                                          "QPushButton:disabled { background: #9bb0bb; color: #e8eef1; }")
                               .arg(BRAND, BRAND_DARK));
    gen_btn->setEnabled(false);
    column->addWidget(gen_btn);

    status_lbl = new QLabel(this);
    status_lbl->setObjectName(QStringLiteral("status_lbl"));
    status_lbl->setFont(ui_font(QStringLiteral("Segoe UI"), 12));
    status_lbl->setWordWrap(true);
    status_lbl->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    status_lbl->setMinimumHeight(20);
    column->addWidget(status_lbl);
    _set_status(QString());
}

void MainTab::_set_status(const QString& msg, const QString& color) {
    status_lbl->setText(msg);
    status_lbl->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(style_color(color.toStdString())));
    status_lbl->repaint();
}

void MainTab::set_generate_enabled(bool enabled) { gen_btn->setEnabled(enabled); }

void MainTab::_load_main_state() {
    const LoadedSettings saved = app_.context().settings._reg_load({"main_excel_path", "main_sheet_filter"});
    if (saved.empty()) return;
    if (const std::string* sheet = find_setting(saved, "main_sheet_filter"); sheet && !sheet->empty()) {
        app_._pending_sheet_filter = QString::fromStdString(*sheet);
    }
    const std::string* path = find_setting(saved, "main_excel_path");
    if (!path || path->empty()) return;
    const QString workbook = QString::fromStdString(*path);
    if (!QFileInfo(workbook).isFile()) return;
    app_.vars.excel_path.set(workbook);
    app_.read_workbook(workbook);
    app_.enable_generate_if_loaded();
}

void MainTab::_populate_sheets(const QString&) {}

}  // namespace velvane::app
