#include "support/openpyxl.h"

#include "support/process.h"

#include <sstream>
#include <stdexcept>

namespace velvane::test {

std::set<std::string> openpyxl_facts(const std::filesystem::path& workbook) {
    const std::filesystem::path script = std::filesystem::path(VELVANE_FIXTURES_DIR).parent_path() / "support" / "dump_workbook.py";
    const ProcessResult r =
        run_process({"/usr/bin/python3", script.string(), workbook.string()}, std::chrono::seconds(120));
    if (r.exit_code != 0) {
        throw std::runtime_error("openpyxl could not read " + workbook.filename().string() + ": " + r.output);
    }
    std::set<std::string> facts;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) facts.insert(line);
    return facts;
}

}  // namespace velvane::test
