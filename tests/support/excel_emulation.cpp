// The Excel emulation over our spreadsheet layer.
#include "excel_emulation.h"

#include "ooxml/cell_ref.h"
#include "ooxml/error.h"
#include "ooxml/workbook_editor.h"
#include "template/text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

namespace velvane::test {

namespace {

using platform::AutomationError;
using platform::ExcelValue;

// Copied by value into the application and each Book. The copies still write to one log and read
// one held_open list through the shared pointers, so a test sees every call, and a file held open
// later counts for applications already started.
struct Shared {
    std::shared_ptr<ExcelLog> log;
    EmulatedExcel::Fault fault;
    std::shared_ptr<const std::vector<std::filesystem::path>> held_open;
    // The name is logged before the hook runs, so an operation made to fail still appears in the
    // log. Callers run this before their own work, so a throwing hook leaves the workbook
    // unchanged.
    void op(std::string_view name) const {
        log->operations.emplace_back(name);
        if (fault) fault(name);
    }
};

// Six upper-case digits without a "#": r=255, g=192, b=0 gives "FFC000". The masks keep each part
// to two digits, so the text and its terminator fit the buffer.
std::string hex(platform::ExcelColor c) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02X%02X%02X", c.r & 0xFF, c.g & 0xFF, c.b & 0xFF);
    return buffer;
}

// A bad address becomes an AutomationError, the same type that a scripted failure from fail_at
// has.
ooxml::CellRef cell(std::string_view address) {
    const auto ref = ooxml::parse_cell(address);
    if (!ref) throw AutomationError("Not a cell: " + std::string(address));
    return *ref;
}

// The cells of "A1:Q1" (or of one cell).
std::vector<ooxml::CellRef> cells(std::string_view range) {
    // Without a colon, substr(0, npos) is the whole text and both corners are that one cell.
    const std::size_t colon = range.find(':');
    const ooxml::CellRef first = cell(range.substr(0, colon));
    const ooxml::CellRef last = colon == std::string_view::npos ? first : cell(range.substr(colon + 1));
    std::vector<ooxml::CellRef> out;
    // Row by row, left to right: "A1:Q1" gives 17 cells, A1 first. The first corner must be the
    // top left one, as the loops only count upwards.
    for (int r = first.row; r <= last.row; ++r) {
        for (int c = first.column; c <= last.column; ++c) out.push_back(ooxml::CellRef{r, c});
    }
    return out;
}

// One open workbook, shared by its Workbook and each Sheet handed out. A Sheet therefore keeps the
// editor behind its pointer alive even after the Workbook object is gone.
struct Book {
    Shared shared;
    std::filesystem::path path;
    ooxml::WorkbookEditor editor;
    // The active sheet by name, so a rename has to update it too; empty if the file has no sheets.
    std::string active;
    // Names tried so far for new sheets; it only grows.
    int added = 0;
    bool read_only = false;
};

class Sheet final : public platform::ExcelSheet {
public:
    Sheet(std::shared_ptr<Book> book, ooxml::SheetEditor* sheet) : book_(std::move(book)), sheet_(sheet) {}
    // Gives add_worksheet the sheet behind the wrapper without logging a "name" operation, as
    // name() would.
    ooxml::SheetEditor* editor() const { return sheet_; }

    std::string name() override {
        op("name");
        return sheet_->name();
    }
    void set_name(std::string_view name) override {
        op("set_name");
        try {
            // Copied before the rename, because the check of the active sheet below still needs
            // the old name.
            const std::string old = sheet_->name();
            book_->editor.rename_sheet(old, name);
            if (book_->active == old) book_->active = std::string(name);
        } catch (const ooxml::Error& e) {
            throw AutomationError(e.what());
        }
    }
    ExcelValue value(std::string_view address) override {
        op("value");
        const auto ref = cell(address);
        const ooxml::CellValue v = sheet_->value(ref.row, ref.column);
        if (const auto* n = std::get_if<std::int64_t>(&v)) return static_cast<double>(*n);
        if (const auto* d = std::get_if<double>(&v)) return *d;
        if (const auto* s = std::get_if<std::string>(&v)) return *s;
        if (const auto* b = std::get_if<bool>(&v)) return *b;
        // A date without a time reads as midnight of that day.
        if (const auto* d = std::get_if<ooxml::Date>(&v)) return platform::AutomationDateTime{*d, {}};
        if (const auto* dt = std::get_if<ooxml::DateTime>(&v)) {
            // Fractions of a second are dropped: 10:15:30.9 reads as 10:15:30.
            return platform::AutomationDateTime{dt->date, std::chrono::duration_cast<std::chrono::seconds>(dt->time)};
        }
        return std::monostate{};
    }
    bool has_formula(std::string_view address) override {
        op("has_formula");
        const auto ref = cell(address);
        return sheet_->formula(ref.row, ref.column).has_value();
    }
    void set_value(std::string_view address, const ExcelValue& value) override {
        op("set_value");
        const auto ref = cell(address);
        put(ref, value);
    }
    // Counts as one operation, so a fault strikes before any cell is written. The shorter of range
    // and values decides: three values for "A1:Q1" fill A1 to C1 and leave the other cells alone.
    void set_row_values(std::string_view range, const std::vector<ExcelValue>& values) override {
        op("set_row_values");
        const auto refs = cells(range);
        for (std::size_t i = 0; i < refs.size() && i < values.size(); ++i) put(refs[i], values[i]);
    }
    void set_number_format(std::string_view address, std::string_view format) override {
        op("set_number_format");
        for (const auto& ref : cells(address)) sheet_->set_number_format(ref.row, ref.column, std::string(format));
    }
    void set_fill_color(std::string_view range, platform::ExcelColor color) override {
        op("set_fill_color");
        for (const auto& ref : cells(range)) sheet_->set_fill(ref.row, ref.column, ooxml::Fill{hex(color)});
    }
    void set_font(std::string_view range, platform::ExcelColor color, bool bold, double size) override {
        op("set_font");
        ooxml::CellStyle style;
        style.font = ooxml::Font{"Calibri", size, bold, false, hex(color)};
        for (const auto& ref : cells(range)) sheet_->change_style(ref.row, ref.column, style);
    }
    void insert_row(int row) override {
        op("insert_row");
        sheet_->insert_rows(row);
        // Row 1 has no row above to copy from. For row 5, each cell takes the style of its
        // neighbour in row 4, while values are not copied. The last column is read once, before
        // styling starts.
        if (row > 1) {
            for (int c = 1, last = sheet_->last_column(); c <= last; ++c) {
                sheet_->set_style(row, c, sheet_->style_of(row - 1, c));
            }
        }
    }
    int used_range_last_row() override {
        op("used_range_last_row");
        // An empty sheet still reports row 1, as Excel's used range is then the cell A1.
        return std::max(1, sheet_->last_row());
    }
    // Follows Excel's End(xlDown). With values in rows 2 to 5 and 9 only, row 2 leads to 5, row 5
    // leads to 9, and row 9 leads to the bottom of the sheet.
    int end_down_row(std::string_view address) override {
        op("end_down_row");
        const auto ref = cell(address);
        const int last = sheet_->last_row();
        // Looks at values only, so a cell that merely has a format does not stop the search.
        const auto filled = [&](int r) { return !ooxml::is_empty(sheet_->value(r, ref.column)); };
        int r = ref.row;
        if (filled(r) && r < last && filled(r + 1)) {
            while (r < last && filled(r + 1)) ++r;
            return r;
        }
        for (++r; r <= last; ++r) {
            if (filled(r)) return r;
        }
        // Nothing is filled further down, so the answer is the last row an Excel worksheet can
        // have.
        return 1048576;
    }
    void freeze_panes_at(std::string_view address) override {
        // The logged name is shorter than the method's; a fault has to be scripted for
        // "freeze_panes".
        op("freeze_panes");
        const auto ref = cell(address);
        // Freezing activates the sheet, which also decides where add_worksheet puts a sheet when
        // no place is given.
        book_->active = sheet_->name();
        sheet_->freeze_panes(ref.row, ref.column);
    }

private:
    void op(std::string_view name) const { book_->shared.op(name); }
    void put(const ooxml::CellRef& ref, const ExcelValue& value) {
        // The value holds one alternative, so at most one of these tests succeeds. If none does,
        // the default-constructed cell value is still written over the old content.
        ooxml::CellValue v;
        if (const auto* d = std::get_if<double>(&value)) v = *d;
        if (const auto* n = std::get_if<std::int64_t>(&value)) v = static_cast<double>(*n);
        if (const auto* s = std::get_if<std::string>(&value)) v = typed(*s);
        if (const auto* b = std::get_if<bool>(&value)) v = *b;
        if (const auto* dt = std::get_if<platform::AutomationDateTime>(&value)) {
            v = ooxml::DateTime{dt->date, std::chrono::duration_cast<std::chrono::microseconds>(dt->time)};
        }
        sheet_->set_value(ref.row, ref.column, v);
    }

    // What Excel makes of a typed text.
    ooxml::CellValue typed(const std::string& text) const {
        // Returns before the checks below, so "'00123" is stored as the text "00123" and is not
        // logged as retyped.
        if (text.starts_with('\'')) return text.substr(1);
        double number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // from_chars stops at the first character that does not fit, so the end must be compared
        // too: "12 kg" parses 12 but stays text.
        const bool is_number = !text.empty() && error == std::errc() && end == text.data() + text.size();
        const std::string upper = tmpl::to_upper_ascii(text);
        // "12.5" is logged and becomes a number; "=A1" and "true" are logged but stay text. "+5"
        // is also logged through its first character and stays text, because from_chars takes no
        // leading plus.
        if (is_number || text.find_first_of("=+-@") == 0 || upper == "TRUE" || upper == "FALSE") {
            book_->shared.log->retyped.push_back(text);
        }
        return is_number ? ooxml::CellValue(number) : ooxml::CellValue(text);
    }

    std::shared_ptr<Book> book_;
    // Not owned: it points into the editor of book_.
    ooxml::SheetEditor* sheet_;
};

class Workbook final : public platform::ExcelWorkbook {
public:
    explicit Workbook(std::shared_ptr<Book> book) : book_(std::move(book)) {}

    // Builds new wrappers on each call, all working on the same Book. The list is a snapshot and
    // does not grow when a sheet is added later.
    std::vector<std::unique_ptr<platform::ExcelSheet>> worksheets() override {
        book_->shared.op("worksheets");
        std::vector<std::unique_ptr<platform::ExcelSheet>> out;
        for (const std::string& name : book_->editor.sheet_names()) {
            out.push_back(std::make_unique<Sheet>(book_, book_->editor.sheet(name)));
        }
        return out;
    }
    std::unique_ptr<platform::ExcelSheet> add_worksheet(platform::ExcelSheet* after) override {
        book_->shared.op(after ? "add_worksheet_after" : "add_worksheet");
        const std::vector<std::string> names = book_->editor.sheet_names();
        std::string name;
        do {
            // In a book of three sheets the first try is "Sheet4", then "Sheet5" if that is taken
            // in any letter case. Numbers may skip, since both the counter and the sheet count
            // rise with each added sheet.
            name = "Sheet" + std::to_string(++book_->added + static_cast<int>(names.size()));
        } while (book_->editor.sheet_ignoring_case(name));
        std::size_t position = 0;
        const auto index_of = [&](const std::string& n) {
            // Gives names.size() for a name that is not found, which as a position means the end.
            return static_cast<std::size_t>(std::find(names.begin(), names.end(), n) - names.begin());
        };
        if (after) {
            // The cast is unchecked, so `after` must be a Sheet that this emulation made.
            position = index_of(static_cast<Sheet*>(after)->editor()->name()) + 1;
        } else {
            position = std::min(index_of(book_->active), names.size());
        }
        ooxml::SheetEditor& added = book_->editor.add_sheet(name, position);
        // With sheets A and B and A active, two calls without a place give Sheet5, Sheet3, A, B:
        // the second goes before the first.
        book_->active = name;
        return std::make_unique<Sheet>(book_, &added);
    }
    bool read_only() override {
        book_->shared.op("read_only");
        return book_->read_only;
    }
    void save() override {
        book_->shared.op("save");
        if (book_->read_only) {
            throw AutomationError("Cannot save: " + book_->path.filename().string() + " was opened read-only.");
        }
        try {
            book_->editor.save(book_->path);
        } catch (const ooxml::Error& e) {
            throw AutomationError(e.what());
        }
        // Reached only when the file was written; a refused or failed save shows in the operations
        // but not here.
        ++book_->shared.log->saves;
    }
    void close_without_saving() override { book_->shared.op("close"); }

private:
    std::shared_ptr<Book> book_;
};

class Application final : public platform::ExcelApplication {
public:
    explicit Application(Shared shared) : shared_(std::move(shared)) {}

    std::unique_ptr<platform::ExcelWorkbook> open(const std::filesystem::path& path) override {
        shared_.op("open");
        try {
            auto book = std::make_shared<Book>(Book{shared_, path, ooxml::WorkbookEditor::open(path), {}, 0});
            const auto& held = *shared_.held_open;
            // Paths are compared as spelled, so hold_open must be given the same form of the path
            // as open.
            book->read_only = std::find(held.begin(), held.end(), path) != held.end();
            const auto names = book->editor.sheet_names();
            book->active = names.empty() ? std::string() : names.front();
            return std::make_unique<Workbook>(book);
        } catch (const ooxml::AccessDeniedError& e) {
            throw AutomationError(std::string("Permission denied: ") + e.what());
        } catch (const ooxml::Error& e) {
            throw AutomationError(std::string("Excel cannot open the file: ") + e.what());
        }
    }
    void quit() override {
        shared_.op("quit");
        // Not reached when the hook fails "quit", so the count covers only instances that really
        // ended.
        ++shared_.log->quit;
    }

private:
    Shared shared_;
};

}  // namespace

std::unique_ptr<platform::ExcelApplication> EmulatedExcel::start_hidden() {
    Shared shared{log_, fault_, held_open_};
    // Logged even when Excel counts as not installed, whereas `started` rises only on success.
    shared.op("start");
    if (!installed_) throw AutomationError("Excel is not installed: Invalid class string (0x800401F3)");
    ++log_->started;
    return std::make_unique<Application>(std::move(shared));
}

EmulatedExcel::Fault fail_at(std::string operation, int n, std::string message) {
    // The hook is copied along with Shared, so the counter lives behind a shared pointer and all
    // copies count together.
    auto count = std::make_shared<int>(0);
    return [operation = std::move(operation), n, message = std::move(message), count](std::string_view op) {
        // Only calls of the named operation are counted, and only the n-th throws: with n = 3 the
        // third fails and the fourth goes through.
        if (op == operation && ++*count == n) throw platform::AutomationError(message);
    };
}

}  // namespace velvane::test
