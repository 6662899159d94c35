// Reading a whole file, and writing one through a temporary beside it renamed into place.
#include "ooxml/package.h"

#include "ooxml/error.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <string_view>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velvane::ooxml {

// The size is found by seeking to the end and compared with max_bytes before the buffer is
// allocated, so an oversized file costs no memory. A file of exactly max_bytes is accepted and an
// empty one gives an empty string. Messages carry only the last name of the path.
std::string read_file(const std::filesystem::path& file, std::uint64_t max_bytes) {
    // A folder given as "plans/" is named by its last name.
    const std::string name = (file.has_filename() ? file.filename() : file.parent_path().filename()).string();
    std::error_code ec;
    // On POSIX systems opening a folder for reading can succeed, so it has to be told apart before
    // the open.
    if (std::filesystem::is_directory(file, ec)) throw Error(name + ": is a folder, not a file");
    // Cleared so that a value left by an earlier call is not taken for the reason this open
    // failed.
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (errno == EACCES || errno == EPERM) {
            throw AccessDeniedError(name + ": cannot be opened for reading: access is denied");
        }
        throw Error(name + ": cannot be opened for reading");
    }
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    // tellg gives -1 on failure. Tested before the cast below, where -1 would turn into a huge
    // unsigned number and be reported as a file too large.
    if (size < 0) throw Error(name + ": cannot be read");
    if (static_cast<std::uint64_t>(size) > max_bytes) throw Error(name + ": the file is too large");
    in.seekg(0, std::ios::beg);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // A file that became shorter since its size was taken fails here instead of coming back with
    // zero bytes at its end.
    if (!in.read(bytes.data(), size)) throw Error(name + ": cannot be read");
    return bytes;
}

// Hands the whole text to the sink in one call, so both forms share the same checks and the same
// replacement.
void write_file_atomically(const std::filesystem::path& file, std::string_view bytes) {
    write_file_atomically(file, [&](const ByteSink& sink) { sink(bytes); });
}

#ifndef _WIN32
// The bytes go to a temporary in the target's folder, which is renamed over the target only once
// it is complete, so a reader finds either the old content or the new. An exception from `produce`
// reaches the caller after the temporary is removed.
void write_file_atomically(const std::filesystem::path& link_or_file,
                           const std::function<void(const ByteSink&)>& produce) {
    namespace fs = std::filesystem;
    const std::string name = link_or_file.filename().string();
    // Through a symbolic link, the file it points at is replaced and the link stays.
    fs::path file = link_or_file;
    {
        std::error_code ec;
        if (fs::is_symlink(link_or_file, ec)) {
            const fs::path real = fs::weakly_canonical(link_or_file, ec);
            if (!ec) file = real;
        }
    }
    // The folder of the resolved file, because rename cannot move a file from one file system to
    // another.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    auto unwritable = [&](const std::string& why) { throw UnwritableTargetError(name + ": cannot be written: " + why); };

    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) throw Error(name + ": the folder " + folder.string() + " does not exist");
    // The permission bits are looked at directly, since a process running as root could write here
    // regardless of them.
    if ((st.st_mode & 0222) == 0) unwritable("the folder is read-only");
    // mkstemp makes its file with mode 0600, so the mode a new file would normally get is worked
    // out here: 0666 under a mask of 022 gives 0644.
    mode_t mode = 0666;
    {
        // The mask can only be read by setting it, so it is put back at once.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    struct stat target {};
    if (::stat(file.c_str(), &target) == 0) {
        if (S_ISDIR(target.st_mode)) throw Error(name + ": a folder of that name is in the way");
        // rename asks for write permission on the folder, not on the file, so without this test a
        // read-only file would be replaced.
        if ((target.st_mode & 0222) == 0) unwritable("the file is read-only");
        mode = target.st_mode & 07777;
    }

    // mkstemp needs the six X at the end and writes the name it chose over them, so from then on
    // `tmpl` names the temporary.
    std::string tmpl = (folder / ("." + name + ".XXXXXX")).string();
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        // Saved first, since building the message may change errno.
        const int e = errno;
        if (e == EACCES || e == EPERM || e == EROFS) unwritable(std::strerror(e));
        throw Error(name + ": cannot be written: " + std::strerror(e));
    }
    // A failure while writing drops the temporary; the old file stays.
    auto failed = [&](int e) {
        if (e == EACCES || e == EPERM || e == EROFS) unwritable(std::strerror(e));
        throw Error(name + ": cannot be written: " + std::strerror(e));
    };
    const ByteSink sink = [&](std::string_view bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // write may take fewer bytes than it was offered, so the loop goes on from `done`; a
            // call interrupted by a signal is repeated from the same place.
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                failed(errno);
            }
            done += static_cast<std::size_t>(n);
        }
    };
    try {
        produce(sink);
        // The data is forced to disk before the rename, so that after a crash the target's name
        // does not stand for content that was never stored.
        if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) failed(errno);
    } catch (...) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        throw;
    }
    // close can still report a write that failed late. It stands outside the try block, so the
    // descriptor is not closed twice.
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(tmpl.c_str());
        throw Error(name + ": cannot be written: " + std::strerror(e));
    }
    if (::rename(tmpl.c_str(), file.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmpl.c_str());
        if (e == EBUSY || e == ETXTBSY) throw FileInUseError(name + ": cannot be written: the file is in use");
        if (e == EACCES || e == EPERM || e == EROFS) unwritable(std::strerror(e));
        throw Error(name + ": cannot be written: " + std::strerror(e));
    }
}
#else
namespace {

// Why Windows cannot hold a file of this name, or "" when it can: a character a file name
// may not hold, or a name Windows keeps for a device (CON, NUL.xlsx, lpt1 .txt: the part
// before the first dot, blanks after it dropped, in any letter case). Such a name fails as
// no other (a temporary beside it may be made, the rename then refused), and must not be
// told as a file another program holds.
std::string windows_name_problem(const std::wstring& name) {
    for (const wchar_t c : name) {
        if (c < 32 || std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos)
            return "a file name cannot hold any of < > : \" / \\ | ? * or a control character";
    }
    std::wstring stem = name.substr(0, name.find(L'.'));
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    for (wchar_t& c : stem) c = (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    // Just the digits 1 to 9 count: "COM1" is refused, "COM0" and "COM10" pass.
    const bool numbered = stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) &&
                          stem[3] >= L'1' && stem[3] <= L'9';
    if (numbered || stem == L"CON" || stem == L"PRN" || stem == L"AUX" || stem == L"NUL" || stem == L"CONIN$" ||
        stem == L"CONOUT$") {
        // The stem equals one of the ASCII names above by now, so narrowing its characters loses
        // nothing.
        return "Windows keeps the name " + std::string(stem.begin(), stem.end()) + " for a device";
    }
    return {};
}

}  // namespace

// The name, the folder and the target are checked before the temporary is made, so a refusal there
// leaves nothing to remove.
void write_file_atomically(const std::filesystem::path& file, const std::function<void(const ByteSink&)>& produce) {
    namespace fs = std::filesystem;
    const std::string name = file.filename().string();
    if (const std::string problem = windows_name_problem(file.filename().wstring()); !problem.empty())
        throw Error(name + ": the name cannot be used: " + problem);
    std::error_code ec;
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, ec)) throw Error(name + ": the folder " + folder.string() + " does not exist");
    if (fs::is_directory(file, ec)) throw Error(name + ": a folder of that name is in the way");
    if (fs::exists(file, ec) &&
        (fs::status(file, ec).permissions() & fs::perms::owner_write) == fs::perms::none) {
        throw UnwritableTargetError(name + ": cannot be written: the file is read-only");
    }
    std::random_device rd;
    const fs::path tmp = folder / ("." + name + "." + std::to_string(rd()) + ".tmp");
    {
        // The enclosing block closes the stream before the rename, as Windows does not rename a
        // file this stream still holds open.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw UnwritableTargetError(name + ": cannot be written: access denied");
        try {
            // A failed write throws nothing here; the stream keeps its failed state, which is
            // tested after the flush.
            produce([&](std::string_view bytes) { out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); });
        } catch (...) {
            // Closed first, because the open stream would keep Windows from deleting the file.
            out.close();
            fs::remove(tmp, ec);
            throw;
        }
        // Pushes out the buffered bytes, so that a full disk shows before the old file is
        // replaced.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(tmp, ec);
            throw Error(name + ": cannot be written");
        }
    }
    fs::rename(tmp, file, ec);
    if (ec) {
        fs::remove(tmp, ec);
        throw FileInUseError(name + ": cannot be written: the file is in use");
    }
}
#endif

}  // namespace velvane::ooxml
