// The choosable text fields and the default offset after the tag field.
#include "msproject/text_fields.h"

#include "msproject/field_ids.h"

#include <algorithm>

namespace velvane::msproject {

// Lists the choosable text fields in the order of TEXT_FIELD_IDS_BASE and finds a tag field's
// followers by position in that list, so the table's order decides the result.
const std::vector<std::string>& text_field_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const auto& [name, id] : TEXT_FIELD_IDS_BASE) all.emplace_back(name);
        return all;
    }();
    return names;
}

std::optional<OffsetFields> auto_offset(std::string_view flag_field) {
    const auto& names = text_field_names();
    const auto found = std::find(names.begin(), names.end(), flag_field);
    if (found == names.end()) return std::nullopt;
    const std::size_t i = static_cast<std::size_t>(found - names.begin());
    const std::size_t last = names.size() - 1;
    // Text29 and Text30 both give Text30 twice, since each index stops at last.
    return OffsetFields{names[std::min(i + 1, last)], names[std::min(i + 2, last)]};
}

}  // namespace velvane::msproject
