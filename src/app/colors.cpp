// The X11 colour names the window's colours are given in, and their hex values.
#include "app/colors.h"

#include "ooxml/cell_ref.h"

#include <array>
#include <utility>

namespace velvane::app {
namespace {

// The X11 values (rgb.txt) of the names the window and its tabs use.
constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kX11Colors{{
    {"white", "#ffffff"},  {"black", "#000000"},  {"red", "#ff0000"},     {"green", "#00ff00"},
    {"blue", "#0000ff"},   {"gray10", "#1a1a1a"}, {"gray20", "#333333"},  {"gray30", "#4d4d4d"},
    {"gray40", "#666666"}, {"gray45", "#737373"}, {"gray50", "#7f7f7f"},  {"gray55", "#8c8c8c"},
    {"gray60", "#999999"}, {"gray65", "#a6a6a6"}, {"gray70", "#b3b3b3"},  {"gray75", "#bfbfbf"},
    {"gray80", "#cccccc"}, {"gray84", "#d6d6d6"}, {"gray85", "#d9d9d9"},  {"gray86", "#dbdbdb"},
    {"gray90", "#e5e5e5"}, {"gray92", "#ebebeb"}, {"gray95", "#f2f2f2"},  {"gray14", "#242424"},
}};

}  // namespace

std::optional<std::string_view> x11_color_hex(std::string_view name) {
    std::string spelled(name);
    // X11 knows every grey under both spellings.
    if (spelled.size() > 4 && ooxml::same_name_ignoring_case(spelled.substr(0, 4), "grey")) spelled[2] = 'a';
    for (const auto& [known, hex] : kX11Colors) {
        if (ooxml::same_name_ignoring_case(spelled, known)) return hex;
    }
    return std::nullopt;
}

QColor window_color(std::string_view text) {
    if (!text.empty() && text.front() == '#') {
        QColor c(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        return c;
    }
    if (auto hex = x11_color_hex(text)) return QColor(QString::fromLatin1(hex->data(), static_cast<qsizetype>(hex->size())));
    return QColor();
}

QString style_color(std::string_view text) {
    const QColor c = window_color(text);
    if (c.isValid()) return c.name(QColor::HexRgb);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace velvane::app
