#pragma once

// How the test messages print the workbook's words once they are parsed.

#include "template/kinds.h"

#include <ostream>

namespace velvane::tmpl {

inline std::ostream& operator<<(std::ostream& out, ViewMode mode) { return out << to_string(mode); }
inline std::ostream& operator<<(std::ostream& out, LegendPlacement placement) { return out << to_string(placement); }
inline std::ostream& operator<<(std::ostream& out, LegendKind kind) {
    constexpr const char* kNames[] = {"swatch",   "milestone", "sd",      "dependency", "critical",
                                      "baseline", "progress",  "at_risk", "behind"};
    return out << kNames[static_cast<int>(kind)];
}
inline std::ostream& operator<<(std::ostream& out, RowKind kind) {
    constexpr const char* kNames[] = {"task", "milestone", "significant date"};
    return out << kNames[static_cast<int>(kind)];
}

}  // namespace velvane::tmpl
