#pragma once

// Clearing the cached early-binding wrappers of Microsoft Project's type library, so
// that the next attach builds them afresh.

#include "msproject/diagnostics.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velvane::msproject {

// Microsoft Project's type library; cache entries of it begin with this name.
inline constexpr std::string_view kMspTypeLibraryId = "A7107640-94DF-1068-855E-00DD01075445";

// Where the COM layer keeps its generated wrappers; nothing when it keeps none. May throw.
using WrapperCacheLocator = std::function<std::optional<std::filesystem::path>()>;

// The COM layer of this system binds without generated wrappers, on every platform:
// a locator that finds no folder.
WrapperCacheLocator no_wrapper_cache();

// Deletes the entries directly inside the cache folder whose names, upper-cased, begin
// with kMspTypeLibraryId, with everything below them, and returns their names as listed.
// Symbolic links are never followed: a linked cache folder is left alone and a link
// among the entries is removed itself. What cannot be deleted stays and the next entry
// is handled. Writes "  Cleared corrupt COM cache: <name>" per entry; any other failure
// writes "  Cache clear warning: <why>" and gives an empty list. Never throws.
std::vector<std::string> clear_msp_gen_cache(const WrapperCacheLocator& locate, const DiagnosticSink& diagnostics);

}  // namespace velvane::msproject
