// The worker threads a deck is drawn and deflated on.

#include "ooxml/work_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace velvane::ooxml {
namespace work_pool_test {

// Every task runs once, on at most as many threads as the pool has workers, its result
// or its failure reaching its own future; the pool ends only once its queue is run.
TEST(WorkPool, RunsEachTaskOnceOnItsWorkersAndGivesItsResult) {
    std::atomic<int> ran{0}, running{0}, most{0};
    std::vector<std::future<int>> results;
    {
        WorkPool pool(3);
        EXPECT_EQ(pool.size(), 3u);
        for (int i = 0; i < 200; ++i) {
            results.push_back(pool.submit([&, i] {
                const int now = ++running;
                for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
                }
                std::this_thread::yield();
                --running;
                ++ran;
                if (i % 50 == 7) throw std::runtime_error("task " + std::to_string(i));
                return i * 2;
            }));
        }
    }  // the pool ends here, after its queue
    EXPECT_EQ(ran, 200);
    EXPECT_LE(most, 3);
    for (int i = 0; i < 200; ++i) {
        if (i % 50 == 7) {
            EXPECT_THROW(results[i].get(), std::runtime_error) << i;
        } else {
            EXPECT_EQ(results[i].get(), i * 2);
        }
    }
}

// Workers start as the tasks not yet done call for them, up to the most: each started
// one has a task waiting behind the one it runs before another starts, so a deck of a
// few slides starts fewer workers than it has slides, on a machine of any number of
// cores, and a burst of many tasks starts the most.
TEST(WorkPool, StartsWorkersAsTheTasksNotYetDoneCallForThem) {
    const struct {
        const char* what;
        int tasks;  // submitted together, each held running until all have been counted
        std::size_t started;
    } cases[] = {
        {"no task", 0, 0},
        {"one task", 1, 1},
        {"two: the second waits for the first's worker", 2, 1},
        {"three: a second worker", 3, 2},
        {"four pages of a small deck", 4, 2},
        {"a burst of sixteen: the most", 16, 8},
        {"more than twice the most: still the most", 20, 8},
    };
    for (const auto& c : cases) {
        std::mutex mutex;
        std::condition_variable changed;
        int running = 0, ran = 0;
        bool open = false;
        std::vector<std::future<void>> done;
        WorkPool pool(8);
        for (int i = 0; i < c.tasks; ++i) {
            done.push_back(pool.submit([&] {
                std::unique_lock lock(mutex);
                ++running;
                changed.notify_all();
                changed.wait(lock, [&] { return open; });
                ++ran;
            }));
        }
        {
            // Every worker started holds a task, the others wait behind them.
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return running >= std::min(c.tasks, static_cast<int>(c.started)); });
        }
        EXPECT_EQ(pool.started(), c.started) << c.what;
        EXPECT_EQ(pool.size(), 8u) << c.what;
        {
            const std::lock_guard lock(mutex);
            open = true;
        }
        changed.notify_all();
        for (std::future<void>& task : done) task.get();
        EXPECT_EQ(ran, c.tasks) << c.what;
        EXPECT_EQ(pool.started(), c.started) << "the tasks waiting ran on the workers started, " << c.what;
    }
}

}  // namespace work_pool_test
}  // namespace velvane::ooxml
