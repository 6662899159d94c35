#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace velvane::test {

// A file under tests/fixtures.
inline std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(VELVANE_FIXTURES_DIR) / name;
}

// A file's bytes; empty when it cannot be read.
inline std::string file_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The Office Open XML Transitional schemas.
inline std::filesystem::path schemas_dir() { return std::filesystem::path(VELVANE_SCHEMAS_DIR); }

// Whether symbolic links can be made in `dir`: Windows refuses them without a
// privilege, and Wine has none at all.
bool can_make_symlinks(const std::filesystem::path& dir);

// A fresh, empty folder for one test, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace velvane::test
