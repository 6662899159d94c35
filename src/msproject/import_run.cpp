// The import's stand-in until the import worker is wired in, and the message for
// systems without Microsoft Project automation.
#include "msproject/import_run.h"

namespace velvane::msproject {

std::string msp_automation_unavailable_message() {
    return "Microsoft Project automation needs Windows with Microsoft Project installed.";
}

std::string msp_failure_status(const std::string& text) {
    return "\u26A0\uFE0F  " + text.substr(0, text.find('\n'));
}

void import_not_available(const ImportOptions& options, const ImportReport& report) {
    if (options.source == "mpp" || options.source == "active") {
        const std::string text = msp_automation_unavailable_message();
        if (report.warning_box) report.warning_box("MS Project", text);
        if (report.status) report.status(msp_failure_status(text));
        return;
    }
    const std::string text = "\u274C  Error: Importing a Microsoft Project XML file is not available in this build.";
    if (report.error_box) report.error_box("Error", text);
    if (report.status) report.status(text);
}

}  // namespace velvane::msproject
