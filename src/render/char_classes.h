#pragma once

namespace velvane::render {

// True for a character that Unicode classes as upper case (in any script, accented
// capitals included) or as a digit (decimal digits and other digits such as "²").
bool is_upper_or_digit(char32_t c);

}  // namespace velvane::render
