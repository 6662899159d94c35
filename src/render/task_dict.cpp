/*
 * Sorts the task rows of a worksheet into swimlanes and collects the sheet's title,
 * significant-date rows, parent groups and warnings in the context on the way. One pass down
 * column A fills the lanes in order of first appearance and notes each "Parent;Child" name in the
 * sheet's parent map. When that map is not empty, a second step reorders the lanes so that
 * children of one parent stand together. The reordering reads the map filled by the first pass, so
 * it has to run last.
 */
#include "render/task_dict.h"

#include "template/cell_text.h"
#include "template/format.h"
#include "template/text.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace velvane::render {

namespace {

using tmpl::col::swimlane;
using tmpl::col::task_name;

// Names at most five rows and counts the rest: seven rows give "Rows 3, 4, 6, 8, 9 and 2 more have
// no swimlane name".
std::string no_swimlane_line(const std::vector<int>& rows) {
    std::string list;
    const std::size_t shown = std::min<std::size_t>(rows.size(), 5);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i != 0) list += ", ";
        list += std::to_string(rows[i]);
    }
    if (rows.size() > 5) list += " and " + std::to_string(rows.size() - 5) + " more";
    return "Rows " + list + " have no swimlane name (column H is blank). These tasks are grouped under \"" +
           std::string(tmpl::kNoSwimlane) + "\".";
}

// Lanes "A;1", "B", "A;2" come out as "A;1", "A;2", "B": the first child met pulls its siblings up
// to its own place, and a top-level lane keeps its turn.
TaskDict regroup(const TaskDict& built, const SheetState& sheet) {
    TaskDict out;
    std::set<std::string> placed;
    std::set<std::string> handled;
    auto place = [&](const Lane& lane) {
        if (placed.insert(lane.name).second) out.push_back(lane);
    };
    for (const auto& lane : built) {
        if (placed.count(lane.name) != 0) continue;
        const auto parent = parent_of(lane.name);
        if (!parent) {
            place(lane);
            continue;
        }
        if (!handled.insert(*parent).second) continue;
        for (const auto& [name, children] : sheet.parent_child_map) {
            if (name != *parent) continue;
            // Parent and child are matched trimmed, so "Beta ; Three" joins "Beta".
            for (const auto& child : children) {
                for (const auto& member : built) {
                    // Lane names differ when their spacing differs, so several lanes can match one
                    // child; each is placed under its own name, next to the others.
                    if (parent_of(member.name) == *parent && child_of(member.name) == child) place(member);
                }
            }
        }
    }
    // Names already placed are ignored here, so this pass adds just the lanes that no group picked
    // up and no rows get lost.
    for (const auto& lane : built) place(lane);
    return out;
}

}  // namespace

std::string child_of(std::string_view lane_name) {
    // Without a ";" find returns npos, and npos + 1 wraps to 0, which yields the whole name.
    return std::string(tmpl::trim(lane_name.substr(lane_name.find(';') + 1)));
}

std::optional<std::string> parent_of(std::string_view lane_name) {
    const auto semicolon = lane_name.find(';');
    if (semicolon == std::string_view::npos) return std::nullopt;
    return std::string(tmpl::trim(lane_name.substr(0, semicolon)));
}

int find_last_row(const ooxml::WorksheetReader& ws) {
    for (int row = ws.last_row(); row >= 2; --row) {
        if (!ends_data(ws.value(row, task_name))) return row;
    }
    return 1;
}

TaskDict build_task_dict(const ooxml::WorksheetReader& ws, int last_row, SheetReaderContext& ctx) {
    ctx.start_sheet();
    SheetState& sheet = ctx.sheet();
    TaskDict lanes;
    std::unordered_map<std::string, std::size_t> lane_index;
    std::vector<int> unnamed;
    for (int row = 2; row <= last_row; ++row) {
        const auto a = ws.value(row, task_name);
        if (ends_data(a)) {
            // A blank row ends the data. The warning is given when one of the next nine rows holds
            // data: a blank row 12 checks rows 13 to 21, but not beyond last_row.
            for (int ahead = row + 1; ahead <= std::min(row + 9, last_row); ++ahead) {
                if (!ends_data(ws.value(ahead, task_name))) {
                    const std::string n = std::to_string(row);
                    ctx.add_data_warning("Row " + n + " in column A is blank \u2014 tasks below row " + n +
                                         " may be missing from the roadmap. Remove blank rows between tasks.");
                    break;
                }
            }
            break;
        }
        if (tmpl::is_hidden_task_name(tmpl::text_form(a))) continue;
        if (row == tmpl::kTitleRow && tmpl::is_title_marker(str_val(ws, row, swimlane))) {
            // False and zero have non-empty text forms ("False", "0"), so they are tested by value
            // to keep them from becoming the title. The row is skipped either way.
            const bool falsy = (std::holds_alternative<bool>(a) && !std::get<bool>(a)) ||
                               (std::holds_alternative<std::int64_t>(a) && std::get<std::int64_t>(a) == 0) ||
                               (std::holds_alternative<double>(a) && std::get<double>(a) == 0.0);
            std::string title(tmpl::trim(tmpl::text_form(a)));
            if (!falsy && !title.empty()) sheet.roadmap_title = std::move(title);
            continue;
        }
        // Tested before the lane is read, so a significant date without a swimlane causes no
        // warning.
        if (row_kind(ws, row) == tmpl::RowKind::SignificantDate) {
            sheet.sd_rows.push_back(row);
            continue;
        }
        std::string lane = str_val(ws, row, swimlane);
        if (lane.empty()) {
            unnamed.push_back(row);
            lane = std::string(tmpl::kNoSwimlane);
        }
        if (const auto parent = parent_of(lane)) {
            const std::string child = child_of(lane);
            auto it = std::find_if(sheet.parent_child_map.begin(), sheet.parent_child_map.end(),
                                   [&](const auto& entry) { return entry.first == *parent; });
            if (it == sheet.parent_child_map.end()) {
                sheet.parent_child_map.emplace_back(*parent, std::vector<std::string>{});
                // emplace_back may move the entries, so the iterator is taken anew.
                it = std::prev(sheet.parent_child_map.end());
            }
            if (std::find(it->second.begin(), it->second.end(), child) == it->second.end())
                it->second.push_back(child);
        }
        // The size before the push is the index the new lane will get.
        const auto [at, added] = lane_index.try_emplace(lane, lanes.size());
        if (added) lanes.push_back(Lane{lane, {}});
        lanes[at->second].rows.push_back(row);
    }
    if (!unnamed.empty()) ctx.add_data_warning(no_swimlane_line(unnamed));
    if (sheet.parent_child_map.empty()) return lanes;
    return regroup(lanes, sheet);
}

}  // namespace velvane::render
