// The taxi guide's timings:
//   - a frame of the guide lights with 960 lights shown, the aircraft on the row (target
//     0.3 ms a frame); and the same frame with the connector shown, its 40 terrain probes
//     answered by the host;
//   - placing the lights of a 1,000-point guide: terrain probes, smoothing, instances
//     (target 10 ms);
//   - building a guide line of about 1,000 points from a route with corners.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "base/Pilot.h"
#include "base/TickState.h"
#include "taxi/TaxiArrows.h"
#include "taxi/TaxiRoute.h"
#include "xpsim/Host.h"

namespace file_TaxiGuideBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kLat0 = 47.45;
constexpr double kLon0 = -122.30;

void startHost() {
    namespace fs = std::filesystem;
    static std::string root;
    if (root.empty()) {
        root = (fs::temp_directory_path() / "vorlane-bench-guide").string();
        const fs::path dir = fs::path(root) / "Resources/plugins/Vorlane";
        fs::create_directories(dir);
        const fs::path source = fs::path(VORLANE_SAMPLE_SIM) / "../plugin";
        for (const char* name : {"taxi_guide_light.obj", "taxi_guide_light_bright.obj"})
            fs::copy_file(source / name, dir / name, fs::copy_options::overwrite_existing);
    }
    xpsim::Options o;
    o.simRoot = root;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
    xpsim::setTerrainFlat(120.0);
    xpsim::placeAircraft(kLat0, kLon0, 0.0, 120.0, true);
}

pilot::linePoint Point(double northNm, double eastNm) {
    pilot::linePoint p;
    p.lat = kLat0 + northNm / 60.0;
    p.lon = kLon0 + eastNm / 60.0 / std::cos(kLat0 * 3.141592653589793 / 180.0);
    return p;
}

// A zig-zag route of about lengthNm: legs of 0.25 nm turning 90 degrees.
void ZigZagRoute(pilot* f, double lengthNm) {
    f->taxiPoints.clear();
    double north = 0, east = 0;
    f->taxiPoints.push_back(Point(north, east));
    for (int leg = 0; leg * 0.25 < lengthNm; ++leg) {
        (leg % 2 ? east : north) += 0.25;
        f->taxiPoints.push_back(Point(north, east));
    }
}

// A flight with taxi approved on a straight guide north of the aircraft, guideNm long.
pilot* GuidedFlight(double guideNm) {
    static pilot flight;
    flight.~pilot();
    new (&flight) pilot();
    flight.isFPFiled = 1;
    flight.isTaxiingApproved = 1;
    flight.lat = kLat0;
    flight.lon = kLon0;
    flight.taxiPoints = {Point(0, 0), Point(guideNm, 0)};
    taxiGuide.clear();
    TracciaTaxiGuide(&flight);
    return &flight;
}

void GuideLightsFrame(benchmark::State& state, double headingDeg) {
    startHost();
    pilot* f = GuidedFlight(3.0);  // about 1,000 points: 960 lights can be shown
    f->heading = static_cast<float>(headingDeg);
    f->lat = kLat0 - 100.0 / 111120.0;
    cachedElapsedTime = 10.0f;
    TaxiArrows_Update(f);  // the placement
    int step = 0;
    for (auto _ : state) {
        cachedElapsedTime += 1.0f / 30.0f;
        f->lat = kLat0 - (100.0 - (step++ % 20) * 0.1) / 111120.0;  // rolling toward the row
        TaxiArrows_Update(f);
    }
    TaxiArrows_Cleanup();
    taxiGuide.clear();
    xpsim::stop();
}

void BM_GuideLightsFrameOnTheRow(benchmark::State& state) { GuideLightsFrame(state, 0.0); }
BENCHMARK(BM_GuideLightsFrameOnTheRow)->Unit(benchmark::kMicrosecond);

void BM_GuideLightsFrameWithConnector(benchmark::State& state) { GuideLightsFrame(state, 60.0); }
BENCHMARK(BM_GuideLightsFrameWithConnector)->Unit(benchmark::kMicrosecond);

void BM_GuideLightsPlace1000Points(benchmark::State& state) {
    startHost();
    pilot* f = GuidedFlight(2.997);
    state.counters["points"] = static_cast<double>(taxiGuide.size());
    cachedElapsedTime = 10.0f;
    for (auto _ : state) {
        TaxiArrows_InvalidateCache();
        cachedElapsedTime += 1.0f / 30.0f;
        TaxiArrows_Update(f);
    }
    TaxiArrows_Cleanup();
    taxiGuide.clear();
    xpsim::stop();
}
BENCHMARK(BM_GuideLightsPlace1000Points)->Unit(benchmark::kMillisecond);

void BM_TaxiGuideBuild1000Points(benchmark::State& state) {
    static pilot flight;
    ZigZagRoute(&flight, 3.0);
    for (auto _ : state) {
        taxiGuide.clear();
        TracciaTaxiGuide(&flight);
    }
    state.counters["points"] = static_cast<double>(taxiGuide.size());
    taxiGuide.clear();
}
BENCHMARK(BM_TaxiGuideBuild1000Points)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace file_TaxiGuideBench
