// The program-wide look and the values read once at start-up.
#include "app/app_setup.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyleFactory>

namespace velvane::app {

tmpl::LocaleDates read_system_dates() {
    return tmpl::LocaleDates::of_process();
}

void setup_application(QApplication& app) {
    app.setStyle(QStyleFactory::create("Fusion"));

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
