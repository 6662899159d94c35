#pragma once

#include <cstdint>
#include <string>

namespace velvane::ooxml {

// A colour as three 8-bit components.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Six upper-case hexadecimal digits RRGGBB, as DrawingML and SpreadsheetML write colours.
inline std::string to_hex(Rgb c) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out(6, '0');
    const std::uint8_t parts[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i) {
        out[static_cast<std::size_t>(2 * i)] = kDigits[parts[i] >> 4];
        out[static_cast<std::size_t>(2 * i + 1)] = kDigits[parts[i] & 0x0F];
    }
    return out;
}

}  // namespace velvane::ooxml
