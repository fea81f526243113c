// Cost of the automated flight's robot user in a taxi frame: at Seattle-Tacoma, taxiing out
// along a 500-point taxi guide toward an uncleared runway crossing still far ahead, with the
// AutoFly log written as in developer mode. "tick_us" is the tick's CPU time per frame,
// averaged over the frames (its action checks every 1.2 s and its status line every second
// included; nothing is pressed); target 15 us.
#include <benchmark/benchmark.h>

#include "xpsim/Host.h"

#include "autofly/AutoFlyProvider.h"
#include "autofly/AutoFlyRobotUser.h"
#include "base/AutoFlyLog.h"
#include "base/DataRefs.h"
#include "base/DeveloperMode.h"
#include "base/Pilot.h"
#include "taxi/TaxiRoute.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

namespace file_AutoFlyRobotUserBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kLat = 47.44221, kLon = -122.30214;

double threadCpuUs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

void BM_AutoFlyRobotUserTaxiFrame(benchmark::State& state) {
    const std::string root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-afrobot";
    std::filesystem::create_directories(root);
    xpsim::Options o;
    o.simRoot = root;
    o.noRaster = true;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
    xpsim::placeAircraft(kLat, kLon, 180.0, 130.0, true);
    DataRefs_FindAttitude();
    DataRefs_FindRemaining(12000);
    developerDEBUG = true;
    AutoFly_SetLogEnabled(true);
    AutoFly_SetLogFile(root.c_str(), "bench.autopilot.log");
    AutoFlyRobotUser_ResetForTest();

    pilot& p = pilotObj;
    std::strcpy(p.RunwayDeparture.name, "16L");
    p.RunwayDeparture.lat = 47.4638f;
    p.RunwayDeparture.lon = -122.3081f;
    p.RunwayDeparture.heading = 180.0f;
    p.isFPFiled = p.isIFRCleared = p.isPBApproved = p.isEngStartApproved = p.isTaxiingApproved = 1;
    p.onGround = 1;
    p.lat = kLat;
    p.lon = kLon;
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
    x.routeIndex = -1;
    p.runwayCrossings.push_back(x);
    p.currentCrossingIndex = 0;

    double spentUs = 0.0;
    long frames = 0;
    for (auto _ : state) {
        xpsim::runFrame();
        const double t0 = threadCpuUs();
        AutoFlyProvider_Tick(nullptr);
        spentUs += threadCpuUs() - t0;
        ++frames;
    }
    state.counters["tick_us"] = spentUs / static_cast<double>(frames > 0 ? frames : 1);
    state.counters["target_us"] = 15.0;
    AutoFly_SetLogEnabled(false);
    AutoFly_SetLogFile(nullptr, nullptr);
    developerDEBUG = false;
    taxiGuide.clear();
    p.runwayCrossings.clear();
    xpsim::stop();
}
BENCHMARK(BM_AutoFlyRobotUserTaxiFrame)->Iterations(3000);

}  // namespace

}  // namespace file_AutoFlyRobotUserBench
