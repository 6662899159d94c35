#include "platform/open_file.h"

#include <string>

namespace velvane::platform {

namespace {

std::string message(const std::filesystem::path& path, std::string_view reason) {
    const std::u8string name = path.u8string();
    std::string text = "Cannot open \"";
    text.append(reinterpret_cast<const char*>(name.data()), name.size());
    text += "\": ";
    text += reason;
    return text;
}

}  // namespace

OpenFileError::OpenFileError(const std::filesystem::path& path, std::string_view reason)
    : std::runtime_error(message(path, reason)) {}

}  // namespace velvane::platform
