/*
 * Walks UTF-8 text one code point at a time to trim it, change its case and measure it in UTF-16
 * units. These functions read through next_code_point, which moves a position forward and tells
 * whether the bytes were well formed. Bytes that are not well formed end a run of white space,
 * pass through the case mappings unchanged and still count towards the UTF-16 length.
 */
#include "template/text.h"

#include "ooxml/case_fold.h"
#include "platform/utf8.h"
#include "template/upper_case.h"

namespace velvane::tmpl {

namespace {

// The range stops at 0x200A, so the zero-width space 0x200B is not white space here.
bool is_space_cp(char32_t c) {
    switch (c) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D:
        case 0x1C: case 0x1D: case 0x1E: case 0x1F: case 0x20:
        case 0x85: case 0xA0: case 0x1680:
        case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

}  // namespace

// `pos` must be below the size of `s`, since a failed read falls back on the byte at the old
// position. That is why `start` is kept before the platform call moves `pos`.
char32_t next_code_point(std::string_view s, std::size_t& pos, bool* valid) {
    const std::size_t start = pos;
    bool ok = true;
    const char32_t cp = platform::next_code_point(s, pos, &ok);
    if (valid) *valid = ok;
    return ok ? cp : static_cast<unsigned char>(s[start]);
}

void append_utf8(std::string& out, char32_t cp) { platform::append_utf8(out, cp); }

namespace {

// The text with each well-formed code point replaced by what `map` appends for it; bytes
// that are no well-formed UTF-8 are kept as they are.
template <typename Map>
std::string map_code_points(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        bool valid = false;
        const char32_t cp = next_code_point(text, pos, &valid);
        if (valid) {
            map(cp, out);
        } else {
            out.append(text.substr(start, pos - start));
        }
    }
    return out;
}

}  // namespace

std::size_t white_space_run(std::string_view text, std::size_t pos) {
    std::size_t end = pos;
    while (end < text.size()) {
        std::size_t next = end;
        bool valid = false;
        const char32_t cp = next_code_point(text, next, &valid);
        // Validity is tested because a stray byte 0x85 or 0xA0 is returned as its own value and
        // would otherwise pass for white space.
        if (!valid || !is_space_cp(cp)) break;
        end = next;
    }
    return end - pos;
}

std::string_view trim(std::string_view text) {
    const std::size_t begin = white_space_run(text, 0);
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last code point.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t next = start;
        bool valid = false;
        const char32_t cp = next_code_point(text, next, &valid);
        // `next != end` catches stray continuation bytes: for a space followed by 0x80 the step
        // back lands on the space, which ends before `end`, so nothing is cut.
        if (!valid || next != end || !is_space_cp(cp)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string to_lower(std::string_view text) {
    return map_code_points(text, [](char32_t cp, std::string& out) { append_utf8(out, ooxml::fold_case(cp)); });
}

std::string to_upper(std::string_view text) {
    return map_code_points(text, [](char32_t cp, std::string& out) {
        for (const char32_t u : upper_case_of(cp)) append_utf8(out, u);
    });
}

std::string to_upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return out;
}

std::size_t utf16_length(std::string_view text) {
    std::size_t units = 0;
    std::size_t pos = 0;
    while (pos < text.size()) units += next_code_point(text, pos) >= 0x10000 ? 2 : 1;
    return units;
}

std::string_view utf16_prefix(std::string_view text, std::size_t units) {
    std::size_t used = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t next = pos;
        const std::size_t need = next_code_point(text, next) >= 0x10000 ? 2 : 1;
        // A surrogate pair is not split: with a limit of 3, two letters and an emoji stop after
        // the letters, as 2 + 2 exceeds 3.
        if (used + need > units) break;
        used += need;
        pos = next;
    }
    return text.substr(0, pos);
}

}  // namespace velvane::tmpl
