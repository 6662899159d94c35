// A scripted, in-memory Microsoft Project for tests of the readers that drive it: open
// projects, the active one, the selection and its tasks, what FileOpen and FileSaveAs
// do, and any step made to fail. Every command is written to a call log.
#pragma once

#include "platform/msproject_automation.h"

#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velvane::test {

// One task of the fake. A field that is not in `values` reads as empty; one in
// `failing` throws.
struct FakeTask {
    std::map<platform::TaskField, platform::AutomationValue> values;
    std::set<platform::TaskField> failing;
    FakeTask* parent = nullptr;  // OutlineParent; nullptr reads as Nothing
    bool parent_fails = false;
    std::vector<FakeTask*> predecessors;  // PredecessorTasks; nullptr is a missing item
    bool predecessors_fail = false;       // PredecessorTasks cannot be read
    struct Link {
        FakeTask* from = nullptr;  // nullptr reads as Nothing
        platform::AutomationValue type;
        bool fails = false;  // reading this link fails
    };
    std::vector<Link> dependencies;  // TaskDependencies
    bool dependencies_fail = false;

    FakeTask& set(platform::TaskField field, platform::AutomationValue value) {
        values[field] = std::move(value);
        return *this;
    }
    FakeTask& fail(platform::TaskField field) {
        failing.insert(field);
        return *this;
    }
};

struct FakeProject {
    std::map<platform::ProjectField, platform::AutomationValue> values;  // Name, FullName, ReadOnly, Dirty
    std::set<platform::ProjectField> failing;
    std::vector<FakeTask*> tasks;  // Project.Tasks; nullptr is a blank row
    bool tasks_fail = false;

    std::string name() const;
    std::string full_name() const;
};

class FakeMsProject : public platform::MspAutomation {
public:
    // What FileSaveAs leaves at the export path.
    // Unreadable: a folder in the file's place.
    enum class Export { Fixture, Junk, Nothing, Unreadable };
    // What FileOpen does with a file that is not open yet.
    enum class Open { Opens, NeverActive };

    FakeMsProject();

    // The script.
    bool automation_available = true;
    bool running = false;    // an instance runs before the call
    bool can_start = true;   // a new instance can be started
    std::deque<FakeProject> projects;          // open projects, in Projects order
    std::optional<std::size_t> active;         // index of the active project
    int active_hidden_reads = 0;               // the first this many ActiveProject reads give Nothing
    Open open = Open::Opens;
    Export export_kind = Export::Fixture;
    std::string fixture_bytes;                 // what Export::Fixture writes: the MSPDI fixture
    std::string junk_bytes;                    // what Export::Junk writes: not XML, with bytes of every kind
    std::optional<std::string> full_name_after_export;  // FullName of the active project after FileSaveAs
    std::vector<FakeTask*> selection;          // ActiveSelection.Tasks; nullptr is a missing item
    bool selection_fails = false;              // ActiveSelection.Tasks cannot be read
    bool selection_count_fails = false;        // its Count cannot be read
    // Steps that fail: "attach", "start", "Projects", "Projects.Count", "Projects.Item",
    // "ActiveProject", "FileOpen", "FileSaveAs", "FileClose", "Quit", "Visible",
    // "DisplayAlerts".
    std::set<std::string> failing;

    // What happened.
    std::vector<std::string> calls;            // "attach", "start", "Visible=False", "FileOpen <path>", ...
    bool display_alerts = true;
    bool visible = true;
    int threads_initialised = 0;
    int threads_released = 0;
    std::filesystem::path last_export;         // the path FileSaveAs was given
    int active_reads = 0;

    // Owns tasks and hands out their addresses.
    FakeTask& add_task();
    // Opens a project as the user would have: it becomes the active one.
    FakeProject& open_project(const std::string& name, const std::string& full_name);

    // MspAutomation
    bool available() const override { return automation_available; }
    bool initialise_thread() noexcept override {
        ++threads_initialised;
        return true;
    }
    void release_thread() noexcept override { ++threads_released; }
    std::unique_ptr<platform::MspApplication> attach_running() override;
    std::unique_ptr<platform::MspApplication> start_new() override;

    // Throws the scripted failure of a step in `failing`.
    void step(const std::string& name) const;

private:
    std::deque<FakeTask> task_store_;
};

// The bytes of the MSPDI fixture the fake exports by default.
std::string mspdi_fixture_bytes();

}  // namespace velvane::test
