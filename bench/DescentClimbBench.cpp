// Cost of one descent and climb tick on a 150-entry plan, without terrain probes (the
// terrain check off), past the top of descent: the top-of-descent model's walk of the plan,
// the descent rules down to the progressive descent's walk to the approach altitude (which
// holds high, so nothing is queued), then the climb controller's disarmed tick. Target:
// 20 us a tick. And the cost of one navigation run's share of a long route terrain scan
// (at most kDescentScanProbesPerRun probes).
#include <benchmark/benchmark.h>

#include "xpsim/Host.h"

#include "base/AircraftProfile.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "enroute/ClimbController.h"
#include "enroute/DescentController.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace file_DescentClimbBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr int kPlanEntries = 150;

void startHost(const char* name) {
    const std::string root = std::filesystem::temp_directory_path().string() + "/" + name;
    std::filesystem::create_directories(root);
    xpsim::Options o;
    o.simRoot = root;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
    xpsim::runSeconds(10.0);
}

void longPlan(pilot& f, float spacingDeg) {
    f.FlightPlan.clear();
    for (int i = 0; i < kPlanEntries; ++i)
        f.AddToFlightPlan(40.0f + spacingDeg * static_cast<float>(i), -100.0f, "FIX" + std::to_string(i),
                          i < 140 ? 2 : 3, 512, 0, 0, 0, 0, 0);
}

void BM_DescentAndClimbTickOn150EntryPlan(benchmark::State& state) {
    startHost("vorlane-bench-descent");
    checkGroundElevation = false;
    pilot& f = pilotObj;
    longPlan(f, 0.5f);
    f.actualFlightPlanIndex = 1;
    f.lat = 39.8;
    f.lon = -100.0;
    f.isFPFiled = 1;
    f.flightPhase = FlightPhase::Enroute;
    f.aircraftMassKg = 60000.0f;
    f.alt = 35000.0f;
    f.plannedFL = f.clearedFL = 350;
    f.speed = 230.0f;
    f.arrivalState = 2;
    f.todReached = 1;
    f.distanzaDestinazioneTotale = 4500;  // far: the progressive descent holds high
    f.lastDistanceToActWP = 12.0f;
    DescentController_Reset();
    for (auto _ : state) {
        f.todDistanceNm = DescentController_TopOfDescentNm(&f);  // the 2-s model, every tick here
        DescentController_Update(&f);
        ClimbController::Tick(&f);
        benchmark::DoNotOptimize(f.todDistanceNm);
    }
    const std::string reason = DescentController_LastDecisionReason();
    if (reason.rfind("Hold high", 0) != 0) state.SkipWithError(("unexpected decision: " + reason).c_str());
    xpsim::stop();
}
BENCHMARK(BM_DescentAndClimbTickOn150EntryPlan)->Unit(benchmark::kMicrosecond);

void BM_DescentTerrainScanOneRun(benchmark::State& state) {
    startHost("vorlane-bench-descent-scan");
    pilot& f = pilotObj;
    longPlan(f, 0.05f);
    f.actualFlightPlanIndex = 0;
    f.lat = 40.0;
    f.lon = -100.0;
    xpsim::placeAircraft(40.0, -100.0, 0.0, 9000.0, false);
    int probes = 0;
    for (auto _ : state) {
        if (!DescentTerrainScan_Running()) DescentTerrainScan_Start(&f, 0.1f);
        int highest = 0;
        DescentTerrainScan_Step(&highest, &probes);
        benchmark::DoNotOptimize(highest);
    }
    state.counters["probes"] = probes;
    xpsim::stop();
}
BENCHMARK(BM_DescentTerrainScanOneRun)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace file_DescentClimbBench
