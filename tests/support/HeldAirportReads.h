// Holds the worker that reads airports off the frame before each read until let go, with a
// frame's share of an airport file lowered so that the sample's airports go to it. The hold
// ends at the worker's stop, as a long read would.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "airport/AptDatRead.h"
#include "xpsim/Host.h"

#include <gtest/gtest.h>

namespace testsupport {

class HeldAirportReads {
public:
    explicit HeldAirportReads(long long frameShareBytes = 4096) {
        AptDat_SetOffFrameReadHook([this](const std::atomic<bool>& stop) {
            std::unique_lock<std::mutex> lock(gate_);
            while (!open_ && !stop) opened_.wait_for(lock, std::chrono::milliseconds(1));
        });
        firstFrameReadBytes = frameShareBytes;
    }
    ~HeldAirportReads() {
        let(true);
        AptDat_WaitOffFrameReads(60000);
        AptDat_ForgetReadOrWait();  // no flow of the test runs again in the next one
        AptDat_SetOffFrameReadHook(nullptr);
        firstFrameReadBytes = kFirstFrameReadBytes;
    }
    HeldAirportReads(const HeldAirportReads&) = delete;
    HeldAirportReads& operator=(const HeldAirportReads&) = delete;
    void let(bool go) {
        std::lock_guard<std::mutex> lock(gate_);
        open_ = go;
        opened_.notify_all();
    }
    // Lets the held read go and runs the frame that takes its result; held again after.
    static void land(HeldAirportReads& reads) {
        reads.let(true);
        ASSERT_TRUE(AptDat_WaitOffFrameReads(60000));
        reads.let(false);
        xpsim::runFrame();
    }

private:
    std::mutex gate_;
    std::condition_variable opened_;
    bool open_ = false;
};

}  // namespace testsupport
