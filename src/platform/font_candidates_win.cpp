#include "platform/freetype_measurer.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shlobj.h>

#include <system_error>

namespace velvane::platform {

namespace {

// The system's font folder (C:\Windows\Fonts as a rule); empty when it cannot be found.
std::filesystem::path fonts_folder() {
    PWSTR path = nullptr;
    std::filesystem::path out;
    if (SHGetKnownFolderPath(FOLDERID_Fonts, 0, nullptr, &path) == S_OK) out = path;
    CoTaskMemFree(path);
    if (out.empty()) {
        wchar_t windows[MAX_PATH];
        const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
        if (n > 0 && n < MAX_PATH) out = std::filesystem::path(windows) / L"Fonts";
    }
    return out;
}

}  // namespace

std::vector<FontCandidate> system_font_candidates() {
    // Calibri, else its metric twin Carlito; Arial, else its twin Liberation Sans; then
    // Calibri Light and DejaVu Sans. Only the files that are there, each family once.
    static const wchar_t* const kFamilies[][2] = {
        {L"calibri.ttf", L"Carlito-Regular.ttf"},
        {L"arial.ttf", L"LiberationSans-Regular.ttf"},
        {L"calibril.ttf", nullptr},
        {L"DejaVuSans.ttf", nullptr},
    };
    std::vector<FontCandidate> out;
    try {
        const std::filesystem::path folder = fonts_folder();
        if (folder.empty()) return out;
        for (const auto& family : kFamilies) {
            for (const wchar_t* file : family) {
                std::error_code ec;
                if (file && std::filesystem::is_regular_file(folder / file, ec)) {
                    out.push_back(FontCandidate{folder / file, 0});
                    break;
                }
            }
        }
    } catch (...) {
        // Whatever was found so far still serves.
    }
    return out;
}

}  // namespace velvane::platform
