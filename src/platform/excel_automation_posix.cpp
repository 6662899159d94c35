// The stand-in for Excel automation where there is no COM: it reports Excel unavailable
// and not installed, and fails at once with the reason.
#include "platform/excel_automation.h"

#include <string>

namespace velvane::platform {

namespace {

class UnavailableExcel final : public ExcelAutomation {
public:
    bool available() const override { return false; }
    bool installed() const override { return false; }
    std::unique_ptr<ExcelApplication> start_hidden() override {
        throw AutomationError(std::string(kExcelNeedsWindowsText));
    }
};

}  // namespace

std::unique_ptr<ExcelAutomation> make_excel_automation() { return std::make_unique<UnavailableExcel>(); }

}  // namespace velvane::platform
