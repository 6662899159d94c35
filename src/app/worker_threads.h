#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

// The window's worker threads and the one way back from them to the UI thread.
namespace velvane::app {

// Runs `f` on the thread of `context` (the UI thread for a widget) at that thread's next
// turn of its event loop. Callable from any thread; the call is dropped if `context` is
// gone by then. A worker reaches the UI only through this.
template <class F>
void post_to_ui(QObject* context, F&& f) {
    QMetaObject::invokeMethod(context, std::forward<F>(f), Qt::QueuedConnection);
}

// Owns the worker threads that one window starts; every one is joined before the
// window goes. Used on the UI thread only; the bodies run on their own threads and
// touch no widget.
class WorkerThreads : public QObject {
    Q_OBJECT
public:
    WorkerThreads() = default;
    ~WorkerThreads() override;  // joins every worker
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Starts `body` on a thread of its own. `writes` names the file it writes ("the
    // roadmap deck"), for the window to say what a close waits for; empty when it writes
    // none. An exception that leaves `body` is printed and ends that worker only.
    void start(std::function<void()> body, QString writes = {});

    // Whether any worker has not yet ended.
    bool running() const;
    // What a running worker is writing, or empty when none that writes a file runs.
    QString writing() const;
    // Waits for every worker to end.
    void join_all();

signals:
    // On the UI thread, after a worker has ended and been joined.
    void finished();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
        QString writes;
    };
    void reap();

    std::vector<Worker> workers_;
};

}  // namespace velvane::app
