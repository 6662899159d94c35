#pragma once

#include <QFont>
#include <QString>

#include <filesystem>
#include <string_view>

class QWidget;

// Small pieces the window and its tabs share: files beside the program, fonts, section
// headings.
namespace velvane::app {

// The absolute path of `relative` in the program's folder (the executable's). Does not
// check that the file exists. Needs the QApplication.
std::filesystem::path _resource_path(std::string_view relative);

// A font by family and size in pixels. A family the system lacks ("Segoe UI") falls
// back on a sans-serif face, never a serif one: Tahoma or DejaVu Sans.
QFont ui_font(const QString& family, int pixel_size, bool bold = false);

// A section heading: a row holding `text` ("Segoe UI" 14 px, "#666666") at its left and,
// 8 px after it, a 2 px line in "gray55" to the row's right edge. The row has no
// background of its own and is returned without being placed in a layout. `color` is
// accepted for callers that pass an accent; it does not change the drawing.
QWidget* _labeled_separator(QWidget* parent, const QString& text, const QString& color = {});

}  // namespace velvane::app
