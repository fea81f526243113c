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
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ColdRun.h"
#include "PlainDijkstra.h"
#include "RealNavData.h"
#include "base/BackgroundJobs.h"
#include "flightplan/AirwayGraph.h"
#include "windows/RouteGenerator.h"
#include "xpsim/Host.h"

namespace file_AirwayBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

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
    long long mostWork = 0;
    for (auto _ : state) {
        astar.clear();
        plain.clear();
        for (const Pair& p : pairs) {
            auto t0 = Clock::now();
            const AirwayRoute r = AirwayGraph_FindRoute(p.aLat, p.aLon, p.bLat, p.bLon, p.entry, p.exit);
            mostWork = std::max(mostWork, r.work);
            astar.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            t0 = Clock::now();
            benchmark::DoNotOptimize(airwaysref::PlainDijkstraNm(p.aLat, p.aLon, p.bLat, p.bLon, p.entry, p.exit));
            plain.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
    }
    // Pairs a user may type, 1,500 to 2,500 nm apart: the steps the longest routes take.
    long long mostLong = 0;
    int longPairs = 0;
    for (int tries = 0; tries < 200000 && longPairs < 40; ++tries) {
        const realnav::Airport& a = real.airports[rng() % real.airports.size()];
        const realnav::Airport& b = real.airports[rng() % real.airports.size()];
        const double d = AirwayGreatCircleNm(a.lat, a.lon, b.lat, b.lon);
        if (d < 1500.0 || d > 2500.0) continue;
        std::vector<int> entry, exit;
        RouteGen_EndNodes(a.lat, a.lon, b.lat, b.lon, entry, exit);
        if (entry.empty() || exit.empty()) continue;
        const AirwayRoute r = AirwayGraph_FindRoute(a.lat, a.lon, b.lat, b.lon, entry, exit);
        if (r.nodes.empty() && !r.gaveUp) continue;
        ++longPairs;
        mostLong = std::max(mostLong, r.work);
    }
    std::printf("airway search, %d pairs 1,500-2,500 nm: at most %lld steps a pair\n", longPairs, mostLong);
    // The longest pairs, 3,200 to 6,400 nm apart, that have a route (plain Dijkstra finds
    // one): each must be found within its bound, whose share is given.
    int farPairs = 0, refused = 0;
    long long mostFar = 0;
    double mostShare = 0.0;
    std::vector<double> farMs;
    for (int tries = 0; tries < 400000 && farPairs < 60; ++tries) {
        const realnav::Airport& a = real.airports[rng() % real.airports.size()];
        const realnav::Airport& b = real.airports[rng() % real.airports.size()];
        const double d = AirwayGreatCircleNm(a.lat, a.lon, b.lat, b.lon);
        if (d < 3200.0 || d > 6400.0) continue;
        std::vector<int> entry, exit;
        RouteGen_EndNodes(a.lat, a.lon, b.lat, b.lon, entry, exit);
        if (entry.empty() || exit.empty()) continue;
        if (airwaysref::PlainDijkstraNm(a.lat, a.lon, b.lat, b.lon, entry, exit) < 0) continue;
        ++farPairs;
        const auto t0 = Clock::now();
        const AirwayRoute r = AirwayGraph_FindRoute(a.lat, a.lon, b.lat, b.lon, entry, exit);
        farMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (r.nodes.empty()) ++refused;
        mostFar = std::max(mostFar, r.work);
        mostShare = std::max(mostShare, static_cast<double>(r.work) / static_cast<double>(AirwayGraph_SearchWorkBound(d)));
    }
    state.counters["far_refused"] = refused;
    state.counters["far_p95_ms"] = percentile(farMs, 0.95);
    std::printf(
        "airway search, %d pairs 3,200-6,400 nm with a route: %d refused (must be 0), at most %lld steps a pair "
        "(%.0f %% of its bound), p95 %.2f ms\n",
        farPairs, refused, mostFar, 100.0 * mostShare, percentile(farMs, 0.95));
    state.counters["astar_p50_ms"] = percentile(astar, 0.50);
    state.counters["astar_p95_ms"] = percentile(astar, 0.95);
    state.counters["plain_p50_ms"] = percentile(plain, 0.50);
    state.counters["plain_p95_ms"] = percentile(plain, 0.95);
    std::printf(
        "airway search, %zu real pairs 100-600 nm: A* p50 %.2f ms p95 %.2f ms (limit 5); plain Dijkstra "
        "p50 %.2f ms p95 %.2f ms; at most %lld steps of A* a pair (its bound %lld)\n",
        pairs.size(), percentile(astar, 0.50), percentile(astar, 0.95), percentile(plain, 0.50),
        percentile(plain, 0.95), mostWork, AirwayGraph_kSearchWork);
    AirwayGraph_Forget();
}
BENCHMARK(BM_AirwaySearchRealPairs)->Unit(benchmark::kMillisecond)->Iterations(3);

// The read off the frame, as the File Flight Plan form starts it: the main thread's CPU time
// to hand it to the worker and to take the graph when a frame drains it, beside the
// worker's read; then what the click's frame pays with the graph in hand (the end nodes
// and the A* search, as RouteGen does for a real pair; limit 5 ms).
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_AirwayGraphLoadOffTheFrame(benchmark::State& state) {
    const realnav::Data& real = realnav::data(kSourceDir);
    if (real.navdata.empty() || !startHost()) {
        state.SkipWithError("no shared navigation data beside the repository");
        return;
    }
    double handOver = 0.0, landing = 0.0, worker = 0.0, click = 0.0;
    for (auto _ : state) {
        AirwayGraph_Forget();
        double t0 = threadCpuMs();
        const auto wall0 = Clock::now();
        AirwayGraph_LoadInBackgroundFrom(real.navdata);
        handOver = threadCpuMs() - t0;
        AirwayGraph_WaitLoad(60000);
        worker = std::chrono::duration<double, std::milli>(Clock::now() - wall0).count();
        t0 = threadCpuMs();
        BackgroundJobs_DrainAll();  // as the plugin's flight loop does each frame
        landing = threadCpuMs() - t0;
        if (!airwayGraph.loaded || airwayGraph.ids.empty()) {
            state.SkipWithError("the worker's graph did not land");
            break;
        }
        // Seattle to Portland, as the form's generation asks it.
        std::vector<int> entry, exit;
        t0 = threadCpuMs();
        RouteGen_EndNodes(47.449, -122.309, 45.589, -122.597, entry, exit);
        benchmark::DoNotOptimize(DijkstraAirway(47.449, -122.309, 45.589, -122.597, entry, exit));
        click = threadCpuMs() - t0;
    }
    state.counters["hand_over_ms"] = handOver;
    state.counters["landing_frame_ms"] = landing;
    state.counters["click_ms"] = click;
    std::printf(
        "airway graph read off the frame: hand-over %.2f ms and landing frame %.2f ms of main-thread CPU, "
        "worker's read %.0f ms (wall); the click's route %.2f ms CPU (limit 5)\n",
        handOver, landing, worker, click);
    // A graph no navigation database holds (one airway of 400,000 fixes, the most a read
    // keeps): the search between its ends gives up at its bound.
    AirwayGraph_Forget();
    constexpr int kFixes = AirwayGraph_kMaxSegments;
    for (int i = 0; i < kFixes; ++i) {
        AirwayGraph_AddNode("F" + std::to_string(i), "ZZ", 10.0 + i * 1e-4, 150.0);
        if (i > 0) {
            airwayGraph.adj[static_cast<std::size_t>(i - 1)].push_back({i, 0.006});
            airwayGraph.adj[static_cast<std::size_t>(i)].push_back({i - 1, 0.006});
        }
    }
    double t0 = threadCpuMs();
    const AirwayRoute far = AirwayGraph_FindRoute(10.0, 150.0, airwayGraph.lats.back(), 150.0, {0}, {kFixes - 1});
    const double hostile = threadCpuMs() - t0;
    state.counters["hostile_click_ms"] = hostile;
    std::printf("airway search along a 400,000-fix airway: %s after %lld steps, %.2f ms CPU (limit 5)\n",
                far.gaveUp ? "given up" : "found", far.work, hostile);

    // The same airway laid from Seattle to Portland, so that the generation's end nodes are
    // hundreds of thousands of its fixes: the click's frame (end nodes and the first slice of
    // the search) and the longest frame after it, beside the whole search the click once ran
    // (twice: the route's text and its length).
    AirwayGraph_Forget();
    const double aLat = 47.449, aLon = -122.309, bLat = 45.589, bLon = -122.597;
    for (int i = 0; i < kFixes; ++i) {
        const double t = static_cast<double>(i) / (kFixes - 1);
        AirwayGraph_AddNode("C" + std::to_string(i), "ZZ", aLat + t * (bLat - aLat), aLon + t * (bLon - aLon));
        if (i > 0) {
            const std::size_t j = static_cast<std::size_t>(i);
            const double d = AirwayGreatCircleNm(airwayGraph.lats[j - 1], airwayGraph.lons[j - 1], airwayGraph.lats[j],
                                                 airwayGraph.lons[j]);
            airwayGraph.adj[j - 1].push_back({i, d});
            airwayGraph.adj[j].push_back({i - 1, d});
        }
    }
    std::vector<int> entry, exit;
    t0 = threadCpuMs();
    RouteGen_EndNodes(aLat, aLon, bLat, bLon, entry, exit);
    const double endNodes = threadCpuMs() - t0;
    t0 = threadCpuMs();
    AirwaySearch search(aLat, aLon, bLat, bLon, entry, exit);
    const long long clickWork = RouteGen_ClickSearchWork(airwayGraph.ids.size());
    bool done = clickWork > 0 && search.Run(clickWork);
    const double clickFrame = endNodes + threadCpuMs() - t0;
    double longestAfter = 0.0;
    int frames = 1;
    while (!done) {
        t0 = threadCpuMs();
        done = search.Run(AirwayGraph_kSearchSliceWork);
        longestAfter = std::max(longestAfter, threadCpuMs() - t0);
        ++frames;
    }
    t0 = threadCpuMs();
    benchmark::DoNotOptimize(DijkstraAirway(aLat, aLon, bLat, bLon, entry, exit));
    benchmark::DoNotOptimize(AirwayGraph_FindRoute(aLat, aLon, bLat, bLon, entry, exit));
    const double wholeTwice = endNodes + threadCpuMs() - t0;
    state.counters["chain_click_frame_ms"] = clickFrame;
    state.counters["chain_longest_later_frame_ms"] = longestAfter;
    state.counters["chain_whole_click_ms"] = wholeTwice;
    std::printf(
        "generation along a 400,000-fix airway from KSEA to KPDX (%zu entry, %zu exit nodes): end nodes %.1f ms; "
        "click's frame %.1f ms, longest frame after %.1f ms, %d frames (%s after %lld steps); the whole search in "
        "the click, twice, %.1f ms (limit 50 a frame)\n",
        entry.size(), exit.size(), endNodes, clickFrame, longestAfter, frames,
        search.Route().gaveUp ? "given up" : (search.Route().nodes.empty() ? "none" : "found"), search.Route().work,
        wholeTwice);
    AirwayGraph_Forget();
}
BENCHMARK(BM_AirwayGraphLoadOffTheFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

}  // namespace file_AirwayBench
