#include "app/ms_project_tab.h"

#include "app/roadmap_app.h"
#include "app/text_conversions.h"
#include "app_test_support.h"
#include "tab_probe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStringList>
#include <QStyleOption>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>

namespace velvane::app {
namespace ms_project_tab_test {

using msproject::ImportOptions;
using msproject::ImportReport;
using msproject::ImportStats;
using test::TestAppContext;

// The widgets shown in a container's layout, top to bottom.
std::vector<QWidget*> shown_in(QWidget* container) {
    std::vector<QWidget*> shown;
    QLayout* layout = container->layout();
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* w = layout->itemAt(i)->widget();
        // An item that is a spacer or a nested layout has no widget and is passed over. The test
        // is isHidden and not isVisible because isVisible is also false while the window itself
        // has not been shown, which is the case in many of these tests.
        if (w != nullptr && !w->isHidden()) shown.push_back(w);
    }
    return shown;
}

// The index counts shown widgets only, so a hidden neighbour takes up no place. A widget that is
// hidden or not in the layout gives -1.
int place_of(QWidget* container, QWidget* widget) {
    const auto shown = shown_in(container);
    const auto it = std::find(shown.begin(), shown.end(), widget);
    return it == shown.end() ? -1 : static_cast<int>(it - shown.begin());
}

// Makes a real one-character file, because restoring a saved source path drops one that no longer
// exists. The stream is a temporary, so the file is written and closed before the path is
// returned.
std::string path_in(const TestAppContext& ctx, const std::string& name) {
    const auto path = ctx.dir / name;
    std::ofstream(path) << "x";
    return path.string();
}

QString q(const std::string& text) { return QString::fromStdString(text); }

using Stored = std::vector<std::pair<std::string, std::string>>;

// One window under test with its MS Project tab, built over the given saved settings.
struct TabUnderTest {
    // Members are initialised in the order they are declared, whatever the order here: the
    // context, then the saved settings, then the app that restores from them. Moving saved below
    // app would build the tab before its settings exist, and the restore tests would see defaults.
    explicit TabUnderTest(const Stored& stored = {})
        : saved(save(ctx, stored)), app(ctx.context), tab(*app.ms_project_tab()), v(app.vars) {}
    // Returns a value only so that it can run as the initialiser of a member, ahead of app. With
    // nothing to store it leaves the settings untouched, which is the "nothing stored" start.
    static bool save(TestAppContext& ctx, const Stored& stored) {
        SettingValues values;
        for (const auto& [name, text] : stored) values.emplace_back(name, text);
        if (!values.empty()) ctx.settings.save_values(values);
        return true;
    }
    // Declared first and so destroyed last: the app is built over this context and has to be gone
    // before it. The two references at the end point into app and are valid as long as it is.
    TestAppContext ctx;
    bool saved;
    RoadmapApp app;
    MsProjectTab& tab;
    WindowVariables& v;
};

// Checks the state a user meets with nothing saved, then the link between the view box and its
// variable in both directions.
TEST(MsProjectTab, BuiltWithTheDefaults) {
    TabUnderTest t;
    MsProjectTab& tab = t.tab;
    // Stops the test here if the count is wrong, since a field box is read by index further down.
    ASSERT_EQ(probe(tab).field_map_widgets.size(), 3u);
    for (QComboBox* box : probe(tab).field_map_widgets) {
        ASSERT_EQ(box->count(), 30);
        EXPECT_EQ(box->itemText(0), "Text1");
        EXPECT_EQ(box->itemText(29), "Text30");
        EXPECT_FALSE(box->isEditable()) << "a field can be picked, not typed";
        EXPECT_TRUE(box->isEnabled());
    }
    EXPECT_EQ(probe(tab).field_map_widgets[1]->currentText(), "Text2");
    EXPECT_EQ(probe(tab).msp_gen_view_combo->currentText(), "Monthly");
    EXPECT_FALSE(probe(tab).msp_gen_view_combo->isEnabled());
    EXPECT_TRUE(probe(tab).msp_status_lbl->text().isEmpty());
    EXPECT_TRUE(probe(tab).msp_results_card->isHidden());
    EXPECT_TRUE(probe(tab).msp_summary_card->isHidden());
    for (QLabel* count : {probe(tab).msp_stat_updated, probe(tab).msp_stat_new, probe(tab).msp_stat_removed, probe(tab).msp_stat_deleted,
                          probe(tab).msp_stat_inactive, probe(tab).msp_stat_skipped}) {
        EXPECT_EQ(count->text(), "0");
    }
    EXPECT_TRUE(probe(tab).msp_cb_include_deps->isChecked() && probe(tab).msp_cb_include_deps->isEnabled());
    EXPECT_FALSE(probe(tab).msp_cb_remap->isEnabled());
    EXPECT_FALSE(probe(tab).msp_cb_dates->isEnabled());
    // The roadmap-name row is closed by shrinking it to one pixel, not by hiding it, so its height
    // is what tells whether it is open.
    EXPECT_EQ(probe(tab).msp_roadmap_name_frame->height(), 1);
    EXPECT_EQ(probe(tab).msp_file_label->text(), "Template File");
    EXPECT_EQ(shown_in(probe(tab).active_sub), (std::vector<QWidget*>{probe(tab).msp_rb_tagged, probe(tab).msp_rb_sel_create}));
    // The input modes are listed even when the source is a file, but they are disabled because
    // they apply to the running project.
    EXPECT_FALSE(probe(tab).msp_rb_tagged->isEnabled());
    EXPECT_TRUE(probe(tab).msp_src_browse_btn->isEnabled());
    EXPECT_TRUE(probe(tab).msp_active_note->isHidden());
    EXPECT_TRUE(probe(tab).msp_run_btn->isEnabled());

    // The view box shows the capitalised name and writes the lower-case key.
    t.v.msp_gen_after.set(true);
    EXPECT_TRUE(probe(tab).msp_gen_view_combo->isEnabled());
    probe(tab).msp_gen_view_combo->setCurrentIndex(1);
    // Qt sends activated for a user's pick and not for setCurrentIndex, so the test has to send it
    // by hand. Without it the box would show the new view while the variable kept the old one.
    emit probe(tab).msp_gen_view_combo->activated(1);
    EXPECT_EQ(t.v.msp_gen_view_mode.get(), "weekly");
    t.v.msp_gen_after.set(false);
    EXPECT_FALSE(probe(tab).msp_gen_view_combo->isEnabled());
    EXPECT_EQ(t.v.msp_gen_view_mode.get(), "weekly") << "unticking keeps the view";
}

TEST(MsProjectTab, TagFieldMovesTheOtherTwoOnEveryWrite) {
    TabUnderTest t;
    // The swimlane field is the tag field plus one and the name field plus two, both held at
    // Text30. Text28 gives 29 and 30, Text29 gives 30 and then 31 held at 30, and Text30 gives 30
    // twice.
    const struct {
        const char* flag;
        const char* swimlane;
        const char* name;
    } cases[] = {{"Text1", "Text2", "Text3"}, {"Text28", "Text29", "Text30"}, {"Text29", "Text30", "Text30"},
                 {"Text30", "Text30", "Text30"}};
    for (const auto& c : cases) {
        t.v.msp_flag_field.set(c.flag);
        EXPECT_EQ(t.v.msp_swimlane_field.get(), c.swimlane) << c.flag;
        EXPECT_EQ(t.v.msp_name_field.get(), c.name) << c.flag;
        EXPECT_EQ(probe(t.tab).field_map_widgets[2]->currentText(), c.name) << c.flag;
    }
    // A field picked by hand stays until the tag field is written again, even unchanged.
    probe(t.tab).field_map_widgets[1]->setCurrentIndex(8);
    // As with activated, textActivated comes only from a user's pick, so it is sent by hand to
    // carry the choice into the variable.
    emit probe(t.tab).field_map_widgets[1]->textActivated("Text9");
    EXPECT_EQ(t.v.msp_swimlane_field.get(), "Text9");
    // The last case of the loop already left the tag field at Text30, so this write changes
    // nothing in value. The swimlane still goes from Text9 back to Text30, which shows that the
    // rule runs on the write and not on a change.
    t.v.msp_flag_field.set("Text30");
    EXPECT_EQ(t.v.msp_swimlane_field.get(), "Text30");
}

// One long walk through the states, each step starting from what the step before left. Inserting
// or reordering a write changes what the later checks start from.
TEST(MsProjectTab, RulesFollowSourceActionAndInputMode) {
    TabUnderTest t;
    MsProjectTab& tab = t.tab;
    WindowVariables& v = t.v;

    // The source and the action are written before the input mode, because the update input modes
    // hold only for the running project with the update action.
    v.msp_source.set("active");
    v.msp_mode.set("update");
    EXPECT_FALSE(probe(tab).msp_cb_include_deps->isEnabled());
    EXPECT_TRUE(probe(tab).msp_cb_include_deps->isChecked()) << "disabled, still ticked";
    EXPECT_EQ(shown_in(probe(tab).active_sub),
              (std::vector<QWidget*>{probe(tab).msp_rb_tagged, probe(tab).msp_rb_sel_update, probe(tab).msp_rb_sel_add}));
    v.msp_input_mode.set("sel_update");
    // Choosing sel_update ticks dates-only by itself and locks the box, so the user can't untick
    // it in this mode.
    EXPECT_TRUE(v.msp_dates_only.get());
    EXPECT_FALSE(probe(tab).msp_cb_dates->isEnabled());
    EXPECT_EQ(probe(tab).msp_sel_note->text().toStdString(), appcore::kSelUpdateNote);
    // Places count from 0, so the three radio buttons take 0 to 2 and the note comes at 3.
    EXPECT_EQ(place_of(probe(tab).active_sub, probe(tab).msp_sel_note), 3) << "the note under the input modes";
    for (QComboBox* box : probe(tab).field_map_widgets) EXPECT_FALSE(box->isEnabled());
    v.msp_input_mode.set("sel_add");
    EXPECT_TRUE(probe(tab).msp_cb_dates->isEnabled());
    // The tick that sel_update forced stays after the switch to sel_add; only the lock on the box
    // is lifted.
    EXPECT_TRUE(probe(tab).msp_cb_dates->isChecked());
    EXPECT_EQ(probe(tab).msp_sel_note->text().toStdString(), appcore::kSelAddNote);

    // Back to create: the input mode falls back to tagged.
    v.msp_mode.set("create");
    // sel_add has no meaning for a new template, so changing the action also rewrites the input
    // mode, and that in turn hides the note and frees the field boxes.
    EXPECT_EQ(v.msp_input_mode.get(), "tagged");
    EXPECT_TRUE(probe(tab).msp_sel_note->isHidden());
    EXPECT_FALSE(probe(tab).msp_cb_remap->isEnabled());
    EXPECT_FALSE(probe(tab).msp_cb_dates->isEnabled());
    EXPECT_TRUE(probe(tab).msp_cb_include_deps->isEnabled());
    for (QComboBox* box : probe(tab).field_map_widgets) EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(shown_in(probe(tab).active_sub), (std::vector<QWidget*>{probe(tab).msp_rb_tagged, probe(tab).msp_rb_sel_create}));

    // The roadmap-name row opens only for a new template from the selection.
    v.msp_input_mode.set("selection");
    // Open is 36 pixels high, against 1 when closed. The entry is enabled and disabled together
    // with the row, so a closed row can't take typing.
    EXPECT_EQ(probe(tab).msp_roadmap_name_frame->height(), 36);
    EXPECT_TRUE(probe(tab).msp_roadmap_name_entry->isEnabled());
    EXPECT_FALSE(probe(tab).msp_rn_label->isHidden());
    v.msp_roadmap_name.set("Alpha");
    v.msp_mode.set("update");
    // selection belongs to create as sel_add belongs to update, so the fallback to tagged works in
    // this direction as well.
    EXPECT_EQ(v.msp_input_mode.get(), "tagged");
    EXPECT_EQ(probe(tab).msp_roadmap_name_frame->height(), 1);
    EXPECT_FALSE(probe(tab).msp_roadmap_name_entry->isEnabled());
    EXPECT_EQ(probe(tab).msp_roadmap_name_entry->text(), "Alpha") << "the typed name is kept";

    // Leaving the running project for a file.
    v.msp_input_mode.set("sel_add");
    // The action is still update here, so the source alone makes sel_add invalid and brings the
    // input mode back to tagged.
    v.msp_source.set("mpp");
    EXPECT_EQ(v.msp_input_mode.get(), "tagged");
    EXPECT_FALSE(probe(tab).msp_rb_tagged->isEnabled());
    EXPECT_FALSE(probe(tab).msp_rb_sel_add->isEnabled());
    EXPECT_TRUE(probe(tab).msp_active_note->isHidden());
    EXPECT_TRUE(probe(tab).msp_sel_note->isHidden());
    // No path has been chosen in this test, so the entry has to be empty, and the text shown while
    // reading from the running project must be gone too.
    EXPECT_TRUE(probe(tab).msp_src_entry->text().isEmpty());
    EXPECT_TRUE(probe(tab).msp_src_entry->placeholderText().isEmpty());

    // Writing the action unchanged runs its listeners again.
    probe(tab).msp_cb_include_deps->setEnabled(true);
    // The action is already update, and the box was enabled by hand just before to break the
    // state. It can be disabled again only if a write of the same value still runs the rules.
    v.msp_mode.set("update");
    EXPECT_FALSE(probe(tab).msp_cb_include_deps->isEnabled());
}

TEST(MsProjectTab, EachSourceAndActionShowsItsOwnPath) {
    TabUnderTest t;
    MsProjectTab& tab = t.tab;
    WindowVariables& v = t.v;
    // Four different paths, so an entry that picks the wrong variable shows a wrong text instead
    // of passing by chance.
    v.msp_xml_path.set("/p/plan.xml");
    v.msp_mpp_path.set("/p/plan.mpp");
    v.msp_out_path.set("/t/new.xlsx");
    v.msp_upd_path.set("/t/old.xlsx");
    // The steps run in one window, so each must also undo the one before. The running project is
    // placed between two file sources: its placeholder has to replace a path on entry and be
    // cleared on leaving.
    const struct {
        const char* source;
        const char* mode;
        const char* source_entry;
        const char* placeholder;
        const char* template_entry;
    } steps[] = {
        {"mpp", "create", "/p/plan.mpp", "", "/t/new.xlsx"},
        {"xml", "update", "/p/plan.xml", "", "/t/old.xlsx"},
        {"active", "update", "", "Reading from active MS Project\u2026", "/t/old.xlsx"},
        {"xml", "create", "/p/plan.xml", "", "/t/new.xlsx"},
    };
    for (const auto& s : steps) {
        v.msp_source.set(s.source);
        v.msp_mode.set(s.mode);
        EXPECT_EQ(probe(tab).msp_src_entry->text(), shown_path(s.source_entry)) << s.source;
        EXPECT_EQ(probe(tab).msp_src_entry->placeholderText(), QString::fromUtf8(s.placeholder)) << s.source;
        EXPECT_EQ(probe(tab).msp_out_entry->text(), shown_path(s.template_entry)) << s.mode;
        // The path can be changed through the browse button but not typed, whichever source is
        // chosen.
        EXPECT_FALSE(probe(tab).msp_src_entry->isEnabled()) << "display only";
    }
}

// Every choice shows its whole label in the tab's column: a label longer than the column
// wraps under itself instead of being cut at the edge, and one that fits keeps one line.
// Which labels wrap depends on the face the machine gives the window, so the test asks the
// font's own measures rather than assuming one.
TEST(MsProjectTab, EveryChoiceShowsItsWholeLabel) {
#ifdef _WIN32
    GTEST_SKIP() << "Qt's offscreen platform under Wine measures text wider than the window's face does; "
                    "the labels' fit on Windows is looked at on the screenshots of the Windows platform";
#endif
    TabUnderTest t;
    // The tab must be the current page of a shown window, otherwise its buttons are not visible
    // and the loops below would skip them.
    t.app.tabs->setCurrentWidget(&t.tab);
    t.app.show();
    // Checks one shown choice; true when its label takes more than one line.
    const auto check = [&t](QAbstractButton* button, const std::string& what) {
        QStyleOptionButton option;
        // The style is asked for the contents rectangle of this very button, which leaves out the
        // indicator. Measuring against the full button width would let a label that runs too far
        // pass.
        option.initFrom(button);
        option.rect = button->rect();
        const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
        const QRect room = button->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
        QString shown = button->text();
        shown.replace(QStringLiteral("&&"), QStringLiteral("&"));  // "&&" shows one "&"
        const QFontMetrics metrics = button->fontMetrics();
        // The rectangle has the real width and a height that sets no limit in practice, so the
        // result is the height the wrapped text needs. A single word wider than the room makes the
        // result wider than the room, which the width check catches.
        const QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), 10000), Qt::TextWordWrap, shown);
        EXPECT_LE(needed.height(), button->height()) << what << " is cut";
        EXPECT_LE(needed.width(), room.width()) << what << " is cut";
        // The button's right edge is turned into the tab's coordinates, since a button can hold
        // its label and still stick out of the tab.
        EXPECT_LE(button->mapTo(&t.tab, QPoint(button->width(), 0)).x(), t.tab.width()) << what;
        // Check boxes are tested for fit only; the growing height below is a rule of the radio
        // buttons.
        if (!radio) return false;
        // A choice grows past one line's height exactly when its label needs more than one.
        const bool wraps = needed.height() > metrics.lineSpacing() * 3 / 2;
        // At the greatest width a widget can have, nothing wraps, so this is the button's height
        // for one line. The limit for wrapping is one and a half line spacings: at a spacing of 16
        // it is 24, above one line of about 16 and below two of about 32.
        const int one_line = button->heightForWidth(QWIDGETSIZE_MAX);
        EXPECT_EQ(button->height() > one_line, wraps)
            << what << " is " << button->height() << " px high, " << one_line << " on one line, its label "
            << metrics.horizontalAdvance(shown) << " px wide in " << room.width() << " px of room";
        return wraps;
    };
    // The layout has given every shown choice the height its width calls for (it does so
    // on events of its own, later under load).
    const auto laid_out = [&t] {
        // Hidden buttons are left out because the layout gives them no new height, and waiting on
        // them could run into the timeout.
        for (QRadioButton* button : t.tab.findChildren<QRadioButton*>()) {
            if (button->isVisible() && button->height() != button->heightForWidth(button->width())) return false;
        }
        return true;
    };
    for (const char* input : {"tagged", "sel_update", "sel_add"}) {
        // The action and source come first in each round, since an update input mode written
        // without them falls back to tagged and the round would check the wrong set of buttons.
        t.v.msp_mode.set("update");
        t.v.msp_source.set("active");
        t.v.msp_input_mode.set(input);
        ASSERT_TRUE(QTest::qWaitFor(laid_out, 10000)) << input << ": the choices never took their heights";
        int checked = 0;
        for (QAbstractButton* button : t.tab.findChildren<QAbstractButton*>()) {
            // Push buttons and hidden choices are passed over; what is left is the radio buttons
            // and check boxes the user can see.
            if (!button->isVisible() || !(qobject_cast<QRadioButton*>(button) || qobject_cast<QCheckBox*>(button))) continue;
            ++checked;
            check(button, input + std::string(": \"") + button->text().toStdString() + "\"");
        }
        // A lower bound on the count keeps the loop from passing with nothing checked, for example
        // if the tab was never shown.
        EXPECT_GE(checked, 8) << input;
    }
    // A label far longer than the column, whatever the face, wraps and is shown whole.
    QRadioButton* longest = probe(t.tab).msp_rb_sel_add;
    // The copies are joined by spaces so that the text has places to break; wrapping works between
    // words.
    longest->setText(QStringList(3, longest->text()).join(QLatin1Char(' ')));
    ASSERT_TRUE(QTest::qWaitFor(laid_out, 10000)) << "the longer label never took its height";
    EXPECT_TRUE(check(longest, "three times the longest label")) << "it takes more than one line";
}

// Follows two widgets that come and go, the note for the running project and the results card, and
// checks that their order is the order in which they were last shown.
TEST(MsProjectTab, ShownAgainGoesToTheEndOfItsColumn) {
    TabUnderTest t;
    MsProjectTab& tab = t.tab;
    t.v.msp_source.set("active");
    EXPECT_EQ(place_of(probe(tab).body, probe(tab).msp_active_note), place_of(probe(tab).body, probe(tab).msp_run_btn) + 1) << "below Run";

    tab.show_summary({}, msproject::ImportMode::Create, "Plan.xlsx");
    EXPECT_EQ(place_of(probe(tab).body, probe(tab).msp_results_card), place_of(probe(tab).body, probe(tab).msp_active_note) + 1)
        << "the card goes below the note already shown";
    // The same source is written again, which runs the rules again. That must not take the visible
    // note out and put it back, or it would jump below the card.
    t.v.msp_source.set("active");
    EXPECT_LT(place_of(probe(tab).body, probe(tab).msp_active_note), place_of(probe(tab).body, probe(tab).msp_results_card))
        << "a note already shown stays where it is";
    // Going to a file source hides the note, so the next write shows it anew and it lands after
    // the card.
    t.v.msp_source.set("xml");
    t.v.msp_source.set("active");
    EXPECT_EQ(place_of(probe(tab).body, probe(tab).msp_active_note), place_of(probe(tab).body, probe(tab).msp_results_card) + 1)
        << "shown again, it goes to the end";
    // Index 2 within the card, so two shown widgets stand above the summary.
    EXPECT_EQ(place_of(probe(tab).msp_results_card, probe(tab).msp_summary_card), 2) << "below the empty foot line";
}

TEST(MsProjectTab, RestoresSavedChoicesThroughTheRules) {
    struct Case {
        const char* what;
        Stored stored;
        std::function<void(TabUnderTest&)> check;
    };
    // The files sit in a context of their own that outlives the loop, because their paths have to
    // exist before each case builds its window and restores them.
    TestAppContext files;
    const std::string mpp = path_in(files, "plan.mpp"), xml = path_in(files, "plan.xml"),
                      upd = path_in(files, "old.xlsx");
    const Case cases[] = {
        {"nothing stored", {},
         [](TabUnderTest& t) {
             // Compares the whole restored state with a default one, so a setting that gets a
             // value of its own while restoring shows up here without a check for it by name.
             EXPECT_EQ(t.tab.current_state(), appcore::MspTabState{});
             EXPECT_TRUE(probe(t.tab).msp_src_entry->text().isEmpty());
         }},
        {"tag field alone", {{"msp_flag_field", "Text5"}},
         [](TabUnderTest& t) {
             // With only the tag field stored, the other two come from the offset rule: Text5
             // gives Text6 and Text7.
             EXPECT_EQ(t.v.msp_swimlane_field.get(), "Text6");
             EXPECT_EQ(t.v.msp_name_field.get(), "Text7");
         }},
        {"stored fields win over the offset",
         {{"msp_flag_field", "Text29"}, {"msp_swimlane_field", "Text2"}, {"msp_name_field", "Text3"}},
         [](TabUnderTest& t) {
             // By the offset rule Text29 would give Text30 for both others. The stored Text2 and
             // Text3 remain, so they have to be applied after the tag field has run its rule.
             EXPECT_EQ(t.v.msp_flag_field.get(), "Text29");
             EXPECT_EQ(t.v.msp_swimlane_field.get(), "Text2");
             EXPECT_EQ(t.v.msp_name_field.get(), "Text3");
         }},
        {"mpp source shows its path", {{"msp_source", "mpp"}, {"msp_mpp_path", mpp}, {"msp_xml_path", xml}},
         [mpp](TabUnderTest& t) { EXPECT_EQ(probe(t.tab).msp_src_entry->text(), q(mpp)); }},
        {"xml source shows its path", {{"msp_source", "xml"}, {"msp_mpp_path", mpp}, {"msp_xml_path", xml}},
         [xml](TabUnderTest& t) { EXPECT_EQ(probe(t.tab).msp_src_entry->text(), q(xml)); }},
        {"active shows neither, both kept", {{"msp_source", "active"}, {"msp_mpp_path", mpp}, {"msp_xml_path", xml}},
         [mpp, xml](TabUnderTest& t) {
             // The running project has no file to show, but both file paths stay in their
             // variables for when the source is changed back.
             EXPECT_TRUE(probe(t.tab).msp_src_entry->text().isEmpty());
             EXPECT_EQ(t.v.msp_mpp_path.get(), q(mpp));
             EXPECT_EQ(t.v.msp_xml_path.get(), q(xml));
         }},
        {"a deleted path is dropped",
         {{"msp_source", "mpp"}, {"msp_mpp_path", (files.dir / "deleted.mpp").string()}},
         [](TabUnderTest& t) {
             EXPECT_TRUE(t.v.msp_mpp_path.get().isEmpty());
             EXPECT_TRUE(probe(t.tab).msp_src_entry->text().isEmpty());
         }},
        {"update shows the update path",
         {{"msp_mode", "update"}, {"msp_out_path", "/nowhere/new.xlsx"}, {"msp_upd_path", upd}},
         [upd](TabUnderTest& t) {
             EXPECT_EQ(probe(t.tab).msp_out_entry->text(), q(upd));
             EXPECT_EQ(probe(t.tab).msp_file_label->text(), "Update File");
             t.v.msp_mode.set("create");
             // The new-template path leads to a folder that is not there and is still kept, unlike
             // a source path, since it names a file yet to be made.
             EXPECT_EQ(probe(t.tab).msp_out_entry->text(), shown_path("/nowhere/new.xlsx"));
         }},
        {"sel_add kept with active and update",
         {{"msp_mode", "update"}, {"msp_source", "active"}, {"msp_input_mode", "sel_add"}},
         [](TabUnderTest& t) {
             // sel_add survives only if the action and source are already restored when it is
             // written. The next case stores it without the running project and gets tagged.
             EXPECT_EQ(t.v.msp_input_mode.get(), "sel_add");
             EXPECT_FALSE(probe(t.tab).msp_sel_note->isHidden());
         }},
        {"sel_add with xml falls back", {{"msp_mode", "update"}, {"msp_input_mode", "sel_add"}},
         [](TabUnderTest& t) { EXPECT_EQ(t.v.msp_input_mode.get(), "tagged"); }},
        {"sel_update's forced dates-only gives way to the stored option",
         {{"msp_mode", "update"}, {"msp_source", "active"}, {"msp_input_mode", "sel_update"}, {"msp_dates_only", "False"}},
         [](TabUnderTest& t) { EXPECT_FALSE(t.v.msp_dates_only.get()); }},
        {"flags", {{"msp_include_deps", "yes"}, {"msp_gen_after", "yes"}, {"msp_push_config", "TRUE"}},
         [](TabUnderTest& t) {
             // The text yes leaves both flags as they are in a tab with nothing stored,
             // dependencies on and the generate option off. TRUE in capitals is read as true.
             EXPECT_TRUE(t.v.msp_include_deps.get());
             EXPECT_FALSE(t.v.msp_gen_after.get());
             EXPECT_FALSE(probe(t.tab).msp_gen_view_combo->isEnabled());
             EXPECT_TRUE(t.v.msp_push_config.get());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each case, so nothing restored by one can reach the next.
        TabUnderTest t(c.stored);
        c.check(t);
    }
}

// Stands in for the import on the worker thread: records its options, waits for the
// test to open the gate, then plays its script of reports.
class FakeImport {
public:
    // With the gate open the import runs straight through; with it closed the import stays under
    // way until open is called, which lets a test look at the tab in the middle of a run.
    explicit FakeImport(bool gate_open = true) : open_(gate_open) {}
    msproject::ImportFunction function() {
        // The function keeps a pointer to this object, so the object must still exist whenever the
        // function is called.
        return [this](const ImportOptions& options, const ImportReport& report) {
            std::unique_lock lock(mutex_);
            // The options are recorded before the wait, so a test can see that the import has
            // begun and with what while the gate is still closed.
            calls_.push_back(options);
            // Waiting gives the mutex up, so calls and open can get in meanwhile. The condition is
            // checked first, so a gate opened earlier is not missed.
            cv_.wait(lock, [this] { return open_; });
            // The script runs without the lock, so a test can read calls while reports are being
            // sent.
            lock.unlock();
            if (script) script(report);
        };
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }
    std::vector<ImportOptions> calls() {
        // Hands out a copy taken under the lock, since the worker may add to the list while the
        // test reads it.
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Runs on the thread that does the import and is not covered by the mutex, so it has to be set
    // before the run starts. Left empty, the import ends without a report.
    std::function<void(const ImportReport&)> script;

private:
    // Guards open_ and calls_, the two members that the test and the worker both touch.
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_;
    std::vector<ImportOptions> calls_;
};

// Turns each recorded dialog into one line for comparing. A message reads
// "message|warning|title|text", and a file dialog has no kind, as in "open|title|text".
std::vector<std::string> requests(const TestAppContext& ctx) {
    std::vector<std::string> out;
    for (const auto& r : ctx.ui.requests) {
        const char* kind = r.kind == MessageKind::Warning ? "warning" : r.kind == MessageKind::Error ? "error" : "info";
        out.push_back(r.what + "|" + (r.what == "message" ? std::string(kind) + "|" : "") + r.title.toStdString() + "|" +
                      r.text.toStdString());
    }
    return out;
}

TEST(MsProjectTabRun, SavesFirstThenRefusesAtTheFirstFailingCheck) {
    TabUnderTest t;
    FakeImport fake;
    t.app.imports().set_import(fake.function());
    // With the update action and no paths set, both the XML file and the template to update are
    // missing.
    t.v.msp_mode.set("update");
    t.v.msp_flag_field.set("Text4");
    probe(t.tab).msp_status_lbl->setText("earlier");
    QTest::mouseClick(probe(t.tab).msp_run_btn, Qt::LeftButton);

    EXPECT_EQ(requests(t.ctx), std::vector<std::string>{"message|warning|MS Project|Please select a XML file."})
        << "only the first of two failing checks";
    EXPECT_TRUE(fake.calls().empty());
    EXPECT_TRUE(probe(t.tab).msp_run_btn->isEnabled());
    // A refused run leaves the old status text alone; it is cleared only when an import really
    // starts.
    EXPECT_EQ(probe(t.tab).msp_status_lbl->text(), "earlier");
    const LoadedSettings saved = t.ctx.settings.load_values(appcore::msp_setting_names());
    ASSERT_EQ(saved.size(), 15u) << "saved even though refused";
    EXPECT_EQ(*find_setting(saved, "msp_flag_field"), "Text4");
    EXPECT_EQ(*find_setting(saved, "msp_mode"), "update");
    // The input mode is not among the saved values, so the lookup gives a null pointer.
    EXPECT_EQ(find_setting(saved, "msp_input_mode"), nullptr);
}

TEST(MsProjectTabRun, StartsTheImportOnAWorkerAndEnablesRunWhenItEnds) {
    TabUnderTest t;
    // The gate starts closed, so the state during the import can be checked without racing against
    // its end.
    FakeImport fake(false);
    fake.script = [](const ImportReport& report) {
        report.status("Parsing XML\u2026");
        ImportStats stats;
        stats.updated = 3;
        report.summary(stats, msproject::ImportMode::Update, "marked.xlsx");
        report.status("Done  \u2014  1 warning(s)");
    };
    t.app.imports().set_import(fake.function());
    t.tab.set_clock([] { return QDateTime(QDate(2026, 12, 16), QTime(14, 5)); });
    t.v.msp_mode.set("update");
    t.v.msp_xml_path.set("/plans/plan.xml");
    // This has to be a real template, because what is stored in it is what makes the run switch to
    // dates-only. The action is update with an XML source, so no input mode has forced it.
    t.v.msp_upd_path.set(q(test::fixture("msproject/marker_yes.xlsx").string()));
    t.v.cfg_font_size.set("12");
    probe(t.tab).msp_status_lbl->setText("earlier");
    t.tab.run_from_ui();

    EXPECT_EQ(requests(t.ctx),
              std::vector<std::string>{"message|info|Active Selection Template|This template was created with Active "
                                       "Selection.\n\nSwitching to \"Update Dates, % Complete & Critical Only\" "
                                       "automatically."});
    EXPECT_TRUE(probe(t.tab).msp_cb_dates->isChecked()) << "the box shows the switch";
    EXPECT_TRUE(probe(t.tab).msp_status_lbl->text().isEmpty());
    EXPECT_FALSE(probe(t.tab).msp_run_btn->isEnabled()) << "disabled while the import runs";
    // The worker starts in its own time, so its first call is waited for before the options are
    // read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.calls().size() == 1; }, 5000));
    const ImportOptions options = fake.calls()[0];
    EXPECT_TRUE(options.dates_only);
    EXPECT_EQ(options.mode, msproject::ImportMode::Update);
    EXPECT_EQ(options.xml_path, "/plans/plan.xml");
    EXPECT_EQ(options.out_path, test::fixture("msproject/marker_yes.xlsx").string());
    // The font size was typed into a variable of the window's configuration, which shows that a
    // run also passes those values on to the import.
    EXPECT_EQ(options.config_values.cfg_font_size, "12");
    // A second run while this one is under way (Run is disabled, but a call may still
    // come) is refused by the window's import guard: no second import, no second dialog.
    t.tab.run_from_ui();
    // Gives a second import, if one had wrongly begun, the time to be recorded before the count is
    // checked.
    QTest::qWait(50);
    EXPECT_EQ(fake.calls().size(), 1u) << "one import at a time";
    EXPECT_EQ(t.ctx.ui.requests.size(), 1u);

    fake.open();
    // Run is enabled at the end of the import, so once it is, the status texts and the summary
    // sent before have arrived as well. The status line shows the second of the two texts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe(t.tab).msp_run_btn->isEnabled(); }, 5000));
    EXPECT_EQ(probe(t.tab).msp_status_lbl->text(), "Done  \u2014  1 warning(s)") << "posts arrive in order";
    EXPECT_FALSE(probe(t.tab).msp_results_card->isHidden());
    EXPECT_EQ(probe(t.tab).msp_stat_updated->text(), "3");
}

TEST(MsProjectTabRun, SelectionWarningNoStartsNothing) {
    TabUnderTest t;
    FakeImport fake;
    t.app.imports().set_import(fake.function());
    t.v.msp_mode.set("update");
    t.v.msp_source.set("active");
    t.v.msp_input_mode.set("sel_add");
    t.v.msp_upd_path.set("/t/old.xlsx");
    probe(t.tab).msp_status_lbl->setText("earlier");
    // The answer is queued before the run, since the warning is answered from this list while
    // run_from_ui is working.
    t.ctx.ui.yes_no_answers = {false};
    t.tab.run_from_ui();
    ASSERT_EQ(t.ctx.ui.requests.size(), 1u);
    EXPECT_EQ(t.ctx.ui.requests[0].title, "Active Selection Warning");
    EXPECT_TRUE(probe(t.tab).msp_run_btn->isEnabled());
    EXPECT_EQ(probe(t.tab).msp_status_lbl->text(), "earlier");
    // Dates-only is switched on by a yes, so after a no the user's own choice must be unchanged.
    EXPECT_FALSE(t.v.msp_dates_only.get());

    t.ctx.ui.yes_no_answers = {true};
    t.tab.run_from_ui();
    EXPECT_TRUE(t.v.msp_dates_only.get());
    // Run is disabled before run_from_ui returns, so this wait can't be met by the state from
    // before the run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe(t.tab).msp_run_btn->isEnabled(); }, 5000));
    // One call in total covers both runs: the refused one added none.
    ASSERT_EQ(fake.calls().size(), 1u);
    EXPECT_TRUE(fake.calls()[0].dates_only);
}

// A box at the end of an import ("Template Created", its warnings, its failure) that
// arrives while a dialog is open (Browse's file dialog) shows only once the dialog is
// closed, so it neither covers it nor takes its Enter; the tab itself follows the end
// at once.
TEST(MsProjectTabRun, TheEndBoxWaitsForAnOpenDialog) {
    const struct {
        const char* what;
        std::function<void(const ImportReport&)> box;
        std::string shown;
    } cases[] = {
        {"the template made",
         [](const ImportReport& r) { r.info_box("Template Created", "\u2713  Template created successfully!"); },
         "message|info|Template Created|\u2713  Template created successfully!"},
        {"the import's warnings", [](const ImportReport& r) { r.warning_box("MS Project", "2 tasks skipped"); },
         "message|warning|MS Project|2 tasks skipped"},
        {"the import's failure", [](const ImportReport& r) { r.error_box("MS Project", "Plan.xml: not a plan"); },
         "message|error|MS Project|Plan.xml: not a plan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TabUnderTest t;
        FakeImport fake(false);
        fake.script = c.box;
        t.app.imports().set_import(fake.function());
        t.app.show();
        t.v.msp_mode.set("create");
        t.v.msp_xml_path.set(q(path_in(t.ctx, "plan.xml")));
        t.v.msp_out_path.set(q((t.ctx.dir / "new.xlsx").string()));
        t.tab.run_from_ui();
        // The import must be under way and held at the gate before the dialog opens, so that its
        // end surely falls while the dialog is up.
        ASSERT_TRUE(QTest::qWaitFor([&] { return fake.calls().size() == 1; }, 5000));
        ASSERT_TRUE(t.ctx.ui.requests.empty());

        QDialog dialog(&t.app);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        // Checks that the dialog really counts as the active modal one; otherwise the box would
        // have nothing to wait for and the case would prove nothing.
        ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
        fake.open();
        // Run becomes usable while the dialog is still open, so only the box is held back and not
        // the rest of the ending.
        ASSERT_TRUE(QTest::qWaitFor([&] { return probe(t.tab).msp_run_btn->isEnabled(); }, 5000));
        // Gives a box that does not wait the time to appear before its absence is checked.
        QTest::qWait(150);
        EXPECT_TRUE(t.ctx.ui.requests.empty()) << "no box over the open dialog";

        dialog.hide();
        // The box comes through the event loop some time after the dialog closes, so it is waited
        // for and not expected at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !t.ctx.ui.requests.empty(); }, 2000)) << "the box once it is closed";
        EXPECT_EQ(requests(t.ctx), std::vector<std::string>{c.shown});
    }
}

TEST(MsProjectTabRun, WithoutMicrosoftProjectTheAutomationSourcesSaySo) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has the automation: what it says without Microsoft Project is tested through "
                    "the automation server of the COM tests";
#endif
    for (const char* source : {"mpp", "active"}) {
        TabUnderTest t;
        t.v.msp_source.set(source);
        t.v.msp_mpp_path.set("/plans/plan.mpp");
        t.v.msp_out_path.set("/t/new.xlsx");
        t.tab.run_from_ui();
        ASSERT_TRUE(QTest::qWaitFor([&] { return probe(t.tab).msp_run_btn->isEnabled(); }, 5000)) << source;
        // The reader's own text: the box holds all of it, the status line its first line.
        const auto shown = requests(t.ctx);
        ASSERT_EQ(shown.size(), 1u) << source;
        EXPECT_TRUE(shown[0].starts_with("message|warning|MS Project|" + msproject::msp_automation_unavailable_message()))
            << source;
        // The text behind the fixed start of the line is what the box showed. The status line must
        // be what msp_failure_status makes of that same text, which keeps the two from drifting
        // apart.
        const std::string text = shown[0].substr(std::string("message|warning|MS Project|").size());
        EXPECT_EQ(probe(t.tab).msp_status_lbl->text().toStdString(), msproject::msp_failure_status(text)) << source;
        EXPECT_FALSE(probe(t.tab).msp_status_lbl->text().contains('\n')) << source;
    }
}

TEST(MsProjectTabCard, HeaderCountsAndWindowHeight) {
    TabUnderTest t;
    t.app.show();
    QTest::qWait(50);
    // A fixed clock makes the header exact: 14:05 on 16 December 2026 reads 12/16/2026 02:05 PM.
    t.tab.set_clock([] { return QDateTime(QDate(2026, 12, 16), QTime(14, 5)); });
    const QPoint corner(30, 20);
    t.app.move(corner);

    ImportStats stats;
    stats.updated = 3;
    stats.new_ = 2;
    stats.removed = 1;
    t.tab.show_summary(stats, msproject::ImportMode::Create, "Plan.xlsx");
    EXPECT_EQ(probe(t.tab).msp_card_header->text(), "\u2713  Created: Plan.xlsx  \u2014  12/16/2026  02:05 PM");
    // The statistics passed in hold 2 new tasks, so the dash comes from the create action and not
    // from an empty count.
    EXPECT_EQ(probe(t.tab).msp_stat_new->text(), "-") << "a new template shows no counts";
    EXPECT_FALSE(probe(t.tab).msp_results_card->isHidden());
    EXPECT_FALSE(probe(t.tab).msp_summary_card->isHidden());
    EXPECT_EQ(t.app.size(), QSize(530, 1020));
    // The window grows to fit the card without moving. It is 1020 pixels high after a create and
    // 1060 after an update, both at a width of 530.
    EXPECT_EQ(t.app.pos(), corner);

    t.tab.show_summary(stats, msproject::ImportMode::Update, "Plan.xlsx");
    const std::vector<QString> counts = {probe(t.tab).msp_stat_updated->text(),  probe(t.tab).msp_stat_new->text(),
                                         probe(t.tab).msp_stat_removed->text(),  probe(t.tab).msp_stat_deleted->text(),
                                         probe(t.tab).msp_stat_inactive->text(), probe(t.tab).msp_stat_skipped->text()};
    // The three counts never set in this test stay at 0 and are shown as 0, not as a dash. They
    // also overwrite the dashes left by the create card.
    EXPECT_EQ(counts, (std::vector<QString>{"3", "2", "1", "0", "0", "0"}));
    const std::pair<QLabel*, const char*> colours[] = {
        {probe(t.tab).msp_stat_updated, "#1a6080"}, {probe(t.tab).msp_stat_new, "#1a6b3a"},      {probe(t.tab).msp_stat_removed, "#7a1a1a"},
        {probe(t.tab).msp_stat_deleted, "#555555"}, {probe(t.tab).msp_stat_inactive, "#555555"}, {probe(t.tab).msp_stat_skipped, "#555555"}};
    for (const auto& [label, colour] : colours) {
        EXPECT_EQ(label->palette().color(QPalette::WindowText).name(), colour) << label->text().toStdString();
        EXPECT_TRUE(label->font().bold());
        EXPECT_EQ(label->font().pixelSize(), 20);
    }
    EXPECT_TRUE(probe(t.tab).msp_card_header->text().startsWith("\u2713  Updated: "));
    EXPECT_EQ(t.app.size(), QSize(530, 1060));
    EXPECT_EQ(t.app.pos(), corner);

    t.tab.set_status("line one\nline two");
    EXPECT_EQ(probe(t.tab).msp_status_lbl->text(), "line one\nline two");
    // An empty text clears the line, including the second row of a two-line status.
    t.tab.set_status("");
    EXPECT_TRUE(probe(t.tab).msp_status_lbl->text().isEmpty());
}

// On a screen too low for the window grown for the card (a 768 px laptop), the page
// scrolls down to the card, for either action's card.
TEST(MsProjectTabCard, OnALowScreenThePageScrollsToTheCard) {
    TabUnderTest t;
    t.app.show();
    QScreen* laptop = test::screen_named("laptop");
    ASSERT_NE(laptop, nullptr);
    t.app.move(laptop->availableGeometry().topLeft() + QPoint(20, 20));
    // The move to the other screen is reported through events, so the test waits until the window
    // knows it before measuring anything.
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.app.screen() == laptop; }, 1000));
    t.app.tabs->setCurrentIndex(1);
    QTest::qWait(200);  // the tab's height, cut to the screen
    QWidget* card = probe(t.tab).msp_results_card;
    // A scroll area puts its content inside a viewport widget, so the area itself is two parents
    // up from the body.
    auto* scroll = qobject_cast<QScrollArea*>(probe(t.tab).body->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);

    for (const auto mode : {msproject::ImportMode::Update, msproject::ImportMode::Create}) {
        const std::string what = mode == msproject::ImportMode::Update ? "update" : "create";
        // Back to the top before each card, or the second would pass merely because the first had
        // already scrolled down.
        scroll->verticalScrollBar()->setValue(0);
        t.tab.show_summary({}, mode, "Plan.xlsx");
        QTest::qWait(50);
        // The card's rectangle in the viewport's coordinates, so a part above or below the visible
        // page falls outside the viewport's own rectangle.
        const QRect shown(card->mapTo(scroll->viewport(), QPoint(0, 0)), card->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
            << what << ": card at " << shown.y() << ", " << shown.height() << " px high; the page shows "
            << scroll->viewport()->height() << " px";
    }
}

TEST(MsProjectTabFiles, ChoosersSetOnlyTheirOwnPath) {
    TabUnderTest t;
    auto& ui = t.ctx.ui;
    // One answer serves one dialog. When the list has run out, the next dialog counts as
    // cancelled, which the second browse makes use of.
    ui.file_answers = {std::filesystem::path("/p/plan.xml")};
    t.tab.browse_source();
    EXPECT_EQ(t.v.msp_xml_path.get(), "/p/plan.xml");
    EXPECT_EQ(probe(t.tab).msp_src_entry->text(), shown_path("/p/plan.xml"));
    EXPECT_TRUE(t.v.msp_mpp_path.get().isEmpty());

    t.tab.browse_source();  // cancelled
    EXPECT_EQ(t.v.msp_xml_path.get(), "/p/plan.xml");
    EXPECT_EQ(probe(t.tab).msp_src_entry->text(), shown_path("/p/plan.xml"));

    t.v.msp_source.set("mpp");
    ui.file_answers = {std::filesystem::path("/p/plan.mpp")};
    t.tab.browse_source();
    EXPECT_EQ(t.v.msp_mpp_path.get(), "/p/plan.mpp");
    t.v.msp_source.set("xml");
    // The XML path chosen earlier comes back after the MPP one was picked, so each source keeps
    // its own variable.
    EXPECT_EQ(probe(t.tab).msp_src_entry->text(), shown_path("/p/plan.xml"));

    ui.file_answers = {std::filesystem::path("/t/Roadmap")};
    t.tab.browse_template();
    // The answer had no extension and gets .xlsx; the update path is not touched, since the action
    // decides which of the two is written.
    EXPECT_EQ(t.v.msp_out_path.get(), "/t/Roadmap.xlsx") << "the default extension";
    EXPECT_TRUE(t.v.msp_upd_path.get().isEmpty());

    t.v.msp_mode.set("update");
    ui.file_answers = {std::filesystem::path("/t/old.xlsx")};
    t.tab.browse_template();
    EXPECT_EQ(t.v.msp_upd_path.get(), "/t/old.xlsx");
    EXPECT_EQ(probe(t.tab).msp_out_entry->text(), shown_path("/t/old.xlsx"));

    const std::size_t before = ui.requests.size();
    t.v.msp_source.set("active");
    t.tab.browse_source();
    EXPECT_EQ(ui.requests.size(), before) << "no dialog for the running project";

    // Five dialogs in order. The XML one appears twice because the cancelled browse was opened
    // too, and the running project adds none.
    EXPECT_EQ(requests(t.ctx), (std::vector<std::string>{
                                   "open|Select MS Project XML File|XML files (*.xml);;All files (*.*)",
                                   "open|Select MS Project XML File|XML files (*.xml);;All files (*.*)",
                                   "open|Select MS Project MPP File|MS Project files (*.mpp);;All files (*.*)",
                                   "save|Save New Template As|Excel files (*.xlsx)",
                                   "open|Select Existing Template|Excel files (*.xlsx)",
                               }));
    const LoadedSettings saved = t.ctx.settings.load_values(appcore::msp_setting_names());
    EXPECT_TRUE(saved.empty()) << "a choice is saved only by Run";
}

}  // namespace ms_project_tab_test
}  // namespace velvane::app

namespace velvane::app {
namespace ms_project_tab_test {

// Run with the system's own import: an XML plan becomes a new template, the box says
// so, and Run is usable again; then a broken plan fails and Run is usable again too.
TEST(MsProjectTabRun, SystemImportMakesATemplateFromAnXmlPlan) {
    TabUnderTest t;
    test::TempDir dir;
    // The output goes into a temporary folder of the test's own, where nothing exists yet, so
    // finding the file proves that this run wrote it.
    const std::filesystem::path out = dir / "Launch.xlsx";
    t.v.msp_mode.set("create");
    t.v.msp_xml_path.set(q(test::fixture("msproject/launch_plan.xml").string()));
    t.v.msp_out_path.set(q(out.string()));
    t.tab.run_from_ui();
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe(t.tab).msp_run_btn->isEnabled(); }, 20000));
    // The box at the end may come a little after Run is enabled, so the event loop gets a moment
    // more before the requests are read.
    QTest::qWait(50);
    EXPECT_TRUE(std::filesystem::exists(out));
    const auto shown = requests(t.ctx);
    ASSERT_FALSE(shown.empty());
    // Compares the start only, as the text may go on after the file name. The last request is
    // taken because the box comes at the end of the run.
    EXPECT_TRUE(shown.back().starts_with("message|info|Template Created|\u2713  Template created successfully!\n\nLaunch.xlsx"))
        << shown.back();
    EXPECT_FALSE(probe(t.tab).msp_results_card->isHidden());

    t.v.msp_xml_path.set(q(test::fixture("msproject/malformed.xml").string()));
    // Another file name than in the first half, so the template made there can't be taken for the
    // result of the failed run.
    t.v.msp_out_path.set(q((dir / "Broken.xlsx").string()));
    t.tab.run_from_ui();
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe(t.tab).msp_run_btn->isEnabled(); }, 20000));
    QTest::qWait(50);
    // After a failure the status line starts with a plain reason instead of keeping the text of
    // the run before.
    EXPECT_TRUE(probe(t.tab).msp_status_lbl->text().startsWith(QString::fromUtf8("\U0001F6AB  Could not read the file.")))
        << probe(t.tab).msp_status_lbl->text().toStdString();
    // The broken plan fails without leaving a template behind under the chosen name.
    EXPECT_FALSE(std::filesystem::exists(dir / "Broken.xlsx"));
}

}  // namespace ms_project_tab_test
}  // namespace velvane::app
