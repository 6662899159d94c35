// Excel's objects as the server shows them, over the Excel emulation: Application,
// Workbooks, Workbook, Worksheets, Worksheet, Range (Value, HasFormula, NumberFormat,
// Interior, Font, Insert, End, Select), UsedRange and ActiveWindow.FreezePanes.
#include "objects.h"

#include <map>
#include <optional>

namespace velvane::test::server {

namespace {

using platform::AutomationError;
using platform::ExcelColor;
using platform::ExcelSheet;

// What the application remembers between calls: the active sheet and the selection.
struct State {
    std::shared_ptr<platform::ExcelApplication> app;
    // Set by Worksheet.Activate and Worksheets.Add, not by opening a workbook. FreezePanes fails
    // while it is empty.
    std::shared_ptr<ExcelSheet> active;
    // Only the address, without its sheet. FreezePanes applies it to whichever sheet is active
    // then, so a client has to activate the sheet it selects on.
    std::string selected;
    bool open_gives_nothing = false;
};

// Declared ahead because the objects form a circle: the application leads to workbooks and sheets,
// and Worksheet.Application leads back. Each request makes a new application object over the same
// State, so all of them act alike.
Dispatch* excel_application_of(const std::shared_ptr<State>& state);

// Excel packs a colour with red in the lowest byte: 0x336699 gives 0x99, 0x66, 0x33, that is 153,
// 102, 51. Higher bits are dropped.
ExcelColor color_of(long long value) {
    return ExcelColor{static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                      static_cast<int>((value >> 16) & 0xFF)};
}

platform::ExcelValue cell_value(const VARIANT* v) { return value_of(v); }

// Sheets handed out, so that Worksheets.Add(After:=sheet) finds the one it is given.
std::map<IDispatch*, std::shared_ptr<ExcelSheet>> g_sheets;

// Ties its entry in g_sheets to its own lifetime, so a client can pass a worksheet back as an
// argument and the server finds the sheet behind the pointer.
class SheetObject final : public Members {
public:
    SheetObject(std::vector<std::pair<std::wstring, Member>> members, std::shared_ptr<ExcelSheet> sheet)
        : Members(std::move(members)) {
        // The entry shares ownership, so the sheet lives at least as long as the object the client
        // holds.
        g_sheets[this] = std::move(sheet);
    }
    // Must go with the object: a later one could get the same address, and a stale entry would
    // keep the old sheet alive.
    ~SheetObject() override { g_sheets.erase(this); }
};

// A range is just a sheet and an address, both captured by each member. No cell is touched until a
// member is called, so a bad address shows up there and not when the range is made.
Dispatch* range_object(const std::shared_ptr<State>& state, const std::shared_ptr<ExcelSheet>& sheet,
                       const std::string& address) {
    // Clients set colour, bold and size in separate calls, but set_font wants all three at once,
    // so the values are gathered here.
    struct Font {
        std::optional<ExcelColor> color;
        std::optional<bool> bold;
        std::optional<double> size;
    };
    // Shared by every Font object taken from this one range, so separate Font requests on it add
    // up. Another Range object for the same address starts empty.
    auto font = std::make_shared<Font>();
    // Nothing reaches the sheet until all three are set, in whatever order. After that each
    // further change applies the whole font again.
    auto apply_font = [sheet, address, font] {
        if (font->color && font->bold && font->size) sheet->set_font(address, *font->color, *font->bold, *font->size);
    };
    return new Members({
        {L"Value",
         [sheet, address](const Call& c, VARIANT* out) {
             // One member serves both reading and writing, and the call kind tells them apart.
             if ((c.kind & DISPATCH_PROPERTYPUT) == 0) {
                 put_value(out, sheet->value(address));
                 return;
             }
             // An array of variants fills a row, while any other value goes to the address as a
             // single value.
             if (c.value->vt == (VT_ARRAY | VT_VARIANT)) {
                 SAFEARRAY* array = c.value->parray;
                 // These defaults make the loop empty if the bounds cannot be read. Both bounds
                 // are inclusive and the lower one need not be 0: 1 to 3 gives three values.
                 LONG low = 0, high = -1;
                 SafeArrayGetLBound(array, 1, &low);
                 SafeArrayGetUBound(array, 1, &high);
                 std::vector<platform::ExcelValue> values;
                 for (LONG i = low; i <= high; ++i) {
                     VARIANT item;
                     VariantInit(&item);
                     // Puts a copy into `item`, which is why each one is cleared once its value
                     // has been taken.
                     SafeArrayGetElement(array, &i, &item);
                     values.push_back(cell_value(&item));
                     VariantClear(&item);
                 }
                 sheet->set_row_values(address, values);
             } else {
                 sheet->set_value(address, cell_value(c.value));
             }
         }},
        {L"HasFormula", [sheet, address](const Call&, VARIANT* out) { put_value(out, sheet->has_formula(address)); }},
        {L"NumberFormat",
         [sheet, address](const Call& c, VARIANT*) { sheet->set_number_format(address, utf8(text_of(c.value))); }},
        {L"Interior",
         [sheet, address](const Call&, VARIANT* out) {
             // Interior is an object of its own in Excel, so a small one with just Color stands
             // between the range and the fill.
             put_object(out, new Members({{L"Color", [sheet, address](const Call& c, VARIANT*) {
                                               sheet->set_fill_color(address, color_of(number_of(c.value)));
                                           }}}));
         }},
        {L"Font",
         [font, apply_font](const Call&, VARIANT* out) {
             put_object(out, new Members({
                                 {L"Color",
                                  [font, apply_font](const Call& c, VARIANT*) {
                                      font->color = color_of(number_of(c.value));
                                      apply_font();
                                  }},
                                 {L"Bold",
                                  [font, apply_font](const Call& c, VARIANT*) {
                                      // A COM True arrives as -1, so the test is against 0 and not
                                      // for 1.
                                      font->bold = number_of(c.value) != 0;
                                      apply_font();
                                  }},
                                 {L"Size",
                                  [font, apply_font](const Call& c, VARIANT*) {
                                      // Converted to a double here because number_of yields whole
                                      // numbers and would lose the half in a size of 10.5.
                                      VARIANT size;
                                      VariantInit(&size);
                                      if (FAILED(VariantChangeType(&size, c.value, 0, VT_R8)))
                                          throw AutomationError("Type mismatch.");
                                      font->size = size.dblVal;
                                      apply_font();
                                  }},
                             }));
         }},
        {L"Insert",
         [sheet, address](const Call&, VARIANT*) {
             // Whole rows ("5:5") shifting down, as the product asks.
             sheet->insert_row(std::stoi(address.substr(0, address.find(':'))));
         }},
        {L"End",
         [sheet, address](const Call&, VARIANT* out) {
             // The direction argument is not looked at; the search goes down. The row is found
             // now, so the returned object keeps it even if cells change before Row is read.
             const int row = sheet->end_down_row(address);
             put_object(out, new Members({{L"Row", [row](const Call&, VARIANT* o) {
                                               put_value(o, static_cast<std::int64_t>(row));
                                           }}}));
         }},
        {L"Select", [state, address](const Call&, VARIANT*) { state->selected = address; }},
    });
}

// The members hold the sheet themselves, and it is also passed to SheetObject for the g_sheets
// entry that Worksheets.Add looks up.
Dispatch* sheet_object(const std::shared_ptr<State>& state, std::shared_ptr<ExcelSheet> sheet) {
    return new SheetObject(
        {
            {L"Name",
             [sheet](const Call& c, VARIANT* out) {
                 if ((c.kind & DISPATCH_PROPERTYPUT) != 0) {
                     sheet->set_name(utf8(text_of(c.value)));
                 } else {
                     put_value(out, sheet->name());
                 }
             }},
            {L"Range",
             [state, sheet](const Call& c, VARIANT* out) {
                 const VARIANT* address = c.argument(L"", 0);
                 if (address == nullptr) throw AutomationError("Range needs an address.");
                 put_object(out, range_object(state, sheet, utf8(text_of(address))));
             }},
            {L"UsedRange",
             [sheet](const Call&, VARIANT* out) {
                 // Fixed when UsedRange is asked for. Row is given as 1, so the usual sum Row +
                 // Rows.Count - 1 yields the last row: 1 + 8 - 1 = 8.
                 const int last = sheet->used_range_last_row();
                 put_object(out, new Members({
                                     {L"Row", [](const Call&, VARIANT* o) { put_value(o, std::int64_t{1}); }},
                                     {L"Rows",
                                      [last](const Call&, VARIANT* o) {
                                          put_object(o, new Members({{L"Count", [last](const Call&, VARIANT* p) {
                                                                          put_value(p, std::int64_t{last});
                                                                      }}}));
                                      }},
                                 }));
             }},
            {L"Activate", [state, sheet](const Call&, VARIANT*) { state->active = sheet; }},
            {L"Application", [state](const Call&, VARIANT* out) { put_object(out, excel_application_of(state)); }},
        },
        sheet);
}

// Each member shares ownership of the book, so it stays alive as long as the client holds this
// object or a Worksheets object whose Add captures it.
Dispatch* workbook_object(const std::shared_ptr<State>& state, std::shared_ptr<platform::ExcelWorkbook> book) {
    return new Members({
        {L"Worksheets",
         [state, book](const Call&, VARIANT* out) {
             // The sheets are listed once per Worksheets request, and Count and Item share that
             // list so that indexes agree between them. Add does not extend it: after adding to a
             // book of two, the same object still counts 2, and a new Worksheets request is needed
             // to see the third.
             auto sheets = std::make_shared<std::vector<std::shared_ptr<ExcelSheet>>>();
             for (auto& sheet : book->worksheets()) sheets->push_back(std::move(sheet));
             put_object(out, new Members({
                                 {L"Count",
                                  [sheets](const Call&, VARIANT* o) {
                                      put_value(o, static_cast<std::int64_t>(sheets->size()));
                                  }},
                                 {L"Item",
                                  [state, sheets](const Call& c, VARIANT* o) {
                                      const long long i = number_of(c.argument(L"", 0));
                                      // Indexes start at 1 as in Excel, so with two sheets 1 and 2
                                      // pass and 0 and 3 are refused before the subtraction below.
                                      if (i < 1 || i > static_cast<long long>(sheets->size()))
                                          throw AutomationError("Subscript out of range.");
                                      put_object(o, sheet_object(state, (*sheets)[static_cast<std::size_t>(i - 1)]));
                                  }},
                                 {L"Add",
                                  [state, book](const Call& c, VARIANT* o) {
                                      ExcelSheet* after = nullptr;
                                      // Index 99 lies beyond what a client would pass by position,
                                      // so in practice only a named After counts. Excel's first
                                      // positional argument here is Before, which must not be
                                      // taken for it.
                                      if (const VARIANT* a = c.argument(L"After", 99); a != nullptr) {
                                          // pdispVal is meaningful only in a VT_DISPATCH variant,
                                          // so other kinds go straight to the refusal below, like
                                          // an object that is not a known worksheet.
                                          const auto it = a->vt == VT_DISPATCH ? g_sheets.find(a->pdispVal)
                                                                               : g_sheets.end();
                                          if (it == g_sheets.end()) throw AutomationError("After is not a worksheet.");
                                          after = it->second.get();
                                      }
                                      // `after` is still null when no After was given, which
                                      // leaves the position to add_worksheet.
                                      std::shared_ptr<ExcelSheet> added(book->add_worksheet(after));
                                      // Excel activates a sheet it adds, so FreezePanes works next
                                      // without Activate. This copy has to come before the move in
                                      // the next line.
                                      state->active = added;
                                      put_object(o, sheet_object(state, std::move(added)));
                                  }},
                             }));
         }},
        {L"ReadOnly", [book](const Call&, VARIANT* out) { put_value(out, book->read_only()); }},
        {L"Save", [book](const Call&, VARIANT*) { book->save(); }},
        {L"Close",
         [book](const Call& c, VARIANT*) {
             const VARIANT* save = c.argument(L"SaveChanges", 0);
             // Saving is a separate step before the close, which itself does not save. Without
             // SaveChanges the book closes unsaved and nothing is asked.
             if (save != nullptr && number_of(save) != 0) book->save();
             book->close_without_saving();
         }},
    });
}

Dispatch* excel_application_of(const std::shared_ptr<State>& state) {
    // Display settings are accepted so that the client's assignments succeed, but they change
    // nothing.
    auto ignored = [](const Call&, VARIANT*) {};
    return new Members({
        {L"Visible", ignored},
        {L"DisplayAlerts", ignored},
        {L"ScreenUpdating", ignored},
        {L"Workbooks",
         [state](const Call&, VARIANT* out) {
             put_object(out, new Members({{L"Open", [state](const Call& c, VARIANT* o) {
                                               const VARIANT* name = c.argument(L"Filename", 0);
                                               if (name == nullptr) throw AutomationError("Open needs a file name.");
                                               // Nothing is a successful answer holding a null
                                               // object, not an error, so the client has to check
                                               // for it. The application is not asked to open the
                                               // file in this case.
                                               if (state->open_gives_nothing) return put_object(o, nullptr);
                                               // Held by shared_ptr because the members of the
                                               // workbook object all keep the book. If open throws,
                                               // Invoke passes the text on to the client.
                                               std::shared_ptr<platform::ExcelWorkbook> book(
                                                   state->app->open(std::filesystem::path(text_of(name))));
                                               put_object(o, workbook_object(state, std::move(book)));
                                           }}}));
         }},
        {L"ActiveWindow",
         [state](const Call&, VARIANT* out) {
             put_object(out, new Members({{L"FreezePanes", [state](const Call& c, VARIANT*) {
                                               // Setting False is accepted without effect, so panes
                                               // already frozen stay frozen. Only True needs an
                                               // active sheet and uses the selected address.
                                               if (number_of(c.value) == 0) return;
                                               if (!state->active) throw AutomationError("No active sheet.");
                                               state->active->freeze_panes_at(state->selected);
                                           }}}));
         }},
        {L"Quit",
         [state](const Call&, VARIANT*) {
             // Comes first, so if the application refuses to quit, the client gets the error and
             // quit_called is not reached.
             state->app->quit();
             quit_called();
         }},
    });
}

}  // namespace

// Creates the one State that the returned object and everything reached through it share. Separate
// calls give separate selections and active sheets. The caller owns the single reference the new
// object starts with.
Dispatch* excel_application(std::shared_ptr<platform::ExcelApplication> app, bool open_gives_nothing) {
    auto state = std::make_shared<State>();
    state->app = std::move(app);
    state->open_gives_nothing = open_gives_nothing;
    return excel_application_of(state);
}

}  // namespace velvane::test::server
