/*
 * Creates slide shapes from positions and sizes in points and then styles them. Factories and
 * plain fills and lines go through the slide and shape classes, while rounding, effects, the
 * trellis pattern and hover tips edit the shape's XML nodes directly. The state is held in that
 * XML, so a later call sees what an earlier one wrote: shadow and glow each keep the other and can
 * be applied in either order. Shapes without the XML part that an edit needs are left as they are,
 * without an error.
 */
#include "render/shapes.h"

#include "ooxml/drawingml.h"
#include "ooxml/package.h"
#include "ooxml/xml.h"
#include "render/errors.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace velvane::render {

namespace {

pugi::xml_node shape_properties(const Shape& shape) { return shape.element().child("p:spPr"); }

// Opacity in 1000ths of a percent from a transparency of 0 (opaque) to 1 (invisible).
long long opacity_from_transparency(double transparency) {
    // NaN would pass both comparisons below and reach the integer conversion, which is undefined
    // for it.
    if (!std::isfinite(transparency)) throw RenderError("a transparency must be a finite number");
    // A transparency of 0.25 gives 75000. Values outside 0 to 1 are clamped: 1.5 gives -50000 and
    // becomes 0, -0.5 gives 150000 and becomes 100000.
    const double opacity = std::trunc((1.0 - transparency) * 100000.0);
    if (opacity < 0) return 0;
    if (opacity > 100000) return 100000;
    return static_cast<long long>(opacity);
}

void add_alpha(pugi::xml_node color, long long value) {
    ooxml::insert_in_schema_order(color, "a:alpha").append_attribute("val") = value;
}

}  // namespace

void set_fill(const Shape& shape, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // The setter runs on a temporary copy because the parameter is const. This relies on a copied
    // Shape still referring to the same XML element; the other setters here do the same.
    Shape(shape).set_fill({r, g, b});
}

void set_no_fill(const Shape& shape) { Shape(shape).set_no_fill(); }

void set_no_line(const Shape& shape) { Shape(shape).set_no_line(); }

void set_line(const Shape& shape, std::uint8_t r, std::uint8_t g, std::uint8_t b, double width_pt) {
    Shape(shape).set_line({r, g, b}, pt(width_pt));
}

void set_text_color(const Shape& shape, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Colours the runs present now; text added afterwards does not take the colour.
    for (const ooxml::Paragraph& p : shape.text_frame().paragraphs()) {
        for (ooxml::TextRun run : p.runs()) run.set_color({r, g, b});
    }
}

// ------------------------------------------------------------------------- factories

Shape _rect(Slide& slide, double left, double top, double width, double height) {
    // Named locals make the four conversions run left to right; written as call arguments, their
    // order would be unspecified in C++.
    const auto x = pt(left), y = pt(top), cx = pt(width), cy = pt(height);
    return slide.add_auto_shape(ooxml::AutoShapeType::Rectangle, x, y, cx, cy);
}

Shape _rounded_rect(Slide& slide, double left, double top, double width, double height) {
    const auto x = pt(left), y = pt(top), cx = pt(width), cy = pt(height);
    Shape shape = slide.add_auto_shape(ooxml::AutoShapeType::RoundedRectangle, x, y, cx, cy);
    // For this preset the guide is a share of the shorter side, so 0.25 on a bar 20 pt high rounds
    // its corners with a radius of 5 pt.
    set_rounding(shape, 0.25);
    return shape;
}

Shape _triangle(Slide& slide, double left, double top, double width, double height, double rotation) {
    const auto x = pt(left), y = pt(top), cx = pt(width), cy = pt(height);
    Shape shape = slide.add_auto_shape(ooxml::AutoShapeType::IsoscelesTriangle, x, y, cx, cy);
    // The bounds passed in are those before the turn, since DrawingML stores the unrotated box and
    // rotates about its centre.
    shape.set_rotation(rotation);
    return shape;
}

Shape _diamond(Slide& slide, double left, double top, double size) {
    const auto x = pt(left), y = pt(top), cx = pt(size), cy = pt(size);
    return slide.add_auto_shape(ooxml::AutoShapeType::Diamond, x, y, cx, cy);
}

Shape _textbox(Slide& slide, double left, double top, double width, double height) {
    const auto x = pt(left), y = pt(top), cx = pt(width), cy = pt(height);
    return slide.add_text_box(x, y, cx, cy);
}

// Both checks on the value come before the XML is touched, so a rejected rounding throws with the
// shape unchanged, even when the shape has no preset geometry and would have been skipped.
void set_rounding(const Shape& shape, double adj) {
    if (!std::isfinite(adj)) throw RenderError("a corner rounding must be a finite number");
    const double guide = std::trunc(adj * 100000.0);
    // Converting a guide value beyond any whole number would be undefined.
    if (std::fabs(guide) >= 9.0e18) {
        throw RenderError("a corner rounding of " + std::to_string(adj) + " is too large for a shape");
    }
    pugi::xml_node geometry = shape_properties(shape).child("a:prstGeom");
    if (!geometry) return;
    pugi::xml_node guides = ooxml::get_or_insert(geometry, "a:avLst");
    // Old guides are removed first, so repeated calls leave a single "adj" entry. A rounding of
    // 0.25 is written as "val 25000".
    ooxml::remove_children(guides, "a:gd");
    pugi::xml_node gd = guides.append_child("a:gd");
    gd.append_attribute("name") = "adj";
    const long long value = static_cast<long long>(guide);
    gd.append_attribute("fmla") = ("val " + std::to_string(value)).c_str();
}

// --------------------------------------------------------------------------- effects

pugi::xml_node _get_or_create_effect_lst(pugi::xml_node sp_pr) { return ooxml::get_or_insert(sp_pr, "a:effectLst"); }

// Adds a shadow without looking for an existing one, so the caller must clear the list of any
// earlier shadow first.
pugi::xml_node _build_inner_shadow_element(pugi::xml_node effect_lst) {
    pugi::xml_node shadow = ooxml::insert_in_schema_order(effect_lst, "a:innerShdw");
    shadow.append_attribute("blurRad") = static_cast<long long>(pt(4));
    shadow.append_attribute("dist") = static_cast<long long>(pt(4.7));
    // DrawingML counts angles in 60000ths of a degree clockwise, so this is 90 degrees, straight
    // down. The alpha below is in 1000ths of a percent, 40 percent opaque.
    shadow.append_attribute("dir") = "5400000";
    add_alpha(ooxml::set_color_child(shadow, {0, 0, 0}), 40000);
    return shadow;
}

void apply_shadow(const Shape& shape) {
    pugi::xml_node sp_pr = shape_properties(shape);
    if (!sp_pr) return;
    pugi::xml_node effects = _get_or_create_effect_lst(sp_pr);
    const pugi::xml_node glow = effects.child("a:glow");
    // Everything but a glow goes, an earlier shadow included, so applying the shadow twice still
    // leaves one. Without a glow the node is null, matches no child, and the list is emptied.
    for (pugi::xml_node child = effects.first_child(); child;) {
        // The sibling is fetched before the removal, because a removed node can no longer lead to
        // the next one.
        pugi::xml_node next = child.next_sibling();
        if (child != glow) ooxml::remove_node(effects, child);
        child = next;
    }
    _build_inner_shadow_element(effects);
}

void apply_glow(const Shape& shape, std::uint8_t r, std::uint8_t g, std::uint8_t b, double radius_pt,
                double transparency) {
    pugi::xml_node sp_pr = shape_properties(shape);
    if (!sp_pr) return;
    pugi::xml_node effects = _get_or_create_effect_lst(sp_pr);
    // Computed before any effect is removed, so a transparency that throws leaves the existing
    // glow and shadow in place.
    const long long alpha = opacity_from_transparency(transparency);
    const long long radius = static_cast<long long>(ooxml::clamp_extent(pt(radius_pt)));
    const pugi::xml_node shadow = effects.child("a:innerShdw");
    for (pugi::xml_node child = effects.first_child(); child;) {
        pugi::xml_node next = child.next_sibling();
        if (child != shadow) ooxml::remove_node(effects, child);
        child = next;
    }
    // The glow may be added after a shadow that was kept, yet the schema wants it earlier in the
    // list; inserting by schema order puts it there.
    pugi::xml_node glow = ooxml::insert_in_schema_order(effects, "a:glow");
    glow.append_attribute("rad") = radius;
    add_alpha(ooxml::set_color_child(glow, {r, g, b}), alpha);
}

void apply_trellis_fill(const Shape& shape, Rgb fg_color, Rgb bg_color) {
    pugi::xml_node sp_pr = shape_properties(shape);
    if (!sp_pr) return;
    // Takes the place of the shape's present fill, since shape properties may hold only one. The
    // foreground colours the lattice and the background shows between its strands.
    pugi::xml_node pattern = ooxml::replace_fill(sp_pr, "a:pattFill");
    pattern.append_attribute("prst") = "trellis";
    ooxml::set_color_child(ooxml::insert_in_schema_order(pattern, "a:fgClr"), fg_color);
    ooxml::set_color_child(ooxml::insert_in_schema_order(pattern, "a:bgClr"), bg_color);
}

// ------------------------------------------------------------------------ hover tips

namespace {

// Line breaks as CR LF; control characters other than tab, CR and LF dropped, with
// everything else XML cannot hold.
std::string clean_tip_text(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        // With no break left the search returns npos, which the minimum turns into the text's
        // length, so the last stretch is copied and the loop ends.
        const std::size_t end = std::min(text.find_first_of("\r\n", i), text.size());
        out.append(text.substr(i, end - i));
        if (end == text.size()) break;
        // CR LF is skipped as one break, a lone CR or LF as one each: "a\r\nb\n\nc" gives one
        // break after a and two after b. The length is tested before the character after CR is
        // read.
        i = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
        out += "\r\n";
    }
    return ooxml::xml_safe_text(out);
}

}  // namespace

void add_screen_tip(const Shape& shape, Slide& slide, std::string_view tip_text) {
    const std::string text = clean_tip_text(tip_text);
    pugi::xml_node props = shape.element().child("p:nvSpPr").child("p:cNvPr");
    // Leaving here, before the relationship is requested, keeps the slide free of a link that no
    // shape uses.
    if (!props) return;
    // The tip is an attribute of the click link, which needs a relationship to refer to, hence the
    // blank external target.
    const std::string rid = slide.get_or_add_relationship(ooxml::reltype::kHyperlink, "about:blank", true);
    // Any earlier click link is dropped, so a second call replaces the tip, and a link with a real
    // target would be lost as well.
    ooxml::remove_children(props, "a:hlinkClick");
    pugi::xml_node link = ooxml::insert_in_schema_order(props, "a:hlinkClick");
    link.append_attribute("r:id") = rid.c_str();
    // The writer escapes "&", "<", ">", quotes and the line breaks of an attribute value.
    link.append_attribute("tooltip") = text.c_str();
}

}  // namespace velvane::render
