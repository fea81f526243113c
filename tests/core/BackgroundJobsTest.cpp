// The worker thread of base/BackgroundJobs.h under the simulated host (which fails the run
// on an SDK call from any thread but the main one): jobs run off the main thread, their
// completions on the thread that drains, in the order handed over; a full queue refuses;
// a stop abandons the running job and joins; failures are logged, never thrown.
#include "HostFixture.h"

#include "base/BackgroundJobs.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace file_BackgroundJobsTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr long kHangGuardMs = 60000;

// A gate a job waits at until the test opens it (or the worker is asked to stop).
class Gate {
public:
    void open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }
    // True when opened, false when stop came first.
    bool pass(const std::atomic<bool>& stop) {
        std::unique_lock<std::mutex> lock(mutex_);
        reached_ = true;
        cv_.notify_all();
        while (!open_ && !stop) cv_.wait_for(lock, std::chrono::milliseconds(5));
        return open_;
    }
    void waitReached() {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return reached_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
    bool reached_ = false;
};

class BackgroundJobsTest : public HostTest {};

TEST_F(BackgroundJobsTest, JobsRunOffTheMainThreadAndCompletionsOnItInTheOrderHandedOver) {
    BackgroundWorker worker("order", 16);
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<int> completed;
    std::vector<bool> jobOnMain, completionOnMain;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(worker.Submit([&, i](const std::atomic<bool>&) {
            const bool onMain = std::this_thread::get_id() == mainThread;
            return BackgroundWorker::Completion([&, i, onMain] {
                completed.push_back(i);
                jobOnMain.push_back(onMain);
                completionOnMain.push_back(std::this_thread::get_id() == mainThread);
            });
        }));
    }
    EXPECT_TRUE(completed.empty()) << "nothing runs on the main thread before it drains";
    ASSERT_TRUE(worker.WaitIdle(kHangGuardMs));
    EXPECT_EQ(completed, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(jobOnMain, std::vector<bool>(10, false));
    EXPECT_EQ(completionOnMain, std::vector<bool>(10, true));
    EXPECT_EQ(worker.Outstanding(), 0u);

    // A completion may hand over the next job; waiting covers it too.
    int chained = 0;
    ASSERT_TRUE(worker.Submit([&](const std::atomic<bool>&) {
        return BackgroundWorker::Completion([&] {
            ++chained;
            worker.Submit([&](const std::atomic<bool>&) { return BackgroundWorker::Completion([&] { ++chained; }); });
        });
    }));
    ASSERT_TRUE(worker.WaitIdle(kHangGuardMs));
    EXPECT_EQ(chained, 2);
}

TEST_F(BackgroundJobsTest, AFullQueueRefusesTheJobWithALogLine) {
    BackgroundWorker worker("small", 2);
    Gate gate;
    int ran = 0;
    auto counted = [&ran](const std::atomic<bool>&) { return BackgroundWorker::Completion([&ran] { ++ran; }); };
    ASSERT_TRUE(worker.Submit([&](const std::atomic<bool>& stop) {
        gate.pass(stop);
        return BackgroundWorker::Completion([&ran] { ++ran; });
    }));
    gate.waitReached();  // the first job runs: two more may wait
    EXPECT_TRUE(worker.Submit(counted));
    EXPECT_TRUE(worker.Submit(counted));
    EXPECT_FALSE(worker.Submit(counted));
    EXPECT_TRUE(logHas("small: 2 jobs wait already; this one is dropped"));
    EXPECT_EQ(worker.Outstanding(), 3u);
    gate.open();
    ASSERT_TRUE(worker.WaitIdle(kHangGuardMs));
    EXPECT_EQ(ran, 3);
}

TEST_F(BackgroundJobsTest, StopAbandonsTheRunningJobDropsTheRestAndALaterJobStartsAFreshThread) {
    BackgroundWorker worker("stopping", 4);
    Gate gate;
    std::atomic<bool> sawStop{false};
    int completions = 0;
    ASSERT_TRUE(worker.Submit([&](const std::atomic<bool>& stop) {
        sawStop = !gate.pass(stop);
        return BackgroundWorker::Completion([&] { ++completions; });
    }));
    ASSERT_TRUE(
        worker.Submit([&](const std::atomic<bool>&) { return BackgroundWorker::Completion([&] { ++completions; }); }));
    gate.waitReached();
    worker.Stop();  // returns only once the thread is joined
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(worker.Drain(), 0);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(worker.Outstanding(), 0u);

    ASSERT_TRUE(worker.Submit([&](const std::atomic<bool>& stop) {
        const bool stopped = stop;
        return BackgroundWorker::Completion([&, stopped] { completions += stopped ? 100 : 1; });
    }));
    ASSERT_TRUE(worker.WaitIdle(kHangGuardMs));
    EXPECT_EQ(completions, 1) << "the new thread starts with the stop flag down";
}

// A job blocked where it never looks at the stop flag (a read of a FIFO, say): the stop
// waits a bounded time, leaves the job behind with a log line, and the worker takes new
// jobs on a fresh thread; the abandoned job's completion, when it comes, never runs.
TEST_F(BackgroundJobsTest, StopDoesNotWaitForEverOnAJobThatIgnoresIt) {
    // Never destroyed: the abandoned thread still touches the worker when its job ends.
    static BackgroundWorker* worker = new BackgroundWorker("left behind", 2);
    auto gate = std::make_shared<Gate>();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    int completions = 0;
    const std::atomic<bool> never{false};
    ASSERT_TRUE(worker->Submit([gate, ended, &never, &completions](const std::atomic<bool>&) {
        gate->pass(never);
        *ended = true;
        return BackgroundWorker::Completion([&completions] { completions += 100; });
    }));
    gate->waitReached();
    worker->Stop();
    EXPECT_FALSE(*ended) << "Stop waited for the job to end";
    EXPECT_TRUE(logHas("left behind: a job did not stop within"));

    ASSERT_TRUE(worker->Submit(
        [&](const std::atomic<bool>&) { return BackgroundWorker::Completion([&completions] { ++completions; }); }));
    ASSERT_TRUE(worker->WaitIdle(kHangGuardMs));
    gate->open();
    while (!*ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    worker->Stop();
    worker->Drain();
    EXPECT_EQ(completions, 1);
}

TEST_F(BackgroundJobsTest, FailuresOnEitherSideAreLoggedAndTheWorkerGoesOn) {
    BackgroundWorker worker("failing", 4);
    int after = 0;
    worker.Submit([](const std::atomic<bool>&) -> BackgroundWorker::Completion { throw std::runtime_error("boom"); });
    worker.Submit([](const std::atomic<bool>&) {
        return BackgroundWorker::Completion([] { throw std::runtime_error("bang"); });
    });
    worker.Submit([&](const std::atomic<bool>&) { return BackgroundWorker::Completion([&] { ++after; }); });
    worker.Submit([](const std::atomic<bool>&) { return BackgroundWorker::Completion(); });  // nothing to do
    ASSERT_TRUE(worker.WaitIdle(kHangGuardMs));
    EXPECT_TRUE(logHas("failing: a job failed: boom"));
    EXPECT_TRUE(logHas("failing: a completion failed: bang"));
    EXPECT_EQ(after, 1);
}

TEST_F(BackgroundJobsTest, DeferredLogLinesAreWrittenInOrderWhenFlushedOnTheMainThread) {
    BackgroundWorker worker("logging", 4);
    ASSERT_TRUE(worker.Submit([](const std::atomic<bool>&) {
        auto log = std::make_shared<DeferredLog>();
        log->Add(DeferredLog::Level::Error, "Worker", "first %d", 1);
        log->Add(DeferredLog::Level::Error, "Worker", "second %s", "line");
        return BackgroundWorker::Completion([log] { log->Flush(); });
    }));
    // Written neither on the worker nor before the drain.
    for (int i = 0; i < 3; ++i) xpsim::runFrame();
    EXPECT_FALSE(logHas("first 1"));
    ASSERT_TRUE(worker.WaitIdle(kHangGuardMs));
    int first = -1, second = -1;
    const auto& lines = xpsim::logLines();
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        if (lines[i].find("---- Worker ----: first 1") != std::string::npos) first = i;
        if (lines[i].find("---- Worker ----: second line") != std::string::npos) second = i;
    }
    ASSERT_GE(first, 0);
    EXPECT_GT(second, first);
}

}  // namespace

}  // namespace file_BackgroundJobsTest
