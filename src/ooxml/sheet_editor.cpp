// One sheet of the workbook editor: reading and writing cells, styles, column
// widths, row heights, frozen panes and drop-down lists.
#include "ooxml/workbook_editor.h"

#include "ooxml/cell_ref.h"
#include "ooxml/cell_text.h"
#include "ooxml/error.h"
#include "ooxml/number_format.h"
#include "ooxml/workbook_editor_impl.h"
#include "ooxml/xml.h"

#include <cmath>
#include <new>

namespace velvane::ooxml {

using namespace editing;

namespace {

// The column of a reference that already reads as the cell's own name on the row whose
// number is `row_digits` ("Q5" on row 5); 0 for any other reference.
int plain_column(std::string_view r, std::string_view row_digits) {
    // For "AB12" on row 12 two letters are counted, the rest "12" matches and the column is 28.
    // "$A$1", "a1" or "A01" on row 1 give 0, which callers can use as "not plain" because columns
    // start at 1.
    std::size_t letters = 0;
    while (letters < r.size() && r[letters] >= 'A' && r[letters] <= 'Z') ++letters;
    if (letters == 0 || r.substr(letters) != row_digits) return 0;
    return column_number(r.substr(0, letters));
}

// A row read straight from the text of a slice of sheetData.
struct PlainRow {
    int number;
    // A view into the slice that was scanned, so it must be copied before that text goes away.
    std::string_view text;
    // Offsets counted from the start of this row's text, not from the start of the slice, so they
    // still hold once the text is copied out alone.
    std::vector<CellSpan> spans;
};

// Reads the rows of a slice of sheetData straight from its text, when parsing and
// printing them again would give that very text: each row numbered plainly after
// `previous` and holding only cells named plainly, in order; every tag written as the
// printer writes it; no character that parsing changes or printing escapes; no empty
// element written with an end tag; no text of spaces alone. False, `out` unspecified,
// for a slice holding anything else, which is then parsed.
bool scan_plain_rows(std::string_view s, int previous, std::vector<PlainRow>& out) {
    // Names are matched in ASCII only. Any other letter ends the name early, the check that
    // follows then fails, and the slice goes to the parser.
    const auto name_start = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    const auto name_char = [&](char c) {
        return name_start(c) || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':';
    };
    const auto plain_char = [](char c) {
        const auto ch = static_cast<unsigned char>(c);
        // Tabs and line breaks are below 0x20 and refused with the other control characters. Bytes
        // of multi-byte UTF-8 characters are 0x80 and up and pass.
        return ch >= 0x20 && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
    };
    // The one reading position. The lambdas below share it by reference and move it on, so the
    // order in which they are called is the order in which the text is read.
    std::size_t p = 0;
    // A name at p, p moved past it; empty when none.
    const auto name = [&]() {
        const std::size_t b = p;
        if (p < s.size() && name_start(s[p])) {
            while (p < s.size() && name_char(s[p])) ++p;
        }
        return s.substr(b, p - b);
    };
    struct Tag {
        std::string_view name;
        std::string_view r;  // the value of its attribute "r"
        bool empty = false;  // written "/>"
    };
    // A start tag at p (past its "<"), p moved past its end.
    const auto start_tag = [&](Tag& tag) {
        // Reading the name first also moves p to the attributes. The flags are reset here because
        // tag is an output of the caller.
        tag = {name(), {}, false};
        if (tag.name.empty()) return false;
        while (p < s.size()) {
            if (s[p] == '>') {
                ++p;
                return true;
            }
            if (s[p] == '/') {
                if (p + 1 >= s.size() || s[p + 1] != '>') return false;
                p += 2;
                tag.empty = true;
                return true;
            }
            // Exactly one space may stand before an attribute, as the printer writes it. A second
            // space, or one before ">" or "/>", makes the next name empty and fails the scan.
            if (s[p] != ' ') return false;
            ++p;
            const std::string_view attr = name();
            // A namespace declared in a row could make it another namespace's.
            if (attr.empty() || attr.substr(0, 5) == "xmlns" || s.substr(p, 2) != "=\"") return false;
            p += 2;
            const std::size_t b = p;
            while (p < s.size() && plain_char(s[p])) ++p;
            // The value loop stops at the first character that is not plain; only a closing double
            // quote is accepted there, so an entity or a single quote sends the slice to the
            // parser.
            if (p >= s.size() || s[p] != '"') return false;
            if (attr == "r") tag.r = s.substr(b, p - b);
            ++p;
        }
        return false;
    };
    // The content of an element whose start tag ends before p, up to and past its end tag.
    const auto content = [&](std::string_view element) {
        // The elements still open, innermost last. It starts with the cell itself, so the content
        // ends when the stack runs empty.
        std::vector<std::string_view> open{element};
        // True right after a start tag, before text or a child has been seen.
        bool just_opened = true;
        while (p < s.size()) {
            if (s[p] != '<') {
                const std::size_t b = p;
                bool spaces = true;
                while (p < s.size() && s[p] != '<') {
                    if (!plain_char(s[p])) return false;
                    spaces = spaces && s[p] == ' ';
                    ++p;
                }
                if (spaces && p > b) return false;
                just_opened = false;
                continue;
            }
            ++p;
            if (p < s.size() && s[p] == '/') {
                ++p;
                // An end tag directly after its start tag, as in "<v></v>", would be printed back
                // as "<v/>", so it is refused. So is an end tag that does not name the innermost
                // open element.
                if (just_opened || name() != open.back() || p >= s.size() || s[p] != '>') return false;
                ++p;
                open.pop_back();
                if (open.empty()) return true;
                just_opened = false;
                continue;
            }
            Tag tag;
            if (!start_tag(tag)) return false;
            // An element written "/>" is complete at once and counts as content of its parent;
            // only one that stays open is pushed.
            just_opened = !tag.empty;
            if (!tag.empty) open.push_back(tag.name);
        }
        return false;
    };
    const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    // White space between rows is skipped and belongs to no row's text, so it does not come back
    // when the sheet is written.
    while (true) {
        while (p < s.size() && blank(s[p])) ++p;
        if (p >= s.size()) break;
        if (s[p] != '<') return false;
        const std::size_t row_begin = p++;
        Tag row;
        if (!start_tag(row) || row.name != "row") return false;
        // The row's number as it is written, without a leading zero.
        if (row.r.empty() || row.r.size() > 7 || row.r.front() == '0') return false;
        int number = 0;
        for (const char c : row.r) {
            if (c < '0' || c > '9') return false;
            number = number * 10 + (c - '0');
        }
        // A repeated or lower number is refused as well, because rows are appended in rising order
        // and merging or sorting them needs their nodes.
        if (number <= previous || number > kMaxRows) return false;
        // Added before its cells are checked; a later failure therefore leaves a half-read row in
        // out, and the caller has to drop the list.
        PlainRow& found = out.emplace_back(PlainRow{number, {}, {}});
        if (!row.empty) {
            bool cells = false;
            int column = 0;
            while (true) {
                if (p >= s.size() || s[p] != '<') return false;
                if (s.substr(p, 2) == "</") {
                    p += 2;
                    // A row with an end tag but no cells would be printed back as "<row .../>", so
                    // it fails here.
                    if (!cells || name() != "row" || p >= s.size() || s[p] != '>') return false;
                    ++p;
                    break;
                }
                const std::size_t cell_begin = p++;
                Tag cell;
                if (!start_tag(cell) || cell.name != "c") return false;
                const int plain = plain_column(cell.r, row.r);
                // One test for two cases: a reference that is not plain gives 0, and column starts
                // at 0, so it fails together with a cell that repeats or goes behind the one
                // before.
                if (plain <= column) return false;
                column = plain;
                if (!cell.empty && !content(cell.name)) return false;
                // The span runs from the cell's "<" up to, not including, the character after its
                // last ">". For a row starting at 100 and a cell at 113 to 140 it is 13 to 40.
                found.spans.push_back({column, static_cast<std::uint32_t>(cell_begin - row_begin),
                                       static_cast<std::uint32_t>(p - row_begin)});
                cells = true;
            }
        }
        found.text = s.substr(row_begin, p - row_begin);
        previous = number;
    }
    // A slice of white space alone has no rows to offer and is reported as not scanned.
    return !out.empty();
}

}  // namespace

// Tries the compact form first, in which each row is kept as text and parsed when needed. If
// load_packed declines, it has emptied rows and doc again, and the sheet is parsed in one piece
// with every row's node kept in doc.
void SheetEditor::Impl::load() {
    place = where();
    {
        // Storage that read_once may use for the bytes. The inner block ends its life before the
        // part is parsed whole, so that both need not be in memory together.
        std::string scratch;
        if (load_packed(book.pkg.read_once(part(), scratch))) return;
    }
    rows.clear();
    // Set before indexing: from here on the row functions work on nodes in doc and leave open_row
    // and the packed text aside. No function here sets it back to false.
    whole = true;
    doc = book.pkg.xml(part());
    root = doc->document_element();
    names = spreadsheet_names(root);
    if (!names.is(root, "worksheet")) throw Error(where() + ": not a worksheet");
    prefix = name_prefix(root);
    data = names.child_in_order(root, "sheetData", kWorksheetOrder);
    index_cells();
}

// Works through three callbacks: one takes the sheet without its rows, one takes a slice of rows
// as parsed nodes, and one is first offered the slice as text. Both row callbacks add to rows in
// rising order, so the last key is the number that the next row must exceed.
bool SheetEditor::Impl::load_packed(std::string_view bytes) {
    // Cleared by a callback that meets something the compact form cannot hold. Later callbacks
    // then do nothing more, and the end of the function undoes what was collected.
    bool packable = true;
    read_xml_in_slices(
        bytes, place, "sheetData",
        [&](pugi::xml_node outline) {
            // A part that could not be cut comes whole; it is parsed again as such.
            // The slices are cut at the first element named sheetData, whatever its
            // namespace: when that is not SpreadsheetML's, the sheet is held whole.
            names = spreadsheet_names(outline);
            const pugi::xml_node sheet_data = child_named(outline, "sheetData");
            // Children still inside sheetData mean that the rows were not taken out of the
            // outline.
            if (!names.is(outline, "worksheet") ||
                (sheet_data && (sheet_data.first_child() || !names.is(sheet_data, "sheetData")))) {
                packable = false;
                return false;
            }
            if (sheet_data) names.declared_on(sheet_data);  // its rows are parsed apart from it
            doc = std::make_unique<pugi::xml_document>();
            for (pugi::xml_node n : outline.root().children()) doc->append_copy(n);
            // append_copy can stop part way when memory runs out and does not throw, so the copy
            // is compared with its source before it is relied on.
            if (!same_tree(doc->root(), outline.root())) throw std::bad_alloc();
            return true;
        },
        [&](pugi::xml_node slice) {
            for (pugi::xml_node r = slice.first_child(); r && packable; r = r.next_sibling()) {
                if (!names.is(r, "row")) {
                    packable = false;
                    break;
                }
                const int previous = rows.empty() ? 0 : rows.rbegin()->first;
                const pugi::xml_attribute ra = r.attribute("r");
                const int rn = row_number(ra ? ra.value() : nullptr, previous, place);
                // Packed rows are written out in map order as they stand. A repeated or backward
                // row has to be merged or moved, which index_cells does on the whole tree.
                if (rn <= previous) {
                    packable = false;
                    break;
                }
                // A missing reference reads as "" and one such as "05" differs from "5"; both get
                // the plain number, so the packed text names its row correctly.
                if (std::to_string(rn) != ra.value()) set_attr(r, "r", std::to_string(rn));
                RowEntry& entry = rows.emplace_hint(rows.end(), rn, RowEntry(r))->second;
                take_cells(entry, r, rn, place);
                // Packed at once, since the node belongs to the slice and the entry must not hold
                // it after the callback. take_cells has to run first because pack finds the cell
                // positions through entry.cells.
                pack(entry);
            }
        },
        [&](std::string_view slice) {
            // Rows that would print back as they are written are kept as their text
            // without being parsed: rows named without a prefix, of a sheet whose
            // SpreadsheetML names take none.
            if (!packable || !names.prefix().empty()) return false;
            std::vector<PlainRow> found;
            if (!scan_plain_rows(slice, rows.empty() ? 0 : rows.rbegin()->first, found)) return false;
            for (PlainRow& row : found) {
                RowEntry& entry = rows.emplace_hint(rows.end(), row.number, RowEntry(pugi::xml_node()))->second;
                // The views point into the slice, so the row takes its own copy of the text. The
                // spans need no adjustment, as they count from the start of the row.
                entry.packed = std::string(row.text);
                entry.spans = std::vector<CellSpan>(row.spans.begin(), row.spans.end());  // without spare room
                // Spans are in rising column order, so the ends of the list are the row's first
                // and last column. A row without cells keeps the values RowEntry starts with.
                if (!entry.spans.empty()) {
                    entry.first = entry.spans.front().column;
                    entry.last = entry.spans.back().column;
                }
            }
            return true;
        });
    if (!packable) {
        // Leaves nothing behind from the attempt, so load can start again with the whole part.
        rows.clear();
        doc.reset();
        return false;
    }
    root = doc->document_element();
    prefix = name_prefix(root);
    data = names.child_in_order(root, "sheetData", kWorksheetOrder);
    return true;
}

// Turns a row with nodes into its text and the position of each cell in it, then drops the nodes.
// The cells must stand in the row in column order, as take_cells and cell() keep them.
void SheetEditor::Impl::pack(RowEntry& entry) {
    std::string text;
    StringWriter writer(text);
    std::vector<CellSpan> spans;
    if (!entry.node.first_child()) {
        // A row without children is printed as one empty element and has no spans.
        entry.node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    } else {
        // The start tag, printed from a copy without the children, then each child as the
        // row prints it, so that where each cell stands is known.
        pugi::xml_document shell;
        pugi::xml_node copy = shell.append_child(entry.node.name());
        for (pugi::xml_attribute a : entry.node.attributes()) copy.append_copy(a);
        // A copy made in part would print another start tag, or none to cut the end tag from.
        if (!same_node(copy, entry.node)) throw std::bad_alloc();
        // With empty-element tags turned off, a row 5 without further attributes prints as "<row
        // r="5"></row>". Cutting the six characters of "</row>" leaves just the start tag, after
        // which the children are printed.
        copy.print(writer, "", pugi::format_raw | pugi::format_no_empty_element_tags, pugi::encoding_utf8);
        const std::string end_tag = std::string("</") + entry.node.name() + ">";
        text.resize(text.size() - end_tag.size());
        auto cell = entry.cells.begin();
        for (pugi::xml_node c = entry.node.first_child(); c; c = c.next_sibling()) {
            const std::size_t begin = text.size();
            c.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
            // Other children of the row are printed too but get no span. The map's iterator moves
            // only on a match, which works because map order and node order agree.
            if (cell != entry.cells.end() && cell->second == c) {
                spans.push_back({cell->first, static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(text.size())});
                ++cell;
            }
        }
        text += end_tag;
    }
    entry.packed = std::string(text);  // a copy without spare room, as every row is held so
    entry.spans = std::vector<CellSpan>(spans.begin(), spans.end());
    // Must come before the node is cleared: column_span reads the cells while there is a node and
    // falls back on these very two fields once there is none.
    std::tie(entry.first, entry.last) = column_span(entry);
    // From here on the entry refers to no document, so the caller is free to destroy the one the
    // row came from.
    entry.node = {};
    entry.cells.clear();
}

// Ends the editing of the one open row. A changed row is packed anew; an unchanged one only drops
// its nodes, since its packed text still holds. Nodes handed out from that row are dead
// afterwards.
void SheetEditor::Impl::close_row() {
    if (whole || open_row == 0) return;
    RowEntry& entry = rows.at(open_row);
    if (open_changed) {
        pack(entry);
    } else {
        entry.node = {};
        entry.cells.clear();
    }
    // Comes last, because pack still prints from this document and the entry's handles point into
    // it.
    open_doc.reset();
    open_row = 0;
    open_changed = false;
}

// Gives the row with live nodes, or null when the sheet has no such row. In the compact form this
// may close another row first, so a node taken from an earlier row must not be used after the
// call.
RowEntry* SheetEditor::Impl::find_row(int row) {
    const auto it = rows.find(row);
    if (it == rows.end()) return nullptr;
    RowEntry& entry = it->second;
    if (whole || open_row == row) return &entry;
    close_row();
    open_doc = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result result =
        open_doc->load_buffer(entry.packed.data(), entry.packed.size(), kXmlParseOptions | pugi::parse_fragment,
                              pugi::encoding_utf8);
    if (result.status == pugi::status_out_of_memory) throw std::bad_alloc();
    if (!result || !open_doc->first_child()) throw Error(place + ": row " + std::to_string(row) + " cannot be read again");
    entry.node = open_doc->first_child();
    // open_changed is false at this point; row_entry sets it when the row is fetched for writing.
    open_row = row;
    // The text was written from cells already placed, in order: a cell's reference, when
    // it has one, is its own name, and one without stands after the cell before.
    int col = 0;
    for (pugi::xml_node c = entry.node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element || !names.is(c, "c")) continue;
        const std::string_view r = c.attribute("r").value();
        // "AB12" is cut at its first digit and gives 28. A cell without a reference after one in
        // column 3 is taken as column 4.
        col = r.empty() ? col + 1 : column_number(r.substr(0, r.find_first_of("0123456789")));
        entry.cells.emplace_hint(entry.cells.end(), col, c);
    }
    return &entry;
}

// Moves from packed rows to nodes in doc, for work that needs many rows at once. It closes the
// open row, so nodes taken from that row must be looked up again. A sheet already whole returns at
// once, and its nodes stay good.
void SheetEditor::Impl::make_whole() {
    if (whole) return;
    // The open row may hold changes that its packed text lacks; closing it brings the text up to
    // date before it is parsed.
    close_row();
    for (auto& [rn, r] : rows) {
        const pugi::xml_parse_result result =
            data.append_buffer(r.packed.data(), r.packed.size(), kXmlParseOptions | pugi::parse_fragment,
                               pugi::encoding_utf8);
        if (result.status == pugi::status_out_of_memory) throw std::bad_alloc();
        if (!result) throw Error(place + ": row " + std::to_string(rn) + " cannot be read again");
        // Swapping with an empty string gives the memory back, so the text and the nodes of the
        // sheet are not both kept as the loop goes on.
        std::string().swap(r.packed);
        std::vector<CellSpan>().swap(r.spans);
        // The text just parsed holds one row, so the last child of sheetData is that row.
        r.node = data.last_child();
        take_cells(r, r.node, rn, place);
    }
    whole = true;
}

// The first and last column that have a cell, or 0 and 0 for none. A packed row answers from the
// stored pair and a row with nodes from its cells, so callers need not open it.
std::pair<int, int> SheetEditor::Impl::column_span(const RowEntry& r) const {
    if (!r.node) return {r.first, r.last};
    if (r.cells.empty()) return {0, 0};
    return {r.cells.begin()->first, r.cells.rbegin()->first};
}

bool SheetEditor::Impl::holds_cell_formulas() const {
    for (const auto& [rn, r] : rows) {
        if (!r.node) {
            // A packed row is judged by its text alone, without parsing it.
            if (may_hold_cell_formulas(r.packed)) return true;
            continue;
        }
        for (const auto& [cn, c] : r.cells) {
            if (names.child(c, "f")) return true;
        }
    }
    return false;
}

std::string SheetEditor::Impl::to_xml() {
    update_dimension();
    if (whole || rows.empty()) return serialize_xml(*doc);
    // Puts edits of the open row into its text, which is all that is written below; without this
    // they would be missing from the result.
    close_row();
    // The rows go where a marker stands in the part printed without them.
    constexpr std::string_view kMarker = "<!--velvane rows-->";
    pugi::xml_node mark = data.append_child(pugi::node_comment);
    // The comment node takes only the inner text: dropping four characters in front and three at
    // the end of the marker leaves the 12 of "velvane rows".
    mark.set_value(std::string(kMarker.substr(4, kMarker.size() - 7)).c_str());
    std::string outline = serialize_xml(*doc);
    // Removed straight after printing, so the marker stays neither in the document nor in a later
    // result.
    data.remove_child(mark);
    const auto at = outline.find(kMarker);
    // A sheet may hold a comment with the same text. Unless the marker is found exactly once the
    // place of the rows is unclear, and the sheet is printed from its full tree instead.
    if (at == std::string::npos || outline.find(kMarker, at + 1) != std::string::npos) {
        make_whole();
        return serialize_xml(*doc);
    }
    // The exact final length, so that the output is allocated once and not grown while rows are
    // added.
    std::size_t size = outline.size() - kMarker.size();
    for (const auto& [rn, r] : rows) size += r.packed.size();
    std::string out;
    out.reserve(size);
    out.append(outline, 0, at);
    for (const auto& [rn, r] : rows) out += r.packed;
    out.append(outline, at + kMarker.size());
    return out;
}

// Rows and cells are indexed as the reader places them, refusing what it refuses: a
// row without a usable number and a cell whose reference cannot be read, is fixed with
// "$" or names another row stand at their position (and get the reference they stand
// at); rows out of order are put in order, and a row given in several elements becomes
// one, a cell given twice keeping its last appearance.
void SheetEditor::Impl::index_cells() {
    rows.clear();
    int previous = 0;
    for (pugi::xml_node r = data.first_child(); r;) {
        // Fetched before r is moved or removed, after which its sibling would no longer be the
        // next one to visit.
        const pugi::xml_node next = r.next_sibling();
        if (r.type() != pugi::node_element || !names.is(r, "row")) {
            r = next;
            continue;
        }
        const pugi::xml_attribute ra = r.attribute("r");
        const int rn = row_number(ra ? ra.value() : nullptr, previous, place);
        if (std::to_string(rn) != ra.value()) set_attr(r, "r", std::to_string(rn));
        // Follows the row last read, even a lower one, because a row without a number counts from
        // the element before it.
        previous = rn;
        auto it = rows.lower_bound(rn);
        if (it != rows.end() && it->first == rn) {
            // The cells of a repeated row go into the element met first. What is left of the
            // second one, its attributes included, is removed.
            take_cells(it->second, r, rn, place);
            remove_node(data, r);
        } else {
            // With rows 2, 5, 3 the search for 3 finds 5 and moves the node in front of it. A
            // number higher than those so far is already in the right place.
            if (it != rows.end()) data.insert_move_before(r, it->second.node);
            take_cells(rows.emplace_hint(it, rn, RowEntry(r))->second, r, rn, place);
        }
        r = next;
    }
}

// Adds the cells of one row element to the entry and leaves them in column order, both in the map
// and under entry.node. from is entry.node itself, or a second element for the same row whose
// cells are moved over.
void SheetEditor::Impl::take_cells(RowEntry& entry, pugi::xml_node from, int row, std::string_view place) {
    // Listed first, because the loop below moves and removes nodes and could not follow their
    // siblings at the same time.
    std::vector<pugi::xml_node> cells;
    for (pugi::xml_node c : from.children()) {
        if (c.type() == pugi::node_element && names.is(c, "c")) cells.push_back(c);
    }
    const std::string row_digits = std::to_string(row);
    int col = 0;
    for (pugi::xml_node c : cells) {
        const pugi::xml_attribute ra = c.attribute("r");
        // The quick test settles a reference that is already plain; only the others go through
        // cell_column and may be rewritten.
        if (const int plain = ra ? plain_column(ra.value(), row_digits) : 0) {
            col = plain;
        } else {
            col = cell_column(ra ? ra.value() : nullptr, row, col, place);
            // Only a reference that exists is corrected. A cell without one stays so, and its
            // place after the cell before it tells its column.
            if (ra && cell_name(row, col) != ra.value()) set_attr(c, "r", cell_name(row, col));
        }
        auto at = entry.cells.lower_bound(col);
        if (at != entry.cells.end() && at->first == col) {
            // The later cell takes the place of the earlier one, so the order holds, and the
            // earlier is then deleted with its value and style.
            entry.node.insert_move_before(c, at->second);
            remove_node(entry.node, at->second);
            at->second = c;
            continue;
        }
        if (at != entry.cells.end()) {
            // A cell behind its column order moves in front of the next higher one: after A1 and
            // D1, a late B1 goes before D1.
            entry.node.insert_move_before(c, at->second);
        } else if (c.parent() != entry.node) {
            entry.node.append_move(c);
        }
        entry.cells.emplace_hint(at, col, c);
    }
}

// A lookup for reading. For a packed row that is not open, the node comes from read_doc, a scratch
// document loaded again by the next such lookup: use it at once, and do not write to it, as
// changes there never reach the sheet.
pugi::xml_node SheetEditor::Impl::find_cell(int row, int column) {
    // The open row must be read from its nodes, since its packed text may be out of date until
    // close_row.
    if (!whole && open_row != row) {
        const auto it = rows.find(row);
        if (it == rows.end()) return {};
        const RowEntry& entry = it->second;
        // Spans are in rising column order, which this binary search depends on. It stops at the
        // first column not below the one wanted, and the next check tells a hit from a gap.
        const auto span = std::lower_bound(entry.spans.begin(), entry.spans.end(), column,
                                           [](const CellSpan& s, int col) { return s.column < col; });
        if (span == entry.spans.end() || span->column != column) return {};
        if (!read_doc) read_doc = std::make_unique<pugi::xml_document>();
        const pugi::xml_parse_result result =
            read_doc->load_buffer(entry.packed.data() + span->begin, span->end - span->begin,
                                  kXmlParseOptions | pugi::parse_fragment, pugi::encoding_utf8);
        if (result.status == pugi::status_out_of_memory) throw std::bad_alloc();
        if (!result || !read_doc->first_child()) {
            throw Error(place + ": row " + std::to_string(row) + " cannot be read again");
        }
        return read_doc->first_child();
    }
    RowEntry* r = find_row(row);
    if (!r) return {};
    auto c = r->cells.find(column);
    return c == r->cells.end() ? pugi::xml_node() : c->second;
}

// The way to a row for writing, which is created if absent. It takes the row to be changed and
// marks it for packing, so it should not serve plain reading. Nodes of a row opened before may be
// gone after the call.
RowEntry& SheetEditor::Impl::row_entry(int row) {
    if (row < 1 || row > kMaxRows) throw Error(where() + ": row " + std::to_string(row) + " is outside the sheet");
    if (RowEntry* r = find_row(row)) {
        open_changed = true;
        return *r;
    }
    // Reached only for a new row. For an existing one the caller sets changed once it really
    // alters something.
    changed = true;
    if (!whole) {
        close_row();
        open_doc = std::make_unique<pugi::xml_document>();
        // The new row begins in its own document with no packed text; close_row prints that text
        // later, which is why open_changed is set at once.
        pugi::xml_node node = open_doc->append_child(el("row").c_str());
        node.append_attribute("r") = row;
        open_row = row;
        open_changed = true;
        return rows.emplace(row, RowEntry(node)).first->second;
    }
    // Finds the next higher row, so the new element goes in front of it and sheetData stays in
    // order.
    auto it = rows.lower_bound(row);
    pugi::xml_node node = it == rows.end() ? data.append_child(el("row").c_str())
                                           : data.insert_child_before(el("row").c_str(), it->second.node);
    node.append_attribute("r") = row;
    return rows.emplace_hint(it, row, RowEntry(node))->second;
}

// Gives the cell for a change of its value. When it holds the first cell of a shared formula,
// clearing it means rewriting cells in other rows, so the sheet is made whole beforehand.
pugi::xml_node SheetEditor::Impl::cell_to_write(int row, int column) {
    pugi::xml_node c = cell(row, column);
    if (whole) return c;
    const pugi::xml_node f = names.child(c, "f");
    if (!f || std::string_view(f.attribute("t").value()) != "shared" || !f.attribute("ref")) return c;
    make_whole();
    // Looked up again because make_whole has closed the row and the node in c went with it.
    return cell(row, column);
}

// Gives the existing cell or creates an empty one. In the compact form the node stays usable only
// until another row is opened or the sheet is made whole.
pugi::xml_node SheetEditor::Impl::cell(int row, int column) {
    if (column < 1 || column > kMaxColumns) {
        throw Error(where() + ": column " + std::to_string(column) + " is outside the sheet");
    }
    RowEntry& r = row_entry(row);
    auto it = r.cells.lower_bound(column);
    if (it != r.cells.end() && it->first == column) return it->second;
    // The row's span hint may no longer hold; it is optional.
    r.node.remove_attribute("spans");
    // The map's lower bound is the next cell to the right, so inserting before it keeps the column
    // order that pack and the spans need.
    pugi::xml_node node = it == r.cells.end() ? r.node.append_child(el("c").c_str())
                                              : r.node.insert_child_before(el("c").c_str(), it->second);
    node.append_attribute("r") = cell_name(row, column).c_str();
    changed = true;
    r.cells.emplace_hint(it, column, node);
    return node;
}

// Finds the cell that carries the text of shared formula si, which is the one with a ref
// attribute. If several match, the last in sheet order wins; if none does, the node is empty.
// Makes the sheet whole, so nodes from packed rows are lost to the caller.
std::pair<pugi::xml_node, CellRef> SheetEditor::Impl::shared_master(std::string_view si) {
    make_whole();
    std::pair<pugi::xml_node, CellRef> master;
    for (const auto& [rn, r] : rows) {
        for (const auto& [cn, c] : r.cells) {
            pugi::xml_node f = names.child(c, "f");
            if (f && std::string_view(f.attribute("t").value()) == "shared" && si == f.attribute("si").value() &&
                f.attribute("ref")) {
                master = {f, CellRef{rn, cn}};
            }
        }
    }
    return master;
}

// Dissolves a shared formula: each cell of the group gets its own text. Needed before the first
// cell is overwritten, since the others hold no formula text themselves. Without a first cell
// nothing is changed.
void SheetEditor::Impl::unshare(const std::string& si) {
    make_whole();
    const auto [master, master_at] = shared_master(si);
    if (!master) return;
    // Copied beforehand, because the loop rewrites the first cell too.
    const std::string text = master.text().get();
    for (auto& [rn, r] : rows) {
        for (auto& [cn, c] : r.cells) {
            pugi::xml_node f = names.child(c, "f");
            if (!f || std::string_view(f.attribute("t").value()) != "shared" || si != f.attribute("si").value()) continue;
            // Moved by the distance from the first cell: with "A2*2" in C2, the cell C5 is 3 rows
            // and 0 columns away and gets "A5*2". The first cell has distance 0 and keeps its
            // references.
            f.text().set(translate_formula(text, rn - master_at.row, cn - master_at.column).c_str());
            f.remove_attribute("t");
            f.remove_attribute("si");
            f.remove_attribute("ref");
        }
    }
    changed = true;
}

// Takes formula, value and type off a cell and leaves its style. In the compact form the cell must
// come from cell_to_write: unshare would otherwise close the row that c belongs to.
void SheetEditor::Impl::clear_value(pugi::xml_node c) {
    if (pugi::xml_node f = names.child(c, "f")) {
        if (std::string_view(f.attribute("t").value()) == "shared" && f.attribute("ref")) {
            unshare(f.attribute("si").value());
            f = names.child(c, "f");
        }
        remove_node(c, f);
        book.formulas_moved = true;  // the calculation chain no longer matches
    }
    remove_node(c, names.child(c, "v"));
    remove_node(c, names.child(c, "is"));
    // A type left behind would give the next value a wrong meaning: with "s" still there, a number
    // would be read as an index into the shared strings.
    c.remove_attribute("t");
}

void SheetEditor::Impl::write_value(pugi::xml_node c, const CellValue& value) {
    // The old content goes first, so the branches below only add what their type needs. For an
    // empty value nothing is added, and a styled empty cell remains.
    clear_value(c);
    changed = true;
    book.values_changed = true;
    auto put = [&](const std::string& v) {
        // Placed by kCellOrder, because a cell may hold other children that have to come before or
        // after v.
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
                // Empty text is stored as no value at all, so it reads back as an empty cell and
                // not as an empty string.
                if (v.empty()) return;
                set_type("s");
                // The cell holds only the index of the text in the workbook's shared strings; "s"
                // marks it as such.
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
                // The time is counted in microseconds, 86,400,000,000 to a day, and becomes a
                // fraction of one: 18:00 is 64,800,000,000 and gives 0.75, added to the day
                // number.
                const double day = static_cast<double>(v.time.count()) / 86'400'000'000.0;
                put(number_text(date_serial(v.date, book.date1904) + day));
                ensure_date_format(c, "yyyy-mm-dd hh:mm:ss");
            } else if constexpr (std::is_same_v<T, TimeOfDay>) {
                put(number_text(static_cast<double>(v.since_midnight.count()) / 86'400'000'000.0));
                ensure_date_format(c, "hh:mm:ss");
            } else if constexpr (std::is_same_v<T, Duration>) {
                put(number_text(static_cast<double>(v.length.count()) / 86'400'000'000.0));
                // The brackets let the hours run past 24: a length of 36 hours is stored as 1.5
                // and shown as 36:00:00.
                ensure_date_format(c, "[h]:mm:ss");
            } else if constexpr (std::is_same_v<T, CellError>) {
                set_type("e");
                put(v.code);
            }
        },
        value);
}

// A date is stored as a plain number, and only the number format tells that it is one; read()
// relies on it as well. A date style already on the cell is kept, otherwise a style is derived
// that changes just the number format.
void SheetEditor::Impl::ensure_date_format(pugi::xml_node c, const char* code) {
    StyleSheet& styles = book.style_sheet();
    const int s = c.attribute("s").as_int(0);
    if (styles.is_date_style(s)) return;
    CellStyle change;
    change.number_format = code;
    set_style(c, styles.derive(s, change));
}

void SheetEditor::Impl::set_style(pugi::xml_node c, int style) {
    // Style 0 is the default and is expressed by having no attribute; negative numbers are treated
    // alike.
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

CellValue SheetEditor::Impl::read(const pugi::xml_node& c) const {
    const std::string_view t = c.attribute("t").value();
    const pugi::xml_node v = names.child(c, "v");
    // Inline text stands in "is" and needs no v, so this type is dealt with before the check for a
    // missing v.
    if (t == "inlineStr") return string_item_text(names.child(c, "is"), names);
    if (!v) return std::monostate{};
    const std::string text = v.text().get();
    // The value is an index, not the text. An empty v reads as an empty cell, not as string 0.
    if (t == "s") return text.empty() ? CellValue{} : CellValue{book.string_at(std::atoi(text.c_str()))};
    if (t == "str") return unescape_cell_text(text);
    if (t == "b") return text == "1" || text == "true";
    if (t == "e") return CellError{text};
    if (text.empty()) return std::monostate{};
    if (t == "d") {
        // Text that does not parse as a date is handed back as it is, so nothing in the cell is
        // lost.
        if (auto date = parse_date_cell(text, book.serial_days)) return *date;
        return text;
    }
    const std::optional<CellValue> plain = parse_cell_number(text);
    // A cell without a known type is taken as a number; content that is not one comes back as
    // text.
    if (!plain) return text;
    const int s = c.attribute("s").as_int(0);
    // A cell without a style, or with style 0, counts as a plain number without asking the style
    // sheet.
    const NumberKind kind = s > 0 ? book.style_sheet().number_kind(s) : NumberKind::plain;
    if (kind == NumberKind::plain) return *plain;
    // This local name hides the member whole. It points to the integer when the number was read as
    // one; both kinds are turned into a double for the date calculation.
    const auto* whole = std::get_if<std::int64_t>(&*plain);
    return serial_value(whole ? static_cast<double>(*whole) : std::get<double>(*plain), kind, book.date1904, *plain);
}

SheetEditor::SheetEditor(WorkbookEditor::Impl& book, std::size_t index)
    : impl_(std::make_unique<Impl>(book, index)) {
    impl_->load();
}
SheetEditor::~SheetEditor() = default;

const std::string& SheetEditor::name() const { return impl_->name(); }

CellValue SheetEditor::value(int row, int column) const {
    // The node may live in the scratch document of find_cell, so it is read before any other
    // lookup.
    pugi::xml_node c = impl_->find_cell(row, column);
    return c ? impl_->read(c) : CellValue{};
}

std::optional<std::string> SheetEditor::formula(int row, int column) const {
    pugi::xml_node c = impl_->find_cell(row, column);
    pugi::xml_node f = impl_->names.child(c, "f");
    if (!f) return std::nullopt;
    // A cell sharing the formula of a first cell holds no text of its own: it reads as
    // that formula copied here.
    if (std::string_view(f.attribute("t").value()) == "shared" && !f.attribute("ref")) {
        const std::string si = f.attribute("si").value();  // the cell's row may be packed again
        const auto [master, at] = impl_->shared_master(si);
        // The first cell's text is moved by the distance to this cell: "B2+C2" in D2, asked for in
        // D4, is 2 rows away and reads as "B4+C4". The cell itself is not changed.
        if (master) return translate_formula(master.text().get(), row - at.row, column - at.column);
    }
    return std::string(f.text().get());
}

int SheetEditor::style_of(int row, int column) const {
    // pugixml gives 0 for an attribute of an empty node, so a missing cell reports the default
    // style.
    return impl_->find_cell(row, column).attribute("s").as_int(0);
}

int SheetEditor::last_row() const {
    for (auto it = impl_->rows.rbegin(); it != impl_->rows.rend(); ++it) {
        // Rows without cells, such as ones that only carry a height, are passed over. A cell with
        // only a style does count.
        if (impl_->column_span(it->second).first != 0) return it->first;
    }
    return 0;
}

int SheetEditor::last_column() const {
    int last = 0;
    for (const auto& [rn, r] : impl_->rows) last = std::max(last, impl_->column_span(r).second);
    return last;
}

void SheetEditor::set_value(int row, int column, const CellValue& value) {
    impl_->write_value(impl_->cell_to_write(row, column), value);
}

void SheetEditor::set_cell(int row, int column, const CellValue& value, int style) {
    pugi::xml_node c = impl_->cell_to_write(row, column);
    // The style comes before the value, because writing a date checks the cell's present style and
    // derives a date format from it. The other way round, this style would replace that format.
    impl_->set_style(c, style);
    impl_->write_value(c, value);
}

// Uses cell and not cell_to_write: a style leaves the formula alone, so the sheet need not be made
// whole.
void SheetEditor::set_style(int row, int column, int style) { impl_->set_style(impl_->cell(row, column), style); }

void SheetEditor::change_style(int row, int column, const CellStyle& changes) {
    pugi::xml_node c = impl_->cell(row, column);
    // The changes are laid over the cell's present style, so properties not named in them stay.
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
    // Written as a negated range so that NaN, for which every comparison is false, is refused too.
    if (column < 1 || column > kMaxColumns || !(width >= 0 && width <= 255)) {
        throw Error(impl_->where() + ": a column width of " + number_text(width) + " for column " +
                    std::to_string(column) + " is not possible");
    }
    Impl& s = *impl_;
    pugi::xml_node cols = s.names.child_in_order(s.root, "cols", kWorksheetOrder);
    pugi::xml_node target;
    // The first entry that starts to the right of the column; a new entry goes in front of it to
    // keep the list in order.
    pugi::xml_node before;
    for (pugi::xml_node c = cols.first_child(); c; c = c.next_sibling()) {
        const int lo = c.attribute("min").as_int(0);
        const int hi = c.attribute("max").as_int(0);
        if (lo > column) { before = c; break; }
        if (lo <= column && column <= hi) {
            // Split a range so that only this column changes.
            if (lo < column) {
                // With an entry for columns 2 to 6 and column 4 wanted, this copy becomes 2 to 3
                // and c starts at 4. Copies keep the width and style of the range, so the other
                // columns look as before.
                pugi::xml_node left = cols.insert_copy_before(c, c);
                left.attribute("max") = column - 1;
                c.attribute("min") = column;
            }
            if (hi > column) {
                // Copied before c's max is cut, so the copy still ends at 6 and becomes 5 to 6,
                // leaving c as column 4 alone.
                pugi::xml_node right = cols.insert_copy_after(c, c);
                right.attribute("min") = column + 1;
                c.attribute("max") = column;
            }
            target = c;
            break;
        }
    }
    // No entry covered the column, so it gets one of its own, at the end if none starts further
    // right.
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
    // row_entry has marked the row as changed, so the new attributes are in its text when it is
    // packed. A row without cells is created just to carry the height.
    pugi::xml_node r = impl_->row_entry(row).node;
    set_attr(r, "ht", number_text(points));
    set_attr(r, "customHeight", "1");
    impl_->changed = true;
}

void SheetEditor::freeze_panes(int row, int column) {
    // The cell given is the first one that scrolls. At row 1 and column 1 nothing would be left to
    // freeze, so that is refused.
    if (row < 1 || column < 1 || row > kMaxRows || column > kMaxColumns || (row == 1 && column == 1)) {
        throw Error(impl_->where() + ": panes cannot be frozen at " + cell_name(row, column));
    }
    Impl& s = *impl_;
    pugi::xml_node views = s.names.child_in_order(s.root, "sheetViews", kWorksheetOrder);
    pugi::xml_node view = s.names.child(views, "sheetView");
    if (!view) {
        view = views.append_child(s.el("sheetView").c_str());
        view.append_attribute("workbookViewId") = 0;
    }
    while (pugi::xml_node p = s.names.child(view, "pane")) remove_node(view, p);
    while (pugi::xml_node p = s.names.child(view, "selection")) remove_node(view, p);
    // Names the part that scrolls: split both ways it is bottom right, with rows only bottom left,
    // with columns only top right.
    const char* active = row > 1 && column > 1 ? "bottomRight" : (row > 1 ? "bottomLeft" : "topRight");
    pugi::xml_node pane = insert_in_order(view, "pane", kSheetViewOrder);
    // The splits count frozen columns and rows: for row 3 and column 2 they are xSplit 1 and
    // ySplit 2, with B3 as the top left cell. A direction without a split gets no attribute.
    if (column > 1) pane.append_attribute("xSplit") = column - 1;
    if (row > 1) pane.append_attribute("ySplit") = row - 1;
    pane.append_attribute("topLeftCell") = cell_name(row, column).c_str();
    pane.append_attribute("activePane") = active;
    pane.append_attribute("state") = "frozen";
    // The old selections were removed because they could name panes that no longer exist; the new
    // one puts the cursor in the scrolling pane.
    pugi::xml_node sel = insert_in_order(view, "selection", kSheetViewOrder);
    sel.append_attribute("pane") = active;
    sel.append_attribute("activeCell") = cell_name(row, column).c_str();
    sel.append_attribute("sqref") = cell_name(row, column).c_str();
    s.changed = true;
}

// All input is checked before the tree is touched, so a refused call adds nothing to the sheet.
void SheetEditor::add_list_validation(std::string_view ranges, const std::vector<std::string>& items, bool allow_blank) {
    Impl& s = *impl_;
    std::string list;
    for (const auto& item : items) {
        // The entries are joined by commas in one string, with no way to write a comma inside an
        // entry.
        if (item.empty() || item.find(',') != std::string::npos) {
            throw Error(s.where() + ": the list entry \"" + item + "\" is empty or holds a comma");
        }
        if (!list.empty()) list += ',';
        for (char c : item) {
            list += c;
            // The list ends up as a string literal in a formula, where a quote is written twice.
            if (c == '"') list += '"';
        }
    }
    // The length is that of the joined list, so separating commas and doubled quotes count towards
    // the 255.
    if (items.empty() || list.size() > 255) {
        throw Error(s.where() + ": a drop-down list needs between 1 entry and 255 characters");
    }
    std::string sqref;
    std::string_view rest = ranges;
    while (!rest.empty()) {
        const auto sp = rest.find(' ');
        const std::string_view area = rest.substr(0, sp);
        // Several spaces in a row give empty pieces, which are skipped; the result has single
        // spaces between its ranges.
        if (!area.empty()) {
            const auto colon = area.find(':');
            // Without a colon the first part is the whole area, so "D4" is checked as one cell and
            // "A1:B2" as two.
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
    pugi::xml_node dvs = s.names.child_in_order(s.root, "dataValidations", kWorksheetOrder);
    pugi::xml_node dv = dvs.append_child(s.el("dataValidation").c_str());
    dv.append_attribute("type") = "list";
    if (allow_blank) dv.append_attribute("allowBlank") = 1;
    dv.append_attribute("showInputMessage") = 1;
    dv.append_attribute("showErrorMessage") = 1;
    dv.append_attribute("sqref") = sqref.c_str();
    // The entries Yes and No are stored as "Yes,No" with the quotes included, which marks a
    // literal list and not a reference to cells.
    dv.append_child(s.el("formula1").c_str()).text().set(("\"" + list + "\"").c_str());
    int count = 0;
    // Counted anew from the elements present, so the attribute is right even if it was wrong or
    // missing before. Nodes of another kind add 0.
    for (pugi::xml_node c : dvs.children()) count += s.names.is(c, "dataValidation");
    set_attr(dvs, "count", std::to_string(count));
    s.changed = true;
}

void SheetEditor::Impl::update_dimension() {
    pugi::xml_node dim = names.child(root, "dimension");
    // The dimension is optional; a sheet that came without one is not given one.
    if (!dim) return;
    int r0 = 0, r1 = 0, c0 = 0, c1 = 0;
    for (const auto& [rn, r] : rows) {
        const auto [lo, hi] = column_span(r);
        // Rows without cells do not widen the used area, even when they have a height.
        if (lo == 0) continue;
        // The map runs in rising order, so the first row with cells is the top and the last one
        // seen is the bottom. Columns have no such order across rows and need the minimum and
        // maximum.
        if (r0 == 0) r0 = rn;
        r1 = rn;
        c0 = c0 == 0 ? lo : std::min(c0, lo);
        c1 = std::max(c1, hi);
    }
    // A sheet without cells is given as "A1", a single cell by its name alone, such as "B3", and
    // anything larger as a range such as "B2:D9".
    const std::string ref = r0 == 0 ? "A1"
                            : (r0 == r1 && c0 == c1) ? cell_name(r0, c0)
                                                     : cell_name(r0, c0) + ":" + cell_name(r1, c1);
    set_attr(dim, "ref", ref);
}

}  // namespace velvane::ooxml
