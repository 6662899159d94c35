// The program's arguments as they came: UTF-8 on the systems this stands in for.
#include "platform/program_arguments.h"

namespace velvane::platform {

std::vector<std::string> program_arguments(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

}  // namespace velvane::platform
