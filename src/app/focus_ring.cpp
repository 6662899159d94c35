// The keyboard focus mark.
#include "app/focus_ring.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>

namespace velvane::app {
namespace {

// Amber, which stands out on white fields and on brand-coloured buttons alike; a thin
// white line inside it keeps it apart from a dark fill.
constexpr QRgb kRingColor = 0xffe8a010;

class RingWidget : public QWidget {
public:
    explicit RingWidget(QWidget* target) : QWidget(target) {
        setObjectName(QStringLiteral("focus_ring"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF outer = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(QPen(QColor::fromRgba(kRingColor), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(outer, 4, 4);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRoundedRect(outer.adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
    }
};

}  // namespace

bool owned_by_window(const QWidget* widget, const QWidget& window) {
    if (!widget || qobject_cast<const QDialog*>(widget->window())) return false;
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        if (at == &window) return true;
    }
    return false;
}

FocusRing::FocusRing(QWidget& window) : QObject(&window), window_(window) {
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget*) { update_ring(); });
}

QWidget* FocusRing::shown_on() const {
    return ring_ && target_ && ring_->isVisible() && ring_->parentWidget() == target_ ? target_.data() : nullptr;
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && owned_by_window(widget, window_) && !keyboard_) {
                keyboard_ = true;
                update_ring();
            }
            break;
        }
        case QEvent::MouseButtonPress:
            if (keyboard_) {
                keyboard_ = false;
                update_ring();
            }
            break;
        case QEvent::Resize:
            if (watched == target_ && ring_) ring_->setGeometry(target_->rect());
            break;
        default:
            break;
    }
    return false;
}

void FocusRing::update_ring() {
    QWidget* focus = QApplication::focusWidget();
    if (!keyboard_ || !focus || focus->isWindow() || !owned_by_window(focus, window_)) {
        if (ring_) ring_->hide();
        target_ = nullptr;
        return;
    }
    // The ring is a child of the control it marks, so it moves, shows and hides with it
    // (and goes with it when the control is deleted).
    if (!ring_) {
        ring_ = new RingWidget(focus);
    } else if (ring_->parentWidget() != focus) {
        ring_->setParent(focus);
    }
    target_ = focus;
    ring_->setGeometry(focus->rect());
    ring_->raise();
    ring_->show();
}

}  // namespace velvane::app
