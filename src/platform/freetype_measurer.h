#pragma once

#include "platform/text_measurer.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace velvane::platform {

// A font file to try. A collection file contributes the face at face_index (0 is its
// first face).
struct FontCandidate {
    std::filesystem::path path;
    long face_index = 0;
};

// The font files to try on this system, in order. On Windows those of the system's font
// folder: Calibri (else its metric twin Carlito), Arial (else its twin Liberation Sans),
// Calibri Light, DejaVu Sans, the ones that are there; elsewhere fontconfig's match for "Calibri" (only
// when it really is Calibri or its metric twin Carlito), then Liberation Sans, then
// DejaVu Sans. Never throws; may be empty.
std::vector<FontCandidate> system_font_candidates();

// Measures texts with FreeType in one font per pixel size.
//
// A font is loaded at most once per pixel size and kept for the life of the measurer:
// the first candidate whose file exists is loaded; when it cannot be loaded, the search
// ends there and the size is marked unavailable, as it is when no candidate exists. A
// size once marked stays unavailable, even if a font file appears later.
//
// The width of a text is the horizontal extent of its box drawn at the origin: from the
// smaller of the origin and the leftmost ink to the larger of the pen position after the
// last glyph and the rightmost ink. Glyph positions use the unhinted advances at the
// pixel size and the face's kerning table where the face has one (FreeType alone does
// not apply OpenType layout kerning, so fonts that keep their kerning only there are
// measured without it). Text is UTF-8; malformed sequences count as U+FFFD. A text of
// several lines (LF, CR LF or CR) measures as its widest line.
//
// The widths of the texts measured are remembered per size (up to a bound), so a text
// measured again is looked up rather than set again: the lock is held that much less.
//
// Safe to use from several threads at once: the caches and every use of a loaded face
// are guarded by one lock.
class FreeTypeMeasurer final : public TextMeasurer {
public:
    // Tries the system's fonts (system_font_candidates(), worked out once here).
    FreeTypeMeasurer();
    explicit FreeTypeMeasurer(std::vector<FontCandidate> candidates);
    ~FreeTypeMeasurer() override;
    FreeTypeMeasurer(const FreeTypeMeasurer&) = delete;
    FreeTypeMeasurer& operator=(const FreeTypeMeasurer&) = delete;

    std::optional<double> text_width(std::string_view utf8_text, int pixel_size) const override;

    const std::vector<FontCandidate>& candidates() const { return candidates_; }

private:
    struct Impl;
    std::vector<FontCandidate> candidates_;
    std::unique_ptr<Impl> impl_;
};

// The measurer the product uses, over the system's fonts: one for the whole process,
// made on first use.
const TextMeasurer& system_text_measurer();

}  // namespace velvane::platform
