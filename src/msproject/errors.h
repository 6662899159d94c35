#pragma once

// The failures of the import layer that a user sees; the text is meant for the user as is.

#include <stdexcept>
#include <string>

namespace velvane::msproject {

class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A template cannot be saved because another program holds it open (or the target
// cannot be written for want of permission). The text holds the user's two lines.
class FileInUseError : public ImportError {
public:
    using ImportError::ImportError;
};

}  // namespace velvane::msproject
