// Allocations through operator new held to a size in the workbook layer's tests, to show
// what running out of memory does where a large file would run out.
#pragma once

#include <cstddef>

namespace velvane::test {

// While it lives, an allocation through operator new of more than `bytes` fails with
// std::bad_alloc on the thread that made the limit. AddressSanitizer keeps its own
// allocator, which a replaced operator new would mix with: that build replaces none, and
// a test that needs the limit skips there (kAllocationLimitHolds false). The XML parser
// allocates apart from operator new (support/parser_memory_budget.h counts it).
class AllocationLimit {
public:
    explicit AllocationLimit(std::size_t bytes);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};

#ifdef __SANITIZE_ADDRESS__
inline constexpr bool kAllocationLimitHolds = false;
#else
inline constexpr bool kAllocationLimitHolds = true;
#endif

}  // namespace velvane::test
