#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The per-user settings store: the window's choices kept from one run to the next as
// text values under one key, QSettings("Velvane", "Settings") (on Windows the registry
// key HKEY_CURRENT_USER\Software\Velvane\Settings).
namespace velvane::app {

// A value to save, turned into its text form on the way in: a text as it stands, a
// boolean as "True" or "False", a number in decimal.
class SettingText {
public:
    SettingText(std::string text) : text_(std::move(text)) {}
    SettingText(const char* text) : text_(text) {}
    SettingText(const QString& text) : text_(text.toStdString()) {}
    SettingText(bool value) : text_(value ? "True" : "False") {}
    SettingText(int value) : text_(std::to_string(value)) {}
    SettingText(std::int64_t value) : text_(std::to_string(value)) {}
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Names and values in the caller's order. Texts are UTF-8.
using SettingValues = std::vector<std::pair<std::string, SettingText>>;
using LoadedSettings = std::vector<std::pair<std::string, std::string>>;

// Each call opens the store, does its work and closes it; nothing is kept in memory
// between calls. Neither call ever throws or reports a failure.
class SettingsStore {
public:
    // The user's own store, QSettings("Velvane", "Settings").
    SettingsStore();
    // A store in an INI file of its own (tests).
    explicit SettingsStore(QString ini_file);

    // Writes each value, in order, under its name, replacing a value of the same name in
    // any letter case. The first value that cannot be written (an empty name, or one
    // holding "/" or "\", which would name a sub-key) ends the save: the values before
    // it are saved, the rest are not. A store that cannot be written saves nothing.
    void save_values(const SettingValues& values) const;

    // The stored text of each name that has a value, in the order of `names`, keyed by
    // the name as given; the stored name may differ in letter case. Names without a value
    // are left out; a store that does not exist or cannot be read gives nothing. A value
    // that is not text is turned into text when it can be and left out otherwise.
    LoadedSettings load_values(const std::vector<std::string>& names) const;

private:
    QString ini_file_;  // empty: the user's store
};

// The value stored under `name` in loaded settings, or nullptr.
const std::string* find_setting(const LoadedSettings& loaded, const std::string& name);

}  // namespace velvane::app
