// An airport read from apt.dat within a limit: a frame that loads an airport (the first
// frame's set-up, the filing's departure and arrival) reads it so, and hands a scenery
// pack's oversized one whole to the worker that reads airports off the frame instead
// (plugin/FirstFrame.cpp, windows/FlightPlanFiling.cpp).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/AirportModel.h"
#include "base/Log.h"

// Parser::readAptDat's value when the read stopped at its limit.
constexpr int kAptDatReadStoppedAtLimit = -1;

// Reads the airport into model as Parser::readAptDat does, but stops once it has gone
// through maxBytes of the file without reaching the airport's end (a rewind to an alias's
// header counts nothing): then kAptDatReadStoppedAtLimit, and the model is a part read,
// which the caller throws away. Otherwise readAptDat's value. maxBytes 0: no limit. stop
// (when given): the read stops in the same way as soon as it turns true (a worker's stop).
int AptDat_ReadWithin(Parser& model, const std::string& ident, const std::string& path, long offset, float magVar,
                      long long maxBytes, const std::atomic<bool>* stop = nullptr);

// The share of an airport's file a frame reads (AptDat_ReadWithin's maxBytes): the largest
// real airports hold some 600 KB; firstFrameReadBytes is kFirstFrameReadBytes (tests lower it).
constexpr long long kFirstFrameReadBytes = 768LL << 10;
extern long long firstFrameReadBytes;

// An airport read whole off the frame, with the log lines its read wrote (replayed by the
// frame that takes it).
struct AptDatOffFrameRead {
    Parser model;
    LogCapture log;
};
// Hands the whole read of the airport to the worker that reads airports off the frame (one
// read at a time, which the plugin's stop ends where it is); landed runs on the frame that
// drains its result, never for a read the stop ended. False when the worker took no job.
bool AptDat_ReadOffFrame(const std::string& ident, const std::string& path, long offset, float magVar,
                         std::function<void(std::shared_ptr<AptDatOffFrameRead>)> landed);
// Reads handed over whose results have not landed yet.
std::size_t AptDat_OffFrameReads();
// For tests and tools: waits until the worker has finished its reads (their results land at
// the next drain) or limitMs have passed; true when it has.
bool AptDat_WaitOffFrameReads(long limitMs);
// For tests: called on the worker before each read, with the worker's stop flag.
void AptDat_SetOffFrameReadHook(std::function<void(const std::atomic<bool>&)> hook);

// For a flow that needs an airport's model in its frame (the arrival's set-up, the parking
// assignment, the runway dialogs): reads the airport into `into` as readAptDat does and is
// true, when the airport fits a frame's share of its file. A larger one (a scenery pack's
// oversized network) is read whole off the frame, and false is returned: `into` keeps what
// it held, and on the frame the read lands it takes the model and `resume` runs, the flow
// going on from there (that run's own call is true at once). Asked again meanwhile, by any
// flow, it waits for the same read; a flow named again is resumed once. `into` must outlive
// the read (a global model). When the worker takes no job the airport is read in place.
// A model read so before and still held, of a file unchanged since, is kept (true at once).
bool AptDat_ReadOrWait(Parser& into, const std::string& ident, const std::string& path, long offset, float magVar,
                       const std::string& flow, std::function<void()> resume);
// Whether the airport was read off the frame into `into` by the last AptDat_ReadOrWait that
// waited for it, `into` still holds that model, and the file is the same (size and time) as
// then: a flow that reads the airport again may keep it instead of reading it again whole.
bool AptDat_HoldsOversizedRead(const Parser& into, const std::string& ident, const std::string& path, long offset);
// Moves a model into another (a flow that reads into a model of its own and then keeps it
// elsewhere), what AptDat_HoldsOversizedRead tells of it going with it; `from` is left empty.
void AptDat_MoveRead(Parser& from, Parser& to);
// Whether an AptDat_ReadOrWait is waiting for its read.
bool AptDat_ReadOrWaitPending();
// Drops the read waited for (its model and the flows to resume) and what was held: a reset.
void AptDat_ForgetReadOrWait();
// After the workers' stop (the plugin's disable), which dropped the read waited for with its
// result: the flows still wait, and AptDat_ReadOrWaitRestart (the plugin's enable) hands the
// same read over again, so they run on the frame it lands.
void AptDat_ReadOrWaitStopped();
void AptDat_ReadOrWaitRestart();
