/*
 * Reads worksheet cells as dates, strings and fractions, and gathers what the run will report. Of
 * the cell readers, date_val alone writes to the context, so has_visible_task, which calls it, can
 * add warning lines too. start_sheet has to run before a sheet is read, because it clears the
 * sheet state and marks where that sheet's data warnings begin. Contexts from page_context are
 * merged back with add_from, and the order of those calls sets the order of the reported lines.
 */
#include "render/sheet_reader.h"

#include "template/cell_text.h"
#include "template/format.h"
#include "template/text.h"

#include <cmath>

namespace velvane::render {

void SheetReaderContext::start_sheet() {
    sheet_ = SheetState{};
    // The list itself is not cut: after a first sheet with 3 warnings the mark is 3, and the
    // second sheet's span starts at its own first line.
    sheet_warnings_begin_ = data_warnings_.size();
}

// The span points into data_warnings_, so adding a data warning can invalidate it; use it before
// the next one is added.
std::span<const std::string> SheetReaderContext::sheet_data_warnings() const {
    return std::span<const std::string>(data_warnings_).subspan(sheet_warnings_begin_);
}

SheetReaderContext SheetReaderContext::page_context() const {
    SheetReaderContext page(*dates_, today_);
    // The sheet state is a copy, and add_from does not bring it back: changes a page makes to it
    // stay with that page.
    page.sheet_ = sheet_;
    return page;
}

void SheetReaderContext::add_from(SheetReaderContext&& page) {
    // Selects the copying overload; the page's lists are emptied afterwards, so adding the same
    // page again brings no line twice.
    add_from(std::as_const(page));
    page.data_warnings_.clear();
    page.text_date_warnings_.clear();
    page.diagnostics_.clear();
}

void SheetReaderContext::add_from(const SheetReaderContext& page) {
    auto append = [](std::vector<std::string>& to, const std::vector<std::string>& from) {
        to.insert(to.end(), from.begin(), from.end());
    };
    append(data_warnings_, page.data_warnings_);
    append(text_date_warnings_, page.text_date_warnings_);
    append(diagnostics_, page.diagnostics_);
}

std::vector<std::string> SheetReaderContext::warnings() const {
    std::vector<std::string> all = data_warnings_;
    all.insert(all.end(), text_date_warnings_.begin(), text_date_warnings_.end());
    return all;
}

std::optional<Date> date_val(const ooxml::WorksheetReader& ws, int row, int col, SheetReaderContext& ctx,
                             bool silent) {
    const auto value = ws.value(row, col);
    if (ooxml::is_empty(value)) return std::nullopt;
    if (auto d = ctx.dates().parse_date(value, ctx.today())) return d;
    if (!silent) {
        ctx.add_text_date_warning("Row " + std::to_string(row) + " col " + std::to_string(col) +
                                  ": could not parse date value " + tmpl::literal_form(value));
    }
    return std::nullopt;
}

std::string str_val(const ooxml::WorksheetReader& ws, int row, int col, std::string_view fallback) {
    const auto value = ws.value(row, col);
    if (ooxml::is_empty(value)) return std::string(fallback);
    return std::string(tmpl::trim(tmpl::text_form(value)));
}

tmpl::RowKind row_kind(const ooxml::WorksheetReader& ws, int row) {
    return tmpl::parse_row_kind(str_val(ws, row, tmpl::col::flag));
}

double float_val(const ooxml::WorksheetReader& ws, int row, int col, double fallback) {
    const auto value = ws.value(row, col);
    double v = fallback;
    if (const auto* n = std::get_if<std::int64_t>(&value)) {
        v = static_cast<double>(*n);
    } else if (const auto* x = std::get_if<double>(&value)) {
        v = *x;
    } else if (const auto* b = std::get_if<bool>(&value)) {
        v = *b ? 1.0 : 0.0;
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        const auto parsed = tmpl::parse_decimal(*s);
        if (!parsed) return fallback;
        v = *parsed;
    } else if (!ooxml::is_empty(value)) {
        return fallback;  // dates, times and errors are no numbers
    }
    // 45 becomes 0.45, while exactly 1 stays 1.0 and so means complete, not one percent. Values
    // outside the scaled range are clamped below: 150 gives 1.0 and -3 gives 0.0.
    if (v > 1.0 && v <= 100.0) v /= 100.0;
    if (std::isnan(v)) return 1.0;
    return std::max(0.0, std::min(1.0, v));
}

bool ends_data(const ooxml::CellValue& task_name) {
    if (ooxml::is_empty(task_name)) return true;
    const auto* s = std::get_if<std::string>(&task_name);
    return s && s->empty();
}

std::string fmt_date(const SheetReaderContext& ctx, const std::optional<Date>& d) {
    return ctx.dates().format_date(d);
}

std::string fmt_month_day(const SheetReaderContext& ctx, const std::optional<Date>& d) {
    return ctx.dates().format_month_day(d);
}

bool has_visible_task(const ooxml::WorksheetReader& ws, int row, Date min_date, Date max_date,
                      SheetReaderContext& ctx) {
    // Both cells are read before either is tested, so a row with two unreadable dates reports
    // both.
    const auto start = date_val(ws, row, tmpl::col::start, ctx);
    const auto finish = date_val(ws, row, tmpl::col::finish, ctx);
    if (!start || !finish) return false;
    // A row is rejected when both dates lie on the same side of the range, so a task that starts
    // before it and finishes after it counts as visible, and start and finish need not be in
    // order.
    if (*start < min_date && *finish < min_date) return false;
    if (*start > max_date && *finish > max_date) return false;
    return true;
}

}  // namespace velvane::render
