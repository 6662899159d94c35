// The per-user settings store over QSettings.
#include "app/settings_store.h"

#include "app/app_setup.h"

#include "ooxml/cell_ref.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <iostream>

namespace velvane::app {
namespace {

// The value that makes an empty store exist; it never stays.
constexpr const char* kStoreProbe = "velvane_store_created";

// An empty `ini_file`, which the default constructor leaves, selects the user's own store. The
// caller owns the result, and destroying it writes out changes still pending.
std::unique_ptr<QSettings> open_store(const QString& ini_file) {
    if (ini_file.isEmpty()) return std::make_unique<QSettings>(kSettingsOrganization, kSettingsApplication);
    return std::make_unique<QSettings>(ini_file, QSettings::IniFormat);
}

// QSettings splits keys at slashes: "a/b" would land as "b" in group "a", where `childKeys()` on
// the top level does not list it and a later load would miss it.
bool usable_name(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}

// The stored key that `name` names, letter case ignored; `name` itself when none does.
QString stored_key(const QStringList& keys, const std::string& name) {
    // With "Theme" stored, the name "theme" yields "Theme", so a save replaces that value instead
    // of adding a second key where the backend tells letter case apart.
    for (const QString& key : keys) {
        if (ooxml::same_name_ignoring_case(key.toStdString(), name)) return key;
    }
    return QString::fromStdString(name);
}

}  // namespace

SettingsStore::SettingsStore() = default;
SettingsStore::SettingsStore(QString ini_file) : ini_file_(std::move(ini_file)) {}

void SettingsStore::save_values(const SettingValues& values) const {
    try {
        auto store = open_store(ini_file_);
        if (!store->isWritable()) return;
        const QStringList keys = store->childKeys();
        if (values.empty() && keys.isEmpty()) {
            // Nothing to write, and the store may not exist yet: a value written out and
            // taken away again makes it, holding no value.
            store->setValue(QString::fromLatin1(kStoreProbe), QString());
            // Without this sync the set and the remove would cancel out in memory, and nothing
            // would reach the storage to create it.
            store->sync();
            store->remove(QString::fromLatin1(kStoreProbe));
        }
        for (const auto& [name, value] : values) {
            // Stops the whole save, where `load_values` merely skips such a name: of "a", "" and
            // "b", only "a" is written.
            if (!usable_name(name)) break;
            store->setValue(stored_key(keys, name), QString::fromStdString(value.text()));
        }
        store->sync();
    } catch (const std::exception& e) {
        std::cerr << "Settings not saved: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "Settings not saved\n";
    }
}

LoadedSettings SettingsStore::load_values(const std::vector<std::string>& names) const {
    // Declared outside the try, so an exception partway still returns the values gathered before
    // it.
    LoadedSettings loaded;
    try {
        auto store = open_store(ini_file_);
        // An INI file that does not exist is no error to QSettings; it passes here and simply has
        // no keys.
        if (store->status() != QSettings::NoError) return loaded;
        const QStringList keys = store->childKeys();
        for (const std::string& name : names) {
            if (!usable_name(name)) continue;
            const QString key = stored_key(keys, name);
            // `stored_key` hands back the name itself when nothing matches, so this check is what
            // tells a stored key from an absent one.
            if (!keys.contains(key)) continue;
            const QVariant value = store->value(key);
            if (!value.canConvert<QString>()) continue;
            // Keyed by the caller's spelling, not the stored one, so that the exact comparison in
            // `find_setting` succeeds.
            loaded.emplace_back(name, value.toString().toStdString());
        }
    } catch (const std::exception& e) {
        std::cerr << "Settings not read: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "Settings not read\n";
    }
    return loaded;
}

// Letter case counts here, and the first of several equal names wins. The pointer leads into
// `loaded`, so it holds only while that vector lives unchanged; do not pass a temporary and keep
// the result.
const std::string* find_setting(const LoadedSettings& loaded, const std::string& name) {
    for (const auto& [key, value] : loaded) {
        if (key == name) return &value;
    }
    return nullptr;
}

}  // namespace velvane::app
