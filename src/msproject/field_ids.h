#pragma once

// Custom text-field ids: the names Text1 to Text30 and the numeric ids a plan keys
// task values by.

#include "msproject/diagnostics.h"

#include <pugixml.hpp>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velvane::msproject {

// Microsoft Project's own ids of the task text fields Text1 to Text30, in order.
extern const std::array<std::pair<std::string_view, std::string_view>, 30> TEXT_FIELD_IDS_BASE;

// The base id of a field name ("Text2" -> "188743734"); nothing for another name.
std::optional<std::string> base_field_id(std::string_view field_name);

struct FieldIdMap {
    std::map<std::string, std::string> name_to_id;
    std::map<std::string, std::string> id_to_name;
    bool operator==(const FieldIdMap&) const = default;
};

// The base table with the plan's own Text field definitions laid over it. Writes one
// line to `diagnostics`. Never throws for the plan's content.
FieldIdMap build_field_id_map(const pugi::xml_node& xml_root, const DiagnosticSink& diagnostics);

// The id of a field: the map's entry, else the base table's, else nothing.
std::optional<std::string> field_id_for(const FieldIdMap& map, std::string_view field_name);

}  // namespace velvane::msproject
