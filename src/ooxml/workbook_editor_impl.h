// The workbook editor's inner state, shared by its three files: the book
// (workbook_editor.cpp), the sheet (sheet_editor.cpp) and row insertion
// (row_insertion.cpp). Private to the ooxml layer: no caller outside it includes this.
#pragma once

#include "ooxml/cell_ref.h"
#include "ooxml/string_table.h"
#include "ooxml/workbook_editor.h"
#include "ooxml/workbook_parts.h"
#include "ooxml/xml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velvane::ooxml {

namespace editing {

inline constexpr std::string_view kWorksheetType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
inline constexpr std::string_view kWorkbookType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
inline constexpr std::string_view kStylesType = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
inline constexpr std::string_view kSharedStringsType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
inline constexpr std::string_view kCalcChainType = "application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml";

// Child orders of the schema, for inserting elements where they belong.
inline const std::vector<std::string_view> kWorksheetOrder = {
    "sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData", "sheetCalcPr",
    "sheetProtection", "protectedRanges", "scenarios", "autoFilter", "sortState", "dataConsolidate",
    "customSheetViews", "mergeCells", "phoneticPr", "conditionalFormatting", "dataValidations", "hyperlinks",
    "printOptions", "pageMargins", "pageSetup", "headerFooter", "rowBreaks", "colBreaks", "customProperties",
    "cellWatches", "ignoredErrors", "smartTags", "drawing", "legacyDrawing", "legacyDrawingHF", "drawingHF",
    "picture", "oleObjects", "controls", "webPublishItems", "tableParts", "extLst"};
inline const std::vector<std::string_view> kWorkbookOrder = {
    "fileVersion", "fileSharing", "workbookPr", "workbookProtection", "bookViews", "sheets", "functionGroups",
    "externalReferences", "definedNames", "calcPr", "oleSize", "customWorkbookViews", "pivotCaches",
    "smartTagPr", "smartTagTypes", "webPublishing", "fileRecoveryPr", "webPublishObjects", "extLst"};
inline const std::vector<std::string_view> kSheetViewOrder = {"pane", "selection", "pivotSelection", "extLst"};
inline const std::vector<std::string_view> kCellOrder = {"f", "v", "is", "extLst"};

// The shortest text that reads back as the same number.
std::string number_text(double v);
// Sets an attribute, adding it when missing.
void set_attr(pugi::xml_node n, const char* name, const std::string& value);
// Sets the text of a <t>, keeping blanks at its ends and line breaks.
void set_text_preserving(pugi::xml_node t, const std::string& text);

// Every element below `root` with the given local name, in document order. The walk
// keeps no stack of its own, so elements nested however deep cannot exhaust it; `fn`
// may change the element it is given but not remove it.
void each_element(pugi::xml_node root, std::string_view local, const std::function<void(pugi::xml_node)>& fn);
// Passes an element's text through `edit`; true when it changed.
bool edit_text(pugi::xml_node n, const std::function<std::string(std::string_view)>& edit);
// A sheet not yet loaded whose text holds no formula element and no link to a place in
// the workbook cannot refer to another sheet, so it need not be parsed.
bool may_hold_formulas(const std::string& bytes);
// A sheet not yet loaded whose text holds no element named "f", whatever its prefix,
// holds no cell formula.
bool may_hold_cell_formulas(std::string_view bytes);
bool is_chart_part(std::string_view part);

}  // namespace editing

// The shared strings as the editor holds them: their texts, not the part parsed, so
// that memory follows the part's text. Items are only appended, at the part's end.
struct SharedStrings {
    StringTable texts;                           // every item's text, in order
    std::unordered_map<std::string, int> index;  // plain items by text
    NamespaceNames names;                        // SpreadsheetML's, as the root binds them
    std::string prefix;                          // the root's namespace prefix ("x:" or "")
    unsigned long long count = 0;                // the root's count of cells using them
    std::string added;                           // items appended since the last save, as XML
};

struct EditedSheet {
    std::string name;
    std::string part;
    std::string problem;  // why the sheet cannot be edited, "" when it can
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
    bool strict = false;  // new parts and relationships take the Strict names
    bool serial_days = false;  // WorkbookParts::serial_days
    std::vector<EditedSheet> sheets;
    // What adding a sheet asks about every sheet, kept so that an added sheet costs the
    // same however many there are: the names as compared ignoring letter case, with how
    // many sheets bear each (a damaged workbook may repeat one); the lowest worksheet part
    // number that may be free (every lower one is taken: the only part ever removed, the
    // calculation chain, sets it back to 1); and the next sheetId, found from the sheet
    // list when the first sheet is added.
    std::unordered_map<std::u32string, int> name_keys;
    int next_sheet_part = 1;
    std::optional<int> next_sheet_id;
    std::unique_ptr<StyleSheet> styles;
    std::string styles_part;
    std::unique_ptr<SharedStrings> strings;
    std::string strings_part;
    bool formulas_moved = false;
    bool values_changed = false;  // a cell's value was written

    // Whether any sheet holds a cell formula, whose result a changed value may change.
    bool holds_cell_formulas();

    std::string prefix() const { return name_prefix(wb_root); }
    std::string where(std::string_view part) const { return pkg.where(part); }

    void load();
    StyleSheet& style_sheet();
    SharedStrings& shared_strings();
    int string_index(const std::string& escaped_text, const std::string& original);
    std::string string_at(int i);
    SheetEditor& editor(std::size_t i);
    // A part beside the workbook part ("xl/styles.xml" for "xl/workbook.xml"), added with
    // its content type and a relationship from the workbook.
    std::string add_workbook_part(std::string_view file_name, std::string bytes, std::string_view content_type,
                                  std::string_view relationship);

    void set_changed_xml(const std::string& part, const pugi::xml_document& doc) { pkg.set_xml(part, doc); }

    // Every formula of every sheet and of the workbook, charts included, passed through
    // `edit` with the name of the sheet it lives on ("" for names and charts). Cell
    // formulas only when `cells`. True when any formula changed.
    bool edit_all_formulas(const std::function<std::string(std::string_view formula, std::string_view home)>& edit,
                           bool cells);

    void flush();
};

// The cells of a row by column, in column order: a sorted vector, as a row is opened
// far more often than a cell is added to it in the middle.
class RowCells {
public:
    using value_type = std::pair<int, pugi::xml_node>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    iterator begin() { return cells_.begin(); }
    iterator end() { return cells_.end(); }
    const_iterator begin() const { return cells_.begin(); }
    const_iterator end() const { return cells_.end(); }
    std::vector<value_type>::const_reverse_iterator rbegin() const { return cells_.rbegin(); }
    bool empty() const { return cells_.empty(); }
    void clear() { std::vector<value_type>().swap(cells_); }  // a packed row keeps no room
    iterator lower_bound(int column) {
        return std::lower_bound(cells_.begin(), cells_.end(), column,
                                [](const value_type& c, int col) { return c.first < col; });
    }
    iterator find(int column) {
        const iterator it = lower_bound(column);
        return it != end() && it->first == column ? it : end();
    }
    // `at` is where the column belongs: its lower bound.
    iterator emplace_hint(iterator at, int column, pugi::xml_node cell) { return cells_.emplace(at, column, cell); }

private:
    std::vector<value_type> cells_;
};

// Where a cell of a packed row stands in the row's text.
struct CellSpan {
    int column;
    std::uint32_t begin;
    std::uint32_t end;
};

// A row of a sheet. While it is parsed (open, or the sheet is held whole) `node` is its
// element and `cells` its cells by column; while it is packed, `packed` holds the element
// as the sheet will print it, `spans` where its cells stand there, and `first` and `last`
// the columns of its first and last cells (0 when it has none).
struct RowEntry {
    explicit RowEntry(pugi::xml_node element) : node(element) {}

    pugi::xml_node node;
    RowCells cells;
    std::string packed;
    std::vector<CellSpan> spans;
    int first = 0;
    int last = 0;
};

// A sheet is held packed: its part parsed without the rows of its sheetData, each row
// kept as its text and parsed only while it is open, one row at a time, so that memory
// follows the sheet's text rather than a parsed tree of every cell. A sheet whose rows
// are out of order, repeated or mixed with other content, and any change that goes
// through every row (inserting rows, rewriting formulas, a shared formula losing its
// first cell), holds the sheet whole instead: every row parsed into `doc`, as read.
struct SheetEditor::Impl {
    WorkbookEditor::Impl& book;
    std::size_t index;
    std::unique_ptr<pugi::xml_document> doc;
    pugi::xml_node root;
    pugi::xml_node data;
    std::string prefix;
    NamespaceNames names;  // SpreadsheetML's, as the sheet's root binds them
    std::map<int, RowEntry> rows;
    bool changed = false;
    bool whole = false;
    std::unique_ptr<pugi::xml_document> open_doc;  // the open row of a packed sheet
    int open_row = 0;                              // 0 when none is open
    std::unique_ptr<pugi::xml_document> read_doc;  // one cell of a packed row, parsed to be read
    bool open_changed = false;                     // the open row was taken for writing
    std::string place;                             // where(), for the errors of every row

    Impl(WorkbookEditor::Impl& b, std::size_t i) : book(b), index(i) {}

    const std::string& part() const { return book.sheets[index].part; }
    const std::string& name() const { return book.sheets[index].name; }
    std::string where() const { return book.where(part()); }
    std::string el(std::string_view local) const { return prefix + std::string(local); }

    void load();
    // Reads the rows of a sheet in order a slice at a time, packing each; false, nothing
    // kept, for a sheet that must be held whole.
    bool load_packed(std::string_view bytes);
    void index_cells();
    // The row, opened when the sheet is packed (the row open before is packed again when
    // it was taken for writing); nullptr when the sheet has no such row. The open row
    // keeps its text until it is packed again.
    RowEntry* find_row(int row);
    void pack(RowEntry& entry);
    void close_row();
    // Parses every row into `doc`: the sheet is held whole from then on.
    void make_whole();
    // The first and last columns of a row holding cells; {0, 0} when it holds none.
    std::pair<int, int> column_span(const RowEntry& r) const;
    bool holds_cell_formulas() const;
    // The sheet's part as it now stands.
    std::string to_xml();
    // Indexes the cells of the row element `from` as cells of `entry`, moving them into
    // its element when that is another one.
    // `place` names the sheet in errors, as where() does.
    void take_cells(RowEntry& entry, pugi::xml_node from, int row, std::string_view place);
    // The cell, to be read: one of a packed row that is not open is parsed alone, and
    // stays valid until the next call.
    pugi::xml_node find_cell(int row, int column);
    RowEntry& row_entry(int row);
    pugi::xml_node cell(int row, int column);
    // The cell, for a new value: a packed sheet is held whole first when the cell is the
    // first of a shared formula, whose other cells take the formula of their own.
    pugi::xml_node cell_to_write(int row, int column);
    // The formula element of the first cell of the shared formula `si`, which holds the
    // formula's text, and where that cell stands; an empty node when the sheet has none.
    std::pair<pugi::xml_node, CellRef> shared_master(std::string_view si);
    // A shared formula whose first cell is about to lose its formula: every other cell of
    // the group gets its own copy first.
    void unshare(const std::string& si);
    void clear_value(pugi::xml_node c);
    void write_value(pugi::xml_node c, const CellValue& value);
    void ensure_date_format(pugi::xml_node c, const char* code);
    void set_style(pugi::xml_node c, int style);
    CellValue read(const pugi::xml_node& c) const;

    // SheetEditor::insert_rows, its arguments checked; std::bad_alloc as it comes.
    void insert_rows(int row, int count);
    void shift_own_rows(int row, int count);
    void update_dimension();
};

}  // namespace velvane::ooxml
