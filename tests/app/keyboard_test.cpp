// Working the window from the keyboard: every control of a tab is reached with Tab and
// shows the focus mark there; the view-mode cards are chosen with Space, Enter and the
// arrow keys; Enter and Return press a push button, which gets the focus back after the
// run it started; the calendar is worked with keys.
#include "app/configuration_tab.h"
#include "app/date_picker.h"
#include "app/focus_ring.h"
#include "app/generation_controller.h"
#include "app/main_tab.h"
#include "app/roadmap_app.h"
#include "app_test_support.h"
#include "ready_window.h"
#include "tab_probe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace velvane::app {
namespace keyboard_test {

namespace fs = std::filesystem;

using KeyboardWindow = test::ReadyWindow;

bool is_control(QWidget* w) {
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) ||
           qobject_cast<ModeCard*>(w);
}

std::string describe(QWidget* w) {
    if (!w) return "nothing";
    std::string text = w->metaObject()->className();
    if (!w->objectName().isEmpty()) text += " " + w->objectName().toStdString();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) text += " \"" + b->text().toStdString() + "\"";
    return text;
}

TEST(Keyboard, TabReachesEveryControlOfEachTabAndMarksIt) {
    KeyboardWindow w;
    for (int page = 0; page < w.app.tabs->count(); ++page) {
        const std::string tab = w.app.tabs->tabText(page).toStdString();
        w.app.tabs->setCurrentIndex(page);
        QTest::qWait(80);
        QTabBar* bar = w.app.tabs->tabBar();
        bar->setFocus(Qt::TabFocusReason);
        QTest::keyClick(bar, Qt::Key_Tab);  // a key press: the user now works with the keyboard

        std::set<QWidget*> reached;
        for (int press = 0; press < 200 && QApplication::focusWidget() != bar; ++press) {
            QWidget* now = QApplication::focusWidget();
            ASSERT_NE(now, nullptr) << tab;
            reached.insert(now);
            EXPECT_EQ(w.app.focus_ring().shown_on(), now) << tab << ": no focus mark on " << describe(now);
            if (QWidget* ring = w.app.focus_ring().ring()) {
                EXPECT_TRUE(ring->isVisible() && ring->geometry() == now->rect()) << tab << ": " << describe(now);
            }
            QTest::keyClick(now, Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget(), bar) << tab << ": the Tab round comes back to the tabs";

        const QWidget* shown = w.app.tabs->widget(page);
        for (QWidget* control : shown->findChildren<QWidget*>()) {
            if (!is_control(control) || !control->isVisible() || !control->isEnabled()) continue;
            if (reached.count(control)) continue;
            // A radio button of a group: Tab reaches the group, the arrow keys the button.
            auto* button = qobject_cast<QAbstractButton*>(control);
            QWidget* entry = nullptr;
            if (button && button->group()) {
                for (QAbstractButton* member : button->group()->buttons()) {
                    if (reached.count(member)) entry = member;
                }
            }
            ASSERT_NE(entry, nullptr) << tab << ": Tab never reaches " << describe(control);
            bool arrived = false;
            for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) {
                entry->setFocus(Qt::TabFocusReason);
                for (int press = 0; press < 10 && !arrived; ++press) {
                    QTest::keyClick(QApplication::focusWidget(), key);
                    arrived = QApplication::focusWidget() == control;
                }
            }
            EXPECT_TRUE(arrived) << tab << ": neither Tab nor an arrow key reaches " << describe(control);
            if (arrived) {
                EXPECT_EQ(w.app.focus_ring().shown_on(), control) << tab << ": " << describe(control);
            }
        }
    }
}

TEST(Keyboard, TheMarkShowsOnlyWhileTheKeyboardIsUsed) {
    KeyboardWindow w;
    QWidget* browse = probe(*w.app.main_tab()).browse_btn;
    QTest::mouseClick(browse, Qt::LeftButton, {}, QPoint(-5, -5));  // a press beside it: no browse dialog
    browse->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(w.app.focus_ring().shown_on(), nullptr) << "after a mouse press";
    QTest::keyClick(browse, Qt::Key_Tab);
    EXPECT_EQ(w.app.focus_ring().shown_on(), QApplication::focusWidget()) << "after Tab";
    QTest::mouseClick(probe(*w.app.main_tab()).status_lbl, Qt::LeftButton);
    EXPECT_EQ(w.app.focus_ring().shown_on(), nullptr) << "after the next mouse press";
}

TEST(Keyboard, TheViewCardsAreChosenWithSpaceEnterAndTheArrows) {
    KeyboardWindow w;
    MainTab& tab = *w.app.main_tab();
    const struct {
        const char* start;  // the card that has the focus and the view chosen before
        const char* before;
        Qt::Key key;
        const char* view;     // the view chosen after
        const char* focused;  // the card that has the focus after
    } rows[] = {
        {"monthly", "weekly", Qt::Key_Space, "monthly", "monthly"},
        {"weekly", "monthly", Qt::Key_Space, "weekly", "weekly"},
        {"weekly", "monthly", Qt::Key_Return, "weekly", "weekly"},
        {"monthly", "monthly", Qt::Key_Right, "weekly", "weekly"},
        {"monthly", "monthly", Qt::Key_Down, "weekly", "weekly"},
        {"weekly", "weekly", Qt::Key_Left, "monthly", "monthly"},
        {"weekly", "weekly", Qt::Key_Up, "monthly", "monthly"},
        {"weekly", "weekly", Qt::Key_Right, "weekly", "weekly"},
        {"monthly", "monthly", Qt::Key_Left, "monthly", "monthly"},
    };
    for (const auto& row : rows) {
        const std::string what = std::string(row.start) + ", key " + std::to_string(static_cast<int>(row.key));
        tab.select_mode(row.before);
        ModeCard* card = probe(tab).mode_cards.at(row.start);
        EXPECT_TRUE(card->focusPolicy() & Qt::TabFocus) << what;
        card->setFocus(Qt::TabFocusReason);
        QTest::keyClick(card, row.key);
        EXPECT_EQ(w.app.vars.view_mode.get().toStdString(), row.view) << what;
        EXPECT_EQ(QApplication::focusWidget(), probe(tab).mode_cards.at(row.focused)) << what;
        EXPECT_TRUE(probe(tab).mode_cards.at(row.view)->selected()) << what;
    }
}

// Every push button of every tab, and the calendar's, answers Enter and Return with one
// click each, as it answers Space.
TEST(Keyboard, EnterAndReturnPressTheFocusedPushButton) {
    KeyboardWindow w;
    // A generation that ends at once, so that Generate is free again for the next key.
    w.app.generation().set_generate_function(
        [](const appcore::GenerationRequest& request, const auto&, const auto& done, const auto&) {
            done(generate::output_path_for(request.excel_path), {});
        });
    const auto settle = [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.app.generation().busy(); }, 10000));
        for (DatePicker* picker : probe(*w.app.configuration_tab()).pickers) {
            if (picker->popup) picker->popup->close();
        }
        QTest::qWait(20);
    };
    int pressed = 0;
    for (int page = 0; page < w.app.tabs->count(); ++page) {
        const std::string tab = w.app.tabs->tabText(page).toStdString();
        w.app.tabs->setCurrentIndex(page);
        QTest::qWait(80);
        for (QPushButton* button : w.app.tabs->widget(page)->findChildren<QPushButton*>()) {
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
                if (!button->isVisible() || !button->isEnabled()) continue;
                const std::string what = tab + ": " + describe(button) + (key == Qt::Key_Return ? ", Return" : ", Enter");
                QSignalSpy clicked(button, &QAbstractButton::clicked);
                w.app.activateWindow();
                button->setFocus(Qt::TabFocusReason);
                QTest::keyClick(button, key);
                EXPECT_EQ(clicked.count(), 1) << what;
                ++pressed;
                settle();
            }
        }
    }
    EXPECT_GE(pressed, 2 * 7) << "Browse, Generate, the MS Project tab's three, the Configuration tab's two";
}

// A run started with Enter on a focused button disables that button while it goes on,
// which moves the focus on; once the button is enabled again, the focus is back on it
// (with its mark), unless the user has put the focus elsewhere meanwhile.
TEST(Keyboard, TheFocusComesBackToTheButtonThatStartedARun) {
    KeyboardWindow w;
    std::unique_ptr<test::Gate> gate;
    w.app.generation().set_generate_function(
        [&gate](const appcore::GenerationRequest& request, const auto&, const auto& done, const auto&) {
            gate->wait();
            done(generate::output_path_for(request.excel_path), {});
        });
    w.app.imports().set_import([&gate](const msproject::ImportOptions&, const msproject::ImportReport&) { gate->wait(); });
    const fs::path plan = w.ctx.dir / "plan.xml";
    std::ofstream(plan) << "<Project/>";
    w.app.vars.msp_source.set("xml");
    w.app.vars.msp_mode.set("create");
    w.app.vars.msp_xml_path.set(QString::fromStdString(plan.string()));
    w.app.vars.msp_out_path.set(QString::fromStdString((w.ctx.dir / "made.xlsx").string()));

    QWidget* browse = probe(*w.app.main_tab()).browse_btn;
    const struct {
        int tab;
        QPushButton* button;
        QWidget* chosen;  // where the user puts the focus while the run goes on, or null
    } rows[] = {
        {0, probe(*w.app.main_tab()).gen_btn, nullptr},
        {1, probe(*w.app.ms_project_tab()).msp_run_btn, nullptr},
        {2, probe(*w.app.configuration_tab()).cfg_gen_btn, nullptr},
        {2, probe(*w.app.configuration_tab()).save_cfg_btn, nullptr},
        {0, probe(*w.app.main_tab()).gen_btn, browse},
    };
    for (const auto& row : rows) {
        const std::string what = describe(row.button) + (row.chosen ? ", the focus moved meanwhile" : "");
        gate = std::make_unique<test::Gate>();
        w.app.tabs->setCurrentIndex(row.tab);
        QTest::qWait(80);
        w.app.activateWindow();
        row.button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row.button, Qt::Key_Return);
        ASSERT_FALSE(row.button->isEnabled()) << what << ": disabled while the run goes on";
        EXPECT_NE(QApplication::focusWidget(), row.button) << what;
        if (row.chosen) row.chosen->setFocus(Qt::TabFocusReason);
        gate->open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return row.button->isEnabled(); }, 10000)) << what;
        QTest::qWait(20);
        QWidget* expected = row.chosen ? row.chosen : row.button;
        EXPECT_EQ(QApplication::focusWidget(), expected) << what << ": the focus is on " << describe(QApplication::focusWidget());
        EXPECT_EQ(w.app.focus_ring().shown_on(), expected) << what;
    }
}

// A button disabled while a box over the window is active (a run that asks first): the
// window's focus moves on unannounced, and still comes back to the button.
TEST(Keyboard, TheFocusComesBackAlsoToAButtonDisabledBehindABox) {
    KeyboardWindow w;
    QPushButton* generate = probe(*w.app.main_tab()).gen_btn;
    generate->setFocus(Qt::TabFocusReason);
    QDialog box(&w.app);
    box.show();
    QApplication::setActiveWindow(&box);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &box; }, 1000));
    QTest::qWait(20);
    ASSERT_EQ(QApplication::activeWindow(), &box);
    generate->setEnabled(false);
    EXPECT_NE(w.app.focusWidget(), generate) << "the window's focus has moved on";
    box.close();
    generate->setEnabled(true);
    w.app.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.app));
    EXPECT_EQ(QApplication::focusWidget(), generate) << "the focus is on " << describe(QApplication::focusWidget());
}

// The calendar from the keyboard: Return opens it, "<", ">" and a day show the focus
// mark and answer Return, Esc closes it and gives the focus back to its button.
TEST(Keyboard, TheCalendarIsWorkedWithTheKeys) {
    KeyboardWindow w;
    w.app.tabs->setCurrentIndex(2);
    QTest::qWait(80);
    DatePicker* picker = probe(*w.app.configuration_tab()).pickers.front();
    const auto open = [&] {
        picker->calendar_button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(picker->calendar_button, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return picker->popup && picker->popup->isVisible(); }, 1000));
        QApplication::setActiveWindow(picker->popup);
        EXPECT_TRUE(QTest::qWaitFor([&] { return picker->popup && picker->popup->isActiveWindow(); }, 1000));
    };
    const auto focus_on = [&](const char* name) {
        QTest::qWait(20);  // a month just built shows once the loop runs
        auto* button = picker->popup->findChild<QPushButton*>(name);
        EXPECT_NE(button, nullptr) << name;
        if (!button) return button;
        button->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(QApplication::focusWidget(), button) << name;
        EXPECT_EQ(w.app.focus_ring().shown_on(), button) << name << ": no focus mark";
        return button;
    };

    open();
    ASSERT_TRUE(picker->popup);
    const appcore::CalendarMonth opened = picker->current;
    QTest::keyClick(focus_on("next_month"), Qt::Key_Return);
    EXPECT_EQ(picker->current, appcore::step_month(opened, 1)) << "Return on \">\"";
    EXPECT_EQ(QApplication::focusWidget(), picker->calendar_frame->findChild<QPushButton*>("next_month"))
        << "\">\" keeps the focus in the new month";
    QTest::keyClick(focus_on("prev_month"), Qt::Key_Return);
    EXPECT_EQ(picker->current, opened) << "Return on \"<\"";
    focus_on("day_15");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(picker->popup) << "Esc closes the calendar";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == picker->calendar_button; }, 1000))
        << "the focus goes back to the button";

    open();
    ASSERT_TRUE(picker->popup);
    QSignalSpy picked(picker, &DatePicker::picked);
    QTest::keyClick(focus_on("day_15"), Qt::Key_Return);
    EXPECT_EQ(picked.count(), 1) << "Return on a day picks it";
    EXPECT_FALSE(picker->popup) << "and closes the calendar";
}

}  // namespace keyboard_test
}  // namespace velvane::app
