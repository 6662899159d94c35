#pragma once

#include "ooxml/cell_value.h"
#include "ooxml/presentation.h"
#include "ooxml/workbook.h"
#include "platform/text_measurer.h"
#include "render/sheet_reader.h"
#include "render/palette.h"
#include "render/task_shapes.h"
#include "render/timeline.h"
#include "template/config.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Drawing the rows of a data sheet onto a slide: task bars with their progress and
// labels, milestones, significant-date markers and baselines.
namespace velvane::render {

// One slide of lanes as the rows see it: where they are drawn, what they are read
// from, the day grid of the slide's timeline, and what the rows drawn so far leave for
// the page's later steps (connectors, significant-date lines). A page composer makes
// one per slide and passes it to every draw_task call of the slide.
struct TaskPage {
    ooxml::Slide& slide;
    const ooxml::WorksheetReader& ws;
    const tmpl::Config& config;
    SheetReaderContext& ctx;                           // date formats and the run's warnings
    const platform::TextMeasurer* measurer = nullptr;  // label widths; estimated per character without one

    DayGrid grid;               // the timeline's days
    double timeline_width = 0.0;  // from the grid's left edge to the right end of the last day
    double year_top = 0.0;        // top of the header's upper row
    double bar_height = 10.0;
    tmpl::ViewMode view_mode = tmpl::ViewMode::Monthly;

    // Filled as rows are drawn: each row's bar or diamond under its row number.
    TaskShapes task_shapes;
    // x of each significant-date marker drawn, in drawing order; sig_date_count of them.
    std::vector<double> sig_date_positions;
    int sig_date_count = 0;
};

// A page for a slide whose timeline header has `layout`; bar_height from the config.
TaskPage make_task_page(ooxml::Slide& slide, const ooxml::WorksheetReader& ws, const tmpl::Config& config,
                        SheetReaderContext& ctx, const platform::TextMeasurer* measurer,
                        const timeline_layout& layout);

// The grouping of one lane on one slide: rows that share an earlier row's line, and the
// line each drawn row took. Make a new one per lane.
struct LaneRows {
    std::map<int, int> group_map;          // build_group_map of the lane's rows
    std::map<int, double> drawn_row_tops;  // filled by draw_task
};

// Draws row `row_idx` of the page's sheet on the line at `row_top` (or on its group
// anchor's line) and returns the top of the lane's next free line. A significant-date
// row is drawn above the header, raises page.sig_date_count and takes no line; call it
// without a lane. A row without both dates, wholly outside the range or finishing
// before it starts draws nothing and takes no line.
double draw_task(TaskPage& page, int row_idx, double row_top, LaneRows* lane = nullptr);

// The sheet's significant-date markers (the triangle and label of each, as draw_task
// draws them) as every page of a roadmap with `layout` shows them: drawn once on a
// slide of their own and stamped, to be copied onto each page where draw_task would
// draw them.
struct SigDateMarks {
    std::shared_ptr<const ooxml::SlideStamp> stamp;
    std::vector<double> positions;  // as TaskPage::sig_date_positions after drawing them
    SheetReaderContext reported;    // the warnings drawing them gave, which each page repeats
};
SigDateMarks draw_sig_date_marks(const ooxml::WorksheetReader& ws, const tmpl::Config& config,
                                 const SheetReaderContext& ctx, const timeline_layout& layout);

// The hover text of a row: completion, dates, baseline dates (N/A when absent), notes.
std::string build_tooltip(const SheetReaderContext& ctx, double pct, Date start_d, Date finish_d,
                          std::optional<Date> bl_start, std::optional<Date> bl_finish, std::string_view notes);

// A fraction as a whole percentage, halves going to the even number: 0.125 gives 12.
long long rounded_percent(double fraction);

// The text of a task bar's label for the given progress and date switch.
std::string task_label_text(const SheetReaderContext& ctx, std::string_view task_name, double pct_complete,
                            bool show_dates, Date start_date, Date finish_date);

// Width in points of the done part of a bar that is visible (0 when under a point or none).
struct ProgressInput {
    double pct_complete = 0.0;
    Date start_date, finish_date, actual_start;
    double px_per_day = 0.0;
    double bar_width = 0.0;  // visible width of the bar
    bool status_rule = false;  // monthly view, on track and a status date set
    std::optional<Date> status_date;
};
double visible_progress_width(const ProgressInput& in);

// The share in per cent of a task's days that its baseline covers, both ends counted.
double baseline_overlap_pct(Date start_date, Date finish_date, Date bl_start, Date bl_finish);

}  // namespace velvane::render
