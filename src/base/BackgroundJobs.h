// Work that must not hold up the simulator's frame (network requests, large reads) runs on
// a worker thread: the main thread hands a job over and goes on; the job runs on the
// worker and hands back a completion, which the main thread runs when it drains the
// worker once a frame (BackgroundJobs_DrainAll, from the plugin's flight loop).
//
// The worker's rule: a job calls no SDK function (the log included: it writes through
// XPLMDebugString) and touches no global the main thread writes. Everything a job needs
// is copied into it when it is handed over; everything it finds goes back in its
// completion, which runs on the main thread and may do anything the main thread does.
// A job's log lines go into a DeferredLog, written when the completion runs.
//
// A job that runs long polls the stop flag it is given (a network transfer does so from
// its progress callback): Stop() sets it, drops the jobs not started yet and the
// completions not yet drained, and joins the thread, waiting kWorkerStopLimitMs at most: a
// job that does not stop by then (one blocked in a read) is left to end on its own, its
// result dropped, and Stop returns. A later Submit starts a new thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Log lines gathered off the main thread, written by Flush on the main thread.
class DeferredLog {
public:
    enum class Level { Error, Info, Debug };
    void Add(Level level, const char* tag, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 4, 5)))
#endif
        ;
    // Main thread: writes the lines through base/Log.h in the order they came, and forgets them.
    void Flush();
    bool Empty() const { return lines_.empty(); }

private:
    struct Line {
        Level level;
        std::string tag, text;
    };
    std::vector<Line> lines_;
};

// How long Stop waits for a running job to end.
constexpr long kWorkerStopLimitMs = 2000;

class BackgroundWorker {
public:
    // Runs on the main thread when drained.
    using Completion = std::function<void()>;
    // Runs on the worker; stop turns true when the worker is asked to stop.
    using Job = std::function<Completion(const std::atomic<bool>& stop)>;

    // name: for log lines. maxQueued: jobs waiting to start at most (the running one aside).
    BackgroundWorker(const char* name, std::size_t maxQueued);
    ~BackgroundWorker();
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    // Main thread. Queues job, starting the thread when none runs. False, with an error
    // line, when the queue is full or no thread could be started: the job is dropped.
    bool Submit(Job job);
    // Main thread. Runs the completions of the jobs finished so far, in the order the jobs
    // were handed over; returns how many ran. A completion that throws is logged.
    int Drain();
    // Main thread. Waits until every job handed over has finished, draining as they do
    // (so a completion may hand over more), or until limitMs have passed. True when
    // nothing is outstanding. For tests and tools: never from a frame.
    bool WaitIdle(long limitMs);
    // Main thread. Waits until every job handed over has finished, without draining (their
    // completions wait for the next Drain, as they would for the next frame), or until
    // limitMs have passed. True when no job waits or runs. For tests and tools.
    bool WaitFinished(long limitMs);
    // Jobs handed over whose completions have not run yet.
    std::size_t Outstanding() const;
    // Main thread. Asks the running job to stop, drops the queued jobs and the undrained
    // completions, and joins the thread; a job still running after kWorkerStopLimitMs is
    // left behind (an error line says so) and its thread detached.
    void Stop();
    const char* Name() const { return name_; }

private:
    void run(unsigned long generation, std::shared_ptr<std::atomic<bool>> stop);

    const char* name_;
    const std::size_t maxQueued_;
    std::thread thread_;
    // The running thread's stop flag; a thread left behind keeps its own.
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    unsigned long generation_ = 0;  // of the running thread; a thread left behind has an older one
    mutable std::mutex mutex_;
    std::condition_variable wake_;  // the worker: a job came, or stop
    std::condition_variable idle_;  // the main thread: a job finished
    std::deque<Job> jobs_;
    std::deque<Completion> finished_;
    bool running_ = false;  // a job runs now
};

// Main thread: drains every worker made so far (the plugin's flight loop, once a frame).
void BackgroundJobs_DrainAll();
// True on the thread of a background worker, inside its jobs.
bool BackgroundJobs_OnWorkerThread();
// Main thread: stops every worker (plugin stop and disable).
void BackgroundJobs_StopAll();
