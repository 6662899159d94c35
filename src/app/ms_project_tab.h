#pragma once

#include "msproject/import_run.h"
#include "appcore/msp_tab_rules.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace velvane::app {

class RoadmapApp;

// The "MS Project" tab: the choices of one import from Microsoft Project (action,
// project source and input mode, the three text fields of the plan, options, files),
// kept consistent by listeners on the window's variables, remembered in the settings
// store at each Run, and the Run action that starts the import on a worker thread. The
// import reports back on the status line and the results card. UI thread only.
class MsProjectTab : public QWidget {
    Q_OBJECT
public:
    explicit MsProjectTab(RoadmapApp& app);

    // Restores the tab's saved choices through the window's variables, so the tab's rules
    // apply to them; the window calls it once, right after the tabs are built.
    void load_saved_state();
    // Writes the fifteen saved choices; the first step of every Run.
    void save_state();

    // The Run button: launches an import for the chosen action.
    void run_from_ui();
    // Saves the choices, builds the options with the launch's checks and boxes, empties
    // the status line, disables Run and starts the import through the window's import
    // runner; returns at once. Does nothing while an import runs.
    void run(const QString& mode);

    void browse_source();
    void browse_template();

    // The status line's text; does nothing once the line is held.
    void set_status(const QString& msg);
    // Shows `msg` on the status line and holds it there: the import's later lines leave
    // it as it is. For the note a closing window shows until it has closed.
    void hold_status(const QString& msg);
    // Fills and shows the results card and grows the window to hold it, keeping its place;
    // where the screen is too low for that, the page scrolls to the card.
    void show_summary(const msproject::ImportStats& stats, msproject::ImportMode mode, const QString& filename);

    // The clock of the card's time stamp (the local date and time by default).
    void set_clock(std::function<QDateTime()> clock);

    // The tab's choices as they stand.
    appcore::MspTabState current_state() const;

    // The tab's widgets, kept to the tab; tests reach them through `TabProbe`.
    struct Widgets {
        // Widgets the tab's rules and the import change.
        QLabel* msp_status_lbl = nullptr;
        QPushButton* msp_run_btn = nullptr;
        QFrame* msp_results_card = nullptr;
        QLabel* msp_card_header = nullptr;
        QWidget* msp_summary_card = nullptr;
        QLabel* msp_stat_updated = nullptr;
        QLabel* msp_stat_new = nullptr;
        QLabel* msp_stat_removed = nullptr;
        QLabel* msp_stat_deleted = nullptr;
        QLabel* msp_stat_inactive = nullptr;
        QLabel* msp_stat_skipped = nullptr;
        QLabel* msp_out_label = nullptr;
        QLineEdit* msp_src_entry = nullptr;
        QLineEdit* msp_out_entry = nullptr;
        QLabel* msp_file_label = nullptr;
        QPushButton* msp_src_browse_btn = nullptr;
        QPushButton* msp_out_browse_btn = nullptr;
        QLabel* msp_active_note = nullptr;
        QRadioButton* msp_rb_tagged = nullptr;
        QRadioButton* msp_rb_sel_create = nullptr;
        QRadioButton* msp_rb_sel_update = nullptr;
        QRadioButton* msp_rb_sel_add = nullptr;
        QLabel* msp_sel_note = nullptr;
        QWidget* msp_roadmap_name_frame = nullptr;
        QLabel* msp_rn_label = nullptr;
        QLineEdit* msp_roadmap_name_entry = nullptr;
        QFrame* msp_update_opts = nullptr;
        QCheckBox* msp_cb_remap = nullptr;
        QCheckBox* msp_cb_dates = nullptr;
        QCheckBox* msp_cb_include_deps = nullptr;
        QCheckBox* msp_gen_after_cb = nullptr;
        QComboBox* msp_gen_view_combo = nullptr;
        std::vector<QComboBox*> field_map_widgets;
        // The scrolling column and the indented input-mode group, where shown widgets stack.
        QWidget* body = nullptr;
        QWidget* active_sub = nullptr;
    };

private:
    void _build_msp_tab();
    void _auto_offset();
    void _toggle_gen_after();
    void _toggle_dep_mutual();
    void _refresh_msp_ui();
    // Shows a path in a display-only entry, replacing its whole text.
    void show_path(QLineEdit* entry, const QString& path, const QString& placeholder = {});
    msproject::ConfigTabValues config_values() const;

    friend struct TabProbe;

    RoadmapApp& app_;
    Widgets ui_;
    QVBoxLayout* body_layout_ = nullptr;
    QVBoxLayout* active_sub_layout_ = nullptr;
    QVBoxLayout* card_layout_ = nullptr;
    bool status_held_ = false;
    std::function<QDateTime()> clock_ = [] { return QDateTime::currentDateTime(); };
};

}  // namespace velvane::app
