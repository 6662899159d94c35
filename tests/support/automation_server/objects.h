// The objects the test automation server hands out: Microsoft Project's over the scripted
// fake, Excel's over the Excel emulation.
#pragma once

#include "dispatch.h"

#include "platform/excel_automation.h"
#include "platform/msproject_automation.h"

#include <memory>
#include <utility>
#include <vector>

namespace velvane::test::server {

// An object made of a list of members.
class Members : public Dispatch {
public:
    explicit Members(std::vector<std::pair<std::wstring, Member>> members) {
        for (auto& [name, call] : members) member(name, std::move(call));
    }
};

// A collection: Count, and Item(i) from 1 (nullptr from `item` reads as Nothing).
template <class Collection, class ItemFn>
Dispatch* collection(std::unique_ptr<Collection> items, ItemFn item) {
    std::shared_ptr<Collection> c(std::move(items));
    return new Members({
        {L"Count", [c](const Call&, VARIANT* out) { put_value(out, static_cast<std::int64_t>(c->count())); }},
        {L"Item",
         [c, item](const Call& call, VARIANT* out) {
             const VARIANT* index = call.argument(L"", 0);
             if (index == nullptr) throw platform::AutomationError("Item needs an index.");
             put_object(out, item(*c, static_cast<long>(number_of(index))));
         }},
    });
}

// Application.Quit was called: the server ends once its objects are released.
void quit_called();

Dispatch* tasks_object(std::unique_ptr<platform::MspTasks> tasks);
Dispatch* msproject_application(std::shared_ptr<platform::MspApplication> app);
// `open_gives_nothing`: Workbooks.Open answers Nothing, as a refused file may.
Dispatch* excel_application(std::shared_ptr<platform::ExcelApplication> app, bool open_gives_nothing);

}  // namespace velvane::test::server
