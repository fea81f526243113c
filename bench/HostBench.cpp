// Speed of the simulated host's hot paths: a frame, a dataref read, a nearest-navaid
// search over the sample scenery.
#include <benchmark/benchmark.h>

#include "xpsim/Host.h"

#include "XPLMDataAccess.h"
#include "XPLMNavigation.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace file_HostBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

void startSample() {
    static std::string root;
    if (root.empty()) {
        root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-sim";
        std::filesystem::remove_all(root);
        std::filesystem::copy(VORLANE_SAMPLE_SIM, root, std::filesystem::copy_options::recursive);
    }
    xpsim::Options o;
    o.simRoot = root;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
}

void BM_HostFrame(benchmark::State& state) {
    startSample();
    xpsim::placeAircraft(47.44, -122.30, 180, 130, true);
    xpsim::setGroundSpeedKnots(20);
    for (auto _ : state) xpsim::runFrame();
    xpsim::stop();
}
BENCHMARK(BM_HostFrame);

void BM_DatarefRead(benchmark::State& state) {
    startSample();
    XPLMDataRef lat = XPLMFindDataRef("sim/flightmodel/position/latitude");
    for (auto _ : state) benchmark::DoNotOptimize(XPLMGetDatad(lat));
    xpsim::stop();
}
BENCHMARK(BM_DatarefRead);

void BM_FindNearestVor(benchmark::State& state) {
    startSample();
    float lat = 47.45f, lon = -122.31f;
    for (auto _ : state) benchmark::DoNotOptimize(XPLMFindNavAid(nullptr, nullptr, &lat, &lon, nullptr, xplm_Nav_VOR));
    xpsim::stop();
}
BENCHMARK(BM_FindNearestVor);

}  // namespace

}  // namespace file_HostBench
