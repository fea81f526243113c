// Cost of the automated flight's target provider in a ground frame: at Seattle-Tacoma,
// taxiing out along a 500-point taxi guide toward an uncleared runway crossing still far
// ahead, through the every-frame flight loop in the simulated host. "frame_own_us" is the
// loop's time with the host's share in its dataref calls and probes taken off (target:
// 30 us, the integrator's step included).
#include <benchmark/benchmark.h>

#include "xpsim/Host.h"

#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyProvider.h"
#include "base/DataRefs.h"
#include "base/Pilot.h"
#include "taxi/TaxiRoute.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace file_AutoFlyProviderBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kLat = 47.44221, kLon = -122.30214;

void BM_AutoFlyProviderGroundFrame(benchmark::State& state) {
    const std::string root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-afprovider";
    std::filesystem::create_directories(root);
    xpsim::Options o;
    o.simRoot = root;
    o.noRaster = true;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
    xpsim::placeAircraft(kLat, kLon, 180.0, 130.0, true);
    DataRefs_FindAttitude();
    DataRefs_FindRemaining(12000);

    pilot& p = pilotObj;
    std::strcpy(p.RunwayDeparture.name, "16L");
    p.RunwayDeparture.lat = 47.4638f;
    p.RunwayDeparture.lon = -122.3081f;
    p.RunwayDeparture.heading = 180.0f;
    p.isFPFiled = p.isIFRCleared = p.isPBApproved = p.isEngStartApproved = p.isTaxiingApproved = 1;
    p.onGround = 1;
    p.lat = kLat;
    p.lon = kLon;
    p.aircraftMassKg = 70000.0f;
    p.AddToFlightPlan(47.0f, -122.0f, "SEA", 2, 0, 0, 0, 0, 0, 0);
    taxiGuide.clear();
    for (int i = 0; i < 500; ++i) {
        pilot::linePoint pt;
        pt.lat = kLat - i * 0.00005;
        pt.lon = kLon + (i % 2) * 0.00001;
        taxiGuide.push_back(pt);
    }
    pilot::runwayCrossing x;
    x.name = "16C";
    x.guideIndex = 450;
    p.runwayCrossings.push_back(x);
    p.currentCrossingIndex = 0;

    AutoFly_Init(AutoFlyProvider_Update, nullptr, nullptr, nullptr);
    AutoFly_Toggle();
    xpsim::runFrames(10);

    xpsim::setHostCallTiming(true);
    double ownMs = 0.0;
    long calls = 0;
    xpsim::setPluginCallObserver([&](const xpsim::PluginCallTiming& call, void*) {
        if (call.what.find("flight loop") == std::string::npos) return;
        ownMs += call.ownCpuMilliseconds;
        ++calls;
    });
    for (auto _ : state) xpsim::runFrame();
    xpsim::setPluginCallObserver(nullptr);
    xpsim::setHostCallTiming(false);
    state.counters["frame_own_us"] = 1000.0 * ownMs / static_cast<double>(std::max(calls, 1L));
    state.counters["target_us"] = 30.0;
    AutoFly_Shutdown();
    taxiGuide.clear();
    p.runwayCrossings.clear();
    xpsim::stop();
}
BENCHMARK(BM_AutoFlyProviderGroundFrame)->Iterations(3000);

}  // namespace

}  // namespace file_AutoFlyProviderBench
