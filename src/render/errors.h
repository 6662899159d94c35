#pragma once

#include <stdexcept>

namespace velvane::render {

// Drawing was asked for something it cannot draw (a date range that ends before it
// starts, a length that is not a number). The text is meant for the user as is.
class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace velvane::render
