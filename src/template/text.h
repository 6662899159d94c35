#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velvane::tmpl {

// Texts are UTF-8 throughout. These helpers work on code points, never splitting one.

// Removes white space at both ends.
std::string_view trim(std::string_view text);

// The length in bytes of the run of white space that begins at `pos`; 0 when none does.
std::size_t white_space_run(std::string_view text, std::size_t pos);

// Lower-cases letters as sheet names are compared (ooxml::fold_case); every other
// character is kept.
std::string to_lower(std::string_view text);
// Upper-cases letters of every script by Unicode's full case mapping ("Straße" gives
// "STRASSE"); bytes that are no well-formed UTF-8 are kept as they are.
std::string to_upper(std::string_view text);
// Upper-cases a-z only, for the one-letter flags and codes the workbook holds.
std::string to_upper_ascii(std::string_view text);

// Reads one code point at pos and moves pos past it. A byte that does not start a
// well-formed sequence is returned as itself (0x80..0xFF) with `valid` false.
char32_t next_code_point(std::string_view text, std::size_t& pos, bool* valid = nullptr);
void append_utf8(std::string& out, char32_t cp);

// The number of UTF-16 code units the text takes.
std::size_t utf16_length(std::string_view text);
// The longest prefix that takes at most `units` UTF-16 code units.
std::string_view utf16_prefix(std::string_view text, std::size_t units);

}  // namespace velvane::tmpl
