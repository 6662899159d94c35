// Microsoft Project automation: the few parts of Microsoft Project's object model the
// import uses, behind small interfaces. On Windows they drive Microsoft Project over COM
// (late-bound, by member name); elsewhere make_msproject_automation() gives a stand-in
// that fails at once; tests drive the readers through a scripted fake.
//
// Every call may throw AutomationError: a property Microsoft Project cannot give, a
// command it refuses (also one it reports as not done), automation that cannot be had.
// A getter of a collection or of the selection throws when Microsoft Project gives
// Nothing; only the getters documented so give nullptr. Objects returned here belong to
// the thread that got them and must be released (destroyed) before that thread's
// AutomationThreadScope ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace velvane::platform {

// A failure of Microsoft Project (or Excel) automation. The text is meant for the user:
// what the program said, or why automation cannot be had.
class AutomationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why automation is not available where the stand-in serves.
inline constexpr std::string_view kAutomationNeedsWindowsText =
    "Microsoft Project automation needs Windows with Microsoft Project installed.";

// A date and time as Microsoft Project gives it: local time, no zone.
struct AutomationDateTime {
    std::chrono::year_month_day date;
    std::chrono::seconds time{0};  // since midnight
    bool operator==(const AutomationDateTime&) const = default;
};

// A property's value. std::monostate stands for an empty or null value (Nothing). A
// whole number stays apart from a real number; texts are UTF-8. Microsoft Project gives
// a date property that is not set as the text "NA".
using AutomationValue = std::variant<std::monostate, bool, std::int64_t, double, std::string, AutomationDateTime>;

// The task properties the import reads, by their object-model names (task_field_name).
enum class TaskField {
    ID,
    UniqueID,
    Name,
    Active,
    Summary,
    Milestone,
    OutlineLevel,
    OutlineNumber,
    Start,
    Finish,
    PercentComplete,
    Critical,
    BaselineStart,
    BaselineFinish,
};
std::string_view task_field_name(TaskField field);

// The project properties the import reads.
enum class ProjectField { Name, FullName, ReadOnly, Dirty };
std::string_view project_field_name(ProjectField field);

class MspTask;
class MspDependencies;

// A collection of tasks (Project.Tasks, Selection.Tasks, Task.PredecessorTasks).
class MspTasks {
public:
    virtual ~MspTasks() = default;
    virtual long count() = 0;
    // The item at a 1-based position; nullptr for a missing item (Nothing).
    virtual std::unique_ptr<MspTask> item(long index) = 0;
};

class MspTask {
public:
    virtual ~MspTask() = default;
    virtual AutomationValue get(TaskField field) = 0;
    // nullptr when the task has no outline parent (Nothing).
    virtual std::unique_ptr<MspTask> outline_parent() = 0;
    virtual std::unique_ptr<MspTasks> predecessor_tasks() = 0;
    virtual std::unique_ptr<MspDependencies> task_dependencies() = 0;
};

// One link of Task.TaskDependencies.
class MspDependency {
public:
    virtual ~MspDependency() = default;
    // The predecessor task; nullptr for Nothing.
    virtual std::unique_ptr<MspTask> from() = 0;
    // The link type: 0 finish-to-finish, 1 finish-to-start, 2 start-to-finish,
    // 3 start-to-start.
    virtual AutomationValue type() = 0;
};

class MspDependencies {
public:
    virtual ~MspDependencies() = default;
    virtual long count() = 0;
    // The item at a 1-based position; nullptr for a missing item.
    virtual std::unique_ptr<MspDependency> item(long index) = 0;
};

class MspProject {
public:
    virtual ~MspProject() = default;
    virtual AutomationValue get(ProjectField field) = 0;
    virtual std::unique_ptr<MspTasks> tasks() = 0;
};

// Application.Projects.
class MspProjects {
public:
    virtual ~MspProjects() = default;
    virtual long count() = 0;
    // The project at a 1-based position; nullptr for a missing item.
    virtual std::unique_ptr<MspProject> item(long index) = 0;
};

// Microsoft Project's Application object.
class MspApplication {
public:
    virtual ~MspApplication() = default;
    virtual std::unique_ptr<MspProjects> projects() = 0;
    // nullptr when no project is active.
    virtual std::unique_ptr<MspProject> active_project() = 0;
    // ActiveSelection.Tasks.
    virtual std::unique_ptr<MspTasks> selected_tasks() = 0;
    // FileOpen with the path as its only argument.
    virtual void file_open(const std::filesystem::path& path) = 0;
    // FileSaveAs(Name:=path, FormatID:=format_id) of the active project.
    virtual void file_save_as(const std::filesystem::path& path, std::string_view format_id) = 0;
    // FileClose(Save:=pjDoNotSave) of the active project.
    virtual void file_close_without_saving() = 0;
    // Quit(SaveChanges:=pjDoNotSave): only ever asked of an instance started for the
    // import, which holds nothing of the user's.
    virtual void quit() = 0;
    virtual void set_visible(bool visible) = 0;
    virtual void set_display_alerts(bool display) = 0;
};

// The way in: per-thread set-up and the Application object.
class MspAutomation {
public:
    virtual ~MspAutomation() = default;
    // False where automation cannot be had at all (the stand-in); says nothing about
    // whether Microsoft Project is installed or running.
    virtual bool available() const = 0;
    // Prepares the calling thread for automation (COM in apartment mode). True when the
    // call took and must be matched by release_thread(); false when it failed, which
    // callers ignore (a thread already set up in another mode still works). Never throws.
    virtual bool initialise_thread() noexcept = 0;
    virtual void release_thread() noexcept = 0;
    // The running Microsoft Project (the instance registered as MSProject.Application).
    // Throws AutomationError when none runs.
    virtual std::unique_ptr<MspApplication> attach_running() = 0;
    // A new instance in a process of its own. Throws AutomationError when none can start.
    virtual std::unique_ptr<MspApplication> start_new() = 0;
};

// Prepares the thread for the life of the scope; releases it when the preparation took.
class AutomationThreadScope {
public:
    explicit AutomationThreadScope(MspAutomation& automation) noexcept
        : automation_(automation), initialised_(automation.initialise_thread()) {}
    ~AutomationThreadScope() {
        if (initialised_) automation_.release_thread();
    }
    AutomationThreadScope(const AutomationThreadScope&) = delete;
    AutomationThreadScope& operator=(const AutomationThreadScope&) = delete;

private:
    MspAutomation& automation_;
    bool initialised_;
};

// The product's automation: over COM on Windows, the stand-in elsewhere.
std::unique_ptr<MspAutomation> make_msproject_automation();

}  // namespace velvane::platform
