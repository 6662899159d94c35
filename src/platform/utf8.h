#pragma once

// UTF-8 decoding and encoding, written once for every library of the application. The
// functions are inline so that the workbook and presentation layer can use them
// without linking the platform library.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace velvane::platform {

// The code point of UTF-8 text that replaces a malformed sequence.
inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// Decodes the code point that starts at `pos` and moves `pos` past it. A malformed
// sequence (stray continuation byte, bad lead byte, truncated or overlong sequence,
// surrogate, value above U+10FFFF) gives U+FFFD and moves past its first byte only, so
// the bytes after it are read afresh; `valid`, when given, tells it apart from a
// U+FFFD that is really written. `pos` must be below text.size().
inline char32_t next_code_point(std::string_view text, std::size_t& pos, bool* valid = nullptr) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (valid) *valid = true;
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) { length = 2; cp = lead & 0x1F; smallest = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { length = 3; cp = lead & 0x0F; smallest = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { length = 4; cp = lead & 0x07; smallest = 0x10000; }
    bool ok = length != 0 && text.size() - pos >= length;
    for (std::size_t k = 1; ok && k < length; ++k) {
        const unsigned char c = byte(pos + k);
        ok = (c & 0xC0) == 0x80;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok || cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        if (valid) *valid = false;
        ++pos;
        return kReplacementCharacter;
    }
    pos += length;
    return cp;
}

// The offset of the first malformed sequence of UTF-8 text (as next_code_point tells
// them), or npos when the whole text is well formed. Runs of ASCII are passed over
// eight bytes at a time, so that a large part is checked at the speed of a copy.
inline std::size_t first_malformed_utf8(std::string_view text) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::uint64_t word = 0;
        while (text.size() - pos >= sizeof word) {
            std::memcpy(&word, text.data() + pos, sizeof word);
            if (word & kHighBits) break;
            pos += sizeof word;
        }
        if (pos == text.size()) break;
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        bool valid = true;
        next_code_point(text, pos, &valid);
        if (!valid) return start;
    }
    return std::string_view::npos;
}

// Appends a code point (at most U+10FFFF) as UTF-8.
inline void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// A path from UTF-8 text, read as Unicode on every system: a plain std::string is
// read in the system's code page on Windows.
inline std::filesystem::path path_from_utf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// The UTF-8 text of a path on every system.
inline std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace velvane::platform
