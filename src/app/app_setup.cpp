// The program-wide look and the values read once at start-up.
#include "app/app_setup.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

namespace velvane::app {
namespace {

// The classes the platform's theme may give fonts of their own (QPlatformTheme's font
// roles, by the class names Qt files them under).
constexpr const char* kThemeFontClasses[] = {
    "QMenu",       "QMenuBar",    "QMenuItem",    "QMessageBox",           "QLabel",
    "QTipLabel",   "QTitleBar",   "QStatusBar",   "QMdiSubWindowTitleBar", "QDockWidgetTitle",
    "QPushButton", "QCheckBox",   "QRadioButton", "QToolButton",           "QAbstractItemView",
    "QListView",   "QHeaderView", "QListBox",     "QComboMenuItem",        "QComboLineEdit",
    "QSmallFont",  "QMiniFont",
};

QFont outline_only(QFont font) {
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::ForceOutline));
    return font;
}

// Text is drawn with outline fonts only. A character the chosen face lacks (a sign such
// as ❌ or 🚫) is looked for in every other font installed, and a font of bitmaps alone
// (a colour emoji font of bitmaps) has one size and no outline metrics: its line came out
// over a hundred pixels tall, and Qt's Windows font engine, which reads those metrics
// without checking that Windows gave any, could end the program. Wine offers the Linux
// host's fonts, such a font among them. Segoe UI Emoji, Windows' own, is an outline font.
void use_outline_fonts_only() {
    // QGuiApplication's setter keeps the classes' own fonts (QApplication's drops them);
    // a class without a font of its own reads the default.
    QGuiApplication::setFont(outline_only(QApplication::font()));
    for (const char* name : kThemeFontClasses) {
        const QFont own = QApplication::font(name);
        if (!own.isCopyOf(QApplication::font())) QApplication::setFont(outline_only(own), name);
    }
}

}  // namespace

tmpl::LocaleDates read_system_dates() {
    return tmpl::LocaleDates::of_process();
}

void setup_application(QApplication& app) {
    app.setStyle(QStyleFactory::create("Fusion"));  // before the fonts: it resets the classes' fonts
    use_outline_fonts_only();

    // Light appearance; the accent of controls no window setting colours is the
    // default theme's blue.
    QPalette p;
    const QColor window("#ebebeb"), text("#1a1a1a"), base("#f9f9fa"), button("#e5e5e5");
    const QColor accent("#3b8ed0");
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, QColor("#f0f0f0"));
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::Highlight, accent);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, Qt::white);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::PlaceholderText, QColor("#7f7f7f"));
        p.setColor(group, QPalette::Link, accent);
    }
    const QColor disabled("#999999");
    p.setColor(QPalette::Disabled, QPalette::Window, window);
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Button, button);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor("#a0a0a0"));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, Qt::white);
    app.setPalette(p);
}

}  // namespace velvane::app
