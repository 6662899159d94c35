// The workbook editor's book: opening, the sheet list, styles and shared strings,
// adding and renaming sheets, and saving. Sheets are in sheet_editor.cpp, row
// insertion in row_insertion.cpp.
#include "ooxml/workbook_editor.h"

#include "ooxml/cell_ref.h"
#include "ooxml/cell_text.h"
#include "ooxml/error.h"
#include "ooxml/workbook_editor_impl.h"
#include "ooxml/xml.h"

#include <algorithm>
#include <charconv>
#include <new>

namespace velvane::ooxml {

using namespace editing;

namespace {

// Sheet names: the characters Excel refuses and the 31-character limit.
std::size_t code_points(std::string_view s) {
    // Counts the bytes that do not continue a UTF-8 sequence (those not of the form 10xxxxxx), so
    // each character counts once: "é" is the bytes C3 A9 and counts 1.
    std::size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

}  // namespace

namespace editing {

// Gives the shortest decimal text that reads back as the same double, with a point whatever the
// locale: 0.1 gives "0.1". The error code is not looked at because no double needs 32 characters
// in this form.
std::string number_text(double v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, end);
}

// An attribute already there keeps its place and only its value changes, so setting it twice
// cannot leave two of the same name.
void set_attr(pugi::xml_node n, const char* name, const std::string& value) {
    pugi::xml_attribute a = n.attribute(name);
    if (!a) a = n.append_attribute(name);
    a.set_value(value.c_str());
}

void set_text_preserving(pugi::xml_node t, const std::string& text) {
    // Without xml:space a reader may drop white space at the ends of the text. A line break counts
    // wherever it stands, spaces and tabs only at either end. An xml:space already on the element
    // is not taken away when the new text no longer needs it.
    if (!text.empty() && (text.front() == ' ' || text.back() == ' ' || text.find('\n') != std::string::npos ||
                          text.front() == '\t' || text.back() == '\t')) {
        set_attr(t, "xml:space", "preserve");
    }
    t.text().set(text.c_str());
}

// Every element below `root` with the given local name, in document order. The walk
// keeps no stack of its own, so elements nested however deep cannot exhaust it; `fn`
// may change the element it is given but not remove it.
void each_element(pugi::xml_node root, std::string_view local, const std::function<void(pugi::xml_node)>& fn) {
    pugi::xml_node n = root.first_child();
    while (n) {
        if (n.type() == pugi::node_element && has_local_name(n, local)) fn(n);
        // Goes down to the first child if there is one, else climbs until an ancestor has a next
        // sibling, stopping at root. In root(a(b), c) the walk visits a, then b, climbs back to a
        // and moves on to c. Children are looked up after fn has run, so the walk sees the element
        // as fn left it.
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && n != root && !n.next_sibling()) n = n.parent();
        if (!n || n == root) break;
        n = n.next_sibling();
    }
}

// A sheet not yet loaded whose text holds no formula element and no link to a place in
// the workbook cannot refer to another sheet, so it need not be parsed.
bool may_hold_formulas(const std::string& bytes) {
    // A plain search that errs towards yes: "<font" also matches and costs no more than a needless
    // parse, while a wrong no would leave a reference unedited.
    return bytes.find("<f") != std::string::npos || bytes.find(":f") != std::string::npos ||
           bytes.find("formula") != std::string::npos || bytes.find("location=") != std::string::npos;
}

// Narrower than may_hold_formulas: the f must be a whole element name, with '<' or ':' before it
// and a character that ends a name after it. "<f>" and "<x:f t=" match, "<formula1>" does not
// because 'o' follows. Cell text such as "a:f " matches as well, so yes means only perhaps.
bool may_hold_cell_formulas(std::string_view bytes) {
    for (std::size_t at = bytes.find('f'); at != std::string_view::npos; at = bytes.find('f', at + 1)) {
        // The first two tests keep the looks at the neighbouring bytes inside the text.
        if (at == 0 || at + 1 == bytes.size() || (bytes[at - 1] != '<' && bytes[at - 1] != ':')) continue;
        const char next = bytes[at + 1];
        if (next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\r' || next == '\n') return true;
    }
    return false;
}

// True for .xml parts directly in xl/charts/, a prefix of 10 characters: "xl/charts/chart1.xml"
// passes, "xl/charts/_rels/chart1.xml.rels" does not because of the further slash. Other XML parts
// in that folder pass too, so the caller still looks for formula elements in the bytes.
bool is_chart_part(std::string_view part) {
    return part.rfind("xl/charts/", 0) == 0 && part.find('/', 10) == std::string_view::npos &&
           part.size() > 4 && part.substr(part.size() - 4) == ".xml";
}

// Tells whether the text changed, which lets callers mark and rewrite only the parts that an edit
// really touched.
bool edit_text(pugi::xml_node n, const std::function<std::string(std::string_view)>& edit) {
    const std::string before = n.text().get();
    const std::string after = edit(before);
    if (after == before) return false;
    n.text().set(after.c_str());
    return true;
}

}  // namespace editing

double date_serial(const Date& date, bool date1904) {
    using namespace std::chrono;
    // In the 1904 system 1 January 1904 is day 0.
    if (date1904) return static_cast<double>((sys_days(date) - sys_days(year{1904} / January / 1)).count());
    // Counted from 30 December 1899, 1 March 1900 is 61 and stays 61, while 28 February 1900 is 60
    // and becomes 59. Serial 60, the day that never was, is thus never given.
    const auto days = (sys_days(date) - sys_days(year{1899} / December / 30)).count();
    // The 1900 system counts a 29 February 1900 that never was: days before March are one lower.
    return static_cast<double>(days < 61 ? days - 1 : days);
}

// Throws for the first rule broken and changes nothing. Whether the name is already taken is not
// tested here; add_sheet and rename_sheet do that through name_keys. The test for an empty name
// must stay first, since front() and back() below need a character.
void check_sheet_name(std::string_view name) {
    if (name.empty()) throw Error("A sheet name cannot be empty");
    if (code_points(name) > 31) throw Error("The sheet name \"" + std::string(name) + "\" is longer than 31 characters");
    if (name.find_first_of("[]:*?/\\") != std::string_view::npos) {
        throw Error("The sheet name \"" + std::string(name) + "\" holds one of the characters [ ] : * ? / \\");
    }
    if (name.front() == '\'' || name.back() == '\'') {
        throw Error("The sheet name \"" + std::string(name) + "\" begins or ends with an apostrophe");
    }
    if (ascii_lower(name) == "history") throw Error("The sheet name \"History\" is reserved");
    // Any difference means the name would not come back from the file as given. The message
    // carries the cleaned text, so it can be shown.
    if (xml_safe_text(name) != name) {
        throw Error("The sheet name \"" + xml_safe_text(name) + "\" holds characters a workbook cannot keep");
    }
}

// ---------------------------------------------------------------------------------------
// The workbook

void WorkbookEditor::Impl::load() {
    WorkbookParts parts = find_workbook_parts(pkg);
    wb_part = parts.workbook;
    // The document is moved, not copied: wb_root and the node kept for each sheet point into this
    // very tree and are used later to insert and rename sheets.
    wb_doc = std::move(parts.doc);
    wb_root = parts.root;
    date1904 = parts.date1904;
    strict = parts.strict;
    serial_days = parts.serial_days;
    for (SheetPart& s : parts.sheets) {
        // A sheet that cannot be edited stays in the list with its reason, because its name is
        // taken and its place counts for scoped names and tabs. editor() throws the reason when
        // the sheet is asked for.
        std::string problem = std::move(s.problem);
        if (problem.empty() && !s.holds_cells()) {
            problem = where(s.part) + ": sheet \"" + s.name + "\" is a chart or dialog sheet, which holds no cells to edit";
        }
        // A count and not a mere set, since a file may already hold two names with the same key;
        // rename_sheet relies on it to tell a sheet from its namesakes.
        ++name_keys[sheet_name_key(s.name)];
        sheets.push_back(EditedSheet{std::move(s.name), std::move(s.part), std::move(problem), s.node, nullptr});
    }
    styles_part = parts.styles;
    strings_part = parts.shared_strings;
}

// Puts the part in the workbook part's own folder and relates the two: beside "xl/workbook.xml",
// "styles.xml" becomes "xl/styles.xml"; beside a workbook part at the top of the package it stays
// "styles.xml". Returns the full part name.
std::string WorkbookEditor::Impl::add_workbook_part(std::string_view file_name, std::string bytes,
                                                    std::string_view content_type, std::string_view relationship) {
    const auto slash = wb_part.rfind('/');
    const std::string part = (slash == std::string::npos ? std::string() : wb_part.substr(0, slash + 1)) +
                             std::string(file_name);
    pkg.set_part(part, std::move(bytes), content_type);
    // The target is relative to the workbook part's folder, where the new part stands.
    pkg.add_relationship(wb_part, relationship_type(strict, relationship), file_name);
    return part;
}

// Builds the style sheet on first use and keeps it. A workbook without a styles part gets a new
// one, so even asking for the styles can add a part and a relationship.
StyleSheet& WorkbookEditor::Impl::style_sheet() {
    if (!styles) {
        if (!styles_part.empty() && pkg.has_part(styles_part)) {
            styles = std::make_unique<StyleSheet>(pkg.xml(styles_part));
        } else {
            styles = std::make_unique<StyleSheet>();
            if (strict) {
                // The new part speaks the workbook's own flavour of the namespace.
                auto doc = std::make_unique<pugi::xml_document>();
                // The default style sheet is copied and given the strict namespace, and a second
                // StyleSheet is built from the copy, so that whatever it takes from the document
                // at construction agrees with the new namespace.
                doc->reset(styles->document());
                doc->document_element().attribute("xmlns").set_value(std::string(spreadsheet_namespace(true)).c_str());
                styles = std::make_unique<StyleSheet>(std::move(doc));
            }
            // The part is stored at once with its starting content, because flush() writes the
            // style sheet only when it reports a change.
            styles_part = add_workbook_part("styles.xml", serialize_xml(styles->document()), kStylesType, "styles");
        }
    }
    return *styles;
}

// Reads the shared strings on first use: texts holds every item by its index, and index leads from
// a plain text back to its number. An empty part is added first when the workbook has none, so
// that the reading below is the same in both cases.
SharedStrings& WorkbookEditor::Impl::shared_strings() {
    if (!strings) {
        if (strings_part.empty() || !pkg.has_part(strings_part)) {
            const std::string bytes = std::string("<sst xmlns=\"") + std::string(spreadsheet_namespace(strict)) +
                                      "\" count=\"0\" uniqueCount=\"0\"/>";
            strings_part = add_workbook_part("sharedStrings.xml", bytes, kSharedStringsType, "sharedStrings");
        }
        auto ss = std::make_unique<SharedStrings>();
        std::string scratch;
        const auto root = [&](pugi::xml_node r) {
            // Names and prefix come from the root of the part, so items added later are written
            // with the same prefix as those already there.
            ss->names = spreadsheet_names(r);
            ss->prefix = ss->names.prefix();
            ss->count = r.attribute("count").as_ullong(0);
        };
        const auto item = [&](pugi::xml_node si, std::size_t i) {
            const pugi::xml_node t = si.first_child();
            // Only an item that is a single t element can stand for a plain string; one with
            // formatted runs stays readable by number but is never reused for plain text. With
            // duplicates try_emplace keeps the first number.
            if (t && !t.next_sibling() && ss->names.is(t, "t")) {
                ss->index.try_emplace(std::string(ss->texts[i]), static_cast<int>(i));
            }
        };
        read_string_items(pkg.read_once(strings_part, scratch), where(strings_part), ss->texts, root, item);
        // Kept only once the whole part has been read: if reading throws, strings stays null and
        // the next call reads again, not from a half-filled table.
        strings = std::move(ss);
    }
    return *strings;
}

// Returns the number of the string, adding it when new. The lookup goes by original, while
// escaped_text is what the XML holds; both must stand for the same string, or later lookups would
// return the wrong item.
int WorkbookEditor::Impl::string_index(const std::string& escaped_text, const std::string& original) {
    SharedStrings& ss = shared_strings();
    if (auto it = ss.index.find(original); it != ss.index.end()) return it->second;
    pugi::xml_document item;
    const std::string si_name = ss.prefix + "si";
    const std::string t_name = ss.prefix + "t";
    pugi::xml_node si = item.append_child(si_name.c_str());
    const pugi::xml_node t = si.append_child(t_name.c_str());
    set_text_preserving(t, escaped_text);
    // pugixml tells of memory running out by leaving part of the item out, not by throwing.
    if (si.name() != si_name || t.name() != t_name || t.text().get() != escaped_text) throw std::bad_alloc();
    // The new item is kept as XML text in added, which flush() puts into the part. The texts and
    // the items written must grow together and in the same order, as an item's place is its
    // number: with 5 texts before, the new one gets 5.
    StringWriter writer(ss.added);
    si.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    ss.texts.add(unescape_cell_text(escaped_text), where(strings_part));
    const int i = static_cast<int>(ss.texts.size() - 1);
    ss.index.emplace(original, i);
    return i;
}

std::string WorkbookEditor::Impl::string_at(int i) {
    SharedStrings& ss = shared_strings();
    // A number outside the table gives an empty string and does not throw.
    if (i < 0 || i >= static_cast<int>(ss.texts.size())) return {};
    return std::string(ss.texts[static_cast<std::size_t>(i)]);
}

// The one way to a sheet's editor: it throws the sheet's problem every time, and parses the sheet
// on the first call. The editor is given its place in the list, so add_sheet must correct that
// place when sheets move. If parsing throws, nothing is kept and the next call tries again.
SheetEditor& WorkbookEditor::Impl::editor(std::size_t i) {
    EditedSheet& entry = sheets.at(i);
    if (!entry.problem.empty()) throw Error(entry.problem);
    if (!entry.editor) {
        entry.editor = telling_out_of_memory(where(entry.part), "read the sheet",
                                             [&] { return std::make_unique<SheetEditor>(*this, i); });
    }
    return *entry.editor;
}

WorkbookEditor::WorkbookEditor() : impl_(std::make_unique<Impl>()) {}
// Moving hands over the pointer and leaves the Impl where it is, which matters because the sheet
// editors were built with a reference to it. The moved-from editor has no Impl and can only be
// assigned to or destroyed.
WorkbookEditor::WorkbookEditor(WorkbookEditor&&) noexcept = default;
WorkbookEditor& WorkbookEditor::operator=(WorkbookEditor&&) noexcept = default;
WorkbookEditor::~WorkbookEditor() = default;

// Writes a minimal workbook part and loads it like that of an opened file. The sheet list starts
// empty, so at least one add_sheet must come before saving; flush() throws otherwise.
WorkbookEditor WorkbookEditor::create() {
    Package pkg;
    pkg.set_display_name("workbook.xlsx");
    pkg.set_default_content_type("rels", "application/vnd.openxmlformats-package.relationships+xml");
    pkg.set_default_content_type("xml", "application/xml");
    pkg.set_part("xl/workbook.xml",
                 std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook xmlns=\"") +
                     std::string(spreadsheet_namespace(false)) + "\" xmlns:r=\"" +
                     std::string(relationships_namespace(false)) + "\"><bookViews><workbookView/></bookViews><sheets/><calcPr calcId=\"191029\"/></workbook>",
                 kWorkbookType);
    pkg.add_relationship("", reltype::kOfficeDocument, "xl/workbook.xml");
    WorkbookEditor wb = from_package(std::move(pkg));
    // Asking for the style sheet gives the new workbook its styles part from the start.
    wb.impl_->style_sheet();
    return wb;
}

WorkbookEditor WorkbookEditor::open(const std::filesystem::path& file, const ReadLimits& limits) {
    return from_package(Package::open(file, limits));
}

WorkbookEditor WorkbookEditor::from_package(Package package) {
    WorkbookEditor wb;
    wb.impl_->pkg = std::move(package);
    telling_out_of_memory(wb.impl_->pkg.display_name(), "read the workbook", [&] { wb.impl_->load(); });
    return wb;
}

const std::string& WorkbookEditor::display_name() const { return impl_->pkg.display_name(); }

std::vector<std::string> WorkbookEditor::sheet_names() const {
    std::vector<std::string> out;
    for (const auto& s : impl_->sheets) out.push_back(s.name);
    return out;
}

std::size_t WorkbookEditor::sheet_count() const { return impl_->sheets.size(); }
bool WorkbookEditor::date1904() const { return impl_->date1904; }

SheetEditor* WorkbookEditor::sheet(std::string_view name) {
    for (std::size_t i = 0; i < impl_->sheets.size(); ++i) {
        // A sheet listed with a problem throws here; nullptr means only that no sheet bears the
        // name.
        if (impl_->sheets[i].name == name) return &impl_->editor(i);
    }
    return nullptr;
}

SheetEditor* WorkbookEditor::sheet_ignoring_case(std::string_view name) {
    // The exact name goes first, so in a file holding both "DATA" and "Data" each can still be
    // reached by its own spelling.
    if (SheetEditor* exact = sheet(name)) return exact;
    for (std::size_t i = 0; i < impl_->sheets.size(); ++i) {
        if (same_name_ignoring_case(impl_->sheets[i].name, name)) return &impl_->editor(i);
    }
    return nullptr;
}

SheetEditor& WorkbookEditor::sheet_at(std::size_t index) {
    if (index >= impl_->sheets.size()) {
        // The index counts from 0 and the message from 1: index 3 in a workbook of three sheets is
        // reported as sheet 4.
        throw Error(impl_->pkg.display_name() + ": there is no sheet " + std::to_string(index + 1));
    }
    return impl_->editor(index);
}

// Adds the part, its relationship, the sheet element and the list entry, then returns the new
// sheet's editor. The name is checked before anything changes, so a refused name leaves the
// workbook as it was.
SheetEditor& WorkbookEditor::add_sheet(std::string_view name, std::optional<std::size_t> position) {
    Impl& b = *impl_;
    check_sheet_name(name);
    // By name only: a chart sheet or an unreadable sheet holds its name too.
    std::u32string key = sheet_name_key(name);
    if (b.name_keys.count(key)) throw Error("A sheet named \"" + std::string(name) + "\" already exists");
    // A place beyond the end means the end: 9 in a workbook of three sheets becomes 3.
    const std::size_t pos = std::min(position.value_or(b.sheets.size()), b.sheets.size());

    // The lowest part number free: every one below next_sheet_part is taken.
    const auto part_name = [](int n) { return "xl/worksheets/sheet" + std::to_string(n) + ".xml"; };
    while (b.pkg.has_part(part_name(b.next_sheet_part))) ++b.next_sheet_part;
    const std::string part = part_name(b.next_sheet_part++);
    b.pkg.set_part(part,
                   std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"") +
                       std::string(spreadsheet_namespace(b.strict)) + "\" xmlns:r=\"" +
                       std::string(relationships_namespace(b.strict)) + "\"><sheetData/></worksheet>",
                   kWorksheetType);
    // Beside "xl/workbook.xml" the target is relative, "worksheets/sheet4.xml"; for a workbook
    // part elsewhere it is given from the package root, "/xl/worksheets/sheet4.xml", which holds
    // from any folder.
    const std::string target = b.wb_part == "xl/workbook.xml" ? part.substr(3) : "/" + part;
    const std::string rid = b.pkg.add_relationship(b.wb_part, relationship_type(b.strict, "worksheet"), target);
    const std::string_view rel_ns = relationships_namespace(b.strict);

    // The relationships prefix the workbook part declares, declared here when missing.
    std::string rel_prefix;
    for (pugi::xml_attribute a : b.wb_root.attributes()) {
        const std::string_view an = a.name();
        if (an.rfind("xmlns:", 0) == 0 && rel_ns == a.value()) rel_prefix = std::string(an.substr(6));
    }
    // When "r" is already bound to another namespace, "vr" is declared instead: a second xmlns:r
    // on the same element would not be well-formed XML.
    if (rel_prefix.empty()) {
        rel_prefix = "r";
        for (pugi::xml_attribute a : b.wb_root.attributes()) {
            if (std::string_view(a.name()) == "xmlns:r") rel_prefix = "vr";
        }
        b.wb_root.append_attribute(("xmlns:" + rel_prefix).c_str()) = std::string(rel_ns).c_str();
    }
    pugi::xml_node sheets = child_in_order(b.wb_root, "sheets", kWorkbookOrder);
    // The ids are scanned once and then counted on from the greatest: with 1 and 5 present the new
    // sheet gets 6. Gaps are not filled.
    if (!b.next_sheet_id) {
        int next_id = 1;
        for (pugi::xml_node s : sheets.children()) next_id = std::max(next_id, s.attribute("sheetId").as_int(0) + 1);
        b.next_sheet_id = next_id;
    }
    const int id = (*b.next_sheet_id)++;
    const std::string el = b.prefix() + "sheet";
    // The element goes in front of the one now at pos, which keeps the order of the sheet elements
    // and of b.sheets the same.
    pugi::xml_node node = pos < b.sheets.size() ? sheets.insert_child_before(el.c_str(), b.sheets[pos].node)
                                                : sheets.append_child(el.c_str());
    node.append_attribute("name") = std::string(name).c_str();
    node.append_attribute("sheetId") = id;
    node.append_attribute((rel_prefix + ":id").c_str()) = rid.c_str();

    // Names scoped to a sheet and the active tab count sheets by place.
    for (pugi::xml_node dn : child_named(b.wb_root, "definedNames").children()) {
        pugi::xml_attribute a = dn.attribute("localSheetId");
        // With a sheet inserted at 1, a name scoped to sheet 1 moves to 2 and one scoped to 0
        // stays.
        if (a && a.as_uint() >= pos) a = a.as_uint() + 1;
    }
    for (pugi::xml_node v : child_named(b.wb_root, "bookViews").children()) {
        for (const char* an : {"activeTab", "firstSheet"}) {
            pugi::xml_attribute a = v.attribute(an);
            // The first sheet of an empty workbook moves no other: without the test for empty,
            // activeTab 0 would become 1 and point past the only sheet.
            if (a && a.as_uint() >= pos && !b.sheets.empty()) a = a.as_uint() + 1;
        }
    }
    b.wb_changed = true;

    // The list grows only now, because the steps above need the sheets as they stood before the
    // insertion.
    b.sheets.insert(b.sheets.begin() + static_cast<std::ptrdiff_t>(pos), EditedSheet{std::string(name), part, {}, node, nullptr});
    ++b.name_keys[std::move(key)];
    // Only the sheets after the new one move.
    for (std::size_t i = pos + 1; i < b.sheets.size(); ++i) {
        if (b.sheets[i].editor) b.sheets[i].editor->impl().index = i;
    }
    SheetEditor& added = b.editor(pos);
    // Marked as changed so that flush() writes the part from the editor.
    added.impl().changed = true;
    return added;
}

// Runs edit over the formulas of the sheets, their internal links, the defined names and the
// charts, and returns whether any text changed. edit receives the name of the sheet the formula
// stands on, or "" for defined names and charts. With cells false the formulas of cells are passed
// over and only the others, such as those of rules and validations, are edited.
bool WorkbookEditor::Impl::edit_all_formulas(
    const std::function<std::string(std::string_view formula, std::string_view home)>& edit, bool cells) {
    bool any = false;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (!sheets[i].problem.empty()) continue;
        // A sheet not yet opened and without a trace of a formula or link is left unparsed, and
        // its part untouched.
        if (!sheets[i].editor && !may_hold_formulas(pkg.part(sheets[i].part))) continue;
        SheetEditor::Impl& s = editor(i).impl();
        // The cells of a packed sheet are not in its tree; a sheet without cell formulas
        // need not be held whole for the others.
        if (cells && s.holds_cell_formulas()) s.make_whole();
        const std::string home = s.name();
        for (const char* el : {"f", "formula", "formula1", "formula2"}) {
            each_element(s.root, el, [&](pugi::xml_node n) {
                if (!cells && local_name(n.parent()) == "c") return;
                if (edit_text(n, [&](std::string_view f) { return edit(f, home); })) s.changed = any = true;
            });
        }
        // A link to a place in the workbook names its cell as a formula would.
        each_element(s.root, "hyperlink", [&](pugi::xml_node n) {
            pugi::xml_attribute location = n.attribute("location");
            if (!location) return;
            const std::string before = location.value();
            const std::string after = edit(before, home);
            if (after == before) return;
            location.set_value(after.c_str());
            s.changed = any = true;
        });
    }
    for (pugi::xml_node n : child_named(wb_root, "definedNames").children()) {
        if (edit_text(n, [&](std::string_view f) { return edit(f, ""); })) wb_changed = any = true;
    }
    for (const std::string& part : pkg.part_names()) {
        if (!is_chart_part(part)) continue;
        const std::string& bytes = pkg.part(part);
        // Looks for "<f>" or a prefixed form such as "<c:f>" first, so a chart without references
        // is not parsed.
        if (bytes.find(":f>") == std::string::npos && bytes.find("<f>") == std::string::npos) continue;
        auto d = pkg.xml(part);
        bool changed = false;
        each_element(*d, "f", [&](pugi::xml_node n) {
            changed |= edit_text(n, [&](std::string_view f) { return edit(f, ""); });
        });
        // The tree is a working copy, so it must be stored back, and is only when an edit changed
        // it; other charts keep their bytes.
        if (changed) {
            set_changed_xml(part, *d);
            any = true;
        }
    }
    return any;
}

// Renames the sheet and every mention of it in formulas, links, defined names and charts. The
// formulas are edited while the sheet still bears its old name, so edit_all_formulas works with
// the old names throughout.
void WorkbookEditor::rename_sheet(std::string_view old_name, std::string_view new_name) {
    Impl& b = *impl_;
    std::size_t index = b.sheets.size();
    for (std::size_t i = 0; i < b.sheets.size(); ++i) {
        if (b.sheets[i].name == old_name) index = i;
    }
    if (index == b.sheets.size()) throw Error(b.pkg.display_name() + ": there is no sheet \"" + std::string(old_name) + "\"");
    if (old_name == new_name) return;
    check_sheet_name(new_name);
    // Refused when another sheet bears the name, letter case ignored.
    const std::u32string old_key = sheet_name_key(old_name);
    std::u32string new_key = sheet_name_key(new_name);
    const auto bearing = b.name_keys.find(new_key);
    // The sheet's own entry is taken off when both names share a key. Renaming "data" to "Data"
    // finds 1 and takes off 1, so it is allowed; renaming "Sum" to "Data" beside a sheet "DATA"
    // finds 1 and is refused.
    const int others = (bearing == b.name_keys.end() ? 0 : bearing->second) - (new_key == old_key ? 1 : 0);
    if (others > 0) throw Error("A sheet named \"" + std::string(new_name) + "\" already exists");
    // old_name may be a view of the sheet's own stored name, which is overwritten below, while the
    // document properties are still to be compared with it.
    const std::string old_copy(old_name);
    b.edit_all_formulas([&](std::string_view f, std::string_view) { return rename_sheet_in_formula(f, old_copy, new_name); },
                        true);
    b.sheets[index].node.attribute("name").set_value(std::string(new_name).c_str());
    b.sheets[index].name = std::string(new_name);
    // The old key is dropped only when no other sheet shares it. For a change of letter case alone
    // the count falls to 0 and the next line brings it back to 1.
    if (const auto was = b.name_keys.find(old_key); was != b.name_keys.end() && --was->second == 0) b.name_keys.erase(was);
    ++b.name_keys[std::move(new_key)];
    b.wb_changed = true;
    // The document properties list the sheet names too.
    if (b.pkg.has_part("docProps/app.xml")) {
        auto app = b.pkg.xml("docProps/app.xml");
        bool changed = false;
        each_element(*app, "TitlesOfParts", [&](pugi::xml_node t) {
            each_element(t, "lpstr", [&](pugi::xml_node s) {
                if (old_copy == s.text().get()) {
                    s.text().set(std::string(new_name).c_str());
                    changed = true;
                }
            });
        });
        if (changed) b.set_changed_xml("docProps/app.xml", *app);
    }
}

int WorkbookEditor::style(const CellStyle& style) { return impl_->style_sheet().style(style); }
StyleSheet& WorkbookEditor::styles() { return impl_->style_sheet(); }

// Brings the package up to date with the edits. The workbook part is written last, because the
// recalculation step before it may still change its tree. Sheets, shared strings and workbook part
// have their marks cleared once written, so a second call does not write them again.
void WorkbookEditor::Impl::flush() {
    if (sheets.empty()) throw Error(pkg.display_name() + ": a workbook needs at least one sheet");
    for (auto& s : sheets) {
        if (s.editor && s.editor->impl().changed) {
            pkg.set_part(s.part, s.editor->impl().to_xml());
            s.editor->impl().changed = false;
        }
    }
    if (styles && styles->changed()) pkg.set_xml(styles_part, styles->document());
    if (strings && !strings->added.empty()) {
        SharedStrings& ss = *strings;
        const std::string unique = std::to_string(ss.texts.size());
        // The count the file gave is kept unless it is below the number of items: 10 with 4 items
        // stays 10, 3 with 5 items becomes 5.
        ss.count = std::max<unsigned long long>(ss.count, ss.texts.size());
        const auto counts = [&](pugi::xml_node root) {
            set_attr(root, "uniqueCount", unique);
            set_attr(root, "count", std::to_string(ss.count));
        };
        std::string scratch;
        std::string bytes = append_to_root(pkg.read_once(strings_part, scratch), where(strings_part), counts, ss.added);
        // Frees the inflated old text before the new part is stored, so a large table is not held
        // longer than needed.
        scratch = std::string();
        pkg.set_part(strings_part, std::move(bytes));
        // Without this the next flush() would append the same items again and shift the numbers of
        // later ones.
        ss.added.clear();
    }
    if (formulas_moved) {
        // Excel rebuilds the calculation chain; a stale one makes it report damage. Only
        // a part that is a calculation chain goes: a relationship that names another part
        // so is left, and the part with it.
        std::vector<std::string> chain_ids, chains;
        for (const auto& r : pkg.relationships(wb_part)) {
            if (r.external || !relationship_is(r.type, "calcChain") || !pkg.has_part(r.target_part) ||
                ascii_lower(pkg.content_type(r.target_part)) != ascii_lower(kCalcChainType)) {
                continue;
            }
            chain_ids.push_back(r.id);
            chains.push_back(r.target_part);
        }
        // Every relationship to a chain goes with it, also a second one to the same part.
        for (const std::string& chain : chains) {
            // Two relationships may name the same chain, which is then listed twice and already
            // gone the second time.
            if (pkg.has_part(chain)) pkg.remove_part(chain);
        }
        if (!chain_ids.empty()) {
            next_sheet_part = 1;  // the number may be free again
            const std::string rels = Package::rels_part_name(wb_part);
            auto d = pkg.xml(rels);
            for (pugi::xml_node r = d->document_element().first_child(); r;) {
                // The next sibling is taken first, since a removed node can no longer lead to it.
                pugi::xml_node next = r.next_sibling();
                if (std::find(chain_ids.begin(), chain_ids.end(), r.attribute("Id").value()) != chain_ids.end()) {
                    remove_node(d->document_element(), r);
                }
                r = next;
            }
            pkg.set_xml(rels, *d);
        }
    }
    // Cached results of formulas no longer hold: the program that opens the workbook
    // calculates them all again.
    if (formulas_moved || (values_changed && holds_cell_formulas())) {
        pugi::xml_node calc = child_in_order(wb_root, "calcPr", kWorkbookOrder);
        // When the flag is already set the workbook part is not marked, and so not rewritten for
        // it.
        if (!calc.attribute("fullCalcOnLoad").as_bool(false)) {
            set_attr(calc, "fullCalcOnLoad", "1");
            wb_changed = true;
        }
    }
    if (wb_changed) {
        pkg.set_xml(wb_part, *wb_doc);
        wb_changed = false;
    }
}

// Stops at the first sheet that may hold a cell formula. For a sheet not opened this is a search
// of its text, which can say yes wrongly; that costs one needless recalculation on opening.
bool WorkbookEditor::Impl::holds_cell_formulas() {
    std::string scratch;  // a sheet not opened for editing is inflated to be scanned, not kept
    for (const EditedSheet& s : sheets) {
        if (!s.problem.empty()) continue;
        if (!s.editor) {
            if (may_hold_cell_formulas(pkg.read_once(s.part, scratch))) return true;
            continue;
        }
        if (s.editor->impl().holds_cell_formulas()) return true;
    }
    return false;
}

const Package& WorkbookEditor::package() {
    // The edits are written into the package before it is handed out. Edits made afterwards reach
    // it only with the next call that flushes, and the reference is good only as long as this
    // editor keeps its Impl.
    telling_out_of_memory(impl_->pkg.display_name(), "write the workbook", [&] { impl_->flush(); });
    return impl_->pkg;
}

std::string WorkbookEditor::to_bytes() {
    return telling_out_of_memory(impl_->pkg.display_name(), "write the workbook", [&] {
        impl_->flush();
        return impl_->pkg.to_bytes();
    });
}

void WorkbookEditor::save(const std::filesystem::path& file) {
    telling_out_of_memory(impl_->pkg.display_name(), "write the workbook", [&] {
        // flush() comes first, so when it throws, as for a workbook without sheets, the file has
        // not been touched.
        impl_->flush();
        impl_->pkg.save(file);
    });
}

}  // namespace velvane::ooxml
