// Cost of the automated flight's target provider in the air: cruising over the Alps toward a
// fix 10 nm ahead, cleared to a level, through the every-frame flight loop in the simulated
// host. "frame_own_us" is the loop's time on the frames without a terrain scan, with the
// host's share in its dataref calls and probes taken off (target: 20 us, the integrator's
// step included); "probes_per_scan" the terrain probes of one scan (at most 25) and
// "scans_per_second" how often it scans (at most once a second).
#include <benchmark/benchmark.h>

#include "xpsim/Host.h"

#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyProvider.h"
#include "base/DataRefs.h"
#include "base/Pilot.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace file_AutoFlyProviderAirBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kLat = 46.50, kLon = 8.00;

void BM_AutoFlyProviderAirFrame(benchmark::State& state) {
    const std::string root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-afair";
    std::filesystem::create_directories(root);
    xpsim::Options o;
    o.simRoot = root;
    o.noRaster = true;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
    xpsim::placeAircraft(kLat, kLon, 90.0, 12000.0 / 3.28084, false);
    DataRefs_FindAttitude();
    DataRefs_FindRemaining(12000);

    pilot& p = pilotObj;
    p.isFPFiled = p.isIFRCleared = p.clearedToTakeOff = 1;
    p.flightPhase = FlightPhase::Enroute;
    p.onGround = 0;
    p.lat = kLat;
    p.lon = kLon;
    p.alt = 12000.0f;
    p.agl = 12000.0f / 3.28084f;
    p.heading = 90.0f;
    p.speed = 130.0f;
    p.clearedFL = 120;
    p.aircraftMassKg = 70000.0f;
    p.AddToFlightPlan(static_cast<float>(kLat), static_cast<float>(kLon + 0.24), "ALPS", 2, 0, 0, 0, 0, 0, 0);
    p.actualFlightPlanIndex = 0;

    // The terrain the probes reach away from the aircraft: xpsim asks a height field at the
    // probed point and at four neighbours for the slope, five calls a probe.
    long farCalls = 0;
    xpsim::setTerrainHeightField([&](double lat, double lon) {
        if (AutoFlyProvider_DistanceNm(lat, lon, pilotObj.lat, pilotObj.lon) > 0.4f) ++farCalls;
        return 0.0;
    });

    AutoFly_Init(AutoFlyProvider_Update, nullptr, nullptr, nullptr);
    AutoFly_Toggle();
    xpsim::runFrames(10);

    xpsim::setHostCallTiming(true);
    double ownMs = 0.0;
    long calls = 0, scans = 0, maxProbes = 0;
    long farBefore = farCalls;
    xpsim::setPluginCallObserver([&](const xpsim::PluginCallTiming& call, void*) {
        if (call.what.find("flight loop") == std::string::npos) return;
        const long probes = (farCalls - farBefore) / 5;
        farBefore = farCalls;
        if (probes > 0) {
            ++scans;
            maxProbes = std::max(maxProbes, probes);
            return;
        }
        ownMs += call.ownCpuMilliseconds;
        ++calls;
    });
    const double start = xpsim::simTime();
    for (auto _ : state) {
        xpsim::runFrame();
        std::vector<double> v;
        if (xpsim::getDatarefValues("sim/flightmodel/position/latitude", &v, &error) && !v.empty()) pilotObj.lat = v[0];
        if (xpsim::getDatarefValues("sim/flightmodel/position/longitude", &v, &error) && !v.empty())
            pilotObj.lon = v[0];
    }
    const double seconds = xpsim::simTime() - start;
    xpsim::setPluginCallObserver(nullptr);
    xpsim::setHostCallTiming(false);
    state.counters["frame_own_us"] = 1000.0 * ownMs / static_cast<double>(std::max(calls, 1L));
    state.counters["target_us"] = 20.0;
    state.counters["probes_per_scan"] = static_cast<double>(maxProbes);
    state.counters["scans_per_second"] = seconds > 0.0 ? static_cast<double>(scans) / seconds : 0.0;
    AutoFly_Shutdown();
    p.FlightPlan.clear();
    xpsim::stop();
}
BENCHMARK(BM_AutoFlyProviderAirFrame)->Iterations(3000);

}  // namespace

}  // namespace file_AutoFlyProviderAirBench
