// Changes the user's short-date setting of this process (POSIX), for tests of what reads it.
#pragma once

#ifndef _WIN32

#include "support/environment.h"
#include "support/paths.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace velvane::test {

// The short-date setting as the environment gives it to platform::read_short_date_picture:
// `to_none` leaves no setting (the C locale), `to_day_first` sets en_GB's "dd/MM/yyyy",
// from a locale that the constructor builds with localedef into a folder of its own. The
// variables it changes (LC_ALL, LC_TIME, LANG, LOCPATH) are restored when it goes.
class ShortDateSetting {
public:
    ShortDateSetting() {
        if (!buildable()) return;
        const std::string command =
            "/usr/bin/localedef -i en_GB -f UTF-8 '" + (dir_ / "en_GB.UTF-8").string() + "' >/dev/null 2>&1";
        std::system(command.c_str());  // warnings give a non-zero status; the result is checked by built()
    }
    ~ShortDateSetting() {
        for (const auto& [name, value] : saved_) set_environment(name.c_str(), value ? value->c_str() : nullptr);
    }
    ShortDateSetting(const ShortDateSetting&) = delete;
    ShortDateSetting& operator=(const ShortDateSetting&) = delete;

    // Whether this system has what the day-first locale is built from.
    static bool buildable() {
        return std::filesystem::exists("/usr/share/i18n/locales/en_GB") && std::filesystem::exists("/usr/bin/localedef");
    }
    // Whether the day-first locale was built.
    bool built() const { return std::filesystem::exists(dir_ / "en_GB.UTF-8" / "LC_TIME"); }

    void to_none() {
        set("LC_ALL", nullptr);
        set("LC_TIME", nullptr);
        set("LANG", "C");
    }
    void to_day_first() {
        set("LC_ALL", nullptr);
        set("LOCPATH", dir_.path().c_str());
        set("LC_TIME", "en_GB.UTF-8");
    }

private:
    void set(const char* name, const char* value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        set_environment(name, value);
    }

    TempDir dir_;
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace velvane::test

#endif
