/*
 * Draws one roadmap page: the lanes from top to bottom, then the elements that span several of
 * them. The lane loop advances a running top position and records the bands, gaps and parent
 * extents that later steps need. Parent bands and shared stoplights come after the loop, once each
 * group's full height is known. The grid needs the final roadmap bottom, and the gap bars must
 * follow the grid to cover it. Dependencies and overlays come last, because they use the shapes
 * and positions collected in the shared TaskPage.
 */
#include "render/swimlanes.h"

#include "render/dependencies.h"
#include "render/page_frame.h"
#include "render/palette.h"
#include "render/shapes.h"
#include "render/stoplight.h"
#include "render/task_dict.h"

#include <algorithm>
#include <set>
#include <utility>

namespace velvane::render {

namespace {

using ooxml::Rgb;
using ooxml::Shape;
using ooxml::Slide;

constexpr Rgb kAltLaneColor{240, 248, 255};
constexpr Rgb kLaneOutline{210, 210, 210};
constexpr Rgb kLabelOutline{220, 220, 220};
constexpr Rgb kChildLabelFill{179, 208, 222};
constexpr Rgb kChildLabelText{26, 74, 96};
constexpr const char* kCont = " (cont.)";

void fill_and_outline(const Shape& shape, Rgb fill, Rgb line, double width_pt) {
    set_fill(shape, fill);
    set_line(shape, line, width_pt);
}

// One centred run in the shape's first paragraph.
void write_label(const Shape& shape, std::string_view text, double size, bool italic, Rgb color) {
    // Expects the text frame to hold at least one paragraph. The run is added to that paragraph,
    // so call this once per label.
    ooxml::Paragraph p = shape.text_frame().paragraphs().front();
    p.set_alignment(ooxml::TextAlign::Center);
    ooxml::TextRun run = p.add_run(text);
    run.set_size(size);
    run.set_italic(italic);
    run.set_color(color);
}

// The vertical stretch covered by one parent's child lanes on this page. The top and the
// continuation mark come from its first child lane; the bottom moves down with each further one.
struct ParentExtent {
    std::string key;
    double top = 0.0;
    double bottom = 0.0;
    bool is_cont = false;
};

}  // namespace

double PageDrawers::draw_task(TaskPage& page, int row_idx, double row_top, LaneRows* lane) const {
    // The qualified name is needed: a plain draw_task here would find this member and not the free
    // function. The same holds for the two methods below.
    return render::draw_task(page, row_idx, row_top, lane);
}

void PageDrawers::draw_stoplight(Slide& slide, const LaneStoplight& s) const {
    render::draw_stoplight(slide, s.lane_rows, s.ws, s.timeline_left, s.timeline_width, s.top, s.height);
}

std::vector<std::string> PageDrawers::draw_dependencies(Slide& slide, const TaskShapes& task_shapes,
                                                        const ooxml::WorksheetReader& ws,
                                                        bool enable_critical_path) const {
    return render::draw_dependencies(slide, task_shapes, ws, enable_critical_path);
}

double draw_swimlanes_page(Slide& slide, const ooxml::WorksheetReader& ws, const tmpl::Config& config,
                           const timeline_layout& layout, std::span<const PageLane> lane_subset,
                           SheetReaderContext& ctx, const SwimlanePageOptions& options, const PageDrawers& drawers) {
    const bool nested = options.has_nested;
    const Date min_date = layout.grid.first_day, max_date = layout.grid.last_day;
    const double timeline_left = layout.grid.left;
    const double timeline_width = layout.timeline_width;
    const double roadmap_top = layout.swimlane_top;

    // One page object serves all draw_task calls. Its task shapes are read later by the dependency
    // links and its significant-date positions by the overlay, so it must outlive the lane loop.
    TaskPage page = make_task_page(slide, ws, config, ctx, options.measurer, layout);

    const RisksIssues* risks = options.risks;
    // Affects the lane height only; the marker calls below test just the pointer.
    const bool include_risks = risks != nullptr && risks->has_data();
    std::vector<std::string> known_lanes;
    for (const PageLane& lane : lane_subset) known_lanes.push_back(lane.name);

    // Counts the groups on this page, a lane without a parent counting as a group under its own
    // name.
    std::set<std::string> distinct_groups;
    for (const PageLane& lane : lane_subset) distinct_groups.insert(parent_of(lane.name).value_or(lane.name));
    const bool single_parent_group = nested && distinct_groups.size() == 1;

    double top_pos = roadmap_top;
    std::vector<Shape> lane_bands;
    std::vector<double> gap_positions;
    std::vector<ParentExtent> parent_extents;  // in the page order of each group's first child lane
    std::optional<std::string> prev_parent;
    int group_idx = -1;

    for (std::size_t lane_idx = 0; lane_idx < lane_subset.size(); ++lane_idx) {
        const PageLane& lane = lane_subset[lane_idx];
        const std::optional<std::string> parent = nested ? parent_of(lane.name) : std::nullopt;
        const bool is_child = parent.has_value();

        if (!nested) {
            // Without nesting each lane is a group of its own, so the colours alternate lane by
            // lane and no gaps are made.
            ++group_idx;
        } else if (!is_child || parent != prev_parent) {
            // A lane without a parent starts a new group each time, a child lane only when its
            // parent differs from that of the lane above. Two children of A, a lane without a
            // parent and a child of C give the indexes 0, 0, 1, 2 and three gaps, the first of
            // them above the first lane.
            ++group_idx;
            // Recorded before top_pos moves on, so the stored value is the gap's upper edge.
            gap_positions.push_back(top_pos);
            top_pos += PARENT_GAP;
        }
        prev_parent = parent;

        // With a single parent group, group_idx would be 0 for all of its child lanes and they
        // would all be white; the lane index keeps them alternating.
        const int color_idx = single_parent_group ? static_cast<int>(lane_idx) : group_idx;
        const Rgb lane_color = color_idx % 2 == 0 ? kWhite : kAltLaneColor;
        // The height is worked out before anything of the lane is drawn, because the band, the
        // label, the markers and the stoplight all need it.
        const double lane_height =
            calc_lane_height(lane.rows, ws, config, ctx, min_date, max_date, include_risks);

        Shape band = _rect(slide, timeline_left, top_pos, timeline_width, lane_height);
        fill_and_outline(band, lane_color, kLaneOutline, 0.5);
        band.set_name("Swimlane_" + std::to_string(lane_idx));
        band.set_no_effects();
        // Kept so that the bands can go behind the grid, which is drawn after the loop.
        lane_bands.push_back(band);

        // A child label leaves room on its left for the parent band; the label of any other lane
        // fills the whole width up to the timeline.
        Shape label = is_child ? _rect(slide, kParentBandWidth + kLabelLeft, top_pos, kChildLabelWidth, lane_height)
                               : _rect(slide, kLabelLeft, top_pos, timeline_left - kLabelLeft, lane_height);
        if (is_child)
            fill_and_outline(label, kChildLabelFill, kWhite, 0.5);
        else
            fill_and_outline(label, kHeaderBlue, kLabelOutline, 0.5);
        ooxml::TextFrame tf = label.text_frame();
        tf.set_word_wrap(true);
        tf.set_anchor(ooxml::TextAnchor::Middle);
        tf.set_insets(pt(2.0), 0, pt(2.0), 0);
        if (is_child)
            write_label(label, child_of(lane.name), 9.0, lane.is_continuation, kChildLabelText);
        else
            write_label(label, lane.name, lane.is_continuation ? 9.0 : 10.0, lane.is_continuation, kWhite);

        if (risks && (!is_child || options.child_ri_tagging)) {
            const LaneMarkerQuery query{lane.name, is_child, options.child_ri_tagging, &known_lanes};
            draw_lane_risk_markers(slide, *risks, options.sheet_name, query, timeline_left, top_pos, lane_height);
        }

        // Made anew for each lane, so nothing draw_task keeps in it reaches the next lane. Each
        // call returns the top for the row after it.
        LaneRows lane_rows{build_group_map(lane.rows, ws, ctx), {}};
        double row_top = top_pos + kLaneTopBuffer;
        for (int row_idx : lane.rows) row_top = drawers.draw_task(page, row_idx, row_top, &lane_rows);

        if (config.enable_stoplights && (!is_child || options.child_stoplights))
            drawers.draw_stoplight(slide, {lane.rows, ws, timeline_left, timeline_width, top_pos, lane_height});

        if (is_child) {
            // A linear search in a vector keeps the groups in page order, which a map sorted by
            // key would not.
            auto it = std::find_if(parent_extents.begin(), parent_extents.end(),
                                   [&](const ParentExtent& e) { return e.key == *parent; });
            if (it == parent_extents.end())
                parent_extents.push_back({*parent, top_pos, top_pos + lane_height, lane.is_continuation});
            else
                it->bottom = top_pos + lane_height;
        }
        top_pos += lane_height;
    }
    // No gap follows the last lane, so this is its lower edge, or roadmap_top when the page has no
    // lanes.
    const double roadmap_bottom = top_pos;

    // Parent bands, each with its turned label and then its markers.
    const std::vector<std::string>* band_known = options.child_ri_tagging ? &known_lanes : nullptr;
    for (const ParentExtent& ext : parent_extents) {
        Shape band = _rect(slide, kLabelLeft, ext.top, kParentBandWidth, ext.bottom - ext.top);
        fill_and_outline(band, kHeaderBlue, kWhite, 0.5);
        ooxml::TextFrame tf = band.text_frame();
        tf.set_word_wrap(false);
        tf.set_anchor(ooxml::TextAnchor::Middle);
        tf.set_insets(0, 0, 0, 0);
        write_label(band, ext.is_cont ? ext.key + kCont : ext.key, 9.0, ext.is_cont, kWhite);
        // Turned a quarter counter-clockwise: the key reads upwards along the band.
        tf.set_rotation(-90);
        // Called for each parent band whether or not child lanes carry markers; the page's lane
        // names are passed along only when they do.
        if (risks) draw_band_risk_markers(slide, *risks, options.sheet_name, ext.key, band_known, ext.bottom);
    }

    // One stoplight per parent group when child lanes carry none of their own.
    if (config.enable_stoplights && !options.child_stoplights) {
        for (const ParentExtent& ext : parent_extents) {
            // The rows of all the parent's child lanes on this page are pooled, so one red row in
            // any of them turns the shared light red.
            std::vector<int> rows;
            for (const PageLane& lane : lane_subset)
                if (parent_of(lane.name) == ext.key) rows.insert(rows.end(), lane.rows.begin(), lane.rows.end());
            // Without this test a group with no rows would show green, the status lane_status
            // gives for an empty list.
            if (!rows.empty())
                drawers.draw_stoplight(slide, {rows, ws, timeline_left, timeline_width, ext.top, ext.bottom - ext.top});
        }
    }

    const PageFrame frame{.grid = layout.grid,
                          .timeline_width = timeline_width,
                          .roadmap_top = roadmap_top,
                          .roadmap_bottom = roadmap_bottom,
                          .year_top = layout.year_top,
                          .timeline_top = layout.timeline_top,
                          .row_height = kHeaderRowHeight,
                          .total_months = layout.total_months,
                          .view_mode = layout.view_mode};
    // Has to follow the lane loop, since the frame needs roadmap_bottom, and come before the gap
    // bars, which are meant to cover the grid.
    draw_finishing_elements(slide, frame, config);

    // The first lane's band ends up directly behind the grid and shading, the last one
    // furthest back.
    for (Shape& band : lane_bands) band.move_to_back();

    // Gap bars interrupt the bands, grid and shading across each nested-mode gap.
    for (double gy : gap_positions) {
        const double mid_y = gy + PARENT_GAP / 2.0;
        // The bar runs along the middle of the gap; its end lies one EMU lower than its start, so
        // its height is not zero.
        Shape line = slide.add_connector(pt(timeline_left), pt(mid_y), pt(timeline_left + timeline_width),
                                         pt(mid_y) + 1);
        // Three quarters of the gap's height, which leaves an eighth of it free above and below
        // the line.
        line.set_line(kWhite, pt(PARENT_GAP * 0.75));
        line.set_no_effects();
        // Left of the timeline, a white box without outline fills the full height of the gap.
        Shape gap = _rect(slide, kLabelLeft, gy, timeline_left - kLabelLeft, PARENT_GAP);
        set_fill(gap, kWhite);
        set_no_line(gap);
        gap.set_no_effects();
    }

    // Every page shows all of the sheet's significant dates, copied when they are drawn
    // once for the roadmap.
    if (const SigDateMarks* marks = options.sig_dates) {
        // An empty stamp adds no shapes, but its positions and reported lines are still taken over
        // below, as they would be had this page drawn the dates itself.
        if (marks->stamp->shape_count() > 0) slide.add_copies_of(*marks->stamp);
        page.sig_date_positions = marks->positions;
        page.sig_date_count += static_cast<int>(marks->positions.size());
        // Copied, not moved, because the same marks serve the other pages too.
        ctx.add_from(marks->reported);
    } else {
        // Significant dates belong to no lane, so they start at the roadmap's top and are given no
        // lane rows.
        for (int sd_row : ctx.sheet().sd_rows) drawers.draw_task(page, sd_row, roadmap_top, nullptr);
    }

    // A link that cannot be routed is left out; its line goes to the run's diagnostics.
    if (config.enable_dependencies) {
        // Runs after all draw_task calls, since a link can join tasks in different lanes and needs
        // the shapes of both.
        for (std::string& line : drawers.draw_dependencies(slide, page.task_shapes, ws, config.enable_critical_path))
            ctx.add_diagnostic(std::move(line));
    }

    // Drawn last so that it lies over the lanes, tasks and links; by now both branches above have
    // filled in the significant-date positions.
    draw_overlay_elements(slide, frame, config, page.sig_date_positions, ctx.dates());
    return roadmap_bottom;
}

}  // namespace velvane::render
