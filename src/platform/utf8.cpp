/*
 * Decodes one code point of UTF-8 in three steps: the lead byte gives the length, each
 * continuation byte adds six bits, and the finished value is checked for range. Each failure moves
 * the position by one byte, so a loop over the text always advances.
 */
#include "platform/utf8.h"

namespace velvane::platform {

char32_t next_code_point(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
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
    if (length == 0 || text.size() - pos < length) {
        ++pos;
        return kReplacementCharacter;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char c = byte(pos + k);
        if ((c & 0xC0) != 0x80) {
            ++pos;
            return kReplacementCharacter;
        }
        // The bytes E2 82 AC build up 0x2, 0x82 and then 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
    }
    // The minimum for the length catches overlong forms: C0 80 decodes to 0, below 0x80.
    if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacementCharacter;
    }
    pos += length;
    return cp;
}

}  // namespace velvane::platform
