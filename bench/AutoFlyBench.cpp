// Cost of the automated flight's engine. The integrator alone, one step of a taxi along a
// rail (target: 0.5 us a step), and the every-frame flight loop in the simulated host with
// a provider that costs nothing, on the ground with the terrain probe and in the air
// (target: 5 us a frame of its own, the host's share in its dataref calls and probes taken
// off: "loop_own_us"). "heap_allocs_per_frame" counts the operator new calls of the loop
// called outside the host's frame, less those the host makes in its terrain probe; it must
// be 0.
#include <benchmark/benchmark.h>

#include "xpsim/Host.h"

#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyLineup.h"
#include "autofly/AutoFlyTraffic.h"
#include "autofly/AutoFlyVacate.h"
#include "RealTaxiAirports.h"
#include "base/AircraftProfile.h"

#include "XPLMScenery.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace file_AutoFlyBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

std::atomic<long> allocations{0};

}  // namespace

}  // namespace file_AutoFlyBench

// Counts every allocation of this benchmark program (the other benchmarks pay one relaxed
// increment per allocation). The replaced operators are global, outside the file's namespace.
void* operator new(std::size_t size) {
    file_AutoFlyBench::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace file_AutoFlyBench {

namespace {

constexpr double kLat = 47.45, kLon = -122.30;

const double kRail[] = {kLat, kLon, kLat + 0.001, kLon, kLat + 0.002, kLon + 0.001, kLat + 0.003, kLon + 0.001};

void BM_AutoFlyStepForTaxiOnARail(benchmark::State& state) {
    AutoFlyState s;
    AutoFlyState_Init(&s, kLat, kLon, 400.0f, 0.0f);
    s.speedKt = 10.0f;
    AutoFlyTarget t;
    t.presentLat = kLat + 0.0002;
    t.presentLon = kLon;
    t.targetLat = kLat + 0.003;
    t.targetLon = kLon + 0.001;
    t.onGround = true;
    t.flightPhase = 0;
    t.targetSpeedKt = 12.0f;
    t.railPoints = kRail;
    t.railPointCount = 4;
    AutoFly_ApplyKinematicsForCategory(&t, MEDIUM);
    for (auto _ : state) {
        AutoFlyStepResult r = AutoFly_StepFor(&s, t, 0.02f);
        benchmark::DoNotOptimize(r);
    }
    state.counters["target_us"] = 0.5;
}
BENCHMARK(BM_AutoFlyStepForTaxiOnARail);

// The traffic context against 63 targets round the aircraft on the ground, none in conflict
// (every pass looks at all of them). Target: 10 us.
void BM_TrafficContextWith63Targets(benchmark::State& state) {
    PilotSnapshot own;
    own.lat = kLat;
    own.lon = kLon;
    own.heading = 90.0f;
    own.speedKt = 12.0f;
    own.onGround = true;
    PilotSnapshot others[63];
    for (int i = 0; i < 63; ++i) {
        others[i].sequence = 1;
        std::snprintf(others[i].callsign, sizeof others[i].callsign, "TFC%02d", i);
        const double a = i * 0.1;
        others[i].lat = kLat + std::cos(a) * 0.01;  // about 1 km away, all round
        others[i].lon = kLon + std::sin(a) * 0.015;
        others[i].heading = static_cast<float>(i * 37 % 360);
        others[i].speedKt = 10.0f;
        others[i].onGround = true;
    }
    for (auto _ : state) {
        TrafficContext c = TrafficContext_Compute(own, others, 63);
        benchmark::DoNotOptimize(c);
    }
    state.counters["target_us"] = 10.0;
}
BENCHMARK(BM_TrafficContextWith63Targets);

// The line-up target of an aircraft parked beside the runway: the eight-point curve.
// Target: 1 us.
void BM_LineupTargetCurve(benchmark::State& state) {
    LineupInputs in;
    in.lat = kLat;
    in.lon = kLon - 0.0008;
    in.heading = 90.0f;
    in.lineupLat = kLat;
    in.lineupLon = kLon;
    in.runwayHeading = 0.0f;
    in.category = MEDIUM;
    double buffer[16];
    for (auto _ : state) {
        AutoFlyTarget t;
        LineupOutputs out;
        benchmark::DoNotOptimize(AutoFly_BuildLineupTarget(in, &t, &out, buffer));
        benchmark::DoNotOptimize(t);
    }
    state.counters["target_us"] = 1.0;
}
BENCHMARK(BM_LineupTargetCurve);

// The vacate node over Chicago O'Hare's fallback network (about 6,000 nodes) of the shared
// data, from 0.6 nm down its first runway. Target: 0.5 ms. Skipped without the shared data.
void BM_ChooseVacateNodeOverKord(benchmark::State& state) {
    std::string source = VORLANE_SAMPLE_SIM;
    source.resize(source.size() - std::string("/data/sample-sim").size());
    const realtaxi::Excerpt& cut = realtaxi::excerpt(source);
    if (cut.path.empty()) {
        state.SkipWithError("no shared data");
        return;
    }
    const std::string root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-vacate";
    std::filesystem::create_directories(root);
    xpsim::Options o;
    o.simRoot = root;
    o.noRaster = true;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
    Parser m;
    if (!realtaxi::read(cut, "KORD", &m) || m.runways.empty()) {
        state.SkipWithError("KORD not read");
        xpsim::stop();
        return;
    }
    std::vector<AutoFlyOperationalTaxiNode> nodes;
    for (const Parser::linePoint& p : m.puntiTaxi) {
        AutoFlyOperationalTaxiNode n;
        n.lat = p.lat;
        n.lon = p.lon;
        n.onRunway = p.isRunway;
        n.connected = !p.neighbours.empty() || !p.incoming.empty();
        n.name = p.name.c_str();
        nodes.push_back(n);
    }
    const Parser::runway& end = m.runways[0];
    const AutoFlyOperationalRunway rwy = AutoFlyOperationalRunway_Make(end.name, end.lat, end.lon, end.heading, 0.0f);
    for (auto _ : state) {
        VacateNodeChoice c =
            AutoFly_ChooseVacateNode(rwy, nodes.data(), static_cast<int>(nodes.size()), 0.6, 0.002, 95.0);
        benchmark::DoNotOptimize(c);
    }
    state.counters["nodes"] = static_cast<double>(nodes.size());
    state.counters["target_us"] = 500.0;
    xpsim::stop();
}
BENCHMARK(BM_ChooseVacateNodeOverKord);

struct Provider {
    bool air = false;
};
Provider provider;

void update(AutoFlyTarget* t, void*) {
    t->presentLat = kLat;
    t->presentLon = kLon;
    t->presentAltFt = provider.air ? 5000.0f : 0.0f;
    t->targetLat = kLat + 0.01;
    t->targetLon = kLon;
    t->targetAltFt = provider.air ? 9000.0f : 0.0f;
    t->onGround = !provider.air;
    t->flightPhase = provider.air ? 2 : 0;
    t->targetSpeedKt = provider.air ? 250.0f : 12.0f;
    AutoFly_ApplyKinematicsForCategory(t, MEDIUM);
}

void BM_AutoFlyFlightLoop(benchmark::State& state) {
    provider.air = state.range(0) != 0;
    const std::string root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-autofly";
    std::filesystem::create_directories(root);
    xpsim::Options o;
    o.simRoot = root;
    o.noRaster = true;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
    xpsim::placeAircraft(kLat, kLon, 0.0, 0.0, !provider.air);
    AutoFly_Init(update, nullptr, nullptr, nullptr);
    AutoFly_Toggle();
    xpsim::runFrames(10);

    // Allocations of the loop itself, called outside the host's frame.
    const long before = allocations.load();
    for (int i = 0; i < 1000; ++i) AutoFly_FlightLoop(0.02f, 0.02f, i, nullptr);
    const double loopAllocs = static_cast<double>(allocations.load() - before) / 1000.0;
    // The host's own allocations in the one terrain probe a ground frame makes (xpsim's,
    // not the plugin's) are taken off.
    double probeAllocs = 0.0;
    if (!provider.air) {
        XPLMProbeRef probe = XPLMCreateProbe(xplm_ProbeY);
        XPLMProbeInfo_t info{};
        info.structSize = sizeof info;
        const long b = allocations.load();
        for (int i = 0; i < 1000; ++i) XPLMProbeTerrainXYZ(probe, 0.0f, 100.0f, 0.0f, &info);
        probeAllocs = static_cast<double>(allocations.load() - b) / 1000.0;
        XPLMDestroyProbe(probe);
    }
    const double allocsPerFrame = loopAllocs - probeAllocs;

    xpsim::setHostCallTiming(true);
    double ownMs = 0.0, hostMs = 0.0;
    long calls = 0;
    xpsim::setPluginCallObserver([&](const xpsim::PluginCallTiming& call, void*) {
        if (call.what.find("flight loop") == std::string::npos) return;
        hostMs += call.hostMilliseconds;
        ownMs += call.ownCpuMilliseconds;
        ++calls;
    });
    for (auto _ : state) xpsim::runFrame();
    xpsim::setPluginCallObserver(nullptr);
    xpsim::setHostCallTiming(false);
    const double n = static_cast<double>(std::max(calls, 1L));
    state.counters["loop_own_us"] = 1000.0 * ownMs / n;
    state.counters["loop_host_us"] = 1000.0 * hostMs / n;
    state.counters["heap_allocs_per_frame"] = allocsPerFrame;
    state.counters["host_probe_allocs"] = probeAllocs;
    state.counters["target_us"] = 5.0;
    if (allocsPerFrame > 0.0) state.SkipWithError("the flight loop allocates on the heap");
    AutoFly_Shutdown();
    xpsim::stop();
}
BENCHMARK(BM_AutoFlyFlightLoop)->Arg(0)->Arg(1)->ArgName("air")->Iterations(3000);

}  // namespace

}  // namespace file_AutoFlyBench
