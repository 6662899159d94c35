// The counts of one template write or update: how many rows each kind of change touched.
#pragma once

namespace velvane::msproject {

// A count that a writer or updater does not report stays 0.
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
