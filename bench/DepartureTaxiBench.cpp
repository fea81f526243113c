// The departure taxi route (TracciaTaxiPath: the shared builder towards each hold-short
// target, then the local search when that finds nothing usable) at the largest real
// airports, read as a flight reads its departure airport: from the simulator root that
// scripts/real-sim-root cuts from the world's data (skipped without it), through the
// airport index and Parser::readAptDat. From stands spread over the airport's parkings to
// every runway end, as the runway choice fills the departure slot. Limit: 30 ms of CPU
// (every thread of the process) for every call. The route checksum stays the same when a
// change only makes the routes faster to find. Each route is also asked as the taxi
// request asks it: prepared a frame's share at a time, then answered; the CPU of the
// dearest frame and of the answer, and that route's checksum (the same); and as a changed
// input asks it afresh (a runway change, a teleport, a readback from elsewhere): held for
// its searches and laid on the frame they end, the CPU of the dearest frame (the laying's
// included) and the route's checksum (the same).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "RealSimRoot.h"
#include "airport/AptDatIndex.h"
#include "base/AirportModel.h"
#include "base/FixedText.h"
#include "base/Pilot.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiRoute.h"
#include "xpsim/Host.h"

namespace file_DepartureTaxiBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(k, v.size() - 1)];
}

// The stands the departures start from: at most `count`, spread over the parkings in
// their order; taxi nodes instead at an airport without parkings.
std::vector<Parser::parking> SpreadStands(const Parser& m, std::size_t count) {
    std::vector<Parser::parking> all = m.parkings;
    if (all.empty())
        for (std::size_t i = 0; i < m.puntiTaxi.size(); i += 50) {
            Parser::parking p;
            p.lat = static_cast<float>(m.puntiTaxi[i].lat);
            p.lon = static_cast<float>(m.puntiTaxi[i].lon);
            all.push_back(p);
        }
    std::vector<Parser::parking> spread;
    const std::size_t stride = std::max<std::size_t>(1, all.size() / count);
    for (std::size_t i = 0; i < all.size() && spread.size() < count; i += stride) spread.push_back(all[i]);
    return spread;
}

// The route laid by an answer that waited for its searches.
void LayRoute(pilot* flight) { TracciaTaxiPath(flight); }

// The simulator started on the airport's cut root and the airport read into the flight's
// departure or arrival model (the other emptied); false (the benchmark skipped, the
// simulator stopped) when it cannot be.
bool StartAt(benchmark::State& state, const char* ident, bool arrival) {
    std::string why;
    const std::string root = benchroot::realSimRoot(ident, &why);
    if (root.empty()) {
        state.SkipWithError(why.c_str());
        return false;
    }
    xpsim::Options o;
    o.simRoot = root;
    if (!xpsim::start(o, &why)) {
        state.SkipWithError(why.c_str());
        return false;
    }
    std::map<std::string, VK::AptDatIndex::Entry> index;
    VK::AptDatIndex::IndexSingle(benchroot::globalAptDat(root), index);
    const auto entry = index.find(ident);
    pilotObj.departureAirport = Parser();
    pilotObj.arrivalAirport = Parser();
    Parser& into = arrival ? pilotObj.arrivalAirport : pilotObj.departureAirport;
    if (entry == index.end() || into.readAptDat(ident, entry->second.path, entry->second.offset, 0.0f) != 1) {
        state.SkipWithError("airport not in its root");
        xpsim::stop();
        return false;
    }
    return true;
}

void BM_DepartureTaxi_RealAirport(benchmark::State& state, const char* ident) {
    if (!StartAt(state, ident, false)) return;
    pilot& flight = pilotObj;
    const Parser& m = flight.departureAirport;
    const std::vector<Parser::parking> stands = SpreadStands(m, 12);
    std::vector<double> cpu, wall, frameCpu, answerCpu, freshCpu;
    std::uint64_t checksum = 1469598103934665603ull;  // FNV-1a over every route's points
    std::uint64_t preparedChecksum = checksum, freshChecksum = checksum;
    int routed = 0, mostFrames = 0, mostFreshFrames = 0;
    const auto add = [](std::uint64_t& sum, const std::vector<pilot::linePoint>& points) {
        for (const auto& p : points) {
            const std::int64_t v[2] = {static_cast<std::int64_t>(p.lat * 1e7), static_cast<std::int64_t>(p.lon * 1e7)};
            for (std::int64_t x : v) sum = (sum ^ static_cast<std::uint64_t>(x)) * 1099511628211ull;
        }
        sum = (sum ^ 0xffu) * 1099511628211ull;
    };
    for (auto _ : state) {
        cpu.clear();
        wall.clear();
        frameCpu.clear();
        answerCpu.clear();
        freshCpu.clear();
        routed = mostFrames = mostFreshFrames = 0;
        checksum = preparedChecksum = freshChecksum = 1469598103934665603ull;
        for (const Parser::parking& stand : stands)
            for (const Parser::runway& end : m.runways) {
                flight.lat = stand.lat;
                flight.lon = stand.lon;
                flight.heading = stand.heading;
                flight.parteDaGate = 1;
                auto& slot = flight.RunwayDeparture;
                slot.id = end.number;
                CopyText(slot.name, end.name);
                slot.lat = end.lat;
                slot.lon = end.lon;
                slot.thresholdMeters = end.displacedThreshold;
                slot.heading = end.heading;
                CopyText(flight.departureRunway, end.name);
                flight.taxiPoints.clear();
                const double cpu0 = ProcessCpuMs();
                const auto t0 = std::chrono::steady_clock::now();
                TracciaTaxiPath(&flight);
                wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
                cpu.push_back(ProcessCpuMs() - cpu0);
                if (flight.taxiPoints.size() >= 2) ++routed;
                add(checksum, flight.taxiPoints);

                flight.taxiPoints.clear();
                DepartureTaxi_PrepareRoute(&flight);
                double dearest = 0.0;
                int frames = 0;
                for (bool more = true; more;) {
                    const double f0 = ProcessCpuMs();
                    more = DepartureTaxi_AdvancePrepared(&flight);
                    dearest = std::max(dearest, ProcessCpuMs() - f0);
                    ++frames;
                }
                frameCpu.push_back(dearest);
                mostFrames = std::max(mostFrames, frames);
                const double a0 = ProcessCpuMs();
                TracciaTaxiPath(&flight);
                answerCpu.push_back(ProcessCpuMs() - a0);
                add(preparedChecksum, flight.taxiPoints);

                flight.taxiPoints.clear();
                DepartureTaxi_HoldAnswer(&flight, LayRoute);
                double freshDearest = 0.0;
                int freshFrames = 0;
                for (bool more = true; more; ++freshFrames) {
                    const double f0 = ProcessCpuMs();
                    more = DepartureTaxi_AdvancePrepared(&flight);
                    freshDearest = std::max(freshDearest, ProcessCpuMs() - f0);
                }
                freshCpu.push_back(freshDearest);
                mostFreshFrames = std::max(mostFreshFrames, freshFrames);
                add(freshChecksum, flight.taxiPoints);
            }
    }
    const double p50 = Percentile(cpu, 0.5), p95 = Percentile(cpu, 0.95), max = Percentile(cpu, 1.0);
    state.counters["cpu_p50_ms"] = p50;
    state.counters["cpu_p95_ms"] = p95;
    state.counters["cpu_max_ms"] = max;
    state.counters["wall_p95_ms"] = Percentile(wall, 0.95);
    std::printf(
        "TracciaTaxiPath %s (%zu nodes, %zu runway ends, %zu stands): %zu calls, %d routed, CPU (all threads) p50 "
        "%.2f ms, p95 %.2f ms, max %.2f ms; limit 30 ms; route checksum %016llx\n",
        ident, m.puntiTaxi.size(), m.runways.size(), stands.size(), cpu.size(), routed, p50, p95, max,
        static_cast<unsigned long long>(checksum));
    state.counters["prepared_frame_max_ms"] = Percentile(frameCpu, 1.0);
    state.counters["answer_p95_ms"] = Percentile(answerCpu, 0.95);
    std::printf(
        "  prepared over frames: dearest frame p95 %.2f ms, max %.2f ms (at most %d frames); answer p50 %.2f ms, "
        "p95 %.2f ms, max %.2f ms; route checksum %016llx (%s)\n",
        Percentile(frameCpu, 0.95), Percentile(frameCpu, 1.0), mostFrames, Percentile(answerCpu, 0.5),
        Percentile(answerCpu, 0.95), Percentile(answerCpu, 1.0), static_cast<unsigned long long>(preparedChecksum),
        preparedChecksum == checksum ? "the same" : "DIFFERENT");
    state.counters["fresh_frame_p95_ms"] = Percentile(freshCpu, 0.95);
    std::printf(
        "  searched afresh after a change: dearest frame p50 %.2f ms, p95 %.2f ms, max %.2f ms (at most %d frames); "
        "route checksum %016llx (%s)\n",
        Percentile(freshCpu, 0.5), Percentile(freshCpu, 0.95), Percentile(freshCpu, 1.0), mostFreshFrames,
        static_cast<unsigned long long>(freshChecksum), freshChecksum == checksum ? "the same" : "DIFFERENT");
    flight.departureAirport = Parser();
    flight.taxiPoints.clear();
    xpsim::stop();
}
// The arrival route at the same airports: from each runway end's threshold (the aircraft
// on the ground there, heading along the runway) to the stands spread over the airport, as
// ground's answer asks it, prepared a frame's share at a time and then answered; the CPU of
// the dearest frame and of the answer, and the checksum of the routes; and the parkings
// ground offers from each end (ArrivalParkingsOffered, every category), their CPU and the
// checksum of what they offer. Checksums are the same when a change only makes them faster.
void BM_ArrivalTaxi_RealAirport(benchmark::State& state, const char* ident) {
    if (!StartAt(state, ident, true)) return;
    pilot& flight = pilotObj;
    const Parser& m = flight.arrivalAirport;
    const std::vector<Parser::parking> stands = SpreadStands(m, 12);
    std::vector<double> frameCpu, answerCpu, offeredCpu;
    std::uint64_t routes = 1469598103934665603ull, offers = routes;
    int routed = 0;
    const auto mix = [](std::uint64_t& sum, std::uint64_t v) { sum = (sum ^ v) * 1099511628211ull; };
    for (auto _ : state) {
        frameCpu.clear();
        answerCpu.clear();
        offeredCpu.clear();
        routes = offers = 1469598103934665603ull;
        routed = 0;
        for (const Parser::runway& end : m.runways) {
            flight.lat = end.lat;
            flight.lon = end.lon;
            flight.heading = end.heading;
            flight.onGround = 1;
            flight.RunwayArrival = pilot::runwayInfo();
            CopyText(flight.RunwayArrival.name, end.name);
            for (int category = -1; category <= 3; ++category) {
                const double c0 = ProcessCpuMs();
                const std::vector<bool> offered =
                    ArrivalParkingsOffered(m, end.name, flight.lat, flight.lon, flight.heading, category);
                offeredCpu.push_back(ProcessCpuMs() - c0);
                for (const bool b : offered) mix(offers, b ? 1u : 0u);
                mix(offers, 0xffu);
            }
            for (const Parser::parking& stand : stands) {
                flight.RunwayParking = pilot::runwayInfo();
                CopyText(flight.RunwayParking.name, stand.name.c_str());
                flight.RunwayParking.lat = stand.lat;
                flight.RunwayParking.lon = stand.lon;
                flight.RunwayParking.heading = stand.heading;
                flight.taxiPoints.clear();
                ArrivalTaxi_PrepareRoute(&flight);
                double dearest = 0.0;
                for (bool more = true; more;) {
                    const double f0 = ProcessCpuMs();
                    more = ArrivalTaxi_AdvancePrepared(&flight);
                    dearest = std::max(dearest, ProcessCpuMs() - f0);
                }
                frameCpu.push_back(dearest);
                const double a0 = ProcessCpuMs();
                TracciaTaxiPathToParking(&flight);
                answerCpu.push_back(ProcessCpuMs() - a0);
                if (flight.taxiPoints.size() >= 2) ++routed;
                for (const auto& p : flight.taxiPoints) {
                    mix(routes, static_cast<std::uint64_t>(static_cast<std::int64_t>(p.lat * 1e7)));
                    mix(routes, static_cast<std::uint64_t>(static_cast<std::int64_t>(p.lon * 1e7)));
                }
                mix(routes, 0xffu);
            }
        }
    }
    state.counters["frame_p95_ms"] = Percentile(frameCpu, 0.95);
    state.counters["offered_max_ms"] = Percentile(offeredCpu, 1.0);
    std::printf(
        "Arrival %s (%zu nodes, %zu runway ends, %zu stands): %zu routes, %d routed; prepared over frames: dearest "
        "frame p95 %.2f ms, max %.2f ms; answer p95 %.2f ms, max %.2f ms; route checksum %016llx\n"
        "  parkings offered: p95 %.2f ms, max %.2f ms; offered checksum %016llx\n",
        ident, m.puntiTaxi.size(), m.runways.size(), stands.size(), frameCpu.size(), routed,
        Percentile(frameCpu, 0.95), Percentile(frameCpu, 1.0), Percentile(answerCpu, 0.95), Percentile(answerCpu, 1.0),
        static_cast<unsigned long long>(routes), Percentile(offeredCpu, 0.95), Percentile(offeredCpu, 1.0),
        static_cast<unsigned long long>(offers));
    ArrivalTaxi_DropPrepared();
    flight.arrivalAirport = Parser();
    flight.RunwayParking = pilot::runwayInfo();
    flight.taxiPoints.clear();
    xpsim::stop();
}
BENCHMARK_CAPTURE(BM_ArrivalTaxi_RealAirport, KSEA, "KSEA")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArrivalTaxi_RealAirport, LEBL, "LEBL")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArrivalTaxi_RealAirport, KORD, "KORD")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArrivalTaxi_RealAirport, KMIA, "KMIA")->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_DepartureTaxi_RealAirport, LEBL, "LEBL")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DepartureTaxi_RealAirport, MMUN, "MMUN")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DepartureTaxi_RealAirport, KMIA, "KMIA")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DepartureTaxi_RealAirport, KORD, "KORD")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DepartureTaxi_RealAirport, KDFW, "KDFW")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DepartureTaxi_RealAirport, EHAM, "EHAM")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace file_DepartureTaxiBench
