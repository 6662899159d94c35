#pragma once

#include "ooxml/cell_value.h"
#include "ooxml/workbook.h"

#include <string>
#include <vector>

namespace velvane::tmpl {

// Checks the Start, Finish and baseline columns of a data sheet before it is drawn.
// Gives up to four messages, each naming the sheet and the rows at fault; an empty
// list means the sheet passed. Never fails on what a cell holds.
std::vector<std::string> check_dates(const ooxml::WorksheetReader& sheet);

// Whether a value stands for "no date": empty, zero, false, a time of day, the dates
// 30 December 1899 and 1 January 1900, or a text such as "", "0", "-", "n/a", "none".
bool is_empty_or_na(const ooxml::CellValue& value);
// Whether a value is a real date: a date or date-time cell that is not a zero date.
bool is_date(const ooxml::CellValue& value);

}  // namespace velvane::tmpl
