/*
 * Checks how a C library date format becomes a picture such as dd.MM.yyyy, and how the user's own
 * setting is read. The format test is a plain table that runs on every platform. Reading the
 * setting depends on state outside the process or in its environment, so on Windows the tests
 * write the registry and elsewhere they set locale variables. In both cases a helper object keeps
 * the earlier value and its destructor puts it back, so it must exist before a test changes
 * anything.
 */
#include "platform/short_date.h"

#include "support/environment.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <map>

namespace velvane::platform {
namespace short_date_test {

TEST(ShortDatePicture, FromCLibraryFormats) {
    struct Case {
        const char* format;
        std::optional<std::string> picture;
    };
    // Flags change only the padding: %e, %-d and %_d all give d, while %0m gives MM. Day, month
    // and year must all be there, so %m/%d gives nothing, and neither does a format that also
    // holds a time or ends in a bare %. One literal is split before "dd" because a hex escape
    // takes in every hex digit that follows, and d is one.
    const Case cases[] = {
        // Formats of common locales.
        {"%m/%d/%Y", "MM/dd/yyyy"},
        {"%m/%d/%y", "MM/dd/yy"},
        {"%d.%m.%Y", "dd.MM.yyyy"},
        {"%Y-%m-%d", "yyyy-MM-dd"},
        {"%e.%m.%Y", "d.MM.yyyy"},
        {"%Y. %m. %d.", "yyyy. MM. dd."},
        {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5", "yyyy\xE5\xB9\xB4MM\xE6\x9C\x88" "dd\xE6\x97\xA5"},
        // Names, flags, shorthands and alternative digits.
        {"%d-%b-%y", "dd-MMM-yy"},
        {"%a %d %B %Y", "ddd dd MMMM yyyy"},
        {"%A, %h %-d, %Y", "dddd, MMM d, yyyy"},
        {"%-d/%-m/%Y", "d/M/yyyy"},
        {"%_d/%0m/%Y", "d/MM/yyyy"},
        {"%D", "MM/dd/yy"},
        {"%F", "yyyy-MM-dd"},
        {"%Od/%Om/%Y", "dd/MM/yyyy"},
        {"%d/%m/%Y %%", "dd/MM/yyyy %"},
        // Nothing a picture could hold.
        {"", std::nullopt},
        {"%m/%d", std::nullopt},
        {"%a %b %Y", std::nullopt},
        {"%EY/%m/%d", std::nullopt},
        {"%C%y/%m/%d", std::nullopt},
        {"%d/%m/%Y %H:%M", std::nullopt},
        {"%d de %B de %Y", std::nullopt},
        {"%d/%m/%Y%", std::nullopt},
        {"%d/%m/%Y%-", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(picture_from_c_date_format(c.format), c.picture) << c.format;
}

#ifdef _WIN32
// The user's setting is the value sShortDate under HKEY_CURRENT_USER\Control Panel\International.
class ShortDateRegistry : public ::testing::Test {
protected:
    static constexpr const wchar_t* kKey = L"Control Panel\\International";
    ShortDateRegistry() {
        // The size goes in as bytes, not as characters.
        DWORD bytes = sizeof saved_;
        had_ = RegGetValueW(HKEY_CURRENT_USER, kKey, L"sShortDate", RRF_RT_REG_SZ, nullptr, saved_, &bytes) ==
               ERROR_SUCCESS;
    }
    ~ShortDateRegistry() override {
        // If no value was read at the start, the test's value is deleted, since writing an empty
        // string would leave a value behind.
        if (had_) set(saved_);
        else RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"sShortDate");
    }
    static void set(const wchar_t* picture) {
        // The byte count includes the terminator: d/M/yyyy has 8 characters, so 9 of two bytes
        // each make 18. A failed ASSERT leaves only this function, and the calling test goes on.
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"sShortDate", REG_SZ, picture,
                                  static_cast<DWORD>((wcslen(picture) + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

private:
    wchar_t saved_[256] = {};
    bool had_ = false;
};

TEST_F(ShortDateRegistry, TheUsersPictureComesFromTheRegistry) {
    for (const wchar_t* picture : {L"d/M/yyyy", L"dd.MM.yyyy", L"yyyy-MM-dd"}) {
        set(picture);
        const std::wstring want(picture);
        // Copying wide characters one by one into a narrow string works because these pictures are
        // plain ASCII.
        EXPECT_EQ(read_short_date_picture(), std::string(want.begin(), want.end()));
    }
    set(L"");
    EXPECT_EQ(read_short_date_picture(), std::nullopt) << "an empty setting is none";
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"sShortDate");
    EXPECT_EQ(read_short_date_picture(), std::nullopt) << "a missing setting is none";
}

#else
// Sets environment variables for one test and puts the old values back afterwards.
class Environment {
public:
    void set(const char* name, const char* value) {
        // Only the first call for a name saves, as a later one would save the test's own value. An
        // unset variable is kept as nullopt, apart from one set to an empty string.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        test::set_environment(name, value);
    }
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            test::set_environment(name.c_str(), value ? value->c_str() : nullptr);
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(ShortDateSetting, NoLocaleOrTheCLocaleGivesNothing) {
    struct Case {
        const char* lc_all;
        const char* lc_time;
        const char* lang;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr}, {"C", nullptr, "en_US.UTF-8"}, {nullptr, "POSIX", nullptr},
        {"", "", "C.UTF-8"},         {"xx_NOWHERE.UTF-8", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so the old values are back before the next one. All three
        // variables are set each time to keep the machine's own locale out.
        Environment env;
        env.set("LC_ALL", c.lc_all);
        env.set("LC_TIME", c.lc_time);
        env.set("LANG", c.lang);
        EXPECT_EQ(read_short_date_picture(), std::nullopt)
            << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_time ? c.lc_time : "-") << " " << (c.lang ? c.lang : "-");
    }
}

TEST(ShortDateSetting, ReadsTheUsersLocale) {
    const std::filesystem::path source = "/usr/share/i18n/locales/de_DE";
    if (!std::filesystem::exists(source) || !std::filesystem::exists("/usr/bin/localedef")) {
        GTEST_SKIP() << "no locale sources to build de_DE from";
    }
    test::TempDir dir;
    const std::string command = "/usr/bin/localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() +
                                "' >/dev/null 2>&1";
    std::system(command.c_str());  // warnings give a non-zero status; the result is checked below
    ASSERT_TRUE(std::filesystem::exists(dir / "de_DE.UTF-8" / "LC_TIME"));

    // Declared after dir and so destroyed first: LOCPATH is restored before the folder object
    // goes. LC_ALL is cleared because it would override LC_TIME, which in turn must win over LANG.
    Environment env;
    env.set("LOCPATH", dir.path().c_str());
    env.set("LC_ALL", nullptr);
    env.set("LANG", "C");
    env.set("LC_TIME", "de_DE.UTF-8");
    EXPECT_EQ(read_short_date_picture(), "dd.MM.yyyy");
}
#endif

}  // namespace short_date_test
}  // namespace velvane::platform
