// What the drawing files of a presentation share: the handles (shape_handles.cpp), the
// slide (slide.cpp), its copies (slide_copies.cpp) and the deck (presentation.cpp).
// Private to the ooxml layer: no caller outside it includes this.
#pragma once

#include "ooxml/drawingml.h"
#include "ooxml/presentation.h"
#include "ooxml/xml.h"

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace velvane::ooxml::slide_xml {

inline constexpr std::string_view kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

inline std::string rel_type(std::string_view name) { return std::string(kRelBase) + std::string(name); }

struct RelEntry {
    std::string id, type, target;
    bool external = false;
};

std::string relationships_part(const std::vector<RelEntry>& rels);

inline pugi::xml_node add(pugi::xml_node parent, const char* name) { return parent.append_child(name); }

template <typename T>
void set_attr(pugi::xml_node node, const char* name, T value) {
    pugi::xml_attribute a = node.attribute(name);
    if (!a) a = node.append_attribute(name);
    a = value;
}

inline void set_attr_text(pugi::xml_node node, const char* name, std::string_view value) {
    set_attr(node, name, xml_safe_text(value).c_str());
}

inline void write_box(pugi::xml_node xfrm, Emu left, Emu top, Emu width, Emu height) {
    pugi::xml_node off = get_or_insert(xfrm, "a:off");
    set_attr(off, "x", static_cast<long long>(clamp_coordinate(left)));
    set_attr(off, "y", static_cast<long long>(clamp_coordinate(top)));
    pugi::xml_node ext = get_or_insert(xfrm, "a:ext");
    set_attr(ext, "cx", static_cast<long long>(clamp_extent(width)));
    set_attr(ext, "cy", static_cast<long long>(clamp_extent(height)));
}

inline pugi::xml_node non_visual(pugi::xml_node shape) {
    for (pugi::xml_node n : shape.children()) {
        const std::string_view name = n.name();
        if (name.size() > 4 && name.substr(0, 4) == "p:nv") return n;
    }
    return {};
}

// Where shapes go on top: before the shape tree's extensions, or at its end (empty).
inline pugi::xml_node top_of(pugi::xml_node tree) {
    const pugi::xml_node last = tree.last_child();
    return last && std::string_view(last.name()) == "p:extLst" ? last : pugi::xml_node();
}

// The length of the " <id - 1>" that ends the name of a shape as new shapes are named;
// 0 for a name set by hand.
inline std::size_t default_name_number_length(pugi::xml_node props) {
    const std::string_view name = props.attribute("name").value();
    const std::string number = " " + std::to_string(props.attribute("id").as_uint() - 1);
    return name.size() > number.size() && name.ends_with(number) ? number.size() : 0;
}

}  // namespace velvane::ooxml::slide_xml
