#pragma once

// A set of worker threads that run queued tasks in turn: the deck's slides are drawn and
// deflated on it. Workers start as the tasks waiting call for them, up to as many as the
// machine has cores, so a deck of a few slides starts fewer workers than it has slides.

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
    // At most `workers` threads, or as many as the machine has cores (at least 2) for 0.
    // None is started here: a task submitted when the tasks not yet done outnumber twice
    // the workers started starts one more, while there are fewer than the most (so the
    // first task starts one, the third a second, and so on). When no thread can be had
    // and none is started, the task runs at once in the thread that submits it.
    explicit WorkPool(unsigned workers = 0);
    // Runs the tasks still queued, then ends the workers.
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // The most tasks that run at once: the most workers the pool starts.
    std::size_t size() const { return most_; }
    // How many workers the pool has started so far.
    std::size_t started() const;

    // Queues `task`; its result, or what it throws, comes through the future. Tasks
    // start in the order they are submitted; one may wait for one before it to end while
    // fewer than the most workers run. A task must not wait for a task queued after it,
    // nor for the thread that submits them.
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

    const std::size_t most_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    // Tasks submitted and not yet done: queued or running.
    std::size_t not_done_ = 0;
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace velvane::ooxml
