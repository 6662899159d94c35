#include "platform/freetype_measurer.h"

#include "platform/utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>
#include <unordered_map>

namespace velvane::platform {

namespace {

// FreeType takes pixel sizes as 16-bit values.
constexpr int kLargestPixelSize = 0xFFFF;
// FreeType's fixed-point units: 26.6 for outlines and metrics, 16.16 for linear advances.
constexpr double k26_6 = 64.0;
constexpr double k16_16 = 65536.0;

constexpr FT_UInt kUnknownGlyph = std::numeric_limits<FT_UInt>::max();
constexpr std::size_t kMostWidthsKept = 1 << 14;

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// What the measuring needs of one glyph at one size, in pixels: its ink's left and
// right edges from the pen (when it has ink) and its advance.
struct GlyphInk {
    double left = 0.0, right = 0.0, advance = 0.0;
    bool has_ink = false;
};

// A face at one pixel size, with the glyphs measured so far; loading a glyph's outline
// costs far more than looking it up.
struct SizedFace {
    FT_Face face = nullptr;
    std::unordered_map<FT_UInt, GlyphInk> glyphs;
    // Glyph indexes of the ASCII characters looked up so far (kUnknownGlyph: not yet).
    std::array<FT_UInt, 128> ascii_glyphs = unknown_ascii_glyphs();
    // Widths of whole texts measured so far: a deck measures the same labels again and
    // again (dates, repeated names). Bounded, so that a plan of many distinct names
    // does not keep them all.
    std::unordered_map<std::string, double, TextHash, std::equal_to<>> widths;

    static std::array<FT_UInt, 128> unknown_ascii_glyphs() {
        std::array<FT_UInt, 128> out;
        out.fill(kUnknownGlyph);
        return out;
    }

    FT_UInt glyph_index(char32_t cp) {
        if (cp >= ascii_glyphs.size()) return FT_Get_Char_Index(face, cp);
        FT_UInt& known = ascii_glyphs[cp];
        if (known == kUnknownGlyph) known = FT_Get_Char_Index(face, cp);
        return known;
    }
};

// The ink and advance of `glyph`; nothing when it cannot be loaded.
std::optional<GlyphInk> glyph_ink(SizedFace& sized, FT_UInt glyph) {
    if (auto it = sized.glyphs.find(glyph); it != sized.glyphs.end()) return it->second;
    if (FT_Load_Glyph(sized.face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return std::nullopt;
    const FT_GlyphSlot slot = sized.face->glyph;
    GlyphInk ink;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (slot->outline.n_points > 0) {
            FT_BBox box{};
            FT_Outline_Get_CBox(&slot->outline, &box);
            ink.left = static_cast<double>(box.xMin) / k26_6;
            ink.right = static_cast<double>(box.xMax) / k26_6;
            ink.has_ink = true;
        }
    } else if (slot->metrics.width > 0) {
        ink.left = static_cast<double>(slot->metrics.horiBearingX) / k26_6;
        ink.right = ink.left + static_cast<double>(slot->metrics.width) / k26_6;
        ink.has_ink = true;
    }
    ink.advance = static_cast<double>(slot->linearHoriAdvance) / k16_16;
    sized.glyphs.emplace(glyph, ink);
    return ink;
}

// Horizontal extent, in pixels, of one line of text set with the face; nothing when a
// glyph cannot be loaded.
std::optional<double> line_extent(SizedFace& sized, std::string_view line) {
    const FT_Face face = sized.face;
    const bool kerning = FT_HAS_KERNING(face);
    double pen = 0.0;
    double left = 0.0;
    double right = 0.0;
    FT_UInt previous = 0;
    for (std::size_t pos = 0; pos < line.size();) {
        const FT_UInt glyph = sized.glyph_index(next_code_point(line, pos));
        if (kerning && previous != 0 && glyph != 0) {
            FT_Vector delta{};
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNFITTED, &delta) == 0) {
                pen += static_cast<double>(delta.x) / k26_6;
            }
        }
        const std::optional<GlyphInk> ink = glyph_ink(sized, glyph);
        if (!ink) return std::nullopt;
        if (ink->has_ink) {
            left = std::min(left, pen + ink->left);
            right = std::max(right, pen + ink->right);
        }
        pen += ink->advance;
        right = std::max(right, pen);
        previous = glyph;
    }
    return right - left;
}

}  // namespace

struct FreeTypeMeasurer::Impl {
    std::mutex mutex;
    FT_Library library = nullptr;
    // Loaded faces by pixel size; a null face marks a size at which no font could be had.
    std::map<int, SizedFace> faces;

    ~Impl() {
        for (auto& [size, sized] : faces) {
            if (sized.face) FT_Done_Face(sized.face);
        }
        if (library) FT_Done_FreeType(library);
    }

    // The face for `pixel_size`, loading it on first use. Call with the lock held.
    SizedFace& face_for(int pixel_size, const std::vector<FontCandidate>& candidates) {
        if (auto it = faces.find(pixel_size); it != faces.end()) return it->second;
        FT_Face face = library ? load(pixel_size, candidates) : nullptr;
        try {
            SizedFace& sized = faces[pixel_size];
            sized.face = face;
            return sized;
        } catch (...) {
            if (face) FT_Done_Face(face);
            throw;
        }
    }

    FT_Face load(int pixel_size, const std::vector<FontCandidate>& candidates) const {
        for (const FontCandidate& candidate : candidates) {
            std::error_code ec;
            if (!std::filesystem::exists(candidate.path, ec)) continue;
            // The first file that exists decides: when it cannot be loaded, the size has no font.
            FT_Face face = nullptr;
            if (FT_New_Face(library, candidate.path.string().c_str(), candidate.face_index, &face) != 0) {
                return nullptr;
            }
            if (!FT_IS_SCALABLE(face) ||
                FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
                FT_Done_Face(face);
                return nullptr;
            }
            return face;
        }
        return nullptr;
    }
};

FreeTypeMeasurer::FreeTypeMeasurer() : FreeTypeMeasurer(system_font_candidates()) {}

FreeTypeMeasurer::FreeTypeMeasurer(std::vector<FontCandidate> candidates)
    : candidates_(std::move(candidates)), impl_(std::make_unique<Impl>()) {
    // Without a library every size is simply unavailable.
    if (FT_Init_FreeType(&impl_->library) != 0) impl_->library = nullptr;
}

FreeTypeMeasurer::~FreeTypeMeasurer() = default;

std::optional<double> FreeTypeMeasurer::text_width(std::string_view utf8_text, int pixel_size) const {
    if (pixel_size < 1 || pixel_size > kLargestPixelSize) return std::nullopt;
    try {
        std::lock_guard lock(impl_->mutex);
        SizedFace& face = impl_->face_for(pixel_size, candidates_);
        if (!face.face) return std::nullopt;
        if (const auto known = face.widths.find(utf8_text); known != face.widths.end()) return known->second;
        double widest = 0.0;
        std::size_t start = 0;
        while (start <= utf8_text.size()) {
            std::size_t end = utf8_text.find_first_of("\r\n", start);
            if (end == std::string_view::npos) end = utf8_text.size();
            const auto width = line_extent(face, utf8_text.substr(start, end - start));
            if (!width) return std::nullopt;
            widest = std::max(widest, *width);
            if (end < utf8_text.size() && utf8_text[end] == '\r' && end + 1 < utf8_text.size() &&
                utf8_text[end + 1] == '\n') {
                ++end;
            }
            start = end + 1;
        }
        if (face.widths.size() < kMostWidthsKept) face.widths.emplace(utf8_text, widest);
        return widest;
    } catch (...) {
        return std::nullopt;
    }
}

const TextMeasurer& system_text_measurer() {
    static const FreeTypeMeasurer measurer;
    return measurer;
}

}  // namespace velvane::platform
