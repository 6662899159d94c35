// The "Configuration" tab.
#include "app/configuration_tab.h"

#include "app/app_setup.h"
#include "app/colors.h"
#include "app/date_picker.h"
#include "app/generation_controller.h"
#include "app/main_tab.h"
#include "app/roadmap_app.h"
#include "app/shell_widgets.h"
#include "app/text_conversions.h"
#include "app/ui_services.h"

#include "appcore/sheet_list.h"
#include "appcore/ui_config.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace velvane::app {

namespace {

// Builds the settings form and ties its inputs to the window's shared variables, which are the
// tab's one store of values: a load writes the variables and a save reads them, not the widgets.
// Construction builds the form and leaves both generate buttons off. A workbook chosen on the Main
// tab is recorded first, then `update_for_workbook` compares it with the path variable and turns
// the buttons on once loading has ended and no generation runs. The custom-range choice drives the
// timeline rows through its change signal. Generations are started only through the generation
// controller.
constexpr const char* kOpenHint = "\u2139  Open a file on the Main tab to load configuration";

// The colour goes through `style_color`, so callers may pass an X11 name such as "gray50" as well
// as a hex value. The transparent background lets the grey of the timeline group show behind its
// labels.
QLabel* row_label(QWidget* parent, const QString& text, const char* color) {
    auto* label = new QLabel(text, parent);
    label->setFont(ui_font(QStringLiteral("Segoe UI"), 14));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(style_color(color)));
    return label;
}

// A row: the label at the left taking the spare width, the input at the right edge.
QGridLayout* input_row(QLayout* into, int inset = 0) {
    // The caller gets the grid only to fill columns 0 and 1; once added below, it belongs to the
    // outer layout and must not be deleted.
    auto* row = new QGridLayout();
    row->setContentsMargins(inset, 0, inset, 6);
    row->setHorizontalSpacing(8);
    row->setColumnStretch(0, 1);
    // `QLayout` has no `addLayout`, hence the cast, which nothing checks at run time: `into` must
    // be a box layout. The callers pass a `QVBoxLayout`; a grid here would be undefined behaviour.
    static_cast<QBoxLayout*>(into)->addLayout(row);
    return row;
}

// The arguments are fill, hover, text, while the sheet uses them as %1, %3, %2, so keep the
// numbers when editing it. There is no rule for a disabled button: `toggle_timeline` swaps the
// whole sheet instead, and passes the same grey as fill and hover so that a closed row's button
// does not react to the mouse.
QString calendar_button_style(const QString& fill, const QString& hover, const QString& text) {
    return QStringLiteral(
               "QPushButton { background: %1; color: %3; border: none; border-radius: 6px; }"
               "QPushButton:hover { background: %2; }")
        .arg(fill, hover, text);
}

// The `:disabled` rule does the greying of a closed timeline row's entries, so `toggle_timeline`
// only has to enable or disable them and leaves their sheet alone.
QString config_entry_style() {
    return QStringLiteral(
        "QLineEdit { border: 1px solid #b0b0b0; border-radius: 6px; padding: 0 6px; background: white; color: #1a1a1a; }"
        "QLineEdit:disabled { background: #eeeeee; color: #8a8a8a; }");
}

}  // namespace

// `build` uses the app's variables and connects to its Main tab, so both must exist before this
// tab is made. Without the Main tab's signal `chosen_path_` would stay empty, and
// `update_for_workbook` would never get as far as the buttons.
ConfigurationTab::ConfigurationTab(RoadmapApp& app) : app_(app) {
    setObjectName(QStringLiteral("configuration_tab"));
    build();
}

void ConfigurationTab::build() {
    WindowVariables& v = app_.vars;
    QWidget* body_widget = scrolling_body(this, QStringLiteral("config_body"));
    auto* body = new QVBoxLayout(body_widget);
    body->setContentsMargins(16, 12, 16, 12);
    body->setSpacing(0);

    ui_.cfg_hint = new QLabel(QString::fromUtf8(kOpenHint), body_widget);
    ui_.cfg_hint->setObjectName(QStringLiteral("cfg_hint"));
    ui_.cfg_hint->setFont(ui_font(QStringLiteral("Segoe UI"), 13));
    ui_.cfg_hint->setStyleSheet(QStringLiteral("color: #666666; background: transparent;"));
    ui_.cfg_hint->setWordWrap(true);
    body->addWidget(ui_.cfg_hint);
    body->addSpacing(8);

    body->addWidget(_labeled_separator(body_widget, QStringLiteral("Dates")));
    body->addSpacing(8);
    // Not tracked: the as-of date stays editable whatever the custom-range choice says.
    _date_row(body_widget, body, QStringLiteral("As-Of Date"), v.cfg_asof_date);
    _yn_row(body_widget, body, QStringLiteral("Use Custom Timeline Range"), v.cfg_date_override);

    ui_.timeline_group = new QFrame(body_widget);
    ui_.timeline_group->setObjectName(QStringLiteral("timeline_group"));
    // The object name in the selector keeps the rule to this one frame. `QLabel` and the date
    // picker are `QFrame`s too, so a plain `QFrame` rule would paint them with the same rounded
    // background.
    ui_.timeline_group->setStyleSheet(QStringLiteral("QFrame#timeline_group { background: #e8e8e8; border-radius: 6px; }"));
    auto* group_row = new QHBoxLayout();
    group_row->setContentsMargins(20, 0, 0, 0);
    group_row->addWidget(ui_.timeline_group);
    body->addLayout(group_row);
    body->addSpacing(6);
    auto* group = new QVBoxLayout(ui_.timeline_group);
    group->setContentsMargins(0, 6, 0, 4);
    group->setSpacing(0);
    // `toggle_timeline` walks this list, so it may hold only the widgets of the two rows built
    // next. Their `tracked` argument is what puts them in.
    ui_.timeline_widgets.clear();
    _date_row(ui_.timeline_group, group, QStringLiteral("Timeline Start"), v.cfg_override_start, true);
    _date_row(ui_.timeline_group, group, QStringLiteral("Timeline End"), v.cfg_override_end, true);
    connect(&v.cfg_date_override, &WindowVariable::written, this, [this] { toggle_timeline(); });
    // The connection reacts only to later writes, so the present value is applied once by hand.
    // This has to follow both `_date_row` calls, as widgets added afterwards would miss it, and
    // the calendar buttons get their first style here.
    toggle_timeline();

    body->addSpacing(8);
    body->addWidget(_labeled_separator(body_widget, QStringLiteral("Display")));
    body->addSpacing(8);
    auto* disp_frame = new QGridLayout();
    disp_frame->setColumnStretch(0, 1);
    disp_frame->setColumnStretch(1, 1);
    disp_frame->setVerticalSpacing(8);
    // The order of this table is the order on screen, filled row by row in two columns. A new
    // check box needs only a new entry here, but loading and saving its value are separate steps.
    const struct {
        const char* text;
        BoolVariable* var;
    } boxes[] = {{"Enable Roadmap Title", &v.cfg_show_title},
                 {"Enable Stoplights", &v.cfg_stoplights},
                 {"Enable Baseline", &v.cfg_show_baseline},
                 {"Enable Dates in Taskbar", &v.cfg_show_dates},
                 {"Enable Status Glow", &v.cfg_status_glow},
                 {"Enable Parent/Child Swimlanes", &v.cfg_parent_child},
                 {"Enable Dependencies", &v.cfg_enable_dependencies},
                 {"Enable Critical Path", &v.cfg_enable_critical_path}};
    int place = 0;
    for (const auto& box : boxes) {
        QCheckBox* made = check_box(body_widget, style_images_.tick, QString::fromUtf8(box.text), *box.var,
                                    QStringLiteral("#1a1a1a"));
        made->setObjectName(QStringLiteral("cb_") + box.var->name());
        // Place 0 gives row 0, column 0; place 1 gives row 0, column 1; place 2 starts row 1. The
        // last of the eight, place 7, lands in row 3, column 1.
        disp_frame->addWidget(made, place / 2, place % 2, Qt::AlignLeft);
        ++place;
    }
    body->addLayout(disp_frame);
    body->addSpacing(16);

    body->addWidget(_labeled_separator(body_widget, QStringLiteral("Formatting")));
    body->addSpacing(8);
    _entry_row(body_widget, body, QStringLiteral("Label Font Size"), v.cfg_font_size, 80);
    _entry_row(body_widget, body, QStringLiteral("Bar Height"), v.cfg_bar_height, 80);
    _entry_row(body_widget, body, QStringLiteral("Baseline Overlap %"), v.cfg_baseline_overlap_pct, 80);
    {
        QGridLayout* fc_row = input_row(body);
        fc_row->addWidget(row_label(body_widget, QStringLiteral("Label Font Color"), "#1a1a1a"), 0, 0, Qt::AlignLeft);
        auto* combo = new QComboBox(body_widget);
        combo->setObjectName(QStringLiteral("combo_cfg_font_color"));
        combo->addItems({QStringLiteral("White"), QStringLiteral("Black")});
        combo->setFixedSize(110, 30);
        combo->setFont(ui_font(QStringLiteral("Segoe UI"), 14));
        combo->setStyleSheet(brand_combo_style(style_images_.arrow));
        bind(v.cfg_font_color, combo);
        fc_row->addWidget(combo, 0, 1);
    }

    body->addSpacing(12);
    auto* separator = new QFrame(body_widget);
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(style_color("gray80")));
    body->addWidget(separator);
    body->addSpacing(10);

    ui_.cfg_gen_btn = new QPushButton(QStringLiteral("Generate Roadmap"), body_widget);
    ui_.cfg_gen_btn->setObjectName(QStringLiteral("cfg_gen_btn"));
    // "&&" shows one "&" (a single one would mark a shortcut key).
    ui_.save_cfg_btn = new QPushButton(QStringLiteral("Save Config to Excel && Generate"), body_widget);
    ui_.save_cfg_btn->setObjectName(QStringLiteral("save_cfg_btn"));
    for (QPushButton* button : {ui_.cfg_gen_btn, ui_.save_cfg_btn}) {
        button->setFont(ui_font(QStringLiteral("Segoe UI"), 14, true));
        button->setFixedHeight(38);
        button->setCursor(Qt::PointingHandCursor);
        // Both start off whatever path was restored; `update_for_workbook` is what turns them on.
        button->setEnabled(false);
    }
    ui_.cfg_gen_btn->setStyleSheet(brand_button_style());
    ui_.save_cfg_btn->setStyleSheet(brand_button_style(QString::fromLatin1(BRAND_LITE)));
    // Generates without touching the Config sheet; only the other button saves first.
    connect(ui_.cfg_gen_btn, &QPushButton::clicked, this, [this] { app_.generation().start_generate(); });
    connect(ui_.save_cfg_btn, &QPushButton::clicked, this, [this] { save_and_generate(); });
    body->addWidget(ui_.cfg_gen_btn);
    body->addSpacing(6);
    body->addWidget(ui_.save_cfg_btn);
    body->addSpacing(6);
    // Made with no text and hidden below, so it takes no room until `hold_status` fills and shows
    // it. The font set here replaces the larger one from `row_label`.
    ui_.cfg_status_lbl = row_label(body_widget, QString(), "gray50");
    ui_.cfg_status_lbl->setObjectName(QStringLiteral("cfg_status_lbl"));
    ui_.cfg_status_lbl->setFont(ui_font(QStringLiteral("Segoe UI"), 12));
    ui_.cfg_status_lbl->setWordWrap(true);
    ui_.cfg_status_lbl->setAlignment(Qt::AlignCenter);
    ui_.cfg_status_lbl->hide();
    body->addWidget(ui_.cfg_status_lbl);
    body->addStretch(1);

    // A workbook chosen with "Browse…" (or the template a whole-plan import generates
    // from) enables the buttons once it has been read; one restored at start-up or set
    // by an import from the selection does not.
    connect(app_.main_tab(), &MainTab::workbook_chosen, this, [this](const QString& path) {
        // Recorded before the update, which returns early while `chosen_path_` differs from the
        // path variable. The sender must therefore have set that variable before it emits.
        chosen_path_ = path;
        update_for_workbook();
    });
}

void ConfigurationTab::_yn_row(QWidget* parent, QLayout* into, const QString& label, TextVariable& var) {
    QGridLayout* row = input_row(into);
    row->addWidget(row_label(parent, label, "#1a1a1a"), 0, 0, Qt::AlignLeft);
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("combo_") + var.name());
    combo->addItems({QStringLiteral("Yes"), QStringLiteral("No")});
    combo->setFixedSize(110, 30);
    combo->setFont(ui_font(QStringLiteral("Segoe UI"), 14));
    combo->setStyleSheet(brand_combo_style(style_images_.arrow));
    bind(var, combo);
    // A value the list lacks (a workbook's "true", say) still shows, as the placeholder.
    const auto show_other = [&var, combo] {
        // `findText` matches the exact text and letter case: "Yes" gives index 0 and an empty
        // placeholder, while "true" or "yes" gives -1 and becomes the placeholder. Qt draws it
        // only while no item is selected, so it never covers a real choice.
        combo->setPlaceholderText(combo->findText(var.get()) < 0 ? var.get() : QString());
    };
    // Run once for the value the variable already holds, then on every write. With the combo box
    // as the context object the connection ends when the box is destroyed, so the lambda cannot
    // reach a deleted one.
    show_other();
    connect(&var, &WindowVariable::written, combo, show_other);
    row->addWidget(combo, 0, 1);
}

// The entry has no validator: whatever is typed can reach the variable, and a value that cannot be
// written comes to light only when `config_updates` runs during a save.
void ConfigurationTab::_entry_row(QWidget* parent, QLayout* into, const QString& label, TextVariable& var, int width) {
    QGridLayout* row = input_row(into);
    row->addWidget(row_label(parent, label, "#1a1a1a"), 0, 0, Qt::AlignLeft);
    auto* entry = new QLineEdit(parent);
    entry->setObjectName(QStringLiteral("entry_") + var.name());
    entry->setFixedSize(width, 30);
    entry->setFont(ui_font(QStringLiteral("Segoe UI"), 14));
    entry->setStyleSheet(config_entry_style());
    bind(var, entry);
    row->addWidget(entry, 0, 1);
}

// A tracked row joins the timeline group: it is inset by 8, starts with a grey label and hands its
// widgets to `toggle_timeline` in the order label, entry, button. The variable must outlive the
// row, since the bindings keep referring to it.
void ConfigurationTab::_date_row(QWidget* parent, QLayout* into, const QString& label, TextVariable& var, bool tracked) {
    QGridLayout* row = input_row(into, tracked ? 8 : 0);
    QLabel* text = row_label(parent, label, tracked ? "gray50" : "#1a1a1a");
    row->addWidget(text, 0, 0, Qt::AlignLeft);
    if (tracked) ui_.timeline_widgets.push_back(text);
    // Without the date picker the row ends here with a plain entry, so `ui_.pickers` stays empty
    // and a tracked row adds two widgets instead of three.
    if (!app_.context().flags.datepicker_available) {
        auto* entry = new QLineEdit(parent);
        entry->setObjectName(QStringLiteral("entry_") + var.name());
        entry->setFixedSize(120, 30);
        entry->setFont(ui_font(QStringLiteral("Segoe UI"), 14));
        entry->setStyleSheet(config_entry_style());
        bind(var, entry);
        row->addWidget(entry, 0, 1);
        if (tracked) ui_.timeline_widgets.push_back(entry);
        return;
    }
    auto* picker = new WindowDatePicker(app_.context().dates, parent);
    picker->setObjectName(QStringLiteral("picker_") + var.name());
    // Built from the object name, so it must come after the name is set. Renaming the picker later
    // would leave this rule matching nothing.
    picker->setStyleSheet(QStringLiteral("QFrame#%1 { background: transparent; border: none; }").arg(picker->objectName()));
    // `select_date` writes its text in this format, so a picked date follows the system's date
    // format.
    picker->set_date_format(qtext(app_.context().dates.system_date_fmt()));
    picker->set_allow_manual_input(true);
    picker->date_entry->setFixedSize(120, 30);
    picker->date_entry->setFont(ui_font(QStringLiteral("Segoe UI"), 14));
    picker->date_entry->setStyleSheet(config_entry_style());
    picker->calendar_button->setFixedSize(30, 30);
    picker->calendar_button->setCursor(Qt::PointingHandCursor);
    // Only an untracked button is styled here, because `toggle_timeline` never visits it; a
    // tracked one gets its colours there, according to whether the group is open.
    if (!tracked) {
        picker->calendar_button->setStyleSheet(
            calendar_button_style(QString::fromLatin1(BRAND), QString::fromLatin1(BRAND_DARK), QStringLiteral("white")));
    }
    row->addWidget(picker, 0, 1);
    bind(var, picker->date_entry);
    // `select_date` puts the text into the entry before it emits, so the variable receives the
    // same text that the entry already shows.
    connect(picker, &DatePicker::picked, &var, [&var](const QString& text) { var.set(text); });
    ui_.pickers.push_back(picker);
    if (tracked) {
        ui_.timeline_widgets.push_back(picker->date_entry);
        ui_.timeline_widgets.push_back(picker->calendar_button);
    }
}

// Safe to call repeatedly, as it sets each widget's state outright from the variable. The entries
// keep their text while closed; only editing is blocked.
void ConfigurationTab::toggle_timeline() {
    const bool enabled = appcore::timeline_group_open(app_.vars.cfg_date_override.get().toStdString());
    const QString label_color = style_color(enabled ? "gray30" : "gray60");
    // With the date picker the list holds six widgets, three for each row; without it four. The
    // type of each decides its treatment, so the order in the list does not matter here. A widget
    // of another type would be skipped silently.
    for (QWidget* widget : ui_.timeline_widgets) {
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            button->setEnabled(enabled);
            button->setStyleSheet(enabled ? calendar_button_style(QString::fromLatin1(BRAND),
                                                                  QString::fromLatin1(BRAND_DARK), QStringLiteral("white"))
                                          : calendar_button_style(QStringLiteral("#aaaaaa"), QStringLiteral("#aaaaaa"),
                                                                  QStringLiteral("#555555")));
        } else if (auto* entry = qobject_cast<QLineEdit*>(widget)) {
            entry->setEnabled(enabled);
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            // Labels are only recoloured, not disabled. The sheet is replaced whole, so the
            // transparent background has to be repeated.
            label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(label_color));
        }
    }
}

void ConfigurationTab::follow_generation(bool busy) {
    if (!busy) {
        // Going idle does not switch the buttons on by itself: the checks on path, loading and
        // generation apply again. The controller must already report that it is not busy at this
        // point, or the buttons stay off.
        update_for_workbook();
        return;
    }
    ui_.cfg_gen_btn->setEnabled(false);
    ui_.save_cfg_btn->setEnabled(false);
}

void ConfigurationTab::hold_status(const QString& msg) {
    ui_.cfg_status_lbl->setText(msg);
    ui_.cfg_status_lbl->show();
    // Scrolled to only after it is shown, since a hidden widget has no place in the layout to
    // scroll to.
    scroll_into_view(ui_.cfg_status_lbl);
}

void ConfigurationTab::update_for_workbook() {
    const QString path = app_.vars.excel_path.get();
    // A restored path fails here: the variable holds a path while `chosen_path_` is still empty.
    // All three early exits leave the hint and the buttons as they are.
    if (path.isEmpty() || path != chosen_path_ || !app_.components().workbooks_readable()) return;
    // `config_loaded_` comes from the last load, so the workbook's load must run before this call
    // for the hint to describe the right file.
    ui_.cfg_hint->setText(qtext(appcore::config_hint_text(QFileInfo(path).fileName().toStdString(), config_loaded_)));
    // The hint may change before the loading has ended, the buttons may not. Nothing here waits,
    // so the method has to be called again when the loading or a generation ends.
    if (!app_.loading_ended() || app_.generation().busy()) return;
    ui_.cfg_gen_btn->setEnabled(true);
    ui_.save_cfg_btn->setEnabled(true);
}

bool ConfigurationTab::load_config_from_excel(const QString& path) {
    // Returns before `config_loaded_` is touched, so the result of an earlier load stands.
    if (!app_.components().workbooks_readable()) return false;
    std::optional<appcore::LoadedConfig> loaded;
    try {
        loaded = appcore::load_config_fields(path_of(path), app_.context().dates);
    } catch (const std::exception&) {
        // An unreadable Config sheet leaves the fields as they are.
    }
    // Stored before the early return, so a failed load also counts and the hint does not go on
    // claiming the previous workbook's settings. An exception and an empty result end up the same.
    config_loaded_ = loaded.has_value();
    if (!loaded) return false;
    // In this order; the write of the custom-range choice runs the timeline toggle.
    WindowVariables& v = app_.vars;
    const appcore::ConfigFields& f = loaded->fields;
    v.cfg_asof_date.set(qtext(f.cfg_asof_date));
    v.cfg_stoplights.set(f.cfg_stoplights);
    v.cfg_date_override.set(qtext(f.cfg_date_override));
    v.cfg_status_glow.set(f.cfg_status_glow);
    v.cfg_parent_child.set(f.cfg_parent_child);
    v.cfg_show_title.set(f.cfg_show_title);
    v.cfg_show_baseline.set(f.cfg_show_baseline);
    v.cfg_show_dates.set(f.cfg_show_dates);
    v.cfg_enable_dependencies.set(f.cfg_enable_dependencies);
    v.cfg_baseline_overlap_pct.set(qtext(f.cfg_baseline_overlap_pct));
    v.cfg_enable_critical_path.set(f.cfg_enable_critical_path);
    v.cfg_font_size.set(qtext(f.cfg_font_size));
    v.cfg_bar_height.set(qtext(f.cfg_bar_height));
    v.cfg_font_color.set(qtext(f.cfg_font_color));
    // These arrive after the toggle has run and may meet disabled entries. That does no harm:
    // disabling blocks the user's typing, not text set by code, so a closed range still shows the
    // workbook's dates.
    v.cfg_override_start.set(qtext(f.cfg_override_start));
    v.cfg_override_end.set(qtext(f.cfg_override_end));
    return true;
}

bool ConfigurationTab::save_config_to_excel() {
    const QString path = app_.vars.excel_path.get();
    // With no workbook there is nothing to save, and true lets a generation that waits on this
    // result go ahead without a message.
    if (path.isEmpty()) return true;
    UiServices& ui = app_.context().ui;
    const auto show_box = [&](const appcore::MessageText& box, MessageKind kind) {
        ui.show_message(nullptr, kind, qtext(box.title), qtext(box.text));
    };
    std::vector<appcore::CellUpdate> updates;
    try {
        // All values are converted before the file is touched, so one bad field means that nothing
        // is written. This is the only path that returns false and so holds back the generation.
        updates = appcore::config_updates(config_tab_values(app_.vars), app_.context().dates, tmpl::local_today());
    } catch (const appcore::ConfigSaveError& e) {
        show_box(appcore::save_failure_box(e), MessageKind::Error);
        return false;
    }
    try {
        appcore::save_config(path_of(path), updates, app_.context().excel.get());
    } catch (const std::exception& e) {
        show_box(appcore::save_failure_box(e), MessageKind::Error);
        // A failed write is reported but still gives true: the values themselves were valid, so
        // the generation may follow even though the sheet was not updated.
        return true;
    }
    show_box({std::string(appcore::kSavedTitle), std::string(appcore::kSavedText)}, MessageKind::Information);
    return true;
}

void ConfigurationTab::save_and_generate() {
    // The save is handed over as a callback, not run here, so the controller decides when it
    // happens and uses its result to decide whether to go on.
    app_.generation().start_generate_after([this] { return save_config_to_excel(); });
}

}  // namespace velvane::app
