/*
 * Converts with localtime_s, which fills the caller's buffer, not a shared one.
 */
#include "platform/local_time.h"

namespace velvane::platform {

std::tm local_time(std::time_t t) {
    std::tm local{};
    localtime_s(&local, &t);
    return local;
}

}  // namespace velvane::platform
