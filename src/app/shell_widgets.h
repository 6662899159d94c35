#pragma once

#include "app/ui_services.h"

#include <QFont>
#include <QString>

#include <filesystem>
#include <functional>
#include <string_view>

class QObject;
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

// Makes `page` scroll: a frameless vertical QScrollArea (named `<body_name>_scroll`) fills
// it and resizes its body to its width, so the page scrolls when the window is shorter
// than the page's content. Returns the body, named `body_name` with the tabs' grey
// background, for the page's layout; `page` must have no layout yet.
QWidget* scrolling_body(QWidget* page, const QString& body_name);

// Calls `show` at once when no modal dialog is open, else once none is (checked every
// 50 ms), so a box it shows neither covers a dialog the user is working in (a file
// dialog) nor takes the keys meant for it. Dropped when `context` goes first.
void when_no_dialog_open(QObject* context, std::function<void()> show);

// The box a background run shows at its end (a generation's error, an import's
// "Template Created"): `ui.show_message` over `parent` through `when_no_dialog_open`,
// so it waits while a modal dialog is open. Dropped when `parent` goes first.
void show_end_message(UiServices& ui, QWidget* parent, MessageKind kind, const QString& title, const QString& text);

// Scrolls the page that holds `widget` (the nearest QScrollArea above it) so that the
// widget shows; nothing when no scroll area holds it.
void scroll_into_view(QWidget* widget);

}  // namespace velvane::app
