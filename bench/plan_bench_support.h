// What the plan benchmarks share: a large Microsoft Project XML plan made once by the
// fixture script, and the process's peak memory.
#pragma once

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace velvane::bench {

// A plan of `tasks` tasks shaped as Project writes it, in the temporary folder; made by
// tests/fixtures/msproject/make_big_plan.py the first time it is asked for.
inline std::filesystem::path big_plan(int tasks) {
    const auto out = std::filesystem::temp_directory_path() / ("velvane-bench-plan-" + std::to_string(tasks) + ".xml");
    if (!std::filesystem::exists(out)) {
        const std::string command = "/usr/bin/python3 '" VELVANE_FIXTURES_DIR "/msproject/make_big_plan.py' '" +
                                    out.string() + "' " + std::to_string(tasks);
        if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot make the plan: " + command);
    }
    return out;
}

// The most memory the process has held so far, in MB.
inline double peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace velvane::bench
