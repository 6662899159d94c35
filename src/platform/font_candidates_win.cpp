#include "platform/freetype_measurer.h"

namespace velvane::platform {

std::vector<FontCandidate> system_font_candidates() {
    // Fixed paths, not derived from the Windows folder setting. The later ones are there
    // for systems that mount other fonts; the last is a collection, of which the first
    // face is used.
    static const char* const kPaths[] = {
        "C:\\Windows\\Fonts\\calibri.ttf",
        "C:\\Windows\\Fonts\\arial.ttf",
        "C:\\Windows\\Fonts\\calibril.ttf",
        "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/System/Library/Fonts/Helvetica.ttc",
    };
    std::vector<FontCandidate> out;
    try {
        for (const char* path : kPaths) out.push_back(FontCandidate{path, 0});
    } catch (...) {
    }
    return out;
}

}  // namespace velvane::platform
