// Files held without sharing, through CreateFileW with a share mode of 0.
#include "support/held_file.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace velvane::test {

HeldWithoutSharing::HeldWithoutSharing(const std::filesystem::path& file)
    : handle_(CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr)) {}

HeldWithoutSharing::~HeldWithoutSharing() {
    if (held()) CloseHandle(handle_);
}

bool HeldWithoutSharing::held() const { return handle_ != INVALID_HANDLE_VALUE; }

}  // namespace velvane::test
