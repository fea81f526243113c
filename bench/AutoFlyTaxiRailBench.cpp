// Cost of the taxi rail: the projection of a position onto a 1,000-point taxi guide (target
// 20 us) and one frame's rail step along it, synchronisation and rail target included
// (target 30 us).
#include <benchmark/benchmark.h>

#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyTaxiRail.h"
#include "autofly/AutoFlyTaxiRailStep.h"
#include "base/Pilot.h"
#include "taxi/TaxiRoute.h"

namespace file_AutoFlyTaxiRailBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kLat = 47.44221, kLon = -122.30214;

void railGuide() {
    taxiGuide.clear();
    for (int i = 0; i < 1000; ++i) {
        pilot::linePoint pt;
        pt.lat = kLat - i * 0.00005;
        pt.lon = kLon + (i % 2) * 0.00001;
        taxiGuide.push_back(pt);
    }
}

void BM_AutoFlyTaxiGuideProjection(benchmark::State& state) {
    railGuide();
    AutoFlyGuideProjection r;
    double lat = kLat - 0.02;  // near the guide's middle
    for (auto _ : state) {
        AutoFlyProvider_ProjectOnTaxiGuide(&r, lat, kLon + 0.00002);
        benchmark::DoNotOptimize(r);
        lat += 1e-9;
    }
    state.counters["target_us"] = 20.0;
}
BENCHMARK(BM_AutoFlyTaxiGuideProjection)->Unit(benchmark::kMicrosecond);

void BM_AutoFlyTaxiRailStep(benchmark::State& state) {
    railGuide();
    AutoFlyRail_ResetTaxiState(false);
    pilotObj.speed = 7.0f;
    AutoFlyLifecycleGuidanceChoice choice;
    choice.mode = AutoFlyLifecycleGuidanceMode::TAXI_OUT;
    choice.targetPhase = 1;
    AutoFlyTarget t;
    for (auto _ : state) {
        t = AutoFlyTarget{};
        t.presentLat = kLat - 0.02;
        t.presentLon = kLon + 0.000005;
        t.presentHeading = 180.0f;
        t.onGround = true;
        benchmark::DoNotOptimize(AutoFlyProvider_TaxiRailStep(&t, choice, false));
    }
    state.counters["target_us"] = 30.0;
    taxiGuide.clear();
    AutoFlyRail_ResetTaxiState(false);
}
BENCHMARK(BM_AutoFlyTaxiRailStep)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace file_AutoFlyTaxiRailBench
