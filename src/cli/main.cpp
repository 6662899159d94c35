// velvane-import: a Microsoft Project XML plan into a new template workbook, or into an
// existing one refreshed in place, from the command line.

#include "command_line.h"

#include "msproject/errors.h"
#include "platform/program_arguments.h"

#include <exception>
#include <iostream>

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
    } catch (const velvane::msproject::ImportError& e) {
        // Reading or writing failed with a message for the user.
        std::cout << e.what() << "\n";
        std::cout.flush();
        return 1;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "velvane-import: " << e.what() << "\n";
        return 1;
    }
}
