#pragma once

#include "render/sheet_reader.h"
#include "render/task_dict.h"
#include "template/config.h"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velvane::render {

// Space between two drawn rows, in points; a row takes bar_height + kRowSpacing.
inline constexpr double kRowSpacing = 3.0;
// Extra height of a lane whose rows carry baseline text.
inline constexpr double kBaselineAllowance = 8.0;
// Gap above a parent group, and above a top-level lane, in nested mode.
inline constexpr double PARENT_GAP = 2.5;

// Group rows of one lane (or slice of a lane): each row that shares another row's line,
// mapped to that row. Column N "Y" names the previous row of the list, a number names
// an earlier row of the list; SD rows never share. A number naming the row itself or a
// later row of the list adds a data warning and leaves the row on its own line.
std::map<int, int> build_group_map(std::span<const int> lane_rows, const ooxml::WorksheetReader& ws,
                                   SheetReaderContext& ctx);
// The same map without warnings.
std::map<int, int> build_group_map(std::span<const int> lane_rows, const ooxml::WorksheetReader& ws);

// The height in points of a lane's band: a row pitch for every row drawn on a line of
// its own within the range (a row the group map places on another's line, or an SD
// row, takes none), 8 pt more when any row has baseline text, and at least two row
// pitches (three with stoplights or risks).
double calc_lane_height(std::span<const int> lane_rows, const ooxml::WorksheetReader& ws,
                        const tmpl::Config& config, SheetReaderContext& ctx,
                        std::optional<Date> min_date = std::nullopt, std::optional<Date> max_date = std::nullopt,
                        bool include_risks = false);

// One lane, or one slice of a lane, on a page.
struct PageLane {
    std::string name;  // " (cont.)" follows the lane name on later slices
    std::vector<int> rows;
    bool is_continuation = false;
    bool operator==(const PageLane&) const = default;
};
using Page = std::vector<PageLane>;

// The height of the lane area of one slide.
double calc_usable_height(double slide_height_pts, double swimlane_top, bool has_status_date = false);

struct PaginationInput {
    double swimlane_top = 0.0;
    double slide_height_pts = 540.0;
    std::optional<Date> min_date;
    std::optional<Date> max_date;
    bool has_risks = false;  // risks-and-issues data present and not empty
    bool has_status_date = false;
    bool has_nested = false;
};

// Spreads the lanes over pages in order: a lane goes on the current page when it fits,
// else on a new page, and a lane taller than a page is split into slices of rows. In
// nested mode a parent group that fits a page is kept together.
std::vector<Page> paginate_lanes(const TaskDict& task_dict, const ooxml::WorksheetReader& ws,
                                 const tmpl::Config& config, SheetReaderContext& ctx,
                                 const PaginationInput& input);

}  // namespace velvane::render
