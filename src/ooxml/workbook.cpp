#include "ooxml/workbook.h"

#include "ooxml/cell_ref.h"
#include "ooxml/cell_text.h"
#include "ooxml/error.h"
#include "ooxml/number_format.h"
#include "ooxml/string_table.h"
#include "ooxml/workbook_parts.h"
#include "ooxml/xml.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

namespace velvane::ooxml {

namespace {

constexpr std::uint32_t kMaxColumn = 16'384;
constexpr std::uint32_t kNoStyle = 0xFFFF'FFFF;  // a row or cell without a style of its own
constexpr std::uint32_t kNoFill = 0xFFFF'FFFF;
constexpr std::uint32_t kNoRow = 0xFFFF'FFFF;
// Sheets up to this size are parsed whole, larger ones a slice at a time.
constexpr std::size_t kWholeSheetBytes = 512 * 1024;

// Excel's own namespace, in which it writes a macro sheet's root.
constexpr std::string_view kExcelMainNs = "http://schemas.microsoft.com/office/excel/2006/main";

// Whether a sheet part's root is that of a sheet of cells: a worksheet, or a macro
// sheet, whose root Excel writes in its own namespace over SpreadsheetML's cells.
bool cell_sheet_root(const pugi::xml_node& root, const NamespaceNames& names) {
    return names.is(root, "worksheet") || names.is(root, "macrosheet") ||
           (local_name(root) == "macrosheet" && element_namespace(root) == kExcelMainNs);
}

bool parse_uint(std::string_view s, std::uint64_t& out) {
    if (s.empty()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// ---------------------------------------------------------------------------------
// Cell references

// ---------------------------------------------------------------------------------
// Workbook-wide data shared by the sheets

struct XfStyle {
    NumberKind number_kind = NumberKind::plain;
    std::uint32_t fill = 0;
};

struct Shared {
    std::string display_name;
    bool date1904 = false;
    bool serial_days = false;  // WorkbookParts::serial_days
    StringTable strings;
    std::vector<XfStyle> styles;  // cellXfs, by index
    std::vector<CellFill> fills;
};

CellFill read_fill(pugi::xml_node fill) {
    CellFill out;
    pugi::xml_node pattern = child_named(fill, "patternFill");
    if (!pattern) return out;  // a gradient fill has no pattern
    const char* type = pattern.attribute("patternType").value();
    out.pattern_type = *type ? type : "none";
    pugi::xml_node fg = child_named(pattern, "fgColor");
    if (!fg) return out;
    out.tint = fg.attribute("tint").as_double(0.0);
    if (pugi::xml_attribute rgb = fg.attribute("rgb")) {
        std::string argb = rgb.value();
        for (char& c : argb) {
            if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 32);
        }
        if (argb.size() == 6) argb = "FF" + argb;  // a bare RGB value is opaque
        out.color_kind = CellFill::ColorKind::rgb;
        out.argb = std::move(argb);
    } else if (pugi::xml_attribute theme = fg.attribute("theme")) {
        out.color_kind = CellFill::ColorKind::theme;
        out.theme = theme.as_int(-1);
    } else if (pugi::xml_attribute indexed = fg.attribute("indexed")) {
        out.color_kind = CellFill::ColorKind::indexed;
        out.indexed = indexed.as_int(-1);
    } else if (xml_true(fg.attribute("auto").value())) {
        out.color_kind = CellFill::ColorKind::automatic;
    }
    return out;
}

void read_styles(const Package& pkg, const std::string& part, Shared& shared) {
    auto doc = pkg.xml(part);
    pugi::xml_node root = doc->document_element();
    std::vector<std::pair<std::uint64_t, std::string>> custom;
    if (pugi::xml_node formats = child_named(root, "numFmts")) {
        for (pugi::xml_node f = formats.first_child(); f; f = f.next_sibling()) {
            if (!has_local_name(f, "numFmt")) continue;
            std::uint64_t id = 0;
            if (parse_uint(f.attribute("numFmtId").value(), id)) custom.emplace_back(id, f.attribute("formatCode").value());
        }
    }
    auto kind_of = [&](std::uint64_t id) {
        // A format the workbook defines itself wins over the built-in one of that id.
        for (const auto& [fid, code] : custom) {
            if (fid == id) return classify_number_format(code);
        }
        return builtin_number_kind(id);
    };
    if (pugi::xml_node fills = child_named(root, "fills")) {
        for (pugi::xml_node f = fills.first_child(); f; f = f.next_sibling()) {
            if (has_local_name(f, "fill")) shared.fills.push_back(read_fill(f));
        }
    }
    if (pugi::xml_node xfs = child_named(root, "cellXfs")) {
        for (pugi::xml_node xf = xfs.first_child(); xf; xf = xf.next_sibling()) {
            if (!has_local_name(xf, "xf")) continue;
            XfStyle style;
            std::uint64_t id = 0;
            if (parse_uint(xf.attribute("numFmtId").value(), id)) style.number_kind = kind_of(id);
            std::uint64_t fill = 0;
            if (parse_uint(xf.attribute("fillId").value(), fill) && fill < shared.fills.size()) {
                style.fill = static_cast<std::uint32_t>(fill);
            } else {
                style.fill = kNoFill;
            }
            shared.styles.push_back(style);
        }
    }
}

void read_shared_strings(const Package& pkg, const std::string& part, Shared& shared) {
    std::string scratch;
    read_string_items(pkg.read_once(part, scratch), pkg.where(part), shared.strings);
}

// ---------------------------------------------------------------------------------
// A worksheet, parsed once into a compact table of cells

enum class CellKind : std::uint8_t { empty, shared_text, text, whole, real, boolean, error, iso_date };

// Sixteen bytes a cell: a sheet of a million cells holds 16 MB of them.
struct Cell {
    std::uint32_t style;
    std::uint16_t column;  // up to kMaxColumn
    CellKind kind;
    union {
        std::int64_t whole;
        double real;
        std::uint32_t index;  // into the shared strings or the sheet's own texts
        bool flag;
    };
};

struct Row {
    std::uint32_t number;
    std::uint32_t begin;  // cells [begin, end) in column order
    std::uint32_t end;
    std::uint32_t style;  // the row's own style, kNoStyle when it has none
};

// The cells of one row, from `begin` to the end, put in column order; of a cell given
// twice the last appearance is kept.
void keep_column_order(std::vector<Cell>& cells, std::size_t begin) {
    auto first = cells.begin() + static_cast<std::ptrdiff_t>(begin);
    std::stable_sort(first, cells.end(), [](const Cell& a, const Cell& b) { return a.column < b.column; });
    auto keep = std::unique(std::make_reverse_iterator(cells.end()), std::make_reverse_iterator(first),
                            [](const Cell& a, const Cell& b) { return a.column == b.column; });
    cells.erase(first, keep.base());
}

struct ColumnStyle {
    std::uint32_t min, max, style;
};

class Sheet final : public WorksheetReader {
public:
    Sheet(std::string name, const Shared& shared) : name_(std::move(name)), shared_(shared) {}

    const std::string& name() const override { return name_; }
    CellValue value(int row, int column) const override;
    int last_row() const override { return last_row_; }
    int last_column() const override { return last_column_; }
    CellFill fill(int row, int column) const override;

    void load(const Package& pkg, const std::string& part);

private:
    // What reading the rows carries from one row to the next.
    struct RowState {
        std::uint32_t previous_row = 0;
        bool sorted = true;
        NamespaceNames names;  // SpreadsheetML's, as the sheet's root binds them
    };
    void read_column_styles(pugi::xml_node cols, const NamespaceNames& names);
    void reserve_cells(std::string_view dimension, std::size_t part_bytes);
    void read_row(pugi::xml_node r, const std::string& where, RowState& state);
    void merge_rows();
    void index_rows();
    const Row* find_row(int row) const;
    const Cell* find_cell(int row, int column) const;
    [[noreturn]] void fail(const std::string& where, std::uint32_t row, std::uint32_t column,
                           const std::string& what) const;
    void read_cell(pugi::xml_node c, std::string_view type, Cell& cell, const std::string& where,
                   std::uint32_t row, const NamespaceNames& names);

    std::string name_;
    const Shared& shared_;
    std::vector<Row> rows_;
    std::vector<Cell> cells_;
    std::vector<std::string> texts_;
    std::vector<ColumnStyle> column_styles_;
    // rows_ by row number, for sheets whose rows are mostly filled; empty otherwise.
    std::vector<std::uint32_t> row_at_;
    int last_row_ = 0;
    int last_column_ = 0;
};

void Sheet::fail(const std::string& where, std::uint32_t row, std::uint32_t column, const std::string& what) const {
    throw Error(where + ": cell " + cell_name(static_cast<int>(row), static_cast<int>(column)) + ": " + what);
}

bool parse_number(std::string_view text, Cell& cell) {
    const std::optional<CellValue> number = parse_cell_number(text);
    if (!number) return false;
    if (const auto* whole = std::get_if<std::int64_t>(&*number)) {
        cell.kind = CellKind::whole;
        cell.whole = *whole;
    } else {
        cell.kind = CellKind::real;
        cell.real = std::get<double>(*number);
    }
    return true;
}

void Sheet::read_cell(pugi::xml_node c, std::string_view type, Cell& cell, const std::string& where,
                      std::uint32_t row, const NamespaceNames& names) {
    pugi::xml_node v;
    pugi::xml_node inline_string;
    for (pugi::xml_node k = c.first_child(); k; k = k.next_sibling()) {
        if (names.is(k, "v")) v = k;
        else if (names.is(k, "is")) inline_string = k;
    }
    cell.kind = CellKind::empty;
    if (type == "inlineStr") {
        if (inline_string) {
            cell.kind = CellKind::text;
            cell.index = static_cast<std::uint32_t>(texts_.size());
            texts_.push_back(string_item_text(inline_string, names));
            return;
        }
        type = "str";
    }
    // Without a value, a formula cell has no cached result: it reads as empty.
    if (!v) return;
    const std::string_view text = v.child_value();
    if (type.empty() || type == "n") {
        if (text.empty()) return;
        if (!parse_number(text, cell)) fail(where, row, cell.column, quoted(text) + " is not a number");
    } else if (type == "s") {
        if (text.empty()) return;  // an empty <v/> names no string
        std::uint64_t index = 0;
        if (!parse_uint(text, index) || index >= shared_.strings.size()) {
            fail(where, row, cell.column,
                 "refers to shared string " + quoted(text) + ", but the workbook has " +
                     std::to_string(shared_.strings.size()));
        }
        cell.kind = CellKind::shared_text;
        cell.index = static_cast<std::uint32_t>(index);
    } else if (type == "str") {
        cell.kind = CellKind::text;
        cell.index = static_cast<std::uint32_t>(texts_.size());
        texts_.push_back(unescape_cell_text(text));
    } else if (type == "b") {
        if (text != "0" && text != "1" && text != "true" && text != "false") {
            fail(where, row, cell.column, quoted(text) + " is not a boolean");
        }
        cell.kind = CellKind::boolean;
        cell.flag = xml_true(text);
    } else if (type == "e") {
        cell.kind = CellKind::error;
        cell.index = static_cast<std::uint32_t>(texts_.size());
        texts_.emplace_back(text);
    } else if (type == "d") {
        if (text.empty()) return;
        if (!parse_date_cell(text, shared_.serial_days)) fail(where, row, cell.column, quoted(text) + " is not a date");
        cell.kind = CellKind::iso_date;
        cell.index = static_cast<std::uint32_t>(texts_.size());
        texts_.emplace_back(text);
    } else {
        fail(where, row, cell.column, "unknown cell type " + quoted(type));
    }
}

void Sheet::load(const Package& pkg, const std::string& part) {
    const std::string where = pkg.where(part);
    std::string scratch;
    const std::string_view bytes = pkg.read_once(part, scratch);
    RowState state;
    // The rows are parsed a slice at a time: a sheet of a million cells never stands
    // parsed whole.
    // The slices are cut at the first element named sheetData, whatever its namespace:
    // when that is not SpreadsheetML's, the sheet is parsed whole instead.
    bool cut_elsewhere = false;
    bool whole = false;
    const auto outline = [&](pugi::xml_node root) {
        state.names = spreadsheet_names(root);
        const NamespaceNames& names = state.names;
        if (!cell_sheet_root(root, names)) return false;  // dialog sheets hold no cells
        if (const pugi::xml_node container = child_named(root, "sheetData"); !whole && container) {
            if (!names.is(container, "sheetData")) {
                cut_elsewhere = true;
                return false;
            }
            state.names.declared_on(container);  // its rows are parsed apart from it
        }
        if (pugi::xml_node cols = names.child(root, "cols")) read_column_styles(cols, names);
        reserve_cells(names.child(root, "dimension").attribute("ref").value(), bytes.size());
        return true;
    };
    const auto rows = [&](pugi::xml_node parent) {
        for (pugi::xml_node r = parent.first_child(); r; r = r.next_sibling()) {
            if (state.names.is(r, "row")) read_row(r, where, state);
        }
    };
    const auto read_whole = [&] {
        whole = true;
        const auto doc = parse_xml(bytes, where);
        const pugi::xml_node root = doc->document_element();
        if (outline(root)) {
            if (const pugi::xml_node data = state.names.child(root, "sheetData")) rows(data);
        }
    };
    if (bytes.size() <= kWholeSheetBytes) {
        // A small sheet is parsed whole: cutting it first would cost more than its parse.
        read_whole();
    } else {
        read_xml_in_slices(bytes, where, "sheetData", outline, rows);
        if (cut_elsewhere) read_whole();
    }
    scratch = {};
    if (!state.sorted) merge_rows();
    // Copying a million cells to give back a few percent costs more than it saves.
    const auto shrink = [](auto& v) {
        if (v.capacity() - v.size() > v.size() / 4) v.shrink_to_fit();
    };
    shrink(rows_);
    shrink(cells_);
    index_rows();
}

// Cells are looked up many times each: a sheet whose rows are numbered without large
// gaps gets an index from row number to row, so that a look-up needs no search.
void Sheet::index_rows() {
    if (rows_.empty() || rows_.back().number / 2 > rows_.size()) return;
    row_at_.assign(rows_.back().number + 1, kNoRow);
    for (std::size_t i = 0; i < rows_.size(); ++i) row_at_[rows_[i].number] = static_cast<std::uint32_t>(i);
}

// Room for the cells the sheet's dimension (its used range, "A1:J100000") says it holds,
// so that a large sheet's cells are not copied as they grow. The dimension is only a
// hint: the room is at most one cell for each 11 bytes of the part (the smallest cell
// element, <c r="A1"/>, is 11 bytes).
void Sheet::reserve_cells(std::string_view dimension, std::size_t part_bytes) {
    const auto colon = dimension.find(':');
    if (colon == std::string_view::npos) return;
    const auto first = parse_cell(dimension.substr(0, colon));
    const auto last = parse_cell(dimension.substr(colon + 1));
    if (!first || !last || last->row < first->row || last->column < first->column) return;
    const std::uint64_t area = static_cast<std::uint64_t>(last->row - first->row + 1) *
                               static_cast<std::uint64_t>(last->column - first->column + 1);
    cells_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(area, part_bytes / 11)));
}

void Sheet::read_column_styles(pugi::xml_node cols, const NamespaceNames& names) {
    for (pugi::xml_node col = cols.first_child(); col; col = col.next_sibling()) {
        if (!names.is(col, "col")) continue;
        std::uint64_t min = 0, max = 0, style = 0;
        if (parse_uint(col.attribute("min").value(), min) && parse_uint(col.attribute("max").value(), max) &&
            parse_uint(col.attribute("style").value(), style) && min >= 1 && min <= max && style > 0) {
            column_styles_.push_back({static_cast<std::uint32_t>(min),
                                      static_cast<std::uint32_t>(std::min<std::uint64_t>(max, kMaxColumn)),
                                      static_cast<std::uint32_t>(std::min<std::uint64_t>(style, kNoStyle))});
        }
    }
}

void Sheet::read_row(pugi::xml_node r, const std::string& where, RowState& state) {
    const pugi::xml_attribute ra = r.attribute("r");
    const auto number = static_cast<std::uint32_t>(
        row_number(ra ? ra.value() : nullptr, static_cast<int>(state.previous_row), where));
    if (number <= state.previous_row) state.sorted = false;
    state.previous_row = number;

    Row row{number, static_cast<std::uint32_t>(cells_.size()), 0, kNoStyle};
    std::uint64_t row_style = 0;
    if (xml_true(r.attribute("customFormat").value()) && parse_uint(r.attribute("s").value(), row_style)) {
        row.style = static_cast<std::uint32_t>(std::min<std::uint64_t>(row_style, kNoStyle));
    }
    std::uint32_t previous_column = 0;
    bool columns_sorted = true;
    for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
        if (!state.names.is(c, "c")) continue;
        Cell cell{};
        const char* ref = nullptr;
        const char* style_text = "";
        std::string_view type;
        for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
            const char* an = a.name();
            if (an[0] == '\0' || an[1] != '\0') continue;
            if (an[0] == 'r') ref = a.value();
            else if (an[0] == 's') style_text = a.value();
            else if (an[0] == 't') type = a.value();
        }
        const auto column = static_cast<std::uint32_t>(
            cell_column(ref, static_cast<int>(number), static_cast<int>(previous_column), where));
        if (column <= previous_column) columns_sorted = false;
        previous_column = column;
        cell.column = static_cast<std::uint16_t>(column);
        std::uint64_t style = 0;
        cell.style = parse_uint(style_text, style) ? static_cast<std::uint32_t>(std::min<std::uint64_t>(style, kNoStyle))
                                                   : 0;
        read_cell(c, type, cell, where, number, state.names);
        cells_.push_back(cell);
    }
    row.end = static_cast<std::uint32_t>(cells_.size());
    if (!columns_sorted) {
        keep_column_order(cells_, row.begin);
        row.end = static_cast<std::uint32_t>(cells_.size());
    }
    if (row.end > row.begin) {
        last_row_ = std::max(last_row_, static_cast<int>(number));
        last_column_ = std::max(last_column_, static_cast<int>(cells_[row.end - 1].column));
    }
    if (row.end > row.begin || row.style != kNoStyle) rows_.push_back(row);
}

// Rows out of order are sorted; a row given in several elements gets the cells of all
// of them, as spreadsheet programs merge them, a cell given twice keeping its last
// appearance and the row its last style.
void Sheet::merge_rows() {
    std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) { return a.number < b.number; });
    std::vector<Row> rows;
    std::vector<Cell> cells;
    cells.reserve(cells_.size());
    last_row_ = 0;
    last_column_ = 0;
    for (std::size_t i = 0; i < rows_.size();) {
        Row merged{rows_[i].number, static_cast<std::uint32_t>(cells.size()), 0, kNoStyle};
        std::size_t j = i;
        for (; j < rows_.size() && rows_[j].number == merged.number; ++j) {
            cells.insert(cells.end(), cells_.begin() + rows_[j].begin, cells_.begin() + rows_[j].end);
            if (rows_[j].style != kNoStyle) merged.style = rows_[j].style;
        }
        if (j - i > 1) keep_column_order(cells, merged.begin);
        merged.end = static_cast<std::uint32_t>(cells.size());
        if (merged.end > merged.begin) {
            last_row_ = std::max(last_row_, static_cast<int>(merged.number));
            last_column_ = std::max(last_column_, static_cast<int>(cells[merged.end - 1].column));
        }
        rows.push_back(merged);
        i = j;
    }
    rows_ = std::move(rows);
    cells_ = std::move(cells);
}

const Row* Sheet::find_row(int row) const {
    if (row < 1) return nullptr;
    if (!row_at_.empty()) {
        if (static_cast<std::size_t>(row) >= row_at_.size()) return nullptr;
        const std::uint32_t at = row_at_[static_cast<std::size_t>(row)];
        return at == kNoRow ? nullptr : &rows_[at];
    }
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), static_cast<std::uint32_t>(row),
                                     [](const Row& r, std::uint32_t n) { return r.number < n; });
    return it != rows_.end() && it->number == static_cast<std::uint32_t>(row) ? &*it : nullptr;
}

const Cell* Sheet::find_cell(int row, int column) const {
    if (column < 1) return nullptr;
    const Row* r = find_row(row);
    if (!r) return nullptr;
    const auto first = cells_.begin() + r->begin;
    const auto last = cells_.begin() + r->end;
    // A row without gaps holds its cell at the column's distance from the first.
    if (first != last && first->column <= static_cast<std::uint32_t>(column)) {
        const std::uint32_t offset = static_cast<std::uint32_t>(column) - first->column;
        if (offset < r->end - r->begin && first[offset].column == static_cast<std::uint32_t>(column)) {
            return &first[offset];
        }
    }
    const auto it = std::lower_bound(first, last, static_cast<std::uint32_t>(column),
                                     [](const Cell& c, std::uint32_t n) { return c.column < n; });
    return it != last && it->column == static_cast<std::uint32_t>(column) ? &*it : nullptr;
}

CellValue Sheet::value(int row, int column) const {
    const Cell* cell = find_cell(row, column);
    if (!cell) return {};
    const NumberKind kind = cell->style < shared_.styles.size() ? shared_.styles[cell->style].number_kind
                                                                : NumberKind::plain;
    switch (cell->kind) {
        case CellKind::empty: return {};
        case CellKind::shared_text: return std::string(shared_.strings[cell->index]);
        case CellKind::text: return texts_[cell->index];
        case CellKind::boolean: return cell->flag;
        case CellKind::error: return CellError{texts_[cell->index]};
        case CellKind::whole:
            if (kind == NumberKind::plain) return cell->whole;
            return serial_value(static_cast<double>(cell->whole), kind, shared_.date1904, cell->whole);
        case CellKind::real:
            if (kind == NumberKind::plain) return cell->real;
            return serial_value(cell->real, kind, shared_.date1904, cell->real);
        case CellKind::iso_date: return *parse_date_cell(texts_[cell->index], shared_.serial_days);
    }
    return {};
}

CellFill Sheet::fill(int row, int column) const {
    std::uint32_t style = 0;
    if (const Cell* cell = find_cell(row, column)) {
        style = cell->style;
    } else if (const Row* r = find_row(row); r && r->style != kNoStyle) {
        style = r->style;  // an empty cell takes its row's format, then its column's
    } else {
        for (const ColumnStyle& cs : column_styles_) {
            if (static_cast<std::uint32_t>(column) >= cs.min && static_cast<std::uint32_t>(column) <= cs.max) {
                style = cs.style;
                break;
            }
        }
    }
    if (style >= shared_.styles.size()) return {};
    const std::uint32_t fill = shared_.styles[style].fill;
    if (fill >= shared_.fills.size()) return {};
    return shared_.fills[fill];
}

// A sheet that holds no cells: chart sheets, and dialog sheets.
class EmptySheet final : public WorksheetReader {
public:
    explicit EmptySheet(std::string name) : name_(std::move(name)) {}
    const std::string& name() const override { return name_; }
    CellValue value(int, int) const override { return {}; }
    int last_row() const override { return 0; }
    int last_column() const override { return 0; }
    CellFill fill(int, int) const override { return {}; }

private:
    std::string name_;
};

struct SheetEntry {
    std::string name;
    std::string part;
    bool chartsheet = false;  // a chart or dialog sheet: no cells
    bool worksheet = true;    // a grid of cells, not a chart, dialog or macro sheet
    std::string problem;  // why the sheet cannot be read, "" when it can
    std::mutex loading;   // held while the sheet is read, so concurrent readers parse it once
    std::atomic<const WorksheetReader*> loaded{nullptr};
    std::unique_ptr<WorksheetReader> reader;
};

}  // namespace

struct WorkbookReader::Impl {
    Package package;
    Shared shared;
    std::vector<std::string> names;
    std::vector<std::string> worksheet_names;
    std::vector<std::unique_ptr<SheetEntry>> sheets;

    const WorksheetReader& load(std::size_t index) const {
        SheetEntry& entry = *sheets[index];
        // Sheets are read on first use, under the entry's lock so concurrent readers parse
        // once; a failed parse leaves the sheet unread so the error repeats on the next use.
        // (Not std::call_once: with MinGW-w64's runtime a call_once whose function threw
        // never returns on the next call.)
        if (!entry.problem.empty()) throw Error(entry.problem);
        if (const WorksheetReader* ready = entry.loaded.load(std::memory_order_acquire)) return *ready;
        std::lock_guard lock(entry.loading);
        if (!entry.reader) {
            if (entry.chartsheet) {
                entry.reader = std::make_unique<EmptySheet>(entry.name);
            } else {
                auto sheet = std::make_unique<Sheet>(entry.name, shared);
                telling_out_of_memory(package.where(entry.part), "read the sheet",
                                      [&] { sheet->load(package, entry.part); });
                entry.reader = std::move(sheet);
            }
            entry.loaded.store(entry.reader.get(), std::memory_order_release);
        }
        return *entry.reader;
    }
};

WorkbookReader::WorkbookReader() : impl_(std::make_unique<Impl>()) {}
WorkbookReader::WorkbookReader(WorkbookReader&&) noexcept = default;
WorkbookReader& WorkbookReader::operator=(WorkbookReader&&) noexcept = default;
WorkbookReader::~WorkbookReader() = default;

WorkbookReader WorkbookReader::open(const std::filesystem::path& file, const ReadLimits& limits) {
    return from_package(Package::open(file, limits));
}

WorkbookReader WorkbookReader::from_package(Package package) {
    const std::string name = package.display_name();
    return telling_out_of_memory(name, "read the workbook", [&] { return read(std::move(package)); });
}

WorkbookReader WorkbookReader::read(Package package) {
    WorkbookReader reader;
    Impl& im = *reader.impl_;
    im.package = std::move(package);
    const Package& pkg = im.package;
    Shared& shared = im.shared;
    shared.display_name = pkg.display_name();

    const WorkbookParts parts = find_workbook_parts(pkg);
    shared.date1904 = parts.date1904;
    shared.serial_days = parts.serial_days;
    if (!parts.shared_strings.empty()) read_shared_strings(pkg, parts.shared_strings, shared);
    if (!parts.styles.empty()) read_styles(pkg, parts.styles, shared);
    for (const SheetPart& s : parts.sheets) {
        auto entry = std::make_unique<SheetEntry>();
        entry->name = s.name;
        entry->part = s.part;
        entry->problem = s.problem;
        entry->chartsheet = !s.holds_cells();
        entry->worksheet = s.kind == SheetPart::Kind::worksheet;
        im.names.push_back(entry->name);
        if (!entry->chartsheet) im.worksheet_names.push_back(entry->name);
        im.sheets.push_back(std::move(entry));
    }
    return reader;
}

const std::string& WorkbookReader::display_name() const { return impl_->shared.display_name; }
const std::vector<std::string>& WorkbookReader::sheet_names() const { return impl_->names; }
const std::vector<std::string>& WorkbookReader::worksheet_names() const { return impl_->worksheet_names; }
bool WorkbookReader::is_worksheet(std::size_t index) const {
    return index < impl_->sheets.size() && impl_->sheets[index]->worksheet;
}
bool WorkbookReader::date1904() const { return impl_->shared.date1904; }

const WorksheetReader* WorkbookReader::sheet(std::string_view name) const {
    for (std::size_t i = 0; i < impl_->names.size(); ++i) {
        if (impl_->names[i] == name) return &impl_->load(i);
    }
    return nullptr;
}

const WorksheetReader* WorkbookReader::sheet_ignoring_case(std::string_view name) const {
    if (const WorksheetReader* exact = sheet(name)) return exact;
    for (std::size_t i = 0; i < impl_->names.size(); ++i) {
        if (same_name_ignoring_case(impl_->names[i], name)) return &impl_->load(i);
    }
    return nullptr;
}

const WorksheetReader& WorkbookReader::sheet_at(std::size_t index) const {
    if (index >= impl_->names.size()) {
        throw Error(display_name() + ": has no sheet number " + std::to_string(index + 1) + " (it has " +
                    std::to_string(impl_->names.size()) + ")");
    }
    return impl_->load(index);
}

}  // namespace velvane::ooxml
