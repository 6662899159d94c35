// The worker threads that draw and deflate a deck's slides.

#include "ooxml/work_pool.h"

#include <algorithm>
#include <system_error>

namespace velvane::ooxml {

namespace {

// Another worker starts only when each started one has this many tasks not yet done
// (the one it runs and one waiting). A worker per task would start one per page of a
// small deck, and threads started for a few short tasks cost more CPU (each wakes an
// idle core and takes a memory arena of its own) than they save time; a burst of many
// tasks still starts the most soon.
constexpr std::size_t kTasksPerWorker = 2;

}  // namespace

WorkPool::WorkPool(unsigned workers)
    : most_(workers != 0 ? workers : std::max(2u, std::thread::hardware_concurrency())) {
    threads_.reserve(most_);  // so that starting a worker never moves the others
}

WorkPool::~WorkPool() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

std::size_t WorkPool::started() const {
    const std::lock_guard lock(mutex_);
    return threads_.size();
}

void WorkPool::post(std::function<void()> job) {
    {
        std::unique_lock lock(mutex_);
        queue_.push_back(std::move(job));
        ++not_done_;
        if (not_done_ > kTasksPerWorker * threads_.size() && threads_.size() < most_) {
            try {
                threads_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {  // no thread to be had: the started ones run it
                if (threads_.empty()) {           // none started: it runs here
                    std::function<void()> here = std::move(queue_.back());
                    queue_.pop_back();
                    --not_done_;
                    lock.unlock();
                    return here();
                }
            }
        }
    }
    wake_.notify_one();
}

void WorkPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
        if (queue_.empty()) return;  // ending, and nothing left to run
        std::function<void()> job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        job();          // a packaged task: what it throws goes to its future
        job = nullptr;  // what the task holds goes with it
        lock.lock();
        --not_done_;
    }
}

}  // namespace velvane::ooxml
