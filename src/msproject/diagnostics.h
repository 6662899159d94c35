#pragma once

// Where the importer's diagnostic lines go: a sink the caller passes. Lines are given
// without a line break; the import worker shows or logs them, the command line prints them.

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace velvane::msproject {

using DiagnosticSink = std::function<void(std::string_view line)>;

// Writes a line to the sink when there is one.
inline void emit(const DiagnosticSink& sink, std::string_view line) {
    if (sink) sink(line);
}

// A read that may fail and keep its default: the value `read()` gives, or `fallback`
// when it throws a `Failure` (any std::exception unless named), in which case the sink
// gets "  Could not read <what>: <why>". Other exceptions pass through. (The sink is
// called directly: this header may be included where Qt's `emit` macro is defined.)
template <class Failure = std::exception, class T, class Read>
T read_or(const DiagnosticSink& sink, std::string_view what, T fallback, Read&& read) {
    try {
        return std::forward<Read>(read)();
    } catch (const Failure& e) {
        if (sink) sink("  Could not read " + std::string(what) + ": " + e.what());
        return fallback;
    }
}

}  // namespace velvane::msproject
