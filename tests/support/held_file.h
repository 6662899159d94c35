// A file held open by another program, as PowerPoint holds the deck it shows and Excel
// the workbook: on Windows a handle that shares neither reading, writing nor deleting.
#pragma once

#include <filesystem>

namespace velvane::test {

#ifdef _WIN32
// While it lives, `file` is open without sharing: others can neither read it, write it,
// nor rename anything over it. held() says whether the file could be opened so.
class HeldWithoutSharing {
public:
    explicit HeldWithoutSharing(const std::filesystem::path& file);
    ~HeldWithoutSharing();
    HeldWithoutSharing(const HeldWithoutSharing&) = delete;
    HeldWithoutSharing& operator=(const HeldWithoutSharing&) = delete;
    bool held() const;

private:
    void* handle_;
};
#endif

}  // namespace velvane::test
