// Flight snapshots, in CPU time of the simulator's thread (targets: a save costs at most
// 15 ms in the frame of its click, a restore at most 40 ms in the frame it lands in, and no
// frame of the work on the file more than 20 ms, for any file under the 64 MB cap):
// - a save into a file of ten slots as full as the plugin writes them (500 plan entries and
//   their backup, 200 radio lines): the click's frame, then the worst of the frames its
//   file work takes, and how many;
// - the window opened on that file and on a file of 63 MB, and a save into the 63 MB file:
//   the worst frame and the frames taken;
// - the restore of a full slot at Seattle-Tacoma (the plugin started on the sample scenery):
//   the frame that applies it, beside the two airport reads it makes; with a scenery pack's
//   oversized departure, the worst frame of the restore beside that airport's whole read;
// - the first draw of a radio line of 200,000 characters;
// - the scrambler's throughput.
// Run: vorlane_bench --benchmark_filter=FlightState
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "../tests/support/HostilePack.h"
#include "XPLMPlugin.h"
#include "XPLMProcessing.h"
#include "airport/AptDatIndex.h"
#include "airport/AptDatRead.h"
#include "base/Pilot.h"
#include "radio/RadioLog.h"
#include "snapshots/FlightStateFile.h"
#include "snapshots/FlightStateJobs.h"
#include "snapshots/FlightStateManager.h"
#include "snapshots/FlightStateRestore.h"
#include "snapshots/FlightStateSave.h"
#include "xpsim/Host.h"

namespace file_FlightStateBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

PLUGIN_API int XPluginStart(char*, char*, char*);
PLUGIN_API void XPluginStop(void);

namespace {

namespace fs = std::filesystem;

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

void startHost() {
    static std::string root;
    if (root.empty()) {
        root = (fs::temp_directory_path() / "vorlane-bench-flightstate").string() + "/";
        fs::create_directories(root + "Resources/plugins/Vorlane");
    }
    xpsim::Options o;
    o.simRoot = root;
    o.noRaster = true;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
}

// The fullest flight the plugin saves: 500 plan entries and their backup, 200 radio lines.
void fillFullFlight() {
    pilot& p = pilotObj;
    p.depICAO = "KSEA";
    p.arrICAO = "KJFK";
    p.plannedFL = 36000;
    p.pianoDiVolo = "SUMMA4 SUMMA J70 MLP J36 BIL J82 ONL J94 OBH J10 DSM J60 IOW J584 BAE ROD J146 PSB";
    p.FlightPlan.clear();
    p.FlightPlanBackup.clear();
    for (int i = 0; i < 500; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "FIX%03d", i);
        p.AddToFlightPlan(47.0f - i * 0.01f, -122.0f + i * 0.1f, name, 1 + i / 170, 11, 360, 0, 0, 0, 0);
        p.AddToFlightPlanBackup(47.0f - i * 0.01f, -122.0f + i * 0.1f, name, 2, 11, 360, 0, 0, 0, 0);
    }
    outputDialogues.clear();
    for (int i = 0; i < static_cast<int>(kRadioLogMaxEntries); ++i) {
        DialogueEntry e{};
        e.r = e.g = e.b = 1.0f;
        e.prefLen = 9;
        e.text = "12:" + std::to_string(10 + i % 50) +
                 " ATC: N123AB, climb and maintain flight level 360, contact Seattle Center 125.1";
        outputDialogues.push_back(e);
    }
}

void writeTenFullSlots() {
    FlightStateSlots slots;
    const std::string text = FlightState_BuildSlotText("", std::time(nullptr));
    for (int n = 0; n < kFlightStateSlotCount; ++n) slots[n] = text;
    if (!FlightState_WriteSlots(slots)) std::abort();
}

// A file of 63 MB: ten slots of radio lines, each slot 6.3 MB.
void writeSixtyThreeMegabytes() {
    FlightStateSlots slots;
    std::string text = "[Meta]\nversion=1\ndepICAO=KSEA\nsummary=Large\n[RadioLog]\n";
    for (int i = 0; text.size() < 63u * 1024u * 1024u / 10u; ++i)
        text += "rl_" + std::to_string(i) + "_text=12:00 ATC: N123AB, climb and maintain flight level 360\n";
    for (int n = 0; n < kFlightStateSlotCount; ++n) slots[n] = text;
    if (!FlightState_WriteSlots(slots)) std::abort();
}

// The file work left, a frame at a time: the worst frame's CPU and the frames taken.
struct Frames {
    double worstMs = 0.0;
    int count = 0;
};
Frames runFileWorkToItsEnd() {
    Frames f;
    while (FlightState_FileWorkPending()) {
        xpsim::runFrame();  // a new frame: a new share
        const double t0 = cpuMs();
        FlightState_RunFileWork();
        f.worstMs = std::max(f.worstMs, cpuMs() - t0);
        ++f.count;
    }
    return f;
}

void BM_FlightStateSaveTenFullSlots(benchmark::State& state) {
    startHost();
    fillFullFlight();
    writeTenFullSlots();
    state.counters["file_MB"] = static_cast<double>(fs::file_size(FlightState_FilePath())) / 1048576.0;
    double clickWorst = 0.0, frameWorst = 0.0, frames = 0.0;
    for (auto _ : state) {
        xpsim::runFrame();
        const double t0 = cpuMs();
        FlightState_Save(3, "");
        clickWorst = std::max(clickWorst, cpuMs() - t0);
        const Frames rest = runFileWorkToItsEnd();
        frameWorst = std::max(frameWorst, rest.worstMs);
        frames = rest.count;
    }
    state.counters["click_frame_cpu_ms"] = clickWorst;
    state.counters["worst_later_frame_cpu_ms"] = frameWorst;
    state.counters["frames"] = frames;
    xpsim::stop();
}
BENCHMARK(BM_FlightStateSaveTenFullSlots)->Unit(benchmark::kMillisecond)->Iterations(10);

// The window's rows read from the file (the job the window queues when it opens), and a
// save into a file of 63 MB.
void BM_FlightStateLargeFiles(benchmark::State& state) {
    startHost();
    double tenWorst = 0.0, bigWorst = 0.0, saveWorst = 0.0, tenFrames = 0, bigFrames = 0, saveFrames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fillFullFlight();
        writeTenFullSlots();
        state.ResumeTiming();
        xpsim::runFrame();
        double t0 = cpuMs();
        FlightState_ReadRowsLater([](FlightStateJobResult&) {});
        const double opened = cpuMs() - t0;
        Frames f = runFileWorkToItsEnd();
        tenWorst = std::max({tenWorst, opened, f.worstMs});
        tenFrames = f.count + 1;

        state.PauseTiming();
        writeSixtyThreeMegabytes();
        state.ResumeTiming();
        xpsim::runFrame();
        t0 = cpuMs();
        FlightState_ReadRowsLater([](FlightStateJobResult&) {});
        const double first = cpuMs() - t0;
        f = runFileWorkToItsEnd();
        bigWorst = std::max({bigWorst, first, f.worstMs});
        bigFrames = f.count + 1;

        xpsim::runFrame();
        t0 = cpuMs();
        FlightState_Save(3, "");
        const double click = cpuMs() - t0;
        f = runFileWorkToItsEnd();
        saveWorst = std::max({saveWorst, click, f.worstMs});
        saveFrames = f.count + 1;
    }
    state.counters["ten_full_open_worst_frame_ms"] = tenWorst;
    state.counters["ten_full_open_frames"] = tenFrames;
    state.counters["63MB_open_worst_frame_ms"] = bigWorst;
    state.counters["63MB_open_frames"] = bigFrames;
    state.counters["63MB_save_worst_frame_ms"] = saveWorst;
    state.counters["63MB_save_frames"] = saveFrames;
    xpsim::stop();
}
BENCHMARK(BM_FlightStateLargeFiles)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_FlightStateScramble(benchmark::State& state) {
    const std::string text(static_cast<std::size_t>(state.range(0)), 'x');
    const FlightStateKey key = FlightState_DefaultKey();
    for (auto _ : state) benchmark::DoNotOptimize(FlightState_Scramble(text, key));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FlightStateScramble)->Arg(1 << 20);

// The plugin started on a copy of the sample scenery, the aircraft at Boeing Field, and a
// slot of the full flight saved at Seattle-Tacoma gate A1 bound for Portland.
void startPluginWithSlot() {
    const std::string root = (fs::temp_directory_path() / "vorlane-bench-restore").string();
    fs::remove_all(root);
    fs::copy(VORLANE_SAMPLE_SIM, root, fs::copy_options::recursive);
    std::ofstream(root + "/Resources/plugins/Vorlane/settings.ini") << "[General]\npluginAutostart=true\n";
    xpsim::Options o;
    o.simRoot = root;
    o.noRaster = true;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
    xpsim::placeAircraft(47.53788653, -122.30497779, 321.0, 6.0, true);
    char name[256], sig[256], desc[256];
    XPluginStart(name, sig, desc);
    xpsim::runFrames(3);
    fillFullFlight();
    pilotObj.arrICAO = "KPDX";
    pilotObj.lat = 47.44221033;
    pilotObj.lon = -122.30213657;
    pilotObj.alt = 433.0f;
    std::snprintf(pilotObj.departureRunway, sizeof pilotObj.departureRunway, "16C");
    std::snprintf(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "10R");
    FlightStateSlots slots;
    slots[0] = FlightState_BuildSlotText("", std::time(nullptr));
    if (!FlightState_WriteSlots(slots)) std::abort();
}

// The frame a restore lands in: its slot read, checked and applied.
void BM_FlightStateRestoreAtSeattle(benchmark::State& state) {
    startPluginWithSlot();
    // The session's first restore also loads the navigation data's fix cache for the
    // procedure search, once for the session: counted apart.
    double first = -1.0, worst = 0.0;
    for (auto _ : state) {
        FlightState_Restore(0);
        xpsim::runFrame();  // a new frame's share for the slot's read
        const double t0 = cpuMs();
        FlightState_ProcessPendingRestore();
        const double ms = cpuMs() - t0;
        if (first < 0.0)
            first = ms;
        else
            worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["first_frame_cpu_ms"] = first;
    state.counters["worst_later_frame_cpu_ms"] = worst;
    state.counters["plan"] = static_cast<double>(pilotObj.FlightPlan.size());
    state.counters["radio_lines"] = static_cast<double>(outputDialogues.size());
    XPluginStop();
    xpsim::stop();
}
BENCHMARK(BM_FlightStateRestoreAtSeattle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The two airport reads a restore makes, alone.
void BM_FlightStateRestoreAirportReads(benchmark::State& state) {
    startPluginWithSlot();
    const auto sea = IcaoMap.find("KSEA");
    const auto pdx = IcaoMap.find("KPDX");
    if (sea == IcaoMap.end() || pdx == IcaoMap.end()) std::abort();
    for (auto _ : state) {
        pilotObj.departureAirport.readAptDat("KSEA", sea->second.path, sea->second.offset, 0.0f);
        pilotObj.arrivalAirport.readAptDat("KPDX", pdx->second.path, pdx->second.offset, 0.0f);
    }
    XPluginStop();
    xpsim::stop();
}
BENCHMARK(BM_FlightStateRestoreAirportReads)->Unit(benchmark::kMillisecond)->Iterations(20);

// The restore of that slot with a scenery pack's Seattle-Tacoma as its departure (the
// sample's airport with a grid of side x side taxi route nodes): the frame that applied it
// once read the departure whole (the first figure, that read alone); now it reads a frame's
// share and hands the whole read to the worker (the second, the frame that applies the
// restore, in the simulator's thread's own CPU time; the session's first restore also loads
// the fix cache of the procedure search, so the figures are those of the second).
void BM_FlightStateRestore_HostilePack(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    startPluginWithSlot();
    const std::string pack = hostilepack::kseaGridAptDat(
        std::string(VORLANE_SAMPLE_SIM) + "/Global Scenery/Global Airports/Earth nav data/apt.dat", side, side);
    if (pack.empty()) {
        state.SkipWithError("no sample KSEA network");
        XPluginStop();
        xpsim::stop();
        return;
    }
    const std::string path = (fs::temp_directory_path() / "vorlane-bench-restore-pack.dat").string();
    std::ofstream(path) << pack;
    IcaoMap["KSEA"] = {path, 0};
    double wholeMs = 0.0, worstFrameMs = 0.0;  // the last run's
    std::size_t nodes = 0;
    bool offFrame = false;
    for (auto _ : state) {
        Parser whole;
        double t0 = cpuMs();
        whole.readAptDat("KSEA", path, 0, 0.0f);
        wholeMs = cpuMs() - t0;
        nodes = whole.puntiTaxi.size();

        pilotObj.depICAO.clear();
        FlightState_Restore(0);
        worstFrameMs = 0.0;
        // The slot's reads run on a worker: frames until the restore has been applied.
        for (int frame = 0; frame < 5000 && pilotObj.depICAO != "KSEA"; ++frame) {
            t0 = cpuMs();
            xpsim::runFrame();
            worstFrameMs = cpuMs() - t0;  // the last: the frame that applied it
            if (pilotObj.depICAO != "KSEA") std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        offFrame = pilotObj.depICAO == "KSEA" && pilotObj.departureAirport.puntiTaxi.empty();
        AptDat_WaitOffFrameReads(600000);
        xpsim::runFrames(3);
    }
    state.counters["whole_read_ms"] = wholeMs;
    state.counters["restore_frame_ms"] = worstFrameMs;
    std::printf(
        "the restore's departure KSEA + %d x %d grid pack (%zu nodes): %.1f ms CPU whole in the restore's frame "
        "before; now the frame that applies the restore %.1f ms (%s; the model landed later: %zu nodes) (limit: "
        "50 ms of CPU; the session's first restore also loads the fix cache, so the second run is reported)\n",
        side, side, nodes, wholeMs, worstFrameMs, offFrame ? "read off the frame" : "READ IN THE FRAME",
        pilotObj.departureAirport.puntiTaxi.size());
    std::remove(path.c_str());
    XPluginStop();
    xpsim::stop();
}
BENCHMARK(BM_FlightStateRestore_HostilePack)->Arg(100)->Arg(450)->Unit(benchmark::kMillisecond)->Iterations(2);

// The first draw of a radio line of 200,000 characters in the radio box (its layout is
// kept, so only the first draw pays).
void BM_FlightStateLongRadioLineFirstDraw(benchmark::State& state) {
    startPluginWithSlot();
    double worst = 0.0;
    for (auto _ : state) {
        DialogueEntry e{};
        e.text = "12:00 ATC: " + std::string(200000, 'W');
        e.prefLen = 10;
        e.r = e.g = e.b = 1.0f;
        e.timeAdded = XPLMGetElapsedTime();
        outputDialogues.assign(1, e);
        const double t0 = cpuMs();
        xpsim::runFrame();
        const double ms = cpuMs() - t0;
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["frame_cpu_ms"] = worst;
    XPluginStop();
    xpsim::stop();
}
BENCHMARK(BM_FlightStateLongRadioLineFirstDraw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

}  // namespace file_FlightStateBench
