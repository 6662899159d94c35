#pragma once

#include <filesystem>

namespace velvane::test {

// The example template workbook shipped under examples/.
inline std::filesystem::path example_workbook() {
    return std::filesystem::path(VELVANE_FIXTURES_DIR) / ".." / ".." / "examples" / "roadmap_example.xlsx";
}

}  // namespace velvane::test
