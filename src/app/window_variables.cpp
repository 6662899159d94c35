// The window's bound variables and their two-way widget bindings.
#include "app/window_variables.h"

#include "app/text_conversions.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

namespace velvane::app {

// Keeps each variable and the widgets bound to it showing the same value. A user's edit reaches
// set, which stores it and emits written, and the handlers connected by the bind functions then
// refresh their widgets from get(). Echoes are avoided by listening to signals that only the user
// causes or, for an editable combo box, by comparing texts first. The two functions at the end
// copy the current values into plain structures for the layers below.
void TextVariable::set(const QString& value) {
    value_ = value;
    // Emitted after the value is stored, because the handlers read it back through get().
    emit written();
}

void BoolVariable::set(bool value) {
    value_ = value;
    emit written();
}

void bind(TextVariable& var, QLineEdit* edit) {
    edit->setText(var.get());
    QObject::connect(&var, &WindowVariable::written, edit, [&var, edit] {
        // Only a real change is shown, so the cursor stays where the user types.
        if (edit->text() != var.get()) edit->setText(var.get());
    });
    QObject::connect(edit, &QLineEdit::textEdited, &var, [&var](const QString& text) { var.set(text); });
}

void bind_path(TextVariable& var, QLineEdit* edit) {
    edit->setText(shown_path(var.get()));
    QObject::connect(&var, &WindowVariable::written, edit, [&var, edit] {
        // Both sides are compared with "/" separators. On Windows a typed "C:\a" is stored as
        // "C:/a"; comparing the raw texts would find a difference at each keystroke, and setText
        // would move the cursor to the end.
        if (read_path(edit->text()) != read_path(var.get())) edit->setText(shown_path(var.get()));
    });
    QObject::connect(edit, &QLineEdit::textEdited, &var, [&var](const QString& text) { var.set(read_path(text)); });
}

void bind(BoolVariable& var, QAbstractButton* check) {
    // Has to come first: setChecked does nothing on a button that is not checkable, as a plain
    // push button is by default.
    check->setCheckable(true);
    check->setChecked(var.get());
    QObject::connect(&var, &WindowVariable::written, check, [&var, check] { check->setChecked(var.get()); });
    // `clicked` comes from the user only; the variable's own writes above do not echo back.
    QObject::connect(check, &QAbstractButton::clicked, &var, [&var](bool on) { var.set(on); });
}

void bind(TextVariable& var, QComboBox* combo) {
    const auto show = [&var, combo] {
        // While the user types in an editable box, the write comes back here with the same text
        // and stops, leaving the cursor alone.
        if (combo->currentText() == var.get()) return;
        // The match is exact and case-sensitive, so "white" does not select an entry "White".
        const int index = combo->findText(var.get());
        if (index >= 0) {
            combo->setCurrentIndex(index);
        } else if (combo->isEditable()) {
            combo->setEditText(var.get());
        } else {
            // Only the selection is cleared; the variable keeps its unlisted value, since
            // textActivated does not fire for changes made by code.
            combo->setCurrentIndex(-1);
        }
    };
    // The list should be filled before binding: an entry added later is not looked up until the
    // variable is next written.
    show();
    QObject::connect(&var, &WindowVariable::written, combo, show);
    QObject::connect(combo, &QComboBox::textActivated, &var, [&var](const QString& text) { var.set(text); });
    // Read once, at binding, so a box made editable afterwards would not write typed text to the
    // variable.
    if (combo->isEditable()) {
        QObject::connect(combo, &QComboBox::editTextChanged, &var, [&var](const QString& text) {
            // editTextChanged also fires when show changes the text. Without this test, a write
            // from code that alters the shown text would notify twice.
            if (text != var.get()) var.set(text);
        });
    }
}

// The list is kept by hand: a member added to the struct has to be added here too, at the same
// position. The pointers are valid as long as the struct lives.
std::vector<WindowVariable*> WindowVariables::all() {
    return {&excel_path,
            &view_mode,
            &auto_paginate,
            &sheet_filter,
            &child_ri_tagging,
            &child_stoplights,
            &include_risks,
            &group_by_swimlane,
            &cfg_stoplights,
            &cfg_enable_dependencies,
            &cfg_enable_critical_path,
            &cfg_baseline_overlap_pct,
            &cfg_date_override,
            &cfg_status_glow,
            &cfg_parent_child,
            &cfg_show_title,
            &cfg_show_baseline,
            &cfg_show_dates,
            &cfg_font_size,
            &cfg_bar_height,
            &cfg_font_color,
            &cfg_asof_date,
            &cfg_override_start,
            &cfg_override_end,
            &msp_flag_field,
            &msp_swimlane_field,
            &msp_name_field,
            &msp_include_deps,
            &msp_remap_deps,
            &msp_dates_only,
            &msp_source,
            &msp_mode,
            &msp_input_mode,
            &msp_roadmap_name,
            &msp_gen_after,
            &msp_gen_view_mode,
            &msp_push_config,
            &legend_enabled,
            &legend_label,
            &legend_placement,
            &msp_mpp_path,
            &msp_xml_path,
            &msp_out_path,
            &msp_upd_path};
}

tmpl::ConfigTabValues config_tab_values(const WindowVariables& v) {
    // Texts leave as UTF-8 and unparsed, so a font size of 9 is passed on as "9".
    const auto s = [](const TextVariable& var) { return var.get().toStdString(); };
    tmpl::ConfigTabValues c;
    c.cfg_asof_date = s(v.cfg_asof_date);
    c.cfg_stoplights = v.cfg_stoplights.get();
    c.cfg_date_override = s(v.cfg_date_override);
    c.cfg_override_start = s(v.cfg_override_start);
    c.cfg_override_end = s(v.cfg_override_end);
    c.cfg_status_glow = v.cfg_status_glow.get();
    c.cfg_parent_child = v.cfg_parent_child.get();
    c.cfg_show_title = v.cfg_show_title.get();
    c.cfg_show_baseline = v.cfg_show_baseline.get();
    c.cfg_show_dates = v.cfg_show_dates.get();
    c.cfg_font_size = s(v.cfg_font_size);
    c.cfg_bar_height = s(v.cfg_bar_height);
    c.cfg_font_color = s(v.cfg_font_color);
    c.cfg_enable_dependencies = v.cfg_enable_dependencies.get();
    c.cfg_baseline_overlap_pct = s(v.cfg_baseline_overlap_pct);
    c.cfg_enable_critical_path = v.cfg_enable_critical_path.get();
    return c;
}

appcore::UiConfigValues ui_config_values(const WindowVariables& v) {
    appcore::UiConfigValues ui;
    // Goes through config_tab_values, so a field added there reaches the generation's values as
    // well.
    ui.config = config_tab_values(v);
    ui.legend_enabled = v.legend_enabled.get();
    ui.legend_label = v.legend_label.get().toStdString();
    ui.legend_placement = v.legend_placement.get().toStdString();
    return ui;
}

}  // namespace velvane::app
