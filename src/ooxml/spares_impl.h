// Scratch things a part's writing has done with, kept for the next part on any thread.
// Private to the ooxml layer: no caller outside it includes this.
//
// Why not thread_local: with MinGW-w64's emulated TLS a thread_local object with a
// destructor may be destroyed after its storage is freed when a worker thread ends,
// which crashed the Windows build. A store shared by the threads under a lock costs one
// uncontended lock a part, and its things live until the process ends.
#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace velvane::ooxml {

template <typename T>
class Spares {
public:
    // Keeps at most twice as many things as the machine runs threads at once, and at
    // least four: enough for every worker of a pool to find one.
    Spares() : most_(std::max<std::size_t>(4, 2 * std::thread::hardware_concurrency())) {}

    // A kept thing for which `fits` says true, taken out of the store; none when no kept
    // thing fits.
    template <typename Fits>
    std::optional<T> take(Fits fits) {
        std::lock_guard lock(mutex_);
        const auto it = std::find_if(kept_.rbegin(), kept_.rend(), fits);
        if (it == kept_.rend()) return std::nullopt;
        T found = std::move(*it);
        kept_.erase(std::next(it).base());
        return found;
    }

    // Keeps `done` for a later take; the store being full, the longest kept goes.
    void give(T done) {
        std::lock_guard lock(mutex_);
        if (kept_.size() >= most_) kept_.erase(kept_.begin());
        kept_.push_back(std::move(done));
    }

private:
    std::mutex mutex_;
    std::vector<T> kept_;
    std::size_t most_;
};

}  // namespace velvane::ooxml
