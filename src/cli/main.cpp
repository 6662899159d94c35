// velvane-import: a Microsoft Project XML plan into a new template workbook, or into an
// existing one refreshed in place, from the command line.

#include "command_line.h"

#include "platform/program_arguments.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    try {
        const std::vector<std::string> args = velvane::platform::program_arguments(argc, argv);
        velvane::cli::run_import(velvane::cli::parse_arguments(args, std::cout, std::cerr), std::cout);
        std::cout.flush();
        return 0;
    } catch (...) {
        return velvane::cli::report_failure(std::current_exception(), std::cout, std::cerr);
    }
}
