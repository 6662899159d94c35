// What happens between a click on Run and the start of the import: the tab's choices
// become an ImportOptions record, the two safeguards for templates written from a
// Microsoft Project selection are applied, and the plan and template paths are checked,
// each check in turn with its message box.
#pragma once

#include "appcore/msp_tab_rules.h"
#include "msproject/import_options.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace velvane::appcore {

using msproject::ConfigTabValues;
using msproject::ImportOptions;

// The message boxes the launch shows; each is modal and returns when closed.
class LaunchDialogs {
public:
    virtual ~LaunchDialogs() = default;
    // A yes/no question with a warning icon; true for Yes.
    virtual bool ask_yes_no(const std::string& title, const std::string& text) = 0;
    virtual void information(const std::string& title, const std::string& text) = 0;
    virtual void warning(const std::string& title, const std::string& text) = 0;
};

// Whether the workbook carries the mark of a template written from a Microsoft Project
// selection: cell B33 of the sheet named exactly "Config" holding "yes" in any letter
// case, blanks around it allowed. A workbook without that sheet has no mark. Throws the
// reader's error when the workbook cannot be read.
bool has_active_selection_marker(const std::filesystem::path& workbook);

// Turns the tab's choices into the options of one import for `mode` ("create" or
// "update"). The words of the action, the source, the input mode and the view are
// parsed into their types first; a word none of them knows ends the launch with a
// warning naming it. Then the launch's boxes, in order: the warning on a full update
// from the current selection (No ends the launch), the switch to dates-only for a
// marked template (a template that cannot be read is passed over in silence), then the
// missing plan file and the missing template path (either ends the launch).
// `set_dates_only` is called whenever a safeguard switches the update to dates-only, so
// the tab's check box shows it. Nothing when the launch ends at a check; the first
// failing check is the only one shown. Saving the settings, which comes before all
// this, is the caller's.
std::optional<ImportOptions> prepare_import(const std::string& mode, const MspTabState& tab,
                                            const ConfigTabValues& config, LaunchDialogs& dialogs,
                                            const std::function<void()>& set_dates_only);

}  // namespace velvane::appcore
