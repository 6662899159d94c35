// An Excel for tests: the Excel automation interfaces over our own spreadsheet layer,
// behaving as Excel does where the template update relies on it: numbers read back as
// doubles and date-formatted cells as date-times, the used range includes formatted
// cells, an inserted row takes its format from the row above, and a sheet added without a
// place goes before the active one (a new sheet becomes the active one). A fault hook,
// called with the operation's name before every operation, lets a test make any of them
// fail; a log counts the instances started and quit. A text set as a value is taken as
// Excel takes typed text: after an apostrophe it is kept as it is; else one that Excel
// would read as a formula, a number or a truth value is logged, and a number kept as one.
// A file held open by another program opens read-only and cannot be saved. Excel can be
// made not installed.
#pragma once

#include "platform/excel_automation.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velvane::test {

struct ExcelLog {
    int started = 0;
    int quit = 0;
    int saves = 0;
    std::vector<std::string> operations;  // in order: "start", "open", "value", "set_value", ...
    // Texts set as values that Excel would not keep as they are (see Sheet's put).
    std::vector<std::string> retyped;
};

class EmulatedExcel final : public platform::ExcelAutomation {
public:
    // Throw from the hook to make the named operation fail (an AutomationError, say).
    using Fault = std::function<void(std::string_view operation)>;

    explicit EmulatedExcel(Fault fault = {}) : log_(std::make_shared<ExcelLog>()), fault_(std::move(fault)) {}
    bool available() const override { return true; }
    bool installed() const override { return installed_; }
    std::unique_ptr<platform::ExcelApplication> start_hidden() override;
    const ExcelLog& log() const { return *log_; }
    // From now on the file counts as open in another program: Excel opens it read-only
    // and refuses to save it, as it does with its alerts off.
    void hold_open(const std::filesystem::path& path) { held_open_->push_back(path); }
    // From now on Excel counts as not installed, as on Windows without Excel.Application
    // registered: installed() is false and starting fails as COM fails there.
    void uninstall() { installed_ = false; }

private:
    bool installed_ = true;
    std::shared_ptr<ExcelLog> log_;
    Fault fault_;
    std::shared_ptr<std::vector<std::filesystem::path>> held_open_ =
        std::make_shared<std::vector<std::filesystem::path>>();
};

// A fault hook that throws AutomationError(message) at the n-th call (from 1) of `operation`.
EmulatedExcel::Fault fail_at(std::string operation, int n, std::string message = "Excel refused the call.");

}  // namespace velvane::test
