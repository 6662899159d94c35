#pragma once

#include "ooxml/presentation.h"
#include "ooxml/workbook.h"
#include "render/task_shapes.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velvane::render {

// One predecessor token of a "Dependencies" cell, trimmed and upper-cased: digits, then
// "FS", "SS" or "FF" or nothing (finish-to-start). Gives the row number as written
// ("05" stays "05") and the link type, or nothing for any other token ("7SF", "5 SS").
std::optional<std::pair<std::string, std::string>> _parse_dep(std::string_view dep_str);

// Draws the arrow of one link; the dependency pass hands it each link in points. The
// default draws the arrows on the slide.
class LinkDrawer {
public:
    virtual ~LinkDrawer() = default;
    virtual void finish_to_start(ooxml::Slide& slide, double from_x, double from_y, double to_x, double to_y,
                                 double bar_height, bool top_entry, bool critical) const;
    virtual void start_to_start(ooxml::Slide& slide, double from_x, double from_y, double to_x, double to_y,
                                bool critical) const;
    virtual void finish_to_finish(ooxml::Slide& slide, double from_x, double from_y, double to_x, double to_y,
                                  bool critical) const;
};

// Joins the tasks drawn on a slide to their predecessors drawn on the same slide: for
// each row of `task_shapes`, in drawing order, each token of its "Dependencies" cell
// (column M) that names a drawn row gets an arrow. A link is critical when
// `enable_critical_path` is on and both rows read "Y" in column P. Tokens that match
// nothing and predecessors not on the slide are passed over.
//
// An arrow that fails to draw is abandoned (segments already added stay) and the pass
// goes on; it returns one line per abandoned arrow, such as
// "  Warning: FS dep 5->9 skipped: <reason>", for the developer's log. These lines are
// not among the run's warnings for the user. Failures reading the sheet or the shapes
// are not caught.
std::vector<std::string> draw_dependencies(ooxml::Slide& slide, const TaskShapes& task_shapes,
                                           const ooxml::WorksheetReader& ws, bool enable_critical_path = true,
                                           const LinkDrawer& drawer = LinkDrawer());

}  // namespace velvane::render
