/*
 * Gives tests a private scratch folder and a probe for symbolic links. Cleanup passes error codes
 * rather than letting the filesystem calls throw, so a failed removal does not end the test.
 */
#include "support/paths.h"

#include "platform/private_files.h"

#include <system_error>

namespace velvane::test {

bool can_make_symlinks(const std::filesystem::path& dir) {
    std::error_code ec;
    const auto link = dir / ".velvane-link-probe";
    // The target need not exist: a dangling link is enough, which leaves just the link to remove.
    std::filesystem::create_symlink(dir / ".velvane-link-target", link, ec);
    if (ec) return false;
    std::filesystem::remove(link, ec);
    return true;
}

TempDir::TempDir() : path_(platform::make_private_folder(std::filesystem::temp_directory_path(), "velvane-test-")) {}

TempDir::~TempDir() {
    std::error_code ec;
    // Make anything a test made read-only removable again.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    // The iterator visits the folder's contents but not the folder itself.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

}  // namespace velvane::test
