/*
 * Checks that the window's variables and the widgets bound to them stay in step. A write from code
 * goes through set(), raises written and reaches the bound widget; a user's edit goes the other
 * way, from the widget's signal into the variable. File paths take the same two-way route with a
 * conversion of separators in between, first on a bare field and then through the tabs of a
 * RoadmapApp. The tests that create widgets call test::qt_app() first, since Qt widgets need an
 * application object.
 */
#include "app/window_variables.h"

#include "app/main_tab.h"
#include "app/ms_project_tab.h"
#include "app/roadmap_app.h"
#include "app/text_conversions.h"
#include "app_test_support.h"
#include "tab_probe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace velvane::app {
namespace window_variables_test {

using Kind = WindowVariable::Kind;

// The table is compared by position, so it fixes the order of WindowVariables::all() as well as
// the names, kinds and defaults. A variable added, removed or moved needs the same change here.
TEST(WindowVariables, MadeWithTheirDefaultsInOrder) {
    const struct {
        const char* name;
        Kind kind;
        const char* value;  // text form
    } expected[] = {
        {"excel_path", Kind::Text, ""},
        {"view_mode", Kind::Text, "monthly"},
        {"auto_paginate", Kind::Boolean, "True"},
        {"sheet_filter", Kind::Text, "All sheets"},
        {"child_ri_tagging", Kind::Boolean, "False"},
        {"child_stoplights", Kind::Boolean, "False"},
        {"include_risks", Kind::Boolean, "False"},
        {"group_by_swimlane", Kind::Boolean, "False"},
        {"cfg_stoplights", Kind::Boolean, "False"},
        {"cfg_enable_dependencies", Kind::Boolean, "True"},
        {"cfg_enable_critical_path", Kind::Boolean, "True"},
        {"cfg_baseline_overlap_pct", Kind::Text, "50"},
        {"cfg_date_override", Kind::Text, "No"},
        {"cfg_status_glow", Kind::Boolean, "False"},
        {"cfg_parent_child", Kind::Boolean, "True"},
        {"cfg_show_title", Kind::Boolean, "True"},
        {"cfg_show_baseline", Kind::Boolean, "False"},
        {"cfg_show_dates", Kind::Boolean, "False"},
        {"cfg_font_size", Kind::Text, "9"},
        {"cfg_bar_height", Kind::Text, "10"},
        {"cfg_font_color", Kind::Text, "White"},
        {"cfg_asof_date", Kind::Text, ""},
        {"cfg_override_start", Kind::Text, ""},
        {"cfg_override_end", Kind::Text, ""},
        {"msp_flag_field", Kind::Text, "Text1"},
        {"msp_swimlane_field", Kind::Text, "Text2"},
        {"msp_name_field", Kind::Text, "Text3"},
        {"msp_include_deps", Kind::Boolean, "True"},
        {"msp_remap_deps", Kind::Boolean, "False"},
        {"msp_dates_only", Kind::Boolean, "False"},
        {"msp_source", Kind::Text, "xml"},
        {"msp_mode", Kind::Text, "create"},
        {"msp_input_mode", Kind::Text, "tagged"},
        {"msp_roadmap_name", Kind::Text, ""},
        {"msp_gen_after", Kind::Boolean, "False"},
        {"msp_gen_view_mode", Kind::Text, "monthly"},
        {"msp_push_config", Kind::Boolean, "False"},
        {"legend_enabled", Kind::Boolean, "False"},
        {"legend_label", Kind::Text, "General"},
        {"legend_placement", Kind::Text, "first"},
        {"msp_mpp_path", Kind::Text, ""},
        {"msp_xml_path", Kind::Text, ""},
        {"msp_out_path", Kind::Text, ""},
        {"msp_upd_path", Kind::Text, ""},
    };
    WindowVariables vars;
    const auto all = vars.all();
    // The loop below uses one index for both lists, so a difference in length has to stop the test
    // before the table is read past its end.
    ASSERT_EQ(all.size(), std::size(expected));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i]->name().toStdString(), expected[i].name) << "position " << i;
        EXPECT_EQ(all[i]->kind(), expected[i].kind) << expected[i].name;
        // text_form() gives both kinds as a string, which lets one column hold the defaults: a
        // Boolean compares as "True" or "False".
        EXPECT_EQ(all[i]->text_form().toStdString(), expected[i].value) << expected[i].name;
    }
}

TEST(WindowVariables, EveryWriteNotifiesEvenOfTheSameValue) {
    WindowVariables vars;
    QSignalSpy text_writes(&vars.view_mode, &WindowVariable::written);
    QSignalSpy bool_writes(&vars.auto_paginate, &WindowVariable::written);
    // view_mode already holds "monthly" by default, so this write changes nothing and still
    // counts: monthly, weekly, weekly makes 3. Likewise two writes of true over a default of true
    // make 2.
    vars.view_mode.set("monthly");
    vars.view_mode.set("weekly");
    vars.view_mode.set("weekly");
    vars.auto_paginate.set(true);
    vars.auto_paginate.set(true);
    EXPECT_EQ(text_writes.count(), 3);
    EXPECT_EQ(bool_writes.count(), 2);
    EXPECT_EQ(vars.view_mode.get(), "weekly");
}

TEST(WindowVariables, BoundWidgetsShowAndWriteBack) {
    test::qt_app();
    WindowVariables vars;

    auto edit = std::make_unique<QLineEdit>();
    vars.legend_label.set("Key");
    bind(vars.legend_label, edit.get());
    EXPECT_EQ(edit->text(), "Key") << "shows the value when bound";
    vars.legend_label.set("Legend");
    EXPECT_EQ(edit->text(), "Legend") << "follows code writes";
    // The spy starts after the two set() calls above, so the count of 1 below belongs to the
    // user's edit alone. A binding that wrote the variable twice for one edit would raise it to 2.
    QSignalSpy label_writes(&vars.legend_label, &WindowVariable::written);
    edit->setFocus();
    // QLineEdit emits textEdited for typing but not for setText(), so the test emits it by hand.
    // The field still reads "Legend" at this moment, so "Typed" has to come from the signal's
    // argument.
    emit edit->textEdited("Typed");
    EXPECT_EQ(vars.legend_label.get(), "Typed") << "the user's edit is written at once";
    EXPECT_EQ(label_writes.count(), 1);

    auto check = std::make_unique<QCheckBox>();
    bind(vars.legend_enabled, check.get());
    EXPECT_FALSE(check->isChecked());
    check->click();
    EXPECT_TRUE(vars.legend_enabled.get());
    vars.legend_enabled.set(false);
    EXPECT_FALSE(check->isChecked());

    auto combo = std::make_unique<QComboBox>();
    // The items go in before the binding, so that the variable's default, "All sheets", has an
    // entry to select.
    combo->addItems({"All sheets", "Plan", "Risks"});
    bind(vars.sheet_filter, combo.get());
    EXPECT_EQ(combo->currentText(), "All sheets");
    vars.sheet_filter.set("Risks");
    EXPECT_EQ(combo->currentIndex(), 2);
    vars.sheet_filter.set("Gone");
    EXPECT_EQ(combo->currentIndex(), -1) << "a value not in a fixed list selects nothing";
    // Stands for the user picking an entry. The combo has no selection at this point, so the
    // variable must take the text the signal carries, not the combo's current text.
    emit combo->textActivated("Plan");
    EXPECT_EQ(vars.sheet_filter.get(), "Plan");

    // The binding ends with the widget.
    edit.reset();
    check.reset();
    combo.reset();
    // These three writes carry no expectation: they pass when none of them reaches a destroyed
    // widget.
    vars.legend_label.set("After");
    vars.legend_enabled.set(true);
    vars.sheet_filter.set("Plan");
}

// A path shows as the system writes it ("\\" on Windows, as it is elsewhere) in the
// path fields and the results card, and a field's text reads back in either form.
TEST(PathFields, ShowTheSystemsSeparatorsAndReadEitherBack) {
    test::qt_app();
#ifdef _WIN32
    constexpr bool windows = true;
#else
    constexpr bool windows = false;
#endif
    // The rows are a plain drive path, one that mixes both separators, and a network path whose
    // two leading slashes must both turn.
    const struct {
        const char* path;
        const char* on_windows;  // as shown there
    } rows[] = {
        {"C:/Plans/Q3 plan.xlsx", "C:\\Plans\\Q3 plan.xlsx"},
        {"C:\\Plans/mixed.xml", "C:\\Plans\\mixed.xml"},
        {"//server/share/plan.xml", "\\\\server\\share\\plan.xml"},
    };
    for (const auto& row : rows) {
        const QString path = QString::fromUtf8(row.path);
        // Off Windows the path is expected unchanged, backslashes included, because a backslash is
        // an ordinary file name character there.
        const QString shown = windows ? QString::fromUtf8(row.on_windows) : path;
        EXPECT_EQ(shown_path(path).toStdString(), shown.toStdString()) << row.path;
        EXPECT_EQ(shown_path(path), QDir::toNativeSeparators(path)) << row.path;

        TextVariable var("path", "");
        QLineEdit edit;
        bind_path(var, &edit);
        var.set(path);
        EXPECT_EQ(edit.text().toStdString(), shown.toStdString()) << row.path << ": the field";
        // setText() fills the field without emitting textEdited, so the signal is sent separately.
        // On Windows C:\Plans\mixed.xml then reads back as C:/Plans/mixed.xml: the variable holds
        // forward slashes even though the row began with a mixture.
        edit.setText(shown);
        emit edit.textEdited(shown);
        EXPECT_EQ(var.get(), QDir::fromNativeSeparators(shown)) << row.path << ": read back";
        EXPECT_EQ(shown_path(var.get()), shown) << row.path;

        test::TestAppContext ctx;
        RoadmapApp app(ctx.context);
        // The file dialog's answer is queued before browse() asks for it, and once more for the
        // second tab.
        ctx.ui.file_answers.push_back(std::filesystem::path(row.path));
        app.main_tab()->browse();
        EXPECT_EQ(probe(*app.main_tab()).file_entry->text().toStdString(), shown.toStdString()) << row.path << ": Main";
        ctx.ui.file_answers.push_back(std::filesystem::path(row.path));
        app.ms_project_tab()->browse_source();
        EXPECT_EQ(probe(*app.ms_project_tab()).msp_src_entry->text().toStdString(), shown.toStdString())
            << row.path << ": MS Project";
        // An empty summary is enough here, since the header alone is checked; contains() leaves
        // the wording around the path free.
        app.ms_project_tab()->show_summary({}, msproject::ImportMode::Create, path);
        EXPECT_TRUE(probe(*app.ms_project_tab()).msp_card_header->text().contains(shown)) << row.path << ": the card";
    }
}

}  // namespace window_variables_test
}  // namespace velvane::app
