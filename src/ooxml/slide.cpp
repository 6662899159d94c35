// A slide: its shapes as they are drawn, and its relationships.
#include "ooxml/presentation.h"

#include "ooxml/drawingml.h"
#include "ooxml/presentation_template.h"
#include "ooxml/slide_copies_impl.h"
#include "ooxml/slide_xml_impl.h"
#include "ooxml/xml.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace velvane::ooxml {

// Writes one Relationship element per entry, in the order given. Ids are taken as they stand, so
// the caller must see that they are unique within the part.
std::string slide_xml::relationships_part(const std::vector<RelEntry>& rels) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Relationships");
    root.append_attribute("xmlns") = "http://schemas.openxmlformats.org/package/2006/relationships";
    for (const RelEntry& r : rels) {
        pugi::xml_node n = root.append_child("Relationship");
        n.append_attribute("Id") = r.id.c_str();
        n.append_attribute("Type") = r.type.c_str();
        // pugixml copies the value, so the temporary string from xml_safe_text need only live to
        // the end of this statement.
        n.append_attribute("Target") = xml_safe_text(r.target).c_str();
        // The package format reads a missing TargetMode as Internal, so only links that leave the
        // package carry the attribute.
        if (r.external) n.append_attribute("TargetMode") = "External";
    }
    return serialize_xml(doc);
}

using namespace slide_xml;

namespace {

// A value outside the enumeration throws. add_auto_shape calls this while still writing text, so
// the slide gains no element then, though the shape id is already used up.
const char* preset_of(AutoShapeType type) {
    switch (type) {
        case AutoShapeType::Rectangle: return "rect";
        case AutoShapeType::Diamond: return "diamond";
        case AutoShapeType::RoundedRectangle: return "roundRect";
        case AutoShapeType::IsoscelesTriangle: return "triangle";
        case AutoShapeType::Oval: return "ellipse";
    }
    throw std::invalid_argument("unknown auto-shape type " + std::to_string(static_cast<int>(type)));
}

// The fallback never reaches a slide: add_auto_shape passes the same value to preset_of before it
// parses anything, and that throws.
const char* name_of(AutoShapeType type) {
    switch (type) {
        case AutoShapeType::Rectangle: return "Rectangle";
        case AutoShapeType::Diamond: return "Diamond";
        case AutoShapeType::RoundedRectangle: return "Rounded Rectangle";
        case AutoShapeType::IsoscelesTriangle: return "Isosceles Triangle";
        case AutoShapeType::Oval: return "Oval";
    }
    return "Shape";
}

}  // namespace

// -------------------------------------------------------------------------------- Slide

Slide::Slide(std::string part_name, std::uint32_t slide_id)
    : part_name_(std::move(part_name)), slide_id_(slide_id), copies_(std::make_unique<SlideCopies>()) {
    pugi::xml_node sld = doc_.append_child("p:sld");
    sld.append_attribute("xmlns:a") = ns::kDrawingMain;
    sld.append_attribute("xmlns:r") = ns::kRelationships;
    sld.append_attribute("xmlns:p") = ns::kPresentationMain;
    pugi::xml_node csld = add(sld, "p:cSld");
    tree_ = add(csld, "p:spTree");
    pugi::xml_node nv = add(tree_, "p:nvGrpSpPr");
    pugi::xml_node c = add(nv, "p:cNvPr");
    // The root group takes id 1, and ids must be unique on a slide, so shapes need ids from 2 up.
    // A new shape with id 2 is then numbered 1 in its name.
    c.append_attribute("id") = 1;
    c.append_attribute("name") = "";
    add(nv, "p:cNvGrpSpPr");
    add(nv, "p:nvPr");
    pugi::xml_node xfrm = add(add(tree_, "p:grpSpPr"), "a:xfrm");
    struct Part { const char* name; const char* a; const char* b; };
    // The schema fixes this order of children: offset, extent, child offset, child extent.
    for (const Part& part : {Part{"a:off", "x", "y"}, Part{"a:ext", "cx", "cy"}, Part{"a:chOff", "x", "y"},
                             Part{"a:chExt", "cx", "cy"}}) {
        pugi::xml_node n = add(xfrm, part.name);
        n.append_attribute(part.a) = 0;
        n.append_attribute(part.b) = 0;
    }
    add(add(sld, "p:clrMapOvr"), "a:masterClrMapping");
    // Done in the constructor, before a caller can add a relationship: with rels_ still empty the
    // layout link gets rId1. The target is relative to the slide's own folder.
    get_or_add_relationship(rel_type("slideLayout"),
                            "../slideLayouts/slideLayout" + std::to_string(deck_template::kBlankLayout) + ".xml",
                            false);
}

// Defined here because destroying copies_ needs the complete SlideCopies type.
Slide::~Slide() = default;

namespace {

// The XML of a new shape, written with its own values (its id, its name "<kind>
// <id - 1>", its box) and parsed into the slide in one piece: quicker than copying a
// prototype node by node, since the names and values parsed stay in the parsed text
// instead of each being copied apart.
class ShapeXml {
public:
    // Appends the text raw, with no escaping, so anything passed in must already be well-formed
    // markup or free of special characters.
    ShapeXml& operator<<(std::string_view text) {
        text_.append(text);
        return *this;
    }
    ShapeXml& operator<<(long long n) {
        // A 64-bit number takes at most 20 characters with its sign. to_chars writes no
        // terminator, so the returned end pointer marks where the digits stop.
        char digits[24];
        text_.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
        return *this;
    }
    // The non-visual properties' start as far as the shape's name, then its id and name.
    ShapeXml& begin(std::string_view start, std::uint32_t id, std::string_view name_stem) {
        // One reservation up front spares the later appends from regrowing the buffer while the
        // shape stays within it.
        text_.reserve(1024);
        return *this << start << "<p:cNvPr id=\"" << static_cast<long long>(id) << "\" name=\"" << name_stem << " "
                     << static_cast<long long>(id) - 1 << "\"/>";
    }
    // The shape's properties as far as its geometry: its box, `xfrm_attributes` on a:xfrm.
    ShapeXml& box(std::string_view xfrm_attributes, Emu left, Emu top, Emu width, Emu height) {
        // Leaves p:spPr open: the caller adds the geometry and closes it. Non-empty attributes
        // must begin with a space, as they follow the tag name directly.
        return *this << "<p:spPr><a:xfrm" << xfrm_attributes << "><a:off x=\""
                     << static_cast<long long>(clamp_coordinate(left)) << "\" y=\""
                     << static_cast<long long>(clamp_coordinate(top)) << "\"/><a:ext cx=\""
                     << static_cast<long long>(clamp_extent(width)) << "\" cy=\""
                     << static_cast<long long>(clamp_extent(height)) << "\"/></a:xfrm>";
    }
    // The view points into this object's buffer, so it is good only while the object lives and
    // nothing more is appended.
    std::string_view text() const { return text_; }

private:
    std::string text_;
};

}  // namespace

// Makes a deep copy, id and name included, so the caller must renumber it. If top_of finds a node,
// the copy goes just before it, otherwise last.
pugi::xml_node Slide::append_shape(pugi::xml_node prototype) {
    const pugi::xml_node top = top_of(tree_);
    return top ? tree_.insert_copy_before(prototype, top) : tree_.append_copy(prototype);
}

pugi::xml_node Slide::new_shape_element(std::string_view xml) {
    const pugi::xml_node top = top_of(tree_);
    // The text is written here, without references, line breaks or anything but
    // elements and attributes: the plainest parse reads it as any other would.
    if (!tree_.append_buffer(xml.data(), xml.size(), pugi::parse_minimal, pugi::encoding_utf8)) {
        throw std::logic_error("a new shape does not parse");
    }
    // append_buffer can only add at the end of the tree, so the new shape is the last child here
    // and is then moved below top if there is one.
    const pugi::xml_node shape = tree_.last_child();
    return top ? tree_.insert_move_before(shape, top) : shape;
}

Shape Slide::add_auto_shape(AutoShapeType type, Emu left, Emu top, Emu width, Emu height) {
    ShapeXml xml;
    xml.begin("<p:sp><p:nvSpPr>", next_shape_id_++, name_of(type))
        << "<p:cNvSpPr/><p:nvPr/></p:nvSpPr>";
    xml.box("", left, top, width, height)
        << "<a:prstGeom prst=\"" << preset_of(type) << "\"><a:avLst/></a:prstGeom></p:spPr>"
        << R"(<p:style><a:lnRef idx="1"><a:schemeClr val="accent1"/></a:lnRef><a:fillRef idx="3"><a:schemeClr val="accent1"/></a:fillRef>)"
        << R"(<a:effectRef idx="2"><a:schemeClr val="accent1"/></a:effectRef><a:fontRef idx="minor"><a:schemeClr val="lt1"/></a:fontRef></p:style>)"
        << R"(<p:txBody><a:bodyPr rtlCol="0" anchor="ctr"/><a:lstStyle/><a:p><a:pPr algn="ctr"/></a:p></p:txBody></p:sp>)";
    return Shape(this, new_shape_element(xml.text()));
}

Shape Slide::add_text_box(Emu left, Emu top, Emu width, Emu height) {
    ShapeXml xml;
    xml.begin("<p:sp><p:nvSpPr>", next_shape_id_++, "TextBox") << R"(<p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr>)";
    xml.box("", left, top, width, height)
        << R"(<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:noFill/></p:spPr>)"
        << R"(<p:txBody><a:bodyPr wrap="none" rtlCol="0"><a:spAutoFit/></a:bodyPr><a:lstStyle/><a:p/></p:txBody></p:sp>)";
    return Shape(this, new_shape_element(xml.text()));
}

// A box cannot have a negative size, so the line's direction is kept as flips. From (100, 50) to
// (40, 80) the box starts at (40, 50), measures 60 by 30 and has flipH only.
Shape Slide::add_connector(Emu x1, Emu y1, Emu x2, Emu y2) {
    ShapeXml xml;
    xml.begin("<p:cxnSp><p:nvCxnSpPr>", next_shape_id_++, "Connector") << "<p:cNvCxnSpPr/><p:nvPr/></p:nvCxnSpPr>";
    // Equal coordinates give no flip, so a level or upright line gets an extent of 0 on that axis.
    const std::string_view flips = x2 < x1 ? (y2 < y1 ? R"( flipH="1" flipV="1")" : R"( flipH="1")")
                                           : (y2 < y1 ? R"( flipV="1")" : "");
    xml.box(flips, std::min(x1, x2), std::min(y1, y2), x1 < x2 ? x2 - x1 : x1 - x2, y1 < y2 ? y2 - y1 : y1 - y2)
        << R"(<a:prstGeom prst="line"><a:avLst/></a:prstGeom></p:spPr>)"
        << R"(<p:style><a:lnRef idx="2"><a:schemeClr val="accent1"/></a:lnRef><a:fillRef idx="0"><a:schemeClr val="accent1"/></a:fillRef>)"
        << R"(<a:effectRef idx="1"><a:schemeClr val="accent1"/></a:effectRef><a:fontRef idx="minor"><a:schemeClr val="tx1"/></a:fontRef></p:style></p:cxnSp>)";
    return Shape(this, new_shape_element(xml.text()));
}

Shape Slide::add_copy_of(const Shape& shape) {
    const std::uint32_t id = next_shape_id_++;
    pugi::xml_node copy = append_shape(shape.element());
    pugi::xml_node props = non_visual(copy).child("p:cNvPr");
    // A name as new shapes get it, "<kind> <id - 1>", is numbered afresh.
    if (const std::size_t number = default_name_number_length(props)) {
        const std::string_view name = props.attribute("name").value();
        // Built as a separate string first, because name is a view into the very attribute that
        // set_value overwrites.
        const std::string renamed = std::string(name.substr(0, name.size() - number)) + " " + std::to_string(id - 1);
        props.attribute("name").set_value(renamed.c_str());
    }
    props.attribute("id").set_value(id);
    return Shape(this, copy);
}

// Lists shapes in document order, which is drawing order from back to front. The group's own
// property elements and other kinds of node are skipped.
std::vector<Shape> Slide::shapes() {
    std::vector<Shape> out;
    for (pugi::xml_node n : tree_.children()) {
        const std::string_view name = n.name();
        if (name == "p:sp" || name == "p:cxnSp") out.emplace_back(this, n);
    }
    return out;
}

std::size_t Slide::shape_count() const {
    std::size_t count = 0;
    for (pugi::xml_node n : tree_.children()) {
        const std::string_view name = n.name();
        if (name == "p:sp" || name == "p:cxnSp") ++count;
    }
    // The count kept in copies_ comes on top of the tree's nodes, so the total can exceed the
    // number of entries shapes() returns.
    return count + copies_->shapes;
}

// The same type, target and external flag give back the id handed out the first time. New ids
// follow the size of rels_, so they stay unique only as long as entries are never removed.
std::string Slide::get_or_add_relationship(std::string_view type, std::string_view target, bool external) {
    // The key holds the target as xml_safe_text returns it, so targets that become equal there
    // share one relationship.
    auto key = std::make_tuple(std::string(type), xml_safe_text(target), external);
    if (auto it = rel_ids_.find(key); it != rel_ids_.end()) return it->second;
    std::string id = "rId" + std::to_string(rels_.size() + 1);
    // Must come before the emplace, which moves the key's strings away.
    rels_.push_back({id, std::get<0>(key), std::get<1>(key), external});
    rel_ids_.emplace(std::move(key), id);
    return id;
}

std::string Slide::relationships_xml() const {
    std::vector<RelEntry> entries;
    entries.reserve(rels_.size());
    for (const Rel& r : rels_) entries.push_back({r.id, r.type, r.target, r.external});
    return relationships_part(entries);
}

}  // namespace velvane::ooxml
