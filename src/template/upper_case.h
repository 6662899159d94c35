#pragma once

// The upper case of one code point, from a table made from the Unicode character database.

#include <string>

namespace velvane::tmpl {

// The upper-case form of `c` by Unicode's full case mapping: usually one code point, but
// several for some ("ß" gives "SS", "ﬁ" gives "FI"); `c` itself where it has none.
std::u32string upper_case_of(char32_t c);

}  // namespace velvane::tmpl
