#pragma once

#include "ooxml/workbook.h"
#include "template/kinds.h"
#include "template/locale_date.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velvane::render {

using Date = ooxml::Date;

// What reading one data sheet leaves for the rest of its drawing.
struct SheetState {
    std::vector<int> sd_rows;                  // significant-date rows, in sheet order
    std::optional<std::string> roadmap_title;  // A2 of the title row
    // Parent group name to its child names, each once, in first-seen order.
    std::vector<std::pair<std::string, std::vector<std::string>>> parent_child_map;
};

// The state of one generation run's sheet reading. The run makes one and hands it to
// every reader; a new run starts with a new, empty one.
class SheetReaderContext {
public:
    // `today` is the day of the run, what the word "today" in a cell means.
    explicit SheetReaderContext(const tmpl::LocaleDates& dates, Date today = tmpl::local_today())
        : dates_(&dates), today_(today) {}

    const tmpl::LocaleDates& dates() const { return *dates_; }
    Date today() const { return today_; }

    // Starts a new sheet: its SD rows, title and parent map start empty, and its data
    // warnings follow those of the sheets before it.
    void start_sheet();
    SheetState& sheet() { return sheet_; }
    const SheetState& sheet() const { return sheet_; }

    void add_data_warning(std::string line) { data_warnings_.push_back(std::move(line)); }
    void add_text_date_warning(std::string line) { text_date_warnings_.push_back(std::move(line)); }

    // The data warnings of the sheet being read, since its task dictionary was built.
    std::span<const std::string> sheet_data_warnings() const;
    // The data warnings of every sheet of the run, in order.
    const std::vector<std::string>& data_warnings() const { return data_warnings_; }
    // Every date cell of the run that gave no date (read with warnings on).
    const std::vector<std::string>& text_date_warnings() const { return text_date_warnings_; }
    // What the run reports at its end: the data warnings, then the unreadable dates.
    std::vector<std::string> warnings() const;

    // Lines for the developer's log (an arrow that could not be drawn, a label that
    // could not be moved); never among the warnings for the user.
    void add_diagnostic(std::string line) { diagnostics_.push_back(std::move(line)); }
    // The diagnostic lines since the last call, in order; the context keeps none of them.
    std::vector<std::string> take_diagnostics() { return std::exchange(diagnostics_, {}); }

    // A context for drawing one page on a thread of its own: the same dates, day and
    // sheet, and no warnings or diagnostics yet.
    SheetReaderContext page_context() const;
    // Takes the warnings and diagnostics of a page context after this context's own,
    // as if the page had been drawn with this one.
    void add_from(SheetReaderContext&& page);
    // The same, copying them: for what several pages report alike.
    void add_from(const SheetReaderContext& page);

private:
    const tmpl::LocaleDates* dates_;
    Date today_;
    SheetState sheet_;
    std::vector<std::string> data_warnings_;
    std::size_t sheet_warnings_begin_ = 0;
    std::vector<std::string> text_date_warnings_;
    std::vector<std::string> diagnostics_;
};

// A cell as a date: a date cell, the date of a date-time, or any other value read by
// the user's date patterns. A non-empty cell that gives no date adds a warning line
// unless `silent`.
std::optional<Date> date_val(const ooxml::WorksheetReader& ws, int row, int col, SheetReaderContext& ctx,
                             bool silent = false);
// A cell's text form trimmed at both ends; `fallback` for an empty cell.
std::string str_val(const ooxml::WorksheetReader& ws, int row, int col, std::string_view fallback = {});
// A cell as a fraction from 0 to 1: numbers above 1 and up to 100 are percentages.
// `fallback` (scaled likewise) for an empty cell; `fallback` unchanged for a value that
// is no number.
double float_val(const ooxml::WorksheetReader& ws, int row, int col, double fallback = 0.0);

// What the row is by its flag (column I).
tmpl::RowKind row_kind(const ooxml::WorksheetReader& ws, int row);

// Whether a column-A value ends the data rows: no value or the empty text. A text of
// blanks does not.
bool ends_data(const ooxml::CellValue& task_name);

// A date in the user's pattern, and as month and day; "" for no date.
std::string fmt_date(const SheetReaderContext& ctx, const std::optional<Date>& d);
std::string fmt_month_day(const SheetReaderContext& ctx, const std::optional<Date>& d);

// Whether a row's task touches the range from `min_date` to `max_date`, both ends
// included. A row without a start or finish date is never visible.
bool has_visible_task(const ooxml::WorksheetReader& ws, int row, Date min_date, Date max_date,
                      SheetReaderContext& ctx);

}  // namespace velvane::render
