// The traffic provider's readers: a refresh whose sequence numbers did not change (the
// test provider plugin publishing 63 slots, read from the plugin's flight loop; target
// 0.5 µs or less), and the parse of 96 reservation lines (50 µs or less).
#include <benchmark/benchmark.h>

#include "xpsim/Host.h"

#include "XPLMProcessing.h"
#include "base/AutoFlyLink.h"
#include "traffic/TrafficProviderReaders.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace file_TrafficProviderBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

std::string reservationsText() {
    std::string text;
    for (int i = 1; i <= kVFTMaxReservations; ++i)
        text += "ASA" + std::to_string(i) + "|RWY16L|departure roll behind traffic|eta=" + std::to_string(i) + ".5.." +
                std::to_string(i + 40) + "|at=" + std::to_string(i % 7) + "|hdg=163|" + std::to_string(i * 1.25) +
                "|-2.5\n";
    return text;
}

#ifdef XPSIM_TEST_PLUGIN_DIR
// The refreshes run where the plugin runs them, inside one of its flight loops: a dataref
// read made from outside every plugin callback is a call of the host into the provider
// plugin that the host times on its own (clock and thread CPU time read before and after),
// which is the host's cost, not the readers'. Each frame runs a batch; the time reported is
// the batch's wall time divided by its size.
constexpr int kRefreshBatch = 1000;
double batchSeconds = 0.0;

float refreshBatch(float, float, int, void*) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRefreshBatch; ++i) TrafficProvider_Tick();
    batchSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return -1.0f;
}

void BM_TrafficProviderUnchangedRefresh(benchmark::State& state) {
    const std::string root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-provider/";
    std::filesystem::create_directories(root);
    std::ofstream script(root + "traffic-provider.txt");
    script << "intent-seq 3\ncapability-seq 2\n";
    for (int s = 1; s < 64; ++s) script << "slot " << s << " 1 TST" << s << " 2 2 1 16L 1 3\n";
    script.close();
    xpsim::Options o;
    o.simRoot = root;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
    if (xpsim::loadPlugin(std::string(XPSIM_TEST_PLUGIN_DIR) + "/traffic_provider_plugin.xpl", &error) < 0) {
        state.SkipWithError(error.c_str());
        xpsim::stop();
        return;
    }
    xpsim::runFrames(1);
    const bool savedSupport = gEnableTrafficProviderSupport;
    gEnableTrafficProviderSupport = true;
    VFT_Init();
    if (TrafficProvider_IntentSlots(nullptr, 0) != 63) state.SkipWithError("not 63 slots");
    XPLMRegisterFlightLoopCallback(refreshBatch, -1.0f, nullptr);
    for (auto _ : state) {
        xpsim::runFrame();
        state.SetIterationTime(batchSeconds / kRefreshBatch);
    }
    XPLMUnregisterFlightLoopCallback(refreshBatch, nullptr);
    state.counters["target_us"] = 0.5;
    VFT_Init();
    gEnableTrafficProviderSupport = savedSupport;
    xpsim::stop();
}
BENCHMARK(BM_TrafficProviderUnchangedRefresh)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
#endif

void BM_TrafficProviderParse96Reservations(benchmark::State& state) {
    const std::string text = reservationsText();
    static VFTReservation records[kVFTMaxReservations];
    for (auto _ : state) {
        const int n = VFT_ParseReservations(text.c_str(), records, kVFTMaxReservations);
        if (n != kVFTMaxReservations) state.SkipWithError("not 96 records");
        benchmark::DoNotOptimize(records);
    }
}
BENCHMARK(BM_TrafficProviderParse96Reservations)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace file_TrafficProviderBench
