// velvane-import: a Microsoft Project XML plan into a new template workbook, or into an
// existing one refreshed in place, from the command line.

#include "command_line.h"

#include "platform/program_arguments.h"

#include <exception>
#include <iostream>
#include <string_view>

int main(int argc, char** argv) {
    using velvane::cli::ExitRequest;
    std::ios::sync_with_stdio(false);
    try {
        const std::vector<std::string> args = velvane::platform::program_arguments(argc, argv);
        velvane::cli::run_import(velvane::cli::parse_arguments(args, std::cout, std::cerr), std::cout);
        std::cout.flush();
        return 0;
    } catch (const ExitRequest& exit) {
        if (*exit.what()) std::cout << exit.what() << "\n";
        std::cout.flush();
        return exit.status();
    } catch (const std::exception& e) {
        // Reading or writing failed: every failure is told as an error line. A message
        // for the user (ImportError) may carry the mark already.
        const std::string_view text = e.what();
        std::cout << (text.starts_with("ERROR") ? "" : "ERROR: ") << text << "\n";
        std::cout.flush();
        return 1;
    }
}
