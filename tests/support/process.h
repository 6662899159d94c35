#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace velvane::test {

struct ProcessResult {
    int exit_code = -1;      // -1 when the program could not be started or was killed
    bool timed_out = false;
    std::string output;      // standard output and standard error together
};

// Runs a program with its arguments (no shell), waiting at most `timeout`.
ProcessResult run_process(const std::vector<std::string>& argv,
                          std::chrono::seconds timeout = std::chrono::seconds(300));

}  // namespace velvane::test
