#pragma once

#include "render/sheet_reader.h"

#include <string>
#include <vector>

namespace velvane::render {

// One swimlane of a data sheet: its name (column H as read, "(No Swimlane)" when
// empty; "Parent;Child" names a child lane) and its task rows in sheet order.
struct Lane {
    std::string name;
    std::vector<int> rows;
    bool operator==(const Lane&) const = default;
};

// The lanes of a sheet in drawing order (task_dict).
using TaskDict = std::vector<Lane>;

// The last row from row 2 down whose column A holds anything but the empty text; 1
// when there is none.
int find_last_row(const ooxml::WorksheetReader& ws);

// Sorts rows 2 to `last_row` into lanes. Starts a new sheet in `ctx` and leaves there
// the sheet's SD rows, its title, its parent groups and its data warnings. The rows end
// at the first empty column A; hidden rows, the title row and SD rows are in no lane.
// The child lanes of one parent group are brought together at the place of the first.
TaskDict build_task_dict(const ooxml::WorksheetReader& ws, int last_row, SheetReaderContext& ctx);

// The parent group of a lane name holding ";": the text before the first ";",
// trimmed; nothing for a top-level lane.
std::optional<std::string> parent_of(std::string_view lane_name);
// The child part of a lane name: the text after its first ";", trimmed (the whole name,
// trimmed, when it holds none).
std::string child_of(std::string_view lane_name);

}  // namespace velvane::render
