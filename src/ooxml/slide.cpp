// A slide: its shapes as they are drawn, and its relationships.
#include "ooxml/presentation.h"

#include "ooxml/drawingml.h"
#include "ooxml/presentation_template.h"
#include "ooxml/slide_copies_impl.h"
#include "ooxml/slide_xml_impl.h"
#include "ooxml/xml.h"

#include <algorithm>
#include <stdexcept>

namespace velvane::ooxml {

std::string slide_xml::relationships_part(const std::vector<RelEntry>& rels) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Relationships");
    root.append_attribute("xmlns") = "http://schemas.openxmlformats.org/package/2006/relationships";
    for (const RelEntry& r : rels) {
        pugi::xml_node n = root.append_child("Relationship");
        n.append_attribute("Id") = r.id.c_str();
        n.append_attribute("Type") = r.type.c_str();
        n.append_attribute("Target") = xml_safe_text(r.target).c_str();
        if (r.external) n.append_attribute("TargetMode") = "External";
    }
    return serialize_xml(doc);
}

using namespace slide_xml;

namespace {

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
    c.append_attribute("id") = 1;
    c.append_attribute("name") = "";
    add(nv, "p:cNvGrpSpPr");
    add(nv, "p:nvPr");
    pugi::xml_node xfrm = add(add(tree_, "p:grpSpPr"), "a:xfrm");
    struct Part { const char* name; const char* a; const char* b; };
    for (const Part& part : {Part{"a:off", "x", "y"}, Part{"a:ext", "cx", "cy"}, Part{"a:chOff", "x", "y"},
                             Part{"a:chExt", "cx", "cy"}}) {
        pugi::xml_node n = add(xfrm, part.name);
        n.append_attribute(part.a) = 0;
        n.append_attribute(part.b) = 0;
    }
    add(add(sld, "p:clrMapOvr"), "a:masterClrMapping");
    get_or_add_relationship(rel_type("slideLayout"),
                            "../slideLayouts/slideLayout" + std::to_string(deck_template::kBlankLayout) + ".xml",
                            false);
}

Slide::~Slide() = default;

namespace {

// A new shape of each kind as the slide adds it, before its id, name, box and preset
// are set: copied whole, which is quicker than building it element by element.
struct ShapePrototype {
    pugi::xml_document doc;
    explicit ShapePrototype(const char* xml) {
        if (!doc.load_string(xml)) throw std::logic_error("a shape prototype does not parse");
    }
    pugi::xml_node shape() const { return doc.first_child(); }
};

const ShapePrototype& auto_shape_prototype() {
    static const ShapePrototype prototype(
        R"(<p:sp><p:nvSpPr><p:cNvPr id="" name=""/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>)"
        R"(<p:spPr><a:xfrm><a:off x="" y=""/><a:ext cx="" cy=""/></a:xfrm><a:prstGeom prst=""><a:avLst/></a:prstGeom></p:spPr>)"
        R"(<p:style><a:lnRef idx="1"><a:schemeClr val="accent1"/></a:lnRef><a:fillRef idx="3"><a:schemeClr val="accent1"/></a:fillRef>)"
        R"(<a:effectRef idx="2"><a:schemeClr val="accent1"/></a:effectRef><a:fontRef idx="minor"><a:schemeClr val="lt1"/></a:fontRef></p:style>)"
        R"(<p:txBody><a:bodyPr rtlCol="0" anchor="ctr"/><a:lstStyle/><a:p><a:pPr algn="ctr"/></a:p></p:txBody></p:sp>)");
    return prototype;
}

const ShapePrototype& text_box_prototype() {
    static const ShapePrototype prototype(
        R"(<p:sp><p:nvSpPr><p:cNvPr id="" name=""/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr>)"
        R"(<p:spPr><a:xfrm><a:off x="" y=""/><a:ext cx="" cy=""/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:noFill/></p:spPr>)"
        R"(<p:txBody><a:bodyPr wrap="none" rtlCol="0"><a:spAutoFit/></a:bodyPr><a:lstStyle/><a:p/></p:txBody></p:sp>)");
    return prototype;
}

const ShapePrototype& connector_prototype() {
    static const ShapePrototype prototype(
        R"(<p:cxnSp><p:nvCxnSpPr><p:cNvPr id="" name=""/><p:cNvCxnSpPr/><p:nvPr/></p:nvCxnSpPr>)"
        R"(<p:spPr><a:xfrm><a:off x="" y=""/><a:ext cx="" cy=""/></a:xfrm><a:prstGeom prst="line"><a:avLst/></a:prstGeom></p:spPr>)"
        R"(<p:style><a:lnRef idx="2"><a:schemeClr val="accent1"/></a:lnRef><a:fillRef idx="0"><a:schemeClr val="accent1"/></a:fillRef>)"
        R"(<a:effectRef idx="1"><a:schemeClr val="accent1"/></a:effectRef><a:fontRef idx="minor"><a:schemeClr val="tx1"/></a:fontRef></p:style></p:cxnSp>)");
    return prototype;
}

}  // namespace

pugi::xml_node Slide::append_shape(pugi::xml_node prototype) {
    const pugi::xml_node top = top_of(tree_);
    return top ? tree_.insert_copy_before(prototype, top) : tree_.append_copy(prototype);
}

pugi::xml_node Slide::new_shape_element(pugi::xml_node prototype, std::string_view name_stem) {
    const std::uint32_t id = next_shape_id_++;
    pugi::xml_node shape = append_shape(prototype);
    pugi::xml_node c = shape.first_child().first_child();  // p:cNvPr
    c.attribute("id").set_value(id);
    c.attribute("name").set_value((std::string(name_stem) + " " + std::to_string(id - 1)).c_str());
    return shape;
}

Shape Slide::add_auto_shape(AutoShapeType type, Emu left, Emu top, Emu width, Emu height) {
    const char* preset = preset_of(type);
    pugi::xml_node sp = new_shape_element(auto_shape_prototype().shape(), name_of(type));
    pugi::xml_node pr = sp.child("p:spPr");
    write_box(pr.child("a:xfrm"), left, top, width, height);
    pr.child("a:prstGeom").attribute("prst").set_value(preset);
    return Shape(this, sp);
}

Shape Slide::add_text_box(Emu left, Emu top, Emu width, Emu height) {
    pugi::xml_node sp = new_shape_element(text_box_prototype().shape(), "TextBox");
    write_box(sp.child("p:spPr").child("a:xfrm"), left, top, width, height);
    return Shape(this, sp);
}

Shape Slide::add_connector(Emu x1, Emu y1, Emu x2, Emu y2) {
    pugi::xml_node cxn = new_shape_element(connector_prototype().shape(), "Connector");
    pugi::xml_node xfrm = cxn.child("p:spPr").child("a:xfrm");
    if (x2 < x1) xfrm.append_attribute("flipH") = 1;
    if (y2 < y1) xfrm.append_attribute("flipV") = 1;
    write_box(xfrm, std::min(x1, x2), std::min(y1, y2), x1 < x2 ? x2 - x1 : x1 - x2, y1 < y2 ? y2 - y1 : y1 - y2);
    return Shape(this, cxn);
}

Shape Slide::add_copy_of(const Shape& shape) {
    const std::uint32_t id = next_shape_id_++;
    pugi::xml_node copy = append_shape(shape.element());
    pugi::xml_node props = non_visual(copy).child("p:cNvPr");
    // A name as new shapes get it, "<kind> <id - 1>", is numbered afresh.
    if (const std::size_t number = default_name_number_length(props)) {
        const std::string_view name = props.attribute("name").value();
        const std::string renamed = std::string(name.substr(0, name.size() - number)) + " " + std::to_string(id - 1);
        props.attribute("name").set_value(renamed.c_str());
    }
    props.attribute("id").set_value(id);
    return Shape(this, copy);
}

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
    return count + copies_->shapes;
}

std::string Slide::get_or_add_relationship(std::string_view type, std::string_view target, bool external) {
    auto key = std::make_tuple(std::string(type), xml_safe_text(target), external);
    if (auto it = rel_ids_.find(key); it != rel_ids_.end()) return it->second;
    std::string id = "rId" + std::to_string(rels_.size() + 1);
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
