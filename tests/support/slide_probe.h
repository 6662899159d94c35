#pragma once

// Read-back of what a drawing step put into a slide: every test reads DrawingML through
// these, on a shape still being drawn (an ooxml::Shape) or on a written slide
// (ooxml::SlideView), so the XML paths are spelled in one place.

#include "ooxml/package.h"
#include "ooxml/presentation.h"
#include "ooxml/slide_view.h"

#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velvane::test {

using ooxml::ShapeView;

inline pugi::xml_node sp_pr(const ShapeView& s) { return s.element().child("p:spPr"); }
inline pugi::xml_node outline(const ShapeView& s) { return sp_pr(s).child("a:ln"); }
inline pugi::xml_node body_pr(const ShapeView& s) { return s.element().child("p:txBody").child("a:bodyPr"); }
inline pugi::xml_node first_run_props(const ShapeView& s) {
    return s.element().child("p:txBody").child("a:p").child("a:r").child("a:rPr");
}
// The colour of a fill, or of a pattern's fgClr/bgClr, as RRGGBB; empty when none.
inline std::string color_of(pugi::xml_node holder) { return holder.child("a:srgbClr").attribute("val").value(); }
// The colour's alpha in thousandths of a percent ("30000"); empty when opaque.
inline std::string alpha_of(pugi::xml_node holder) {
    return holder.child("a:srgbClr").child("a:alpha").attribute("val").value();
}

inline bool is_connector(const ShapeView& s) { return s.is_connector(); }
inline bool is_text_box(const ShapeView& s) { return s.is_text_box(); }
inline std::string preset(const ShapeView& s) { return s.geometry(); }
// The preset geometry's adjustments as "name=formula" ("adj=val 25000"), in order.
inline std::vector<std::string> adjustments(const ShapeView& s) {
    std::vector<std::string> out;
    for (pugi::xml_node gd : sp_pr(s).child("a:prstGeom").child("a:avLst").children())
        out.push_back(std::string(gd.attribute("name").value()) + "=" + gd.attribute("fmla").value());
    return out;
}
// The rotation as written, in 60,000ths of a degree; empty when none.
inline std::string rotation_attr(const ShapeView& s) { return sp_pr(s).child("a:xfrm").attribute("rot").value(); }
inline bool flipped_h(const ShapeView& s) { return sp_pr(s).child("a:xfrm").attribute("flipH").as_bool(); }

// Fill: solid (its colour and alpha), none, or a pattern.
inline std::string fill_hex(const ShapeView& s) { return color_of(sp_pr(s).child("a:solidFill")); }
inline std::string fill_alpha(const ShapeView& s) { return alpha_of(sp_pr(s).child("a:solidFill")); }
inline bool no_fill(const ShapeView& s) { return bool(sp_pr(s).child("a:noFill")); }
struct Pattern {
    std::string preset, fg, bg;  // all empty when the shape has no pattern fill
    friend bool operator==(const Pattern&, const Pattern&) = default;
};
inline Pattern pattern(const ShapeView& s) {
    const pugi::xml_node p = sp_pr(s).child("a:pattFill");
    return {p.attribute("prst").value(), color_of(p.child("a:fgClr")), color_of(p.child("a:bgClr"))};
}

// Outline: its colour, whether it is switched off, its width, dash and ends.
inline bool has_line(const ShapeView& s) { return bool(outline(s)); }
inline std::string line_hex(const ShapeView& s) { return color_of(outline(s).child("a:solidFill")); }
inline bool line_hidden(const ShapeView& s) { return bool(outline(s).child("a:noFill")); }
inline long long line_width(const ShapeView& s) { return outline(s).attribute("w").as_llong(-1); }
inline std::string dash(const ShapeView& s) { return outline(s).child("a:prstDash").attribute("val").value(); }
struct LineEndProbe {
    bool present = false;
    std::string type, width, length;
};
inline LineEndProbe line_end(pugi::xml_node end) {
    return {bool(end), end.attribute("type").value(), end.attribute("w").value(), end.attribute("len").value()};
}
inline LineEndProbe head_end(const ShapeView& s) { return line_end(outline(s).child("a:headEnd")); }
inline LineEndProbe tail_end(const ShapeView& s) { return line_end(outline(s).child("a:tailEnd")); }

// Effects: the shape's own list.
inline pugi::xml_node effect_list(const ShapeView& s) { return sp_pr(s).child("a:effectLst"); }
inline pugi::xml_node effect(const ShapeView& s, const char* name) { return effect_list(s).child(name); }
// An empty effect list of its own, which cancels the theme's effects.
inline bool effects_suppressed(const ShapeView& s) {
    const pugi::xml_node lst = effect_list(s);
    return lst && !lst.first_child() && !lst.next_sibling("a:effectLst");
}
// The shape's own effects in order, each as "a:name:RRGGBB ".
inline std::string effects(const ShapeView& s) {
    std::string out;
    for (pugi::xml_node e : effect_list(s).children()) out += std::string(e.name()) + ":" + color_of(e) + " ";
    return out;
}

// Text: the shape's text, its frame's settings and its first paragraph and run.
inline std::string shape_text(const ShapeView& s) { return s.text(); }
inline bool has_runs(const ShapeView& s) { return bool(s.element().child("p:txBody").child("a:p").child("a:r")); }
inline std::string text_wrap(const ShapeView& s) { return body_pr(s).attribute("wrap").value(); }
inline std::string text_anchor(const ShapeView& s) { return body_pr(s).attribute("anchor").value(); }
// The first paragraph's alignment ("l", "ctr", "r"; empty when left as the default).
inline std::string alignment(const ShapeView& s) {
    return s.element().child("p:txBody").child("a:p").child("a:pPr").attribute("algn").value();
}
inline std::string run_color(const ShapeView& s) { return color_of(first_run_props(s).child("a:solidFill")); }
inline std::string run_font(const ShapeView& s) {
    return first_run_props(s).child("a:latin").attribute("typeface").value();
}

// The shape's hover link: its screen tip (empty when none) and relationship id.
inline pugi::xml_node hover_link(const ShapeView& s) {
    return s.element().child("p:nvSpPr").child("p:cNvPr").child("a:hlinkClick");
}
inline std::string screen_tip(const ShapeView& s) { return hover_link(s).attribute("tooltip").value(); }
inline std::string link_id(const ShapeView& s) { return hover_link(s).attribute("r:id").value(); }

// The shape's box in points.
struct Box {
    double left, top, width, height;
};
inline Box box_in_points(const ShapeView& s) {
    return {ooxml::to_points(s.left()), ooxml::to_points(s.top()), ooxml::to_points(s.width()),
            ooxml::to_points(s.height())};
}

// The shapes added to a slide since it held `first` of them, in tree order.
inline std::vector<ooxml::Shape> shapes_from(ooxml::Slide& slide, std::size_t first = 0) {
    std::vector<ooxml::Shape> all = slide.shapes();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())), all.end()};
}

// The slides of a saved deck in order, read.
inline std::vector<ooxml::SlideView> deck_slides(const std::filesystem::path& deck) {
    const ooxml::Package package = ooxml::Package::open(deck);
    std::vector<ooxml::SlideView> slides;
    for (int n = 1; package.has_part("ppt/slides/slide" + std::to_string(n) + ".xml"); ++n)
        slides.emplace_back(package.part("ppt/slides/slide" + std::to_string(n) + ".xml"));
    return slides;
}

// The texts of the shapes on each slide of a saved deck, slide by slide, each slide's
// in tree order (connectors and shapes without text left out).
inline std::vector<std::vector<std::string>> deck_slide_texts(const std::filesystem::path& deck) {
    std::vector<std::vector<std::string>> slides;
    for (const ooxml::SlideView& slide : deck_slides(deck)) {
        std::vector<std::string>& texts = slides.emplace_back();
        for (const ShapeView& s : slide.shapes())
            if (const std::string text = s.text(); !text.empty()) texts.push_back(text);
    }
    return slides;
}

// The numbers (from 0) of the slides of a saved deck with a shape whose text is `text`.
inline std::vector<std::size_t> slides_holding(const std::filesystem::path& deck, const std::string& text) {
    std::vector<std::size_t> found;
    const auto slides = deck_slide_texts(deck);
    for (std::size_t n = 0; n < slides.size(); ++n)
        if (std::find(slides[n].begin(), slides[n].end(), text) != slides[n].end()) found.push_back(n);
    return found;
}

}  // namespace velvane::test
