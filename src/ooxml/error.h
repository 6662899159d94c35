#pragma once

#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace velvane::ooxml {

// A package or document could not be read or written. The text names the file and,
// where one is involved, the part: "plan.xlsx: xl/worksheets/sheet2.xml: ...".
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Memory ran out while a package or document was read or made. The text still names
// the file and part where it ran out; callers that tell the user of memory rather than
// of the file catch it apart.
class OutOfMemoryError : public Error {
public:
    using Error::Error;
};

// Memory running out at `where` (the file, and the part when there is one) while the
// layer was to do something: "<where>: there is not enough memory to <doing>".
inline OutOfMemoryError out_of_memory(std::string_view where, std::string_view doing) {
    return OutOfMemoryError(std::string(where) + ": there is not enough memory to " + std::string(doing));
}

// Runs `work` and gives back what it returns. Memory running out in it (std::bad_alloc)
// is thrown as out_of_memory(where, doing); anything else it throws passes unchanged.
template <class Work>
decltype(auto) telling_out_of_memory(std::string_view where, std::string_view doing, Work&& work) {
    try {
        return std::forward<Work>(work)();
    } catch (const std::bad_alloc&) {
        throw out_of_memory(where, doing);
    }
}

// The target of a save cannot be written: permission denied, a read-only file or
// folder, a file held by another program. The file that was there is left as it was.
class UnwritableTargetError : public Error {
public:
    using Error::Error;
};

// The target of a save is held by another program, which keeps it from being replaced
// (on Windows, a file open in PowerPoint or Excel). Callers turn this into their "file
// in use" messages, and other unwritable targets into "cannot be written" ones.
class FileInUseError : public UnwritableTargetError {
public:
    using UnwritableTargetError::UnwritableTargetError;
};

// A file cannot be read because access to it is denied: no permission, or (on Windows)
// another program holds it open. Callers turn this into their "file in use" messages.
class AccessDeniedError : public Error {
public:
    using Error::Error;
};

}  // namespace velvane::ooxml
