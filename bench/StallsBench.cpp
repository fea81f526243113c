// One-off costs on the simulator's thread: opening the File Flight Plan form, a settings
// save, and the first frames of the session's first flight (the departure airport read).
// Run: vorlane_bench --benchmark_filter='Open|Save|FirstFlight'
#include <benchmark/benchmark.h>

#include "xpsim/Host.h"

#include "XPLMDefs.h"
#include "base/Settings.h"
#include "flightplan/FlightPlanWindows.h"
#include "ui/MuiWindow.h"
#include "windows/FileFlightPlanForm.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#if __has_include("base/SettingsWriter.h")
#define VORLANE_SETTINGS_WRITER 1
#endif

PLUGIN_API int XPluginStart(char*, char*, char*);
PLUGIN_API void XPluginStop(void);
PLUGIN_API void XPluginReceiveMessage(XPLMPluginID, int, void*);

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

void startSampleAtGate() {
    const std::string root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-stalls";
    std::filesystem::remove_all(root);
    std::filesystem::copy(VORLANE_SAMPLE_SIM, root, std::filesystem::copy_options::recursive);
    std::ofstream(root + "/Resources/plugins/Vorlane/settings.ini") << "[General]\npluginAutostart=true\n";
    xpsim::Options o;
    o.simRoot = root;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
    xpsim::placeAircraft(47.44221033, -122.30213657, 45.4, 0, true);
}

// Started as the simulator starts it, which also sends it the flight-load messages.
void startPlugin() {
    char name[256], sig[256], desc[256];
    XPluginStart(name, sig, desc);
    xpsim::setInProcessMessageReceiver(
        [](int from, int message, void* param) { XPluginReceiveMessage(from, message, param); });
}

void stopPlugin() {
    XPluginStop();
    xpsim::stop();
}

// Building and showing the form, then closing it (which saves the window's place), as the
// user opens it again and again; the first open of the session is counted apart.
void BM_OpenFileFlightPlanForm(benchmark::State& state) {
    startSampleAtGate();
    startPlugin();
    xpsim::runFrames(5);
    double firstMs = -1.0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        CreateFileFlightPlanModern();
        if (firstMs < 0.0) firstMs = msSince(t0);
        state.PauseTiming();
        xpsim::runFrame();
        FileFlightPlan_Destroy();
        state.ResumeTiming();
    }
    state.counters["first_open_ms"] = firstMs;
    state.counters["window_record_kB"] = static_cast<double>(sizeof(MUI_Window)) / 1024.0;
    stopPlugin();
}
BENCHMARK(BM_OpenFileFlightPlanForm)->Iterations(200)->Unit(benchmark::kMicrosecond);

// What one settings save costs the thread that asks for it.
void BM_SaveSettings(benchmark::State& state) {
    startSampleAtGate();
    startPlugin();
    xpsim::runFrames(5);
    for (auto _ : state) writeSettings();
#ifdef VORLANE_SETTINGS_WRITER
    Settings_FinishWrites();
#endif
    stopPlugin();
}
BENCHMARK(BM_SaveSettings)->Iterations(200)->Unit(benchmark::kMicrosecond);

// The session's first flight: the simulator loads the plane, then the airport, then the
// scenery, one message per frame. The counters give each of the first frames' time and
// its reads of the departure airport.
void BM_FirstFlightFrames(benchmark::State& state) {
    constexpr int kFramesShown = 4;
    double frameMs[kFramesShown] = {};
    int reads[kFramesShown] = {};  // departure airport reads, each frame
    for (auto _ : state) {
        state.PauseTiming();
        startSampleAtGate();
        startPlugin();
        state.ResumeTiming();
        for (int i = 0; i < kFramesShown; ++i) {
            const size_t logged = xpsim::logLines().size();
            const Clock::time_point t0 = Clock::now();
            xpsim::runFrame();
            frameMs[i] += msSince(t0);
            const auto& lines = xpsim::logLines();
            for (size_t l = logged; l < lines.size(); ++l)
                reads[i] += lines[l].find("found 'KSEA'") != std::string::npos;
        }
        state.PauseTiming();
        stopPlugin();
        state.ResumeTiming();
    }
    for (int i = 0; i < kFramesShown; ++i) {
        state.counters["frame" + std::to_string(i) + "_ms"] = frameMs[i] / static_cast<double>(state.iterations());
        state.counters["frame" + std::to_string(i) + "_reads"] = reads[i] / static_cast<double>(state.iterations());
    }
}
BENCHMARK(BM_FirstFlightFrames)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
