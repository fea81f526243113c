// The taxi routes at an airport whose scenery pack adds a network no real airport has: the
// sample Seattle-Tacoma with a grid of taxiway nodes (from 45 x 45, 2,000 nodes, to
// 450 x 450, 202,500) or a chain of 200,000 nodes joined to its network; the grid as a
// pack's apt.dat holds it and the reader keeps it, or added to the model past what the
// reader keeps (the route builder's own bound). Each run measures
// one request's route work as the ground exchange does it (the departure route for the
// taxi clearance, the arrival route, the runway exit; the departure and arrival routes also
// prepared over frames, as while the pilot's call plays, then answered) in CPU time of the whole process
// (its search threads included) and the peak memory it adds to the process; and the read
// of such a pack (the frame that loads the airport, and the later reads of the arrival
// airport, in the simulator's thread's own CPU time). Target: no request and no read above
// 50 ms of CPU (the network read is cut, and the work limit of a request makes its
// searches give up before), the memory a few hundred MB at most. The filing without the
// user placing such an airport from its runways is measured the same way.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../tests/support/HostilePack.h"
#include "../tests/support/HostileTaxiNetwork.h"
#include "../tests/support/RealTaxiAirports.h"
#include "airport/AirportGround.h"
#include "airport/AptDatIndex.h"
#include "airport/AptDatRead.h"
#include "base/AirportModel.h"
#include "base/BackgroundJobs.h"
#include "base/FixedText.h"
#include "base/Pilot.h"
#include "plugin/FirstFrame.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiRoute.h"
#include "windows/RouteGenerator.h"
#include "xpsim/Host.h"

namespace file_TaxiHostileBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kSampleAptDat =
    std::string(VORLANE_SAMPLE_SIM) + "/Global Scenery/Global Airports/Earth nav data/apt.dat";

bool StartHost() {
    static std::string root;
    if (root.empty()) {
        root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-hostile-" + std::to_string(getpid());
        std::filesystem::create_directories(root);
    }
    xpsim::Options o;
    o.simRoot = root;
    std::string error;
    return xpsim::start(o, &error);
}

// The process's peak resident memory, in MB, since the last reset.
double PeakMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0.0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Grid and Chain: the network added to the model as it stands, past what the reader keeps
// (the route builder's own bound); Pack: the grid as a scenery pack's apt.dat holds it,
// read as the plugin reads it (the network cut where it is read).
enum class Shape { Grid, Chain, Pack };

std::string WriteHostilePack(int side);

// KSEA with the added network (a grid of side x side nodes, or the chain); the aircraft at
// its far end, heading north.
bool LoadHostileKsea(Shape shape, int side = 450) {
    Parser& m = pilotObj.departureAirport;
    m = Parser();
    const std::string pack = shape == Shape::Pack ? WriteHostilePack(side) : kSampleAptDat;
    if (pack.empty()) return false;
    const bool read = m.readAptDat("KSEA", pack, 0, 0.0f) == 1;
    if (shape == Shape::Pack) std::remove(pack.c_str());
    if (!read || m.puntiTaxi.empty() || m.parkings.empty()) return false;
    // Joined at the network node nearest the first parking.
    const Parser::parking& stand = m.parkings.front();
    int join = 0;
    double best = 1e300;
    for (std::size_t i = 0; i < m.puntiTaxi.size(); ++i) {
        const double dLat = m.puntiTaxi[i].lat - stand.lat, dLon = m.puntiTaxi[i].lon - stand.lon;
        if (dLat * dLat + dLon * dLon < best) {
            best = dLat * dLat + dLon * dLon;
            join = static_cast<int>(i);
        }
    }
    int far = join;
    if (shape == Shape::Grid) far = hostilenet::addGrid(m, join, side);
    if (shape == Shape::Chain) far = hostilenet::addChain(m, join, 200000);
    if (shape == Shape::Pack) {
        // The kept node farthest from the parking.
        double most = -1.0;
        for (std::size_t i = 0; i < m.puntiTaxi.size(); ++i) {
            const double dLat = m.puntiTaxi[i].lat - stand.lat, dLon = m.puntiTaxi[i].lon - stand.lon;
            if (dLat * dLat + dLon * dLon > most) {
                most = dLat * dLat + dLon * dLon;
                far = static_cast<int>(i);
            }
        }
    }
    pilotObj.arrivalAirport = Parser();
    pilotObj.lat = m.puntiTaxi[static_cast<std::size_t>(far)].lat;
    pilotObj.lon = m.puntiTaxi[static_cast<std::size_t>(far)].lon;
    pilotObj.heading = 0.0f;
    pilotObj.onGround = 1;
    realtaxi::departOn(m.runways.front(), &pilotObj);
    return true;
}

// CPU time of the whole process (every thread), in ms.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
double Ms(double since) { return CpuMs() - since; }
// CPU time of the calling thread alone (a callback's own, the worker's apart), in ms.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The routes laid by answers that waited for their searches.
void LayDeparture(pilot* flight) { TracciaTaxiPath(flight); }
void LayArrival(pilot* flight) { TracciaTaxiPathToParking(flight); }

// Frames of the searches held answers wait for, until none is left: the frames and the CPU
// of the dearest (the answers' own included).
void HeldFrames(bool (*advance)(pilot*, long long), int* frames, double* dearest) {
    *frames = 0;
    *dearest = 0.0;
    for (bool more = true; more; ++*frames) {
        const double start = CpuMs();
        more = advance(&pilotObj, kTaxiFrameWorkNodes);
        *dearest = std::max(*dearest, Ms(start));
    }
}

void BM_TaxiRoutes_HostileNetwork(benchmark::State& state, Shape shape) {
    if (!StartHost()) {
        state.SkipWithError("host did not start");
        return;
    }
    const int side = shape == Shape::Chain ? 0 : static_cast<int>(state.range(0));
    if (!LoadHostileKsea(shape, side)) {
        state.SkipWithError("no sample KSEA");
        xpsim::stop();
        return;
    }
    const Parser& m = pilotObj.departureAirport;
    double departure = 0.0, arrival = 0.0, exitMs = 0.0, peak = 0.0, preparedFrameMax = 0.0, answer = 0.0;
    std::size_t departurePoints = 0, arrivalPoints = 0;
    int preparedFrames = 0, arrivalFrames = 0;
    bool preparedSame = false, arrivalSame = false;
    double arrivalFrameMax = 0.0, arrivalAnswer = 0.0;
    int freshFrames = 0, freshArrivalFrames = 0;
    double freshFrameMax = 0.0, freshArrivalFrameMax = 0.0, offeredMs = 0.0;
    bool freshSame = false, freshArrivalSame = false;
    for (auto _ : state) {
        ResetPeak();
        const double before = PeakMb();
        pilotObj.taxiPoints.clear();
        auto start = CpuMs();
        TracciaTaxiPath(&pilotObj);
        DetectRunwayCrossings(&pilotObj);
        departure = Ms(start);
        departurePoints = pilotObj.taxiPoints.size();

        // The same request as the taxi request asks it: prepared a frame's share at a time
        // while the pilot's call plays, then answered.
        pilotObj.taxiPoints.clear();
        DepartureTaxi_PrepareRoute(&pilotObj);
        preparedFrames = 0;
        preparedFrameMax = 0.0;
        for (bool more = true; more; ++preparedFrames) {
            start = CpuMs();
            more = DepartureTaxi_AdvancePrepared(&pilotObj);
            preparedFrameMax = std::max(preparedFrameMax, Ms(start));
        }
        start = CpuMs();
        TracciaTaxiPath(&pilotObj);
        DetectRunwayCrossings(&pilotObj);
        answer = Ms(start);
        preparedSame = pilotObj.taxiPoints.size() == departurePoints;
        // Searched afresh after a change (a runway change, a teleport, a readback from
        // elsewhere): held for its searches, laid on the frame they end.
        pilotObj.taxiPoints.clear();
        DepartureTaxi_HoldAnswer(&pilotObj, LayDeparture);
        HeldFrames(DepartureTaxi_AdvancePrepared, &freshFrames, &freshFrameMax);
        freshSame = pilotObj.taxiPoints.size() == departurePoints;

        // The arrival route to the first parking and the runway exit, on the same model.
        pilotObj.arrivalAirport = m;
        const Parser::parking& stand = m.parkings.front();
        pilotObj.RunwayParking = pilot::runwayInfo();
        CopyText(pilotObj.RunwayParking.name, stand.name.c_str());
        pilotObj.RunwayParking.lat = stand.lat;
        pilotObj.RunwayParking.lon = stand.lon;
        pilotObj.RunwayParking.heading = stand.heading;
        CopyText(pilotObj.RunwayArrival.name, m.runways.front().name);
        start = CpuMs();
        TracciaTaxiPathToParking(&pilotObj);
        arrival = Ms(start);
        arrivalPoints = pilotObj.taxiPoints.size();
        // The same route as ground's answer asks it: prepared a frame's share at a time while
        // the pilot's call plays, then answered.
        pilotObj.taxiPoints.clear();
        ArrivalTaxi_PrepareRoute(&pilotObj);
        arrivalFrames = 0;
        arrivalFrameMax = 0.0;
        for (bool more = true; more; ++arrivalFrames) {
            start = CpuMs();
            more = ArrivalTaxi_AdvancePrepared(&pilotObj);
            arrivalFrameMax = std::max(arrivalFrameMax, Ms(start));
        }
        start = CpuMs();
        TracciaTaxiPathToParking(&pilotObj);
        arrivalAnswer = Ms(start);
        arrivalSame = pilotObj.taxiPoints.size() == arrivalPoints;
        pilotObj.taxiPoints.clear();
        ArrivalTaxi_HoldAnswer(&pilotObj, LayArrival);
        HeldFrames(ArrivalTaxi_AdvancePrepared, &freshArrivalFrames, &freshArrivalFrameMax);
        freshArrivalSame = pilotObj.taxiPoints.size() == arrivalPoints;
        // The parkings ground may give (the parking redraw, the parking map's draw).
        start = CpuMs();
        ArrivalParkingsOffered(m, pilotObj.RunwayArrival.name, pilotObj.lat, pilotObj.lon, pilotObj.heading, -1);
        offeredMs = Ms(start);

        double lat, lon;
        realtaxi::onCentreLine(m.runways.front(), 400.0, &lat, &lon);
        const double keepLat = pilotObj.lat, keepLon = pilotObj.lon;
        pilotObj.lat = lat;
        pilotObj.lon = lon;
        pilotObj.heading = m.runways.front().heading;
        start = CpuMs();
        TracciaTaxiPathToRunwayExit(&pilotObj);
        exitMs = Ms(start);
        pilotObj.lat = keepLat;
        pilotObj.lon = keepLon;
        pilotObj.heading = 0.0f;
        pilotObj.arrivalAirport = Parser();
        peak = PeakMb() - before;
    }
    state.counters["departure_ms"] = departure;
    state.counters["prepared_frame_max_ms"] = preparedFrameMax;
    state.counters["answer_ms"] = answer;
    state.counters["arrival_ms"] = arrival;
    state.counters["exit_ms"] = exitMs;
    state.counters["peak_added_mb"] = peak;
    std::printf(
        "KSEA + %s (%zu nodes): departure %.1f ms CPU (%zu points), arrival %.1f ms CPU (%zu points), runway "
        "exit %.1f ms CPU; peak memory added %.0f MB (limit: 50 ms of CPU a request)\n",
        shape == Shape::Chain ? "200,000-node chain"
                              : (std::to_string(side) + " x " + std::to_string(side) +
                                 (shape == Shape::Pack ? " grid pack, as read" : " grid, unread"))
                                    .c_str(),
        m.puntiTaxi.size(), departure, departurePoints, arrival, arrivalPoints, exitMs, peak);
    std::printf("  departure prepared over %d frames: dearest frame %.1f ms CPU, answer %.1f ms CPU (%s points)\n",
                preparedFrames, preparedFrameMax, answer, preparedSame ? "the same" : "OTHER");
    std::printf("  arrival prepared over %d frames: dearest frame %.1f ms CPU, answer %.1f ms CPU (%s points)\n",
                arrivalFrames, arrivalFrameMax, arrivalAnswer, arrivalSame ? "the same" : "OTHER");
    std::printf("  searched afresh after a change: departure over %d frames, dearest %.1f ms CPU (%s points); "
                "arrival over %d frames, dearest %.1f ms CPU (%s points)\n",
                freshFrames, freshFrameMax, freshSame ? "the same" : "OTHER", freshArrivalFrames, freshArrivalFrameMax,
                freshArrivalSame ? "the same" : "OTHER");
    std::printf("  parkings offered: %.1f ms CPU\n", offeredMs);
    state.counters["fresh_frame_max_ms"] = freshFrameMax;
    state.counters["fresh_arrival_frame_max_ms"] = freshArrivalFrameMax;
    state.counters["offered_ms"] = offeredMs;
    state.counters["arrival_frame_max_ms"] = arrivalFrameMax;
    state.counters["arrival_answer_ms"] = arrivalAnswer;
    pilotObj.departureAirport = Parser();
    xpsim::stop();
}
BENCHMARK_CAPTURE(BM_TaxiRoutes_HostileNetwork, Pack, Shape::Pack)
    ->Arg(45)
    ->Arg(100)
    ->Arg(140)
    ->Arg(225)
    ->Arg(450)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_TaxiRoutes_HostileNetwork, Grid, Shape::Grid)
    ->Arg(225)
    ->Arg(450)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_TaxiRoutes_HostileNetwork, Chain, Shape::Chain)->Unit(benchmark::kMillisecond)->Iterations(1);

// A scenery pack's KSEA: the sample's airport with a grid of side x side taxi route nodes
// (rows 1201 and 1202, 10 m apart) joined to its network's first node; the path of the
// written apt.dat, empty when the sample has no KSEA network.
std::string WriteHostilePack(int side) {
    const std::string pack = hostilepack::kseaGridAptDat(kSampleAptDat, side, side);
    if (pack.empty()) return "";
    const std::string path =
        std::filesystem::temp_directory_path().string() + "/vorlane-hostile-pack-" + std::to_string(getpid()) + ".dat";
    std::ofstream(path) << pack;
    return path;
}

// The host started and the pack written (its path); empty, the run skipped, when either fails.
std::string StartWithHostilePack(benchmark::State& state, int side) {
    if (!StartHost()) {
        state.SkipWithError("host did not start");
        return "";
    }
    const std::string path = WriteHostilePack(side);
    if (path.empty()) {
        state.SkipWithError("no sample KSEA network");
        xpsim::stop();
    }
    return path;
}

// Reading that pack (a grid of the side given): the frame that loads the airport, whole
// as it once did, and its share now (the read stops there and goes on a worker).
void BM_ReadAptDat_HostilePack(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const std::string path = StartWithHostilePack(state, side);
    if (path.empty()) return;
    double ms = 0.0, peak = 0.0;
    std::size_t nodes = 0;
    for (auto _ : state) {
        Parser m;
        ResetPeak();
        const double before = PeakMb();
        const auto start = CpuMs();
        m.readAptDat("KSEA", path, 0, 0.0f);
        ms = Ms(start);
        peak = PeakMb() - before;
        nodes = m.puntiTaxi.size();
    }
    // What the frame that loads the airport pays now: the read within its share of the
    // file, which stops there and hands the whole read to a worker.
    double frameMs = 0.0;
    int frameRead = 0;
    {
        Parser m;
        const auto start = CpuMs();
        frameRead = AptDat_ReadWithin(m, "KSEA", path, 0, 0.0f, kFirstFrameReadBytes);
        frameMs = Ms(start);
    }
    state.counters["read_ms"] = ms;
    state.counters["first_frame_ms"] = frameMs;
    state.counters["peak_added_mb"] = peak;
    std::printf(
        "reading KSEA + %d x %d grid pack (%zu nodes kept): %.1f ms CPU whole, peak memory added %.0f MB; the "
        "first frame's share %.1f ms CPU (%s) (limit: 50 ms of CPU)\n",
        side, side, nodes, ms, peak, frameMs, frameRead == kAptDatReadStoppedAtLimit ? "stopped at its limit" : "read whole");
    std::remove(path.c_str());
    xpsim::stop();
}
BENCHMARK(BM_ReadAptDat_HostilePack)->Arg(75)->Arg(100)->Arg(150)->Arg(450)->Unit(benchmark::kMillisecond)->Iterations(1);

// The reads of the arrival airport later in the flight (the arrival's set-up as the
// destination nears, the Center's hand-off, the parking assignment, the runway dialogs),
// with that pack as the arrival: each callback once read it whole (the first figure, as
// above); now each reads its frame's share and hands the whole read to the worker, the flow
// going on when it lands (the second figure, the callback's part). A model read so before,
// of an unchanged file, is kept by the parking assignment (the third figure).
void BM_ArrivalRead_HostilePack(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const std::string path = StartWithHostilePack(state, side);
    if (path.empty()) return;
    double wholeMs = 0.0, shareMs = 0.0, callbackMs = 0.0, keptMs = 0.0, groundMs = 0.0, groundWholeMs = 0.0,
           groundModelMs = 0.0;
    VK::AirportGround::Ground groundShare = VK::AirportGround::Ground::None;
    bool waited = false, kept = false;
    for (auto _ : state) {
        Parser whole;
        auto start = ThreadCpuMs();
        whole.readAptDat("KSEA", path, 0, 0.0f);
        wholeMs = ThreadCpuMs() - start;

        {
            Parser share;
            start = ThreadCpuMs();
            AptDat_ReadWithin(share, "KSEA", path, 0, 0.0f, kFirstFrameReadBytes);
            shareMs = ThreadCpuMs() - start;
        }
        AptDat_ForgetReadOrWait();
        Parser& model = pilotObj.arrivalAirport;
        model = Parser();
        // The simulator's thread's own CPU: the worker starts on the whole read at once.
        start = ThreadCpuMs();
        waited = !AptDat_ReadOrWait(model, "KSEA", path, 0, 0.0f, "bench", {});
        callbackMs = ThreadCpuMs() - start;
        AptDat_WaitOffFrameReads(600000);
        BackgroundJobs_DrainAll();  // the frame the read lands: the model taken

        start = ThreadCpuMs();
        kept = AptDat_HoldsOversizedRead(model, "KSEA", path, 0);
        keptMs = ThreadCpuMs() - start;
        AptDat_ForgetReadOrWait();

        // What the check for a landing at another field pays before it reads that field:
        // whether the aircraft stands on it (a place on none of its surfaces). Once the whole
        // pass; now a frame's share of the file, the rest told by the model read off the frame.
        start = ThreadCpuMs();
        VK::AirportGround::StandsAt(path, 0, 47.4300, -122.2900, 0);
        groundWholeMs = ThreadCpuMs() - start;
        start = ThreadCpuMs();
        groundShare = VK::AirportGround::StandsAt(path, 0, 47.4300, -122.2900, kFirstFrameReadBytes);
        groundMs = ThreadCpuMs() - start;
        start = ThreadCpuMs();
        VK::AirportGround::StandsOn(whole, 47.4300, -122.2900);
        groundModelMs = ThreadCpuMs() - start;
    }
    state.counters["whole_read_ms"] = wholeMs;
    state.counters["callback_ms"] = callbackMs;
    std::printf(
        "the arrival's read of KSEA + %d x %d grid pack: %.1f ms CPU whole in the callback before; now %.1f ms (%s; "
        "the frame's share alone %.1f ms), the read kept by the parking assignment %.3f ms (%s) (limit: 50 ms of "
        "CPU)\n",
        side, side, wholeMs, callbackMs, waited ? "the rest off the frame" : "read whole in the callback", shareMs, keptMs,
        kept ? "kept" : "NOT kept");
    state.counters["stands_at_ms"] = groundMs;
    state.counters["stands_at_whole_ms"] = groundWholeMs;
    std::printf(
        "  whether the aircraft stands on that field (the look for a landing elsewhere): %.1f ms CPU over the whole "
        "file before; now %.1f ms (the frame's share: %s), then %.1f ms in the model read off the frame (limit: 50 "
        "ms of CPU)\n",
        groundWholeMs, groundMs, VK::AirportGround::GroundName(groundShare), groundModelMs);
    std::remove(path.c_str());
    xpsim::stop();
}
BENCHMARK(BM_ArrivalRead_HostilePack)->Arg(100)->Arg(300)->Arg(450)->Unit(benchmark::kMillisecond)->Iterations(1);

// A filing without the user (the developer's AutoFly start-up plan) placing an airport the
// navigation database lacks from its runways, with that pack as the airport: the call once
// read it whole (the first figure); now it reads its frame's share and hands the whole read
// to the worker, the filing run again when it lands (the second figure, the callback's part).
void BM_HeadlessPlacement_HostilePack(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const std::string kseaPath = StartWithHostilePack(state, side);
    if (kseaPath.empty()) return;
    // The pack's airport under a code the navigation database lacks.
    std::string pack;
    {
        std::ifstream in(kseaPath);
        pack.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::remove(kseaPath.c_str());
    const std::size_t header = pack.find(" KSEA ");
    if (header != std::string::npos) pack.replace(header, 6, " XHUG ");
    const std::string path = kseaPath + ".xhug";
    std::ofstream(path) << pack;
    IcaoMap["XHUG"] = {path, 0};
    double wholeMs = 0.0, callbackMs = 0.0;
    bool placed = false, resumed = false;
    for (auto _ : state) {
        Parser whole;
        auto start = ThreadCpuMs();
        whole.readAptDat("XHUG", path, 0, 0.0f);
        wholeMs = ThreadCpuMs() - start;

        AptDat_ForgetReadOrWait();
        RouteGen_Forget();
        generateFlightPlanAtOnce = true;
        generateFlightPlanResume = [&resumed] { resumed = true; };
        float lat = 0.0f, lon = 0.0f;
        char found[32];
        start = ThreadCpuMs();
        placed = GetAirportCoordsForFlightPlan("XHUG", &lat, &lon, found);
        callbackMs = ThreadCpuMs() - start;
        AptDat_WaitOffFrameReads(600000);
        BackgroundJobs_DrainAll();  // the frame the read lands: the filing runs again
        generateFlightPlanAtOnce = false;
        generateFlightPlanResume = nullptr;
        AptDat_ForgetReadOrWait();
        RouteGen_Forget();
    }
    IcaoMap.erase("XHUG");
    state.counters["whole_read_ms"] = wholeMs;
    state.counters["callback_ms"] = callbackMs;
    std::printf(
        "the headless filing's placement of XHUG (KSEA + %d x %d grid pack): %.1f ms CPU whole in the callback "
        "before; now %.1f ms (%s; the filing run again when it landed: %s) (limit: 50 ms of CPU)\n",
        side, side, wholeMs, callbackMs, placed ? "placed in the callback" : "the rest off the frame",
        resumed ? "yes" : "NO");
    std::remove(path.c_str());
    xpsim::stop();
}
BENCHMARK(BM_HeadlessPlacement_HostilePack)->Arg(100)->Arg(450)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

}  // namespace file_TaxiHostileBench
