// The window's worker threads.
#include "app/worker_threads.h"

#include <exception>
#include <iostream>

namespace velvane::app {

// Joining here, before any member is destroyed, keeps `workers_` from destroying a joinable
// std::thread, which would end the program.
WorkerThreads::~WorkerThreads() { join_all(); }

void WorkerThreads::start(std::function<void()> body, QString writes) {
    // The flag lives on the heap and is shared with the thread, so it stays valid while `workers_`
    // grows and moves its entries.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, body = std::move(body), done] {
        try {
            body();
        } catch (const std::exception& e) {
            std::cerr << "A worker ended with an error: " << e.what() << '\n';
        } catch (...) {
            std::cerr << "A worker ended with an unknown error\n";
        }
        // Set before the post, so the `reap` it queues finds this worker done and removes it
        // before `finished` is emitted.
        done->store(true, std::memory_order_release);
        post_to_ui(this, [this] {
            reap();
            emit finished();
        });
    });
    workers_.push_back({std::move(thread), std::move(done), std::move(writes)});
}

bool WorkerThreads::running() const {
    for (const Worker& w : workers_) {
        if (!w.done->load(std::memory_order_acquire)) return true;
    }
    return false;
}

QString WorkerThreads::writing() const {
    for (const Worker& w : workers_) {
        if (!w.writes.isEmpty() && !w.done->load(std::memory_order_acquire)) return w.writes;
    }
    return {};
}

void WorkerThreads::join_all() {
    for (Worker& w : workers_) {
        if (w.thread.joinable()) w.thread.join();
    }
    workers_.clear();
}

void WorkerThreads::reap() {
    std::erase_if(workers_, [](Worker& w) {
        if (!w.done->load(std::memory_order_acquire)) return false;
        // The flag is set slightly before the thread returns, so this join waits only for its last
        // few steps.
        if (w.thread.joinable()) w.thread.join();
        return true;
    });
}

}  // namespace velvane::app
