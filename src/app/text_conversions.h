// Texts and paths between Qt and the layers below, which hold UTF-8.
#pragma once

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
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline QString path_text(const std::filesystem::path& path) {
    const std::u8string chars = path.u8string();
    return QString::fromUtf8(reinterpret_cast<const char*>(chars.data()), static_cast<qsizetype>(chars.size()));
}

}  // namespace velvane::app
