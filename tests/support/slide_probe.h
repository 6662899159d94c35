#pragma once

#include "ooxml/package.h"
#include "ooxml/presentation.h"
#include "ooxml/xml.h"

#include <pugixml.hpp>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velvane::test {

// Read-back of what a drawing step put into a slide's shape tree.
inline pugi::xml_node sp_pr(const ooxml::Shape& s) { return s.element().child("p:spPr"); }
inline bool is_connector(const ooxml::Shape& s) { return std::string(s.element().name()) == "p:cxnSp"; }
inline std::string preset(const ooxml::Shape& s) {
    return sp_pr(s).child("a:prstGeom").attribute("prst").value();
}
inline std::string fill_hex(const ooxml::Shape& s) {
    return sp_pr(s).child("a:solidFill").child("a:srgbClr").attribute("val").value();
}
inline std::string line_hex(const ooxml::Shape& s) {
    return sp_pr(s).child("a:ln").child("a:solidFill").child("a:srgbClr").attribute("val").value();
}
inline bool line_hidden(const ooxml::Shape& s) { return bool(sp_pr(s).child("a:ln").child("a:noFill")); }
inline long long line_width(const ooxml::Shape& s) { return sp_pr(s).child("a:ln").attribute("w").as_llong(-1); }
inline std::string dash(const ooxml::Shape& s) {
    return sp_pr(s).child("a:ln").child("a:prstDash").attribute("val").value();
}
// An empty effect list of its own, which cancels the theme's effects.
inline bool effects_suppressed(const ooxml::Shape& s) {
    const pugi::xml_node lst = sp_pr(s).child("a:effectLst");
    return lst && !lst.first_child() && !lst.next_sibling("a:effectLst");
}
inline std::string shape_text(const ooxml::Shape& s) {
    return s.has_text_frame() && s.element().child("p:txBody") ? s.text_frame().text() : std::string();
}
inline pugi::xml_node first_run_props(const ooxml::Shape& s) {
    return s.element().child("p:txBody").child("a:p").child("a:r").child("a:rPr");
}
// The first paragraph's alignment ("l", "ctr", "r"), and the first run's colour.
inline std::string alignment(const ooxml::Shape& s) {
    return s.element().child("p:txBody").child("a:p").child("a:pPr").attribute("algn").value();
}
inline std::string run_color(const ooxml::Shape& s) {
    return first_run_props(s).child("a:solidFill").child("a:srgbClr").attribute("val").value();
}
// The hover text of the shape's screen tip; empty when it has none.
inline std::string screen_tip(const ooxml::Shape& s) {
    return s.element().child("p:nvSpPr").child("p:cNvPr").child("a:hlinkClick").attribute("tooltip").value();
}
// The shape's own effects in order, each as "a:name:RRGGBB ".
inline std::string effects(const ooxml::Shape& s) {
    std::string out;
    for (pugi::xml_node e : sp_pr(s).child("a:effectLst").children())
        out += std::string(e.name()) + ":" + e.child("a:srgbClr").attribute("val").value() + " ";
    return out;
}
// The shape's box in points.
struct Box {
    double left, top, width, height;
};
inline Box box_in_points(const ooxml::Shape& s) {
    return {ooxml::to_points(s.left()), ooxml::to_points(s.top()), ooxml::to_points(s.width()),
            ooxml::to_points(s.height())};
}

// The shapes added to a slide since it held `before` of them, in tree order.
inline std::vector<ooxml::Shape> shapes_from(ooxml::Slide& slide, std::size_t first = 0) {
    std::vector<ooxml::Shape> all = slide.shapes();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())), all.end()};
}

// A slide as it is written out, copies included, read back: what a reader of the deck
// finds on it.
class WrittenSlide {
public:
    explicit WrittenSlide(const ooxml::Slide& slide) {
        std::string xml;
        ooxml::StringWriter writer(xml);
        slide.write_xml(writer);
        if (!doc_.load_string(xml.c_str())) throw std::runtime_error("a written slide does not parse");
    }
    WrittenSlide(const WrittenSlide&) = delete;
    WrittenSlide& operator=(const WrittenSlide&) = delete;

    // Its shapes in tree order, to read (they stand on no slide), valid while this lives.
    std::vector<ooxml::Shape> shapes() const {
        std::vector<ooxml::Shape> out;
        for (pugi::xml_node n : doc_.document_element().child("p:cSld").child("p:spTree").children()) {
            const std::string_view name = n.name();
            if (name == "p:sp" || name == "p:cxnSp") out.emplace_back(nullptr, n);
        }
        return out;
    }

private:
    pugi::xml_document doc_;
};

// The texts of the shapes on each slide of a saved deck, slide by slide, each slide's
// in tree order (shapes without text left out).
inline std::vector<std::vector<std::string>> deck_slide_texts(const std::filesystem::path& deck) {
    const ooxml::Package package = ooxml::Package::open(deck);
    std::vector<std::vector<std::string>> slides;
    for (int n = 1; package.has_part("ppt/slides/slide" + std::to_string(n) + ".xml"); ++n) {
        const std::unique_ptr<pugi::xml_document> doc = package.xml("ppt/slides/slide" + std::to_string(n) + ".xml");
        std::vector<std::string>& texts = slides.emplace_back();
        for (const pugi::xpath_node& sp : doc->select_nodes("//p:sp")) {
            const std::string text = shape_text(ooxml::Shape(nullptr, sp.node()));
            if (!text.empty()) texts.push_back(text);
        }
    }
    return slides;
}

}  // namespace velvane::test
