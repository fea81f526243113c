// One-off costs on the simulator's thread: opening the File Flight Plan form, a settings
// save, the first frames of the session's first flight (the departure airport read), and
// the flight-load frame at the large airports LEBL, KORD and EGLL, in a simulator root that
// scripts/real-sim-root cuts from the world's data (../shared/data/xplane-format beside the
// repository, or VORLANE_BENCH_WORLD), as the whole flights there read it (limits: 10 ms
// of the plugin's own CPU the first time, 5 ms again).'
#include <benchmark/benchmark.h>

#include "RealSimRoot.h"
#include "xpsim/Host.h"
#include "xpsim/Scenario.h"

#include "XPLMDefs.h"
#include "base/Settings.h"
#include "flightplan/FlightPlanWindows.h"
#include "ui/MuiWindow.h"
#include "windows/FileFlightPlanForm.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if __has_include("base/SettingsWriter.h")
#define VORLANE_SETTINGS_WRITER 1
#endif

namespace file_StallsBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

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

// Where an airport's first runway end is, and its elevation in metres, read from a global
// apt.dat; false when the airport or its runway is not there.
struct RunwayStart {
    double lat = 0.0, lon = 0.0, elevationM = 0.0;
};
bool firstRunwayEnd(const std::string& path, const std::string& ident, RunwayStart* out) {
    std::ifstream in(path, std::ios::binary);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::vector<std::string> t;
        for (std::string f; fields >> f && t.size() < 11;) t.push_back(f);
        const bool header = t.size() >= 5 && (t[0] == "1" || t[0] == "16" || t[0] == "17");
        if (header) {
            if (inside && t[4] != ident) return false;
            if (t[4] == ident) {
                inside = true;
                out->elevationM = std::atof(t[1].c_str()) * 0.3048;
            }
        }
        if (inside && t.size() >= 11 && t[0] == "100") {
            out->lat = std::atof(t[9].c_str());
            out->lon = std::atof(t[10].c_str());
            return true;
        }
    }
    return false;
}

// The flight-load frame at a large airport: the aircraft placed on its first runway end in
// the root a whole flight from there flies in, the plugin started, then "Reset plugin"
// picked again and again. Each flight's figure is the most of the plugin's own CPU (the
// host's SDK and GL calls left out) its callbacks used in one of its first frames (the one
// that reads the departure airport, the first frame's draw callbacks with it when it is the
// session's first); "first_ms" is the first flight of a started plugin (fresh host and
// plugin each iteration; the process's very first one is "first_in_process_ms"),
// "repeat_ms" the flights after a reset. Medians, with the worst beside them.
void BM_FlightLoadFrame(benchmark::State& state, const char* ident) {
    std::string error;
    const std::string cut = benchroot::realSimRoot(ident, &error);
    if (cut.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    RunwayStart start;
    if (!firstRunwayEnd(benchroot::globalAptDat(cut), ident, &start)) {
        state.SkipWithError((std::string(ident) + " has no runway in its root").c_str());
        return;
    }
    xpsim::Scenario reset;
    if (!xpsim::parseScenarioText("menu Vorlane \"Reset plugin\"\n", "reset", &reset, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    constexpr int kRepeats = 5;
    constexpr int kFramesAfterLoad = 4;
    std::vector<double> first, repeat;
    double worst = 0.0;  // the most of the plugin's own CPU of one frame watched
    for (auto _ : state) {
        state.PauseTiming();
        const std::string root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-flight-load";
        std::filesystem::remove_all(root);
        std::filesystem::copy(cut, root, std::filesystem::copy_options::recursive);
        std::ofstream(root + "/Resources/plugins/Vorlane/settings.ini") << "[General]\npluginAutostart=true\n";
        xpsim::Options o;
        o.simRoot = root;
        if (!xpsim::start(o, &error)) std::abort();
        xpsim::placeAircraft(start.lat, start.lon, 0.0, start.elevationM, true);
        state.ResumeTiming();
        long frame = -1;
        double frameCpu = 0.0;
        xpsim::setHostCallTiming(true);
        xpsim::setPluginCallObserver([&](const xpsim::PluginCallTiming& call, void*) {
            if (call.frame != frame) {
                frame = call.frame;
                frameCpu = 0.0;
            }
            frameCpu += call.ownCpuMilliseconds;
            worst = std::max(worst, frameCpu);
        });
        startPlugin();
        worst = 0.0;
        xpsim::runFrames(kFramesAfterLoad);
        first.push_back(worst);
        for (int i = 0; i < kRepeats; ++i) {
            if (!xpsim::runScenario(reset, &error)) {
                state.SkipWithError(error.c_str());
                break;
            }
            worst = 0.0;
            xpsim::runFrames(kFramesAfterLoad);
            repeat.push_back(worst);
        }
        xpsim::setPluginCallObserver({});
        xpsim::setHostCallTiming(false);
        state.PauseTiming();
        stopPlugin();
        state.ResumeTiming();
    }
    if (first.empty() || repeat.empty()) return;
    const double firstInProcess = first.front();
    std::sort(first.begin(), first.end());
    std::sort(repeat.begin(), repeat.end());
    state.counters["first_in_process_ms"] = firstInProcess;
    state.counters["first_ms"] = first[first.size() / 2];
    state.counters["first_worst_ms"] = first.back();
    state.counters["repeat_ms"] = repeat[repeat.size() / 2];
    state.counters["repeat_worst_ms"] = repeat.back();
    std::printf(
        "flight-load frame %s: first %.2f ms (process's first %.2f, worst %.2f), again %.2f ms (worst %.2f) "
        "of the plugin's own CPU; limits 10 and 5\n",
        ident, first[first.size() / 2], firstInProcess, first.back(), repeat[repeat.size() / 2], repeat.back());
}
BENCHMARK_CAPTURE(BM_FlightLoadFrame, LEBL, "LEBL")->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FlightLoadFrame, KORD, "KORD")->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FlightLoadFrame, EGLL, "EGLL")->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace file_StallsBench
