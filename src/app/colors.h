#pragma once

#include <QColor>
#include <QString>

#include <optional>
#include <string_view>

// Window colours given as text: "#rrggbb" or an X11 colour name such as "gray50".
namespace velvane::app {

// The hex form "#rrggbb" of an X11 colour name the window uses ("gray50", "grey50",
// "white", letter case ignored); nothing for a name not in the table.
std::optional<std::string_view> x11_color_hex(std::string_view name);

// A colour text as a colour: "#rrggbb" (or "#rgb") as it stands, an X11 name through
// the table above. An invalid QColor for anything else.
QColor window_color(std::string_view text);

// The colour text as a style-sheet value ("#rrggbb"); the text itself when it is neither
// a hex colour nor a known name.
QString style_color(std::string_view text);

}  // namespace velvane::app
