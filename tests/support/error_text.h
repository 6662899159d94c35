#pragma once

#include <string>

namespace velvane::test {

// The text of the ErrorType that `action` throws, or "(no error)". Any other exception
// passes through and fails the test.
template <class ErrorType, class Action>
std::string error_text(Action&& action) {
    try {
        action();
    } catch (const ErrorType& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace velvane::test
