#include "ooxml/workbook_editor.h"

#include "ooxml/cell_ref.h"
#include "ooxml/cell_text.h"
#include "ooxml/error.h"
#include "ooxml/number_format.h"
#include "ooxml/xml.h"

#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

namespace velvane::ooxml {

namespace {

constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const std::string kWorksheetRel = std::string(kRelBase) + "worksheet";
const std::string kStylesRel = std::string(kRelBase) + "styles";
const std::string kSharedStringsRel = std::string(kRelBase) + "sharedStrings";
const std::string kCalcChainRel = std::string(kRelBase) + "calcChain";
const std::string kTableRel = std::string(kRelBase) + "table";
const std::string kCommentsRel = std::string(kRelBase) + "comments";
const std::string kVmlRel = std::string(kRelBase) + "vmlDrawing";
const std::string kDrawingRel = std::string(kRelBase) + "drawing";
constexpr std::string_view kWorksheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
constexpr std::string_view kWorkbookType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
constexpr std::string_view kStylesType = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
constexpr std::string_view kSharedStringsType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";

const std::vector<std::string_view> kWorksheetOrder = {
    "sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData", "sheetCalcPr",
    "sheetProtection", "protectedRanges", "scenarios", "autoFilter", "sortState", "dataConsolidate",
    "customSheetViews", "mergeCells", "phoneticPr", "conditionalFormatting", "dataValidations", "hyperlinks",
    "printOptions", "pageMargins", "pageSetup", "headerFooter", "rowBreaks", "colBreaks", "customProperties",
    "cellWatches", "ignoredErrors", "smartTags", "drawing", "legacyDrawing", "legacyDrawingHF", "drawingHF",
    "picture", "oleObjects", "controls", "webPublishItems", "tableParts", "extLst"};
const std::vector<std::string_view> kWorkbookOrder = {
    "fileVersion", "fileSharing", "workbookPr", "workbookProtection", "bookViews", "sheets", "functionGroups",
    "externalReferences", "definedNames", "calcPr", "oleSize", "customWorkbookViews", "pivotCaches",
    "smartTagPr", "smartTagTypes", "webPublishing", "fileRecoveryPr", "webPublishObjects", "extLst"};
const std::vector<std::string_view> kSheetViewOrder = {"pane", "selection", "pivotSelection", "extLst"};
const std::vector<std::string_view> kCellOrder = {"f", "v", "is", "extLst"};

std::string number_text(double v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, end);
}

void set_attr(pugi::xml_node n, const char* name, const std::string& value) {
    pugi::xml_attribute a = n.attribute(name);
    if (!a) a = n.append_attribute(name);
    a.set_value(value.c_str());
}

void set_text_preserving(pugi::xml_node t, const std::string& text) {
    if (!text.empty() && (text.front() == ' ' || text.back() == ' ' || text.find('\n') != std::string::npos ||
                          text.front() == '\t' || text.back() == '\t')) {
        set_attr(t, "xml:space", "preserve");
    }
    t.text().set(text.c_str());
}

// Sheet names: the characters Excel refuses and the 31-character limit.
std::size_t code_points(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

}  // namespace

double date_serial(const Date& date, bool date1904) {
    using namespace std::chrono;
    if (date1904) return static_cast<double>((sys_days(date) - sys_days(year{1904} / January / 1)).count());
    const auto days = (sys_days(date) - sys_days(year{1899} / December / 30)).count();
    // The 1900 system counts a 29 February 1900 that never was: days before March are one lower.
    return static_cast<double>(days < 61 ? days - 1 : days);
}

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
    if (xml_safe_text(name) != name) {
        throw Error("The sheet name \"" + xml_safe_text(name) + "\" holds characters a workbook cannot keep");
    }
}

// ---------------------------------------------------------------------------------------
// The workbook

struct SharedStrings {
    std::unique_ptr<pugi::xml_document> doc;
    pugi::xml_node root;
    std::vector<pugi::xml_node> items;
    std::unordered_map<std::string, int> index;  // plain items by text
    bool changed = false;
};

struct SheetEntry {
    std::string name;
    std::string part;
    pugi::xml_node node;  // the <sheet> element of the workbook part
    std::unique_ptr<SheetEditor> editor;
};

struct WorkbookEditor::Impl {
    Package pkg;
    std::string wb_part;
    std::unique_ptr<pugi::xml_document> wb_doc;
    pugi::xml_node wb_root;
    bool wb_changed = false;
    bool date1904 = false;
    std::vector<SheetEntry> sheets;
    std::unique_ptr<StyleSheet> styles;
    std::string styles_part;
    std::unique_ptr<SharedStrings> strings;
    std::string strings_part;
    bool formulas_moved = false;

    std::string prefix() const { return name_prefix(wb_root); }
    std::string where(std::string_view part) const { return pkg.where(part); }

    void load() {
        wb_part = pkg.related_part("", reltype::kOfficeDocument);
        if (wb_part.empty() || !pkg.has_part(wb_part)) {
            throw Error(pkg.display_name() + ": the file holds no workbook");
        }
        wb_doc = pkg.xml(wb_part);
        wb_root = wb_doc->document_element();
        if (local_name(wb_root) != "workbook") throw Error(where(wb_part) + ": not a workbook");
        date1904 = child_named(wb_root, "workbookPr").attribute("date1904").as_bool(false);
        const auto rels = pkg.relationships(wb_part);
        for (pugi::xml_node s : child_named(wb_root, "sheets").children()) {
            if (local_name(s) != "sheet") continue;
            const std::string_view rid = relationship_id(s);
            std::string part;
            for (const auto& r : rels) {
                if (r.id == rid && !r.external) part = r.target_part;
            }
            if (part.empty() || !pkg.has_part(part)) {
                throw Error(where(wb_part) + ": the sheet \"" + std::string(s.attribute("name").value()) +
                            "\" has no part");
            }
            sheets.push_back(SheetEntry{s.attribute("name").value(), part, s, nullptr});
        }
        styles_part = pkg.related_part(wb_part, kStylesRel);
        strings_part = pkg.related_part(wb_part, kSharedStringsRel);
    }

    StyleSheet& style_sheet() {
        if (!styles) {
            if (!styles_part.empty() && pkg.has_part(styles_part)) {
                styles = std::make_unique<StyleSheet>(pkg.xml(styles_part));
            } else {
                styles = std::make_unique<StyleSheet>();
                styles_part = "xl/styles.xml";
                pkg.set_xml(styles_part, styles->document(), kStylesType);
                pkg.add_relationship(wb_part, kStylesRel, "styles.xml");
            }
        }
        return *styles;
    }

    SharedStrings& shared_strings() {
        if (!strings) {
            strings = std::make_unique<SharedStrings>();
            if (!strings_part.empty() && pkg.has_part(strings_part)) {
                strings->doc = pkg.xml(strings_part);
            } else {
                strings->doc = parse_xml(std::string("<sst xmlns=\"") + std::string(kMainNs) + "\" count=\"0\" uniqueCount=\"0\"/>",
                                         "xl/sharedStrings.xml");
                strings_part = "xl/sharedStrings.xml";
                pkg.set_xml(strings_part, *strings->doc, kSharedStringsType);
                pkg.add_relationship(wb_part, kSharedStringsRel, "sharedStrings.xml");
            }
            strings->root = strings->doc->document_element();
            for (pugi::xml_node si : strings->root.children()) {
                if (local_name(si) != "si") continue;
                const int i = static_cast<int>(strings->items.size());
                strings->items.push_back(si);
                const pugi::xml_node t = si.first_child();
                if (t && !t.next_sibling() && local_name(t) == "t") strings->index.try_emplace(string_item_text(si), i);
            }
        }
        return *strings;
    }

    int string_index(const std::string& escaped_text, const std::string& original) {
        SharedStrings& ss = shared_strings();
        if (auto it = ss.index.find(original); it != ss.index.end()) return it->second;
        const std::string prefix = name_prefix(ss.root);
        pugi::xml_node si = ss.root.append_child((prefix + "si").c_str());
        set_text_preserving(si.append_child((prefix + "t").c_str()), escaped_text);
        const int i = static_cast<int>(ss.items.size());
        ss.items.push_back(si);
        ss.index.emplace(original, i);
        const int unique = i + 1;
        set_attr(ss.root, "uniqueCount", std::to_string(unique));
        if (ss.root.attribute("count").as_int(0) < unique) set_attr(ss.root, "count", std::to_string(unique));
        ss.changed = true;
        return i;
    }

    std::string string_at(int i) {
        SharedStrings& ss = shared_strings();
        if (i < 0 || i >= static_cast<int>(ss.items.size())) return {};
        return string_item_text(ss.items[static_cast<std::size_t>(i)]);
    }

    SheetEditor& editor(std::size_t i);

    void set_changed_xml(const std::string& part, const pugi::xml_document& doc) { pkg.set_xml(part, doc); }

    // Every formula of every sheet and of the workbook, charts included, passed through
    // `edit` with the name of the sheet it lives on ("" for names and charts). Cell
    // formulas only when `cells`. True when any formula changed.
    bool edit_all_formulas(const std::function<std::string(std::string_view formula, std::string_view home)>& edit,
                           bool cells);

    void flush();
};

// ---------------------------------------------------------------------------------------
// Sheets

struct RowEntry {
    pugi::xml_node node;
    std::map<int, pugi::xml_node> cells;
};

struct SheetEditor::Impl {
    WorkbookEditor::Impl& book;
    std::size_t index;
    std::unique_ptr<pugi::xml_document> doc;
    pugi::xml_node root;
    pugi::xml_node data;
    std::string prefix;
    std::map<int, RowEntry> rows;
    bool changed = false;

    Impl(WorkbookEditor::Impl& b, std::size_t i) : book(b), index(i) {}

    const std::string& part() const { return book.sheets[index].part; }
    const std::string& name() const { return book.sheets[index].name; }
    std::string where() const { return book.where(part()); }
    std::string el(std::string_view local) const { return prefix + std::string(local); }

    void load() {
        doc = book.pkg.xml(part());
        root = doc->document_element();
        if (local_name(root) != "worksheet") throw Error(where() + ": not a worksheet");
        prefix = name_prefix(root);
        data = child_in_order(root, "sheetData", kWorksheetOrder);
        index_cells();
    }

    void index_cells() {
        rows.clear();
        int last = 0;
        for (pugi::xml_node r : data.children()) {
            if (local_name(r) != "row") continue;
            int rn = r.attribute("r").as_int(0);
            if (rn <= last || rn > kMaxRows) rn = last + 1;
            last = rn;
            RowEntry& entry = rows[rn];
            entry.node = r;
            int col = 0;
            for (pugi::xml_node c : r.children()) {
                if (local_name(c) != "c") continue;
                auto ref = parse_cell(c.attribute("r").value());
                col = (ref && ref->column > col) ? ref->column : col + 1;
                entry.cells[col] = c;
            }
        }
    }

    pugi::xml_node find_cell(int row, int column) const {
        auto r = rows.find(row);
        if (r == rows.end()) return {};
        auto c = r->second.cells.find(column);
        return c == r->second.cells.end() ? pugi::xml_node() : c->second;
    }

    RowEntry& row_entry(int row) {
        if (row < 1 || row > kMaxRows) throw Error(where() + ": row " + std::to_string(row) + " is outside the sheet");
        auto it = rows.lower_bound(row);
        if (it != rows.end() && it->first == row) return it->second;
        pugi::xml_node node = it == rows.end() ? data.append_child(el("row").c_str())
                                               : data.insert_child_before(el("row").c_str(), it->second.node);
        node.append_attribute("r") = row;
        changed = true;
        return rows.emplace_hint(it, row, RowEntry{node, {}})->second;
    }

    pugi::xml_node cell(int row, int column) {
        if (column < 1 || column > kMaxColumns) {
            throw Error(where() + ": column " + std::to_string(column) + " is outside the sheet");
        }
        RowEntry& r = row_entry(row);
        auto it = r.cells.lower_bound(column);
        if (it != r.cells.end() && it->first == column) return it->second;
        // The row's span hint may no longer hold; it is optional.
        r.node.remove_attribute("spans");
        pugi::xml_node node = it == r.cells.end() ? r.node.append_child(el("c").c_str())
                                                  : r.node.insert_child_before(el("c").c_str(), it->second);
        node.append_attribute("r") = cell_name(row, column).c_str();
        changed = true;
        r.cells.emplace_hint(it, column, node);
        return node;
    }

    // A shared formula whose first cell is about to lose its formula: every other cell of
    // the group gets its own copy first.
    void unshare(const std::string& si) {
        pugi::xml_node master;
        CellRef master_at;
        for (auto& [rn, r] : rows) {
            for (auto& [cn, c] : r.cells) {
                pugi::xml_node f = child_named(c, "f");
                if (f && std::string_view(f.attribute("t").value()) == "shared" && si == f.attribute("si").value() &&
                    f.attribute("ref")) {
                    master = f;
                    master_at = {rn, cn};
                }
            }
        }
        if (!master) return;
        const std::string text = master.text().get();
        for (auto& [rn, r] : rows) {
            for (auto& [cn, c] : r.cells) {
                pugi::xml_node f = child_named(c, "f");
                if (!f || std::string_view(f.attribute("t").value()) != "shared" || si != f.attribute("si").value()) continue;
                f.text().set(translate_formula(text, rn - master_at.row, cn - master_at.column).c_str());
                f.remove_attribute("t");
                f.remove_attribute("si");
                f.remove_attribute("ref");
            }
        }
        changed = true;
    }

    void clear_value(pugi::xml_node c) {
        if (pugi::xml_node f = child_named(c, "f")) {
            if (std::string_view(f.attribute("t").value()) == "shared" && f.attribute("ref")) {
                unshare(f.attribute("si").value());
                f = child_named(c, "f");
            }
            c.remove_child(f);
            book.formulas_moved = true;  // the calculation chain no longer matches
        }
        c.remove_child(child_named(c, "v"));
        c.remove_child(child_named(c, "is"));
        c.remove_attribute("t");
    }

    void write_value(pugi::xml_node c, const CellValue& value) {
        clear_value(c);
        changed = true;
        auto put = [&](const std::string& v) {
            insert_in_order(c, "v", kCellOrder).text().set(v.c_str());
        };
        auto set_type = [&](const char* t) {
            pugi::xml_attribute a = c.attribute("t");
            if (!a) a = c.append_attribute("t");
            a.set_value(t);
        };
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::monostate>) {
                } else if constexpr (std::is_same_v<T, std::string>) {
                    if (v.empty()) return;
                    set_type("s");
                    put(std::to_string(book.string_index(escape_cell_text(v), v)));
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    put(std::to_string(v));
                } else if constexpr (std::is_same_v<T, double>) {
                    if (!std::isfinite(v)) throw Error(where() + ": a cell cannot hold an infinite or undefined number");
                    put(number_text(v));
                } else if constexpr (std::is_same_v<T, bool>) {
                    set_type("b");
                    put(v ? "1" : "0");
                } else if constexpr (std::is_same_v<T, Date>) {
                    if (!v.ok()) throw Error(where() + ": not a valid date");
                    put(number_text(date_serial(v, book.date1904)));
                    ensure_date_format(c, "yyyy-mm-dd");
                } else if constexpr (std::is_same_v<T, DateTime>) {
                    if (!v.date.ok()) throw Error(where() + ": not a valid date");
                    const double day = static_cast<double>(v.time.count()) / 86'400'000'000.0;
                    put(number_text(date_serial(v.date, book.date1904) + day));
                    ensure_date_format(c, "yyyy-mm-dd hh:mm:ss");
                } else if constexpr (std::is_same_v<T, TimeOfDay>) {
                    put(number_text(static_cast<double>(v.since_midnight.count()) / 86'400'000'000.0));
                    ensure_date_format(c, "hh:mm:ss");
                } else if constexpr (std::is_same_v<T, Duration>) {
                    put(number_text(static_cast<double>(v.length.count()) / 86'400'000'000.0));
                    ensure_date_format(c, "[h]:mm:ss");
                } else if constexpr (std::is_same_v<T, CellError>) {
                    set_type("e");
                    put(v.code);
                }
            },
            value);
    }

    void ensure_date_format(pugi::xml_node c, const char* code) {
        StyleSheet& styles = book.style_sheet();
        const int s = c.attribute("s").as_int(0);
        if (styles.is_date_style(s)) return;
        CellStyle change;
        change.number_format = code;
        set_style(c, styles.derive(s, change));
    }

    void set_style(pugi::xml_node c, int style) {
        if (style <= 0) {
            c.remove_attribute("s");
        } else if (pugi::xml_attribute a = c.attribute("s")) {
            a = style;
        } else {
            // "s" follows "r", as the schema lists the attributes.
            pugi::xml_attribute r = c.attribute("r");
            pugi::xml_attribute added = r ? c.insert_attribute_after("s", r) : c.prepend_attribute("s");
            added = style;
        }
        changed = true;
    }

    CellValue read(const pugi::xml_node& c) const {
        const std::string_view t = c.attribute("t").value();
        const pugi::xml_node v = child_named(c, "v");
        if (t == "inlineStr") return string_item_text(child_named(c, "is"));
        if (!v) return std::monostate{};
        const std::string text = v.text().get();
        if (t == "s") return book.string_at(std::atoi(text.c_str()));
        if (t == "str") return unescape_cell_text(text);
        if (t == "b") return text == "1" || text == "true";
        if (t == "e") return CellError{text};
        if (text.empty()) return std::monostate{};
        if (t == "d") {
            if (auto date = parse_iso_date_time(text)) return *date;
            return text;
        }
        const std::optional<CellValue> plain = parse_cell_number(text);
        if (!plain) return text;
        const int s = c.attribute("s").as_int(0);
        const NumberKind kind = s > 0 ? book.style_sheet().number_kind(s) : NumberKind::plain;
        if (kind == NumberKind::plain) return *plain;
        const auto* whole = std::get_if<std::int64_t>(&*plain);
        return serial_value(whole ? static_cast<double>(*whole) : std::get<double>(*plain), kind, book.date1904, *plain);
    }

    void shift_own_rows(int row, int count);
    void update_dimension();
};

SheetEditor& WorkbookEditor::Impl::editor(std::size_t i) {
    SheetEntry& entry = sheets.at(i);
    if (!entry.editor) {
        entry.editor = std::make_unique<SheetEditor>(*this, i);
    }
    return *entry.editor;
}

SheetEditor::SheetEditor(WorkbookEditor::Impl& book, std::size_t index)
    : impl_(std::make_unique<Impl>(book, index)) {
    impl_->load();
}
SheetEditor::~SheetEditor() = default;

const std::string& SheetEditor::name() const { return impl_->name(); }

CellValue SheetEditor::value(int row, int column) const {
    pugi::xml_node c = impl_->find_cell(row, column);
    return c ? impl_->read(c) : CellValue{};
}

std::optional<std::string> SheetEditor::formula(int row, int column) const {
    pugi::xml_node c = impl_->find_cell(row, column);
    pugi::xml_node f = child_named(c, "f");
    if (!f) return std::nullopt;
    return std::string(f.text().get());
}

int SheetEditor::style_of(int row, int column) const {
    return impl_->find_cell(row, column).attribute("s").as_int(0);
}

int SheetEditor::last_row() const {
    for (auto it = impl_->rows.rbegin(); it != impl_->rows.rend(); ++it) {
        if (!it->second.cells.empty()) return it->first;
    }
    return 0;
}

int SheetEditor::last_column() const {
    int last = 0;
    for (const auto& [rn, r] : impl_->rows) {
        if (!r.cells.empty()) last = std::max(last, r.cells.rbegin()->first);
    }
    return last;
}

void SheetEditor::set_value(int row, int column, const CellValue& value) {
    impl_->write_value(impl_->cell(row, column), value);
}

void SheetEditor::set_cell(int row, int column, const CellValue& value, int style) {
    pugi::xml_node c = impl_->cell(row, column);
    impl_->set_style(c, style);
    impl_->write_value(c, value);
}

void SheetEditor::set_style(int row, int column, int style) { impl_->set_style(impl_->cell(row, column), style); }

void SheetEditor::change_style(int row, int column, const CellStyle& changes) {
    pugi::xml_node c = impl_->cell(row, column);
    impl_->set_style(c, impl_->book.style_sheet().derive(c.attribute("s").as_int(0), changes));
}

void SheetEditor::set_fill(int row, int column, const Fill& fill) {
    CellStyle change;
    change.fill = fill;
    change_style(row, column, change);
}

void SheetEditor::set_number_format(int row, int column, const std::string& code) {
    CellStyle change;
    change.number_format = code;
    change_style(row, column, change);
}

void SheetEditor::set_column_width(int column, double width) {
    if (column < 1 || column > kMaxColumns || !(width >= 0 && width <= 255)) {
        throw Error(impl_->where() + ": a column width of " + number_text(width) + " for column " +
                    std::to_string(column) + " is not possible");
    }
    Impl& s = *impl_;
    pugi::xml_node cols = child_in_order(s.root, "cols", kWorksheetOrder);
    pugi::xml_node target;
    pugi::xml_node before;
    for (pugi::xml_node c = cols.first_child(); c; c = c.next_sibling()) {
        const int lo = c.attribute("min").as_int(0);
        const int hi = c.attribute("max").as_int(0);
        if (lo > column) { before = c; break; }
        if (lo <= column && column <= hi) {
            // Split a range so that only this column changes.
            if (lo < column) {
                pugi::xml_node left = cols.insert_copy_before(c, c);
                left.attribute("max") = column - 1;
                c.attribute("min") = column;
            }
            if (hi > column) {
                pugi::xml_node right = cols.insert_copy_after(c, c);
                right.attribute("min") = column + 1;
                c.attribute("max") = column;
            }
            target = c;
            break;
        }
    }
    if (!target) {
        target = before ? cols.insert_child_before(s.el("col").c_str(), before) : cols.append_child(s.el("col").c_str());
        target.append_attribute("min") = column;
        target.append_attribute("max") = column;
    }
    set_attr(target, "width", number_text(width));
    set_attr(target, "customWidth", "1");
    s.changed = true;
}

void SheetEditor::set_row_height(int row, double points) {
    if (!(points >= 0 && points <= 409)) {
        throw Error(impl_->where() + ": a row height of " + number_text(points) + " points is not possible");
    }
    pugi::xml_node r = impl_->row_entry(row).node;
    set_attr(r, "ht", number_text(points));
    set_attr(r, "customHeight", "1");
    impl_->changed = true;
}

void SheetEditor::freeze_panes(int row, int column) {
    if (row < 1 || column < 1 || row > kMaxRows || column > kMaxColumns || (row == 1 && column == 1)) {
        throw Error(impl_->where() + ": panes cannot be frozen at " + cell_name(row, column));
    }
    Impl& s = *impl_;
    pugi::xml_node views = child_in_order(s.root, "sheetViews", kWorksheetOrder);
    pugi::xml_node view = child_named(views, "sheetView");
    if (!view) {
        view = views.append_child(s.el("sheetView").c_str());
        view.append_attribute("workbookViewId") = 0;
    }
    while (pugi::xml_node p = child_named(view, "pane")) view.remove_child(p);
    while (pugi::xml_node p = child_named(view, "selection")) view.remove_child(p);
    const char* active = row > 1 && column > 1 ? "bottomRight" : (row > 1 ? "bottomLeft" : "topRight");
    pugi::xml_node pane = insert_in_order(view, "pane", kSheetViewOrder);
    if (column > 1) pane.append_attribute("xSplit") = column - 1;
    if (row > 1) pane.append_attribute("ySplit") = row - 1;
    pane.append_attribute("topLeftCell") = cell_name(row, column).c_str();
    pane.append_attribute("activePane") = active;
    pane.append_attribute("state") = "frozen";
    pugi::xml_node sel = insert_in_order(view, "selection", kSheetViewOrder);
    sel.append_attribute("pane") = active;
    sel.append_attribute("activeCell") = cell_name(row, column).c_str();
    sel.append_attribute("sqref") = cell_name(row, column).c_str();
    s.changed = true;
}

void SheetEditor::add_list_validation(std::string_view ranges, const std::vector<std::string>& items, bool allow_blank) {
    Impl& s = *impl_;
    std::string list;
    for (const auto& item : items) {
        if (item.empty() || item.find(',') != std::string::npos) {
            throw Error(s.where() + ": the list entry \"" + item + "\" is empty or holds a comma");
        }
        if (!list.empty()) list += ',';
        for (char c : item) {
            list += c;
            if (c == '"') list += '"';
        }
    }
    if (items.empty() || list.size() > 255) {
        throw Error(s.where() + ": a drop-down list needs between 1 entry and 255 characters");
    }
    std::string sqref;
    std::string_view rest = ranges;
    while (!rest.empty()) {
        const auto sp = rest.find(' ');
        const std::string_view area = rest.substr(0, sp);
        if (!area.empty()) {
            const auto colon = area.find(':');
            if (!parse_cell(area.substr(0, colon)) ||
                (colon != std::string_view::npos && !parse_cell(area.substr(colon + 1)))) {
                throw Error(s.where() + ": \"" + std::string(area) + "\" is not a cell range");
            }
            if (!sqref.empty()) sqref += ' ';
            sqref += area;
        }
        rest = sp == std::string_view::npos ? std::string_view() : rest.substr(sp + 1);
    }
    if (sqref.empty()) throw Error(s.where() + ": a drop-down list needs at least one cell");
    pugi::xml_node dvs = child_in_order(s.root, "dataValidations", kWorksheetOrder);
    pugi::xml_node dv = dvs.append_child(s.el("dataValidation").c_str());
    dv.append_attribute("type") = "list";
    if (allow_blank) dv.append_attribute("allowBlank") = 1;
    dv.append_attribute("showInputMessage") = 1;
    dv.append_attribute("showErrorMessage") = 1;
    dv.append_attribute("sqref") = sqref.c_str();
    dv.append_child(s.el("formula1").c_str()).text().set(("\"" + list + "\"").c_str());
    int count = 0;
    for (pugi::xml_node c : dvs.children()) count += local_name(c) == "dataValidation";
    set_attr(dvs, "count", std::to_string(count));
    s.changed = true;
}

void SheetEditor::Impl::update_dimension() {
    pugi::xml_node dim = child_named(root, "dimension");
    if (!dim) return;
    int r0 = 0, r1 = 0, c0 = 0, c1 = 0;
    for (const auto& [rn, r] : rows) {
        if (r.cells.empty()) continue;
        if (r0 == 0) r0 = rn;
        r1 = rn;
        const int lo = r.cells.begin()->first;
        const int hi = r.cells.rbegin()->first;
        c0 = c0 == 0 ? lo : std::min(c0, lo);
        c1 = std::max(c1, hi);
    }
    const std::string ref = r0 == 0 ? "A1"
                            : (r0 == r1 && c0 == c1) ? cell_name(r0, c0)
                                                     : cell_name(r0, c0) + ":" + cell_name(r1, c1);
    set_attr(dim, "ref", ref);
}

// ---------------------------------------------------------------------------------------
// Inserting rows

namespace {

// Moves a 0-based row number in drawing anchors.
void shift_zero_based_rows(std::string& text, std::string_view open, std::string_view close, int row, int count,
                           bool anchor_list) {
    std::size_t pos = 0;
    while ((pos = text.find(open, pos)) != std::string::npos) {
        const std::size_t start = pos + open.size();
        const std::size_t end = text.find(close, start);
        if (end == std::string::npos) break;
        std::string inner = text.substr(start, end - start);
        if (anchor_list) {
            // "LeftColumn, LeftOffset, TopRow, TopOffset, RightColumn, RightOffset, BottomRow, BottomOffset"
            std::vector<std::string> parts;
            std::size_t p = 0;
            while (true) {
                const auto comma = inner.find(',', p);
                parts.push_back(inner.substr(p, comma == std::string::npos ? std::string::npos : comma - p));
                if (comma == std::string::npos) break;
                p = comma + 1;
            }
            if (parts.size() == 8) {
                for (std::size_t k : {std::size_t{2}, std::size_t{6}}) {
                    const int v = std::atoi(parts[k].c_str());
                    if (v >= row - 1) parts[k] = " " + std::to_string(v + count);
                }
                inner.clear();
                for (std::size_t k = 0; k < parts.size(); ++k) inner += (k ? "," : "") + parts[k];
            }
        } else {
            const int v = std::atoi(inner.c_str());
            if (v >= row - 1) inner = std::to_string(v + count);
        }
        text.replace(start, end - start, inner);
        pos = start + inner.size();
    }
}

bool shift_attr(pugi::xml_node n, const char* name, int row, int count) {
    pugi::xml_attribute a = n.attribute(name);
    if (!a) return false;
    const std::string now = shift_area_list_rows(a.value(), row, count);
    if (now == a.value()) return false;
    a.set_value(now.c_str());
    return true;
}

// Every element below `root` with the given local name, in document order. The walk
// keeps no stack of its own, so elements nested however deep cannot exhaust it; `fn`
// may change the element it is given but not remove it.
void each_element(pugi::xml_node root, std::string_view local, const std::function<void(pugi::xml_node)>& fn) {
    pugi::xml_node n = root.first_child();
    while (n) {
        if (n.type() == pugi::node_element && has_local_name(n, local)) fn(n);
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
    return bytes.find("<f") != std::string::npos || bytes.find(":f") != std::string::npos ||
           bytes.find("formula") != std::string::npos || bytes.find("location=") != std::string::npos;
}

bool is_chart_part(std::string_view part) {
    return part.rfind("xl/charts/", 0) == 0 && part.find('/', 10) == std::string_view::npos &&
           part.size() > 4 && part.substr(part.size() - 4) == ".xml";
}

bool edit_text(pugi::xml_node n, const std::function<std::string(std::string_view)>& edit) {
    const std::string before = n.text().get();
    const std::string after = edit(before);
    if (after == before) return false;
    n.text().set(after.c_str());
    return true;
}

}  // namespace

void SheetEditor::Impl::shift_own_rows(int row, int count) {
    // Rows and cells, from the bottom up so that no two rows share a number on the way.
    std::map<int, RowEntry> moved;
    for (auto it = rows.begin(); it != rows.end();) {
        if (it->first < row) { ++it; continue; }
        const int to = it->first + count;
        if (to > kMaxRows) throw Error(where() + ": rows cannot be inserted, the sheet is full");
        RowEntry entry = std::move(it->second);
        it = rows.erase(it);
        set_attr(entry.node, "r", std::to_string(to));
        for (auto& [col, c] : entry.cells) {
            set_attr(c, "r", cell_name(to, col));
            if (pugi::xml_node f = child_named(c, "f")) {
                book.formulas_moved = true;
                shift_attr(f, "ref", row, count);
            }
        }
        moved.emplace(to, std::move(entry));
    }
    rows.merge(moved);
    // Ranges kept on the sheet.
    each_element(root, "mergeCell", [&](pugi::xml_node n) { shift_attr(n, "ref", row, count); });
    each_element(root, "conditionalFormatting", [&](pugi::xml_node n) { shift_attr(n, "sqref", row, count); });
    each_element(root, "dataValidation", [&](pugi::xml_node n) { shift_attr(n, "sqref", row, count); });
    each_element(root, "hyperlink", [&](pugi::xml_node n) { shift_attr(n, "ref", row, count); });
    each_element(root, "autoFilter", [&](pugi::xml_node n) { shift_attr(n, "ref", row, count); });
    each_element(root, "ignoredError", [&](pugi::xml_node n) { shift_attr(n, "sqref", row, count); });
    each_element(root, "protectedRange", [&](pugi::xml_node n) { shift_attr(n, "sqref", row, count); });
    // Extension lists keep their ranges in <xm:sqref> text.
    each_element(root, "sqref", [&](pugi::xml_node n) {
        edit_text(n, [&](std::string_view t) { return shift_area_list_rows(t, row, count); });
    });
    update_dimension();
    changed = true;

    // Parts that hang off the sheet.
    Package& pkg = book.pkg;
    for (const auto& rel : pkg.relationships(part())) {
        if (rel.external || !pkg.has_part(rel.target_part)) continue;
        const std::string& target = rel.target_part;
        if (rel.type == kTableRel || rel.type == kCommentsRel || rel.type == kDrawingRel) {
            auto d = pkg.xml(target);
            bool moved_any = false;
            if (rel.type == kTableRel) {
                each_element(*d, "table", [&](pugi::xml_node n) { moved_any |= shift_attr(n, "ref", row, count); });
                each_element(*d, "autoFilter", [&](pugi::xml_node n) { moved_any |= shift_attr(n, "ref", row, count); });
                each_element(*d, "sortState", [&](pugi::xml_node n) { moved_any |= shift_attr(n, "ref", row, count); });
                each_element(*d, "sortCondition", [&](pugi::xml_node n) { moved_any |= shift_attr(n, "ref", row, count); });
            } else if (rel.type == kCommentsRel) {
                each_element(*d, "comment", [&](pugi::xml_node n) { moved_any |= shift_attr(n, "ref", row, count); });
            } else {
                // Objects anchored to cells move with them.
                for (const char* end : {"from", "to"}) {
                    each_element(*d, end, [&](pugi::xml_node n) {
                        pugi::xml_node r = child_named(n, "row");
                        if (!r) return;
                        const int v = r.text().as_int(0);
                        if (v >= row - 1) {
                            r.text().set(v + count);
                            moved_any = true;
                        }
                    });
                }
            }
            if (moved_any) book.set_changed_xml(target, *d);
        } else if (rel.type == kVmlRel) {
            // Comment boxes. Such drawings are not always well-formed XML; those are
            // edited as text.
            std::string text = pkg.part(target);
            const std::string before = text;
            std::unique_ptr<pugi::xml_document> d;
            try {
                d = pkg.xml(target);
            } catch (const Error&) {
            }
            if (d) {
                bool moved_any = false;
                for (const char* el : {"Row", "Anchor"}) {
                    each_element(*d, el, [&](pugi::xml_node n) {
                        std::string t = std::string("<a>") + n.text().get() + "</a>";
                        shift_zero_based_rows(t, "<a>", "</a>", row, count, std::string_view(el) == "Anchor");
                        moved_any |= edit_text(n, [&](std::string_view) { return t.substr(3, t.size() - 7); });
                    });
                }
                if (moved_any) book.set_changed_xml(target, *d);
            } else {
                shift_zero_based_rows(text, "<x:Row>", "</x:Row>", row, count, false);
                shift_zero_based_rows(text, "<x:Anchor>", "</x:Anchor>", row, count, true);
                if (text != before) {
                    pkg.set_part(target, std::move(text));
                }
            }
        }
    }
}

void SheetEditor::insert_rows(int row, int count) {
    if (row < 1 || row > kMaxRows || count < 1 || count > kMaxRows) {
        throw Error(impl_->where() + ": cannot insert " + std::to_string(count) + " rows at row " + std::to_string(row));
    }
    // Refused before anything moves, so that a refusal leaves the workbook as it was.
    if (!impl_->rows.empty()) {
        const int last = impl_->rows.rbegin()->first;
        if (last >= row && last > kMaxRows - count) {
            throw Error(impl_->where() + ": rows cannot be inserted, the sheet is full");
        }
    }
    WorkbookEditor::Impl& book = impl_->book;
    const std::string target = name();

    // Formulas first, while every cell still stands where the formulas expect it.
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        const bool own = i == impl_->index;
        if (!own && !book.sheets[i].editor && !may_hold_formulas(book.pkg.part(book.sheets[i].part))) continue;
        Impl& s = book.editor(i).impl();
        const std::string& home = s.name();
        auto new_row = [&](int r) { return own && r >= row ? r + count : r; };
        auto shift = [&](std::string_view f) { return shift_formula_rows(f, home, target, row, count); };
        bool sheet_changed = false;
        struct Member { int row; int col; pugi::xml_node f; };
        std::map<std::string, std::vector<Member>> groups;
        std::map<std::string, Member> masters;
        for (auto& [rn, r] : s.rows) {
            for (auto& [cn, c] : r.cells) {
                pugi::xml_node f = child_named(c, "f");
                if (!f) continue;
                if (std::string_view(f.attribute("t").value()) == "shared") {
                    const std::string si = f.attribute("si").value();
                    groups[si].push_back({rn, cn, f});
                    if (f.attribute("ref")) masters[si] = {rn, cn, f};
                } else {
                    sheet_changed |= edit_text(f, shift);
                }
            }
        }
        for (auto& [si, members] : groups) {
            auto m = masters.find(si);
            if (m == masters.end()) continue;
            const Member master = m->second;
            const std::string text = master.f.text().get();
            const std::string shifted_master = shift(text);
            bool keep_shared = true;
            std::vector<std::string> own_texts;
            for (const Member& x : members) {
                const std::string shifted = shift(translate_formula(text, x.row - master.row, x.col - master.col));
                own_texts.push_back(shifted);
                const std::string shared = translate_formula(shifted_master, new_row(x.row) - new_row(master.row),
                                                             x.col - master.col);
                if (shared != shifted) keep_shared = false;
            }
            if (keep_shared) {
                if (shifted_master != text) {
                    master.f.text().set(shifted_master.c_str());
                    sheet_changed = true;
                }
                continue;
            }
            // The group no longer follows one pattern: each cell gets its own formula.
            for (std::size_t k = 0; k < members.size(); ++k) {
                pugi::xml_node f = members[k].f;
                f.remove_attribute("t");
                f.remove_attribute("si");
                f.remove_attribute("ref");
                f.text().set(own_texts[k].c_str());
            }
            sheet_changed = true;
        }
        if (sheet_changed) {
            s.changed = true;
            book.formulas_moved = true;
        }
    }
    // Formulas outside cells: conditional formats, validations, defined names, charts.
    const bool others_changed = book.edit_all_formulas(
        [&](std::string_view f, std::string_view home) { return shift_formula_rows(f, home, target, row, count); },
        false);
    if (others_changed) book.formulas_moved = true;
    impl_->shift_own_rows(row, count);
}

// ---------------------------------------------------------------------------------------
// The workbook

WorkbookEditor::WorkbookEditor() : impl_(std::make_unique<Impl>()) {}
WorkbookEditor::WorkbookEditor(WorkbookEditor&&) noexcept = default;
WorkbookEditor& WorkbookEditor::operator=(WorkbookEditor&&) noexcept = default;
WorkbookEditor::~WorkbookEditor() = default;

WorkbookEditor WorkbookEditor::create() {
    Package pkg;
    pkg.set_display_name("workbook.xlsx");
    pkg.set_default_content_type("rels", "application/vnd.openxmlformats-package.relationships+xml");
    pkg.set_default_content_type("xml", "application/xml");
    pkg.set_part("xl/workbook.xml",
                 std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook xmlns=\"") +
                     std::string(kMainNs) + "\" xmlns:r=\"" + std::string(kRelNs) +
                     "\"><bookViews><workbookView/></bookViews><sheets/><calcPr calcId=\"191029\"/></workbook>",
                 kWorkbookType);
    pkg.add_relationship("", reltype::kOfficeDocument, "xl/workbook.xml");
    WorkbookEditor wb = from_package(std::move(pkg));
    wb.impl_->style_sheet();
    return wb;
}

WorkbookEditor WorkbookEditor::open(const std::filesystem::path& file, const ReadLimits& limits) {
    return from_package(Package::open(file, limits));
}

WorkbookEditor WorkbookEditor::from_package(Package package) {
    WorkbookEditor wb;
    wb.impl_->pkg = std::move(package);
    wb.impl_->load();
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
        if (impl_->sheets[i].name == name) return &impl_->editor(i);
    }
    return nullptr;
}

SheetEditor* WorkbookEditor::sheet_ignoring_case(std::string_view name) {
    if (SheetEditor* exact = sheet(name)) return exact;
    for (std::size_t i = 0; i < impl_->sheets.size(); ++i) {
        if (same_name_ignoring_case(impl_->sheets[i].name, name)) return &impl_->editor(i);
    }
    return nullptr;
}

SheetEditor& WorkbookEditor::sheet_at(std::size_t index) {
    if (index >= impl_->sheets.size()) {
        throw Error(impl_->pkg.display_name() + ": there is no sheet " + std::to_string(index + 1));
    }
    return impl_->editor(index);
}

SheetEditor& WorkbookEditor::add_sheet(std::string_view name, std::optional<std::size_t> position) {
    Impl& b = *impl_;
    check_sheet_name(name);
    if (sheet_ignoring_case(name)) throw Error("A sheet named \"" + std::string(name) + "\" already exists");
    const std::size_t pos = std::min(position.value_or(b.sheets.size()), b.sheets.size());

    int n = 1;
    while (b.pkg.has_part("xl/worksheets/sheet" + std::to_string(n) + ".xml")) ++n;
    const std::string part = "xl/worksheets/sheet" + std::to_string(n) + ".xml";
    b.pkg.set_part(part,
                   std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"") +
                       std::string(kMainNs) + "\" xmlns:r=\"" + std::string(kRelNs) + "\"><sheetData/></worksheet>",
                   kWorksheetType);
    const std::string target = b.wb_part == "xl/workbook.xml" ? part.substr(3) : "/" + part;
    const std::string rid = b.pkg.add_relationship(b.wb_part, kWorksheetRel, target);

    // The relationships prefix the workbook part declares, declared here when missing.
    std::string rel_prefix;
    for (pugi::xml_attribute a : b.wb_root.attributes()) {
        const std::string_view an = a.name();
        if (an.rfind("xmlns:", 0) == 0 && kRelNs == a.value()) rel_prefix = std::string(an.substr(6));
    }
    if (rel_prefix.empty()) {
        rel_prefix = "r";
        for (pugi::xml_attribute a : b.wb_root.attributes()) {
            if (std::string_view(a.name()) == "xmlns:r") rel_prefix = "vr";
        }
        b.wb_root.append_attribute(("xmlns:" + rel_prefix).c_str()) = std::string(kRelNs).c_str();
    }
    pugi::xml_node sheets = child_in_order(b.wb_root, "sheets", kWorkbookOrder);
    int next_id = 1;
    for (pugi::xml_node s : sheets.children()) next_id = std::max(next_id, s.attribute("sheetId").as_int(0) + 1);
    const std::string el = b.prefix() + "sheet";
    pugi::xml_node node = pos < b.sheets.size() ? sheets.insert_child_before(el.c_str(), b.sheets[pos].node)
                                                : sheets.append_child(el.c_str());
    node.append_attribute("name") = std::string(name).c_str();
    node.append_attribute("sheetId") = next_id;
    node.append_attribute((rel_prefix + ":id").c_str()) = rid.c_str();

    // Names scoped to a sheet and the active tab count sheets by place.
    for (pugi::xml_node dn : child_named(b.wb_root, "definedNames").children()) {
        pugi::xml_attribute a = dn.attribute("localSheetId");
        if (a && a.as_uint() >= pos) a = a.as_uint() + 1;
    }
    for (pugi::xml_node v : child_named(b.wb_root, "bookViews").children()) {
        for (const char* an : {"activeTab", "firstSheet"}) {
            pugi::xml_attribute a = v.attribute(an);
            if (a && a.as_uint() >= pos && !b.sheets.empty()) a = a.as_uint() + 1;
        }
    }
    b.wb_changed = true;

    b.sheets.insert(b.sheets.begin() + static_cast<std::ptrdiff_t>(pos), SheetEntry{std::string(name), part, node, nullptr});
    for (std::size_t i = 0; i < b.sheets.size(); ++i) {
        if (b.sheets[i].editor) b.sheets[i].editor->impl().index = i;
    }
    SheetEditor& added = b.editor(pos);
    added.impl().changed = true;
    return added;
}

bool WorkbookEditor::Impl::edit_all_formulas(
    const std::function<std::string(std::string_view formula, std::string_view home)>& edit, bool cells) {
    bool any = false;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (!sheets[i].editor && !may_hold_formulas(pkg.part(sheets[i].part))) continue;
        SheetEditor::Impl& s = editor(i).impl();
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
        if (bytes.find(":f>") == std::string::npos && bytes.find("<f>") == std::string::npos) continue;
        auto d = pkg.xml(part);
        bool changed = false;
        each_element(*d, "f", [&](pugi::xml_node n) {
            changed |= edit_text(n, [&](std::string_view f) { return edit(f, ""); });
        });
        if (changed) {
            set_changed_xml(part, *d);
            any = true;
        }
    }
    return any;
}

void WorkbookEditor::rename_sheet(std::string_view old_name, std::string_view new_name) {
    Impl& b = *impl_;
    std::size_t index = b.sheets.size();
    for (std::size_t i = 0; i < b.sheets.size(); ++i) {
        if (b.sheets[i].name == old_name) index = i;
    }
    if (index == b.sheets.size()) throw Error(b.pkg.display_name() + ": there is no sheet \"" + std::string(old_name) + "\"");
    if (old_name == new_name) return;
    check_sheet_name(new_name);
    for (std::size_t i = 0; i < b.sheets.size(); ++i) {
        if (i != index && same_name_ignoring_case(b.sheets[i].name, new_name)) {
            throw Error("A sheet named \"" + std::string(new_name) + "\" already exists");
        }
    }
    const std::string old_copy(old_name);
    b.edit_all_formulas([&](std::string_view f, std::string_view) { return rename_sheet_in_formula(f, old_copy, new_name); },
                        true);
    b.sheets[index].node.attribute("name").set_value(std::string(new_name).c_str());
    b.sheets[index].name = std::string(new_name);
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

void WorkbookEditor::Impl::flush() {
    if (sheets.empty()) throw Error(pkg.display_name() + ": a workbook needs at least one sheet");
    for (auto& s : sheets) {
        if (s.editor && s.editor->impl().changed) {
            s.editor->impl().update_dimension();
            pkg.set_xml(s.part, *s.editor->impl().doc);
            s.editor->impl().changed = false;
        }
    }
    if (styles && styles->changed()) pkg.set_xml(styles_part, styles->document());
    if (strings && strings->changed) {
        pkg.set_xml(strings_part, *strings->doc);
        strings->changed = false;
    }
    if (formulas_moved) {
        // Excel rebuilds the calculation chain; a stale one makes it report damage.
        const std::string chain = pkg.related_part(wb_part, kCalcChainRel);
        if (!chain.empty()) {
            pkg.remove_part(chain);
            const std::string rels = Package::rels_part_name(wb_part);
            auto d = pkg.xml(rels);
            for (pugi::xml_node r = d->document_element().first_child(); r;) {
                pugi::xml_node next = r.next_sibling();
                if (kCalcChainRel == r.attribute("Type").value()) d->document_element().remove_child(r);
                r = next;
            }
            pkg.set_xml(rels, *d);
        }
        pugi::xml_node calc = child_in_order(wb_root, "calcPr", kWorkbookOrder);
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

const Package& WorkbookEditor::package() {
    impl_->flush();
    return impl_->pkg;
}

std::string WorkbookEditor::to_bytes() {
    impl_->flush();
    return impl_->pkg.to_bytes();
}

void WorkbookEditor::save(const std::filesystem::path& file) {
    impl_->flush();
    impl_->pkg.save(file);
}

}  // namespace velvane::ooxml
