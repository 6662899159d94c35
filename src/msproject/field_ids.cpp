// Custom text-field ids: the base table and the plan's own definitions.

#include "msproject/field_ids.h"

#include "msproject/xml_reader.h"

namespace velvane::msproject {

// Text1 to Text5 lie three apart, Text6 to Text10 follow each other, and Text11 to
// Text30 form a block of their own, as Microsoft Project numbers its task fields.
const std::array<std::pair<std::string_view, std::string_view>, 30> TEXT_FIELD_IDS_BASE = {{
    {"Text1", "188743731"},  {"Text2", "188743734"},  {"Text3", "188743737"},  {"Text4", "188743740"},
    {"Text5", "188743743"},  {"Text6", "188743746"},  {"Text7", "188743747"},  {"Text8", "188743748"},
    {"Text9", "188743749"},  {"Text10", "188743750"}, {"Text11", "188743997"}, {"Text12", "188743998"},
    {"Text13", "188743999"}, {"Text14", "188744000"}, {"Text15", "188744001"}, {"Text16", "188744002"},
    {"Text17", "188744003"}, {"Text18", "188744004"}, {"Text19", "188744005"}, {"Text20", "188744006"},
    {"Text21", "188744007"}, {"Text22", "188744008"}, {"Text23", "188744009"}, {"Text24", "188744010"},
    {"Text25", "188744011"}, {"Text26", "188744012"}, {"Text27", "188744013"}, {"Text28", "188744014"},
    {"Text29", "188744015"}, {"Text30", "188744016"},
}};

namespace {

// Project numbers task fields from 0x0B400000, resource fields from 0x0C400000 and
// assignment fields from 0x0F400000, and names all three kinds Text1 to Text30; a plan's
// definitions list them side by side. Only a task field's id keys task values.
constexpr unsigned long kTaskFieldBase = 0x0B400000UL;
constexpr unsigned long kFieldKindSpan = 0x00010000UL;

bool is_task_field_id(const std::string& id) {
    if (id.empty() || id.size() > 10 || id.find_first_not_of("0123456789") != std::string::npos) return false;
    const unsigned long value = std::stoul(id);
    return value >= kTaskFieldBase && value < kTaskFieldBase + kFieldKindSpan;
}

}  // namespace

std::optional<std::string> base_field_id(std::string_view field_name) {
    for (const auto& [name, id] : TEXT_FIELD_IDS_BASE) {
        if (name == field_name) return std::string(id);
    }
    return std::nullopt;
}

FieldIdMap build_field_id_map(const pugi::xml_node& xml_root, const DiagnosticSink& diagnostics) {
    FieldIdMap map;
    for (const auto& [name, id] : TEXT_FIELD_IDS_BASE) {
        map.name_to_id.emplace(name, id);
        map.id_to_name.emplace(id, name);
    }
    const pugi::xml_node block = msp_child(xml_root, "ExtendedAttributes");
    if (!block) {
        emit(diagnostics, "  Field map: using base IDs (no ExtendedAttributes in XML)");
        return map;
    }
    for (pugi::xml_node def = block.first_child(); def; def = def.next_sibling()) {
        if (!is_msp_element(def, "ExtendedAttribute")) continue;
        const std::string id = msp_text(def, "FieldID");
        const std::string name = msp_text(def, "FieldName");
        if (name.empty() || !name.starts_with("Text") || !is_task_field_id(id)) continue;
        map.name_to_id[name] = id;
        map.id_to_name[id] = name;
    }
    // Every name in the map begins with "Text".
    emit(diagnostics, "  Field map: " + std::to_string(map.name_to_id.size()) + " Text fields resolved from XML");
    return map;
}

std::optional<std::string> field_id_for(const FieldIdMap& map, std::string_view field_name) {
    const auto it = map.name_to_id.find(std::string(field_name));
    if (it != map.name_to_id.end()) return it->second;
    return base_field_id(field_name);
}

}  // namespace velvane::msproject
