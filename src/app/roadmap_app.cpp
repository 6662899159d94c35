// The main window: header bar, tab view, sizes, icon, the end of the background loading
// and closing.
#include "app/roadmap_app.h"

#include "app/button_keys.h"
#include "app/colors.h"
#include "app/configuration_tab.h"
#include "app/focus_ring.h"
#include "app/generation_controller.h"
#include "app/main_tab.h"
#include "app/ms_project_tab.h"
#include "app/page_wheel.h"
#include "app/shell_widgets.h"
#include "app/window_fit.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMoveEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <exception>
#include <iostream>

namespace velvane::app {
namespace {

constexpr int kHeaderHeight = 52;
constexpr const char* kSelectedTabText = "white";
constexpr const char* kOtherTabText = "#111111";

QString tab_view_style() {
    return QStringLiteral(
               "QTabWidget::pane { background: #f0f0f0; border: 0px; border-radius: 0px; top: 0px; }"
               "QTabWidget::tab-bar { alignment: left; left: 0px; }"
               "QTabBar { background: #d0d0d0; border-radius: 4px; }"
               "QTabBar::tab { background: #c0c0c0; border: 1px solid #d0d0d0; border-radius: 4px;"
               " min-height: 30px; max-height: 30px; padding: 0px 14px; margin: 0px; }"
               "QTabBar::tab:hover { background: #b0b0b0; }"
               "QTabBar::tab:selected { background: %1; }"
               "QTabBar::tab:selected:hover { background: %2; }")
        .arg(QString::fromLatin1(BRAND), QString::fromLatin1(BRAND_DARK));
}

}  // namespace

int RoadmapApp::tab_height(const QString& tab_name) {
    for (const auto& [name, height] : TAB_HEIGHTS) {
        if (tab_name == QLatin1String(name)) return height;
    }
    return H;
}

RoadmapApp::RoadmapApp(AppContext& context, QWidget* parent) : QMainWindow(parent), context_(context) {
    setWindowTitle(context_.flags.risks_issues_enabled ? QStringLiteral("Velvane Premium") : QStringLiteral("Velvane"));
    // The user cannot resize the window; only the code sets its size.
    wanted_ = QSize(W, tab_height(QStringLiteral("Main")));
    fit_to_screen(std::nullopt);
    set_icon();
    pending_sheet_filter.reset();
    // Before the widgets exist, so that it meets each box before it is first shown.
    new PageWheel(*this);
    _build_ui();
    // Installed first, so the ring (asked first) sees the Enter a button takes.
    new ButtonKeys(*this);
    focus_ring_ = new FocusRing(*this);
    ms_project_tab_->load_saved_state();
    QTimer::singleShot(50, this, [this] { main_tab_->load_saved_state(); });
    center_window(W, tab_height(QStringLiteral("Main")));
}

RoadmapApp::~RoadmapApp() { workers_.join_all(); }

void RoadmapApp::_build_ui() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header bar: the product name at the left, the byline at the right.
    auto* header = new QFrame(central);
    header->setObjectName(QStringLiteral("header_bar"));
    header->setFixedHeight(kHeaderHeight);
    header->setStyleSheet(QStringLiteral("QFrame#header_bar { background: %1; border-radius: 0px; }").arg(BRAND));
    auto* header_row = new QHBoxLayout(header);
    header_row->setContentsMargins(18, 0, 18, 0);
    header_row->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("Velvane"), header);
    title->setObjectName(QStringLiteral("header_title"));
    title->setFont(ui_font(QStringLiteral("Segoe UI"), 20, true));
    title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    title->setContentsMargins(0, 14, 0, 14);
    auto* byline = new QLabel(QStringLiteral("by Brenwick Consulting, LLC"), header);
    byline->setObjectName(QStringLiteral("header_byline"));
    byline->setFont(ui_font(QStringLiteral("Segoe UI"), 14));
    byline->setStyleSheet(QStringLiteral("color: #a0c8e0; background: transparent;"));
    header_row->addWidget(title, 0, Qt::AlignVCenter);
    header_row->addStretch(1);
    header_row->addWidget(byline, 0, Qt::AlignVCenter);
    column->addWidget(header);

    // The tab view: one segment per tab at the top left, the page below.
    tabs = new QTabWidget(central);
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->setDocumentMode(false);
    tabs->setUsesScrollButtons(false);
    tabs->setStyleSheet(tab_view_style());
    tabs->tabBar()->setFont(ui_font(QStringLiteral("Segoe UI"), 14, true));
    tabs->tabBar()->setDrawBase(false);
    tabs->tabBar()->setExpanding(false);
    column->addWidget(tabs, 1);
    setCentralWidget(central);

    main_tab_ = new MainTab(*this);
    generation_ = std::make_unique<GenerationController>(*this, *main_tab_);
    imports_ = std::make_unique<appcore::ImportRunner>(
        [this](std::function<void()> call) { post_to_ui(this, std::move(call)); }, msproject::run_system_import,
        [this](std::function<void()> body) { workers_.start(std::move(body), QStringLiteral("the template")); });
    ms_project_tab_ = new MsProjectTab(*this);
    configuration_tab_ = new ConfigurationTab(*this);
    tabs->addTab(main_tab_, QStringLiteral("Main"));
    tabs->addTab(ms_project_tab_, QStringLiteral("MS Project"));
    tabs->addTab(configuration_tab_, QStringLiteral("Configuration"));
    tabs->setCurrentIndex(0);

    // The Configuration tab's buttons start generations too: off while one runs, back
    // on (when a workbook is set) once it has ended.
    connect(generation_.get(), &GenerationController::busy_changed, configuration_tab_,
            &ConfigurationTab::follow_generation);

    // A press on a segment recolours the segments and resizes the window once the tab
    // view has switched; so does any other way of switching.
    connect(tabs->tabBar(), &QTabBar::tabBarClicked, this, [this](int) { _update_tab_text_colors(); });
    connect(tabs, &QTabWidget::currentChanged, this, [this](int) { _update_tab_text_colors(); });
    QTimer::singleShot(150, this, [this] { _apply_tab_colors(); });
}

QString RoadmapApp::selected_tab() const { return tabs->tabText(tabs->currentIndex()); }

void RoadmapApp::_update_tab_text_colors() {
    QTimer::singleShot(50, this, [this] { _apply_tab_colors(); });
}

void RoadmapApp::_apply_tab_colors() {
    try {
        const int selected = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->tabBar()->setTabTextColor(i, window_color(i == selected ? kSelectedTabText : kOtherTabText));
        }
        resize_for_tab(selected_tab());
    } catch (const std::exception& e) {
        std::cerr << "Tab colours not applied: " << e.what() << '\n';
    }
}

void RoadmapApp::resize_for_tab(const QString& tab_name) { set_window_height(tab_height(tab_name)); }

QMargins RoadmapApp::frame_margins() const {
    // The window system tells the frame once the window is shown, and a window manager
    // only once it has decorated the window; until then the frame counts as none.
    if (!isVisible()) return {};
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

void RoadmapApp::fit_to_screen(std::optional<QPoint> corner) {
    QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!on) {
        setFixedSize(wanted_);
        return;
    }
    const QRect area = on->availableGeometry();
    fitted_frame_ = frame_margins();
    const WindowFit fit =
        fit_window(area, fitted_frame_, wanted_, corner ? *corner : centred_corner(area, wanted_));
    setFixedSize(fit.client);
    // The same fixed size again leaves a size that the window system set meanwhile.
    if (size() != fit.client) resize(fit.client);
    if (windowHandle() && testAttribute(Qt::WA_WState_Created)) {
        // Placed by its frame, which the window system puts there also when the frame is
        // not yet known (a window manager decorates the window after it is shown): a
        // move of the widget would place the inside there and the title bar above it.
        if (frameGeometry().topLeft() != fit.frame_corner) windowHandle()->setFramePosition(fit.frame_corner);
    } else {
        move(fit.frame_corner);  // before the window exists, a move places its frame
    }
}

void RoadmapApp::set_window_height(int h) {
    wanted_ = QSize(W, h);
    fit_to_screen(frameGeometry().topLeft());
}

void RoadmapApp::center_window(int w, int h) {
    wanted_ = QSize(w, h);
    fit_to_screen(std::nullopt);
    QTimer::singleShot(10, this, [this] { fit_to_screen(std::nullopt); });
}

void RoadmapApp::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Now the frame may be known, and the window has a screen to follow.
    set_window_height(wanted_.height());
    if (!screen_followed_ && windowHandle()) {
        screen_followed_ = true;
        // Queued: the screen changes in the middle of a move, whose new geometry is not
        // yet set; the fit comes after it.
        connect(
            windowHandle(), &QWindow::screenChanged, this, [this](QScreen*) { set_window_height(wanted_.height()); },
            Qt::QueuedConnection);
    }
}

void RoadmapApp::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // A window manager has just framed the window (or framed it anew): fit the frame.
    if (isVisible() && frame_margins() != fitted_frame_) set_window_height(wanted_.height());
}

void RoadmapApp::set_icon() {
    QTimer::singleShot(201, this, [this] { apply_icon(*this, _resource_path("Velvane.ico")); });
}

bool RoadmapApp::apply_icon(QWidget& window, const std::filesystem::path& icon_file) {
    try {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(icon_file, ec)) return false;
        QIcon icon(QString::fromStdString(icon_file.string()));
        if (icon.isNull() || icon.availableSizes().isEmpty()) return false;
        window.setWindowIcon(icon);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void RoadmapApp::set_status(const QString& msg, const QString& color) { main_tab_->set_status(msg, color); }

void RoadmapApp::read_workbook(const QString& path, MainTab::SheetChoiceRule sheets) {
    if (!components_.workbooks_readable()) return;  // made up at the end of the loading
    main_tab_->populate_sheets(path, sheets);
    configuration_tab_->load_config_from_excel(path);
    last_read_path_ = path;
    emit workbook_read(path);
}

void RoadmapApp::enable_generate_if_loaded() {
    if (loading_ended_) main_tab_->set_generate_enabled(true);
}

void RoadmapApp::on_imports_ready() {
    loading_ended_ = true;
    set_status(QString());
    const QString path = vars.excel_path.get();
    if (path.isEmpty()) return;
    // Reads asked for while workbooks could not be read were skipped; make them once.
    if (last_read_path_ != path) read_workbook(path);
    main_tab_->set_generate_enabled(true);
    configuration_tab_->update_for_workbook();
}

void RoadmapApp::on_imports_failed(const QString& what) {
    set_status(QStringLiteral("\u26A0  Velvane could not load its roadmap components, so it cannot generate: ") + what,
                QStringLiteral("#c0392b"));
    main_tab_->set_generate_enabled(false);
}

void RoadmapApp::closeEvent(QCloseEvent* event) {
    const QString writing = workers_.writing();
    if (writing.isEmpty()) {
        // Nothing is being written: a worker still running (the loading) is left behind,
        // and the program ends without it.
        event->accept();
        return;
    }
    // A worker is writing a file: close once it is done, so nothing is left half-written.
    // The note stays on the status line until then; asking again shows it again.
    event->ignore();
    // On every tab's status line, so the user sees it wherever they are, also on the tab
    // whose run is being waited for.
    const QString note = QStringLiteral("Waiting for %1 to be written before closing\u2026").arg(writing);
    main_tab_->hold_status(note);
    ms_project_tab_->hold_status(note);
    configuration_tab_->hold_status(note);
    if (!close_requested_) {
        close_requested_ = true;
        connect(&workers_, &WorkerThreads::finished, this, [this] { _close_when_workers_done(); });
    }
}

void RoadmapApp::_close_when_workers_done() {
    if (workers_.writing().isEmpty()) close();
}

}  // namespace velvane::app
