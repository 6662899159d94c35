#pragma once

#include <cstdlib>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace velvane::test {

// Sets an environment variable of this process, or removes it when `value` is null.
// On Windows both the C runtime's copy (getenv) and the system's (which also keeps an
// empty value) change.
inline void set_environment(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value ? value : "");
    SetEnvironmentVariableA(name, value);
#else
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
#endif
}

}  // namespace velvane::test
