#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace velvane::platform {

// A file could not be handed to the program that opens it. The text reads
// `Cannot open "<path>": <reason>`.
class OpenFileError : public std::runtime_error {
public:
    OpenFileError(const std::filesystem::path& path, std::string_view reason);
};

// Opens a file (a generated deck, a workbook) with the program the desktop associates
// with its kind, as a double click would, and returns once that program has been asked
// to start. On Windows this is the shell's "open" verb; elsewhere xdg-open, which gets
// the absolute path as its one argument and is never run through a shell; its answer is
// awaited for a few seconds at most (past that, the program is taken to have started),
// so call this off the UI thread where a pause would show. Throws OpenFileError when the
// file is missing or nothing could open it.
void open_with_associated_program(const std::filesystem::path& path);

}  // namespace velvane::platform
