#pragma once

#include <optional>
#include <string_view>

namespace velvane::platform {

// Measures how wide a text renders. Drawing code takes one of these so that tests can
// inject fixed widths; the product uses the FreeType measurer over the system's fonts.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // Width (right minus left of the bounding box of the text drawn at the origin) in
    // pixels, in the measurer's font loaded at a whole pixel size; nothing when no font
    // can be had at that size or the measurement fails. Never throws.
    virtual std::optional<double> text_width(std::string_view utf8_text, int pixel_size) const = 0;
};

}  // namespace velvane::platform
