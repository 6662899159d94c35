// The workbook layer's tests' operator new, which fails above the limit a test sets on
// its thread (allocation_limit.h).
#include "allocation_limit.h"

#include <cstdlib>
#include <new>

namespace velvane::test {

namespace {

thread_local std::size_t fail_allocations_above = static_cast<std::size_t>(-1);

}  // namespace

AllocationLimit::AllocationLimit(std::size_t bytes) { fail_allocations_above = bytes; }
AllocationLimit::~AllocationLimit() { fail_allocations_above = static_cast<std::size_t>(-1); }

}  // namespace velvane::test

#ifndef __SANITIZE_ADDRESS__
void* operator new(std::size_t n) {
    if (n > velvane::test::fail_allocations_above) throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Not inlined into the test files compiled with this one, where the compiler would see
// std::free called on what operator new gave and warn of a mismatch.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
