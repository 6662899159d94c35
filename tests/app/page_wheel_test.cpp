// The mouse wheel over a page's fields: over a box without the focus it scrolls the page
// and leaves the box's value as it was; a box with the focus keeps answering it.
#include "app/configuration_tab.h"
#include "app/date_picker.h"
#include "app/main_tab.h"
#include "app/ms_project_tab.h"
#include "app/roadmap_app.h"
#include "app_test_support.h"
#include "ready_window.h"
#include "tab_probe.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <string>

namespace velvane::app {
namespace page_wheel_test {

// One notch of the wheel turned towards the user over the middle of `widget`, as the
// window system hands it over (spontaneous: Qt gives the focus by the focus policy and
// hands an event not taken on to the parents).
void wheel_down(QWidget* widget) {
    const QPoint at = widget->rect().center();
    QWheelEvent event(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(widget, &event);
}

// The window on the small screen, where every page scrolls, with the example workbook
// chosen so that every box is filled and enabled.
struct SmallScreenWindow : test::ReadyWindow {
    SmallScreenWindow() {
        QScreen* small = test::screen_named("small");
        EXPECT_NE(small, nullptr);
        if (small) app.move(small->availableGeometry().topLeft() + QPoint(20, 20));
        EXPECT_TRUE(QTest::qWaitFor([&] { return app.screen() == small; }, 1000));
        app.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&app));
    }
};

QScrollArea* page_of(QWidget* widget) {
    for (QWidget* at = widget->parentWidget(); at; at = at->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(at)) return scroll;
    }
    return nullptr;
}

// What the box shows: a combo box's choice, a field's text.
std::string value_of(QWidget* box) {
    if (auto* combo = qobject_cast<QComboBox*>(box)) return combo->currentText().toStdString();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(box)) return spin->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(box)) return edit->text().toStdString();
    return {};
}

TEST(PageWheel, OverAnUnfocusedBoxTheWheelScrollsThePage) {
    SmallScreenWindow w;
    MsProjectTab& msp = *w.app.ms_project_tab();
    ConfigurationTab& config = *w.app.configuration_tab();
    const struct {
        int tab;
        const char* what;
        QWidget* box;
        bool scrolls;  // whether the page is taller than the small screen's window
    } rows[] = {
        {1, "the Roadmap Tags field", probe(msp).field_map_widgets.at(0), true},
        {1, "the Swimlane/Child field", probe(msp).field_map_widgets.at(1), true},
        {1, "the Alternate Name field", probe(msp).field_map_widgets.at(2), true},
        {2, "a Yes/No row", config.findChildren<QComboBox*>().value(0), true},
        {2, "the As-Of Date field", probe(config).pickers.front()->date_entry, true},
        {0, "the sheet, on a page that fits", probe(*w.app.main_tab()).sheet_combo, false},
    };
    for (const auto& row : rows) {
        w.app.tabs->setCurrentIndex(row.tab);
        QTest::qWait(80);
        QScrollArea* scroll = page_of(row.box);
        ASSERT_NE(scroll, nullptr) << row.what;
        ASSERT_NE(row.box, nullptr) << row.what;
        QScrollBar* bar = scroll->verticalScrollBar();
        ASSERT_EQ(bar->maximum() > 0, row.scrolls) << row.what << ": the page scrolls on the small screen";
        w.app.tabs->tabBar()->setFocus(Qt::OtherFocusReason);
        // The box in view, with room left to scroll down.
        bar->setValue(0);
        scroll->ensureWidgetVisible(row.box);
        if (row.scrolls && bar->value() == bar->maximum()) bar->setValue(bar->maximum() - 40);
        scroll->ensureWidgetVisible(row.box, 0, 0);
        QTest::qWait(20);
        ASSERT_TRUE(!row.scrolls || bar->value() < bar->maximum()) << row.what;
        ASSERT_TRUE(row.box->isEnabled() && row.box->isVisible()) << row.what;

        const std::string before = value_of(row.box);
        const int scrolled = bar->value();
        wheel_down(row.box);
        EXPECT_EQ(value_of(row.box), before) << row.what << ": the value stays";
        if (row.scrolls) {
            EXPECT_GT(bar->value(), scrolled) << row.what << ": the page scrolls";
        }
        EXPECT_FALSE(row.box->hasFocus()) << row.what << ": the wheel gives no focus";
    }
    EXPECT_EQ(w.app.vars.msp_swimlane_field.get().toStdString(), value_of(probe(msp).field_map_widgets.at(1)));

    // A box with the focus is the user's: the wheel turns its value and the page stays.
    QComboBox* swimlane = probe(msp).field_map_widgets.at(1);
    w.app.tabs->setCurrentIndex(1);
    QTest::qWait(80);
    page_of(swimlane)->ensureWidgetVisible(swimlane);
    swimlane->setFocus(Qt::TabFocusReason);
    const std::string before = value_of(swimlane);
    const int scrolled = page_of(swimlane)->verticalScrollBar()->value();
    wheel_down(swimlane);
    EXPECT_NE(value_of(swimlane), before) << "a focused box takes the wheel";
    EXPECT_EQ(w.app.vars.msp_swimlane_field.get().toStdString(), value_of(swimlane));
    EXPECT_EQ(page_of(swimlane)->verticalScrollBar()->value(), scrolled);
}

// No box of the window takes the focus from the wheel, whichever tab holds it.
TEST(PageWheel, NoBoxTakesTheFocusFromTheWheel) {
    SmallScreenWindow w;
    int boxes = 0;
    for (int page = 0; page < w.app.tabs->count(); ++page) {
        w.app.tabs->setCurrentIndex(page);
        QTest::qWait(40);
        QWidget* shown = w.app.tabs->widget(page);
        for (QWidget* box : shown->findChildren<QWidget*>()) {
            if (!qobject_cast<QComboBox*>(box) && !qobject_cast<QAbstractSpinBox*>(box)) continue;
            ++boxes;
            EXPECT_NE(box->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus)
                << w.app.tabs->tabText(page).toStdString() << ": " << box->objectName().toStdString();
            EXPECT_TRUE(box->focusPolicy() & Qt::TabFocus) << "Tab still reaches it";
        }
    }
    EXPECT_GE(boxes, 6) << "the sheet, the three fields, the view after an import, the Configuration tab's";
}

}  // namespace page_wheel_test
}  // namespace velvane::app
