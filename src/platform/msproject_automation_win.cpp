// Microsoft Project automation over COM. Every member is reached late-bound, through
// IDispatch by name, so no wrappers generated from Microsoft Project's type library are
// needed (and none can go stale).
#include "platform/msproject_automation.h"

#include "platform/com_dispatch_win.h"

#include <string>
#include <utility>
#include <vector>

namespace velvane::platform {

namespace {

using namespace com;
// Handed to the COM helpers along with a value, a class name or an object.
constexpr std::string_view kProjectServer = "Microsoft Project";

constexpr const wchar_t* kProjectProgId = L"MSProject.Application";
// The value of pjDoNotSave, written out because no type library is imported. It serves both
// FileClose and Quit.
constexpr long kPjDoNotSave = 0;

// Tasks and collections lead to each other: a collection gives tasks, and a task gives the
// collection of its predecessors.
class ComTask;

// Takes over the automation object it wraps and keeps it until destroyed, as the other wrappers
// here do. The count is asked afresh each time, so it can change between calls if the project is
// edited.
class ComTasks final : public MspTasks {
public:
    explicit ComTasks(Object tasks) : tasks_(std::move(tasks)) {}
    long count() override { return tasks_.count(); }
    std::unique_ptr<MspTask> item(long index) override;

private:
    Object tasks_;
};

class ComDependencies final : public MspDependencies {
public:
    explicit ComDependencies(Object links) : links_(std::move(links)) {}
    long count() override { return links_.count(); }
    std::unique_ptr<MspDependency> item(long index) override;

private:
    Object links_;
};

// Nothing is cached: each getter asks Microsoft Project again and wraps the answer in a new
// object. Two wrappers may therefore stand for the same task, so compare tasks by a field such as
// UniqueID, not by pointer.
class ComTask final : public MspTask {
public:
    explicit ComTask(Object task) : task_(std::move(task)) {}
    AutomationValue get(TaskField field) override {
        // The field becomes a member name, which is looked up on the object, and the answer is
        // then converted to an AutomationValue. For example, TaskField::Start becomes "Start",
        // then L"Start", and a set date comes back as an AutomationDateTime.
        const std::wstring name = widen_ascii(task_field_name(field));
        return value_of(task_.get(name), name, kProjectServer);
    }
    std::unique_ptr<MspTask> outline_parent() override {
        Object parent = task_.object(L"OutlineParent");
        // Tested before wrapping, so callers see a plain nullptr and never a ComTask around an
        // empty object.
        if (!parent) return nullptr;
        return std::make_unique<ComTask>(std::move(parent));
    }
    std::unique_ptr<MspTasks> predecessor_tasks() override {
        // Asked for as required, unlike OutlineParent: a task without predecessors has an empty
        // collection, so Nothing here is an error and not a normal answer.
        return std::make_unique<ComTasks>(task_.required(L"PredecessorTasks"));
    }
    std::unique_ptr<MspDependencies> task_dependencies() override {
        return std::make_unique<ComDependencies>(task_.required(L"TaskDependencies"));
    }

private:
    Object task_;
};

// Defined after ComTask because make_unique needs the complete class. The index is passed on
// unchanged and counts from 1. A blank row in a project's task list counts as an item but gives
// Nothing, so a loop from 1 to count() must test each result for nullptr.
std::unique_ptr<MspTask> ComTasks::item(long index) {
    Object task = tasks_.item(index);
    if (!task) return nullptr;
    return std::make_unique<ComTask>(std::move(task));
}

class ComDependency final : public MspDependency {
public:
    explicit ComDependency(Object link) : link_(std::move(link)) {}
    std::unique_ptr<MspTask> from() override {
        Object task = link_.object(L"From");
        if (!task) return nullptr;
        return std::make_unique<ComTask>(std::move(task));
    }
    // Gives the link type as the number Microsoft Project uses, converted but not checked against
    // the known types; an ordinary finish-to-start link gives 1.
    AutomationValue type() override { return value_of(link_.get(L"Type"), L"Type", kProjectServer); }

private:
    Object link_;
};

// As with tasks, an empty answer becomes nullptr, and the position counts from 1.
std::unique_ptr<MspDependency> ComDependencies::item(long index) {
    Object link = links_.item(index);
    if (!link) return nullptr;
    return std::make_unique<ComDependency>(std::move(link));
}

class ComProject final : public MspProject {
public:
    explicit ComProject(Object project) : project_(std::move(project)) {}
    AutomationValue get(ProjectField field) override {
        // Same path as for a task's fields, from enumerator to member name to converted value.
        const std::wstring name = widen_ascii(project_field_name(field));
        return value_of(project_.get(name), name, kProjectServer);
    }
    std::unique_ptr<MspTasks> tasks() override { return std::make_unique<ComTasks>(project_.required(L"Tasks")); }

private:
    Object project_;
};

class ComProjects final : public MspProjects {
public:
    explicit ComProjects(Object projects) : projects_(std::move(projects)) {}
    long count() override { return projects_.count(); }
    std::unique_ptr<MspProject> item(long index) override {
        Object project = projects_.item(index);
        if (!project) return nullptr;
        return std::make_unique<ComProject>(std::move(project));
    }

private:
    Object projects_;
};

// A command's Boolean answer: Microsoft Project answers False for one it did not carry
// out without raising an error (a file it could not open, a save it could not make).
void require_done(const Variant& answer, const std::wstring& member) {
    // Only a Boolean False counts as a refusal. An answer of another type, such as an empty one,
    // passes as done, so a command that returns nothing can go through here too.
    if (answer.v.vt == VT_BOOL && answer.v.boolVal == VARIANT_FALSE)
        throw AutomationError("Microsoft Project did not carry out " + narrow_ascii(member) + ".");
}

class ComApplication final : public MspApplication {
public:
    explicit ComApplication(Object app) : app_(std::move(app)) {}

    std::unique_ptr<MspProjects> projects() override {
        return std::make_unique<ComProjects>(app_.required(L"Projects"));
    }
    std::unique_ptr<MspProject> active_project() override {
        Object project = app_.object(L"ActiveProject");
        if (!project) return nullptr;
        return std::make_unique<ComProject>(std::move(project));
    }
    std::unique_ptr<MspTasks> selected_tasks() override {
        // The selection is needed only to reach its Tasks and is let go on return; the collection
        // holds a reference of its own.
        const Object selection = app_.required(L"ActiveSelection");
        return std::make_unique<ComTasks>(selection.required(L"Tasks"));
    }
    void file_open(const std::filesystem::path& path) override {
        std::vector<Argument> args;
        args.push_back(Argument{L"", Variant::text(path.wstring())});
        // The answer is checked because a failed open may raise no error, and the caller would
        // then go on with whatever project was active before.
        require_done(app_.call(L"FileOpen", std::move(args)), L"FileOpen");
    }
    void file_save_as(const std::filesystem::path& path, std::string_view format_id) override {
        std::vector<Argument> args;
        // The arguments are named because FileSaveAs has several optional parameters between Name
        // and FormatID, which would otherwise have to be filled in by position.
        args.push_back(Argument{L"Name", Variant::text(path.wstring())});
        args.push_back(Argument{L"FormatID", Variant::text(widen_ascii(format_id))});
        require_done(app_.call(L"FileSaveAs", std::move(args)), L"FileSaveAs");
    }
    void file_close_without_saving() override {
        std::vector<Argument> args;
        // Given explicitly because FileClose by default asks the user about unsaved changes, and
        // that question would hold up the import.
        args.push_back(Argument{L"Save", Variant::integer(kPjDoNotSave)});
        app_.call(L"FileClose", std::move(args));
    }
    void quit() override {
        std::vector<Argument> args;
        // As for FileClose, this keeps Quit from stopping at a question about unsaved projects.
        args.push_back(Argument{L"SaveChanges", Variant::integer(kPjDoNotSave)});
        app_.call(L"Quit", std::move(args));
    }
    void set_visible(bool visible) override { app_.put(L"Visible", Variant::boolean(visible)); }
    void set_display_alerts(bool display) override { app_.put(L"DisplayAlerts", Variant::boolean(display)); }

private:
    Object app_;
};

class ComAutomation final : public MspAutomation {
public:
    bool available() const override { return true; }
    // SUCCEEDED also accepts S_FALSE, the answer when the thread was already set up in this mode;
    // that call too must be matched by CoUninitialize. A thread set up in another mode gives
    // RPC_E_CHANGED_MODE, a failure that must not be matched.
    bool initialise_thread() noexcept override { return SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }
    // Must run on the thread that made the matching initialise_thread() call, since COM counts
    // these per thread.
    void release_thread() noexcept override { CoUninitialize(); }

    std::unique_ptr<MspApplication> attach_running() override {
        const CLSID clsid = class_of(kProjectProgId, kProjectServer);
        IUnknown* running = nullptr;
        // Looks up the instance registered as active and never starts one. On success it hands
        // over a reference that has to be released here.
        HRESULT hr = GetActiveObject(clsid, nullptr, &running);
        if (FAILED(hr) || running == nullptr)
            throw AutomationError("Microsoft Project is not running (" + hex_code(hr) + ")");
        IDispatch* app = nullptr;
        // The wrappers call members by name, which takes IDispatch, while the lookup gives only
        // IUnknown.
        hr = running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&app));
        // Released before the result is tested, so the reference is given back on both paths. A
        // successful QueryInterface has already added one for app.
        running->Release();
        if (FAILED(hr)) fail(L"MSProject.Application", hr);
        return std::make_unique<ComApplication>(Object(app, kProjectServer));
    }

    std::unique_ptr<MspApplication> start_new() override {
        return std::make_unique<ComApplication>(start_local_server(kProjectProgId, kProjectServer));
    }
};

}  // namespace

// Makes no COM call itself. The caller still has to prepare its thread, usually with an
// AutomationThreadScope, before attaching or starting.
std::unique_ptr<MspAutomation> make_msproject_automation() { return std::make_unique<ComAutomation>(); }

}  // namespace velvane::platform
