// The worker threads a deck is drawn and deflated on.

#include "ooxml/work_pool.h"

#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace work_pool_test
}  // namespace velvane::ooxml
