// The shared taxi path builder's timings, each beside the one-search-per-pair search of
// the same trips measured in the same run:
//   - every mode from every parking of each real airport with a taxi route network (54 in
//     the shared 2013 apt.dat): p95 and max (targets 2 ms and 10 ms);
//   - LEBL and KORD (fallback networks of 5,000 to 6,000 nodes), the worst mode (10 ms);
//   - a generated network of 20,000 nodes (100 ms);
//   - the flight's departure route end to end (TracciaTaxiPath), below.
// The real airports come from ../shared/data beside the repository; those runs skip
// without it. Each figure comes with the calls' CPU time (every thread of the process):
// on a loaded machine the wall time counts the waits for a processor too, e.g. under
// `taskset -c 0,1` with other work on those two cores.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/support/RealTaxiAirports.h"
#include "base/AirportModel.h"
#include "base/FixedText.h"
#include "base/GeoConstants.h"
#include "base/Pilot.h"
#include "taxi/TaxiPath.h"
#include "taxi/TaxiRoute.h"
#include "xpsim/Host.h"

namespace file_TaxiPathBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

using namespace VK::TaxiPath;
using detail::SearchPlan;

const std::string kSourceDir = std::string(VORLANE_SAMPLE_SIM) + "/../..";

void startHost() {
    static std::string root;
    if (root.empty()) {
        root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-taxi";
        std::filesystem::create_directories(root);
    }
    xpsim::Options o;
    o.simRoot = root;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
}

// Starts the host and cuts the real airports; null (host stopped again, the run skipped)
// without the shared data.
const realtaxi::Excerpt* StartWithAirports(benchmark::State& state) {
    startHost();
    const auto& cut = realtaxi::excerpt(kSourceDir);
    if (!cut.path.empty()) return &cut;
    state.SkipWithError("no shared apt.dat");
    xpsim::stop();
    return nullptr;
}

const auto Context = realtaxi::trip;
const auto OnCentreLine = realtaxi::onCentreLine;

// The parkings, or at an airport without any (LEBL and KORD in this data), every 50th
// taxi node as a stand.
std::vector<Parser::parking> Stands(const Parser& m) {
    if (!m.parkings.empty()) return m.parkings;
    std::vector<Parser::parking> stands;
    for (std::size_t i = 0; i < m.puntiTaxi.size(); i += 50) {
        Parser::parking p;
        p.name = "node " + std::to_string(i);
        p.lat = static_cast<float>(m.puntiTaxi[i].lat);
        p.lon = static_cast<float>(m.puntiTaxi[i].lon);
        stands.push_back(p);
    }
    return stands;
}

// Every mode from every stand: to the hold-short area of runway end k mod the end count,
// to the next stand, and, for the runway exit, from a landing roll 400 m past that end's
// threshold.
std::vector<TaxiContext> Trips(const Parser& m, const std::vector<Parser::parking>& stands, int onlyMode = -1) {
    std::vector<TaxiContext> list;
    if (m.runways.empty()) return list;
    for (std::size_t p = 0; p < stands.size(); ++p) {
        const auto& park = stands[p];
        const auto& end = m.runways[p % m.runways.size()];
        if (onlyMode < 0 || onlyMode == HOLD_SHORT)
            list.push_back(Context(m, HOLD_SHORT, park.lat, park.lon, park.heading, end.name, end.name));
        if (onlyMode < 0 || onlyMode == PARKING) {
            const auto& to = stands[(p + 1) % stands.size()];
            TaxiContext c = Context(m, PARKING, park.lat, park.lon, park.heading, end.name, to.name.c_str());
            c.targetLat = to.lat;
            c.targetLon = to.lon;
            c.targetHeadingDeg = to.heading;
            c.targetHeadingValid = to.heading >= 0.0f && to.heading < 360.0f;
            list.push_back(c);
        }
        if (onlyMode < 0 || onlyMode == RUNWAY_EXIT) {
            double lat, lon;
            OnCentreLine(end, 400.0, &lat, &lon);
            list.push_back(Context(m, RUNWAY_EXIT, lat, lon, end.heading, end.name, "RUNWAY_EXIT"));
        }
    }
    return list;
}

// CPU time of the whole process (every thread of the builder), in milliseconds.
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The CPU time of each call timed below, beside its wall time: on a shared, loaded machine
// the wall time counts the waits for a processor too.
std::vector<double> cpuTimes;

// One trip's time: the fastest of `runs` calls, so that a busy machine's pauses do not
// count as the builder's; its CPU time (all threads) goes to cpuTimes, the least of the runs.
double TimeMs(const TaxiContext& c, SearchPlan plan, int runs = 1) {
    double best = 0.0, bestCpu = 0.0;
    for (int k = 0; k < runs; ++k) {
        TaxiPathResult r;
        const double cpu0 = ProcessCpuMs();
        const auto start = std::chrono::steady_clock::now();
        detail::BuildTaxiPath(c, r, plan);
        benchmark::DoNotOptimize(r.ok);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const double cpu = ProcessCpuMs() - cpu0;
        if (k == 0 || ms < best) best = ms;
        if (k == 0 || cpu < bestCpu) bestCpu = cpu;
    }
    if (plan == SearchPlan::PerStart) cpuTimes.push_back(bestCpu);
    return best;
}

struct Figures {
    double p95 = 0.0, max = 0.0;
    std::size_t count = 0;
};

Figures Summarise(std::vector<double> ms) {
    Figures f;
    if (ms.empty()) return f;
    std::sort(ms.begin(), ms.end());
    f.count = ms.size();
    f.p95 = ms[std::min(ms.size() - 1, static_cast<std::size_t>(std::ceil(0.95 * ms.size())) - 1)];
    f.max = ms.back();
    return f;
}

// The CPU times kept since the last report, summarised and forgotten.
Figures TakeCpuFigures() {
    const Figures f = Summarise(cpuTimes);
    cpuTimes.clear();
    return f;
}

void Report(benchmark::State& state, const char* what, const Figures& shared, const Figures& perPair,
            const Figures& cpu) {
    state.counters["p95_ms"] = shared.p95;
    state.counters["max_ms"] = shared.max;
    state.counters["cpu_p95_ms"] = cpu.p95;
    state.counters["cpu_max_ms"] = cpu.max;
    state.counters["pair_p95_ms"] = perPair.p95;
    state.counters["pair_max_ms"] = perPair.max;
    std::printf(
        "%s: %zu trips, p95 %.3f ms, max %.3f ms; CPU (all threads) p95 %.3f ms, max %.3f ms (one search per pair: "
        "p95 %.3f ms, max %.3f ms)\n",
        what, shared.count, shared.p95, shared.max, cpu.p95, cpu.max, perPair.p95, perPair.max);
}

void BM_TaxiPath_RealNetworks(benchmark::State& state) {
    const realtaxi::Excerpt* airports = StartWithAirports(state);
    if (airports == nullptr) return;
    const auto& cut = *airports;
    std::vector<Parser> models;
    for (const auto& a : cut.airports) {
        if (!a.network) continue;
        models.emplace_back();
        realtaxi::read(cut, a.ident, &models.back());
    }
    std::vector<double> shared, perPair;
    cpuTimes.clear();
    for (auto _ : state) {
        shared.clear();
        perPair.clear();
        for (const Parser& m : models) {
            const auto stands = Stands(m);
            for (const TaxiContext& c : Trips(m, stands)) {
                shared.push_back(TimeMs(c, SearchPlan::PerStart, 3));
                perPair.push_back(TimeMs(c, SearchPlan::PerPair));
            }
        }
    }
    Report(state, "BuildTaxiPath, 54 real networks, every parking and mode", Summarise(shared), Summarise(perPair),
           TakeCpuFigures());
    xpsim::stop();
}
BENCHMARK(BM_TaxiPath_RealNetworks)->Unit(benchmark::kMillisecond)->Iterations(1);

// The mode that takes longest at a large fallback network, from a spread of parkings.
void BM_TaxiPath_Fallback(benchmark::State& state, const char* ident) {
    startHost();
    const auto& cut = realtaxi::excerpt(kSourceDir);
    Parser m;
    if (cut.path.empty() || !realtaxi::read(cut, ident, &m)) {
        state.SkipWithError("no shared apt.dat");
        xpsim::stop();
        return;
    }
    Figures worst, worstPair, worstCpu;
    int worstMode = 0;
    const auto stands = Stands(m);
    for (auto _ : state) {
        for (int mode = HOLD_SHORT; mode <= RUNWAY_EXIT; ++mode) {
            std::vector<TaxiContext> trips = Trips(m, stands, mode);
            // Every stand with the builder; one trip in eight with the slow search.
            std::vector<double> shared, perPair;
            cpuTimes.clear();
            for (std::size_t k = 0; k < trips.size(); ++k) {
                shared.push_back(TimeMs(trips[k], SearchPlan::PerStart, 3));
                if (k % 8 == 0) perPair.push_back(TimeMs(trips[k], SearchPlan::PerPair));
            }
            const Figures f = Summarise(shared);
            const Figures cpu = TakeCpuFigures();
            if (f.max >= worst.max) {
                worst = f;
                worstPair = Summarise(perPair);
                worstCpu = cpu;
                worstMode = mode;
            }
        }
    }
    char what[96];
    std::snprintf(what, sizeof what, "BuildTaxiPath %s (%zu nodes), worst mode %d", ident, m.puntiTaxi.size(),
                  worstMode);
    Report(state, what, worst, worstPair, worstCpu);
    xpsim::stop();
}
BENCHMARK_CAPTURE(BM_TaxiPath_Fallback, LEBL, "LEBL")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_TaxiPath_Fallback, KORD, "KORD")->Unit(benchmark::kMillisecond)->Iterations(1);

// A generated airport of 20,000 nodes: a 200 x 100 grid of taxiways 30 m apart with one
// runway along its south edge, hold-short lines beside it and parkings along the north edge.
Parser GeneratedAirport() {
    Parser m;
    const int cols = 200, rows = 100;
    const double lat0 = 45.0, lon0 = 7.0;
    const double dLat = 30.0 / 111320.0, dLon = 30.0 / (111320.0 * std::cos(lat0 * geo::kDegToRad));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            Parser::linePoint p;
            p.index = p.group = r * cols + c;
            p.lat = lat0 + r * dLat;
            p.lon = lon0 + c * dLon;
            p.name = r == 0 ? "RWY" : "T" + std::to_string(r % 26);
            p.lineType = 1;
            p.isRunway = r == 0;
            m.puntiTaxi.push_back(p);
        }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int i = r * cols + c;
            if (c + 1 < cols) m.puntiTaxi[i].neighbours.push_back(i + 1), m.puntiTaxi[i + 1].neighbours.push_back(i);
            if (r + 1 < rows)
                m.puntiTaxi[i].neighbours.push_back(i + cols), m.puntiTaxi[i + cols].neighbours.push_back(i);
        }
    Parser::runway a, b;
    std::snprintf(a.name, sizeof a.name, "09");
    std::snprintf(b.name, sizeof b.name, "27");
    a.lat = b.lat = static_cast<float>(lat0);
    a.lon = static_cast<float>(lon0);
    b.lon = static_cast<float>(lon0 + (cols - 1) * dLon);
    a.heading = 90.0f;
    b.heading = 270.0f;
    m.runways = {a, b};
    for (int c = 0; c < cols; c += 10) m.holdShortPoints.push_back({lat0 + 2 * dLat, lon0 + c * dLon});
    for (int c = 0; c < cols; c += 4) {
        Parser::parking p;
        p.index = static_cast<int>(m.parkings.size());
        p.name = "P" + std::to_string(c);
        p.lat = static_cast<float>(lat0 + (rows - 1) * dLat);
        p.lon = static_cast<float>(lon0 + c * dLon);
        p.heading = 0.0f;
        m.parkings.push_back(p);
    }
    return m;
}

void BM_TaxiPath_Generated20k(benchmark::State& state) {
    const Parser m = GeneratedAirport();
    const auto& park = m.parkings[m.parkings.size() / 2];
    std::vector<TaxiContext> trips = {Context(m, HOLD_SHORT, park.lat, park.lon, 180.0f, "09", "09")};
    TaxiContext toParking = Context(m, PARKING, park.lat, park.lon, 180.0f, "09", m.parkings[3].name.c_str());
    toParking.targetLat = m.parkings[3].lat;
    toParking.targetLon = m.parkings[3].lon;
    trips.push_back(toParking);
    double lat, lon;
    OnCentreLine(m.runways[0], 400.0, &lat, &lon);
    trips.push_back(Context(m, RUNWAY_EXIT, lat, lon, 90.0f, "09", "RUNWAY_EXIT"));
    std::vector<double> shared, perPair;
    for (auto _ : state) {
        shared.clear();
        cpuTimes.clear();
        for (const TaxiContext& c : trips) shared.push_back(TimeMs(c, SearchPlan::PerStart, 3));
    }
    const Figures cpu = TakeCpuFigures();
    for (const TaxiContext& c : trips) perPair.push_back(TimeMs(c, SearchPlan::PerPair));
    Report(state, "BuildTaxiPath, generated 20,000-node network, every mode", Summarise(shared), Summarise(perPair),
           cpu);
}
BENCHMARK(BM_TaxiPath_Generated20k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

namespace {

// The departure route end to end (the shared builder towards each target, then, when it
// finds nothing usable, the local search): at every real network from a spread of stands to
// each runway end (limit: p95 5 ms), and at the large fallback networks KORD and LEBL
// (limit: 30 ms for every call).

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
            const double cpu0 = ProcessCpuMs();
            const auto start = std::chrono::steady_clock::now();
            TracciaTaxiPath(&pilotObj);
            benchmark::DoNotOptimize(pilotObj.taxiPoints.size());
            ms->push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            cpuTimes.push_back(ProcessCpuMs() - cpu0);
        }
    }
}

void ReportCalls(benchmark::State& state, const char* what, std::vector<double> ms) {
    const Figures f = Summarise(std::move(ms));
    const Figures cpu = TakeCpuFigures();
    state.counters["p95_ms"] = f.p95;
    state.counters["max_ms"] = f.max;
    state.counters["cpu_p95_ms"] = cpu.p95;
    state.counters["cpu_max_ms"] = cpu.max;
    std::printf("%s: %zu calls, p95 %.3f ms, max %.3f ms; CPU (all threads) p95 %.3f ms, max %.3f ms\n", what, f.count,
                f.p95, f.max, cpu.p95, cpu.max);
}

void BM_TracciaTaxiPath_RealNetworks(benchmark::State& state) {
    const realtaxi::Excerpt* airports = StartWithAirports(state);
    if (airports == nullptr) return;
    const auto& cut = *airports;
    std::vector<double> ms;
    cpuTimes.clear();
    for (auto _ : state) {
        for (const auto& a : cut.airports) {
            if (!a.network) continue;
            pilotObj.departureAirport = Parser();
            realtaxi::read(cut, a.ident, &pilotObj.departureAirport);
            TimeDepartures(6, &ms);
        }
    }
    ReportCalls(state, "TracciaTaxiPath, real networks (limit p95 5 ms)", ms);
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
    cpuTimes.clear();
    for (auto _ : state) TimeDepartures(4, &ms);
    char what[96];
    std::snprintf(what, sizeof what, "TracciaTaxiPath %s (limit 30 ms a call)", ident);
    ReportCalls(state, what, ms);
    xpsim::stop();
}
BENCHMARK_CAPTURE(BM_TracciaTaxiPath_Fallback, KORD, "KORD")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_TracciaTaxiPath_Fallback, LEBL, "LEBL")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

}  // namespace file_TaxiPathBench
