#pragma once

// What a template cell can hold and a generation can draw, made sure of before the rows
// are written: a row the generation would refuse is written as far as it can be drawn,
// and the user is told what was left out.

#include "msproject/derivation.h"
#include "msproject/roadmap_row.h"

#include <cstddef>
#include <string>
#include <vector>

namespace velvane::msproject {

// The most characters (UTF-16 units, as Excel counts them) a cell holds.
inline constexpr std::size_t kMaxCellText = 32767;

// Which columns the rows will be written to: a dates-only update writes no baseline.
enum class FitColumns { all, dates_only };

// The warning of one row and the UID of the task it names, as the row gives it.
struct TaskWarning {
    std::string uid;
    std::string line;
    bool operator==(const TaskWarning&) const = default;
};

// Cuts every text longer than a cell holds to the limit (a name leaves room for the
// inactive mark), blanks every date the template cannot hold (before 2 January 1900,
// since the template reads 1 January 1900 as no date, or after 9999) and leaves out a
// baseline that has only one of its dates. Gives one "  Warning: Task '<name>' (UID
// <uid>): ..." line, in row order, for each row changed, holding a date the plan gave as
// text that is no date (RoadmapRow::unread_dates), or lacking a start or finish the plan
// does not give at all ("no finish in the plan", once for a milestone, whose start is its
// finish); when the row's start or finish is left blank so, the line ends "the row must
// be completed before a deck can be made". A dates-only update's rows are every task of
// the plan, most of them in no template row: they are fitted and told alike, and the
// update shows the lines of those it writes (UpdateInput::row_warnings).
std::vector<TaskWarning> fit_rows_to_template_by_task(std::vector<RoadmapRow>& rows, FitColumns columns);
// The same, the lines alone; for Roadmaps, rows a template takes whole, roadmap after
// roadmap.
std::vector<std::string> fit_rows_to_template(std::vector<RoadmapRow>& rows, FitColumns columns = FitColumns::all);
std::vector<std::string> fit_rows_to_template(Roadmaps& roadmaps);

}  // namespace velvane::msproject
