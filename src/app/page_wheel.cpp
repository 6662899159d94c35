// The mouse wheel over a page's combo boxes and spin boxes.
#include "app/page_wheel.h"

#include "app/focus_ring.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

namespace velvane::app {
namespace {

// `object` when it is a box whose value the wheel turns and it belongs to `window`.
QWidget* wheel_box(QObject* object, const QWidget& window) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!qobject_cast<QComboBox*>(widget) && !qobject_cast<QAbstractSpinBox*>(widget)) return nullptr;
    return owned_by_window(widget, window) ? widget : nullptr;
}

}  // namespace

PageWheel::PageWheel(QWidget& window) : QObject(&window), window_(window) { qApp->installEventFilter(this); }

bool PageWheel::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Polish: {
            // Before the box is first shown: the wheel no longer gives it the focus, which
            // it would take before the wheel reaches it.
            QWidget* box = wheel_box(watched, window_);
            if (box && (box->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) box->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        case QEvent::Wheel: {
            QWidget* box = wheel_box(watched, window_);
            if (!box || box->hasFocus()) return false;
            // Not taken here: the application hands the wheel on to the box's parents.
            event->ignore();
            return true;
        }
        default:
            return false;
    }
}

}  // namespace velvane::app
