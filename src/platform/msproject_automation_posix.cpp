// The stand-in for Microsoft Project automation where there is no COM: it reports itself
// unavailable and fails at once with the reason.
#include "platform/msproject_automation.h"

#include <string>

namespace velvane::platform {

namespace {

class UnavailableAutomation final : public MspAutomation {
public:
    bool available() const override { return false; }
    bool initialise_thread() noexcept override { return false; }
    void release_thread() noexcept override {}
    std::unique_ptr<MspApplication> attach_running() override {
        throw AutomationError(std::string(kAutomationNeedsWindowsText));
    }
    std::unique_ptr<MspApplication> start_new() override {
        throw AutomationError(std::string(kAutomationNeedsWindowsText));
    }
};

}  // namespace

std::unique_ptr<MspAutomation> make_msproject_automation() { return std::make_unique<UnavailableAutomation>(); }

}  // namespace velvane::platform
