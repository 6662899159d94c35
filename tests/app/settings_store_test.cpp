/*
 * Checks how named settings survive being saved and loaded as text: what each type of value turns
 * into, how names are matched, and what remains when a name or the whole store is refused. Most
 * tests give the store an ini file in a fresh TempDir, and some open that file with a plain
 * QSettings to see what was really written. The Windows test uses the default store, the current
 * user's registry key, and removes its own value at the end.
 */
#include "app/settings_store.h"

#include "app_test_support.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <filesystem>
#include <fstream>

#ifdef _WIN32
#include "support/process.h"

#include <windows.h>
#endif

namespace velvane::app {
namespace settings_store_test {

using test::TempDir;

// Only builds the path; the file does not exist until a store saves to it.
QString ini(const TempDir& dir) { return QString::fromStdString((dir / "settings.ini").string()); }

TEST(SettingsStore, ValuesReadBackAsSavedText) {
    TempDir dir;
    SettingsStore store(ini(dir));
    EXPECT_TRUE(store.load_values({"main_excel_path"}).empty()) << "a load before any save finds nothing";
    EXPECT_FALSE(std::filesystem::exists(dir / "settings.ini")) << "loading creates nothing";

    store.save_values({{"main_excel_path", "C:/Pläne/Straße é.xlsx"},
                     {"main_auto_paginate", true},
                     {"main_legend_enabled", false},
                     {"main_legend_label", ""},
                     {"msp_count", 7},
                     {"main_view_mode", "  Weekly  "}});
    // Asked in another order than saved and with one name that was never saved: seven names give
    // six results, in the order of the request, and the unknown one is left out instead of coming
    // back empty.
    const LoadedSettings loaded = store.load_values({"main_view_mode", "never_saved", "main_excel_path",
                                                   "main_auto_paginate", "main_legend_enabled", "main_legend_label",
                                                   "msp_count"});
    const LoadedSettings expected{{"main_view_mode", "  Weekly  "},
                                  {"main_excel_path", "C:/Pläne/Straße é.xlsx"},
                                  {"main_auto_paginate", "True"},
                                  {"main_legend_enabled", "False"},
                                  {"main_legend_label", ""},
                                  {"msp_count", "7"}};
    EXPECT_EQ(loaded, expected) << "texts unchanged, booleans as True/False, empty text present, order of the names";
    // An empty request gives an empty result even though the store now holds values; it does not
    // mean "load everything".
    EXPECT_TRUE(store.load_values({}).empty());

    // A second store over the same file sees the values: nothing is kept in memory.
    EXPECT_EQ(SettingsStore(ini(dir)).load_values({"main_auto_paginate"}), (LoadedSettings{{"main_auto_paginate", "True"}}));
}

TEST(SettingsStore, SavingNothingMakesTheStoreWithoutValues) {
    TempDir dir;
    SettingsStore store(ini(dir));
    store.save_values({});
    EXPECT_TRUE(std::filesystem::exists(dir / "settings.ini")) << "the store is made";
    // Read with QSettings directly, so the check does not lean on load_values, which would also
    // return nothing for a name it failed to find.
    EXPECT_TRUE(QSettings(ini(dir), QSettings::IniFormat).allKeys().isEmpty()) << "and holds no value";
    store.save_values({{"main_view_mode", "weekly"}});
    store.save_values({});
    EXPECT_EQ(QSettings(ini(dir), QSettings::IniFormat).allKeys(), QStringList{"main_view_mode"})
        << "saving nothing into a store with values leaves them";
}

TEST(SettingsStore, NamesMatchIgnoringLetterCase) {
    TempDir dir;
    SettingsStore store(ini(dir));
    store.save_values({{"Main_Excel_Path", "a.xlsx"}});
    EXPECT_EQ(store.load_values({"main_excel_path"}), (LoadedSettings{{"main_excel_path", "a.xlsx"}}))
        << "the result holds the name as asked";

    // A save under another case replaces that value rather than adding a second one.
    store.save_values({{"MAIN_EXCEL_PATH", "b.xlsx"}});
    QSettings raw(ini(dir), QSettings::IniFormat);
    // The key keeps the spelling of the first save while its value becomes b.xlsx, so one setting
    // never splits into two that differ in case only.
    EXPECT_EQ(raw.childKeys(), QStringList{"Main_Excel_Path"});
    EXPECT_EQ(store.load_values({"main_excel_path"}), (LoadedSettings{{"main_excel_path", "b.xlsx"}}));
}

TEST(SettingsStore, SaveKeepsOtherValuesAndStopsAtTheFirstRefusedName) {
    TempDir dir;
    SettingsStore store(ini(dir));
    store.save_values({{"msp_source", "mpp"}, {"main_view_mode", "weekly"}, {"msp_mode", "update"}});
    store.save_values({});
    // Pairs are saved in the order given. QSettings takes a slash as a group separator, so
    // "bad/name" is refused and the save ends there: main_view_mode is already monthly and stays
    // so, while msp_mode is never reached and remains update.
    store.save_values({{"main_view_mode", "monthly"}, {"bad/name", "x"}, {"msp_mode", "create"}});
    EXPECT_EQ(store.load_values({"msp_source", "main_view_mode", "msp_mode", "bad/name"}),
              (LoadedSettings{{"msp_source", "mpp"}, {"main_view_mode", "monthly"}, {"msp_mode", "update"}}))
        << "values before the refused name are new, those after keep their old text, others stay";
    QSettings raw(ini(dir), QSettings::IniFormat);
    EXPECT_TRUE(raw.childGroups().isEmpty()) << "no sub-key is ever made";
}

TEST(SettingsStore, UnusableStoreNeitherThrowsNorReports) {
    TempDir dir;
    std::filesystem::create_directory(dir / "blocked");
    // A folder where the file should be: nothing can be written or read there.
    SettingsStore blocked(QString::fromStdString((dir / "blocked").string()));
    // A save that fails is silent for the caller; the only trace is that a later load finds
    // nothing.
    EXPECT_NO_THROW(blocked.save_values({{"main_view_mode", "weekly"}}));
    EXPECT_TRUE(blocked.load_values({"main_view_mode"}).empty());

    // A store under a plain file cannot be made at all.
    std::ofstream(dir / "plain") << "x";
    // The parent of this path is a regular file, so neither the folder nor the ini file can be
    // created.
    SettingsStore impossible(QString::fromStdString((dir / "plain" / "settings.ini").string()));
    EXPECT_NO_THROW(impossible.save_values({{"main_view_mode", "weekly"}}));
    EXPECT_TRUE(impossible.load_values({"main_view_mode"}).empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "plain" / "settings.ini"));
}

#ifdef _WIN32
TEST(SettingsStore, TheUserStoreIsTheCurrentUsersRegistryKey) {
    // The default constructor opens the real store of whoever runs the test, so the test writes
    // only a probe name of its own.
    const SettingsStore store;
    store.save_values({{"velvane_test_probe", "Stra\u00dfe 7"}});
    // Read back by the system's own tool, as a user or an administrator would look.
    const auto query =
        test::run_process({"reg", "query", "HKCU\\Software\\Velvane\\Settings", "/v", "velvane_test_probe"},
                          std::chrono::seconds(60));
    EXPECT_EQ(query.exit_code, 0) << query.output;
    EXPECT_NE(query.output.find("velvane_test_probe"), std::string::npos) << query.output;
    EXPECT_NE(query.output.find("REG_SZ"), std::string::npos) << "stored as text: " << query.output;
    // Asked in upper case to show that names ignore case here too; the value's text, with its
    // non-ASCII letter, is compared only through the store.
    EXPECT_EQ(store.load_values({"VELVANE_TEST_PROBE"}), (LoadedSettings{{"VELVANE_TEST_PROBE", "Stra\u00dfe 7"}}));
    // Deletes the probe value alone and leaves the key with its other settings. The checks above
    // are EXPECTs, so a failed one still reaches this clean-up.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Velvane\\Settings", L"velvane_test_probe");
}
#endif

}  // namespace settings_store_test
}  // namespace velvane::app
