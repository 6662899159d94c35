/*
 * Builds the real main window and measures what it shows: texts, fonts, pixel colours, the size
 * each tab gives it and its place on the screen. Each window test makes a TestAppContext first and
 * a RoadmapApp over it second, so the window is destroyed before its context. Centring, tab
 * colours and screen changes arrive on later event-loop turns, so the tests act and then wait for
 * the state with qWaitFor. The arithmetic of fitting and centring is checked apart, on plain
 * rectangles without a window.
 */
#include "app/roadmap_app.h"

#include "app/configuration_tab.h"
#include "app/main_tab.h"
#include "app/ms_project_tab.h"
#include "app/shell_widgets.h"
#include "app/window_fit.h"
#include "app_test_support.h"
#include "tab_probe.h"

#include <QApplication>
#include <QGuiApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <fstream>

namespace velvane::app {
namespace roadmap_app_test {

using test::screen_named;
using test::TestAppContext;

// Renders the widget afresh on each call, so the colour is what its painting produces even if
// another window covers it. The coordinates count image pixels, which match widget coordinates at
// a device pixel ratio of 1.
QColor pixel(QWidget* w, int x, int y) { return w->grab().toImage().pixelColor(x, y); }

// Sends a real press and release to the middle of the segment instead of calling setCurrentIndex,
// so that pressing the tab already selected is exercised too: it changes no index, yet must still
// set the window's height.
void click_tab(RoadmapApp& app, int index) {
    QTabBar* bar = app.tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

TEST(RoadmapApp, TitleHeaderAndTabs) {
    // Only the second flag varies between the rounds: the window title follows it, the header does
    // not.
    for (bool risks : {false, true}) {
        TestAppContext ctx(AppFlags{true, risks});
        RoadmapApp app(ctx.context);
        EXPECT_EQ(app.windowTitle(), risks ? "Velvane Premium" : "Velvane");

        auto* title = app.findChild<QLabel*>("header_title");
        auto* byline = app.findChild<QLabel*>("header_byline");
        // Stops the test here because the lines below dereference both pointers.
        ASSERT_TRUE(title && byline);
        EXPECT_EQ(title->text(), "Velvane") << "the header shows the product name whatever the title";
        EXPECT_EQ(byline->text(), "by Brenwick Consulting, LLC");
        EXPECT_TRUE(title->font().bold());
        // pixelSize() gives -1 for a font sized in points, so these checks also hold the sizes to
        // pixels, independent of the screen's DPI.
        EXPECT_EQ(title->font().pixelSize(), 20);
        EXPECT_EQ(byline->font().pixelSize(), 14);
        EXPECT_FALSE(byline->font().bold());
    }

    TestAppContext ctx;
    RoadmapApp app(ctx.context);
    app.show();
    auto* header = app.findChild<QFrame*>("header_bar");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->height(), 52);
    EXPECT_EQ(header->width(), RoadmapApp::W) << "across the whole width";
    EXPECT_EQ(pixel(header, 2, 2).name(), "#104862");

    ASSERT_EQ(app.tabs->count(), 3);
    EXPECT_EQ(app.tabs->tabText(0), "Main");
    EXPECT_EQ(app.tabs->tabText(1), "MS Project");
    EXPECT_EQ(app.tabs->tabText(2), "Configuration");
    EXPECT_EQ(app.selected_tab(), "Main");
    EXPECT_EQ(app.tabs->tabBar()->tabRect(0).left(), 0) << "segments start at the top left";
    // Sampled 4 px in from the segment's left edge, at mid height, to hit its background and not
    // its text.
    EXPECT_EQ(pixel(app.tabs->tabBar(), 4, app.tabs->tabBar()->tabRect(0).center().y()).name(), "#104862")
        << "the selected segment is brand-coloured";
    EXPECT_EQ(pixel(app.tabs->tabBar(), app.tabs->tabBar()->tabRect(1).left() + 4, app.tabs->tabBar()->tabRect(1).center().y()).name(),
              "#c0c0c0");
    // The pointer is tested before its state, so a missing button fails the check instead of
    // crashing the test.
    EXPECT_TRUE(probe(*app.main_tab()).gen_btn && !probe(*app.main_tab()).gen_btn->isEnabled()) << "Generate is made disabled";
}

TEST(RoadmapApp, OpensCentredAtTheMainTabsSize) {
    TestAppContext ctx;
    RoadmapApp app(ctx.context);
    EXPECT_EQ(app.size(), QSize(530, 740)) << "sized at once";
    app.show();
    const QRect screen = app.screen()->geometry();
    // Centred on the whole screen, not on its available area. On an 800x600 screen x is (800 -
    // 530) / 2 = 135, while (600 - 740) / 2 = -70 is raised to 0 so that the title stays
    // reachable.
    const int x = screen.x() + (screen.width() - 530) / 2;
    const int y = screen.y() + std::max(0, (screen.height() - 740) / 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.pos() == QPoint(x, y); }, 1000))
        << "centred 10 ms later; at " << app.pos().x() << "," << app.pos().y();
    EXPECT_EQ(app.minimumSize(), app.maximumSize()) << "the user cannot resize it";
    if (screen.height() < 740) {
        EXPECT_EQ(app.pos().y(), screen.y()) << "a low screen keeps the top edge on it";
    }

    // 150 ms after construction the selected segment's text is white, the others dark.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.tabs->tabBar()->tabTextColor(0) == QColor("white"); }, 1000));
    EXPECT_EQ(app.tabs->tabBar()->tabTextColor(1), QColor("#111111"));
    EXPECT_EQ(app.tabs->tabBar()->tabTextColor(2), QColor("#111111"));
}

TEST(RoadmapApp, HeightFollowsTheSelectedTab) {
    TestAppContext ctx;
    RoadmapApp app(ctx.context);
    app.show();
    // Lets the centring at 10 ms and the tab colouring at 150 ms pass first; a late centring would
    // move the window off the corner set below.
    QTest::qWait(200);
    const QPoint corner(40, 30);
    app.move(corner);

    // Configuration comes twice to show that pressing the selected tab again keeps its height, and
    // MS Project returns at the end to show that growing from 740 works as well as shrinking to
    // it.
    const struct {
        int tab;
        int height;
        const char* name;
    } steps[] = {{1, 960, "MS Project"}, {2, 860, "Configuration"}, {2, 860, "Configuration"}, {0, 740, "Main"}, {1, 960, "MS Project"}};
    for (const auto& s : steps) {
        click_tab(app, s.tab);
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.height() == s.height; }, 1000)) << s.name << " " << app.height();
        EXPECT_EQ(app.selected_tab(), s.name);
        EXPECT_EQ(app.width(), 530) << s.name;
        EXPECT_EQ(app.pos(), corner) << s.name << ": the top-left corner stays";
        // The text colours may follow the height a little later, so they get time to settle before
        // being read.
        QTest::qWait(60);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(app.tabs->tabBar()->tabTextColor(i), QColor(i == s.tab ? "white" : "#111111")) << s.name << " " << i;
        }
    }

    // A height added for a while (the import results) is taken back by the next press.
    app.set_window_height(1000);
    EXPECT_EQ(app.pos(), corner);
    // The loop ended on tab 1, so this press changes no index; the press itself has to bring 1000
    // back to 960.
    click_tab(app, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.height() == 960; }, 1000));

    app.resize_for_tab("Elsewhere");
    EXPECT_EQ(app.size(), QSize(530, 700)) << "a tab without an entry gets H";
}

// On a screen lower than a tab the window keeps within the screen's available height,
// also after moving there, and each tab's page scrolls down to its last control.
TEST(RoadmapApp, OnALowScreenTheWindowFitsAndThePagesScroll) {
    for (const char* name : {"laptop", "small"}) {
        TestAppContext ctx;
        QScreen* low = screen_named(name);
        ASSERT_NE(low, nullptr) << name << ": the test program's screens";
        const QRect area = low->availableGeometry();
        RoadmapApp app(ctx.context);
        app.show();
        // Waits past the 10 ms centring, which would otherwise undo the move to the low screen.
        QTest::qWait(50);
        app.move(area.topLeft() + QPoint(20, 40));
        // The fit goes by the screen the window is on, so the tab presses must not begin before
        // the window counts as being on the low one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.screen() == low; }, 1000)) << name;
        // Main is shown at the start and comes last here, so each press really changes the tab,
        // and so does the press of tab 1 after the loop.
        const struct {
            int tab;
            QWidget* last;  // the page's lowest control
        } pages[] = {{1, probe(*app.ms_project_tab()).msp_run_btn},
                     {2, probe(*app.configuration_tab()).save_cfg_btn},
                     {0, probe(*app.main_tab()).gen_btn}};
        for (const auto& page : pages) {
            const std::string what = std::string(name) + ", " + app.tabs->tabText(page.tab).toStdString();
            click_tab(app, page.tab);
            // The window takes the tab's height, then fits the screen again: waited for, not
            // timed, since a loaded machine (the sanitizer build) may take a while.
            QTest::qWait(120);
            // The result is dropped on purpose: when the time runs out, the checks below fail and
            // say which screen and tab it was.
            QTest::qWaitFor([&] { return area.contains(app.frameGeometry()); }, 5000);
            EXPECT_LE(app.frameGeometry().height(), area.height()) << what;
            EXPECT_TRUE(area.contains(app.frameGeometry())) << what << ": the whole window on the screen";
            QWidget* shown = app.tabs->widget(page.tab);
            // The page's bottom edge, in window coordinates, must not lie below the window's own;
            // otherwise the end of the scroll area would be cut off and the last control out of
            // reach however far one scrolls.
            EXPECT_LE(shown->mapTo(&app, QPoint(0, shown->height())).y(), app.height()) << what;
            auto* scroll = shown->findChild<QScrollArea*>();
            ASSERT_NE(scroll, nullptr) << what << ": the page scrolls";
            EXPECT_TRUE(scroll->widgetResizable()) << what;
            scroll->ensureWidgetVisible(page.last);
            // Mapped into the viewport's coordinates after scrolling, so containment means that
            // the whole control can be seen, not just an edge of it.
            const QRect last(page.last->mapTo(scroll->viewport(), QPoint(0, 0)), page.last->size());
            EXPECT_TRUE(scroll->viewport()->rect().contains(last)) << what << ": the last control is reached"
                << " last " << last.x() << "," << last.y() << " " << last.width() << "x" << last.height() << " viewport "
                << scroll->viewport()->width() << "x" << scroll->viewport()->height() << " window " << app.width() << "x" << app.height();
        }
        // A height added for a while (the import results) stays within the screen too.
        app.set_window_height(1100);
        // Read straight after the call without waiting, so the height must already be held within
        // the screen when set_window_height returns.
        EXPECT_LE(app.frameGeometry().height(), area.height()) << name;
        EXPECT_TRUE(area.contains(app.frameGeometry())) << name;

        // A window whose title bar went above the screen (a window manager framed it
        // around the inside placed at the top) has its whole frame on the screen again
        // at the next fit.
        app.move(area.x() + 20, area.y() - 30);
        // Makes sure the frame really got above the area; otherwise the next press would have
        // nothing to correct and the check would pass for no reason.
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.frameGeometry().top() < area.top(); }, 1000)) << name;
        click_tab(app, 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(app.frameGeometry()); }, 5000))
            << name << ": the title bar on the screen; frame at " << app.frameGeometry().y();
        EXPECT_EQ(app.frameGeometry().top(), area.top()) << name;
    }
}

// The fit of the window to its screen: the frame (title bar, borders) within the
// available area, the inside cut to what the area leaves beside the frame.
TEST(WindowFit, KeepsTheFrameWithinTheAvailableArea) {
    const QRect small(0, 0, 800, 600);
    const QRect second(1920, 30, 1366, 738);  // a second screen, a panel at its top
    // Margins run left, top, right, bottom, so the frame takes 2 px of width and 21 of height: an
    // area 600 px high leaves 579 for the inside.
    const QMargins title_bar(1, 20, 1, 1);     // openbox's frame
    const struct {
        const char* what;
        QRect area;
        QMargins frame;
        QSize wanted;
        QPoint corner;
        // The frame's corner, then the inside's size. An inside of 400 makes a frame of 421, so a
        // corner at y 300 rises to 600 - 421 = 179. The second area ends at 30 + 738 = 768, which
        // puts a frame of 321 at 447. An area of 15 less 21 would be negative and becomes 1.
        WindowFit fit;
    } rows[] = {
        {"a low screen: the height cut beside the frame, the top on the screen", small, title_bar, {530, 740},
         {135, 0}, {{135, 0}, {530, 579}}},
        {"the title bar above the screen comes down", small, title_bar, {530, 740}, {135, -20},
         {{135, 0}, {530, 579}}},
        {"a bottom below the screen goes up as far as needed", small, title_bar, {530, 400}, {100, 300},
         {{100, 179}, {530, 400}}},
        {"a window that fits stays where it is", small, title_bar, {530, 400}, {100, 100}, {{100, 100}, {530, 400}}},
        {"a frame not yet known counts as none", small, {}, {530, 740}, {135, 0}, {{135, 0}, {530, 600}}},
        {"the area's own corner, not the screen's", second, title_bar, {530, 960}, {2000, 0},
         {{2000, 30}, {530, 717}}},
        {"the x is kept", second, title_bar, {530, 300}, {1800, 500}, {{1800, 447}, {530, 300}}},
        {"never less than 1 px inside", QRect(0, 0, 800, 15), title_bar, {530, 740}, {0, 0}, {{0, 0}, {530, 1}}},
    };
    for (const auto& row : rows) {
        const WindowFit got = fit_window(row.area, row.frame, row.wanted, row.corner);
        EXPECT_EQ(got, row.fit) << row.what << ": corner " << got.frame_corner.x() << "," << got.frame_corner.y()
                                << " size " << got.client.width() << "x" << got.client.height();
    }

    // The corner is the area's origin plus half the space left over, with no frame counted. On the
    // second screen that is (1366 - 530) / 2 = 418 and (738 - 600) / 2 = 69; for 801x601 the
    // halves 135.5 and 100.5 become 135 and 100.
    const struct {
        const char* what;
        QRect area;
        QSize client;
        QPoint corner;
    } centred[] = {
        {"the inside's size centred", QRect(0, 0, 1920, 1200), {530, 740}, {695, 230}},
        {"on the area of a second screen", second, {530, 600}, {1920 + 418, 30 + 69}},
        {"a window taller than the area: its top on the area's top", small, {530, 740}, {135, 0}},
        {"halves rounded down", QRect(0, 0, 801, 601), {530, 400}, {135, 100}},
    };
    for (const auto& row : centred) {
        const QPoint got = centred_corner(row.area, row.client);
        EXPECT_EQ(got, row.corner) << row.what << ": " << got.x() << "," << got.y();
    }
}

TEST(RoadmapApp, IconOnlyFromAUsableFile) {
    TestAppContext ctx;
    RoadmapApp app(ctx.context);
    const QIcon before = app.windowIcon();

    EXPECT_FALSE(RoadmapApp::apply_icon(app, ctx.dir / "Velvane.ico")) << "no file";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // apply_icon reads the file.
    std::ofstream(ctx.dir / "broken.ico") << "not an icon";
    EXPECT_FALSE(RoadmapApp::apply_icon(app, ctx.dir / "broken.ico"));
    // QIcon has no equality operator; an equal cache key shows that neither failed call replaced
    // the icon.
    EXPECT_EQ(app.windowIcon().cacheKey(), before.cacheKey()) << "the default icon stays";

    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor("#104862"));
    const auto icon_file = ctx.dir / "Velvane.ico";
    // Writing ICO needs Qt's plugin for that format, so a failed save ends the test here rather
    // than looking like a refused icon.
    ASSERT_TRUE(image.save(QString::fromStdString(icon_file.string()), "ICO"));
    EXPECT_TRUE(RoadmapApp::apply_icon(app, icon_file));
    EXPECT_FALSE(app.windowIcon().availableSizes().isEmpty());

    // Resources are looked up beside the executable, so the working directory the program is
    // started from does not matter.
    EXPECT_EQ(_resource_path("Velvane.ico"),
              std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "Velvane.ico");
}

TEST(LabeledSeparator, HeadingThenALineToTheRowsEnd) {
    // No TestAppContext is made here, so the application object, which must exist before any
    // QWidget, is asked for directly.
    test::qt_app();
    QWidget page;
    page.setFixedWidth(400);
    auto* column = new QVBoxLayout(&page);
    // Without margins the row spans the page's full 400 px, so the edges below can be compared
    // exactly.
    column->setContentsMargins(0, 0, 0, 0);
    QWidget* row = _labeled_separator(&page, "Dates");
    EXPECT_EQ(column->indexOf(row), -1) << "returned unplaced";
    column->addWidget(row);
    page.show();
    page.adjustSize();
    QTest::qWait(20);

    auto* label = row->findChild<QLabel*>();
    // QLabel is itself a QFrame, so a search by type alone could return the heading; the object
    // name singles out the line.
    auto* line = row->findChild<QFrame*>("separator_line");
    ASSERT_TRUE(label && line);
    EXPECT_EQ(label->text(), "Dates");
    EXPECT_EQ(label->font().pixelSize(), 14);
    EXPECT_EQ(label->mapTo(row, QPoint(0, 0)).x(), 0);
    EXPECT_EQ(line->height(), 2);
    const QPoint line_at = line->mapTo(row, QPoint(0, 0));
    // The line starts 8 px after the heading and, by the next check, takes all the width that is
    // left, whatever the heading's length.
    EXPECT_EQ(line_at.x(), label->width() + 8);
    EXPECT_EQ(line_at.x() + line->width(), row->width());
    EXPECT_EQ(pixel(line, 3, 0).name(), "#8c8c8c");
}

}  // namespace roadmap_app_test
}  // namespace velvane::app
