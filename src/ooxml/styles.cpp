/*
 * Finds or adds cell formats in a workbook's style sheet and tells what number format a cell
 * format has. A requested change first goes through a cache keyed by text; on a miss, Impl::derive
 * copies the base record, gets ids for the number format, font, fill and border, and looks up the
 * finished record last, as it refers to those ids. Equal records are recognised by their printed
 * form and new ones go to the end of their list, so a record's position is its index. Impl::init
 * has to run before the other methods, since they rely on at least one cell format being there.
 */
#include "ooxml/styles.h"

#include "ooxml/cell_ref.h"
#include "ooxml/error.h"
#include "ooxml/number_format.h"
#include "ooxml/workbook_editor_impl.h"
#include "ooxml/xml.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <vector>

namespace velvane::ooxml {

namespace {

constexpr std::string_view kDefaultStyles =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
    R"(<dxfs count="0"/><tableStyles count="0"/></styleSheet>)";

// The schema fixes the order of these children, so a list added later has to go into its place
// rather than at the end.
const std::vector<std::string_view> kStyleSheetOrder = {
    "numFmts", "fonts", "fills", "borders", "cellStyleXfs", "cellXfs", "cellStyles",
    "dxfs", "tableStyles", "colors", "extLst"};
const std::vector<std::string_view> kXfOrder = {"alignment", "protection", "extLst"};

struct BuiltinFormat {
    int id;
    std::string_view code;
};
// Not every built-in id is listed: 12 is absent, so number_format_code gives "" for it unless the
// workbook defines that id.
constexpr BuiltinFormat kBuiltinFormats[] = {
    {0, "General"}, {1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"}, {9, "0%"}, {10, "0.00%"},
    {11, "0.00E+00"}, {14, "mm-dd-yy"}, {15, "d-mmm-yy"}, {16, "d-mmm"}, {17, "mmm-yy"}, {18, "h:mm AM/PM"},
    {19, "h:mm:ss AM/PM"}, {20, "h:mm"}, {21, "h:mm:ss"}, {22, "m/d/yy h:mm"}, {45, "mm:ss"}, {46, "[h]:mm:ss"},
    {47, "mmss.0"}, {49, "@"},
};

// Gives the shortest text that reads back as the same number, whatever the locale: 11.0 becomes
// "11" and 10.5 "10.5". A font size must print this way to match a record already in the sheet.
std::string format_number(double v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::to_string(v);
}

// True for empty text too; normalize_argb checks the length first.
bool is_hex(std::string_view s) {
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

// A missing attribute reads as 0, which as a numFmtId means General.
int int_attr(const pugi::xml_node& node, const char* name) { return node.attribute(name).as_int(0); }

}  // namespace

// Drops one leading '#', puts "FF" before six digits and raises the letters to upper case, so
// "#1a6080" becomes "FF1A6080". The single spelling lets equal colours print equally when records
// are compared.
std::string normalize_argb(std::string_view color) {
    if (!color.empty() && color.front() == '#') color.remove_prefix(1);
    if ((color.size() != 6 && color.size() != 8) || !is_hex(color)) {
        throw Error("\"" + std::string(color) + "\" is not a colour: six or eight hexadecimal digits expected");
    }
    std::string out = color.size() == 6 ? "FF" + std::string(color) : std::string(color);
    for (char& c : out) {
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// The node handles in root and xfs point into `doc` and hold only while it lives. Moving a
// StyleSheet moves just the pointer to this struct, so they stay good. xfs[i] has to remain the
// i-th element of cellXfs.
struct StyleSheet::Impl {
    std::unique_ptr<pugi::xml_document> doc;
    pugi::xml_node root;
    // Goes before the local name of every element created here, so that new records share the
    // root's namespace and print like the existing ones.
    std::string prefix;
    bool changed = false;
    // Records already present, by their printed form, for each list; built when first needed.
    std::unordered_map<std::string, std::unordered_map<std::string, int>> known;
    std::unordered_map<std::string, int> format_ids;  // code -> id, custom formats
    std::vector<pugi::xml_node> xfs;                   // cellXfs records by index
    std::unordered_map<std::string, int> style_cache;  // base index and CellStyle key -> index
    // The number kind of each record once asked for; a new custom format clears it, as
    // a record may name that format's id before it is defined.
    std::vector<std::optional<NumberKind>> kinds;

    void init() {
        root = doc->document_element();
        if (local_name(root) != "styleSheet") throw Error("xl/styles.xml: not a style sheet");
        prefix = name_prefix(root);
        for (pugi::xml_node x : list("cellXfs").children()) {
            // Comments and other non-element nodes don't count towards a record's index.
            if (x.type() == pugi::node_element) xfs.push_back(x);
        }
        if (xfs.empty()) {
            // A workbook without cell formats still has the default one.
            pugi::xml_node x = list("cellXfs").append_child((prefix + "xf").c_str());
            for (const char* a : {"numFmtId", "fontId", "fillId", "borderId", "xfId"}) x.append_attribute(a) = 0;
            xfs.push_back(x);
        }
        // The numFmts element may be absent; the loop then has nothing to visit.
        for (pugi::xml_node f : child_named(root, "numFmts").children()) {
            const std::string code = f.attribute("formatCode").value();
            // emplace keeps the first id of a code that is defined twice, and format_id hands out
            // that one.
            format_ids.emplace(code, int_attr(f, "numFmtId"));
        }
    }

    pugi::xml_node list(std::string_view name) { return child_in_order(root, name, kStyleSheetOrder); }

    // Scans the list on the first request only; intern adds later records to the map itself.
    std::unordered_map<std::string, int>& index_of(const std::string& list_name) {
        auto [it, inserted] = known.try_emplace(list_name);
        if (inserted) {
            int i = 0;
            for (pugi::xml_node c : list(list_name).children()) {
                if (c.type() != pugi::node_element) continue;
                // Of equal records the first index is kept, yet i still advances for the others:
                // records A, A, B give A 0 and B 2.
                it->second.try_emplace(node_text(c), i++);
            }
        }
        return it->second;
    }

    // The index of a record equal to `record` in the list, appending a copy when new.
    int intern(const std::string& list_name, const pugi::xml_node& record) {
        // Fetched before the copy is appended, so that a first scan sees only the records already
        // there.
        auto& index = index_of(list_name);
        // Equality is that of the printed text: the same attributes in another order make a
        // different record.
        const std::string key = node_text(record);
        if (auto it = index.find(key); it != index.end()) return it->second;
        pugi::xml_node parent = list(list_name);
        pugi::xml_node added = parent.append_copy(record);
        int count = 0;
        // Counts the elements afresh, the new one included, rather than trusting the count
        // attribute. With one font present the count becomes 2 and the new id 1.
        for (pugi::xml_node c : parent.children()) count += c.type() == pugi::node_element;
        if (parent.attribute("count")) parent.attribute("count") = count;
        else parent.append_attribute("count") = count;
        const int id = count - 1;
        index.emplace(key, id);
        // Keeps the copy that lives in `doc`, not `record`, whose temporary document goes away
        // with the caller.
        if (list_name == "cellXfs") xfs.push_back(added);
        changed = true;
        return id;
    }

    // Starts a record in a temporary document, so that the sheet is touched only if intern finds
    // no equal one.
    pugi::xml_node scratch(pugi::xml_document& tmp, const char* local) {
        return tmp.append_child((prefix + local).c_str());
    }
    void color(pugi::xml_node parent, const char* local, const std::string& argb) {
        parent.append_child((prefix + local).c_str()).append_attribute("rgb") = normalize_argb(argb).c_str();
    }

    // The order of the children is part of the printed form that intern compares. On the default
    // sheet a default Font prints just like the font already there and gets id 0.
    int font_id(const Font& f) {
        pugi::xml_document tmp;
        pugi::xml_node n = scratch(tmp, "font");
        if (f.bold) n.append_child((prefix + "b").c_str());
        if (f.italic) n.append_child((prefix + "i").c_str());
        n.append_child((prefix + "sz").c_str()).append_attribute("val") = format_number(f.size).c_str();
        if (!f.color.empty()) color(n, "color", f.color);
        n.append_child((prefix + "name").c_str()).append_attribute("val") = xml_safe_text(f.name).c_str();
        n.append_child((prefix + "family").c_str()).append_attribute("val") = 2;
        return intern("fonts", n);
    }

    // A colour is required: an empty one makes normalize_argb throw. On the default sheet, which
    // has two fills, the first new one gets id 2.
    int fill_id(const Fill& f) {
        pugi::xml_document tmp;
        pugi::xml_node p = scratch(tmp, "fill").append_child((prefix + "patternFill").c_str());
        p.append_attribute("patternType") = "solid";
        color(p, "fgColor", f.color);
        p.append_child((prefix + "bgColor").c_str()).append_attribute("indexed") = 64;
        // `p` is the patternFill; the record to store is the fill around it.
        return intern("fills", p.parent());
    }

    int border_id(const Border& b) {
        pugi::xml_document tmp;
        pugi::xml_node n = scratch(tmp, "border");
        for (const char* side : {"left", "right", "top", "bottom"}) {
            pugi::xml_node s = n.append_child((prefix + side).c_str());
            s.append_attribute("style") = "thin";
            // Unlike a fill, a border may leave its colour out.
            if (!b.color.empty()) color(s, "color", b.color);
        }
        n.append_child((prefix + "diagonal").c_str());
        return intern("borders", n);
    }

    // The match is on the exact code. "0.00" gives the built-in id 2 and adds nothing to the
    // sheet; an unknown code is appended to numFmts.
    int format_id(const std::string& code) {
        for (const auto& b : kBuiltinFormats) {
            if (b.code == code) return b.id;
        }
        if (auto it = format_ids.find(code); it != format_ids.end()) return it->second;
        // Custom ids start at 164 and go above the highest in use: with 164 and 170 present the
        // next is 171, so a gap is not filled.
        int next = 164;
        for (const auto& [c, id] : format_ids) next = std::max(next, id + 1);
        pugi::xml_node parent = list("numFmts");
        pugi::xml_node n = parent.append_child((prefix + "numFmt").c_str());
        n.append_attribute("numFmtId") = next;
        n.append_attribute("formatCode") = xml_safe_text(code).c_str();
        const auto count = static_cast<int>(format_ids.size() + 1);
        if (parent.attribute("count")) parent.attribute("count") = count;
        else parent.append_attribute("count") = count;
        format_ids.emplace(code, next);
        kinds.clear();
        changed = true;
        return next;
    }

    // An attribute already present keeps its place, which matters to the printed form.
    void set_attr(pugi::xml_node n, const char* name, int value) {
        if (!n.attribute(name)) n.append_attribute(name);
        n.attribute(name) = value;
    }

    // Changes a copy of the base record and interns the result. On the default sheet, a bold font
    // over style 0 adds font 1, sets fontId and applyFont to 1 and returns the new index 1.
    int derive(int base, const CellStyle& s) {
        if (base < 0 || base >= static_cast<int>(xfs.size())) base = 0;
        pugi::xml_document tmp;
        pugi::xml_node x = tmp.append_copy(xfs[static_cast<std::size_t>(base)]);
        // Make sure the four ids lead, so that equal styles print equally.
        for (const char* a : {"numFmtId", "fontId", "fillId", "borderId"}) {
            if (!x.attribute(a)) x.append_attribute(a) = 0;
        }
        if (!x.attribute("xfId")) x.append_attribute("xfId") = 0;
        if (s.number_format) {
            set_attr(x, "numFmtId", format_id(*s.number_format));
            set_attr(x, "applyNumberFormat", 1);
        }
        if (s.font) {
            set_attr(x, "fontId", font_id(*s.font));
            set_attr(x, "applyFont", 1);
        }
        if (s.fill) {
            set_attr(x, "fillId", fill_id(*s.fill));
            set_attr(x, "applyFill", 1);
        }
        if (s.border) {
            set_attr(x, "borderId", border_id(*s.border));
            set_attr(x, "applyBorder", 1);
        }
        if (s.alignment) {
            // The alignment is replaced as a whole: giving only a horizontal one drops the base's
            // vertical one and its wrapping. An Alignment with nothing set leaves no element at
            // all.
            remove_node(x, child_named(x, "alignment"));
            const Alignment& a = *s.alignment;
            if (!a.horizontal.empty() || !a.vertical.empty() || a.wrap) {
                // The copied record may hold a protection or extLst child, which has to come after
                // the alignment.
                pugi::xml_node al = insert_in_order(x, "alignment", kXfOrder);
                if (!a.horizontal.empty()) al.append_attribute("horizontal") = a.horizontal.c_str();
                if (!a.vertical.empty()) al.append_attribute("vertical") = a.vertical.c_str();
                if (a.wrap) al.append_attribute("wrapText") = 1;
            }
            set_attr(x, "applyAlignment", 1);
        }
        return intern("cellXfs", x);
    }

    // An index out of range reads the first record, which exists because init adds one to an empty
    // list.
    pugi::xml_node xf(int style) const {
        if (style < 0 || style >= static_cast<int>(xfs.size())) return xfs.front();
        return xfs[static_cast<std::size_t>(style)];
    }
};

StyleSheet::StyleSheet() : StyleSheet(parse_xml(kDefaultStyles, "xl/styles.xml")) {}

StyleSheet::StyleSheet(std::unique_ptr<pugi::xml_document> doc) : impl_(std::make_unique<Impl>()) {
    impl_->doc = std::move(doc);
    impl_->init();
}

// The move operations and the destructor are defaulted here because unique_ptr needs the complete
// Impl. A moved-from sheet has no Impl and can only be assigned to or destroyed.
StyleSheet::StyleSheet(StyleSheet&&) noexcept = default;
StyleSheet& StyleSheet::operator=(StyleSheet&&) noexcept = default;
StyleSheet::~StyleSheet() = default;

int StyleSheet::style(const CellStyle& s) { return derive(0, s); }

int StyleSheet::derive(int base, const CellStyle& changes) {
    // Records are only appended, so the same changes on the same base give the same
    // record: a sheet's rows ask for a handful of styles many times over.
    Impl& im = *impl_;
    // Done before the key is made, so that an index out of range shares the cache entries of style
    // 0.
    if (base < 0 || base >= static_cast<int>(im.xfs.size())) base = 0;
    // Base 3 with the fill "1A6080" gives the key "3P1A6080". Colours go in as written, so
    // "1a6080" makes a second key, but intern leads both to the same record.
    std::string key = std::to_string(base);
    if (changes.font) {
        const Font& f = *changes.font;
        key += "F" + f.name + '\x1f' + format_number(f.size) + (f.bold ? "b" : "") + (f.italic ? "i" : "") + f.color;
    }
    if (changes.fill) key += "P" + changes.fill->color;
    if (changes.border) key += "B" + changes.border->color;
    if (changes.alignment) {
        const Alignment& a = *changes.alignment;
        key += "A" + a.horizontal + '\x1f' + a.vertical + (a.wrap ? "w" : "");
    }
    if (changes.number_format) key += "N" + *changes.number_format;
    if (auto it = im.style_cache.find(key); it != im.style_cache.end()) return it->second;
    // If a bad colour throws here, nothing is cached, though records interned earlier in the call,
    // such as the font, stay in the sheet.
    const int id = im.derive(base, changes);
    im.style_cache.emplace(std::move(key), id);
    return id;
}

int StyleSheet::number_format_id(int style) const { return int_attr(impl_->xf(style), "numFmtId"); }

// Looks among the workbook's own formats first, then in the built-in table; "" means that neither
// has the id.
std::string StyleSheet::number_format_code(int style) const {
    const int id = number_format_id(style);
    for (const auto& [code, fid] : impl_->format_ids) {
        if (fid == id) return code;
    }
    for (const auto& b : kBuiltinFormats) {
        if (b.id == id) return std::string(b.code);
    }
    return {};
}

// Although const, this fills `kinds` through impl_, so calls from several threads on one sheet
// need a lock around them.
NumberKind StyleSheet::number_kind(int style) const {
    Impl& im = *impl_;
    const auto index = static_cast<std::size_t>(style);
    // An index out of range is answered from the first record but not stored, as it has no slot of
    // its own.
    const bool cached = style >= 0 && index < im.xfs.size();
    if (cached && index < im.kinds.size() && im.kinds[index]) return *im.kinds[index];
    const int id = number_format_id(style);
    // A format the workbook defines itself wins over the built-in one of that id.
    NumberKind kind = builtin_number_kind(static_cast<std::uint64_t>(std::max(id, 0)));
    for (const auto& [code, fid] : im.format_ids) {
        if (fid == id) {
            kind = classify_number_format(code);
            break;
        }
    }
    if (cached) {
        // Records added since the last resize get empty slots, to be worked out when asked for.
        if (index >= im.kinds.size()) im.kinds.resize(im.xfs.size());
        im.kinds[index] = kind;
    }
    return kind;
}

// True for every kind other than plain, a time included.
bool StyleSheet::is_date_style(int style) const { return number_kind(style) != NumberKind::plain; }

int StyleSheet::style_count() const { return static_cast<int>(impl_->xfs.size()); }
// Set when intern or format_id appends something; a request met by existing records leaves it as
// it was.
bool StyleSheet::changed() const { return impl_->changed; }
const pugi::xml_document& StyleSheet::document() const { return *impl_->doc; }

}  // namespace velvane::ooxml
