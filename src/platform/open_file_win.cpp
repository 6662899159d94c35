/*
 * Opens a file through the Windows shell and turns a refusal into an OpenFileError. The path is
 * made absolute and checked first, so a missing file is reported without asking the shell.
 */
#include "platform/open_file.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <system_error>

namespace velvane::platform {

void open_with_associated_program(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::absolute(path, ec);
    if (ec || !std::filesystem::exists(target, ec)) throw OpenFileError(path, "the file does not exist.");

    // ShellExecuteW returns an HINSTANCE that is really a number: above 32 means success, anything
    // else is an error code. INT_PTR is wide enough to hold it on 32-bit and 64-bit systems.
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result > 32) return;
    switch (result) {
        case SE_ERR_NOASSOC:
            throw OpenFileError(path, "no program is set to open files of this kind.");
        case SE_ERR_ACCESSDENIED:
            throw OpenFileError(path, "access was denied.");
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            throw OpenFileError(path, "the file or the program that opens it was not found.");
        case 0:
        case SE_ERR_OOM:
            throw OpenFileError(path, "the system is out of memory or resources.");
        // Codes without a text of their own keep their number for the user.
        default:
            throw OpenFileError(path, "Windows could not open it (error " + std::to_string(result) + ").");
    }
}

}  // namespace velvane::platform
