// The program's arguments from the process's UTF-16 command line, as UTF-8.
#include "platform/program_arguments.h"

#include <windows.h>
#include <shellapi.h>

namespace velvane::platform {

namespace {

// The first conversion call only counts the bytes and the second fills the string. Empty text
// returns early because the conversion treats a length of 0 as an error.
std::string utf8_from_wide(const wchar_t* text) {
    const int wide_length = static_cast<int>(wcslen(text));
    if (wide_length == 0) return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, wide_length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text, wide_length, out.data(), bytes, nullptr, nullptr);
    return out;
}

}  // namespace

std::vector<std::string> program_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // When the command line cannot be split, argv is still there, though in the system's code
    // page.
    if (!wide) return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
    std::vector<std::string> args;
    // Entry 0 is the program's name.
    for (int i = 1; i < count; ++i) args.push_back(utf8_from_wide(wide[i]));
    // The array and its strings are one block, freed once, after every string has been copied.
    LocalFree(wide);
    return args;
}

}  // namespace velvane::platform
