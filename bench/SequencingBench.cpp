// Cost of one run of the waypoint sequencing on a 150-entry plan, en route between two of
// its fixes: the distances, the passing rules, the remaining route and the hand-off and
// speed checks. What it would start elsewhere is replaced by empty calls, and the FMS is
// not written, so no simulator call but the clock is measured.
#include <benchmark/benchmark.h>

#include "xpsim/Host.h"

#include "base/Pilot.h"
#include "base/Settings.h"
#include "enroute/WaypointSequencing.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace file_SequencingBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr int kPlanEntries = 150;

void BM_SequencingRunOn150EntryPlan(benchmark::State& state) {
    const std::string root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-sequencing";
    std::filesystem::create_directories(root);
    xpsim::Options o;
    o.simRoot = root;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
    xpsim::runSeconds(100.0);

    WaypointSequencing_Reset();
    WaypointSequencingCalls& c = WaypointSequencing_Calls();
    c.postStatus = [](const char*, int) {};
    c.notifyFixPassed = [](const char*) {};
    c.setCountdown = [](const char*, int) {};
    c.clearCountdown = []() {};
    c.headingUpdate = [](pilot*) {};
    c.headingDebugOSD = [](pilot*) {};
    enableFmcProgramming = false;

    pilot& f = pilotObj;
    f.FlightPlan.clear();
    for (int i = 0; i < kPlanEntries; ++i)
        f.AddToFlightPlan(40.0f + 0.5f * static_cast<float>(i), -100.0f, "FIX" + std::to_string(i), 2, 512, 350, 0, 0,
                          0, 0);
    f.actualFlightPlanIndex = 75;
    f.lat = 40.0 + 0.5 * 75 - 0.3;  // 18 nm short of the active fix, flying to it
    f.lon = -100.0;
    f.heading = 0.0f;
    f.onGround = 0;
    f.flightPhase = FlightPhase::Enroute;
    f.clearedToTakeOff = 1;
    f.speed = 230.0f;
    f.alt = 35000.0f;
    f.distanzaDestinazioneLinear = 2000.0f;
    f.arrivalState = 2;
    for (auto _ : state) {
        NaviCheck_SequenceWaypoints(&f);
        benchmark::DoNotOptimize(f.distanzaDestinazioneTotale);
    }
    if (f.actualFlightPlanIndex != 75) state.SkipWithError("the active fix changed");
    WaypointSequencing_DefaultCalls();
    xpsim::stop();
}
BENCHMARK(BM_SequencingRunOn150EntryPlan)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace file_SequencingBench
