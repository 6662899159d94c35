#pragma once

// The fixture plan msproject/launch_plan.xml, and that plan as it stands after a user has
// changed it between two imports.

#include "support/paths.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace velvane::test {

inline std::filesystem::path launch_plan() { return fixture("msproject/launch_plan.xml"); }

// Writes into `to` the launch plan with these changes: task 9 ("Public API") is renamed
// "Public API v2" and finishes on 11 July 2025 instead of 27 June; task 15 ("Beta") is
// gone; task 19 ("Go-live review", 1 to 5 September 2025, tagged "Task") is new.
// Throws std::logic_error when the fixture no longer holds what is changed.
inline void write_changed_launch_plan(const std::filesystem::path& to) {
    std::string plan = file_text(launch_plan());
    const auto replace = [&](const std::string& from, const std::string& by) {
        const auto at = plan.find(from);
        if (at == std::string::npos) throw std::logic_error("launch_plan.xml lacks " + from);
        plan.replace(at, from.size(), by);
    };
    replace("<Name>Public API</Name>", "<Name>Public API v2</Name>");
    replace("<Finish>2025-06-27T17:00:00</Finish><Duration>PT240H0M0S</Duration>",
            "<Finish>2025-07-11T17:00:00</Finish><Duration>PT240H0M0S</Duration>");
    const auto beta = plan.find("<Task><UID>15</UID>");
    if (beta == std::string::npos) throw std::logic_error("launch_plan.xml lacks task 15");
    plan.erase(beta, plan.find("</Task>", beta) + 7 - beta);
    replace("<Task><UID>18</UID>",
            "<Task><UID>19</UID><ID>19</ID><Name>Go-live review</Name><Active>1</Active><OutlineLevel>3</OutlineLevel>"
            "<Start>2025-09-01T08:00:00</Start><Finish>2025-09-05T17:00:00</Finish><PercentComplete>0</PercentComplete>"
            "<ExtendedAttribute><FieldID>188743731</FieldID><Value>Task</Value></ExtendedAttribute></Task>"
            "<Task><UID>18</UID>");
    std::ofstream(to, std::ios::binary) << plan;
}

}  // namespace velvane::test
