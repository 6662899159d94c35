// The arguments a program was started with, as UTF-8 text on every system.
#pragma once

#include <string>
#include <vector>

namespace velvane::platform {

// The arguments after the program's name. On Windows they are read again from the
// process's UTF-16 command line, since `argv` holds them in the system's code page,
// which cannot spell every file name; elsewhere `argv` is UTF-8 already. Never throws
// but for lack of memory.
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace velvane::platform
