#pragma once

// The thread on which a listing checks and reads one page while the next page travels: the
// answers arrive on the program's own thread meanwhile, so that receiving and reading overlap.
// One job at a time; the thread is started with the first job and ended with the object.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class ReadingThread {
public:
    ReadingThread() = default;
    ReadingThread(const ReadingThread&) = delete;
    ReadingThread& operator=(const ReadingThread&) = delete;
    ~ReadingThread();

    // Runs `job` on the thread, then `done` (on the thread too). The job must not throw. False, and
    // nothing run, when the system gives no thread.
    bool start(std::function<void()> job, std::function<void()> done);
    // Whether the job started last has not finished.
    bool busy();
    // Waits until the job started last has finished.
    void wait();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> job_;
    std::function<void()> done_;
    bool busy_ = false;
    bool ending_ = false;
    std::thread thread_;
};
