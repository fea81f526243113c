// The developer taxi windows' timings, under the simulated host without rasterisation (the
// windows' own work with their GL and text calls, no pixel drawn):
//   - one frame of the traffic taxi map at Seattle-Tacoma with 20 taxiing aircraft in the
//     TCAS arrays, each with a predicted path to its nearest hold-short point (target 5 ms);
//     the counter "searches" gives the route searches a frame makes;
//   - one recomputation of the taxi network visualizer for a Seattle-Tacoma runway (within
//     the taxi route's own figure, 30 ms at the largest networks);
//   - one frame of the visualizer over the LEBL fallback network (target 3 ms), cut from the
//     shared real data beside the repository; skipped without it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/support/RealTaxiAirports.h"
#include "autofly/CrossingDebug.h"
#include "autofly/TaxiVizDebug.h"
#include "base/AirportModel.h"
#include "base/AutoFlyLink.h"
#include "base/Pilot.h"
#include "taxi/TaxiRoute.h"
#include "traffic/LiveTraffic.h"
#include "xpsim/Host.h"

namespace file_DevTaxiWindowsBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kSourceDir = std::string(VORLANE_SAMPLE_SIM) + "/../..";

void startHost() {
    static std::string root;
    if (root.empty()) {
        root = (std::filesystem::temp_directory_path() / "vorlane-bench-dev-taxi").string();
        std::filesystem::create_directories(root);
    }
    xpsim::Options o;
    o.simRoot = root;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
}

long headerOffset(const std::string& path, const std::string& ident) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    char line[4096];
    long offset = std::ftell(f), found = -1;
    while (std::fgets(line, sizeof line, f)) {
        char code[8] = {}, id[64] = {};
        if (std::sscanf(line, "%7s %*s %*s %*s %63s", code, id) == 2 && std::string(code) == "1" && ident == id) {
            found = offset;
            break;
        }
        offset = std::ftell(f);
    }
    std::fclose(f);
    return found;
}

bool readSeattle(Parser* airport) {
    const std::string path = std::string(VORLANE_SAMPLE_SIM) + "/Global Scenery/Global Airports/Earth nav data/apt.dat";
    const long offset = headerOffset(path, "KSEA");
    return offset >= 0 && airport->readAptDat("KSEA", path, offset, 0.0f) == 1;
}

void setValues(const char* name, const std::vector<double>& values) {
    std::string error;
    xpsim::setDatarefValues(name, values, &error);
}

// Twenty aircraft taxiing at 8 m/s, each on a parking spread over the airport, on flat
// terrain at their elevation so the reader takes them as on the ground.
void publishTaxiingTraffic(const Parser& airport) {
    std::vector<double> ids(64, 0), bytes(512, 0), lat(64, 0), lon(64, 0), ele(64, 0), psi(64, 0), vs(64, 0), v(64, 0);
    const std::size_t step = std::max<std::size_t>(1, airport.parkings.size() / 20);
    for (int k = 1; k <= 20; ++k) {
        const auto& p = airport.parkings[(static_cast<std::size_t>(k) * step) % airport.parkings.size()];
        const auto s = static_cast<std::size_t>(k);
        ids[s] = 0xB00000 + k;
        const std::string id = "TAX" + std::to_string(k);
        for (std::size_t i = 0; i < id.size(); ++i) bytes[s * 8 + i] = static_cast<unsigned char>(id[i]);
        lat[s] = p.lat, lon[s] = p.lon, ele[s] = 120.0, psi[s] = p.heading, v[s] = 8.0;
    }
    setValues("sim/cockpit2/tcas/targets/modeS_id", ids);
    setValues("sim/cockpit2/tcas/targets/flight_id", bytes);
    setValues("sim/cockpit2/tcas/targets/position/lat", lat);
    setValues("sim/cockpit2/tcas/targets/position/lon", lon);
    setValues("sim/cockpit2/tcas/targets/position/ele", ele);
    setValues("sim/cockpit2/tcas/targets/position/psi", psi);
    setValues("sim/cockpit2/tcas/targets/position/vertical_speed", vs);
    setValues("sim/cockpit2/tcas/targets/position/V_msc", v);
}

void TrafficTaxiMapFrame(benchmark::State& state) {
    startHost();
    gEnableTrafficProviderSupport = true;
    TrafficReader_Reset();
    xpsim::setTerrainFlat(120.0);
    pilotObj.departureAirport = Parser();
    if (!readSeattle(&pilotObj.departureAirport) || pilotObj.departureAirport.parkings.empty()) {
        state.SkipWithError("KSEA not available");
        xpsim::stop();
        return;
    }
    const auto& a1 = pilotObj.departureAirport.parkings.front();
    pilotObj.lat = a1.lat;
    pilotObj.lon = a1.lon;
    xpsim::placeAircraft(a1.lat, a1.lon, a1.heading, 120.0, true);
    publishTaxiingTraffic(pilotObj.departureAirport);
    CrossingDebug_ResetForTests();
    CrossingDebug_Toggle();
    xpsim::runFrame();
    xpsim::setNoRaster(true);
    for (auto _ : state) xpsim::runFrame();
    xpsim::setNoRaster(false);
    state.counters["searches"] = CrossingDebug_LastRouteSearches();
    state.counters["ways"] = static_cast<double>(CrossingDebug_LastTrafficWays().size());
    CrossingDebug_ResetForTests();
    gEnableTrafficProviderSupport = false;
    TrafficReader_Reset();
    pilotObj.departureAirport = Parser();
    xpsim::stop();
}

void TaxiVisualizerRecalc(benchmark::State& state) {
    startHost();
    pilotObj.departureAirport = Parser();
    if (!readSeattle(&pilotObj.departureAirport)) {
        state.SkipWithError("KSEA not available");
        xpsim::stop();
        return;
    }
    pilotObj.depICAO = "KSEA";
    const auto& a1 = pilotObj.departureAirport.parkings.front();
    pilotObj.lat = a1.lat;
    pilotObj.lon = a1.lon;
    TaxiVizDebug_ResetForTests();
    const int ends = static_cast<int>(pilotObj.departureAirport.runways.size());
    int next = 0;
    std::size_t fewest = 0;  // the fewest guide points a recompute made
    int unrouted = -1;       // a runway whose recompute built no route
    for (auto _ : state) {
        TaxiVizDebug_Recalc(next);
        fewest = next == 0 && fewest == 0 ? taxiGuide.size() : std::min(fewest, taxiGuide.size());
        if (taxiGuide.empty()) unrouted = next;
        next = (next + 1) % ends;
    }
    state.counters["guide"] = static_cast<double>(fewest);
    // A recompute that builds no route times nothing of the route's work.
    if (unrouted >= 0)
        state.SkipWithError(("no route was built for runway end " + std::to_string(unrouted)).c_str());
    TaxiVizDebug_ResetForTests();
    taxiGuide.clear();
    pilotObj.taxiPoints.clear();
    pilotObj.runwayCrossings.clear();
    pilotObj.departureAirport = Parser();
    xpsim::stop();
}

void TaxiVisualizerFrameLebl(benchmark::State& state) {
    startHost();
    const auto& cut = realtaxi::excerpt(kSourceDir);
    pilotObj.departureAirport = Parser();
    if (cut.path.empty() || !realtaxi::read(cut, "LEBL", &pilotObj.departureAirport)) {
        state.SkipWithError("no shared apt.dat");
        xpsim::stop();
        return;
    }
    pilotObj.depICAO = "LEBL";
    TaxiVizDebug_ResetForTests();
    TaxiVizDebug_Toggle();
    xpsim::runFrame();
    xpsim::setNoRaster(true);
    for (auto _ : state) xpsim::runFrame();
    xpsim::setNoRaster(false);
    state.counters["nodes"] = static_cast<double>(pilotObj.departureAirport.puntiTaxi.size());
    TaxiVizDebug_ResetForTests();
    pilotObj.departureAirport = Parser();
    xpsim::stop();
}

}  // namespace

BENCHMARK(TrafficTaxiMapFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(TaxiVisualizerRecalc)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(TaxiVisualizerFrameLebl)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace file_DevTaxiWindowsBench
