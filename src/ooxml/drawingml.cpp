/*
 * Edits DrawingML and PresentationML trees so that children stay in the order the schema demands.
 * Each known parent has a table that gives its possible children a rank, and
 * insert_in_schema_order compares the ranks of the new child and its siblings to find the place.
 * The fill and colour functions build on it: they first remove what the parent holds of that kind,
 * then insert the new element. The tables are the only shared state and do not change once built.
 * Names are matched with their prefix, exactly as written.
 */
#include "ooxml/drawingml.h"

#include "ooxml/xml.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <unordered_map>
#include <stdexcept>
#include <string>
#include <vector>

namespace velvane::ooxml {

namespace {

// One rank per schema position; alternatives of one choice share a rank. Hashed: every
// new fill, colour and line looks its parent and its siblings up here.
using Ranks = std::unordered_map<std::string_view, int>;

// The elements that give a colour, of which an element holds one.
constexpr std::string_view kColors[] = {"a:scrgbClr", "a:srgbClr", "a:hslClr", "a:sysClr", "a:schemeClr", "a:prstClr"};

// Numbers the positions from 0 in the order listed and gives every name within one inner list the
// same number. The keys are views, so the names must outlive the table; string literals do.
Ranks ranks(std::initializer_list<std::initializer_list<std::string_view>> positions) {
    Ranks out;
    int rank = 0;
    for (const auto& choice : positions) {
        for (std::string_view name : choice) out.emplace(name, rank);
        ++rank;
    }
    return out;
}

// The tables are built on the first call and live until the program ends, so references into them
// stay valid. To support another parent, add its entry here with its children in schema order; a
// child left out of the entry cannot be inserted.
const std::unordered_map<std::string_view, Ranks>& order_tables() {
    static const std::initializer_list<std::string_view> fills = {"a:noFill", "a:solidFill", "a:gradFill", "a:blipFill", "a:pattFill", "a:grpFill"};
    static const auto text_char = ranks({
        {"a:ln"},
        fills,
        {"a:effectLst", "a:effectDag"},
        {"a:highlight"},
        {"a:uLnTx", "a:uLn"},
        {"a:uFillTx", "a:uFill"},
        {"a:latin"},
        {"a:ea"},
        {"a:cs"},
        {"a:sym"},
        {"a:hlinkClick"},
        {"a:hlinkMouseOver"},
        {"a:rtl"},
        {"a:extLst"},
    });
    // Built from kColors, the list is_color also reads, so a colour that can be placed is also one
    // that set_color_child removes.
    static const auto one_color = [] {
        Ranks out;
        for (std::string_view name : kColors) out.emplace(name, 0);  // one choice
        return out;
    }();
    static const std::unordered_map<std::string_view, Ranks> tables = {
        {"p:spTree", ranks({{"p:nvGrpSpPr"},
                            {"p:grpSpPr"},
                            {"p:sp", "p:grpSp", "p:graphicFrame", "p:cxnSp", "p:pic", "p:contentPart"},
                            {"p:extLst"}})},
        {"p:sp", ranks({{"p:nvSpPr"}, {"p:spPr"}, {"p:style"}, {"p:txBody"}, {"p:extLst"}})},
        {"p:cxnSp", ranks({{"p:nvCxnSpPr"}, {"p:spPr"}, {"p:style"}, {"p:extLst"}})},
        {"p:nvSpPr", ranks({{"p:cNvPr"}, {"p:cNvSpPr"}, {"p:nvPr"}})},
        {"p:nvCxnSpPr", ranks({{"p:cNvPr"}, {"p:cNvCxnSpPr"}, {"p:nvPr"}})},
        {"p:cNvPr", ranks({{"a:hlinkClick"}, {"a:hlinkHover"}, {"a:extLst"}})},
        {"p:cNvCxnSpPr", ranks({{"a:cxnSpLocks"}, {"a:stCxn"}, {"a:endCxn"}, {"a:extLst"}})},
        {"p:spPr", ranks({{"a:xfrm"},
                          {"a:custGeom", "a:prstGeom"},
                          fills,
                          {"a:ln"},
                          {"a:effectLst", "a:effectDag"},
                          {"a:scene3d"},
                          {"a:sp3d"},
                          {"a:extLst"}})},
        {"a:xfrm", ranks({{"a:off"}, {"a:ext"}})},
        {"a:prstGeom", ranks({{"a:avLst"}})},
        {"a:ln", ranks({{"a:noFill", "a:solidFill", "a:gradFill", "a:pattFill"},
                        {"a:prstDash", "a:custDash"},
                        {"a:round", "a:bevel", "a:miter"},
                        {"a:headEnd"},
                        {"a:tailEnd"},
                        {"a:extLst"}})},
        {"a:effectLst", ranks({{"a:blur"},
                               {"a:fillOverlay"},
                               {"a:glow"},
                               {"a:innerShdw"},
                               {"a:outerShdw"},
                               {"a:prstShdw"},
                               {"a:reflection"},
                               {"a:softEdge"}})},
        {"a:pattFill", ranks({{"a:fgClr"}, {"a:bgClr"}})},
        {"a:solidFill", one_color},
        {"a:fgClr", one_color},
        {"a:bgClr", one_color},
        {"a:glow", one_color},
        {"a:innerShdw", one_color},
        {"a:outerShdw", one_color},
        {"a:srgbClr", ranks({{"a:tint", "a:shade", "a:comp", "a:inv", "a:gray", "a:alpha", "a:alphaOff",
                              "a:alphaMod", "a:hue", "a:hueOff", "a:hueMod", "a:sat", "a:satOff", "a:satMod",
                              "a:lum", "a:lumOff", "a:lumMod", "a:red", "a:redOff", "a:redMod", "a:green",
                              "a:greenOff", "a:greenMod", "a:blue", "a:blueOff", "a:blueMod", "a:gamma",
                              "a:invGamma"}})},
        {"p:txBody", ranks({{"a:bodyPr"}, {"a:lstStyle"}, {"a:p"}})},
        {"a:bodyPr", ranks({{"a:prstTxWarp"},
                            {"a:noAutofit", "a:normAutofit", "a:spAutoFit"},
                            {"a:scene3d"},
                            {"a:sp3d"},
                            {"a:flatTx"},
                            {"a:extLst"}})},
        {"a:p", ranks({{"a:pPr"}, {"a:r", "a:br", "a:fld"}, {"a:endParaRPr"}})},
        {"a:pPr", ranks({{"a:lnSpc"},
                         {"a:spcBef"},
                         {"a:spcAft"},
                         {"a:buClrTx", "a:buClr"},
                         {"a:buSzTx", "a:buSzPct", "a:buSzPts"},
                         {"a:buFontTx", "a:buFont"},
                         {"a:buNone", "a:buAutoNum", "a:buChar", "a:buBlip"},
                         {"a:tabLst"},
                         {"a:defRPr"},
                         {"a:extLst"}})},
        {"a:r", ranks({{"a:rPr"}, {"a:t"}})},
        {"a:rPr", text_char},
        {"a:defRPr", text_char},
        {"a:endParaRPr", text_char},
    };
    return tables;
}

// An empty node has the name "", which is in no table, so it ends in the same std::logic_error as
// an unknown parent.
const Ranks& table_for(pugi::xml_node parent) {
    const auto& tables = order_tables();
    auto it = tables.find(std::string_view(parent.name()));
    if (it == tables.end()) {
        throw std::logic_error(std::string("no child order is known for <") + parent.name() + ">");
    }
    return it->second;
}

bool is_color(std::string_view name) { return std::find(std::begin(kColors), std::end(kColors), name) != std::end(kColors); }

// Names the same six elements as `fills` in order_tables. The two must stay alike: a fill known
// only there would be left by replace_fill beside the new one.
bool is_fill(std::string_view name) {
    return name == "a:noFill" || name == "a:solidFill" || name == "a:gradFill" || name == "a:blipFill" ||
           name == "a:pattFill" || name == "a:grpFill";
}

}  // namespace

pugi::xml_node insert_in_schema_order(pugi::xml_node parent, std::string_view child_name) {
    const Ranks& table = table_for(parent);
    auto own = table.find(child_name);
    if (own == table.end()) {
        throw std::logic_error("<" + std::string(child_name) + "> has no place in <" + parent.name() + ">");
    }
    // pugixml takes names as null-terminated strings, which a string_view need not be.
    const std::string name(child_name);
    // Walk back from the end: the new child goes after the last sibling that does not
    // follow it in the schema.
    for (pugi::xml_node child = parent.last_child(); child; child = child.previous_sibling()) {
        if (child.type() != pugi::node_element) continue;
        auto rank = table.find(std::string_view(child.name()));
        // A sibling without a rank says nothing about the order, so the search passes over it.
        if (rank == table.end()) continue;
        // In a p:spPr holding a:xfrm (0), a:prstGeom (1) and a:ln (3), a new a:solidFill (2)
        // passes a:ln and lands after a:prstGeom. Equal ranks also stop here, so a new p:sp
        // follows the shapes already in the tree instead of going in front of them.
        if (rank->second <= own->second) return parent.insert_child_after(name.c_str(), child);
    }
    // Nothing known precedes it: place it before the first known child.
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        // Every ranked child left at this point comes later in the schema, so the first of them
        // marks the place: a:bodyPr added to a p:txBody that holds only a:p goes before that a:p.
        if (child.type() == pugi::node_element && table.count(std::string_view(child.name()))) {
            return parent.insert_child_before(name.c_str(), child);
        }
    }
    // No child has a rank, so there is nothing to order against and the end will do.
    return parent.append_child(name.c_str());
}

// The order table is consulted only when the child is missing; an existing one is returned even if
// the table does not list it.
pugi::xml_node get_or_insert(pugi::xml_node parent, std::string_view child_name) {
    const std::string name(child_name);
    if (pugi::xml_node found = parent.child(name.c_str())) return found;
    return insert_in_schema_order(parent, child_name);
}

void remove_children(pugi::xml_node parent, std::string_view child_name) {
    const std::string name(child_name);
    while (pugi::xml_node n = parent.child(name.c_str())) remove_node(parent, n);
}

// The new fill must have a place in the parent's own table: a:ln lists four of the six fills, so
// asking for "a:blipFill" there throws std::logic_error.
pugi::xml_node replace_fill(pugi::xml_node parent, std::string_view fill_name) {
    std::vector<pugi::xml_node> old;
    // The fills are collected before any is removed, because removing the node an iteration stands
    // on would break the walk. Collecting all of them also clears a parent that holds more than
    // one.
    for (pugi::xml_node child : parent.children()) {
        if (is_fill(child.name())) old.push_back(child);
    }
    for (pugi::xml_node n : old) remove_node(parent, n);
    return insert_in_schema_order(parent, fill_name);
}

// The old colour goes with everything inside it, so an a:alpha or a:lumMod it carried is lost;
// callers that want one must add it to the node returned here.
pugi::xml_node set_color_child(pugi::xml_node parent, Rgb color) {
    for (pugi::xml_node child = parent.first_child(); child;) {
        // Read before the removal, since a removed node no longer leads to its sibling.
        const pugi::xml_node next = child.next_sibling();
        if (is_color(child.name())) remove_node(parent, child);
        child = next;
    }
    pugi::xml_node clr = insert_in_schema_order(parent, "a:srgbClr");
    clr.append_attribute("val") = to_hex(color).c_str();
    return clr;
}

// replace_fill hands back an empty a:solidFill, which is not complete until the colour is placed
// in it. Other children of the parent, such as the a:ln of a p:spPr, are untouched.
void set_solid_fill(pugi::xml_node parent, Rgb color) {
    set_color_child(replace_fill(parent, "a:solidFill"), color);
}

}  // namespace velvane::ooxml
