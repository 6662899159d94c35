#pragma once

#include "platform/excel_automation.h"
#include "template/locale_date.h"

#include <QString>

#include <memory>

class QApplication;

// What the window fixes once when the program starts: the brand colours, the settings
// key, which optional components are present, and the program-wide look.
namespace velvane::app {

class SettingsStore;
class UiServices;

inline constexpr const char* BRAND = "#104862";       // header bar, selected tab, buttons
inline constexpr const char* BRAND_DARK = "#0d3a52";  // hover shade of brand-coloured controls
inline constexpr const char* BRAND_LITE = "#1a6080";  // lighter shade for secondary buttons

// Where the per-user settings live: QSettings("Velvane", "Settings"), which on Windows
// is the registry key HKEY_CURRENT_USER\Software\Velvane\Settings.
inline constexpr const char* REG_KEY = "Software\\Velvane\\Settings";
inline constexpr const char* kSettingsOrganization = "Velvane";
inline constexpr const char* kSettingsApplication = "Settings";

// The optional components of this product, settled at build time: the date picker is
// built in, the risks-and-issues component is not part of the product.
inline constexpr bool DATEPICKER_AVAILABLE = true;
inline constexpr bool RISKS_ISSUES_ENABLED = false;

// The optional-component flags one window is built with; they never change while it runs.
struct AppFlags {
    bool datepicker_available = DATEPICKER_AVAILABLE;
    bool risks_issues_enabled = RISKS_ISSUES_ENABLED;
    bool operator==(const AppFlags&) const = default;
};

// What the window and its tabs share for the whole run. Made on the UI thread before the
// window; the dates are read once, before any worker exists, and only read after.
struct AppContext {
    AppFlags flags;
    tmpl::LocaleDates dates;
    SettingsStore& settings;
    UiServices& ui;
    // Excel for the Configuration tab's save (the stand-in where there is none: the
    // workbook file is edited then).
    std::shared_ptr<platform::ExcelAutomation> excel = platform::make_excel_automation();
};

// The user's short-date pattern as the process reads it once (tmpl::LocaleDates::of_process;
// the fallback pattern when it cannot be read). Called at start-up, before any worker
// exists, so that this is the reading; later calls give the same.
tmpl::LocaleDates read_system_dates();

// Gives the application its fixed light look whatever the desktop's colour scheme: the
// Fusion style with a light palette whose accent is the blue of the default theme, and
// text drawn with outline fonts only (the default font and the fonts the platform gives
// message boxes, menus and lists). Call before any window exists.
void setup_application(QApplication& app);

}  // namespace velvane::app
