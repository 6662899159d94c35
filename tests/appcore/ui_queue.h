// Stands in for the UI thread's queue in the runners' tests: the worker posts, the test
// runs what was posted.
#pragma once

#include "appcore/ui_posting.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace velvane::appcore {

class UiQueue {
public:
    PostToUi poster() {
        return [this](std::function<void()> call) {
            std::lock_guard lock(mutex_);
            calls_.push_back(std::move(call));
            posted_.notify_all();
        };
    }
    // Runs posted calls until `done` holds.
    void run_until(const std::function<bool()>& done) {
        while (!done()) {
            std::unique_lock lock(mutex_);
            posted_.wait(lock, [this] { return !calls_.empty(); });
            auto call = std::move(calls_.front());
            calls_.pop_front();
            lock.unlock();
            call();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> calls_;
};

}  // namespace velvane::appcore
