/*
 * Reads shapes back from slide XML, which a SlideView parses into a document of its own and hands
 * out as ShapeViews pointing into it.
 */
#include "ooxml/slide_view.h"

#include "ooxml/error.h"
#include "ooxml/xml.h"

namespace velvane::ooxml {

bool ShapeView::is_connector() const { return std::string_view(element().name()) == "p:cxnSp"; }

bool ShapeView::is_text_box() const {
    return element().child("p:nvSpPr").child("p:cNvSpPr").attribute("txBox").as_bool();
}

std::string ShapeView::geometry() const {
    // A missing child or attribute reads as an empty string in pugixml, so a shape with a:custGeom
    // needs no check.
    return element().child("p:spPr").child("a:prstGeom").attribute("prst").value();
}

std::string ShapeView::text() const {
    const pugi::xml_node body = element().child("p:txBody");
    return shape_.has_text_frame() && body ? TextFrame(body).text() : std::string();
}

SlideView::SlideView(const Slide& slide) : doc_(std::make_unique<pugi::xml_document>()) {
    std::string xml;
    StringWriter writer(xml);
    // Writing the slide turns each placeholder into its shapes; the slide's own tree holds only a
    // processing instruction for a set, which shapes() would skip.
    slide.write_xml(writer);
    if (!doc_->load_string(xml.c_str())) throw Error("a written slide does not parse");
}

SlideView::SlideView(std::string_view xml) : doc_(std::make_unique<pugi::xml_document>()) {
    if (!doc_->load_buffer(xml.data(), xml.size())) throw Error("a slide part does not parse");
}

std::vector<ShapeView> SlideView::shapes() const {
    std::vector<ShapeView> out;
    // Only direct children of the tree are read, so shapes inside a p:grpSp are left out.
    for (pugi::xml_node n : doc_->document_element().child("p:cSld").child("p:spTree").children()) {
        const std::string_view name = n.name();
        if (name == "p:sp" || name == "p:cxnSp") out.emplace_back(n);
    }
    return out;
}

}  // namespace velvane::ooxml
