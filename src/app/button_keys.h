// Enter and Return on a focused push button of the window.
#pragma once

#include <QObject>

class QWidget;

namespace velvane::app {

// Makes Enter and Return press the focused push button of `window` or of a window it
// owns (the date picker's calendar), as Space does: a click, at once. A dialog's
// buttons are left to the dialog, whose Enter goes to its default button. Installed on
// the application; ends with `window`. UI thread only.
class ButtonKeys : public QObject {
public:
    explicit ButtonKeys(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
};

}  // namespace velvane::app
