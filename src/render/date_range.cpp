/*
 * Works out the span of dates to show, first from the override or the sheet's rows, then widened
 * to whole months or quarters. The range read from the sheet may lack either bound, while the
 * snapping takes plain dates, so a caller must settle missing bounds between the two steps.
 */
#include "render/date_range.h"

#include "template/format.h"

namespace velvane::render {

namespace {

using namespace std::chrono;

// Let the calendar find the day, so that February is right in leap years; the month must be 1 to
// 12.
Date last_day_of(year y, unsigned m) { return Date{year_month_day_last{y, month_day_last{month{m}}}}; }

// A missing date changes nothing, and the first real one fills an empty bound.
void lower_to(std::optional<Date>& bound, const std::optional<Date>& d) {
    if (d && (!bound || *d < *bound)) bound = d;
}

void raise_to(std::optional<Date>& bound, const std::optional<Date>& d) {
    if (d && (!bound || *d > *bound)) bound = d;
}

}  // namespace

DateRange compute_date_range(const ooxml::WorksheetReader& ws, int last_row, const tmpl::Config& config,
                             SheetReaderContext& ctx) {
    using namespace tmpl::col;
    // The override needs both dates; with just one, the sheet decides both bounds.
    if (config.use_date_override && config.override_min_date && config.override_max_date)
        return {config.override_min_date, config.override_max_date};
    DateRange range{date_val(ws, 2, start, ctx), date_val(ws, 2, finish, ctx)};
    for (int row = 2; row <= last_row; ++row) {
        if (ends_data(ws.value(row, task_name))) break;
        lower_to(range.min_d, date_val(ws, row, start, ctx));
        raise_to(range.max_d, date_val(ws, row, finish, ctx));
        // Baseline dates can widen the range but never narrow it.
        lower_to(range.min_d, date_val(ws, row, bl_start, ctx, true));
        raise_to(range.max_d, date_val(ws, row, bl_finish, ctx, true));
    }
    return range;
}

// Counts both end months and ignores the days: November 2024 to February 2025 is 12 + 2 - 11 + 1 =
// 4.
int total_months(Date min_date, Date max_date) {
    return (static_cast<int>(max_date.year()) - static_cast<int>(min_date.year())) * 12 +
           static_cast<int>(static_cast<unsigned>(max_date.month())) -
           static_cast<int>(static_cast<unsigned>(min_date.month())) + 1;
}

SnappedRange snap_dates(Date min_d, Date max_d, tmpl::ViewMode view_mode) {
    if (view_mode == tmpl::ViewMode::Weekly) return {min_d, max_d, total_months(min_d, max_d)};
    max_d = last_day_of(max_d.year(), static_cast<unsigned>(max_d.month()));
    // Exactly 24 months still snaps to months; from 25 on, both ends move to quarter bounds.
    if (total_months(min_d, max_d) > 24) {
        // Integer division finds the quarter: a start in May gives 4 / 3 * 3 + 1 = 4, April, and
        // an end in August gives (7 / 3 + 1) * 3 = 9, September.
        const unsigned start_month = (static_cast<unsigned>(min_d.month()) - 1) / 3 * 3 + 1;
        const unsigned end_month = ((static_cast<unsigned>(max_d.month()) - 1) / 3 + 1) * 3;
        min_d = Date{min_d.year(), month{start_month}, day{1}};
        max_d = last_day_of(max_d.year(), end_month);
    } else {
        min_d = Date{min_d.year(), min_d.month(), day{1}};
    }
    // Counted again, since snapping to quarters can add months.
    return {min_d, max_d, total_months(min_d, max_d)};
}

}  // namespace velvane::render
