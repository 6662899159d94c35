// Excel automation: the few parts of Excel's object model that the template update and the
// Configuration tab's save use, behind small interfaces. On Windows they drive a hidden
// Excel instance of the caller's own over COM (late-bound, by member name); elsewhere
// make_excel_automation() gives a stand-in that reports itself unavailable, so the
// workbook file is edited directly. Tests drive both callers through an emulation over
// our own spreadsheet layer.
//
// Every call may throw AutomationError: a cell or sheet Excel cannot give, a command it
// refuses, Excel not installed. Cells are addressed in A1 form ("E14", "A1:Q1", "2:2").
// Sheets, workbooks and the application are handles: they must be destroyed before the
// application that gave them, and that before the thread that made it ends.
#pragma once

#include "platform/msproject_automation.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velvane::platform {

// Why there is no Excel where the stand-in serves.
inline constexpr std::string_view kExcelNeedsWindowsText = "Excel automation needs Windows with Excel installed.";

// An RGB colour as Excel's Color properties take it.
struct ExcelColor {
    int r = 0, g = 0, b = 0;
    bool operator==(const ExcelColor&) const = default;
};

// A value read from or written to a cell: Excel gives an empty cell as std::monostate, a
// number as a double, a date-formatted number as a date-time, text, or a truth value. An
// error value (a failed formula) reads as empty.
using ExcelValue = AutomationValue;

// One worksheet (Workbook.Worksheets item). The handle keeps naming the same sheet after a
// rename, a row insertion or a sheet added elsewhere.
class ExcelSheet {
public:
    virtual ~ExcelSheet() = default;
    virtual std::string name() = 0;
    virtual void set_name(std::string_view name) = 0;
    // Range(address).Value of one cell.
    virtual ExcelValue value(std::string_view address) = 0;
    // Range(address).Value := value; std::monostate empties the cell, a date-time becomes
    // an Excel date.
    virtual void set_value(std::string_view address, const ExcelValue& value) = 0;
    // Range(address).HasFormula of one cell.
    virtual bool has_formula(std::string_view address) = 0;
    // One row range (such as "A1:Q1") set in one call, left to right.
    virtual void set_row_values(std::string_view range, const std::vector<ExcelValue>& values) = 0;
    // Range(address).NumberFormat := format, the text used unchanged.
    virtual void set_number_format(std::string_view address, std::string_view format) = 0;
    // Range(range).Interior.Color: a solid fill on every cell; fonts, borders and number
    // formats stay as they are.
    virtual void set_fill_color(std::string_view range, ExcelColor color) = 0;
    // Range(range).Font: colour, bold and size on every cell.
    virtual void set_font(std::string_view range, ExcelColor color, bool bold, double size) = 0;
    // Range("<row>:<row>").Insert, shifting down and taking the format from above.
    virtual void insert_row(int row) = 0;
    // The row of the last (bottom-right) cell of UsedRange: formatted cells count.
    virtual int used_range_last_row() = 0;
    // Range(address).End(xlDown).Row.
    virtual int end_down_row(std::string_view address) = 0;
    // Activates the sheet, selects `address` and freezes the panes above and left of it
    // (ActiveWindow.FreezePanes off, Select, on).
    virtual void freeze_panes_at(std::string_view address) = 0;
};

// An open workbook.
class ExcelWorkbook {
public:
    virtual ~ExcelWorkbook() = default;
    // Workbook.Worksheets in tab order (chart sheets are not in it).
    virtual std::vector<std::unique_ptr<ExcelSheet>> worksheets() = 0;
    // Worksheets.Add(After:=after); with nullptr, Worksheets.Add with no position (Excel
    // puts it before the active sheet). The new sheet becomes the active one.
    virtual std::unique_ptr<ExcelSheet> add_worksheet(ExcelSheet* after) = 0;
    // Workbook.ReadOnly: Excel, its alerts off, opens a workbook that another program
    // holds open read-only instead of asking, and then cannot save it.
    virtual bool read_only() = 0;
    // Workbook.Save over the file it was opened from.
    virtual void save() = 0;
    // Workbook.Close(SaveChanges:=False).
    virtual void close_without_saving() = 0;
};

// Excel's Application object, of an instance started for the caller alone.
class ExcelApplication {
public:
    virtual ~ExcelApplication() = default;
    // Workbooks.Open; the error text names the cause (permission, lock, missing file).
    virtual std::unique_ptr<ExcelWorkbook> open(const std::filesystem::path& path) = 0;
    // Application.Quit.
    virtual void quit() = 0;
};

class ExcelAutomation {
public:
    virtual ~ExcelAutomation() = default;
    // Whether this system can drive Excel at all: true over COM on Windows, false for the
    // stand-in. The template update tries Excel wherever it is true, and says so and
    // updates the workbook file when Excel then cannot be started.
    virtual bool available() const = 0;
    // Whether Excel is installed here (Excel.Application registered); false where it is
    // not available. The Configuration save goes through Excel only then, and otherwise
    // edits the workbook file directly. Needs no COM set up on the calling thread.
    virtual bool installed() const = 0;
    // A new instance in a process of its own, never one the user has open: invisible, with
    // alerts and screen updating off, no workbook added. COM is set up on the calling
    // thread for the life of the instance. Throws AutomationError when none can start.
    virtual std::unique_ptr<ExcelApplication> start_hidden() = 0;
};

// A hidden instance and the workbook open in it, let go on every way out: the workbook
// closed unsaved and the instance quit, their failures ignored, since the failure that
// ends the work is the one reported. A caller that closes or quits on the way that
// succeeds moves the object out first, so that a failure there is not met twice.
struct ExcelSession {
    std::unique_ptr<ExcelApplication> app;
    std::unique_ptr<ExcelWorkbook> book;

    ExcelSession() = default;
    ExcelSession(const ExcelSession&) = delete;
    ExcelSession& operator=(const ExcelSession&) = delete;
    ~ExcelSession() { release(); }

    void release() noexcept {
        if (book) {
            try {
                book->close_without_saving();
            } catch (...) {
            }
            book.reset();
        }
        if (app) {
            try {
                app->quit();
            } catch (...) {
            }
            app.reset();
        }
    }
};

// The product's Excel automation: over COM on Windows, the stand-in elsewhere.
std::unique_ptr<ExcelAutomation> make_excel_automation();

}  // namespace velvane::platform
