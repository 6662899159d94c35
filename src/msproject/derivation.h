#pragma once

// Roadmaps from a tagged plan: the flag-token state machine, and the dependency texts
// that name each predecessor by its row on the roadmap's sheet.

#include "msproject/msp_task.h"
#include "msproject/roadmap_row.h"

#include <string>
#include <string_view>
#include <vector>

namespace velvane::msproject {

struct Roadmap {
    std::string name;
    std::vector<RoadmapRow> rows;  // in plan order; the sheet's rows from 3
    bool operator==(const Roadmap&) const = default;
};

// Roadmaps in the order they first appear in the plan, each name once: the sheet order
// of a new template.
using Roadmaps = std::vector<Roadmap>;

// The roadmap of that exact name, or nullptr.
Roadmap* find_roadmap(Roadmaps& roadmaps, std::string_view name);

struct Derivation {
    Roadmaps roadmaps;
    std::vector<std::string> warnings;  // "  Warning: ..." in plan order
};

// Turns the tasks tagged in the flag field (tokens Roadmap, Swimlane, Child, Task,
// Milestone, SD separated by ";", any letter case) into roadmap rows. The swimlane and
// name fields name what a task opens and the row it becomes; a field text that looks
// like a date counts as empty. A task with a bad tag or no context is skipped with a
// warning; nothing throws for the plan's content. Field ids are compared as text.
Derivation run_state_machine(const std::vector<MSPTask>& tasks, std::string_view flag_field_id,
                             std::string_view swimlane_field_id, std::string_view name_field_id);

// A name-field text trimmed, or "" when it looks like a date.
std::string clean_override(std::string_view value);

// Gives every row that has predecessor links its dependency text ("3FS,7SS"): each link
// to a row of the same roadmap becomes that row's sheet number (the first row is 3) and
// the link type; every other link is dropped with a warning, returned in order. Rows
// without links are left as they are.
std::vector<std::string> resolve_dependencies(Roadmaps& roadmaps);

}  // namespace velvane::msproject
