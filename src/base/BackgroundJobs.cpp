/*
 * Runs jobs on one thread per worker and hands their completions back to the main thread. Submit
 * queues a job and starts the thread if needed, run takes the jobs in order and stores each
 * completion in finished_, and Drain executes those on its caller's thread. The queues, running_
 * and generation_ are shared under mutex_; the generation number tells the current thread from one
 * that Stop gave up on.
 */
#include "base/BackgroundJobs.h"

#include "base/Log.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <system_error>

namespace {

constexpr const char* kTag = "BackgroundJobs";

// Every worker made so far, for the frame's drain and the plugin's stop. Main thread only
// (workers are made at load, which runs on it).
std::vector<BackgroundWorker*>& workers() {
    // Built on first use, because a worker in another source file may be constructed before this
    // file's globals. Being complete before that worker's constructor ends, the list is also
    // destroyed after a static worker.
    static std::vector<BackgroundWorker*> all;
    return all;
}

}  // namespace

void DeferredLog::Add(Level level, const char* tag, const char* format, ...) {
    char text[kLogFormatBufferSize] = "";
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    lines_.push_back({level, tag ? tag : "", text});
}

void DeferredLog::Flush() {
    for (const Line& l : lines_) {
        switch (l.level) {
            case Level::Error:
                PrintError(l.tag.c_str(), l.text.c_str());
                break;
            case Level::Info:
                PrintInfo(l.tag.c_str(), l.text.c_str());
                break;
            case Level::Debug:
                PrintDebug(l.tag.c_str(), l.text.c_str());
                break;
        }
    }
    lines_.clear();
}

BackgroundWorker::BackgroundWorker(const char* name, std::size_t maxQueued)
    : name_(name), maxQueued_(std::max<std::size_t>(1, maxQueued)) {
    workers().push_back(this);
}

BackgroundWorker::~BackgroundWorker() {
    Stop();
    auto& all = workers();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

bool BackgroundWorker::Submit(Job job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (jobs_.size() >= maxQueued_) {
            LogError(kTag, "%s: %zu jobs wait already; this one is dropped", name_, jobs_.size());
            return false;
        }
        if (!thread_.joinable()) {
            // Each thread gets its own flag: one left behind by Stop must keep seeing true, while
            // the new one starts with false. The new thread blocks on mutex_ until the job below
            // is queued.
            stop_ = std::make_shared<std::atomic<bool>>(false);
            const unsigned long generation = ++generation_;
            auto stop = stop_;
            try {
                thread_ = std::thread([this, generation, stop] { run(generation, stop); });
            } catch (const std::system_error& e) {
                LogError(kTag, "%s: no worker thread could be started (%s); the job is dropped", name_, e.what());
                return false;
            }
        }
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

namespace {
thread_local bool onWorkerThread = false;
}  // namespace

bool BackgroundJobs_OnWorkerThread() { return onWorkerThread; }

void BackgroundWorker::run(unsigned long generation, std::shared_ptr<std::atomic<bool>> stop) {
    onWorkerThread = true;
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return *stop || !jobs_.empty(); });
            if (*stop) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // Set under the same lock as the pop, so no waiter can find the queue empty and
            // nothing running while a job is on its way.
            running_ = true;
        }
        Completion done;
        std::string failure;
        try {
            done = job(*stop);
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "unknown exception";
        }
        if (!failure.empty()) {
            const char* name = name_;
            // An exception leaving the thread would end the process, so it becomes a completion
            // that logs on the main thread.
            done = [name, failure] { LogError(kTag, "%s: a job failed: %s", name, failure.c_str()); };
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // This also keeps an abandoned job from clearing running_, which may by now describe a
            // newer thread's job.
            if (generation != generation_) return;  // left behind by Stop: the result is dropped
            running_ = false;
            finished_.push_back(std::move(done));
        }
        idle_.notify_all();
    }
}

int BackgroundWorker::Drain() {
    std::deque<Completion> ready;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taking the whole batch out lets the completions run without the lock, so one of them may
        // call Submit, which locks mutex_ itself. Jobs that finish meanwhile wait for the next
        // Drain.
        ready.swap(finished_);
    }
    int ran = 0;
    for (Completion& done : ready) {
        ++ran;
        if (!done) continue;
        try {
            done();
        } catch (const std::exception& e) {
            LogError(kTag, "%s: a completion failed: %s", name_, e.what());
        } catch (...) {
            LogError(kTag, "%s: a completion failed", name_);
        }
    }
    return ran;
}

bool BackgroundWorker::WaitIdle(long limitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        Drain();
        std::unique_lock<std::mutex> lock(mutex_);
        if (jobs_.empty() && !running_ && finished_.empty()) return true;
        if (!finished_.empty()) continue;
        if (!idle_.wait_until(lock, until, [this] { return !finished_.empty(); })) return false;
    }
}

bool BackgroundWorker::WaitFinished(long limitMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return jobs_.empty() && !running_; });
}

std::size_t BackgroundWorker::Outstanding() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // With 2 jobs queued, 1 running and 1 finished this is 4. Drain empties finished_ first, so a
    // completion that asks does not count itself.
    return jobs_.size() + (running_ ? 1 : 0) + finished_.size();
}

void BackgroundWorker::Stop() {
    bool ended = true;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        *stop_ = true;
        jobs_.clear();
        wake_.notify_all();
        // The thread ends at once unless a job runs; that one gets a bounded wait.
        ended = idle_.wait_for(lock, std::chrono::milliseconds(kWorkerStopLimitMs), [this] { return !running_; });
        if (!ended) ++generation_;  // its result, when it comes, is dropped
    }
    if (thread_.joinable()) {
        if (ended) {
            // Joined after the lock is released: the thread must take mutex_ to leave its wait and
            // see the flag, so joining under the lock would deadlock.
            thread_.join();
        } else {
            LogError(kTag, "%s: a job did not stop within %ld ms; it is left to end on its own", name_,
                     kWorkerStopLimitMs);
            thread_.detach();
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    finished_.clear();
    running_ = false;
}

void BackgroundJobs_DrainAll() {
    // A completion may make no worker, so the list does not change under the loop.
    for (BackgroundWorker* w : workers()) w->Drain();
}

// Workers are stopped one after the other, so the waits add up: three with stuck jobs take about 3
// x 2000 ms = 6 s.
void BackgroundJobs_StopAll() {
    for (BackgroundWorker* w : workers()) w->Stop();
}
