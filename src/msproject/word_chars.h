#pragma once

// Word characters in the Unicode sense, as a regular expression's \w matches them.

namespace velvane::msproject {

// True for a letter or digit of any script (Unicode 14 letters, decimal digits, other
// digits and numerals) and for "_".
bool is_word_char(char32_t c);

}  // namespace velvane::msproject
