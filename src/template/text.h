#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velvane::tmpl {

// Texts are UTF-8 throughout. These helpers work on code points, never splitting one.

// Whether a code point is white space: ASCII white space, the no-break space and every
// other Unicode space, line and paragraph separator.
bool is_white_space(char32_t cp);

// Removes white space at both ends.
std::string_view trim(std::string_view text);

// The length in bytes of the run of white space that begins at `pos`; 0 when none does.
std::size_t white_space_run(std::string_view text, std::size_t pos);

// Lower-cases ASCII letters and the letters of Latin-1, Latin Extended-A, Greek and
// Cyrillic that have a one-to-one lower-case form; every other character is kept.
std::string to_lower(std::string_view text);
std::string to_upper_ascii(std::string_view text);

// Whether the text holds only ASCII decimal digits, and at least one.
bool is_ascii_digits(std::string_view text);

// Reads one code point at pos and moves pos past it. A byte that does not start a
// well-formed sequence is returned as itself (0x80..0xFF) with `valid` false.
char32_t next_code_point(std::string_view text, std::size_t& pos, bool* valid = nullptr);
void append_utf8(std::string& out, char32_t cp);

// The number of UTF-16 code units the text takes.
std::size_t utf16_length(std::string_view text);
// The longest prefix that takes at most `units` UTF-16 code units.
std::string_view utf16_prefix(std::string_view text, std::size_t units);

}  // namespace velvane::tmpl
