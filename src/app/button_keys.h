// Enter and Return on a focused push button of the window, and the focus of a button
// disabled while it runs what it started.
#pragma once

#include <QObject>
#include <QPointer>

class QPushButton;
class QWidget;

namespace velvane::app {

// Makes Enter and Return press the focused push button of `window` or of a window it
// owns (the date picker's calendar), as Space does: a click, at once. A dialog's
// buttons are left to the dialog, whose Enter goes to its default button.
// A push button disabled while it has the focus (Generate, Run, while the run they
// started goes on) gets the focus back when it is enabled again, unless the focus has
// been moved meanwhile from where the disabling put it; while the focus passes on from
// one disabled button to the next, the first one gets it back. Installed on the
// application; ends with `window`. UI thread only.
class ButtonKeys : public QObject {
public:
    explicit ButtonKeys(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focus_changed(QWidget* old, QWidget* now);
    // `button`, disabled, has passed the focus on to `now`.
    void passed_on(QPushButton* button, QWidget* now);

    QWidget& window_;
    // The control of the window that last had the focus while the window was active:
    // still the window's focus while a box is open, when the focus moves unannounced.
    QPointer<QWidget> focused_;
    // The button that lost the focus by being disabled, and where the focus went then.
    QPointer<QPushButton> returning_;
    QPointer<QWidget> moved_to_;
};

}  // namespace velvane::app
