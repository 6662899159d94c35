#pragma once

// The counts of one template update, or of a template written from the current selection.

namespace velvane::msproject {

struct ImportStats {
    int updated = 0;
    int new_ = 0;
    int deleted = 0;
    int removed = 0;
    int inactive = 0;
    int skipped = 0;
    bool operator==(const ImportStats&) const = default;
};

}  // namespace velvane::msproject
