// The flag-token state machine and dependency resolution.

#include "msproject/derivation.h"

#include "msproject/values.h"
#include "template/format.h"
#include "template/text.h"

#include <optional>
#include <unordered_map>

namespace velvane::msproject {

namespace {

constexpr std::string_view kEmDash = "\xE2\x80\x94";

// The parts of a text split at ";", each trimmed, empty ones dropped.
std::vector<std::string> split_parts(std::string_view text, bool lower) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The bound includes text.size() so that a text ending in ";" gets one last, empty pass; after
    // the final part start is size + 1, which ends the loop. "Roadmap; ;SD" lower-cased gives
    // "roadmap" and "sd".
    while (start <= text.size()) {
        std::size_t semi = text.find(';', start);
        if (semi == std::string_view::npos) semi = text.size();
        const std::string_view part = tmpl::trim(text.substr(start, semi - start));
        if (!part.empty()) parts.push_back(lower ? tmpl::to_lower(part) : std::string(part));
        start = semi + 1;
    }
    return parts;
}

// A task without the field reads as empty text. The view points into the task's own map, so it
// must not outlive the task or a change to that entry.
std::string_view field_text(const MSPTask& t, std::string_view field_id) {
    const auto it = t.ext_attrs.find(std::string(field_id));
    return it == t.ext_attrs.end() ? std::string_view() : std::string_view(it->second);
}

std::string task_ref(const MSPTask& t) { return "'" + t.name + "' (UID " + t.uid + ")"; }

}  // namespace

// The pointer leads into the vector, so adding or removing roadmaps can invalidate it.
Roadmap* find_roadmap(Roadmaps& roadmaps, std::string_view name) {
    for (auto& r : roadmaps) {
        if (r.name == name) return &r;
    }
    return nullptr;
}

std::string clean_override(std::string_view value) {
    const std::string_view stripped = tmpl::trim(value);
    return looks_like_date(stripped) ? std::string() : std::string(stripped);
}

// Walks the tasks once in plan order. The open roadmap, swimlane and child carry over from task to
// task: their tokens change that context, and a task, milestone or sd token emits a row under it.
// One task can do both, the context being updated before its row is built.
Derivation run_state_machine(const std::vector<MSPTask>& tasks, std::string_view flag_field_id,
                             std::string_view swimlane_field_id, std::string_view name_field_id) {
    Derivation out;
    // Positions rather than pointers, because out.roadmaps may reallocate as it grows.
    std::unordered_map<std::string, std::size_t> index;  // roadmap name -> position
    std::optional<std::string> roadmap, swimlane, child;
    auto warn = [&](std::string line) { out.warnings.push_back(std::move(line)); };

    for (const MSPTask& t : tasks) {
        const std::string_view flag_raw = tmpl::trim(field_text(t, flag_field_id));
        if (flag_raw.empty()) continue;
        const std::vector<std::string> tokens = split_parts(flag_raw, true);
        std::string invalid;
        for (const auto& token : tokens) {
            if (is_valid_token(token)) continue;
            if (!invalid.empty()) invalid += ", ";
            invalid += token;
        }
        // One unknown token rejects the whole task: "roadmap;foo" opens no roadmap, and the
        // context of earlier tasks stays in force.
        if (!invalid.empty()) {
            warn("  Warning: Task " + task_ref(t) + " has unknown token(s) '" + invalid + "' in flag '" +
                 std::string(flag_raw) + "' " + std::string(kEmDash) + " skipped");
            continue;
        }
        auto has = [&](std::string_view token) {
            for (const auto& x : tokens) {
                if (x == token) return true;
            }
            return false;
        };
        // A task yields at most one row, so with several action tokens milestone wins over sd, and
        // sd over task.
        std::string_view action = has("milestone") ? "milestone" : has("sd") ? "sd" : has("task") ? "task" : "";

        std::string raw_text3(tmpl::trim(field_text(t, swimlane_field_id)));
        if (looks_like_date(raw_text3)) raw_text3.clear();
        const std::vector<std::string> text3_parts = split_parts(raw_text3, false);
        const std::vector<std::string> alt_parts = split_parts(clean_override(field_text(t, name_field_id)), false);
        const std::string alt_name = alt_parts.empty() ? std::string() : alt_parts.front();
        // Picks the name for one level, falling back separately for each position: name field,
        // then swimlane field, then the task's own name. With name field "A" and swimlane field
        // "X;Y", ovr(0) is "A" and ovr(1) is "Y".
        auto ovr = [&](std::size_t idx) {
            if (idx < alt_parts.size()) return alt_parts[idx];
            if (idx < text3_parts.size()) return text3_parts[idx];
            return std::string(tmpl::trim(t.name));
        };

        if (has("roadmap")) {
            roadmap = ovr(0);
            // A swimlane or child belongs to the roadmap it was opened in, so rows after this need
            // a new swimlane first.
            swimlane.reset();
            child.reset();
            // A name seen before reopens its roadmap, and later rows are appended to those it
            // already has.
            if (!index.count(*roadmap)) {
                index.emplace(*roadmap, out.roadmaps.size());
                out.roadmaps.push_back({*roadmap, {}});
            }
            if (action.empty()) continue;
        }
        if (has("swimlane")) {
            if (!roadmap) {
                warn("  Warning: " + task_ref(t) + " has Swimlane flag but no parent Roadmap " + std::string(kEmDash) +
                     " skipped");
                continue;
            }
            swimlane = ovr(0);
            // Without this, rows of the new swimlane would carry the previous swimlane's child.
            child.reset();
        }
        if (has("child")) {
            if (!roadmap) {
                warn("  Warning: " + task_ref(t) + " has Child flag but no parent Roadmap " + std::string(kEmDash) +
                     " skipped");
                continue;
            }
            if (!has("swimlane") && !swimlane) {
                warn("  Warning: " + task_ref(t) + " has Child flag but no parent Swimlane " + std::string(kEmDash) +
                     " skipped");
                continue;
            }
            // On a task tagged with both, part 0 has already named the swimlane, so the child
            // takes part 1: "Build;Test" opens swimlane "Build" with child "Test".
            child = ovr(has("swimlane") ? 1 : 0);
        }
        // Tasks that only set context end here, without a row.
        if (action.empty()) continue;
        if (!roadmap) {
            warn("  Warning: " + task_ref(t) + " has no Roadmap context " + std::string(kEmDash) + " skipped");
            continue;
        }
        if (!swimlane) {
            warn("  Warning: " + task_ref(t) + " has no Swimlane context " + std::string(kEmDash) + " skipped");
            continue;
        }

        RoadmapRow row;
        row.uid = t.uid;
        row.active = t.active;
        row.critical = t.critical;
        row.notes = t.notes;
        row.pred_uids = t.predecessors;
        // The plan's own milestone mark turns a "task" into a milestone, but an explicit sd keeps
        // its kind. This must come before the start date and flag are chosen from action.
        if (t.milestone && action != "sd") action = "milestone";
        row.task_name = alt_name.empty() ? std::string(tmpl::trim(t.name)) : alt_name;
        if (!t.active) row.task_name = std::string(tmpl::kPrefixInactive) + row.task_name;
        // The task's own swimlane text wins over the context and is kept whole, semicolons
        // included. The context checks above still apply to such a task.
        if (!raw_text3.empty()) {
            row.swimlane = raw_text3;
        } else if (child && !child->empty()) {
            row.swimlane = *swimlane + ";" + *child;
        } else {
            row.swimlane = *swimlane;
        }
        row.start = action == "milestone" ? t.finish : t.start;
        row.finish = t.finish;
        // A milestone's start is its finish: what the plan wrote as its start is not used.
        for (const UnreadDate& unread : t.unread_dates) {
            if (action != "milestone" || unread.what != "start") row.unread_dates.push_back(unread);
        }
        if (action == "milestone") row.flag = tmpl::kFlagMilestone;
        row.bl_start = t.bl_start;
        row.bl_finish = t.bl_finish;
        row.pct_complete = t.pct_complete;
        row.duration = t.duration;
        if (action == "sd") row.flag = tmpl::kFlagSignificantDate;
        // The lookup cannot miss: roadmap is only ever set together with its entry in index.
        out.roadmaps[index.at(*roadmap)].rows.push_back(std::move(row));
    }
    return out;
}

// Two passes per roadmap: the first numbers all rows, the second turns links into text, so a link
// may point to a row further down. Row numbers follow vector order, so reordering, inserting or
// removing rows afterwards makes the texts wrong.
std::vector<std::string> resolve_dependencies(Roadmaps& roadmaps) {
    std::vector<std::string> warnings;
    for (Roadmap& roadmap : roadmaps) {
        // Fresh for each roadmap, since a row number means something only on its own sheet; a
        // predecessor in another roadmap counts as not found.
        std::unordered_map<std::string, int> uid_to_row;
        int excel_row = tmpl::kFirstDataRow;
        for (const RoadmapRow& row : roadmap.rows) {
            // A row without a UID cannot be a link's target but still takes up a sheet row. If a
            // UID occurs twice, the later row wins.
            if (!row.uid.empty()) uid_to_row[row.uid] = excel_row;
            ++excel_row;
        }
        for (RoadmapRow& row : roadmap.rows) {
            if (row.pred_uids.empty()) continue;
            std::string deps;
            for (const PredecessorLink& link : row.pred_uids) {
                const auto it = uid_to_row.find(link.uid);
                if (it == uid_to_row.end()) {
                    warnings.push_back("  Warning: Task '" + row.task_name + "' (UID " + row.uid + ") predecessor UID " +
                                       link.uid + " not in roadmap '" + roadmap.name + "' " + std::string(kEmDash) +
                                       " dependency skipped");
                    continue;
                }
                if (!deps.empty()) deps += ',';
                // With UIDs 10, 11 and 12 in rows 3, 4 and 5, links to 10 (FS) and 12 (SS) give
                // "3FS,5SS".
                deps += std::to_string(it->second) + link.type;
            }
            // Also set when every link was dropped; the text passed is then empty.
            row.dep_str = DepStr::of(std::move(deps));
        }
    }
    return warnings;
}

}  // namespace velvane::msproject
