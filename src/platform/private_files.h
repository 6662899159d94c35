// Files a run keeps to itself inside a shared temporary folder: a folder with an
// unpredictable name that only the current user can enter, and files created there
// without ever following a link. Also the environment values that name such folders.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace velvane::platform {

// Creates a new folder inside `parent` named `prefix` followed by random characters,
// that only the current user may enter (mode 0700 on POSIX; on Windows it takes the
// permissions of `parent`, the user's own temporary folder), and returns its path.
// Never reuses an existing folder. Throws std::filesystem::filesystem_error.
std::filesystem::path make_private_folder(const std::filesystem::path& parent, std::string_view prefix);

// Creates `path` as a new file that only the current user may read, holding `bytes`.
// Fails when anything already has that name (a file, a folder, a symbolic link), so a
// link planted there is never followed. Throws std::filesystem::filesystem_error.
void write_new_file(const std::filesystem::path& path, std::string_view bytes);

// The value of an environment variable as a path (UTF-16 on Windows, so any folder name
// survives); nothing when it is not set. Never throws.
std::optional<std::filesystem::path> environment_path(std::string_view name);

}  // namespace velvane::platform
