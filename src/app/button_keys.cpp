// Enter and Return on a focused push button.
#include "app/button_keys.h"

#include "app/focus_ring.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace velvane::app {

ButtonKeys::ButtonKeys(QWidget& window) : QObject(&window), window_(window) { qApp->installEventFilter(this); }

bool ButtonKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    auto* button = qobject_cast<QPushButton*>(watched);
    if (!button || !button->isEnabled() || !owned_by_window(button, window_)) return false;
    if (!key->isAutoRepeat()) button->click();
    return true;
}

}  // namespace velvane::app
