// Texts and paths between Qt and the layers below, which hold UTF-8.
#pragma once

#include "platform/utf8.h"

#include <QDir>
#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

namespace velvane::app {

inline QString qtext(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A path as the user is shown it: with the system's own separators ("\\" on Windows,
// "/" elsewhere), whichever the text has.
inline QString shown_path(const QString& path) { return QDir::toNativeSeparators(path); }

// A path's text as read back from a field that shows it: either separator is taken, and
// the text is kept with "/" (as Qt's dialogs give paths).
inline QString read_path(const QString& text) { return QDir::fromNativeSeparators(text); }

// A path from its text, read as Unicode on every system; either separator is taken, and
// the path has the system's own, so a text made from it shows it as `shown_path` does.
inline std::filesystem::path path_of(const QString& text) {
    const QByteArray utf8 = shown_path(text).toUtf8();
    return platform::path_from_utf8(std::string_view(utf8.data(), static_cast<std::size_t>(utf8.size())));
}

// A path's text, with "/" as `read_path` keeps it.
inline QString path_text(const std::filesystem::path& path) { return read_path(qtext(platform::utf8_of(path))); }

}  // namespace velvane::app
