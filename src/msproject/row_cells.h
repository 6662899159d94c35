#pragma once

// The one mapping from an imported record to the cells of its data-sheet row. Every
// writer of rows takes its cells from it: a new template's sheets, the file and live
// updates (the rows they rewrite and append, and the sheets they add) and the selection
// appended to a template. Each writer picks the columns it fills, in the order it writes
// them, and writes a date and a percentage in its own way.

#include "msproject/roadmap_row.h"
#include "ooxml/cell_value.h"
#include "template/format.h"

#include <array>
#include <optional>
#include <span>
#include <variant>

namespace velvane::msproject {

// A record's percent complete, 0 to 100, as the record holds it.
struct Percent {
    double value = 0.0;
    bool operator==(const Percent&) const = default;
};

// One cell as a record gives it: a value written as it is (a text, or nothing for a task
// that is not critical), a plan date (nothing for no date), or the percent complete.
using RecordCell = std::variant<ooxml::CellValue, std::optional<Date>, Percent>;

// The cell of `column` (tmpl::col) for `row`: A the name as the row shows it (an
// inactive record's with the inactive mark), B the duration, C and D the dates, E the
// percent complete, F and G the baseline dates, H the lane, I the flag, L the notes, M
// the dependency text, P "Y" for a critical task (else nothing), Q the UID as recorded.
// The user's columns (J colour, K status, N group row, O on track) take nothing from a
// record: std::invalid_argument for them, as for a column outside A to Q.
RecordCell record_cell(const RoadmapRow& row, int column);

// Every column a record fills, in column order.
inline constexpr std::array<int, 13> kRecordColumns = {
    tmpl::col::task_name, tmpl::col::duration, tmpl::col::start,    tmpl::col::finish,       tmpl::col::pct_complete,
    tmpl::col::bl_start,  tmpl::col::bl_finish, tmpl::col::swimlane, tmpl::col::flag,        tmpl::col::notes,
    tmpl::col::dependencies, tmpl::col::critical, tmpl::col::uid};

// A visitor made of lambdas, one for each kind of cell.
template <class... Write>
struct CellWriters : Write... {
    using Write::operator()...;
};
template <class... Write>
CellWriters(Write...) -> CellWriters<Write...>;

// Calls `write(column, value)` for each of `columns` in that order, `value` being the
// cell's ooxml::CellValue, std::optional<Date> or Percent. Whatever `write` throws passes.
template <class Write>
void for_each_record_cell(const RoadmapRow& row, std::span<const int> columns, Write&& write) {
    for (const int column : columns) {
        std::visit([&](const auto& value) { write(column, value); }, record_cell(row, column));
    }
}

}  // namespace velvane::msproject
