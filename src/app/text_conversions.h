// Texts and paths between Qt and the layers below, which hold UTF-8.
#pragma once

#include "platform/utf8.h"

#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

namespace velvane::app {

inline QString qtext(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A path from its text, read as Unicode on every system.
inline std::filesystem::path path_of(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return platform::path_from_utf8(std::string_view(utf8.data(), static_cast<std::size_t>(utf8.size())));
}

inline QString path_text(const std::filesystem::path& path) {
    return qtext(platform::utf8_of(path));
}

}  // namespace velvane::app
