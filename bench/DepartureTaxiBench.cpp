// The departure route end to end (the shared builder towards each target, then, when it
// finds nothing usable, the local search): at every real network from a spread of stands to
// each runway end (limit: p95 5 ms), and at the large fallback networks KORD and LEBL
// (limit: 30 ms for every call).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/support/RealTaxiAirports.h"
#include "core/FixedText.h"
#include "core/Pilot.h"
#include "taxi/TaxiRoute.h"
#include "xpsim/Host.h"

namespace {

const std::string kSourceDir = std::string(VORLANE_SAMPLE_SIM) + "/../..";

void startHost() {
    static std::string root;
    if (root.empty()) {
        root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-departure";
        std::filesystem::create_directories(root);
    }
    xpsim::Options o;
    o.simRoot = root;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
}

// Times TracciaTaxiPath from up to `stands` taxi nodes spread over the network to every
// runway end of the flight's departure airport.
void TimeDepartures(std::size_t stands, std::vector<double>* ms) {
    const Parser& m = pilotObj.departureAirport;
    if (m.puntiTaxi.empty()) return;
    const std::size_t stride = std::max<std::size_t>(1, m.puntiTaxi.size() / stands);
    for (std::size_t s = 0; s < m.puntiTaxi.size(); s += stride) {
        for (const auto& end : m.runways) {
            pilotObj.lat = m.puntiTaxi[s].lat;
            pilotObj.lon = m.puntiTaxi[s].lon;
            pilotObj.heading = 0.0f;
            auto& slot = pilotObj.RunwayDeparture;
            slot.id = end.number;
            CopyText(slot.name, end.name);
            slot.lat = end.lat;
            slot.lon = end.lon;
            slot.heading = end.heading;
            CopyText(pilotObj.departureRunway, end.name);
            pilotObj.taxiPoints.clear();
            const auto start = std::chrono::steady_clock::now();
            TracciaTaxiPath(&pilotObj);
            benchmark::DoNotOptimize(pilotObj.taxiPoints.size());
            ms->push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
}

void Report(benchmark::State& state, const char* what, std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    const double p95 = ms[std::min(ms.size() - 1, static_cast<std::size_t>(std::ceil(0.95 * ms.size())) - 1)];
    state.counters["p95_ms"] = p95;
    state.counters["max_ms"] = ms.back();
    std::printf("%s: %zu calls, p95 %.3f ms, max %.3f ms\n", what, ms.size(), p95, ms.back());
}

void BM_TracciaTaxiPath_RealNetworks(benchmark::State& state) {
    startHost();
    const auto& cut = realtaxi::excerpt(kSourceDir);
    if (cut.path.empty()) {
        state.SkipWithError("no shared apt.dat");
        xpsim::stop();
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        for (const auto& a : cut.airports) {
            if (!a.network) continue;
            pilotObj.departureAirport = Parser();
            realtaxi::read(cut, a.ident, &pilotObj.departureAirport);
            TimeDepartures(6, &ms);
        }
    }
    Report(state, "TracciaTaxiPath, real networks (limit p95 5 ms)", ms);
    xpsim::stop();
}
BENCHMARK(BM_TracciaTaxiPath_RealNetworks)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TracciaTaxiPath_Fallback(benchmark::State& state, const char* ident) {
    startHost();
    const auto& cut = realtaxi::excerpt(kSourceDir);
    pilotObj.departureAirport = Parser();
    if (cut.path.empty() || !realtaxi::read(cut, ident, &pilotObj.departureAirport)) {
        state.SkipWithError("no shared apt.dat");
        xpsim::stop();
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) TimeDepartures(4, &ms);
    char what[96];
    std::snprintf(what, sizeof what, "TracciaTaxiPath %s (limit 30 ms a call)", ident);
    Report(state, what, ms);
    xpsim::stop();
}
BENCHMARK_CAPTURE(BM_TracciaTaxiPath_Fallback, KORD, "KORD")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_TracciaTaxiPath_Fallback, LEBL, "LEBL")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
