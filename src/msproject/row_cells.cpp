// The cells of a data-sheet row from an imported record.

#include "msproject/row_cells.h"

#include "msproject/update_rules.h"
#include "template/format.h"

#include <stdexcept>
#include <string>

namespace velvane::msproject {

RecordCell record_cell(const RoadmapRow& row, int column) {
    namespace col = tmpl::col;
    using ooxml::CellValue;
    switch (column) {
    case col::task_name: return CellValue(update_rules::shown_name(row));
    case col::duration: return CellValue(row.duration);
    case col::start: return row.start;
    case col::finish: return row.finish;
    case col::pct_complete: return Percent{row.pct_complete};
    case col::bl_start: return row.bl_start;
    case col::bl_finish: return row.bl_finish;
    case col::swimlane: return CellValue(row.swimlane);
    case col::flag: return CellValue(row.flag);
    case col::notes: return CellValue(row.notes);
    case col::dependencies: return CellValue(row.dep_str.text());
    case col::critical: return row.critical ? CellValue(std::string("Y")) : CellValue();
    case col::uid: return CellValue(row.uid);
    default: break;
    }
    throw std::invalid_argument("column " + std::to_string(column) + " takes nothing from an imported record");
}

}  // namespace velvane::msproject
