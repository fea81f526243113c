// Cost of one read of the live traffic with all 63 TCAS slots filled, the terrain below
// every target already probed (the reader's per-slot cache is warm: the simulated time
// does not move between reads, so no probe runs). Target: 50 µs or less.
#include <benchmark/benchmark.h>

#include "xpsim/Host.h"

#include "base/AutoFlyLink.h"
#include "traffic/LiveTraffic.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace file_LiveTrafficBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

void setArray(const char* name, const std::vector<double>& values) {
    std::string error;
    if (!xpsim::setDatarefValues(name, values, &error)) std::abort();
}

void BM_TrafficReaderGetFlights63(benchmark::State& state) {
    const std::string root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-traffic";
    std::filesystem::create_directories(root);
    xpsim::Options o;
    o.simRoot = root;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
    xpsim::placeAircraft(47.0, -122.0, 0.0, 100.0, true);
    xpsim::setTerrainFlat(100.0);

    // Half the targets taxiing around the airport, half flying low near it: every one
    // is judged by the terrain below it.
    std::vector<double> ids(64, 0), bytes(512, 0), lat(64, 0), lon(64, 0), ele(64, 0), psi(64, 0), vs(64, 0), v(64, 0);
    for (int k = 1; k < 64; ++k) {
        ids[k] = 0x400000 + k;
        char id[16];
        std::snprintf(id, sizeof id, "TST%03d", k);
        for (int i = 0; id[i] != '\0' && i < 8; ++i) bytes[k * 8 + i] = id[i];
        lat[k] = 47.0 + 0.002 * k;
        lon[k] = -122.0 - 0.001 * k;
        const bool flying = k % 2 == 0;
        ele[k] = flying ? 100.0 + 20.0 * k : 100.0;
        psi[k] = 3.0 * k;
        vs[k] = flying ? -700.0 : 0.0;
        v[k] = flying ? 75.0 : 8.0;
    }
    setArray("sim/cockpit2/tcas/targets/modeS_id", ids);
    setArray("sim/cockpit2/tcas/targets/flight_id", bytes);
    setArray("sim/cockpit2/tcas/targets/position/lat", lat);
    setArray("sim/cockpit2/tcas/targets/position/lon", lon);
    setArray("sim/cockpit2/tcas/targets/position/ele", ele);
    setArray("sim/cockpit2/tcas/targets/position/psi", psi);
    setArray("sim/cockpit2/tcas/targets/position/vertical_speed", vs);
    setArray("sim/cockpit2/tcas/targets/position/V_msc", v);

    const bool savedSupport = gEnableTrafficProviderSupport;
    gEnableTrafficProviderSupport = true;
    TrafficReader_Reset();
    std::vector<LiveFlight> flights;
    TrafficReader_GetFlights(flights);  // probes once per target: the cache is warm afterwards
    if (flights.size() != 63) state.SkipWithError("not 63 targets");

    for (auto _ : state) {
        TrafficReader_GetFlights(flights);
        benchmark::DoNotOptimize(flights.data());
    }
    TrafficReader_Reset();
    gEnableTrafficProviderSupport = savedSupport;
    xpsim::stop();
}
BENCHMARK(BM_TrafficReaderGetFlights63)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace file_LiveTrafficBench
