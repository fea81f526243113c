// The parking selection map's timings, each beside the airport's parkings and taxi nodes:
//   - a hover change: the preview path to a newly hovered parking (target 10 ms), on its
//     own and as the whole frame in which the pointer moves onto another parking;
//   - a frame of the map window with a parking hovered, under the simulated host, without
//     rasterisation: the map's own work with its GL and text calls, no pixel drawn (target
//     1 ms).
// Seattle-Tacoma comes from the sample scenery; Toronto (a fallback network built from its
// painted lines) from the shared real data in shared/data/xplane-format beside the
// repository, skipped without it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/AirportModel.h"
#include "base/Pilot.h"
#include "windows/ParkingMap.h"
#include "xpsim/Host.h"

namespace file_ParkingMapBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

namespace fs = std::filesystem;

// Byte offset of the airport's header row in an apt.dat; -1 when absent.
long headerOffset(const std::string& path, const std::string& ident) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    char line[4096];
    long offset = std::ftell(f);
    long found = -1;
    while (std::fgets(line, sizeof line, f)) {
        char code[8] = {}, id[64] = {};
        if (std::sscanf(line, "%7s %*s %*s %*s %63s", code, id) == 2 &&
            (std::string(code) == "1" || std::string(code) == "16" || std::string(code) == "17") && ident == id) {
            found = offset;
            break;
        }
        offset = std::ftell(f);
    }
    std::fclose(f);
    return found;
}

void startHost() {
    static std::string root;
    if (root.empty()) {
        root = (fs::temp_directory_path() / "vorlane-bench-parking-map").string();
        fs::create_directories(root);
    }
    xpsim::Options o;
    o.simRoot = root;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
}

// Seattle-Tacoma from the sample scenery.
bool readSeattle(Parser* airport) {
    const std::string path = std::string(VORLANE_SAMPLE_SIM) + "/Global Scenery/Global Airports/Earth nav data/apt.dat";
    const long offset = headerOffset(path, "KSEA");
    return offset >= 0 && airport->readAptDat("KSEA", path, offset, 0.0f) == 1;
}

// Toronto cut out of the shared real data once per run.
bool readToronto(Parser* airport) {
    static std::string cut;
    const std::string packed = std::string(VORLANE_SAMPLE_SIM) + "/../../../shared/data/xplane-format/apt.dat.gz";
    if (!fs::exists(packed)) return false;
    if (cut.empty()) {
        cut = (fs::temp_directory_path() / "vorlane-bench-cyyz.dat").string();
        const std::string command = "{ printf 'I\\n1000 Version\\n\\n'; gzip -dc '" + packed +
                                    "' | LC_ALL=C awk '($1==\"1\"||$1==\"16\"||$1==\"17\"){keep=($5==\"CYYZ\")} "
                                    "keep{print}'; printf '99\\n'; } > '" +
                                    cut + "'";
        if (std::system(command.c_str()) != 0) return false;
    }
    const long offset = headerOffset(cut, "CYYZ");
    return offset >= 0 && airport->readAptDat("CYYZ", cut, offset, 0.0f) == 1;
}

bool readAirport(const std::string& ident, Parser* airport) {
    return ident == "KSEA" ? readSeattle(airport) : readToronto(airport);
}

void count(benchmark::State& state, const Parser& airport) {
    state.counters["parkings"] = static_cast<double>(airport.parkings.size());
    state.counters["nodes"] = static_cast<double>(airport.puntiTaxi.size());
}

// The aircraft on the taxi node farthest from the first parking, so previews run long.
void placeAircraftFar(const Parser& airport) {
    double best = -1.0;
    for (const auto& n : airport.puntiTaxi) {
        const double dLat = n.lat - airport.parkings[0].lat, dLon = n.lon - airport.parkings[0].lon;
        const double d = dLat * dLat + dLon * dLon;
        if (d > best) best = d, pilotObj.lat = n.lat, pilotObj.lon = n.lon;
    }
}

void HoverChange(benchmark::State& state, const std::string& ident) {
    startHost();
    Parser airport;
    if (!readAirport(ident, &airport) || airport.parkings.empty()) {
        state.SkipWithError((ident + " not available").c_str());
        xpsim::stop();
        return;
    }
    placeAircraftFar(airport);
    const ParkingMapModel model = ParkingMap_ModelOf(airport);
    const int parkings = static_cast<int>(airport.parkings.size());
    int next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParkingMap_PreviewPath(model, pilotObj.lat, pilotObj.lon, next));
        next = (next + 7) % parkings;
    }
    count(state, airport);
    xpsim::stop();
}

// Runs `frames` for the timing loop under the simulated host without rasterisation: the
// map's frames do all their own work and make their GL and text calls; no pixel is drawn.
template <typename Frames>
void withoutRasterisation(Frames&& frames) {
    xpsim::setNoRaster(true);
    frames();
    xpsim::setNoRaster(false);
}

// The map shown over the airport with the aircraft far from the first parking; false (and
// the benchmark skipped) when the airport cannot be read.
bool showMap(benchmark::State& state, const std::string& ident, Parser* airport) {
    startHost();
    if (!readAirport(ident, airport) || airport->parkings.empty()) {
        state.SkipWithError((ident + " not available").c_str());
        xpsim::stop();
        return false;
    }
    placeAircraftFar(*airport);
    ParkingMap_Show(*airport);
    xpsim::runFrame();
    return true;
}

void pointAt(const Parser& airport, int parking) {
    int x = 0, y = 0;
    const auto& p = airport.parkings[static_cast<std::size_t>(parking)];
    ParkingMap_Project(p.lat, p.lon, &x, &y);
    xpsim::moveMouse(x, y);
}

void MapFrame(benchmark::State& state, const std::string& ident) {
    Parser airport;
    if (!showMap(state, ident, &airport)) return;
    pointAt(airport, 0);
    xpsim::runFrame();
    withoutRasterisation([&] {
        for (auto _ : state) xpsim::runFrame();
    });
    count(state, airport);
    state.counters["hovered"] = ParkingMap_HoveredIndex();
    ParkingMap_Destroy();
    xpsim::stop();
}

// Each timed frame the pointer has just moved onto another parking (the first and the one
// farthest from it in turn), so the frame finds the new parking and builds its preview.
void HoverChangeFrame(benchmark::State& state, const std::string& ident) {
    Parser airport;
    if (!showMap(state, ident, &airport)) return;
    int far = 0;
    double best = -1.0;
    for (std::size_t i = 0; i < airport.parkings.size(); ++i) {
        const double dLat = airport.parkings[i].lat - airport.parkings[0].lat;
        const double dLon = airport.parkings[i].lon - airport.parkings[0].lon;
        if (dLat * dLat + dLon * dLon > best) best = dLat * dLat + dLon * dLon, far = static_cast<int>(i);
    }
    int next = 0;
    long changes = 0;
    withoutRasterisation([&] {
        for (auto _ : state) {
            state.PauseTiming();
            pointAt(airport, next);
            state.ResumeTiming();
            xpsim::runFrame();
            if (ParkingMap_HoveredIndex() == next) ++changes;
            next = next == 0 ? far : 0;
        }
    });
    if (changes != static_cast<long>(state.iterations())) state.SkipWithError("a frame missed the hovered parking");
    count(state, airport);
    ParkingMap_Destroy();
    xpsim::stop();
}

void BM_ParkingMapHoverChangeKSEA(benchmark::State& state) { HoverChange(state, "KSEA"); }
BENCHMARK(BM_ParkingMapHoverChangeKSEA)->Unit(benchmark::kMillisecond);
void BM_ParkingMapHoverChangeCYYZ(benchmark::State& state) { HoverChange(state, "CYYZ"); }
BENCHMARK(BM_ParkingMapHoverChangeCYYZ)->Unit(benchmark::kMillisecond);
void BM_ParkingMapHoverChangeFrameKSEA(benchmark::State& state) { HoverChangeFrame(state, "KSEA"); }
BENCHMARK(BM_ParkingMapHoverChangeFrameKSEA)->Unit(benchmark::kMillisecond);
void BM_ParkingMapHoverChangeFrameCYYZ(benchmark::State& state) { HoverChangeFrame(state, "CYYZ"); }
BENCHMARK(BM_ParkingMapHoverChangeFrameCYYZ)->Unit(benchmark::kMillisecond);
void BM_ParkingMapFrameKSEA(benchmark::State& state) { MapFrame(state, "KSEA"); }
BENCHMARK(BM_ParkingMapFrameKSEA)->Unit(benchmark::kMillisecond);
void BM_ParkingMapFrameCYYZ(benchmark::State& state) { MapFrame(state, "CYYZ"); }
BENCHMARK(BM_ParkingMapFrameCYYZ)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace file_ParkingMapBench
