// File permissions that hold for the tests even when they run as root, as they do in
// CI: root reads and writes past a file's permissions through two capabilities, which
// a test lowers for as long as it shows what an unreadable file or a read-only folder
// does.
#pragma once

#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace velvane::test {

// While it lives, the calling thread meets file permissions as any other user does:
// CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH leave its effective capabilities, and come
// back when it ends (they stay permitted). Threads started meanwhile inherit the lowered
// set. Nothing changes for a user without them, or on systems without capabilities.
class FilePermissionsHold {
public:
    FilePermissionsHold() {
#ifdef __linux__
        if (!get(caps_)) return;
        __user_cap_data_struct lowered[_LINUX_CAPABILITY_U32S_3];
        for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i) lowered[i] = caps_[i];
        lowered[0].effective &= ~(bit(CAP_DAC_OVERRIDE) | bit(CAP_DAC_READ_SEARCH));
        lowered_ = set(lowered);
#endif
    }
    ~FilePermissionsHold() {
#ifdef __linux__
        if (lowered_) set(caps_);
#endif
    }
    FilePermissionsHold(const FilePermissionsHold&) = delete;
    FilePermissionsHold& operator=(const FilePermissionsHold&) = delete;

private:
#ifdef __linux__
    static unsigned bit(int cap) { return 1u << cap; }
    static bool get(__user_cap_data_struct* data) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capget, &header, data) == 0;
    }
    static bool set(__user_cap_data_struct* data) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capset, &header, data) == 0;
    }
    __user_cap_data_struct caps_[_LINUX_CAPABILITY_U32S_3] = {};
    bool lowered_ = false;
#endif
};

}  // namespace velvane::test
