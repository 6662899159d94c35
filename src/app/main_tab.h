// The "Main" tab and its view-mode cards.
#pragma once

#include "app/tab_styles.h"

#include <QFrame>
#include <QString>
#include <QWidget>

#include <map>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace velvane::app {

class RoadmapApp;

// One view-mode card: a clickable panel with a radio glyph, a title and a two-line
// description. A press anywhere on it selects its mode. It takes the keyboard focus
// (Tab) like a radio button: Space or Enter selects it, an arrow key the card before
// (left, up) or after it (right, down).
class ModeCard : public QFrame {
    Q_OBJECT
public:
    ModeCard(QWidget* parent, QString value, const QString& title, const QString& description);
    const QString& value() const { return value_; }
    // Gives the card its selected or unselected look.
    void set_selected(bool selected);
    bool selected() const { return selected_; }

signals:
    void pressed(const QString& value);
    // An arrow key: -1 for the card before, +1 for the card after.
    void step(int by);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend struct TabProbe;

    QString value_;
    // The glyph label, "○" or "●".
    QLabel* radio_ = nullptr;
    bool selected_ = false;
};

// The "Main" tab: the workbook, the sheet choice, the view mode, pagination, the legend
// options, Generate and the status line. Its widgets show and edit the window's
// variables; the generation and the saved state read the variables, never the widgets.
class MainTab : public QWidget {
    Q_OBJECT
public:
    explicit MainTab(RoadmapApp& app);

    // The tab's widgets, kept to the tab; tests reach them through `TabProbe`.
    struct Widgets {
        QLineEdit* file_entry = nullptr;
        QPushButton* browse_btn = nullptr;
        QComboBox* sheet_combo = nullptr;
        // The cards by view-mode value, "monthly" then "weekly".
        std::map<QString, ModeCard*> mode_cards;
        QCheckBox* auto_paginate_cb = nullptr;
        // Only when the risks-and-issues component is present.
        QCheckBox* cb_child_ri = nullptr;
        QCheckBox* cb_child_sl = nullptr;
        QCheckBox* legend_cb = nullptr;
        QLineEdit* legend_label_entry = nullptr;
        QRadioButton* legend_rb_first = nullptr;
        QRadioButton* legend_rb_every = nullptr;
        QRadioButton* legend_rb_end_rm = nullptr;
        QRadioButton* legend_rb_end_all = nullptr;
        std::vector<QRadioButton*> legend_rbs;
        // "Generate roadmap"; made disabled, enabled once the loading has ended and a
        // workbook is set, disabled while a generation runs.
        QPushButton* gen_btn = nullptr;
        // The status line under Generate.
        QLabel* status_lbl = nullptr;
    };

    // Shows `msg` on the status line in `color` (a hex colour or an X11 name), drawn at
    // once; does nothing once the line is held.
    void set_status(const QString& msg, const QString& color = QStringLiteral("gray50"));
    // Shows `msg` in gray50 and holds it: later `set_status` calls (a run's progress
    // lines, its end) leave the line as it is. For the note a closing window shows until
    // it has closed; a later hold replaces the note.
    void hold_status(const QString& msg);
    // Enables or disables Generate; never enables it while a generation is under way.
    void set_generate_enabled(bool enabled);

    // The view-mode cards.
    void select_mode(const QString& value);
    void update_card_styles();

    // "Browse…": asks for a workbook and takes it up (`take_workbook`).
    void browse();
    // How a new sheet list chooses its sheet: the saved choice still waiting for its
    // workbook (a workbook chosen or restored), or the sheet chosen now (a workbook an
    // import has just made or refreshed).
    enum class SheetChoiceRule { pending, keep_current };
    // Takes up a workbook the user chose (with "Browse…", or the template an import made
    // and generates from): sets it, lists its sheets by `rule`, loads its Config, enables
    // Generate and emits `workbook_chosen`; at once, or when the loading ends if it is
    // still running and the workbook is still the one set.
    void take_workbook(const QString& path, SheetChoiceRule rule = SheetChoiceRule::pending);
    // Lists the workbook's drawable sheets in the sheet choice and selects the sheet the
    // rule names when listed, "All sheets" otherwise; any failure leaves "All sheets"
    // alone. Does nothing while workbooks cannot be read yet.
    void populate_sheets(const QString& path, SheetChoiceRule rule = SheetChoiceRule::pending);

    // Restores the tab's saved choices; runs once, 50 ms after the window is built.
    void load_saved_state();
    // Saves the tab's choices; at the start of every generation.
    void save_state();

signals:
    // The user chose this workbook (`take_workbook`) and it has been read into the tabs
    // (at once, or when the loading ends if it is still running and the choice still
    // stands): the Configuration tab enables its buttons and names the workbook then.
    void workbook_chosen(const QString& path);

private:
    void build();
    void _toggle_legend();


    void show_status(const QString& msg, const QString& color);

    friend struct TabProbe;

    RoadmapApp& app_;
    StyleImages style_images_;
    Widgets ui_;
    bool status_held_ = false;
};

}  // namespace velvane::app
