// Excel automation over COM: a hidden Excel instance of the caller's own, reached
// late-bound through IDispatch by member name.
#include "platform/excel_automation.h"

#include "platform/com_dispatch_win.h"

#include <string>
#include <utility>
#include <vector>

namespace velvane::platform {

namespace {

using namespace com;
constexpr std::string_view kExcelServer = "Excel";
constexpr const wchar_t* kExcelProgId = L"Excel.Application";
constexpr long kXlDown = -4121;               // End direction, and Insert's shift down
constexpr long kXlFormatFromLeftOrAbove = 0;  // Insert's CopyOrigin

// Turns a cell value into the VARIANT that goes to Excel; set_value and set_row_values both use
// it. Whole numbers go out as doubles, as Excel keeps its numbers, so one beyond 2^53 can lose its
// last digits.
Variant variant_of(const ExcelValue& value) {
    if (const auto* b = std::get_if<bool>(&value)) return Variant::boolean(*b);
    if (const auto* n = std::get_if<std::int64_t>(&value)) return Variant::real(static_cast<double>(*n));
    if (const auto* d = std::get_if<double>(&value)) return Variant::real(*d);
    if (const auto* s = std::get_if<std::string>(&value)) return Variant::text(from_utf8(*s));
    if (const auto* dt = std::get_if<AutomationDateTime>(&value)) {
        // The time is a count of seconds into the day, split by integer division: 45296 gives 12
        // hours, 754 % 60 = 34 minutes and 56 seconds.
        const long long seconds = dt->time.count();
        SYSTEMTIME st{};
        st.wYear = static_cast<WORD>(static_cast<int>(dt->date.year()));
        st.wMonth = static_cast<WORD>(static_cast<unsigned>(dt->date.month()));
        st.wDay = static_cast<WORD>(static_cast<unsigned>(dt->date.day()));
        st.wHour = static_cast<WORD>(seconds / 3600);
        st.wMinute = static_cast<WORD>(seconds / 60 % 60);
        st.wSecond = static_cast<WORD>(seconds % 60);
        Variant out;
        // The date is written straight into the variant's storage, and the type tag follows only
        // on success, so a refused date leaves by the exception before the variant is marked as
        // holding one.
        if (!SystemTimeToVariantTime(&st, &out.v.date)) throw AutomationError("A date out of Excel's range.");
        out.v.vt = VT_DATE;
        return out;
    }
    // std::monostate matches none of the tests above and ends here as a default Variant, which is
    // what empties a cell.
    return Variant();
}

// Red sits in the lowest byte and blue in the third, the reverse of the usual RRGGBB notation:
// {255, 128, 0} gives 255 + 32768 = 33023. Components are not clamped, so one outside 0 to 255
// would spill into its neighbours.
long color_of(ExcelColor c) { return c.r + c.g * 256L + c.b * 65536L; }

// An empty name marks the argument as positional, unlike the named ones such as After or
// SaveChanges.
std::vector<Argument> positional(Variant value) {
    std::vector<Argument> args;
    args.push_back(Argument{L"", std::move(value)});
    return args;
}

// Holds the worksheet object itself, not its name or position, so renaming or moving the sheet
// does not make the handle stale. Methods that take an address fetch a fresh Range through range()
// on each call.
class ComSheet final : public ExcelSheet {
public:
    explicit ComSheet(Object sheet) : sheet_(std::move(sheet)) {}

    std::string name() override {
        const AutomationValue v = value_of(sheet_.get(L"Name"), L"Name", kExcelServer);
        const auto* s = std::get_if<std::string>(&v);
        if (s == nullptr) throw AutomationError("Excel gave no name for a worksheet.");
        return *s;
    }
    void set_name(std::string_view name) override { sheet_.put(L"Name", Variant::text(from_utf8(name))); }
    ExcelValue value(std::string_view address) override {
        return value_of(range(address).get(L"Value"), L"Value", kExcelServer);
    }
    void set_value(std::string_view address, const ExcelValue& value) override {
        range(address).put(L"Value", variant_of(value));
    }
    bool has_formula(std::string_view address) override {
        const AutomationValue v = value_of(range(address).get(L"HasFormula"), L"HasFormula", kExcelServer);
        const auto* b = std::get_if<bool>(&v);
        // Anything but a truth value counts as no formula. Excel answers Null for a range that
        // mixes formulas and constants, so the answer is reliable for one cell only.
        return b != nullptr && *b;
    }
    void set_row_values(std::string_view address, const std::vector<ExcelValue>& values) override {
        // Excel lays a one-dimensional array out as a row, so the values run left to right across
        // the range. Its length should equal the range's width: "A1:Q1" takes 17 values.
        SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(values.size()));
        if (array == nullptr) throw AutomationError("Out of memory during automation.");
        for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
            Variant item = variant_of(values[static_cast<std::size_t>(i)]);
            SafeArrayPutElement(array, &i, &item.v);  // copies the value
        }
        Variant whole;
        // The tag tells the receiver that parray holds an array of VARIANTs, which lets one row
        // mix text, numbers, dates and empty cells.
        whole.v.vt = VT_ARRAY | VT_VARIANT;
        whole.v.parray = array;
        range(address).put(L"Value", std::move(whole));
    }
    void set_number_format(std::string_view address, std::string_view format) override {
        range(address).put(L"NumberFormat", Variant::text(from_utf8(format)));
    }
    void set_fill_color(std::string_view address, ExcelColor color) override {
        range(address).required(L"Interior").put(L"Color", Variant::integer(color_of(color)));
    }
    void set_font(std::string_view address, ExcelColor color, bool bold, double size) override {
        const Object font = range(address).required(L"Font");
        font.put(L"Color", Variant::integer(color_of(color)));
        font.put(L"Bold", Variant::boolean(bold));
        font.put(L"Size", Variant::real(size));
    }
    void insert_row(int row) override {
        // A range such as "5:5" is the entire row, so the old row 5 becomes row 6 across all
        // columns and the new one takes its format from row 4.
        const std::string rows = std::to_string(row) + ":" + std::to_string(row);
        std::vector<Argument> args;
        args.push_back(Argument{L"Shift", Variant::integer(kXlDown)});
        args.push_back(Argument{L"CopyOrigin", Variant::integer(kXlFormatFromLeftOrAbove)});
        range(rows).call(L"Insert", std::move(args));
    }
    int used_range_last_row() override {
        const Object used = sheet_.required(L"UsedRange");
        // The used range need not begin at row 1, so its row count alone is not the answer:
        // starting at row 3 with 10 rows, it ends at 3 + 10 - 1 = 12.
        const long long first = Object::whole_number(used.get(L"Row"), L"Row");
        const long long count = used.required(L"Rows").count();
        return static_cast<int>(first + count - 1);
    }
    int end_down_row(std::string_view address) override {
        // End is a property that takes an argument, hence the explicit property-get invoke. Like
        // Ctrl+Down, it runs to the sheet's very last row when nothing is filled below the
        // starting cell.
        std::vector<Argument> args = positional(Variant::integer(kXlDown));
        const Object end = Object::object_of(range(address).invoke(L"End", DISPATCH_PROPERTYGET, args), L"End", kExcelServer);
        if (!end) throw AutomationError("Excel gave nothing for End.");
        return static_cast<int>(Object::whole_number(end.get(L"Row"), L"Row"));
    }
    void freeze_panes_at(std::string_view address) override {
        // The order matters: ActiveWindow shows this sheet only once it is active, and Select
        // fails on a sheet that is not. Old panes are released first, because setting FreezePanes
        // to true while panes are frozen would not move the split. Selecting B3 then freezes
        // column A and rows 1 and 2.
        sheet_.call(L"Activate");
        const Object window = sheet_.required(L"Application").required(L"ActiveWindow");
        window.put(L"FreezePanes", Variant::boolean(false));
        range(address).call(L"Select");
        window.put(L"FreezePanes", Variant::boolean(true));
    }

    // Lets add_worksheet hand this sheet back to Excel as an argument; the handle keeps its own
    // hold on the object.
    IDispatch* raw() const { return sheet_.get(); }

private:
    // Resolves an A1 address on this sheet. Range is a property with an argument, so it goes
    // through invoke, and an empty answer becomes an error that names the address instead of a
    // call on nothing.
    Object range(std::string_view address) const {
        std::vector<Argument> args = positional(Variant::text(from_utf8(address)));
        Object r = Object::object_of(sheet_.invoke(L"Range", DISPATCH_PROPERTYGET, args), L"Range", kExcelServer);
        if (!r) throw AutomationError("Excel gave no range for " + std::string(address) + ".");
        return r;
    }

    Object sheet_;
};

class ComWorkbook final : public ExcelWorkbook {
public:
    explicit ComWorkbook(Object book) : book_(std::move(book)) {}

    std::vector<std::unique_ptr<ExcelSheet>> worksheets() override {
        const Object sheets = book_.required(L"Worksheets");
        std::vector<std::unique_ptr<ExcelSheet>> out;
        // COM collections count from 1. One missing sheet fails the whole call, so a caller never
        // gets a list with gaps.
        for (long i = 1, n = sheets.count(); i <= n; ++i) {
            Object sheet = sheets.item(i);
            if (!sheet) throw AutomationError("Excel gave nothing for worksheet " + std::to_string(i) + ".");
            out.push_back(std::make_unique<ComSheet>(std::move(sheet)));
        }
        return out;
    }
    std::unique_ptr<ExcelSheet> add_worksheet(ExcelSheet* after) override {
        std::vector<Argument> args;
        if (after != nullptr) {
            // Only a ComSheet carries a COM object that can be passed as After, so a sheet from
            // another implementation is refused here. With no sheet given, args stays empty and
            // Excel chooses the place.
            auto* com_sheet = dynamic_cast<ComSheet*>(after);
            if (com_sheet == nullptr) throw AutomationError("A worksheet of another kind of automation.");
            args.push_back(Argument{L"After", Variant::object(com_sheet->raw())});
        }
        Object sheet = Object::object_of(book_.required(L"Worksheets").call(L"Add", std::move(args)), L"Add", kExcelServer);
        if (!sheet) throw AutomationError("Excel gave nothing for Worksheets.Add.");
        return std::make_unique<ComSheet>(std::move(sheet));
    }
    bool read_only() override {
        const AutomationValue v = value_of(book_.get(L"ReadOnly"), L"ReadOnly", kExcelServer);
        const auto* b = std::get_if<bool>(&v);
        return b != nullptr && *b;
    }
    void save() override { book_.call(L"Save"); }
    void close_without_saving() override {
        std::vector<Argument> args;
        // Without an explicit SaveChanges, closing a changed workbook would leave the decision to
        // Excel.
        args.push_back(Argument{L"SaveChanges", Variant::boolean(false)});
        book_.call(L"Close", std::move(args));
    }

private:
    Object book_;
};

class ComExcel final : public ExcelApplication {
public:
    // com_initialised says whether this object owes COM a CoUninitialize; start_hidden passes true
    // only when its own CoInitializeEx succeeded.
    ComExcel(Object app, bool com_initialised) : app_(std::move(app)), com_initialised_(com_initialised) {}
    ~ComExcel() override {
        // Members are destroyed after the destructor's body, so the application object is released
        // by hand while COM is still set up. Swapping the two steps would release it after
        // CoUninitialize.
        app_ = Object();
        if (com_initialised_) CoUninitialize();
    }

    std::unique_ptr<ExcelWorkbook> open(const std::filesystem::path& path) override {
        const Object books = app_.required(L"Workbooks");
        Object book = Object::object_of(books.call(L"Open", positional(Variant::text(path.wstring()))), L"Open", kExcelServer);
        if (!book) throw AutomationError("Excel could not open " + path.filename().string() + ".");
        return std::make_unique<ComWorkbook>(std::move(book));
    }
    void quit() override { app_.call(L"Quit"); }

private:
    Object app_;
    bool com_initialised_;
};

class ComExcelAutomation final : public ExcelAutomation {
public:
    // COM is here: the update tries Excel, and tells why it falls back when Excel is not
    // installed.
    bool available() const override { return true; }
    // Excel's class registered: on a machine without Excel the Configuration save then
    // edits the workbook file directly instead of failing to start it.
    bool installed() const override {
        // Only looks the class up in the registry; no Excel process is started.
        CLSID clsid{};
        return SUCCEEDED(CLSIDFromProgID(kExcelProgId, &clsid));
    }

    std::unique_ptr<ExcelApplication> start_hidden() override {
        // S_FALSE, for a thread already set up the same way, counts as success and must be
        // balanced too. A thread already in the other threading mode gives a failure: its COM
        // still serves, but no CoUninitialize is owed.
        const bool initialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        // Released again when starting fails; else the instance releases it when it goes.
        struct Release {
            bool active;
            ~Release() {
                if (active) CoUninitialize();
            }
        } release{initialised};
        // Declared after release, so that when an exception leaves this function app is let go
        // first and COM is shut down after it.
        Object app = start_local_server(kExcelProgId, kExcelServer);
        try {
            app.put(L"Visible", Variant::boolean(false));
            app.put(L"DisplayAlerts", Variant::boolean(false));
            app.put(L"ScreenUpdating", Variant::boolean(false));
        } catch (...) {
            // The instance is already running and may be invisible, so it is told to quit before
            // the error goes on. A failure of Quit is swallowed, and the throw below still passes
            // on the original error.
            try {
                app.call(L"Quit");
            } catch (...) {
            }
            throw;
        }
        // From here the duty to call CoUninitialize passes to ComExcel, so that it happens once.
        release.active = false;
        return std::make_unique<ComExcel>(std::move(app), initialised);
    }
};

}  // namespace

std::unique_ptr<ExcelAutomation> make_excel_automation() { return std::make_unique<ComExcelAutomation>(); }

}  // namespace velvane::platform
