/*
 * Hands one job at a time from the caller to a worker thread, through fields guarded by one mutex
 * and one condition variable. The caller marks the thread busy; the worker clears that after the
 * job and before `done`.
 */
#include "show/reading_thread.h"

#include <system_error>

ReadingThread::~ReadingThread() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool ReadingThread::start(std::function<void()> job, std::function<void()> done) {
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            return false;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = std::move(job);
        done_ = std::move(done);
        busy_ = true;
    }
    changed_.notify_all();
    return true;
}

bool ReadingThread::busy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return busy_;
}

void ReadingThread::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
}

void ReadingThread::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return ending_ || job_; });
        // Ending counts only when no job is waiting, so a job handed over just before destruction
        // still runs.
        if (!job_) return;
        const std::function<void()> job = std::move(job_);
        const std::function<void()> done = std::move(done_);
        // A moved-from function may still test as non-empty, which would wake the loop again.
        job_ = nullptr;
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        changed_.notify_all();
        // The lock is released so that `done` may itself call start().
        lock.unlock();
        if (done) done();
        lock.lock();
    }
}
