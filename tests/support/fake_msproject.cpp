/*
 * Plays Microsoft Project in memory behind the automation interfaces, with answers and failures
 * scripted by the test. Attaching or starting gives an application object, from which projects,
 * tasks and dependencies are reached. These objects are thin wrappers referring to data in the
 * FakeMsProject, so the test sees changes at once and the fake must outlive them. Commands such as
 * FileOpen are first logged, then pass through step(), which throws if the test scripted that step
 * to fail, and only then act on the open projects.
 */
#include "support/fake_msproject.h"

#include "support/paths.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velvane::test {

namespace {

using platform::AutomationError;
using platform::AutomationValue;

// A missing field or one that is not text gives an empty string. The `failing` set is not
// consulted, so the fake can look up its own projects without setting off a scripted failure.
std::string text_of(const std::map<platform::ProjectField, AutomationValue>& values, platform::ProjectField field) {
    const auto it = values.find(field);
    if (it == values.end()) return {};
    if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
    return {};
}

// Holds a copy of the pointer list: later changes to the list do not show here, but changes to the
// tasks do.
class Tasks final : public platform::MspTasks {
public:
    explicit Tasks(std::vector<FakeTask*> items) : items_(std::move(items)) {}
    // Null entries count too, so a blank row keeps its index.
    long count() override { return static_cast<long>(items_.size()); }
    // Defined below Task, because it has to create one.
    std::unique_ptr<platform::MspTask> item(long index) override;

private:
    std::vector<FakeTask*> items_;
};

class Task final : public platform::MspTask {
public:
    explicit Task(FakeTask& task) : task_(task) {}
    AutomationValue get(platform::TaskField field) override {
        // Checked before the values, so a field that is both set and failing throws.
        if (task_.failing.count(field))
            throw AutomationError("scripted failure reading " + std::string(platform::task_field_name(field)));
        const auto it = task_.values.find(field);
        // A field that was never set reads as an empty value, not as an error.
        return it == task_.values.end() ? AutomationValue{} : it->second;
    }
    std::unique_ptr<platform::MspTask> outline_parent() override {
        if (task_.parent_fails) throw AutomationError("scripted failure reading OutlineParent");
        if (task_.parent == nullptr) return nullptr;
        return std::make_unique<Task>(*task_.parent);
    }
    std::unique_ptr<platform::MspTasks> predecessor_tasks() override {
        if (task_.predecessors_fail) throw AutomationError("scripted failure reading PredecessorTasks");
        return std::make_unique<Tasks>(task_.predecessors);
    }
    std::unique_ptr<platform::MspDependencies> task_dependencies() override;

private:
    FakeTask& task_;
};

std::unique_ptr<platform::MspTask> Tasks::item(long index) {
    // Indexes start at 1, as in Office collections: item 1 is items_[0], while 0 and count() + 1
    // throw.
    if (index < 1 || index > count()) throw AutomationError("The argument value is not valid.");
    FakeTask* task = items_[static_cast<std::size_t>(index - 1)];
    // A blank row within the range gives Nothing, which a reader must tell apart from the error
    // above.
    if (task == nullptr) return nullptr;
    return std::make_unique<Task>(*task);
}

// Refers to an element of the task's dependency vector, so that vector must not grow while this
// object is in use.
class Dependency final : public platform::MspDependency {
public:
    explicit Dependency(const FakeTask::Link& link) : link_(link) {}
    std::unique_ptr<platform::MspTask> from() override {
        // One flag makes both From and Type of the link fail.
        if (link_.fails) throw AutomationError("scripted failure reading From");
        if (link_.from == nullptr) return nullptr;
        return std::make_unique<Task>(*link_.from);
    }
    AutomationValue type() override {
        if (link_.fails) throw AutomationError("scripted failure reading Type");
        return link_.type;
    }

private:
    const FakeTask::Link& link_;
};

// Reads the task's own vector on each call, unlike Tasks, which works on a copy.
class Dependencies final : public platform::MspDependencies {
public:
    explicit Dependencies(const FakeTask& task) : task_(task) {}
    long count() override { return static_cast<long>(task_.dependencies.size()); }
    std::unique_ptr<platform::MspDependency> item(long index) override {
        if (index < 1 || index > count()) throw AutomationError("The argument value is not valid.");
        return std::make_unique<Dependency>(task_.dependencies[static_cast<std::size_t>(index - 1)]);
    }

private:
    const FakeTask& task_;
};

std::unique_ptr<platform::MspDependencies> Task::task_dependencies() {
    if (task_.dependencies_fail) throw AutomationError("scripted failure reading TaskDependencies");
    return std::make_unique<Dependencies>(task_);
}

// Refers to an element of the `projects` deque. Opening another project leaves it valid, since
// adding at the end of a deque moves no elements, but it must not be used after a project is
// closed.
class Project final : public platform::MspProject {
public:
    explicit Project(FakeProject& project) : project_(project) {}
    AutomationValue get(platform::ProjectField field) override {
        if (project_.failing.count(field))
            throw AutomationError("scripted failure reading " + std::string(platform::project_field_name(field)));
        const auto it = project_.values.find(field);
        return it == project_.values.end() ? AutomationValue{} : it->second;
    }
    std::unique_ptr<platform::MspTasks> tasks() override {
        if (project_.tasks_fail) throw AutomationError("scripted failure reading Tasks");
        return std::make_unique<Tasks>(project_.tasks);
    }

private:
    FakeProject& project_;
};

class Projects final : public platform::MspProjects {
public:
    explicit Projects(FakeMsProject& fake) : fake_(fake) {}
    long count() override {
        fake_.step("Projects.Count");
        return static_cast<long>(fake_.projects.size());
    }
    std::unique_ptr<platform::MspProject> item(long index) override {
        fake_.step("Projects.Item");
        // Uses the size directly instead of count(), so that a scripted "Projects.Count" failure
        // does not also break Item.
        if (index < 1 || index > static_cast<long>(fake_.projects.size()))
            throw AutomationError("The argument value is not valid.");
        return std::make_unique<Project>(fake_.projects[static_cast<std::size_t>(index - 1)]);
    }

private:
    FakeMsProject& fake_;
};

std::string bool_text(bool b) { return b ? "True" : "False"; }

// Keeps no state of its own, so several application objects act on the same instance.
class FakeApplication final : public platform::MspApplication {
public:
    explicit FakeApplication(FakeMsProject& fake) : fake_(fake) {}

    std::unique_ptr<platform::MspProjects> projects() override {
        fake_.step("Projects");
        return std::make_unique<Projects>(fake_);
    }
    std::unique_ptr<platform::MspProject> active_project() override {
        // Counted before the step, so reads that fail are included. With active_hidden_reads = 2,
        // the first two reads give Nothing and the third gives the active project.
        ++fake_.active_reads;
        fake_.step("ActiveProject");
        if (fake_.active_reads <= fake_.active_hidden_reads || !fake_.active) return nullptr;
        return std::make_unique<Project>(fake_.projects[*fake_.active]);
    }
    std::unique_ptr<platform::MspTasks> selected_tasks() override {
        // The selection is scripted by its own two flags; it neither passes through step() nor
        // appears in the call log.
        if (fake_.selection_fails) throw AutomationError("scripted failure reading ActiveSelection.Tasks");
        if (fake_.selection_count_fails) return std::make_unique<FailingCount>();
        return std::make_unique<Tasks>(fake_.selection);
    }
    void file_open(const std::filesystem::path& path) override {
        fake_.calls.push_back("FileOpen " + path.string());
        fake_.step("FileOpen");
        for (std::size_t i = 0; i < fake_.projects.size(); ++i) {
            // A file that is already open is only made active, even when the script says
            // NeverActive. The match is on the exact text of the path.
            if (fake_.projects[i].full_name() == path.string()) {
                fake_.active = i;
                return;
            }
        }
        // Returns without an error and without a new project, so the caller can notice only by
        // looking at the active project.
        if (fake_.open == FakeMsProject::Open::NeverActive) return;
        fake_.open_project(path.filename().string(), path.string());
    }
    void file_save_as(const std::filesystem::path& path, std::string_view format_id) override {
        // The log entry tells whether alerts were on at the time of the export, but leaves out the
        // path.
        fake_.calls.push_back("FileSaveAs " + std::string(format_id) + " alerts=" + bool_text(fake_.display_alerts));
        // Set before the step, so the path is known even when the export is made to fail.
        fake_.last_export = path;
        fake_.step("FileSaveAs");
        if (fake_.export_kind == FakeMsProject::Export::Unreadable) {
            // A folder at the export path makes the export exist without being readable as a file.
            std::filesystem::create_directory(path);
        } else if (fake_.export_kind != FakeMsProject::Export::Nothing) {
            // Binary mode keeps the bytes exact; text mode on Windows would change the line ends.
            std::ofstream out(path, std::ios::binary);
            const std::string& bytes =
                fake_.export_kind == FakeMsProject::Export::Fixture ? fake_.fixture_bytes : fake_.junk_bytes;
            out << bytes;
            // Also catches a file that could not be opened, since writing to such a stream leaves
            // it failed.
            if (!out) throw AutomationError("the fake could not write " + path.string());
        }
        // Applies to all export kinds, including Nothing, provided a project is active.
        if (fake_.full_name_after_export && fake_.active)
            fake_.projects[*fake_.active].values[platform::ProjectField::FullName] = *fake_.full_name_after_export;
    }
    void file_close_without_saving() override {
        fake_.calls.push_back("FileClose");
        fake_.step("FileClose");
        if (!fake_.active) return;
        // The stored index is stale after the erase, so it is cleared and then set to the last
        // project left. Closing B of A, B, C leaves A and C, with C active.
        fake_.projects.erase(fake_.projects.begin() + static_cast<std::ptrdiff_t>(*fake_.active));
        fake_.active.reset();
        if (!fake_.projects.empty()) fake_.active = fake_.projects.size() - 1;
    }
    void quit() override {
        fake_.calls.push_back("Quit");
        fake_.step("Quit");
        // From here on attach_running() fails until start_new() sets the flag again.
        fake_.running = false;
        fake_.projects.clear();
        fake_.active.reset();
    }
    void set_visible(bool visible) override {
        fake_.calls.push_back("Visible=" + bool_text(visible));
        fake_.step("Visible");
        // Changed only if the step did not throw, so a failed command leaves the old setting, as
        // with the alerts below.
        fake_.visible = visible;
    }
    void set_display_alerts(bool display) override {
        fake_.calls.push_back("DisplayAlerts=" + bool_text(display));
        fake_.step("DisplayAlerts");
        fake_.display_alerts = display;
    }

private:
    // A collection that is handed over without trouble and fails only when it is read.
    class FailingCount final : public platform::MspTasks {
    public:
        long count() override { throw AutomationError("scripted failure reading Count"); }
        std::unique_ptr<platform::MspTask> item(long) override { throw AutomationError("scripted failure"); }
    };

    FakeMsProject& fake_;
};

}  // namespace

std::string FakeProject::name() const { return text_of(values, platform::ProjectField::Name); }
std::string FakeProject::full_name() const { return text_of(values, platform::ProjectField::FullName); }

namespace {
constexpr char kJunk[] = "PK\x03\x04\x00\x01junk\tbytes\r\n\xff'\"\\ and more";
}

// The length is passed explicitly because the junk holds a zero byte, where a string built from
// the pointer alone would end; the - 1 leaves out the literal's terminator. A missing fixture file
// makes this constructor throw.
FakeMsProject::FakeMsProject() : fixture_bytes(mspdi_fixture_bytes()), junk_bytes(kJunk, sizeof kJunk - 1) {}

// A deque does not move its elements when it grows at the end, so earlier task addresses stay
// valid in parent, predecessor and selection lists.
FakeTask& FakeMsProject::add_task() { return task_store_.emplace_back(); }

// Changes neither `running` nor the call log, so a test can set up open projects beforehand. The
// returned reference lets it adjust the fields filled in here.
FakeProject& FakeMsProject::open_project(const std::string& name, const std::string& full_name) {
    FakeProject& project = projects.emplace_back();
    project.values[platform::ProjectField::Name] = name;
    project.values[platform::ProjectField::FullName] = full_name;
    project.values[platform::ProjectField::ReadOnly] = false;
    project.values[platform::ProjectField::Dirty] = false;
    active = projects.size() - 1;
    return project;
}

void FakeMsProject::step(const std::string& name) const {
    // Names must match exactly, and the step fails on every call for as long as its name is in the
    // set.
    if (failing.count(name)) throw AutomationError("scripted failure: " + name);
}

std::unique_ptr<platform::MspApplication> FakeMsProject::attach_running() {
    calls.push_back("attach");
    step("attach");
    if (!running) throw AutomationError("Microsoft Project is not running (0x800401E3)");
    return std::make_unique<FakeApplication>(*this);
}

std::unique_ptr<platform::MspApplication> FakeMsProject::start_new() {
    calls.push_back("start");
    step("start");
    if (!can_start) throw AutomationError("Microsoft Project could not be started");
    // Projects scripted beforehand are kept, so they are open in the new instance as well.
    running = true;
    return std::make_unique<FakeApplication>(*this);
}

std::string mspdi_fixture_bytes() {
    std::ifstream in(fixture("msproject_export/export.xml"), std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture msproject_export/export.xml");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace velvane::test
