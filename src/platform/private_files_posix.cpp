// Private temporary folders and files with mkdtemp and O_EXCL | O_NOFOLLOW.
#include "platform/private_files.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace velvane::platform {

namespace {

// The Windows version of this helper uses another category; here the number is an errno value, so
// the generic category lets a caller compare the code with std::errc.
[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

}  // namespace

// A prefix of "run-" under /tmp makes the pattern /tmp/run-XXXXXX; mkdtemp replaces the six X's
// and creates the folder for its owner alone. The parent must already exist.
std::filesystem::path make_private_folder(const std::filesystem::path& parent, std::string_view prefix) {
    std::string pattern = (parent / std::string(prefix)).string() + "XXXXXX";
    // mkdtemp writes the chosen name into its argument, so it needs a writable, null-terminated
    // copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) fail("cannot create a private folder", parent, errno);
    return std::filesystem::path(buffer.data());
}

void write_new_file(const std::filesystem::path& path, std::string_view bytes) {
    // O_EXCL makes an existing name, even a dangling link, an error instead of being opened.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) fail("cannot create file", path, errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked: if 4 of 10 go through, the next call starts at
        // offset 4 with 6 left. Empty input skips the loop and leaves an empty file.
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // close may overwrite errno, so the cause is saved first.
            const int error = errno;
            close(fd);
            fail("cannot write file", path, error);
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only on close.
    if (close(fd) != 0) fail("cannot write file", path, errno);
}

std::optional<std::filesystem::path> environment_path(std::string_view name) {
    // getenv needs a null-terminated name, which a string_view does not promise.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::filesystem::path(value);
}

}  // namespace velvane::platform
