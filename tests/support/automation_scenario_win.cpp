/*
 * Turns script lines into the state of the in-process fakes, so that one script can drive them and
 * the automation server alike. The file overload only gathers lines and hands them to the line
 * overload, which does the work in script order. That order matters: a task needs an earlier
 * project, finds its parent among tasks already read, and a link applies to the task read last.
 * Lines with an unknown word or the wrong number of fields are passed over silently.
 */
#include "support/automation_scenario_win.h"

#include "platform/utf8.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace velvane::test {

namespace {

// Empty fields between separators are kept, but one after the final separator is not: "a||b" gives
// three fields, "a|" gives one, and empty text gives none.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) out.push_back(part);
    return out;
}

// Going through sys_days lets the added days carry over a month end: "2025-02-27" with 4 days and
// hour 17 gives 2025-03-03 17:00.
platform::AutomationDateTime at(const std::string& text, int add_days, int hour) {
    const std::chrono::sys_days day =
        std::chrono::sys_days{std::chrono::year{std::stoi(text.substr(0, 4))} /
                              static_cast<int>(std::stoi(text.substr(5, 2))) / std::stoi(text.substr(8, 2))} +
        std::chrono::days{add_days};
    return {std::chrono::year_month_day{day}, std::chrono::hours{hour}};
}

}  // namespace

void read_automation_scenario(const std::vector<std::string>& lines, AutomationScenario& s) {
    std::map<std::string, FakeTask*> by_outline;
    std::map<std::string, FakeTask*> by_uid;
    s.msproject.running = true;
    for (std::string line : lines) {
        // Without this a CRLF script would leave "\r" on the last field, and a milestone flag
        // "1\r" would not equal "1".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::vector<std::string> f = split(space == std::string::npos ? "" : line.substr(space + 1), '|');
        if (word == "project" && f.size() == 2) {
            s.msproject.open_project(f[0], f[1]);
        } else if (word == "task" && f.size() == 5 && !s.msproject.projects.empty()) {
            // The maps, the parent links, the project and the selection all keep this task's
            // address, so add_task must not move earlier tasks.
            FakeTask& t = s.msproject.add_task();
            const std::string& outline = f[2];
            const std::int64_t uid = std::stoll(f[0]);
            t.set(platform::TaskField::ID, uid)
                .set(platform::TaskField::UniqueID, uid)
                .set(platform::TaskField::Name, f[1])
                .set(platform::TaskField::OutlineNumber, outline)
                .set(platform::TaskField::OutlineLevel,
                     std::int64_t(std::count(outline.begin(), outline.end(), '.') + 1))
                .set(platform::TaskField::Start, at(f[3], 0, 8))
                .set(platform::TaskField::Finish, at(f[3], f[4] == "1" ? 0 : 4, f[4] == "1" ? 8 : 17))
                .set(platform::TaskField::Milestone, f[4] == "1")
                .set(platform::TaskField::Summary, false)
                .set(platform::TaskField::Critical, false)
                .set(platform::TaskField::PercentComplete, 12.5)
                .set(platform::TaskField::BaselineStart, std::string("NA"))
                .set(platform::TaskField::BaselineFinish, std::string("NA"))
                .set(platform::TaskField::Active, true);
            // The parent's number is everything before the last dot: "1.2.3" looks for "1.2". If
            // that has not been read yet, parent is left as it was.
            const std::size_t dot = outline.rfind('.');
            if (dot != std::string::npos && by_outline.count(outline.substr(0, dot)))
                t.parent = by_outline[outline.substr(0, dot)];
            by_outline[outline] = &t;
            by_uid[f[0]] = &t;
            s.msproject.projects.back().tasks.push_back(&t);
            s.msproject.selection.push_back(&t);
        } else if (word == "link" && f.size() == 1 && !s.msproject.selection.empty() && by_uid.count(f[0])) {
            // Each task line appends to the selection, so its back is the task read last.
            FakeTask& t = *s.msproject.selection.back();
            t.predecessors.push_back(by_uid[f[0]]);
            t.dependencies.push_back(FakeTask::Link{by_uid[f[0]], std::int64_t{1}});
        } else if (word == "fail" && f.size() == 1) {
            s.msproject.failing.insert(f[0]);
        } else if (word == "export" && f.size() == 1) {
            s.msproject.export_kind = f[0] == "junk" ? FakeMsProject::Export::Junk : FakeMsProject::Export::Nothing;
        } else if (word == "excel-fail" && f.size() == 3) {
            // A later excel-fail line replaces the earlier one, while excel-held lines add up.
            s.excel_fault = fail_at(f[0], std::stoi(f[1]), f[2]);
        } else if (word == "excel-held" && f.size() == 1) {
            s.excel_held.push_back(platform::path_from_utf8(f[0]));
        } else if (word == "excel-open" && f.size() == 1) {
            s.excel_open_gives_nothing = f[0] == "nothing";
        }
    }
}

void read_automation_scenario(const std::filesystem::path& file, AutomationScenario& scenario) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    read_automation_scenario(lines, scenario);
}

}  // namespace velvane::test
