// Private temporary folders and files with CreateDirectoryW and CREATE_NEW on the link
// itself, never on what it points at.
#include "platform/private_files.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace velvane::platform {

namespace {

// The codes come from GetLastError, so they belong to the system category, which on Windows reads
// them as Win32 errors.
[[noreturn]] void fail(const char* what, const std::filesystem::path& path, DWORD error) {
    throw std::filesystem::filesystem_error(
        what, path, std::error_code(static_cast<int>(error), std::system_category()));
}

}  // namespace

// Adds ten random characters to the prefix and lets CreateDirectoryW decide whether the name is
// free. There is no separate existence check, so nothing can take the name between a check and the
// creation.
std::filesystem::path make_private_folder(const std::filesystem::path& parent, std::string_view prefix) {
    static constexpr wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    // The array holds 36 characters and a terminating null, so std::size gives 37; the bounds are
    // inclusive, which makes 35 the last valid index.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(kLetters)) - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Each char is widened by itself, which keeps the text intact only for an ASCII prefix.
        std::wstring name(prefix.begin(), prefix.end());
        for (int i = 0; i < 10; ++i) name += kLetters[pick(random)];
        const std::filesystem::path folder = parent / name;
        if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
        const DWORD error = GetLastError();
        // Only a name that is taken is worth another draw; a missing parent or denied access would
        // fail the same way again.
        if (error != ERROR_ALREADY_EXISTS) fail("cannot create a private folder", parent, error);
    }
    fail("cannot create a private folder", parent, ERROR_ALREADY_EXISTS);
}

void write_new_file(const std::filesystem::path& path, std::string_view bytes) {
    // CREATE_NEW refuses a name that exists, and the share mode of 0 keeps other opens out until
    // the handle is closed.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) fail("cannot create file", path, GetLastError());
    std::size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile takes a 32-bit length, so the bytes go in pieces of at most 1 MiB: 2.5 MiB is
        // sent as 1, 1 and 0.5.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) {
            // Read before CloseHandle, which may set the last error anew.
            const DWORD error = GetLastError();
            CloseHandle(file);
            fail("cannot write file", path, error);
        }
        done += written;
    }
    if (!CloseHandle(file)) fail("cannot write file", path, GetLastError());
}

std::optional<std::filesystem::path> environment_path(std::string_view name) {
    try {
        const std::wstring wide(name.begin(), name.end());
        std::vector<wchar_t> value(256);
        for (int attempt = 0; attempt < 3; ++attempt) {
            // A length of 0 means either a missing variable or an empty value. Only the last error
            // tells them apart, so an old code must not linger.
            SetLastError(ERROR_SUCCESS);
            const DWORD length = GetEnvironmentVariableW(wide.c_str(), value.data(), static_cast<DWORD>(value.size()));
            if (length == 0) {
                if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
                return std::filesystem::path();
            }
            // When the value fits, the length leaves out the null; when it does not, it is the
            // size needed with the null. A value of 300 characters first gives 301, the buffer
            // grows to 302, and the second call gives 300.
            if (length < value.size()) return std::filesystem::path(std::wstring(value.data(), length));
            value.resize(length + 1);
        }
        // The value outgrew the buffer on all three tries.
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace velvane::platform
