#include "platform/short_date.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>

namespace velvane::platform {

namespace {

// The locale name that LC_TIME takes from the environment, as the C library picks it.
std::string_view time_locale_name() {
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return value;
    }
    return {};
}

}  // namespace

std::optional<std::string> read_short_date_picture() {
    try {
        const std::string_view name = time_locale_name();
        if (name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.")) return std::nullopt;
        // A locale object of our own leaves the process's locale as it is.
        const locale_t locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
        if (locale == static_cast<locale_t>(nullptr)) return std::nullopt;
        const char* format = nl_langinfo_l(D_FMT, locale);
        std::optional<std::string> picture;
        if (format) picture = picture_from_c_date_format(format);
        freelocale(locale);
        return picture;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace velvane::platform
