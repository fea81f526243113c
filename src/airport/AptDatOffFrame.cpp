#include "airport/AptDatRead.h"

#include <utility>

#include "base/BackgroundJobs.h"

long long firstFrameReadBytes = kFirstFrameReadBytes;

namespace {
BackgroundWorker& readWorker() {
    static BackgroundWorker worker("airport read", 1);
    return worker;
}
std::function<void(const std::atomic<bool>&)> readHook;
}  // namespace

bool AptDat_ReadOffFrame(const std::string& ident, const std::string& path, long offset, float magVar,
                         std::function<void(std::shared_ptr<AptDatOffFrameRead>)> landed) {
    auto read = std::make_shared<AptDatOffFrameRead>();
    std::function<void(const std::atomic<bool>&)> hook = readHook;
    return readWorker().Submit([read, ident, path, offset, magVar, hook,
                                landed = std::move(landed)](const std::atomic<bool>& stop) -> BackgroundWorker::Completion {
        if (hook) hook(stop);
        if (stop) return nullptr;
        {
            LogCapture::Scope scope(read->log);
            // The plugin's stop ends the read where it is: the stop never waits it out.
            if (AptDat_ReadWithin(read->model, ident, path, offset, magVar, 0, &stop) == kAptDatReadStoppedAtLimit)
                return nullptr;
        }
        return [read, landed] { landed(read); };
    });
}

std::size_t AptDat_OffFrameReads() { return readWorker().Outstanding(); }

bool AptDat_WaitOffFrameReads(long limitMs) { return readWorker().WaitFinished(limitMs); }

void AptDat_SetOffFrameReadHook(std::function<void(const std::atomic<bool>&)> hook) { readHook = std::move(hook); }
