// Microsoft Project's objects as the server shows them: the scripted fake's Application,
// Projects, Project, Tasks, Task, TaskDependencies and ActiveSelection, by member name.
#include "objects.h"

namespace velvane::test::server {

namespace {

using platform::AutomationError;

Dispatch* task_object(std::unique_ptr<platform::MspTask> owned);

// Each member's callable keeps its own copy of the shared pointer, so the task lives as long as
// the object handed to the client. Related tasks are wrapped only when a member is called:
// building them here would recurse through parents and predecessors, since tasks_object comes back
// to this function.
Dispatch* task_object(std::unique_ptr<platform::MspTask> owned) {
    std::shared_ptr<platform::MspTask> task(std::move(owned));
    std::vector<std::pair<std::wstring, Member>> members;
    // The field is captured by value because the callable runs long after the loop has ended; the
    // value itself is read from the task at each call.
    for (const platform::TaskField field :
         {platform::TaskField::ID, platform::TaskField::UniqueID, platform::TaskField::Name,
          platform::TaskField::Active, platform::TaskField::Summary, platform::TaskField::Milestone,
          platform::TaskField::OutlineLevel, platform::TaskField::OutlineNumber, platform::TaskField::Start,
          platform::TaskField::Finish, platform::TaskField::PercentComplete, platform::TaskField::Critical,
          platform::TaskField::BaselineStart, platform::TaskField::BaselineFinish}) {
        members.push_back({wide(std::string(platform::task_field_name(field))),
                           [task, field](const Call&, VARIANT* out) { put_value(out, task->get(field)); }});
    }
    // A task without a parent must be caught here: task_object does not check for null, and its
    // members would dereference the empty pointer when called.
    members.push_back({L"OutlineParent", [task](const Call&, VARIANT* out) {
                           auto parent = task->outline_parent();
                           put_object(out, parent ? task_object(std::move(parent)) : nullptr);
                       }});
    members.push_back({L"PredecessorTasks", [task](const Call&, VARIANT* out) {
                           put_object(out, tasks_object(task->predecessor_tasks()));
                       }});
    // The collection owns the dependencies. Each Item call wraps its link in a new object whose
    // From and Type share that link, so it stays alive for as long as either callable does.
    members.push_back({L"TaskDependencies", [task](const Call&, VARIANT* out) {
        put_object(out, collection(task->task_dependencies(), [](platform::MspDependencies& links, long i) -> Dispatch* {
            std::shared_ptr<platform::MspDependency> link(links.item(i));
            if (!link) return nullptr;
            return new Members({{L"From", [link](const Call&, VARIANT* out) {
                                     auto from = link->from();
                                     put_object(out, from ? task_object(std::move(from)) : nullptr);
                                 }},
                                {L"Type", [link](const Call&, VARIANT* out) { put_value(out, link->type()); }}});
        }));
    }});
    return new Members(std::move(members));
}

}  // namespace

// Defined outside the unnamed namespace to match its declaration in objects.h, through which
// task_object above can already call it.
Dispatch* tasks_object(std::unique_ptr<platform::MspTasks> tasks) {
    return collection(std::move(tasks), [](platform::MspTasks& items, long i) -> Dispatch* {
        // The index goes through unchanged, counted from 1; a null item is answered as Nothing.
        auto task = items.item(i);
        return task ? task_object(std::move(task)) : nullptr;
    });
}

namespace {

Dispatch* project_object(std::unique_ptr<platform::MspProject> project) {
    std::shared_ptr<platform::MspProject> p(std::move(project));
    std::vector<std::pair<std::wstring, Member>> members;
    for (const platform::ProjectField field : {platform::ProjectField::Name, platform::ProjectField::FullName,
                                               platform::ProjectField::ReadOnly, platform::ProjectField::Dirty}) {
        members.push_back({wide(std::string(platform::project_field_name(field))),
                           [p, field](const Call&, VARIANT* out) { put_value(out, p->get(field)); }});
    }
    // Asks the project for its tasks again at each read, so two reads give the client two separate
    // collections.
    members.push_back({L"Tasks", [p](const Call&, VARIANT* out) { put_object(out, tasks_object(p->tasks())); }});
    return new Members(std::move(members));
}

// The answer of the methods that return no data: True, set only after the fake's call has returned
// without throwing.
void done(VARIANT* out) { put_value(out, true); }

}  // namespace

// The root of the object tree: clients reach projects and tasks from here, and its callables share
// ownership of the application.
Dispatch* msproject_application(std::shared_ptr<platform::MspApplication> app) {
    std::shared_ptr<platform::MspApplication> a(std::move(app));
    return new Members({
        {L"Projects",
         [a](const Call&, VARIANT* out) {
             put_object(out, collection(a->projects(), [](platform::MspProjects& projects, long i) -> Dispatch* {
                 auto project = projects.item(i);
                 return project ? project_object(std::move(project)) : nullptr;
             }));
         }},
        {L"ActiveProject",
         [a](const Call&, VARIANT* out) {
             auto project = a->active_project();
             put_object(out, project ? project_object(std::move(project)) : nullptr);
         }},
        {L"ActiveSelection",
         [a](const Call&, VARIANT* out) {
             // The selection object holds the application, not a list of tasks, so the selected
             // tasks are looked up when its Tasks is read, not when ActiveSelection is.
             put_object(out, new Members({{L"Tasks", [a](const Call&, VARIANT* out) {
                                               put_object(out, tasks_object(a->selected_tasks()));
                                           }}}));
         }},
        {L"FileOpen",
         [a](const Call& c, VARIANT* out) {
             const VARIANT* name = c.argument(L"Name", 0);
             if (name == nullptr) throw AutomationError("FileOpen needs a file name.");
             a->file_open(std::filesystem::path(text_of(name)));
             done(out);
         }},
        {L"FileSaveAs",
         [a](const Call& c, VARIANT* out) {
             const VARIANT* name = c.argument(L"Name", 0);
             // Position 99 lies far beyond an ordinary argument list, so the format is in practice
             // taken by name; without one, the fake gets an empty string.
             const VARIANT* format = c.argument(L"FormatID", 99);
             if (name == nullptr) throw AutomationError("FileSaveAs needs a file name.");
             a->file_save_as(std::filesystem::path(text_of(name)), format ? utf8(text_of(format)) : std::string());
             done(out);
         }},
        {L"FileClose",
         [a](const Call&, VARIANT* out) {
             a->file_close_without_saving();
             done(out);
         }},
        {L"Quit",
         [a](const Call&, VARIANT* out) {
             // The fake quits first: if it throws, the quit flag stays unset. The flag alone does
             // not end the process; main's loop still waits until the object count reaches zero.
             a->quit();
             quit_called();
             done(out);
         }},
        {L"Visible", [a](const Call& c, VARIANT*) { a->set_visible(number_of(c.value) != 0); }},
        {L"DisplayAlerts", [a](const Call& c, VARIANT*) { a->set_display_alerts(number_of(c.value) != 0); }},
    });
}

}  // namespace velvane::test::server
