#pragma once

// Where the importer's diagnostic lines go: a sink the caller passes. Lines are given
// without a line break; the import worker shows or logs them, the command line prints them.

#include <functional>
#include <string_view>

namespace velvane::msproject {

using DiagnosticSink = std::function<void(std::string_view line)>;

// Writes a line to the sink when there is one.
inline void emit(const DiagnosticSink& sink, std::string_view line) {
    if (sink) sink(line);
}

}  // namespace velvane::msproject
