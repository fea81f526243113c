// The automated flight's synthetic traffic context with 63 TCAS targets (target: 30 us an
// evaluation): read from the simulated host's TCAS arrays and scanned in full, none of them
// close enough to act on. Taxiing along a 500-point guide toward a runway crossing near
// ahead (taxi leader, then traffic on the crossed runway), or en route (airborne alert).
#include <benchmark/benchmark.h>

#include "xpsim/Host.h"
#include "xpsim/Scenario.h"

#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyProviderTraffic.h"
#include "base/AutoFlyLink.h"
#include "base/Pilot.h"
#include "taxi/TaxiRoute.h"
#include "traffic/LiveTraffic.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace file_AutoFlyProviderTrafficBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kLat = 48.17, kLon = 17.21;

void BM_AutoFlySyntheticTrafficWith63Targets(benchmark::State& state) {
    const bool air = state.range(0) != 0;
    const std::string root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-aftraffic";
    std::filesystem::create_directories(root);
    xpsim::Options o;
    o.simRoot = root;
    o.noRaster = true;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
    xpsim::setTerrainFlat(130.0);
    xpsim::placeAircraft(kLat, kLon, 0.0, air ? 1500.0 : 130.0, !air);

    // 63 targets round the aircraft, 300 m to 2 km away, all well clear of it.
    std::string script;
    for (int s = 1; s < 64; ++s) {
        const double bearing = s * 37.0 * 3.14159265358979323846 / 180.0;
        const double rangeM = 300.0 + 27.0 * s;
        const double lat = kLat + rangeM * std::cos(bearing) / 111120.0;
        const double lon = kLon + rangeM * std::sin(bearing) / (111120.0 * std::cos(kLat * 3.14159265358979 / 180.0));
        char line[160];
        // In the air within 1000 ft of the aircraft and flying away from it: each one's
        // closest approach is worked out, none lies ahead.
        std::snprintf(line, sizeof line, "traffic %d T%d %.7f %.7f %d %d 12%s\n", s, s, lat, lon, air ? 5200 : 0,
                      air ? (s * 37) % 360 : (s * 53) % 360, air ? "" : " ground");
        script += line;
    }
    xpsim::Scenario scenario;
    if (!xpsim::parseScenarioText(script, "bench.scn", &scenario, &error) || !xpsim::runScenario(scenario, &error)) {
        state.SkipWithError(error.c_str());
        xpsim::stop();
        return;
    }

    pilot& p = pilotObj;
    p.flightPhase = air ? FlightPhase::Enroute : FlightPhase::Departure;
    p.isPBApproved = p.isEngStartApproved = p.isTaxiingApproved = air ? 0 : 1;
    p.heading = 0.0f;
    p.speed = air ? 0.0f : 5.0f;
    taxiGuide.clear();
    for (int i = 0; i < 500; ++i) {
        pilot::linePoint pt;
        pt.lat = kLat + i * 0.00005;
        pt.lon = kLon + (i % 2) * 0.00001;
        taxiGuide.push_back(pt);
    }
    p.runwayCrossings.clear();
    pilot::runwayCrossing x;
    x.name = "31";
    x.guideIndex = 1;
    x.centerLat = static_cast<float>(kLat + 0.01);
    x.centerLon = static_cast<float>(kLon - 0.01);
    x.runwayHeading = 310.0f;
    p.runwayCrossings.push_back(x);
    p.currentCrossingIndex = 0;

    const bool savedSupport = gEnableTrafficProviderSupport;
    gEnableTrafficProviderSupport = true;
    TrafficReader_Reset();
    std::vector<LiveFlight> flights;
    TrafficReader_GetFlights(flights);
    if (flights.size() != 63) state.SkipWithError("not 63 targets");

    AutoFlyTarget t;
    t.presentLat = kLat;
    t.presentLon = kLon;
    t.presentAltFt = air ? 4921.0f : 426.0f;
    t.onGround = !air;
    for (auto _ : state) {
        AutoFlyProvider_ResetTrafficForTest();  // evaluate again, not only apply
        AutoFlyProvider_ApplySyntheticTraffic(&t, !air);
        benchmark::DoNotOptimize(t);
    }
    state.counters["target_us"] = 30.0;
    gEnableTrafficProviderSupport = savedSupport;
    TrafficReader_Reset();
    taxiGuide.clear();
    p.runwayCrossings.clear();
    p.currentCrossingIndex = -1;
    xpsim::stop();
}
BENCHMARK(BM_AutoFlySyntheticTrafficWith63Targets)->Arg(0)->Arg(1)->ArgName("air")->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace file_AutoFlyProviderTrafficBench
