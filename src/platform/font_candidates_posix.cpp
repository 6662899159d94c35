/*
 * Builds the ordered list of font files that text measuring may use, by asking fontconfig for a
 * few families and falling back on fixed Debian paths. Each fontconfig answer is checked against
 * the family names wanted, because a substitute with other widths would give wrong measurements.
 * Order carries meaning: the measurer takes the first file that exists, so Calibri or its metric
 * twin comes before the general fallbacks.
 */
#include "platform/freetype_measurer.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace velvane::platform {

namespace {

// Ignores ASCII case but needs equal length, so "calibri" matches "Calibri" and "Calibri Light"
// does not. The casts keep bytes above 127 from reaching tolower as negative values, which is
// undefined.
bool same_family(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// fontconfig's regular face for `family`, kept only when the face it matches belongs to
// one of `accepted` (fontconfig answers every request with some font, often another).
std::optional<FontCandidate> match_family(const char* family, std::initializer_list<std::string_view> accepted) {
    Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(family)));
    if (!pattern) return std::nullopt;
    // Both substitution steps have to come before FcFontMatch, which expects a completed pattern.
    // The configuration's aliases apply here, and can turn Calibri into Carlito.
    if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern)) return std::nullopt;
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match || result != FcResultMatch) return std::nullopt;

    bool family_ok = false;
    FcChar8* name = nullptr;
    // A font can list several family names, for instance in different languages, so each is tried
    // until one is accepted or the list ends.
    for (int n = 0; !family_ok && FcPatternGetString(match.get(), FC_FAMILY, n, &name) == FcResultMatch; ++n) {
        for (std::string_view want : accepted) {
            if (same_family(reinterpret_cast<const char*>(name), want)) family_ok = true;
        }
    }
    FcChar8* file = nullptr;
    if (!family_ok || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
    // A file without an index counts as face 0. The mask below keeps the low 16 bits, so 0x20001
    // becomes face 1.
    int index = 0;
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    // fontconfig keeps variable-font instances in the upper bits; we only load plain faces.
    return FontCandidate{reinterpret_cast<const char*>(file), static_cast<long>(index & 0xFFFF)};
}

}  // namespace

std::vector<FontCandidate> system_font_candidates() {
    std::vector<FontCandidate> out;
    try {
        // When fontconfig cannot start, the fixed paths below still give candidates, though none
        // for Calibri.
        const bool fontconfig = FcInit() == FcTrue;
        // Carlito shares Calibri's metrics, so either gives the widths Office will show.
        if (fontconfig) {
            if (auto calibri = match_family("Calibri", {"Calibri", "Carlito"})) out.push_back(*calibri);
        }
        struct Fallback {
            const char* family;
            std::array<const char*, 2> debian_paths;
        };
        const Fallback fallbacks[] = {
            {"Liberation Sans",
             {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
              "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"}},
            {"DejaVu Sans", {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", nullptr}},
        };
        for (const Fallback& f : fallbacks) {
            std::optional<FontCandidate> found;
            if (fontconfig) found = match_family(f.family, {f.family});
            for (const char* path : f.debian_paths) {
                // The error_code overload makes an unreadable path count as absent instead of
                // throwing, which would end the search. Once a font is found, the remaining paths
                // are not looked at.
                std::error_code ec;
                if (!found && path && std::filesystem::exists(path, ec)) found = FontCandidate{path, 0};
            }
            if (found) out.push_back(*found);
        }
    } catch (...) {
        // Whatever was found so far still serves.
    }
    // May be empty, in which case text_width reports no width.
    return out;
}

}  // namespace velvane::platform
