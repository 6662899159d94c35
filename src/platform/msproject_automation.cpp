// Names of the Microsoft Project properties the import reads, shared by every
// implementation of the automation interfaces.
#include "platform/msproject_automation.h"

namespace velvane::platform {

// The COM implementation widens this text and asks Microsoft Project for a member of exactly that
// name, so the spelling must match the object model. The view points at a string literal and stays
// valid for the life of the program.
std::string_view task_field_name(TaskField field) {
    switch (field) {
        case TaskField::ID: return "ID";
        case TaskField::UniqueID: return "UniqueID";
        case TaskField::Name: return "Name";
        case TaskField::Active: return "Active";
        case TaskField::Summary: return "Summary";
        case TaskField::Milestone: return "Milestone";
        case TaskField::OutlineLevel: return "OutlineLevel";
        case TaskField::OutlineNumber: return "OutlineNumber";
        case TaskField::Start: return "Start";
        case TaskField::Finish: return "Finish";
        case TaskField::PercentComplete: return "PercentComplete";
        case TaskField::Critical: return "Critical";
        case TaskField::BaselineStart: return "BaselineStart";
        case TaskField::BaselineFinish: return "BaselineFinish";
    }
    // Reached only by a value outside the enumeration. With no default case, a compiler can warn
    // about an enumerator that lacks a name.
    return "";
}

// Separate from the task names because the two enumerations overlap: both have a Name.
std::string_view project_field_name(ProjectField field) {
    switch (field) {
        case ProjectField::Name: return "Name";
        case ProjectField::FullName: return "FullName";
        case ProjectField::ReadOnly: return "ReadOnly";
        case ProjectField::Dirty: return "Dirty";
    }
    return "";
}

}  // namespace velvane::platform
