#pragma once

// The text fields a user chooses for the tags, the swimlane names and the alternate
// task names, and the two that follow a tag field by default.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velvane::msproject {

// "Text1" to "Text30", in numeric order: the fields a user may choose.
const std::vector<std::string>& text_field_names();

// The swimlane and alternate-name fields that follow a tag field: TextN gives Text(N+1)
// and Text(N+2), each capped at Text30. Nothing for a name that is not one of the thirty.
struct OffsetFields {
    std::string swimlane;
    std::string name;
    bool operator==(const OffsetFields&) const = default;
};
std::optional<OffsetFields> auto_offset(std::string_view flag_field);

}  // namespace velvane::msproject
