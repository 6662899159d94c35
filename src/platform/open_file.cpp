/*
 * Builds the text OpenFileError carries, with the path in UTF-8, in a helper because the base
 * class needs it complete at construction.
 */
#include "platform/open_file.h"
#include "platform/utf8.h"

#include <string>

namespace velvane::platform {

namespace {

std::string message(const std::filesystem::path& path, std::string_view reason) {
    std::string text = "Cannot open \"" + utf8_of(path) + "\": ";
    text += reason;
    return text;
}

}  // namespace

OpenFileError::OpenFileError(const std::filesystem::path& path, std::string_view reason)
    : std::runtime_error(message(path, reason)) {}

}  // namespace velvane::platform
