// Running a piece of a test on a thread with a small stack, the size a Windows
// program's main thread gets (1 MiB), so that code recursing once per level of its
// input fails in the test as it would for a user.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <stdexcept>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace velvane::test {

inline constexpr std::size_t kWindowsMainStack = std::size_t{1} << 20;

namespace small_stack_detail {

struct Job {
    const std::function<void()>* fn;
    std::exception_ptr error;
};

inline void run_job(Job& job) {
    try {
        (*job.fn)();
    } catch (...) {
        job.error = std::current_exception();
    }
}

#ifdef _WIN32
inline unsigned __stdcall entry(void* job) {
    run_job(*static_cast<Job*>(job));
    return 0;
}
#else
inline void* entry(void* job) {
    run_job(*static_cast<Job*>(job));
    return nullptr;
}
#endif

}  // namespace small_stack_detail

// Runs `fn` on a new thread whose stack holds `bytes`, waiting for it to end. What `fn`
// throws is thrown again here; std::runtime_error when no such thread can be started.
inline void run_with_stack(std::size_t bytes, const std::function<void()>& fn) {
    small_stack_detail::Job job{&fn, nullptr};
#ifdef _WIN32
    const auto handle = _beginthreadex(nullptr, static_cast<unsigned>(bytes), small_stack_detail::entry, &job,
                                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0) throw std::runtime_error("cannot start a thread with a small stack");
    WaitForSingleObject(reinterpret_cast<HANDLE>(handle), INFINITE);
    CloseHandle(reinterpret_cast<HANDLE>(handle));
#else
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    const int sized = pthread_attr_setstacksize(&attr, bytes);
    pthread_t thread;
    const int started = sized == 0 ? pthread_create(&thread, &attr, small_stack_detail::entry, &job) : sized;
    pthread_attr_destroy(&attr);
    if (started != 0) throw std::runtime_error("cannot start a thread with a small stack");
    pthread_join(thread, nullptr);
#endif
    if (job.error) std::rethrow_exception(job.error);
}

}  // namespace velvane::test
