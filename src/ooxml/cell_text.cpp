/*
 * Carries text between its plain form and the form a cell keeps. Writing goes through
 * escape_cell_text; reading a string item joins its pieces in string_item_text and decodes them
 * with unescape_cell_text. Writing tests with looks_escaped, which is wider than the escape_at
 * that reading uses, so whatever would be decoded has been escaped first.
 */
#include "ooxml/cell_text.h"

#include "ooxml/xml.h"
#include "platform/utf8.h"

#include <cstdio>

namespace velvane::ooxml {

namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// "_x" and hexadecimal digits up to an underscore: some readers decode such a text
// whatever the number of digits, so its underscore is escaped when written.
bool looks_escaped(std::string_view s) {
    if (s.size() < 4 || s[0] != '_' || s[1] != 'x') return false;
    std::size_t i = 2;
    while (i < s.size() && is_hex_digit(s[i])) ++i;
    // At least one digit is needed: "_x41_" passes, "_x_" does not.
    return i > 2 && i < s.size() && s[i] == '_';
}

// The UTF-16 code unit of an escape "_xHHHH_" starting at `pos`, or -1.
long escape_at(std::string_view s, std::size_t pos) {
    // The length test comes first, so a `pos` at or past the end of the text gives -1 and reads
    // nothing.
    if (pos + 7 > s.size() || s[pos] != '_' || s[pos + 1] != 'x' || s[pos + 6] != '_') return -1;
    long v = 0;
    for (std::size_t i = pos + 2; i < pos + 6; ++i) {
        const char c = s[i];
        if (!is_hex_digit(c)) return -1;
        v = v * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return v;
}

}  // namespace

std::string escape_cell_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A carriage return is escaped too, since an XML parser would turn it into a line feed.
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "_x%04X_", c);
            out += buf;
        } else if (c == '_' && looks_escaped(text.substr(i))) {
            // Only the underscore is replaced: "_x000D_" becomes "_x005F_x000D_", which reads back
            // as "_" and then the plain text "x000D_".
            out += "_x005F_";
        } else {
            out += static_cast<char>(c);
        }
    }
    return xml_safe_text(out);
}

std::string unescape_cell_text(std::string_view s) {
    if (s.find("_x") == std::string_view::npos) return std::string(s);
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const long unit = s[i] == '_' ? escape_at(s, i) : -1;
        if (unit < 0) {
            out.push_back(s[i++]);
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const long low = escape_at(s, i + 7);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // "_xD83D__xDE00_" gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; both escapes,
                // 14 characters, are consumed.
                platform::append_utf8(out, static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
                i += 14;
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            out.append(s.substr(i, 7));
        } else {
            platform::append_utf8(out, static_cast<char32_t>(unit));
        }
        i += 7;
    }
    return out;
}

std::string string_item_text(const pugi::xml_node& item, const NamespaceNames& names) {
    std::string text;
    for (pugi::xml_node c = item.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (names.is(c, "t")) {
            text += c.child_value();
        } else if (names.is(c, "r")) {
            if (pugi::xml_node t = names.child(c, "t")) text += t.child_value();
        }
    }
    if (text.find("_x") == std::string::npos) return text;  // nothing to unescape: no second copy
    // Decoding waits until the runs are joined, so a surrogate pair split between two runs still
    // becomes one character.
    return unescape_cell_text(text);
}

std::string quoted(std::string_view text) {
    constexpr std::size_t kMost = 40;
    if (text.size() <= kMost) return "\"" + std::string(text) + "\"";
    // The limit counts bytes. When a two-byte character fills bytes 39 and 40, the cut moves back
    // to 39 and drops it whole.
    std::size_t cut = kMost;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    return "\"" + std::string(text.substr(0, cut)) + "\u2026\"";
}

}  // namespace velvane::ooxml
