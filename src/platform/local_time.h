// The local calendar time of a moment, as the C library's struct tm.
#pragma once

#include <ctime>

namespace velvane::platform {

// `t` in the local time zone (localtime_r on POSIX, localtime_s on Windows; both safe
// to call from several threads). Never throws.
std::tm local_time(std::time_t t);

}  // namespace velvane::platform
