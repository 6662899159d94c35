// Clearing the cached early-binding wrappers of Microsoft Project's type library.

#include "msproject/wrapper_cache.h"

namespace velvane::msproject {

namespace {

// Folds only the letters of `name`, so kMspTypeLibraryId has to stay upper-case; "a7107640-..."
// matches it, whatever suffix follows. The length test keeps name[i] in range.
bool names_type_library(const std::string& name) {
    if (name.size() < kMspTypeLibraryId.size()) return false;
    for (std::size_t i = 0; i < kMspTypeLibraryId.size(); ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != kMspTypeLibraryId[i]) return false;
    }
    return true;
}

// Removes a file, link or folder with its contents, going on past what cannot be
// removed and never following a link.
void remove_entry(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    // symlink_status reports a link as a link, so a link to a folder skips the descent and only
    // the link goes below.
    if (!ec && status.type() == std::filesystem::file_type::directory) {
        std::filesystem::directory_iterator it(path, ec);
        for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) remove_entry(it->path());
    }
    // Removes a folder only once it is empty, hence the children first; a child that stayed keeps
    // its parent too, and the error ends in `ec` without a throw.
    std::filesystem::remove(path, ec);
}

}  // namespace

WrapperCacheLocator no_wrapper_cache() {
    return [] { return std::optional<std::filesystem::path>(); };
}

std::vector<std::string> clear_msp_gen_cache(const WrapperCacheLocator& locate, const DiagnosticSink& diagnostics) {
    try {
        // An empty std::function would throw when called, so it counts as no folder.
        const std::optional<std::filesystem::path> folder = locate ? locate() : std::nullopt;
        std::vector<std::string> cleared;
        if (!folder) return cleared;
        std::error_code ec;
        // A missing or unreadable folder also has another type than directory, and ends here
        // without a warning.
        if (std::filesystem::symlink_status(*folder, ec).type() != std::filesystem::file_type::directory) {
            return cleared;
        }
        std::vector<std::filesystem::path> entries;
        // Listed in full before the first deletion, since whether a running directory_iterator
        // shows entries removed meanwhile is unspecified.
        for (const auto& entry : std::filesystem::directory_iterator(*folder)) entries.push_back(entry.path());
        for (const auto& path : entries) {
            const std::string name = path.filename().string();
            if (!names_type_library(name)) continue;
            remove_entry(path);
            cleared.push_back(name);
            emit(diagnostics, "  Cleared corrupt COM cache: " + name);
        }
        return cleared;
    } catch (const std::exception& e) {
        emit(diagnostics, std::string("  Cache clear warning: ") + e.what());
        return {};
    }
}

}  // namespace velvane::msproject
