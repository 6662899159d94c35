// The mark that shows which control of the window has the keyboard focus.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace velvane::app {

// Whether `widget` is `window`, inside it or inside a window it owns (the date picker's
// calendar), through the parent chain, and is not part of a dialog (a message box or a
// file dialog, which mark and handle their own controls).
bool owned_by_window(const QWidget* widget, const QWidget& window);

// Draws a ring inside the edge of whichever control of `window` (or of a window it owns,
// as `owned_by_window` says) has the focus, while the
// user works with the keyboard: from a key press in the window (Tab, an arrow, Space)
// until the next mouse press. Every control gets the same mark, whatever its own style
// sheet draws, and the mark follows the control as it moves or resizes. UI thread only.
class FocusRing : public QObject {
public:
    explicit FocusRing(QWidget& window);

    // The control the ring is shown on, or nullptr while none shows.
    QWidget* shown_on() const;
    // The ring widget itself (a child of the control it marks), or nullptr.
    QWidget* ring() const { return ring_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update_ring();

    QWidget& window_;
    bool keyboard_ = false;
    QPointer<QWidget> ring_;
    QPointer<QWidget> target_;
};

}  // namespace velvane::app
