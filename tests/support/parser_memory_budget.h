// Counting the XML parser's memory in a test, so that a part held parsed whole where it
// should be read a slice at a time fails as it would on a large file.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace velvane::test {

// The XML parser's memory, counted while it lives: an allocation that would hold more
// than `budget` bytes at once fails, as running out of memory would.
class ParserMemoryBudget {
public:
    explicit ParserMemoryBudget(std::size_t budget) {
        budget_ = budget;
        held_ = 0;
        pugi::set_memory_management_functions(allocate, deallocate);
    }
    ~ParserMemoryBudget() { pugi::set_memory_management_functions(std::malloc, std::free); }

private:
    static constexpr std::size_t kHeader = alignof(std::max_align_t);
    static void* allocate(std::size_t n) {
        if (held_ + n > budget_) return nullptr;
        auto* p = static_cast<char*>(std::malloc(n + kHeader));
        if (!p) return nullptr;
        std::memcpy(p, &n, sizeof n);
        held_ += n;
        return p + kHeader;
    }
    static void deallocate(void* p) {
        if (!p) return;
        char* block = static_cast<char*>(p) - kHeader;
        std::size_t n = 0;
        std::memcpy(&n, block, sizeof n);
        held_ -= n;
        std::free(block);
    }
    static inline std::size_t budget_ = 0;
    static inline std::size_t held_ = 0;
};

}  // namespace velvane::test
