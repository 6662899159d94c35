// The handles on a slide's XML: runs, paragraphs, text frames and shapes.
#include "ooxml/presentation.h"

#include "ooxml/drawingml.h"
#include "ooxml/error.h"
#include "ooxml/slide_xml_impl.h"
#include "ooxml/xml.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace velvane::ooxml {

using namespace slide_xml;

namespace {

// DashStyle's SquareDot and RoundDot become the DrawingML presets sysDash and sysDot, so they
// differ from Dash ("dash") and Dot ("dot"). The cases cover the listed styles one to one.
const char* dash_value(DashStyle dash) {
    switch (dash) {
        case DashStyle::Solid: return "solid";
        case DashStyle::Dot: return "dot";
        case DashStyle::Dash: return "dash";
        case DashStyle::LongDash: return "lgDash";
        case DashStyle::DashDot: return "dashDot";
        case DashStyle::LongDashDot: return "lgDashDot";
        case DashStyle::LongDashDotDot: return "lgDashDotDot";
        case DashStyle::SquareDot: return "sysDash";
        case DashStyle::RoundDot: return "sysDot";
    }
    // Reached only by a value outside the listed cases, which is then drawn as a solid line.
    return "solid";
}

const char* line_end_size_value(LineEndSize size) {
    switch (size) {
        case LineEndSize::Small: return "sm";
        case LineEndSize::Medium: return "med";
        // Large leaves the switch and shares the final return, so a value outside the enum also
        // comes out as "lg".
        case LineEndSize::Large: break;
    }
    return "lg";
}

const char* line_end_value(LineEnd end) {
    switch (end) {
        case LineEnd::None: return "none";
        case LineEnd::Triangle: return "triangle";
        case LineEnd::Arrow: return "arrow";
        case LineEnd::Stealth: return "stealth";
        case LineEnd::Diamond: return "diamond";
        case LineEnd::Oval: return "oval";
    }
    // A value outside the listed cases gives a line end without a decoration.
    return "none";
}

// Line widths DrawingML accepts: 0 to 1584 pt.
constexpr Emu kMaxLineWidth = 20116800;

}  // namespace

// ---------------------------------------------------------------------------------- TextRun

std::string TextRun::text() const { return node_.child("a:t").text().get(); }

// Replaces the whole text of the run. An a:t is made when the run has none, and the text goes
// through xml_safe_text before it reaches the tree.
void TextRun::set_text(std::string_view text) {
    pugi::xml_node t = get_or_insert(node_, "a:t");
    t.text().set(xml_safe_text(text).c_str());
}

// Only the a:latin typeface is set; fonts the run names for East Asian or complex scripts stay as
// they are.
void TextRun::set_font(std::string_view typeface) {
    set_attr_text(get_or_insert(get_or_insert(node_, "a:rPr"), "a:latin"), "typeface", typeface);
}

// The size is stored in hundredths of a point, so 10.5 becomes sz="1050". The result is held
// between 100 and 400000, that is 1 to 4000 points: 0.2 gives 20 and is raised to 100.
void TextRun::set_size(double points) {
    if (!std::isfinite(points)) throw std::invalid_argument("a font size must be a finite number of points");
    long long hundredths = std::llround(points * 100.0);
    if (hundredths < 100) hundredths = 100;
    if (hundredths > 400000) hundredths = 400000;
    set_attr(get_or_insert(node_, "a:rPr"), "sz", hundredths);
}

// Reports only a size written on the run itself. Without an sz attribute the answer is nullopt,
// meaning the size is inherited, not zero.
std::optional<double> TextRun::size() const {
    pugi::xml_attribute sz = node_.child("a:rPr").attribute("sz");
    if (!sz) return std::nullopt;
    return sz.as_double() / 100.0;
}

// False writes "0" instead of dropping the attribute, so that a run can switch off bold it would
// otherwise inherit.
void TextRun::set_bold(bool bold) { set_attr(get_or_insert(node_, "a:rPr"), "b", bold ? "1" : "0"); }

void TextRun::set_italic(bool italic) { set_attr(get_or_insert(node_, "a:rPr"), "i", italic ? "1" : "0"); }

void TextRun::set_color(Rgb color) { set_solid_fill(get_or_insert(node_, "a:rPr"), color); }

// ---------------------------------------------------------------------------- Paragraph

TextRun Paragraph::add_run(std::string_view text) {
    // Inserting by schema order keeps the new run after earlier runs but ahead of a closing
    // a:endParaRPr, which has to stay last in a paragraph.
    pugi::xml_node r = insert_in_schema_order(node_, "a:r");
    // a:rPr is added while the run is still empty, because the schema wants it before the a:t that
    // set_text creates next.
    add(r, "a:rPr").append_attribute("lang") = "en-US";
    TextRun run(r);
    run.set_text(text);
    return run;
}

// Only a:r children are returned. Fields and line breaks are not runs, so joining the texts of
// these runs can give less than text() does.
std::vector<TextRun> Paragraph::runs() const {
    std::vector<TextRun> out;
    for (pugi::xml_node r : node_.children("a:r")) out.emplace_back(r);
    return out;
}

std::string Paragraph::text() const {
    std::string out;
    for (pugi::xml_node n : node_.children()) {
        const std::string_view name = n.name();
        // A field contributes the text stored in it, just as a run does. A line break becomes a
        // vertical tab, which keeps it apart from the '\n' that TextFrame::text puts between
        // paragraphs.
        if (name == "a:r" || name == "a:fld") out += n.child("a:t").text().get();
        else if (name == "a:br") out += '\v';
    }
    return out;
}

void Paragraph::set_alignment(TextAlign align) {
    // Indexed by the numeric value of TextAlign, so these strings must stay in the order of its
    // enumerators.
    static constexpr const char* kValues[] = {"l", "ctr", "r", "just"};
    set_attr(get_or_insert(node_, "a:pPr"), "algn", kValues[static_cast<int>(align)]);
}

void Paragraph::add_line_break() { insert_in_schema_order(node_, "a:br"); }

// ---------------------------------------------------------------------------- TextFrame

std::vector<Paragraph> TextFrame::paragraphs() const {
    std::vector<Paragraph> out;
    for (pugi::xml_node p : node_.children("a:p")) out.emplace_back(p);
    return out;
}

Paragraph TextFrame::add_paragraph() { return Paragraph(insert_in_schema_order(node_, "a:p")); }

// Replaces all paragraphs, so their properties and run formatting go too. Each line of the text
// becomes a paragraph of its own; body properties such as insets and anchor are untouched.
void TextFrame::set_text(std::string_view text) {
    remove_children(node_, "a:p");
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find_first_of("\r\n", start);
        // The last line has no break after it and is taken up to the end of the text.
        const std::string_view line = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        // An empty line still gets a paragraph, only without a run. Empty text therefore leaves
        // one empty paragraph, which a text body needs to be valid.
        Paragraph p = add_paragraph();
        if (!line.empty()) p.add_run(line);
        if (end == std::string_view::npos) break;
        // "\r\n" counts as one break, a lone '\r' or '\n' as one each. In "a\r\n\nb" the first
        // break ends at 3, the second at 4, which gives the paragraphs "a", "" and "b".
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

// Paragraphs are joined with '\n' and none follows the last, so text given to set_text with plain
// '\n' breaks has the same line structure when read back.
std::string TextFrame::text() const {
    std::string out;
    bool first = true;
    for (pugi::xml_node p : node_.children("a:p")) {
        if (!first) out += '\n';
        first = false;
        out += Paragraph(p).text();
    }
    return out;
}

void TextFrame::set_word_wrap(bool wrap) {
    set_attr(get_or_insert(node_, "a:bodyPr"), "wrap", wrap ? "square" : "none");
}

void TextFrame::set_anchor(TextAnchor anchor) {
    // Indexed by the numeric value of TextAnchor; the order of the strings has to follow the enum.
    static constexpr const char* kValues[] = {"t", "ctr", "b"};
    set_attr(get_or_insert(node_, "a:bodyPr"), "anchor", kValues[static_cast<int>(anchor)]);
}

void TextFrame::set_insets(Emu left, Emu top, Emu right, Emu bottom) {
    pugi::xml_node body = get_or_insert(node_, "a:bodyPr");
    set_attr(body, "lIns", static_cast<long long>(left));
    set_attr(body, "tIns", static_cast<long long>(top));
    set_attr(body, "rIns", static_cast<long long>(right));
    set_attr(body, "bIns", static_cast<long long>(bottom));
}

void TextFrame::set_auto_fit(AutoFit fit) {
    pugi::xml_node body = get_or_insert(node_, "a:bodyPr");
    // The three elements exclude one another in a:bodyPr, so whichever is there goes before the
    // new one is inserted.
    for (const char* name : {"a:noAutofit", "a:normAutofit", "a:spAutoFit"}) remove_children(body, name);
    // This order follows the values of AutoFit and is not the order of the removal list above.
    static constexpr const char* kValues[] = {"a:noAutofit", "a:spAutoFit", "a:normAutofit"};
    insert_in_schema_order(body, kValues[static_cast<int>(fit)]);
}

void TextFrame::set_rotation(double degrees) {
    if (!std::isfinite(degrees) || std::fabs(degrees) > 36000.0) {
        throw std::invalid_argument("a text rotation must be a finite number of degrees");
    }
    // DrawingML counts angles in 60000ths of a degree: 45 becomes 2700000. The angle is not
    // brought into one turn here, unlike in Shape::set_rotation, so a negative one stays negative.
    set_attr(get_or_insert(node_, "a:bodyPr"), "rot", std::llround(degrees * 60000.0));
}

// -------------------------------------------------------------------------------- Shape

Emu pt(double points) {
    // NaN must be caught first, since it would pass the size comparison below and reach the
    // integer conversion.
    if (!std::isfinite(points)) {
        throw Error("a length on a slide must be a finite number of points, not " + std::to_string(points));
    }
    const double product = points * static_cast<double>(kEmuPerPoint);
    // Far beyond any slide; converting it would overflow.
    if (std::fabs(product) >= 9.0e18) {
        throw Error("a length of " + std::to_string(points) + " points is too large for a slide");
    }
    return static_cast<Emu>(product);  // truncates toward zero
}

std::uint32_t Shape::id() const { return non_visual(node_).child("p:cNvPr").attribute("id").as_uint(); }
std::string Shape::name() const { return non_visual(node_).child("p:cNvPr").attribute("name").value(); }
void Shape::set_name(std::string_view name) { set_attr_text(non_visual(node_).child("p:cNvPr"), "name", name); }

// Creates p:spPr when it is missing, so even this const accessor can change the slide. The setters
// go through it; the getters below walk the children themselves and leave the XML alone.
pugi::xml_node Shape::sp_pr() const { return get_or_insert(node_, "p:spPr"); }

// A missing element or attribute anywhere on this path reads as 0, so a shape that takes its place
// from a layout reports 0 here and in the three getters below.
Emu Shape::left() const { return node_.child("p:spPr").child("a:xfrm").child("a:off").attribute("x").as_llong(); }
Emu Shape::top() const { return node_.child("p:spPr").child("a:xfrm").child("a:off").attribute("y").as_llong(); }
Emu Shape::width() const { return node_.child("p:spPr").child("a:xfrm").child("a:ext").attribute("cx").as_llong(); }
Emu Shape::height() const { return node_.child("p:spPr").child("a:xfrm").child("a:ext").attribute("cy").as_llong(); }

void Shape::set_position(Emu left, Emu top) {
    pugi::xml_node xfrm = get_or_insert(sp_pr(), "a:xfrm");
    // The box is written as a whole, so the present size is read and handed back with the new
    // position. A shape without a size of its own passes 0 for both.
    write_box(xfrm, left, top, width(), height());
}

void Shape::set_size(Emu width, Emu height) {
    pugi::xml_node xfrm = get_or_insert(sp_pr(), "a:xfrm");
    write_box(xfrm, left(), top(), width, height);
}

void Shape::set_rotation(double degrees) {
    if (!std::isfinite(degrees)) throw std::invalid_argument("a rotation must be a finite number of degrees");
    // Brings the angle into one turn: -90 gives -90 from fmod, then 270, stored as 16200000.
    double d = std::fmod(degrees, 360.0);
    if (d < 0) d += 360.0;
    long long rot = std::llround(d * 60000.0);
    // Rounding can reach a full turn: 359.999999 degrees rounds to 21600000, which is the same as
    // no rotation and must become 0.
    if (rot >= 21600000) rot -= 21600000;
    pugi::xml_node xfrm = get_or_insert(sp_pr(), "a:xfrm");
    // No rotation is expressed by leaving the attribute out, which rotation() reads as 0.
    if (rot == 0) {
        xfrm.remove_attribute("rot");
        return;
    }
    set_attr(xfrm, "rot", rot);
}

double Shape::rotation() const {
    return node_.child("p:spPr").child("a:xfrm").attribute("rot").as_llong() / 60000.0;
}

void Shape::set_fill(Rgb color) { set_solid_fill(sp_pr(), color); }
void Shape::set_fill(Rgb color, double opacity) {
    set_fill(color);
    if (!std::isfinite(opacity)) throw std::invalid_argument("an opacity must be a finite number");
    // Opacity is held to 0 to 1 and stored in 100000ths: 0.5 gives 50000, 1.7 gives 100000.
    const long long alpha = std::llround(std::clamp(opacity, 0.0, 1.0) * 100000.0);
    // Needs the a:solidFill with its a:srgbClr that set_fill(color) has just put there, so the
    // colour has to be set first.
    insert_in_schema_order(sp_pr().child("a:solidFill").child("a:srgbClr"), "a:alpha").append_attribute("val") = alpha;
}

void Shape::set_no_fill() { replace_fill(sp_pr(), "a:noFill"); }

// Without a width only the colour changes, and a width already on the line is kept.
void Shape::set_line(Rgb color, std::optional<Emu> width) {
    pugi::xml_node ln = get_or_insert(sp_pr(), "a:ln");
    set_solid_fill(ln, color);
    if (width) set_line_width(*width);
}

void Shape::set_line_width(Emu width) {
    Emu w = clamp_extent(width);
    if (w > kMaxLineWidth) w = kMaxLineWidth;
    set_attr(get_or_insert(sp_pr(), "a:ln"), "w", static_cast<long long>(w));
}

void Shape::set_no_line() { replace_fill(get_or_insert(sp_pr(), "a:ln"), "a:noFill"); }

void Shape::set_dash(DashStyle dash) {
    pugi::xml_node ln = get_or_insert(sp_pr(), "a:ln");
    // A line has either a custom or a preset dash, so a custom one must go before the preset is
    // set.
    remove_children(ln, "a:custDash");
    get_or_insert(ln, "a:prstDash");
    set_attr(ln.child("a:prstDash"), "val", dash_value(dash));
}

// Only the type of each end is set; a width or length already on an end element stays.
// set_tail_end instead builds the tail afresh, giving it the same size for width and length.
void Shape::set_line_ends(LineEnd head, LineEnd tail) {
    pugi::xml_node ln = get_or_insert(sp_pr(), "a:ln");
    set_attr(get_or_insert(ln, "a:headEnd"), "type", line_end_value(head));
    set_attr(get_or_insert(ln, "a:tailEnd"), "type", line_end_value(tail));
}

void Shape::set_tail_end(LineEnd kind, LineEndSize size) {
    pugi::xml_node ln = get_or_insert(sp_pr(), "a:ln");
    remove_children(ln, "a:tailEnd");
    pugi::xml_node tail = insert_in_schema_order(ln, "a:tailEnd");
    tail.append_attribute("type") = line_end_value(kind);
    tail.append_attribute("w") = line_end_size_value(size);
    tail.append_attribute("len") = line_end_size_value(size);
}

void Shape::set_no_effects() {
    pugi::xml_node properties = sp_pr();
    remove_children(properties, "a:effectLst");
    // The empty list is written on purpose: it says the shape has no effects, while leaving it out
    // would let effects from the theme style show.
    insert_in_schema_order(properties, "a:effectLst");
}

bool Shape::has_text_frame() const { return std::string_view(node_.name()) == "p:sp"; }

// Makes the text body on first use, so asking for the frame can change the slide. The three
// children go in by schema order, and the empty a:p is there because a body needs at least one
// paragraph.
TextFrame Shape::text_frame() const {
    if (!has_text_frame()) throw std::logic_error("a connector holds no text");
    pugi::xml_node body = node_.child("p:txBody");
    if (!body) {
        body = insert_in_schema_order(node_, "p:txBody");
        add(body, "a:bodyPr");
        add(body, "a:lstStyle");
        add(body, "a:p");
    }
    return TextFrame(body);
}

void Shape::move_to_back() {
    pugi::xml_node tree = node_.parent();
    pugi::xml_node group_props = tree.child("p:grpSpPr");
    // Shapes are painted in document order, so the first place after the group's own properties is
    // the back. Those properties must stay ahead of the shapes, hence moving after them and not to
    // the very start. Without them nothing moves.
    if (group_props && group_props != node_) tree.insert_move_after(node_, group_props);
}

}  // namespace velvane::ooxml
