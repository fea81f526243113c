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

// The read a flow waits for, as asked.
struct ReadAsked {
    AirportKey key;
    float magVar = 0.0f;
    ModelMark left;  // the target as it stood: a model put in its place since is not overwritten
};

struct ReadOrWait {
    bool pending = false;
    unsigned generation = 0;
    ReadAsked asked;  // the read pending, or the one the workers' stop dropped
    // The workers' stop (the plugin's disable) dropped the read pending, its flows still waiting.
    bool stopped = false;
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

// On the frame a read lands: the target takes the model, unless another was put in its
// place meanwhile (another airport's), and the flows waiting run again.
void landRead(const ReadAsked& asked, const FileStamp& stamp, Parser&& model) {
    Parser& target = *asked.key.into;
    const bool taken = sameMark(asked.left, markOf(target));
    if (taken) {
        target = std::move(model);
        readOrWait.held = true;
        readOrWait.heldKey = asked.key;
        readOrWait.heldStamp = stamp;
        readOrWait.heldMark = markOf(target);
    }
    auto waiting = std::move(readOrWait.waiting);
    readOrWait.waiting.clear();
    readOrWait.resuming = taken;  // else the flows ask again
    readOrWait.resumed = asked.key;
    for (auto& entry : waiting) entry.second();
    readOrWait.resuming = false;
}

// Hands the read to the worker; false when it took no job.
bool submitRead(const ReadAsked& asked) {
    const unsigned generation = readOrWait.generation;
    const FileStamp stamp = stampOf(asked.key.path);
    return AptDat_ReadOffFrame(asked.key.ident, asked.key.path, asked.key.offset, asked.magVar,
                               [generation, asked, stamp](std::shared_ptr<AptDatOffFrameRead> read) {
                                   if (generation != readOrWait.generation) return;  // dropped since
                                   readOrWait.pending = false;
                                   read->log.Replay();
                                   landRead(asked, stamp, std::move(read->model));
                               });
}

}  // namespace

bool AptDat_ReadOrWait(Parser& into, const std::string& ident, const std::string& path, long offset, float magVar,
                       const std::string& flow, std::function<void()> resume) {
    if (readOrWait.resuming && readOrWait.resumed.is(into, ident, path, offset)) return true;
    // An oversized airport read so into this model, its file unchanged, is not read again
    // (a flow asking each frame of a model the read left without runways).
    if (AptDat_HoldsOversizedRead(into, ident, path, offset)) return true;
    if (readOrWait.stopped) AptDat_ReadOrWaitRestart();  // asked before the enable restarted it
    if (readOrWait.pending) {
        addWaiting(flow, std::move(resume));
        return false;
    }
    Parser model;
    if (AptDat_ReadWithin(model, ident, path, offset, magVar, firstFrameReadBytes) != kAptDatReadStoppedAtLimit) {
        into = std::move(model);
        return true;
    }
    readOrWait.asked = ReadAsked{AirportKey{&into, ident, path, offset}, magVar, markOf(into)};
    readOrWait.pending = submitRead(readOrWait.asked);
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

void AptDat_MoveRead(Parser& from, Parser& to) {
    const bool held = readOrWait.held && readOrWait.heldKey.into == &from && sameMark(readOrWait.heldMark, markOf(from));
    to = std::move(from);
    from = Parser();
    if (!held) return;
    readOrWait.heldKey.into = &to;
    readOrWait.heldMark = markOf(to);
}

bool AptDat_ReadOrWaitPending() { return readOrWait.pending; }

void AptDat_ForgetReadOrWait() {
    ++readOrWait.generation;
    readOrWait.pending = false;
    readOrWait.stopped = false;
    readOrWait.waiting.clear();
    readOrWait.held = false;
}

void AptDat_ReadOrWaitStopped() {
    if (!readOrWait.pending) return;
    ++readOrWait.generation;  // a result the stop let through lands nowhere
    readOrWait.pending = false;
    readOrWait.stopped = true;
}

void AptDat_ReadOrWaitRestart() {
    if (!readOrWait.stopped) return;
    readOrWait.stopped = false;
    const ReadAsked asked = readOrWait.asked;
    readOrWait.pending = submitRead(asked);
    if (readOrWait.pending) return;
    // No worker: read in place, as a first ask would.
    Parser model;
    model.readAptDat(asked.key.ident, asked.key.path, asked.key.offset, asked.magVar);
    landRead(asked, FileStamp{}, std::move(model));
}
