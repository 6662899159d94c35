#pragma once

#include "render/sheet_reader.h"
#include "template/config.h"
#include "template/kinds.h"

#include <optional>
#include <string_view>

namespace velvane::render {

struct DateRange {
    std::optional<Date> min_d;
    std::optional<Date> max_d;
    bool operator==(const DateRange&) const = default;
};

struct SnappedRange {
    Date min_d;
    Date max_d;
    int months = 0;
    bool operator==(const SnappedRange&) const = default;
};

// The range a sheet is drawn over: the Config override when it is on and both of its
// dates are set (as stored, even reversed), else the earliest start or baseline start
// and the latest finish or baseline finish of rows 2 to `last_row`, up to the first
// empty column A. An end no row gives stays absent.
DateRange compute_date_range(const ooxml::WorksheetReader& ws, int last_row, const tmpl::Config& config,
                             SheetReaderContext& ctx);

// The range widened for the view: the weekly view leaves it as found; the monthly view ends it
// on the last day of its month and starts it on the first day of its month, or widens
// both ends to whole quarters when it spans more than 24 months.
SnappedRange snap_dates(Date min_d, Date max_d, tmpl::ViewMode view_mode);

// The calendar months from the month of `min_date` to that of `max_date`, both counted
// in full; 0 or less when the end lies in an earlier month.
int total_months(Date min_date, Date max_date);

}  // namespace velvane::render
