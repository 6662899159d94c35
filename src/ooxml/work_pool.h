#pragma once

// A fixed set of worker threads that run queued tasks in turn: the deck's slides are
// drawn and deflated on it, so a run makes as many threads as the machine has cores,
// however many slides it writes.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace velvane::ooxml {

class WorkPool {
public:
    // `workers` threads, or as many as the machine has cores (at least 2) for 0. When
    // no thread can be had, tasks run at once in the thread that submits them.
    explicit WorkPool(unsigned workers = 0);
    // Runs the tasks still queued, then ends the workers.
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // How many tasks run at once (1 when tasks run in the submitting thread).
    std::size_t size() const { return threads_.empty() ? 1 : threads_.size(); }

    // Queues `task`; its result, or what it throws, comes through the future. Tasks
    // start in the order they are submitted. A task must not wait for a task queued
    // after it.
    template <typename Task>
    std::future<std::invoke_result_t<Task&>> submit(Task task) {
        using Result = std::invoke_result_t<Task&>;
        auto job = std::make_shared<std::packaged_task<Result()>>(std::move(task));
        std::future<Result> result = job->get_future();
        post([job] { (*job)(); });
        return result;
    }

private:
    void post(std::function<void()> job);
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace velvane::ooxml
