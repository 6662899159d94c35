#include "ooxml/presentation.h"

#include "ooxml/drawingml.h"
#include "ooxml/error.h"
#include "ooxml/package.h"
#include "ooxml/presentation_template.h"
#include "ooxml/work_pool.h"
#include "ooxml/xml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace velvane::ooxml {

namespace {

constexpr std::string_view kPresentationPart = "ppt/presentation.xml";
constexpr std::string_view kMasterPart = "ppt/slideMasters/slideMaster1.xml";
constexpr std::string_view kThemePart = "ppt/theme/theme1.xml";

constexpr std::string_view kCtPresentation =
    "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml";
constexpr std::string_view kCtSlide = "application/vnd.openxmlformats-officedocument.presentationml.slide+xml";
constexpr std::string_view kCtLayout = "application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml";
constexpr std::string_view kCtMaster = "application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml";
constexpr std::string_view kCtTheme = "application/vnd.openxmlformats-officedocument.theme+xml";
constexpr std::string_view kCtPresProps = "application/vnd.openxmlformats-officedocument.presentationml.presProps+xml";
constexpr std::string_view kCtViewProps = "application/vnd.openxmlformats-officedocument.presentationml.viewProps+xml";
constexpr std::string_view kCtTableStyles =
    "application/vnd.openxmlformats-officedocument.presentationml.tableStyles+xml";
constexpr std::string_view kCtCore = "application/vnd.openxmlformats-package.core-properties+xml";
constexpr std::string_view kCtApp = "application/vnd.openxmlformats-officedocument.extended-properties+xml";

constexpr std::string_view kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

std::string rel_type(std::string_view name) { return std::string(kRelBase) + std::string(name); }

struct RelEntry {
    std::string id, type, target;
    bool external = false;
};

std::string relationships_part(const std::vector<RelEntry>& rels) {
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

pugi::xml_node add(pugi::xml_node parent, const char* name) { return parent.append_child(name); }

template <typename T>
void set_attr(pugi::xml_node node, const char* name, T value) {
    pugi::xml_attribute a = node.attribute(name);
    if (!a) a = node.append_attribute(name);
    a = value;
}

void set_attr_text(pugi::xml_node node, const char* name, std::string_view value) {
    set_attr(node, name, xml_safe_text(value).c_str());
}

std::string w3c_time(std::chrono::system_clock::time_point t) {
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
#ifdef _WIN32
    gmtime_s(&tm, &tt);
#else
    gmtime_r(&tt, &tm);
#endif
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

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
    return "solid";
}

const char* line_end_size_value(LineEndSize size) {
    switch (size) {
        case LineEndSize::Small: return "sm";
        case LineEndSize::Medium: return "med";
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
    return "none";
}

// Line widths DrawingML accepts: 0 to 1584 pt.
constexpr Emu kMaxLineWidth = 20116800;

void write_box(pugi::xml_node xfrm, Emu left, Emu top, Emu width, Emu height) {
    pugi::xml_node off = get_or_insert(xfrm, "a:off");
    set_attr(off, "x", static_cast<long long>(clamp_coordinate(left)));
    set_attr(off, "y", static_cast<long long>(clamp_coordinate(top)));
    pugi::xml_node ext = get_or_insert(xfrm, "a:ext");
    set_attr(ext, "cx", static_cast<long long>(clamp_extent(width)));
    set_attr(ext, "cy", static_cast<long long>(clamp_extent(height)));
}

}  // namespace

// ---------------------------------------------------------------------------------- TextRun

std::string TextRun::text() const { return node_.child("a:t").text().get(); }

void TextRun::set_text(std::string_view text) {
    pugi::xml_node t = get_or_insert(node_, "a:t");
    t.text().set(xml_safe_text(text).c_str());
}

void TextRun::set_font(std::string_view typeface) {
    set_attr_text(get_or_insert(get_or_insert(node_, "a:rPr"), "a:latin"), "typeface", typeface);
}

void TextRun::set_size(double points) {
    if (!std::isfinite(points)) throw std::invalid_argument("a font size must be a finite number of points");
    long long hundredths = std::llround(points * 100.0);
    if (hundredths < 100) hundredths = 100;
    if (hundredths > 400000) hundredths = 400000;
    set_attr(get_or_insert(node_, "a:rPr"), "sz", hundredths);
}

std::optional<double> TextRun::size() const {
    pugi::xml_attribute sz = node_.child("a:rPr").attribute("sz");
    if (!sz) return std::nullopt;
    return sz.as_double() / 100.0;
}

void TextRun::set_bold(bool bold) { set_attr(get_or_insert(node_, "a:rPr"), "b", bold ? "1" : "0"); }

void TextRun::set_italic(bool italic) { set_attr(get_or_insert(node_, "a:rPr"), "i", italic ? "1" : "0"); }

void TextRun::set_color(Rgb color) { set_solid_fill(get_or_insert(node_, "a:rPr"), color); }

// ---------------------------------------------------------------------------- Paragraph

TextRun Paragraph::add_run(std::string_view text) {
    pugi::xml_node r = insert_in_schema_order(node_, "a:r");
    add(r, "a:rPr").append_attribute("lang") = "en-US";
    TextRun run(r);
    run.set_text(text);
    return run;
}

std::vector<TextRun> Paragraph::runs() const {
    std::vector<TextRun> out;
    for (pugi::xml_node r : node_.children("a:r")) out.emplace_back(r);
    return out;
}

std::string Paragraph::text() const {
    std::string out;
    for (pugi::xml_node n : node_.children()) {
        const std::string_view name = n.name();
        if (name == "a:r" || name == "a:fld") out += n.child("a:t").text().get();
        else if (name == "a:br") out += '\v';
    }
    return out;
}

void Paragraph::set_alignment(TextAlign align) {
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

void TextFrame::set_text(std::string_view text) {
    remove_children(node_, "a:p");
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find_first_of("\r\n", start);
        const std::string_view line = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        Paragraph p = add_paragraph();
        if (!line.empty()) p.add_run(line);
        if (end == std::string_view::npos) break;
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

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
    for (const char* name : {"a:noAutofit", "a:normAutofit", "a:spAutoFit"}) remove_children(body, name);
    static constexpr const char* kValues[] = {"a:noAutofit", "a:spAutoFit", "a:normAutofit"};
    insert_in_schema_order(body, kValues[static_cast<int>(fit)]);
}

void TextFrame::set_rotation(double degrees) {
    if (!std::isfinite(degrees) || std::fabs(degrees) > 36000.0) {
        throw std::invalid_argument("a text rotation must be a finite number of degrees");
    }
    set_attr(get_or_insert(node_, "a:bodyPr"), "rot", std::llround(degrees * 60000.0));
}

// -------------------------------------------------------------------------------- Shape

namespace {
pugi::xml_node non_visual(pugi::xml_node shape) {
    for (pugi::xml_node n : shape.children()) {
        const std::string_view name = n.name();
        if (name.size() > 4 && name.substr(0, 4) == "p:nv") return n;
    }
    return {};
}
}  // namespace

Emu pt(double points) {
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

pugi::xml_node Shape::sp_pr() const { return get_or_insert(node_, "p:spPr"); }

Emu Shape::left() const { return node_.child("p:spPr").child("a:xfrm").child("a:off").attribute("x").as_llong(); }
Emu Shape::top() const { return node_.child("p:spPr").child("a:xfrm").child("a:off").attribute("y").as_llong(); }
Emu Shape::width() const { return node_.child("p:spPr").child("a:xfrm").child("a:ext").attribute("cx").as_llong(); }
Emu Shape::height() const { return node_.child("p:spPr").child("a:xfrm").child("a:ext").attribute("cy").as_llong(); }

void Shape::set_position(Emu left, Emu top) {
    pugi::xml_node xfrm = get_or_insert(sp_pr(), "a:xfrm");
    write_box(xfrm, left, top, width(), height());
}

void Shape::set_size(Emu width, Emu height) {
    pugi::xml_node xfrm = get_or_insert(sp_pr(), "a:xfrm");
    write_box(xfrm, left(), top(), width, height);
}

void Shape::set_rotation(double degrees) {
    if (!std::isfinite(degrees)) throw std::invalid_argument("a rotation must be a finite number of degrees");
    double d = std::fmod(degrees, 360.0);
    if (d < 0) d += 360.0;
    long long rot = std::llround(d * 60000.0);
    if (rot >= 21600000) rot -= 21600000;
    pugi::xml_node xfrm = get_or_insert(sp_pr(), "a:xfrm");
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
    const long long alpha = std::llround(std::clamp(opacity, 0.0, 1.0) * 100000.0);
    insert_in_schema_order(sp_pr().child("a:solidFill").child("a:srgbClr"), "a:alpha").append_attribute("val") = alpha;
}

void Shape::set_no_fill() { replace_fill(sp_pr(), "a:noFill"); }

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
    remove_children(ln, "a:custDash");
    get_or_insert(ln, "a:prstDash");
    set_attr(ln.child("a:prstDash"), "val", dash_value(dash));
}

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
    insert_in_schema_order(properties, "a:effectLst");
}

bool Shape::has_text_frame() const { return std::string_view(node_.name()) == "p:sp"; }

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
    if (group_props && group_props != node_) tree.insert_move_after(node_, group_props);
}

// -------------------------------------------------------------------------------- Slide

Slide::Slide(std::string part_name, std::uint32_t slide_id) : part_name_(std::move(part_name)), slide_id_(slide_id) {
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

// Where shapes go on top: before the shape tree's extensions, or at its end (empty).
pugi::xml_node top_of(pugi::xml_node tree) {
    const pugi::xml_node last = tree.last_child();
    return last && std::string_view(last.name()) == "p:extLst" ? last : pugi::xml_node();
}

}  // namespace

pugi::xml_node Slide::append_shape(pugi::xml_node prototype) {
    copy_text_.reset();  // copied from here afresh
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

namespace {

// The length of the " <id - 1>" that ends the name of a shape as new shapes are named;
// 0 for a name set by hand.
std::size_t default_name_number_length(pugi::xml_node props) {
    const std::string_view name = props.attribute("name").value();
    const std::string number = " " + std::to_string(props.attribute("id").as_uint() - 1);
    return name.size() > number.size() && name.ends_with(number) ? number.size() : 0;
}

}  // namespace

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

// Shapes as text to be copied: literal XML broken where a copy's own id, the number of
// its name, a hyperlink's relationship or the corner of its box goes.
struct Slide::CopyText {
    enum class Slot { id, name_number, rel, left, top };
    struct Piece {
        std::string text;  // written before the slot
        Slot slot;
        std::uint32_t shape;  // which shape of the copies
    };
    std::vector<Piece> pieces;
    std::string tail;
    std::uint32_t shapes = 0;
    std::vector<Rel> rels;  // each rel slot's relationship in the source, in order
    // The copies as slides write them, deflated once for every slide that holds them
    // from the same first id with the same link relationships, by the first such slide
    // written.
    struct Deflated {
        std::mutex mutex;  // held while the piece is made
        std::shared_ptr<const DeflatedPiece> piece;
    };
    mutable std::mutex deflated_mutex;
    mutable std::map<std::pair<std::uint32_t, std::vector<std::string>>, std::shared_ptr<Deflated>> deflated;
    // The length of the text, slots aside.
    std::size_t text_size() const {
        std::size_t size = tail.size();
        for (const Piece& piece : pieces) size += piece.text.size();
        return size;
    }
};

namespace {

// What a placeholder of a slide's copies serialises to: this, its index in the slide's
// copies, and "?>". No content writes it: a "<" of a text or an attribute is always
// escaped.
constexpr std::string_view kCopiesMark = "<?velvane-copies ";
constexpr std::string_view kCopiesMarkEnd = "?>";
constexpr const char* kCopiesMarkName = "velvane-copies";

// The position just past `="` of the attribute `name` in the start tag at `tag`, and
// the end of its value; npos when the tag has no such attribute. A serialised value
// holds no raw quote, so the tag is read attribute by attribute.
std::pair<std::size_t, std::size_t> attribute_value(std::string_view text, std::size_t tag, std::string_view name) {
    std::size_t at = text.find_first_of(" />", tag + 1);
    while (at != std::string_view::npos && text[at] == ' ') {
        const std::size_t eq = text.find("=\"", at);
        const std::size_t value = eq + 2;
        const std::size_t value_end = text.find('"', value);
        if (eq == std::string_view::npos || value_end == std::string_view::npos) break;
        if (text.substr(at + 1, eq - at - 1) == name) return {value, value_end};
        at = value_end + 1;
    }
    return {std::string_view::npos, std::string_view::npos};
}

}  // namespace

void Slide::append_copy_text(CopyText& made, std::string& pending, pugi::xml_node from, bool with_place) const {
    const std::uint32_t index = made.shapes++;
    std::string shape_text;
    StringWriter writer(shape_text);
    from.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    const std::string_view text = shape_text;
    struct Cut {
        std::size_t from, to;
        CopyText::Slot slot;
        const Rel* rel;
    };
    std::vector<Cut> cuts;
    const pugi::xml_node props = non_visual(from).child("p:cNvPr");
    const std::size_t tag = props ? text.find("<p:cNvPr") : std::string_view::npos;
    if (tag != std::string_view::npos) {
        const auto [id_from, id_to] = attribute_value(text, tag, "id");
        if (id_from != std::string_view::npos) {
            cuts.push_back({id_from, id_to, CopyText::Slot::id, nullptr});
            // A name as new shapes get it, "<kind> <id - 1>", is numbered afresh.
            const auto [name_from, name_to] = attribute_value(text, tag, "name");
            const std::size_t number = default_name_number_length(props);
            if (name_from != std::string_view::npos && number > 0) {
                cuts.push_back({name_to - (number - 1), name_to, CopyText::Slot::name_number, nullptr});
            }
        }
        if (pugi::xml_attribute rid = props.child("a:hlinkClick").attribute("r:id")) {
            const auto rel =
                std::find_if(rels_.begin(), rels_.end(), [&](const Rel& r) { return r.id == rid.value(); });
            const std::size_t link = text.find("<a:hlinkClick", tag);
            if (rel != rels_.end() && link != std::string_view::npos) {
                const auto [rid_from, rid_to] = attribute_value(text, link, "r:id");
                if (rid_from != std::string_view::npos) {
                    cuts.push_back({rid_from, rid_to, CopyText::Slot::rel, &*rel});
                }
            }
        }
    }
    if (with_place) {
        // The box's corner: the first a:off of the shape's own properties.
        constexpr auto npos = std::string_view::npos;
        const std::size_t props_at = text.find("<p:spPr");
        const std::size_t off = props_at == npos ? npos : text.find("<a:off ", props_at);
        const auto [x_from, x_to] = off == npos ? std::pair{npos, npos} : attribute_value(text, off, "x");
        const auto [y_from, y_to] = off == npos ? std::pair{npos, npos} : attribute_value(text, off, "y");
        if (x_from == npos || y_from == npos) throw std::logic_error("a shape copied to places has no box");
        cuts.push_back({x_from, x_to, CopyText::Slot::left, nullptr});
        cuts.push_back({y_from, y_to, CopyText::Slot::top, nullptr});
    }
    std::sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) { return a.from < b.from; });
    std::size_t done = 0;
    for (const Cut& cut : cuts) {
        pending.append(text.substr(done, cut.from - done));
        made.pieces.push_back({std::move(pending), cut.slot, index});
        pending.clear();
        if (cut.slot == CopyText::Slot::rel) made.rels.push_back(*cut.rel);
        done = cut.to;
    }
    pending.append(text.substr(done));
}

void Slide::add_copies(std::shared_ptr<const CopyText> text, std::size_t count, std::vector<Place> places,
                       pugi::xml_node after) {
    Copies copies{std::move(text), next_shape_id_, {}, std::move(places)};
    for (const Rel& rel : copies.text->rels)
        copies.rel_ids.push_back(get_or_add_relationship(rel.type, rel.target, rel.external));
    // Copies of a slide this large are deflated once for all the slides holding them.
    constexpr std::size_t kDeflatedOnce = 64 * 1024;
    if (copies.places.empty() && copies.text->text_size() >= kDeflatedOnce) share_deflated(copies);
    next_shape_id_ += static_cast<std::uint32_t>(count);
    copied_shapes_ += count;
    copy_text_.reset();  // copied from here afresh
    const pugi::xml_node top = top_of(tree_);
    pugi::xml_node mark = after ? tree_.insert_child_after(pugi::node_pi, after)
                          : top ? tree_.insert_child_before(pugi::node_pi, top)
                                : tree_.append_child(pugi::node_pi);
    mark.set_name(kCopiesMarkName);
    mark.set_value(std::to_string(copies_.size()).c_str());
    copies_.push_back(std::move(copies));
}

void Slide::add_copies_of(const Slide& source) {
    if (!source.copies_.empty()) throw std::logic_error("a slide holding copies cannot be copied");
    std::shared_ptr<const CopyText> text;
    {
        const std::lock_guard lock(source.copy_text_mutex_);
        if (!source.copy_text_) {
            auto made = std::make_shared<CopyText>();
            std::string pending;
            for (pugi::xml_node from : source.tree_.children()) {
                const std::string_view kind = from.name();
                if (kind == "p:sp" || kind == "p:cxnSp") source.append_copy_text(*made, pending, from, false);
            }
            made->tail = std::move(pending);
            source.copy_text_ = std::move(made);
        }
        text = source.copy_text_;
    }
    const std::size_t count = text->shapes;
    add_copies(std::move(text), count, {}, {});
}

void Slide::add_copies_at_back(const Shape& model, std::span<const Place> places) {
    if (model.element().root() != doc_) throw std::logic_error("a shape is copied to places on its own slide only");
    if (places.empty()) return;
    auto made = std::make_shared<CopyText>();
    std::string pending;
    append_copy_text(*made, pending, model.element(), true);
    made->tail = std::move(pending);
    add_copies(std::move(made), places.size(), {places.begin(), places.end()}, tree_.child("p:grpSpPr"));
}

namespace {

// Serialises straight into the deflater: the slide's XML is never held whole.
class DeflatingWriter : public pugi::xml_writer {
public:
    explicit DeflatingWriter(PartDeflater& deflater) : deflater_(deflater) {}
    void write(const void* data, std::size_t size) override {
        deflater_.add(std::string_view(static_cast<const char*>(data), size));
    }

private:
    PartDeflater& deflater_;
};

// Passes a slide's XML on, with its copies written where their placeholders stand;
// gathers what it writes into large pieces.
class CopiesWriter : public pugi::xml_writer {
public:
    // `write_copies` appends a placeholder's copies to the text, or gives them deflated
    // when the writer has a deflater (`out` feeding it).
    using WriteCopies = std::function<std::shared_ptr<const DeflatedPiece>(std::size_t, std::string&)>;
    CopiesWriter(pugi::xml_writer& out, PartDeflater* deflater, WriteCopies write_copies)
        : out_(out), deflater_(deflater), write_copies_(std::move(write_copies)) {}

    void write(const void* data, std::size_t size) override {
        const std::string_view in(static_cast<const char*>(data), size);
        if (carry_.empty()) return take(in);
        std::string joined = std::move(carry_);
        carry_.clear();
        joined.append(in);
        take(joined);
    }

    void finish() {
        buffer_.append(carry_);
        carry_.clear();
        flush();
    }

private:
    void take(std::string_view in) {
        for (std::size_t at; (at = in.find(kCopiesMark)) != std::string_view::npos;) {
            const std::size_t end = in.find(kCopiesMarkEnd, at + kCopiesMark.size());
            if (end == std::string_view::npos) {  // the rest of the placeholder follows
                buffer_.append(in.substr(0, at));
                carry_.assign(in.substr(at));
                return;
            }
            buffer_.append(in.substr(0, at));
            std::size_t which = 0;
            const std::string_view index = in.substr(at + kCopiesMark.size(), end - at - kCopiesMark.size());
            std::from_chars(index.data(), index.data() + index.size(), which);
            if (const auto piece = write_copies_(which, buffer_)) {
                flush();
                deflater_->add_deflated(*piece);
            }
            in.remove_prefix(end + kCopiesMarkEnd.size());
            if (buffer_.size() >= kPiece) flush();
        }
        // An end that may begin a placeholder waits for what follows.
        std::size_t keep = std::min(in.size(), kCopiesMark.size() - 1);
        while (keep > 0 && !kCopiesMark.starts_with(in.substr(in.size() - keep))) --keep;
        buffer_.append(in.substr(0, in.size() - keep));
        carry_.assign(in.substr(in.size() - keep));
        if (buffer_.size() >= kPiece) flush();
    }

    void flush() {
        if (!buffer_.empty()) out_.write(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

    static constexpr std::size_t kPiece = 256 * 1024;
    pugi::xml_writer& out_;
    PartDeflater* deflater_;
    WriteCopies write_copies_;
    std::string carry_;
    std::string buffer_;
};

template <typename Number>
void append_number(std::string& out, Number n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

}  // namespace

void Slide::write_copies(const Copies& copies, std::string& to) {
    // Copies of one shape to places lie in reverse, the last furthest back.
    const std::size_t rounds = copies.places.empty() ? 1 : copies.places.size();
    for (std::size_t round = rounds; round-- > 0;) {
        const std::uint32_t first_id = copies.first_id + static_cast<std::uint32_t>(round);
        std::size_t rel = 0;
        for (const CopyText::Piece& piece : copies.text->pieces) {
            to.append(piece.text);
            switch (piece.slot) {
                case CopyText::Slot::id: append_number(to, first_id + piece.shape); break;
                case CopyText::Slot::name_number: append_number(to, first_id + piece.shape - 1); break;
                case CopyText::Slot::rel: to.append(copies.rel_ids.at(rel++)); break;
                case CopyText::Slot::left:
                    append_number(to, static_cast<long long>(clamp_coordinate(copies.places[round].left)));
                    break;
                case CopyText::Slot::top:
                    append_number(to, static_cast<long long>(clamp_coordinate(copies.places[round].top)));
                    break;
            }
        }
        to.append(copies.text->tail);
    }
}

void Slide::share_deflated(const Copies& copies) {
    const CopyText& text = *copies.text;
    const std::lock_guard lock(text.deflated_mutex);
    std::shared_ptr<CopyText::Deflated>& entry = text.deflated[{copies.first_id, copies.rel_ids}];
    if (!entry) entry = std::make_shared<CopyText::Deflated>();
}

std::shared_ptr<const DeflatedPiece> Slide::deflated_copies(const Copies& copies) {
    std::shared_ptr<CopyText::Deflated> entry;
    {
        const std::lock_guard lock(copies.text->deflated_mutex);
        const auto found = copies.text->deflated.find({copies.first_id, copies.rel_ids});
        if (found == copies.text->deflated.end()) return nullptr;
        entry = found->second;
    }
    const std::lock_guard lock(entry->mutex);
    if (!entry->piece) {
        std::string written;
        write_copies(copies, written);
        entry->piece = std::make_shared<const DeflatedPiece>(deflate_piece(written));
    }
    return entry->piece;
}

void Slide::write_to(pugi::xml_writer& out, PartDeflater* deflater) const {
    if (copies_.empty()) return serialize_xml(doc_, out);
    CopiesWriter writer(out, deflater, [&](std::size_t which, std::string& to) -> std::shared_ptr<const DeflatedPiece> {
        const Copies& copies = copies_.at(which);
        if (deflater) {
            if (auto piece = deflated_copies(copies)) return piece;
        }
        write_copies(copies, to);
        return nullptr;
    });
    serialize_xml(doc_, writer);
    writer.finish();
}

void Slide::write_xml(pugi::xml_writer& out) const { write_to(out, nullptr); }

void Slide::write_xml(PartDeflater& out) const {
    DeflatingWriter writer(out);
    write_to(writer, &out);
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
    return count + copied_shapes_;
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

// ------------------------------------------------------------------------- Presentation

namespace {

// A finished slide's parts: the slide deflated, its relationships as they stand.
struct WrittenSlide {
    std::shared_ptr<const DeflatedPart> xml;
    std::shared_ptr<const DeflatedPart> rels;
};

WrittenSlide write_slide(const Slide& slide) {
    PartDeflater deflater;
    slide.write_xml(deflater);
    return {std::make_shared<const DeflatedPart>(deflater.finish()),
            std::make_shared<const DeflatedPart>(deflate_part(slide.relationships_xml()))};
}

}  // namespace

struct Presentation::SlideRecord {
    std::string part_name;
    std::uint32_t slide_id = 0;
    std::unique_ptr<Slide> slide;              // until finished
    std::shared_future<WrittenSlide> written;  // once finished
};

Presentation::Presentation() {
    const auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    core_.creator = "Velvane";
    core_.last_modified_by = "Velvane";
    core_.created = now;
    core_.modified = now;
}

Presentation::~Presentation() = default;
Presentation::Presentation(Presentation&&) noexcept = default;
Presentation& Presentation::operator=(Presentation&&) noexcept = default;

void Presentation::set_slide_size(Emu width, Emu height) {
    // PresentationML allows 1 to 51206400 EMU (56 in) on each side.
    auto fit = [](Emu v) { return v < 914400 ? Emu{914400} : v > 51206400 ? Emu{51206400} : v; };
    slide_width_ = fit(width);
    slide_height_ = fit(height);
}

Slide& Presentation::add_slide() { return add_slide(std::make_unique<Slide>("", 0)); }

Presentation::SlideRecord& Presentation::next_record() {
    const std::size_t n = slides_.size() + 1;
    auto record = std::make_unique<SlideRecord>();
    record->part_name = "ppt/slides/slide" + std::to_string(n) + ".xml";
    record->slide_id = static_cast<std::uint32_t>(255 + n);
    slides_.push_back(std::move(record));
    return *slides_.back();
}

Slide& Presentation::add_slide(std::unique_ptr<Slide> drawn) {
    SlideRecord& record = next_record();
    drawn->part_name_ = record.part_name;
    drawn->slide_id_ = record.slide_id;
    record.slide = std::move(drawn);
    return *record.slide;
}

FinishedSlide::FinishedSlide(std::unique_ptr<Slide> slide) {
    WrittenSlide written = write_slide(*slide);
    slide.reset();
    xml_ = std::move(written.xml);
    rels_ = std::move(written.rels);
}

void Presentation::add_slide(FinishedSlide written) {
    std::promise<WrittenSlide> done;
    done.set_value({std::move(written.xml_), std::move(written.rels_)});
    next_record().written = done.get_future().share();
}

WorkPool& Presentation::workers() {
    if (!workers_) workers_ = std::make_unique<WorkPool>();
    return *workers_;
}

Slide& Presentation::slide(std::size_t index) {
    SlideRecord& record = *slides_.at(index);
    if (!record.slide) throw std::logic_error("slide " + std::to_string(index + 1) + " is finished");
    return *record.slide;
}

void Presentation::finish_slides() {
    WorkPool& pool = workers();
    const std::size_t most_at_once = std::max<std::size_t>(2, pool.size());
    for (; finished_ < slides_.size(); ++finished_) {
        while (finished_ - waited_ >= most_at_once) slides_[waited_++]->written.wait();
        SlideRecord& record = *slides_[finished_];
        if (!record.slide) continue;  // written apart
        // The task drops the slide as it ends: its state, and the task in it, live on
        // with the future.
        record.written = pool.submit([slide = std::shared_ptr<const Slide>(std::move(record.slide))]() mutable {
                                 const std::shared_ptr<const Slide> own = std::move(slide);
                                 return write_slide(*own);
                             }).share();
    }
}

Package Presentation::package() const {
    Package pkg;
    pkg.set_display_name("presentation.pptx");
    pkg.set_default_content_type("rels", "application/vnd.openxmlformats-package.relationships+xml");
    pkg.set_default_content_type("xml", "application/xml");

    pkg.set_part("_rels/.rels", relationships_part({
                                    {"rId1", std::string(reltype::kOfficeDocument), std::string(kPresentationPart)},
                                    {"rId2", std::string(reltype::kCoreProperties), "docProps/core.xml"},
                                    {"rId3", std::string(reltype::kExtendedProperties), "docProps/app.xml"},
                                }));

    // presentation.xml and its relationships
    std::vector<RelEntry> pres_rels;
    pres_rels.push_back({"rId1", rel_type("slideMaster"), "slideMasters/slideMaster1.xml"});
    pugi::xml_document pres;
    pugi::xml_node root = pres.append_child("p:presentation");
    root.append_attribute("xmlns:a") = ns::kDrawingMain;
    root.append_attribute("xmlns:r") = ns::kRelationships;
    root.append_attribute("xmlns:p") = ns::kPresentationMain;
    root.append_attribute("saveSubsetFonts") = 1;
    pugi::xml_node master_id = add(add(root, "p:sldMasterIdLst"), "p:sldMasterId");
    master_id.append_attribute("id") = 2147483648u;
    master_id.append_attribute("r:id") = "rId1";
    if (!slides_.empty()) {
        pugi::xml_node list = add(root, "p:sldIdLst");
        for (const auto& slide : slides_) {
            const std::string rid = "rId" + std::to_string(pres_rels.size() + 1);
            pres_rels.push_back({rid, rel_type("slide"), slide->part_name.substr(4)});
            pugi::xml_node id = add(list, "p:sldId");
            id.append_attribute("id") = slide->slide_id;
            id.append_attribute("r:id") = rid.c_str();
        }
    }
    pugi::xml_node size = add(root, "p:sldSz");
    size.append_attribute("cx") = static_cast<long long>(slide_width_);
    size.append_attribute("cy") = static_cast<long long>(slide_height_);
    pugi::xml_node notes = add(root, "p:notesSz");
    notes.append_attribute("cx") = 6858000;
    notes.append_attribute("cy") = 9144000;
    for (auto [type, target] : {std::pair{"presProps", "presProps.xml"}, {"viewProps", "viewProps.xml"},
                                {"theme", "theme/theme1.xml"}, {"tableStyles", "tableStyles.xml"}}) {
        pres_rels.push_back({"rId" + std::to_string(pres_rels.size() + 1), rel_type(type), target});
    }
    pkg.set_part(kPresentationPart, serialize_xml(pres), kCtPresentation);
    pkg.set_part("ppt/_rels/presentation.xml.rels", relationships_part(pres_rels));

    // master, layouts, theme and the presentation-wide properties
    pkg.set_part(kMasterPart, std::string(deck_template::slide_master()), kCtMaster);
    std::vector<RelEntry> master_rels;
    for (int i = 1; i <= deck_template::kLayoutCount; ++i) {
        const std::string layout = "slideLayout" + std::to_string(i) + ".xml";
        master_rels.push_back({"rId" + std::to_string(i), rel_type("slideLayout"), "../slideLayouts/" + layout});
        pkg.set_part("ppt/slideLayouts/" + layout, std::string(deck_template::slide_layout(i)), kCtLayout);
        pkg.set_part("ppt/slideLayouts/_rels/" + layout + ".rels",
                     relationships_part({{"rId1", rel_type("slideMaster"), "../slideMasters/slideMaster1.xml"}}));
    }
    master_rels.push_back({"rId" + std::to_string(deck_template::kLayoutCount + 1), rel_type("theme"),
                           "../theme/theme1.xml"});
    pkg.set_part("ppt/slideMasters/_rels/slideMaster1.xml.rels", relationships_part(master_rels));
    pkg.set_part(kThemePart, std::string(deck_template::theme()), kCtTheme);
    pkg.set_part("ppt/presProps.xml", std::string(deck_template::presentation_properties()), kCtPresProps);
    pkg.set_part("ppt/viewProps.xml", std::string(deck_template::view_properties()), kCtViewProps);
    pkg.set_part("ppt/tableStyles.xml", std::string(deck_template::table_styles()), kCtTableStyles);

    for (const auto& record : slides_) {
        const std::string rels_name = Package::rels_part_name(record->part_name);
        if (record->slide) {
            std::string xml;
            StringWriter writer(xml);
            record->slide->write_xml(writer);
            pkg.set_part(record->part_name, std::move(xml), kCtSlide);
            pkg.set_part(rels_name, record->slide->relationships_xml());
        } else {
            const WrittenSlide& written = record->written.get();
            pkg.set_deflated_part(record->part_name, written.xml, kCtSlide);
            pkg.set_deflated_part(rels_name, written.rels);
        }
    }

    // document properties
    pugi::xml_document core;
    pugi::xml_node cp = core.append_child("cp:coreProperties");
    cp.append_attribute("xmlns:cp") = "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
    cp.append_attribute("xmlns:dc") = "http://purl.org/dc/elements/1.1/";
    cp.append_attribute("xmlns:dcterms") = "http://purl.org/dc/terms/";
    cp.append_attribute("xmlns:dcmitype") = "http://purl.org/dc/dcmitype/";
    cp.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    add(cp, "dc:title").text().set(xml_safe_text(core_.title).c_str());
    add(cp, "dc:creator").text().set(xml_safe_text(core_.creator).c_str());
    add(cp, "cp:lastModifiedBy").text().set(xml_safe_text(core_.last_modified_by).c_str());
    add(cp, "cp:revision").text().set("1");
    for (auto [name, when] : {std::pair{"dcterms:created", core_.created}, {"dcterms:modified", core_.modified}}) {
        pugi::xml_node n = add(cp, name);
        n.append_attribute("xsi:type") = "dcterms:W3CDTF";
        n.text().set(w3c_time(when).c_str());
    }
    pkg.set_part("docProps/core.xml", serialize_xml(core), kCtCore);

    pugi::xml_document app;
    pugi::xml_node props = app.append_child("Properties");
    props.append_attribute("xmlns") = "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
    props.append_attribute("xmlns:vt") = "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";
    add(props, "TotalTime").text().set("0");
    add(props, "Application").text().set("Velvane");
    add(props, "PresentationFormat").text().set("Custom");
    add(props, "Slides").text().set(static_cast<unsigned long long>(slides_.size()));
    add(props, "Notes").text().set("0");
    add(props, "HiddenSlides").text().set("0");
    add(props, "ScaleCrop").text().set("false");
    add(props, "LinksUpToDate").text().set("false");
    add(props, "SharedDoc").text().set("false");
    add(props, "HyperlinksChanged").text().set("false");
    pkg.set_part("docProps/app.xml", serialize_xml(app), kCtApp);
    return pkg;
}

std::string Presentation::to_bytes() const { return package().to_bytes(); }

void Presentation::save(const std::filesystem::path& file) const { package().save(file); }

}  // namespace velvane::ooxml
