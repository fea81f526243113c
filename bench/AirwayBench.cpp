// The airway route generator on the converted real navigation data (about 120,000 fixes,
// 11,000 navaids and 66,000 segments): the first graph load, cold in a fresh process as
// inside the user's click (limit 150 ms), and the A* search for real airport pairs 100 to
// 600 nm apart beside a plain Dijkstra over the same graph in the same run (limit: p95 of
// A* 5 ms).
//
// The data lies in shared/data/xplane-format beside the repository; the benchmarks skip
// themselves when it is not there.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ColdRun.h"
#include "PlainDijkstra.h"
#include "RealNavData.h"
#include "flightplan/AirwayGraph.h"
#include "windows/RouteGenerator.h"
#include "xpsim/Host.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kSourceDir = std::string(VORLANE_SAMPLE_SIM) + "/../..";

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// A host for the graph's log lines.
bool startHost() {
    static bool started = false;
    if (started) return true;
    xpsim::Options o;
    o.simRoot = std::filesystem::temp_directory_path().string() + "/vorlane-bench-cold";
    std::filesystem::create_directories(o.simRoot);
    std::string error;
    started = xpsim::start(o, &error);
    return started;
}

void BM_AirwayGraphFirstLoadCold(benchmark::State& state) {
    const realnav::Data& real = realnav::data(kSourceDir);
    if (real.navdata.empty()) {
        state.SkipWithError("no shared navigation data beside the repository");
        return;
    }
    double cold = 0;
    for (auto _ : state) cold = coldrun::MedianMs({"airways", real.navdata}, 7);
    if (cold < 0) state.SkipWithError("the cold run failed");
    state.counters["cold_ms"] = cold;
    std::printf("airway graph first load: cold %.1f ms (limit 150)\n", cold);
}
BENCHMARK(BM_AirwayGraphFirstLoadCold)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AirwaySearchRealPairs(benchmark::State& state) {
    const realnav::Data& real = realnav::data(kSourceDir);
    if (real.navdata.empty() || !startHost()) {
        state.SkipWithError("no shared navigation data beside the repository");
        return;
    }
    AirwayGraph_Forget();
    LoadAirwayGraphFrom(real.navdata);
    struct Pair {
        double aLat, aLon, bLat, bLon;
        std::vector<int> entry, exit;
    };
    std::vector<Pair> pairs;
    std::mt19937 rng(600);
    while (pairs.size() < 300) {
        const realnav::Airport& a = real.airports[rng() % real.airports.size()];
        const realnav::Airport& b = real.airports[rng() % real.airports.size()];
        const double d = AirwayGreatCircleNm(a.lat, a.lon, b.lat, b.lon);
        if (d < 100.0 || d > 600.0) continue;
        Pair p{a.lat, a.lon, b.lat, b.lon, {}, {}};
        RouteGen_EndNodes(a.lat, a.lon, b.lat, b.lon, p.entry, p.exit);
        if (p.entry.empty() || p.exit.empty()) continue;
        pairs.push_back(std::move(p));
    }
    std::vector<double> astar, plain;
    for (auto _ : state) {
        astar.clear();
        plain.clear();
        for (const Pair& p : pairs) {
            auto t0 = Clock::now();
            benchmark::DoNotOptimize(AirwayGraph_FindRoute(p.aLat, p.aLon, p.bLat, p.bLon, p.entry, p.exit));
            astar.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            t0 = Clock::now();
            benchmark::DoNotOptimize(airwaysref::PlainDijkstraNm(p.aLat, p.aLon, p.bLat, p.bLon, p.entry, p.exit));
            plain.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
    }
    state.counters["astar_p50_ms"] = percentile(astar, 0.50);
    state.counters["astar_p95_ms"] = percentile(astar, 0.95);
    state.counters["plain_p50_ms"] = percentile(plain, 0.50);
    state.counters["plain_p95_ms"] = percentile(plain, 0.95);
    std::printf(
        "airway search, %zu real pairs 100-600 nm: A* p50 %.2f ms p95 %.2f ms (limit 5); plain Dijkstra "
        "p50 %.2f ms p95 %.2f ms\n",
        pairs.size(), percentile(astar, 0.50), percentile(astar, 0.95), percentile(plain, 0.50),
        percentile(plain, 0.95));
    AirwayGraph_Forget();
}
BENCHMARK(BM_AirwaySearchRealPairs)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
