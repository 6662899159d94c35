// Enter and Return on a focused push button, and the focus given back to a button once
// it is enabled again.
#include "app/button_keys.h"

#include "app/focus_ring.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace velvane::app {

ButtonKeys::ButtonKeys(QWidget& window) : QObject(&window), window_(window) {
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &ButtonKeys::focus_changed);
}

void ButtonKeys::passed_on(QPushButton* button, QWidget* now) {
    // From one disabled button to the next (the Configuration tab's two): the first
    // one gets the focus back.
    if (!returning_ || button != moved_to_) returning_ = button;
    moved_to_ = now;
    focused_ = now;
}

void ButtonKeys::focus_changed(QWidget* old, QWidget* now) {
    // Disabled while it had the focus, in the active window: Qt has moved the focus on
    // to the next control.
    auto* button = qobject_cast<QPushButton*>(old);
    if (button && !button->isEnabled() && owned_by_window(button, window_)) {
        passed_on(button, now);
    } else if (owned_by_window(now, window_)) {
        focused_ = now;
    }
}

bool ButtonKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button) return false;
        if (!button->isEnabled()) {
            // Disabled while its window is inactive (a box has just closed): the focus
            // has moved on in the window without a word.
            QWidget* now = button->window()->focusWidget();
            if (button == focused_ && now != button) passed_on(button, now);
        } else if (button == returning_) {
            returning_ = nullptr;
            // The focus comes back only from where the disabling left it: never from a
            // control the user has chosen since.
            if (button->window()->focusWidget() == moved_to_) button->setFocus(Qt::OtherFocusReason);
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    auto* button = qobject_cast<QPushButton*>(watched);
    if (!button || !button->isEnabled() || !owned_by_window(button, window_)) return false;
    if (!key->isAutoRepeat()) button->click();
    return true;
}

}  // namespace velvane::app
