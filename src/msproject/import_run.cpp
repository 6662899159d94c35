// The message for systems without Microsoft Project automation, and the status line of
// a failure to reach Microsoft Project.
#include "msproject/import_run.h"

namespace velvane::msproject {

std::string msp_automation_unavailable_message() {
    return "Microsoft Project automation needs Windows with Microsoft Project installed.";
}

std::string msp_failure_status(const std::string& text) {
    return "\u26A0\uFE0F  " + text.substr(0, text.find('\n'));
}

}  // namespace velvane::msproject
