// The script of our automation server (tests/support/automation_server), one step a line:
//   project <name>|<full name>        an open project (the last one is active)
//   task <UID>|<Name>|<outline number>|<Start yyyy-mm-dd>|<Milestone 0/1>
//                                     a task of the last project (ID = UID), running four
//                                     days from 8:00, under the task of the outline number
//                                     above it, and selected
//   link <UID>                        the last task follows that task (finish-to-start)
//   fail <step>                       a step of the fake that fails (FileSaveAs, Quit, ...)
//   export junk|nothing               what FileSaveAs leaves instead of the MSPDI plan
//   excel-fail <operation>|<n>|<message>   the n-th call of an Excel operation fails
//   excel-held <path>                 another program holds the workbook: Excel opens it
//                                     read-only
//   excel-open nothing                Workbooks.Open gives Nothing
// The same script read here gives the in-process fake, so a test can set what the COM
// road reads beside what the fake gives directly.
#pragma once

#include "support/excel_emulation.h"
#include "support/fake_msproject.h"

#include <filesystem>
#include <string>
#include <vector>

namespace velvane::test {

struct AutomationScenario {
    FakeMsProject msproject;
    EmulatedExcel::Fault excel_fault;
    std::vector<std::filesystem::path> excel_held;
    bool excel_open_gives_nothing = false;
};

void read_automation_scenario(const std::vector<std::string>& lines, AutomationScenario& scenario);
void read_automation_scenario(const std::filesystem::path& file, AutomationScenario& scenario);

}  // namespace velvane::test
