#pragma once

#include "appcore/ui_config.h"
#include "template/config_tab_values.h"

#include <QObject>
#include <QString>

#include <vector>

class QAbstractButton;
class QComboBox;
class QLineEdit;

// The window's bound variables: the values the tabs show and edit. Each lives on the UI
// thread; reading gives the current value, and every write, by the user through a bound
// widget or by code, notifies (`written`), also when the value does not change.
namespace velvane::app {

class WindowVariable : public QObject {
    Q_OBJECT
public:
    enum class Kind { Text, Boolean };

    const QString& name() const { return name_; }
    virtual Kind kind() const = 0;
    // The value as text: a text as it stands, a boolean as "True" or "False".
    virtual QString text_form() const = 0;

signals:
    // After every write.
    void written();

protected:
    explicit WindowVariable(QString name) : name_(std::move(name)) {}

private:
    QString name_;
};

class TextVariable final : public WindowVariable {
public:
    TextVariable(QString name, QString initial) : WindowVariable(std::move(name)), value_(std::move(initial)) {}
    Kind kind() const override { return Kind::Text; }
    QString text_form() const override { return value_; }
    const QString& get() const { return value_; }
    void set(const QString& value);

private:
    QString value_;
};

class BoolVariable final : public WindowVariable {
public:
    BoolVariable(QString name, bool initial) : WindowVariable(std::move(name)), value_(initial) {}
    Kind kind() const override { return Kind::Boolean; }
    QString text_form() const override { return value_ ? QStringLiteral("True") : QStringLiteral("False"); }
    bool get() const { return value_; }
    void set(bool value);

private:
    bool value_;
};

// Two-way bindings: the widget shows the variable's value from now on, and the user's
// changes are written to the variable at once. The binding ends with the widget.
void bind(TextVariable& var, QLineEdit* edit);
// A path field: shows the variable's path as `shown_path` does (the system's
// separators); what the user types is written back through `read_path`.
void bind_path(TextVariable& var, QLineEdit* edit);
void bind(BoolVariable& var, QAbstractButton* check);
// An editable or fixed choice list: the current text is the variable's value; a value
// not in a fixed list shows no selection.
void bind(TextVariable& var, QComboBox* combo);

// Every variable of the window, made with its default. The members stand in the order
// the window creates them.
struct WindowVariables {
    // Main tab
    TextVariable excel_path{"excel_path", ""};
    TextVariable view_mode{"view_mode", "monthly"};
    BoolVariable auto_paginate{"auto_paginate", true};
    TextVariable sheet_filter{"sheet_filter", "All sheets"};
    // Main tab, risks-and-issues group (shown only when that component is present)
    BoolVariable child_ri_tagging{"child_ri_tagging", false};
    BoolVariable child_stoplights{"child_stoplights", false};
    BoolVariable include_risks{"include_risks", false};
    BoolVariable group_by_swimlane{"group_by_swimlane", false};
    // Configuration tab
    BoolVariable cfg_stoplights{"cfg_stoplights", false};
    BoolVariable cfg_enable_dependencies{"cfg_enable_dependencies", true};
    BoolVariable cfg_enable_critical_path{"cfg_enable_critical_path", true};
    TextVariable cfg_baseline_overlap_pct{"cfg_baseline_overlap_pct", "50"};
    TextVariable cfg_date_override{"cfg_date_override", "No"};
    BoolVariable cfg_status_glow{"cfg_status_glow", false};
    BoolVariable cfg_parent_child{"cfg_parent_child", true};
    BoolVariable cfg_show_title{"cfg_show_title", true};
    BoolVariable cfg_show_baseline{"cfg_show_baseline", false};
    BoolVariable cfg_show_dates{"cfg_show_dates", false};
    TextVariable cfg_font_size{"cfg_font_size", "9"};
    TextVariable cfg_bar_height{"cfg_bar_height", "10"};
    TextVariable cfg_font_color{"cfg_font_color", "White"};
    TextVariable cfg_asof_date{"cfg_asof_date", ""};
    TextVariable cfg_override_start{"cfg_override_start", ""};
    TextVariable cfg_override_end{"cfg_override_end", ""};
    // MS Project tab
    TextVariable msp_flag_field{"msp_flag_field", "Text1"};
    TextVariable msp_swimlane_field{"msp_swimlane_field", "Text2"};
    TextVariable msp_name_field{"msp_name_field", "Text3"};
    BoolVariable msp_include_deps{"msp_include_deps", true};
    BoolVariable msp_remap_deps{"msp_remap_deps", false};
    BoolVariable msp_dates_only{"msp_dates_only", false};
    TextVariable msp_source{"msp_source", "xml"};
    TextVariable msp_mode{"msp_mode", "create"};
    TextVariable msp_input_mode{"msp_input_mode", "tagged"};
    TextVariable msp_roadmap_name{"msp_roadmap_name", ""};
    BoolVariable msp_gen_after{"msp_gen_after", false};
    TextVariable msp_gen_view_mode{"msp_gen_view_mode", "monthly"};
    BoolVariable msp_push_config{"msp_push_config", false};
    // Main tab, legend
    BoolVariable legend_enabled{"legend_enabled", false};
    TextVariable legend_label{"legend_label", "General"};
    TextVariable legend_placement{"legend_placement", "first"};
    // MS Project tab, files
    TextVariable msp_mpp_path{"msp_mpp_path", ""};
    TextVariable msp_xml_path{"msp_xml_path", ""};
    TextVariable msp_out_path{"msp_out_path", ""};
    TextVariable msp_upd_path{"msp_upd_path", ""};

    // All of them, in the order above.
    std::vector<WindowVariable*> all();
};

// The Configuration tab's sixteen values as the variables hold them now.
tmpl::ConfigTabValues config_tab_values(const WindowVariables& v);

// The values a generation lays over the workbook's Config as the variables hold them
// now: the Configuration tab's sixteen and the Main tab's legend choices.
appcore::UiConfigValues ui_config_values(const WindowVariables& v);

}  // namespace velvane::app
