#pragma once

#include "ooxml/workbook.h"

#include <string>

namespace velvane::render {

// A flag-like cell (status, critical mark, dependency list) as text: its text form, or
// the empty text when its value counts as empty: no value, the empty text, zero or false.
std::string flag_text(const ooxml::CellValue& value);
std::string flag_text(const ooxml::WorksheetReader& ws, int row, int column);

}  // namespace velvane::render
