#pragma once

#include <cstddef>
#include <string_view>

namespace velvane::platform {

// The code point of UTF-8 text that replaces a malformed sequence.
inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// Decodes the code point that starts at `pos` and moves `pos` past it. A malformed
// sequence (stray continuation byte, bad lead byte, truncated or overlong sequence,
// surrogate, value above U+10FFFF) gives U+FFFD and moves past its first byte only, so
// the bytes after it are read afresh. `pos` must be below text.size().
char32_t next_code_point(std::string_view text, std::size_t& pos);

}  // namespace velvane::platform
