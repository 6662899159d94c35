#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace velvane::test {

struct ProcessResult {
    int exit_code = -1;      // -1 when the program could not be started or was killed
    bool timed_out = false;
    std::string output;      // standard output and standard error together, lines ending in LF
};

// What of a program's output is kept: both streams, or standard output alone (standard
// error then goes nowhere).
enum class Capture { OutputAndErrors, OutputOnly };

// Runs a program with its arguments (no shell), waiting at most `timeout`.
ProcessResult run_process(const std::vector<std::string>& argv,
                          std::chrono::seconds timeout = std::chrono::seconds(300),
                          Capture capture = Capture::OutputAndErrors);

}  // namespace velvane::test
