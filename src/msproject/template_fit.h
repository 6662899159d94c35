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

// Cuts every text longer than a cell holds to the limit (a name leaves room for the
// inactive mark), blanks every date the template cannot hold (before 2 January 1900,
// since the template reads 1 January 1900 as no date, or after 9999) and leaves out a
// baseline that has only one of its dates. Gives one "  Warning: Task '<name>' (UID
// <uid>): ..." line for each row changed or holding a date the plan gave as text that is
// no date (RoadmapRow::unread_dates), and, for the rows a template takes whole
// (FitColumns::all), for each row whose start or finish the plan does not give at all
// ("no finish in the plan", once for a milestone, whose start is its finish), in row
// order; when the row's start or finish is left blank so, the line ends "the row must be
// completed before a deck can be made". A dates-only update's rows are every task of the
// plan, most of them in no template row: a date they lack is not told.
std::vector<std::string> fit_rows_to_template(std::vector<RoadmapRow>& rows, FitColumns columns = FitColumns::all);
std::vector<std::string> fit_rows_to_template(Roadmaps& roadmaps, FitColumns columns = FitColumns::all);

}  // namespace velvane::msproject
