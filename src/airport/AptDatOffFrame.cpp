#include "airport/AptDatRead.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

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

namespace {

// The file as it stood when its airport was read: a later change to it is another read.
struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time{};
    bool known = false;
    bool operator==(const FileStamp& o) const { return known && o.known && size == o.size && time == o.time; }
};
FileStamp stampOf(const std::string& path) {
    FileStamp stamp;
    std::error_code error;
    stamp.size = std::filesystem::file_size(path, error);
    if (error) return stamp;
    stamp.time = std::filesystem::last_write_time(path, error);
    stamp.known = !error;
    return stamp;
}

// What a model taken from an off-frame read looks like, to tell it from one put in its
// place since (a move or a read gives other storage).
struct ModelMark {
    const Parser* model = nullptr;
    const void* nodes = nullptr;
    std::size_t nodeCount = 0, runwayCount = 0, parkingCount = 0;
};
ModelMark markOf(const Parser& model) {
    return {&model, model.puntiTaxi.data(), model.puntiTaxi.size(), model.runways.size(), model.parkings.size()};
}
bool sameMark(const ModelMark& a, const ModelMark& b) {
    return a.model == b.model && a.nodes == b.nodes && a.nodeCount == b.nodeCount && a.runwayCount == b.runwayCount &&
           a.parkingCount == b.parkingCount;
}

struct AirportKey {
    Parser* into = nullptr;
    std::string ident, path;
    long offset = 0;
    bool is(const Parser& model, const std::string& i, const std::string& p, long o) const {
        return into == &model && ident == i && path == p && offset == o;
    }
};

struct ReadOrWait {
    bool pending = false;
    unsigned generation = 0;
    std::vector<std::pair<std::string, std::function<void()>>> waiting;
    // While the flows waiting for a read run again: the read they asked for, now in its model.
    bool resuming = false;
    AirportKey resumed;
    // The last model taken from an off-frame read.
    bool held = false;
    AirportKey heldKey;
    FileStamp heldStamp;
    ModelMark heldMark;
};
ReadOrWait readOrWait;

void addWaiting(const std::string& flow, std::function<void()> resume) {
    if (!resume) return;
    for (auto& entry : readOrWait.waiting)
        if (entry.first == flow) {
            entry.second = std::move(resume);
            return;
        }
    readOrWait.waiting.emplace_back(flow, std::move(resume));
}

}  // namespace

bool AptDat_ReadOrWait(Parser& into, const std::string& ident, const std::string& path, long offset, float magVar,
                       const std::string& flow, std::function<void()> resume) {
    if (readOrWait.resuming && readOrWait.resumed.is(into, ident, path, offset)) return true;
    // An oversized airport read so into this model, its file unchanged, is not read again
    // (a flow asking each frame of a model the read left without runways).
    if (AptDat_HoldsOversizedRead(into, ident, path, offset)) return true;
    if (readOrWait.pending) {
        addWaiting(flow, std::move(resume));
        return false;
    }
    Parser model;
    if (AptDat_ReadWithin(model, ident, path, offset, magVar, firstFrameReadBytes) != kAptDatReadStoppedAtLimit) {
        into = std::move(model);
        return true;
    }
    const unsigned generation = readOrWait.generation;
    AirportKey key{&into, ident, path, offset};
    const FileStamp stamp = stampOf(path);
    const ModelMark left = markOf(into);
    readOrWait.pending = AptDat_ReadOffFrame(
        ident, path, offset, magVar, [generation, key, stamp, left](std::shared_ptr<AptDatOffFrameRead> read) {
            if (generation != readOrWait.generation) return;  // dropped since
            readOrWait.pending = false;
            read->log.Replay();
            Parser& target = *key.into;
            // A model put in its place meanwhile (another airport's) is not overwritten: the
            // flows waiting ask again.
            const bool taken = sameMark(left, markOf(target));
            if (taken) {
                target = std::move(read->model);
                readOrWait.held = true;
                readOrWait.heldKey = key;
                readOrWait.heldStamp = stamp;
                readOrWait.heldMark = markOf(target);
            }
            auto waiting = std::move(readOrWait.waiting);
            readOrWait.waiting.clear();
            readOrWait.resuming = taken;
            readOrWait.resumed = key;
            for (auto& entry : waiting) entry.second();
            readOrWait.resuming = false;
        });
    if (!readOrWait.pending) {
        into.readAptDat(ident, path, offset, magVar);
        return true;
    }
    addWaiting(flow, std::move(resume));
    char text[160];
    std::snprintf(text, sizeof text, "airport %s is larger than %lld bytes: read off the frame", ident.c_str(),
                  firstFrameReadBytes);
    PrintInfoLoca2("readAptDat", text);
    return false;
}

bool AptDat_HoldsOversizedRead(const Parser& into, const std::string& ident, const std::string& path, long offset) {
    return readOrWait.held && readOrWait.heldKey.is(into, ident, path, offset) &&
           sameMark(readOrWait.heldMark, markOf(into)) && readOrWait.heldStamp == stampOf(path);
}

bool AptDat_ReadOrWaitPending() { return readOrWait.pending; }

void AptDat_ForgetReadOrWait() {
    ++readOrWait.generation;
    readOrWait.pending = false;
    readOrWait.waiting.clear();
    readOrWait.held = false;
}
