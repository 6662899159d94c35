// The mouse wheel over a page's fields: it scrolls the page unless the field has the focus.
#pragma once

#include <QObject>

class QWidget;

namespace velvane::app {

// Makes the mouse wheel over a combo box or spin box (a date field among them) of
// `window` that does not have the keyboard focus go on to what holds the box (the
// page, which scrolls) instead of changing the box's value, as desktop programs do;
// a box that has the focus keeps answering the wheel. Such boxes no longer take the
// focus from the wheel (a click or Tab gives it). Installed on the application before
// the window's widgets are shown; ends with `window`. UI thread only.
class PageWheel : public QObject {
public:
    explicit PageWheel(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
};

}  // namespace velvane::app
