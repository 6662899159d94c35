// The worker threads that draw and deflate a deck's slides.

#include "ooxml/work_pool.h"

#include <algorithm>
#include <system_error>

namespace velvane::ooxml {

WorkPool::WorkPool(unsigned workers) {
    if (workers == 0) workers = std::max(2u, std::thread::hardware_concurrency());
    threads_.reserve(workers);
    try {
        for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {  // fewer threads than asked for; none: tasks run at once
    }
}

WorkPool::~WorkPool() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void WorkPool::post(std::function<void()> job) {
    if (threads_.empty()) return job();
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkPool::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
            if (queue_.empty()) return;  // ending, and nothing left to run
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        job();  // a packaged task: what it throws goes to its future
    }
}

}  // namespace velvane::ooxml
