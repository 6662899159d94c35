/*
 * Turns the lanes of a sheet into slide pages by measuring them in points and filling pages in
 * order. Group references decide which rows share a line, the rows left on lines of their own give
 * a lane's height, and the page loop adds that height to a running total for the current page. A
 * lane taller than a whole page is cut into slices, and references are resolved anew within each
 * slice, because a row cannot share a line drawn on another page.
 */
#include "render/pagination.h"

#include "template/cell_text.h"
#include "template/format.h"
#include "template/text.h"

#include <algorithm>

namespace velvane::render {

namespace {

using tmpl::col::group_row;

bool is_sd_row(const ooxml::WorksheetReader& ws, int row) {
    return row_kind(ws, row) == tmpl::RowKind::SignificantDate;
}

// The row that rows[index] shares its line with, among the rows of the list only.
// A reference to the row itself or a later row is reported through `forward`.
std::optional<int> anchor_of(std::span<const int> rows, std::size_t index, const ooxml::WorksheetReader& ws,
                             SheetReaderContext* forward) {
    const int row = rows[index];
    const std::string entry = str_val(ws, row, group_row);
    if (entry.empty() || is_sd_row(ws, row)) return std::nullopt;
    if (tmpl::to_upper_ascii(entry) == "Y") {
        // The first row of the list has nothing before it here, even if the sheet does, so a slice
        // that opens with a "Y" row gives it its own line.
        if (index == 0) return std::nullopt;
        const int previous = rows[index - 1];
        if (is_sd_row(ws, previous)) return std::nullopt;
        // The link goes to the direct neighbour, not to the head of a chain: rows 5, 6, 7 with "Y"
        // on 6 and 7 give 6 to 5 and 7 to 6.
        return previous;
    }
    const auto number = tmpl::parse_decimal_digits(entry);
    if (!number) return std::nullopt;
    // Membership is tested before the narrowing below: a number equal to a row of the list must
    // fit an int. A number outside the list is dropped without a warning.
    if (std::find(rows.begin(), rows.end(), *number) == rows.end()) return std::nullopt;
    const int anchor = static_cast<int>(*number);
    if (anchor >= row) {
        if (forward) {
            forward->add_data_warning("Row " + std::to_string(row) + ": Group Row value " + std::to_string(anchor) +
                                      " is a forward reference \u2014 drawn as a normal row instead.");
        }
        return std::nullopt;
    }
    if (is_sd_row(ws, anchor)) return std::nullopt;
    return anchor;
}

// Rows on a line of their own get no entry, so callers test for absence rather than for a special
// value.
std::map<int, int> group_map(std::span<const int> rows, const ooxml::WorksheetReader& ws, SheetReaderContext* ctx) {
    std::map<int, int> map;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (const auto anchor = anchor_of(rows, i, ws, ctx)) map[rows[i]] = *anchor;
    }
    return map;
}

double row_pitch(const tmpl::Config& config) { return config.bar_height + kRowSpacing; }

}  // namespace

std::map<int, int> build_group_map(std::span<const int> lane_rows, const ooxml::WorksheetReader& ws,
                                   SheetReaderContext& ctx) {
    return group_map(lane_rows, ws, &ctx);
}

std::map<int, int> build_group_map(std::span<const int> lane_rows, const ooxml::WorksheetReader& ws) {
    return group_map(lane_rows, ws, nullptr);
}

double calc_lane_height(std::span<const int> lane_rows, const ooxml::WorksheetReader& ws,
                        const tmpl::Config& config, SheetReaderContext& ctx, std::optional<Date> min_date,
                        std::optional<Date> max_date, bool include_risks) {
    const double pitch = row_pitch(config);
    // The overload without warnings is used because pagination measures the same lane several
    // times and would repeat each message.
    const auto grouped = build_group_map(lane_rows, ws);
    int counted = 0;
    for (int row : lane_rows) {
        if (is_sd_row(ws, row) || grouped.count(row) != 0) continue;
        // The range filter applies only when both dates are given; with one missing, rows count
        // whatever their dates.
        if (min_date && max_date && !has_visible_task(ws, row, *min_date, *max_date, ctx)) continue;
        ++counted;
    }
    const bool has_baseline = std::any_of(lane_rows.begin(), lane_rows.end(), [&](int row) {
        return !str_val(ws, row, tmpl::col::bl_start).empty() || !str_val(ws, row, tmpl::col::bl_finish).empty();
    });
    // The allowance is added once per lane and before the minimum, which can absorb it. With a
    // pitch of 15, one row with a baseline makes 23 and is raised to 30; two rows make 38 and stay
    // 38, or become 45 with risks.
    double height = counted * pitch + (has_baseline ? kBaselineAllowance : 0.0);
    if (config.enable_stoplights) return std::max(height, 3 * pitch);
    if (include_risks) height = std::max(height, 3 * pitch);
    return std::max(height, 2 * pitch);
}

double calc_usable_height(double slide_height_pts, double swimlane_top, bool has_status_date) {
    // A status date takes a deeper bottom margin: a 540 pt slide with lanes from 100 leaves 412 pt
    // with one and 430 without.
    const double bottom_margin = has_status_date ? 28.0 : 10.0;
    return slide_height_pts - swimlane_top - bottom_margin;
}

std::vector<Page> paginate_lanes(const TaskDict& task_dict, const ooxml::WorksheetReader& ws,
                                 const tmpl::Config& config, SheetReaderContext& ctx,
                                 const PaginationInput& input) {
    const double usable = calc_usable_height(input.slide_height_pts, input.swimlane_top, input.has_status_date);
    auto lane_height = [&](std::span<const int> rows) {
        return calc_lane_height(rows, ws, config, ctx, input.min_date, input.max_date, input.has_risks);
    };

    // In nested mode a parent group counts its gap and every child lane of the sheet.
    std::map<std::string, double> group_heights;
    if (input.has_nested) {
        for (const auto& lane : task_dict) {
            const auto parent = parent_of(lane.name);
            if (!parent) continue;
            const double h = lane_height(lane.rows);
            // The first child seeds the sum with the group's single gap: two children of 30 pt
            // give 2.5 + 30 + 30 = 62.5.
            const auto [it, added] = group_heights.try_emplace(*parent, PARENT_GAP + h);
            if (!added) it->second += h;
        }
    }

    // Starting with one empty page keeps pages.back() valid from the first lane on.
    std::vector<Page> pages(1);
    double used = 0.0;
    auto new_page = [&] {
        pages.emplace_back();
        used = 0.0;
    };
    std::optional<std::string> previous_parent;
    const double pitch = row_pitch(config);

    for (const auto& lane : task_dict) {
        double gap = 0.0;
        if (input.has_nested) {
            if (const auto parent = parent_of(lane.name)) {
                if (parent != previous_parent) {
                    gap = PARENT_GAP;
                    const auto it = group_heights.find(*parent);
                    const double group_h = it == group_heights.end() ? 0.0 : it->second;
                    // A group taller than a page would break anyway, so it starts where it stands,
                    // and a page with nothing used on it is not left behind empty.
                    if (group_h <= usable && used + group_h > usable && used > 0.0) new_page();
                }
                previous_parent = parent;
            } else {
                gap = PARENT_GAP;
                // Forgetting the parent makes a later child of the same group count as a new
                // start, with its own gap.
                previous_parent.reset();
            }
        }
        const double lane_h = lane_height(lane.rows) + gap;
        if (used + lane_h <= usable) {
            pages.back().push_back(PageLane{lane.name, lane.rows, false});
            used += lane_h;
            continue;
        }
        if (lane_h <= usable) {
            pages.push_back(Page{PageLane{lane.name, lane.rows, false}});
            used = lane_h;
            continue;
        }

        // Too tall for any page: slices of the rows that fit, counted in row pitches.
        // A row takes no height when it shares a line within its slice, or is an SD row.
        std::vector<int> remaining = lane.rows;
        bool is_cont = false;
        while (!remaining.empty()) {
            double available = usable - used;
            if (available < pitch) {
                new_page();
                available = usable;
            }
            std::size_t taken = 0;
            double chunk_h = 0.0;
            for (; taken < remaining.size(); ++taken) {
                // The slice ends at the row being tested, so a reference resolves only to rows
                // already taken into this slice. With a pitch of 15 and 40 pt available, rows A,
                // B, a "Y" row and C reach 15, 30, 30, and C would need 45, so three rows are
                // taken.
                const std::span<const int> slice(remaining.data(), taken + 1);
                const int row = remaining[taken];
                if (is_sd_row(ws, row) || anchor_of(slice, taken, ws, nullptr)) continue;
                if (chunk_h + pitch > available) break;
                chunk_h += pitch;
            }
            // When even an empty page is lower than one pitch, no row fits; taking one anyway
            // shortens the list and lets the loop end.
            if (taken == 0) taken = 1;
            std::vector<int> rows(remaining.begin(), remaining.begin() + static_cast<std::ptrdiff_t>(taken));
            // Measured before the rows are moved into the page. This can differ from chunk_h,
            // since it adds the baseline allowance and the minimum and leaves out rows outside the
            // date range.
            const double actual_h = lane_height(rows);
            pages.back().push_back(PageLane{is_cont ? lane.name + " (cont.)" : lane.name, std::move(rows), is_cont});
            used += actual_h;
            remaining.erase(remaining.begin(), remaining.begin() + static_cast<std::ptrdiff_t>(taken));
            is_cont = true;
            // Only the last slice leaves its page open, so the following lane may go below it.
            if (!remaining.empty()) new_page();
        }
    }
    // An empty sheet leaves the initial page unused, and a usable height below one pitch skips a
    // page before the first slice; neither may reach the caller.
    std::erase_if(pages, [](const Page& page) { return page.empty(); });
    return pages;
}

}  // namespace velvane::render
