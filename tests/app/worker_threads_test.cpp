/*
 * Runs real worker threads to check how their results and failures reach the UI thread. A worker
 * hands a result over with post_to_ui, and the call waits until the UI thread's event loop runs.
 * QTest::qWaitFor turns that loop while a plain sleep does not, and the tests use this difference
 * to choose when a posted call can be delivered.
 */
#include "app/worker_threads.h"

#include "app_test_support.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace velvane::app {
namespace worker_threads_test {

TEST(WorkerThreads, ResultsReachTheUiThreadOnlyThroughQueuedCalls) {
    test::qt_app();
    WorkerThreads workers;
    QSignalSpy finished(&workers, &WorkerThreads::finished);
    QObject ui_side;
    QThread* ran_on = nullptr;
    // Written by the worker and read by the test's thread, hence atomic; ran_on is set by the
    // posted call on the UI thread.
    std::atomic<QThread*> worker_thread{nullptr};
    workers.start([&] {
        worker_thread = QThread::currentThread();
        post_to_ui(&ui_side, [&] { ran_on = QThread::currentThread(); });
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 5000));
    EXPECT_EQ(ran_on, QThread::currentThread()) << "the posted call runs on the UI thread";
    EXPECT_NE(worker_thread.load(), QThread::currentThread());
    EXPECT_FALSE(workers.running());
}

TEST(WorkerThreads, AFailingWorkerEndsAloneAndACallToAGoneObjectIsDropped) {
    test::qt_app();
    WorkerThreads workers;
    QSignalSpy finished(&workers, &WorkerThreads::finished);
    bool called = false;
    {
        auto gone = std::make_unique<QObject>();
        QObject* target = gone.get();
        // Waiting for this flag with a sleep keeps the event loop still, so the call is queued but
        // undelivered when its target is destroyed.
        std::atomic<bool> posted{false};
        workers.start([&] {
            post_to_ui(target, [&called] { called = true; });
            posted = true;
            throw std::runtime_error("disk full");
        });
        while (!posted) QThread::msleep(1);
        gone.reset();  // before the event loop has run the call
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 5000));
    EXPECT_FALSE(called);
    EXPECT_FALSE(workers.running());

    // The writer's name shows only while it runs.
    std::atomic<bool> release{false};
    // The worker loops until release is set, so running() and writing() can be read while it is
    // surely at work.
    workers.start([&] {
        while (!release) QThread::msleep(1);
    }, "the template workbook");
    EXPECT_TRUE(workers.running());
    EXPECT_EQ(workers.writing(), "the template workbook");
    release = true;
    workers.join_all();
    EXPECT_FALSE(workers.running());
    EXPECT_EQ(workers.writing(), "");
}

}  // namespace worker_threads_test
}  // namespace velvane::app
