#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace velvane::test {

// What openpyxl (Debian's, run by /usr/bin/python3) reads from a workbook, one fact a
// line as tests/support/dump_workbook.py prints them ("value|Data|A1|str|\"Task Name\"",
// "fill|Data|A1|solid|FF1A6080", ...). Throws std::runtime_error with the script's
// output when openpyxl cannot read the file.
std::set<std::string> openpyxl_facts(const std::filesystem::path& workbook);

}  // namespace velvane::test
