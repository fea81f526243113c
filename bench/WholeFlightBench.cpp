// The whole flight, Seattle-Tacoma gate A1 to a Fresno terminal gate
// (data/scenarios/fresno.scn), flown with the plugin started in this process under the
// simulated host, without rasterisation (the scenario's screenshots are left out: no pixel
// is read). Every plugin callback is timed by the host as it returns: the main tick (its
// flight loop and the main window's draw callback, the radio-box strip) is added up frame by
// frame, the other flight loops, the other windows and the input callbacks beside it. Between two flights the plugin
// menu's "Reset plugin" is picked, as the soak does. Counters: the main tick's mean CPU per frame (target below 20 us),
// its worst frame (CPU and wall time), every callback's mean CPU per frame, and the heap in use after each flight (the
// process's: the plugin's and the host's, whose log keeps every line). Every callback that held its frame longer than
// 16 ms is printed with the window it drew and the log's last lines then, which say where the flight was. A callback's
// time includes the host's work inside the SDK and GL calls it makes (in xpsim: a font face loaded on its first use, a
// shader compiled for a new GL state, every string drawn and measured); the host times those calls (setHostCallTiming),
// and the main tick's own CPU is its CPU less them (less, too, the clock reads the timing adds per SDK call): the mean
// and worst frame are given both ways, "main_tick_*" the whole, "main_tick_own_*" the plugin's own. The timing itself
// adds about two clock reads per SDK call to the whole. Run: vorlane_bench --benchmark_filter=WholeFlight
#include <benchmark/benchmark.h>

#include "xpsim/Host.h"
#include "xpsim/Scenario.h"

#include "XPLMDefs.h"
#include "XPLMPlugin.h"
#include "base/PluginState.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace file_WholeFlightBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

PLUGIN_API int XPluginStart(char*, char*, char*);
PLUGIN_API void XPluginStop(void);
PLUGIN_API void XPluginReceiveMessage(XPLMPluginID, int, void*);

namespace {

namespace fs = std::filesystem;

constexpr double kSlowFrameMs = 16.0;

struct SlowCall {
    xpsim::PluginCallTiming timing;
    int flight = 0;
    std::string window;            // the window drawn, if a draw callback
    std::vector<std::string> log;  // the log's last lines when the call returned
    size_t written = 0;            // how many of them the call wrote
};

std::string windowName(void* id) {
    if (!id) return "";
    if (id == window) return "main window: the radio-box strip";
    for (const xpsim::WindowInfo& w : xpsim::listWindows())
        if (w.id == id) return w.title.empty() ? "untitled window" : w.title;
    return "a window";
}

struct FlightTimes {
    double tickCpuMs = 0.0;    // main tick, summed
    double tickOwnMs = 0.0;    // main tick less the host's SDK calls, summed
    double allCpuMs = 0.0;     // every callback, summed
    xpsim::PluginCallTiming worstTickCpu, worstTickWall, worstTickOwn;
    double worstOwnMs = 0.0;
    std::vector<SlowCall> slow;
    size_t logSeen = 0;  // log lines before the current callback
    int flight = 0;
};

// The flight's scenario without its screenshots.
std::string flightText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream kept;
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("screenshot ", 0) != 0) kept << line << "\n";
    return kept.str();
}

std::string startSampleAtGate() {
    // A folder of this process's own: two benchmarks run at once must not share the
    // simulator's files (each one's reset and flight plan would land in the other's).
    const std::string root =
        fs::temp_directory_path().string() + "/vorlane-bench-whole-flight-" + std::to_string(::getpid());
    fs::remove_all(root);
    fs::copy(VORLANE_SAMPLE_SIM, root, fs::copy_options::recursive);
    const std::string pluginDir = root + "/Resources/plugins/Vorlane";
    std::ofstream(pluginDir + "/settings.ini")
        << "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n"
        << "[Runway & SID/STAR Selection]\nmanualRunwaySelection=true\nmanualParkingSelection=true\n";
    for (const char* name : {"taxi_guide_light.obj", "taxi_guide_light_bright.obj"})
        fs::copy_file(fs::path(VORLANE_SAMPLE_SIM) / "../plugin" / name, fs::path(pluginDir) / name,
                      fs::copy_options::overwrite_existing);
    xpsim::Options o;
    o.simRoot = root;
    o.fps = 10.0;
    o.noRaster = true;
    std::string error;
    if (!xpsim::start(o, &error)) {
        std::fprintf(stderr, "whole flight: %s\n", error.c_str());
        std::abort();
    }
    return root;
}

void printSlowCalls(const std::vector<SlowCall>& slow) {
    for (const SlowCall& s : slow) {
        std::printf(
            "whole flight %d: %.1f ms (CPU %.1f ms) in %s%s%s, frame %ld at %.1f s; it wrote %zu log lines, "
            "the log ends:\n",
            s.flight, s.timing.milliseconds, s.timing.cpuMilliseconds, s.timing.what.c_str(),
            s.window.empty() ? "" : " of ", s.window.c_str(), s.timing.frame, s.timing.simTime, s.written);
        for (const std::string& l : s.log) std::printf("    %.200s\n", l.c_str());
    }
}

void BM_WholeFlight(benchmark::State& state) {
    const int flights = static_cast<int>(state.range(0));
    const std::string scenarioPath = std::string(VORLANE_SAMPLE_SIM) + "/../scenarios/fresno.scn";
    xpsim::Scenario flight, reset;
    std::string error;
    if (!xpsim::parseScenarioText(flightText(scenarioPath), scenarioPath, &flight, &error) ||
        !xpsim::parseScenarioText("answer-readbacks off\nmenu Vorlane \"Reset plugin\"\nframes 10\n", "reset", &reset,
                                  &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        const std::string root = startSampleAtGate();
        // The scenario's screenshots are gone, but a failed expectation may still write one.
        const fs::path previousDir = fs::current_path();
        fs::current_path(fs::temp_directory_path());
        char name[256], sig[256], desc[256];
        XPluginStart(name, sig, desc);
        xpsim::setInProcessMessageReceiver(
            [](int from, int message, void* param) { XPluginReceiveMessage(from, message, param); });

        FlightTimes t;
        xpsim::setHostCallTiming(true);
        xpsim::setPluginCallObserver([&t](const xpsim::PluginCallTiming& call, void* drawnWindow) {
            const auto& lines = xpsim::logLines();
            t.allCpuMs += call.cpuMilliseconds;
            if ((drawnWindow && drawnWindow == window) || (call.flightLoop && call.flightLoop == mainTickLoop)) {
                const double own = call.ownCpuMilliseconds;
                t.tickCpuMs += call.cpuMilliseconds;
                t.tickOwnMs += own;
                if (own > t.worstOwnMs) {
                    t.worstOwnMs = own;
                    t.worstTickOwn = call;
                }
                if (call.cpuMilliseconds > t.worstTickCpu.cpuMilliseconds) t.worstTickCpu = call;
                if (call.milliseconds > t.worstTickWall.milliseconds) t.worstTickWall = call;
            }
            if (call.milliseconds > kSlowFrameMs) {
                SlowCall s{call, t.flight, windowName(drawnWindow), {}, 0};
                const size_t from = std::min(t.logSeen, lines.size());
                s.written = lines.size() - from;
                // What it wrote (at most 8 lines), or else the 4 lines before it.
                const size_t shown = std::min(lines.size(), std::min<size_t>(std::max<size_t>(s.written, 4), 8));
                for (size_t i = lines.size() - shown; i < lines.size(); ++i) s.log.push_back(lines[i]);
                t.slow.push_back(s);
            }
            t.logSeen = lines.size();
        });

        bool flown = true;
        for (int f = 1; f <= flights && flown; ++f) {
            if (f > 1 && !xpsim::runScenario(reset, &error)) flown = false;
            t.flight = f;
            t.tickCpuMs = t.tickOwnMs = t.allCpuMs = 0.0;
            t.logSeen = xpsim::logLines().size();
            const size_t firstLine = t.logSeen;
            const long firstFrame = xpsim::frameNumber();
            if (flown && !xpsim::runScenario(flight, &error)) {
                flown = false;
                // Which flight, and its log, kept where the bench was started.
                const fs::path kept = previousDir / "whole-flight-failed.log";
                std::ofstream out(kept);
                const auto& lines = xpsim::logLines();
                for (size_t i = firstLine; i < lines.size(); ++i) out << lines[i] << '\n';
                error = "flight " + std::to_string(f) + " (its log: " + kept.string() + "): " + error;
            }
            const long frames = xpsim::frameNumber() - firstFrame;
            const double perFrame = frames > 0 ? 1000.0 / static_cast<double>(frames) : 0.0;
            const std::string key = "flight" + std::to_string(f) + "_";
            state.counters[key + "frames"] = static_cast<double>(frames);
            state.counters[key + "main_tick_mean_us"] = t.tickCpuMs * perFrame;
            state.counters[key + "main_tick_own_mean_us"] = t.tickOwnMs * perFrame;
            state.counters[key + "all_callbacks_mean_us"] = t.allCpuMs * perFrame;
            state.counters[key + "heap_after_MB"] = static_cast<double>(xpsim::heapInUse()) / (1024.0 * 1024.0);
        }
        xpsim::setPluginCallObserver(nullptr);
        XPluginStop();
        xpsim::stop();
        fs::current_path(previousDir);
        std::error_code ignored;
        fs::remove_all(root, ignored);
        if (!flown) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.counters["main_tick_worst_cpu_ms"] = t.worstTickCpu.cpuMilliseconds;
        state.counters["main_tick_worst_wall_ms"] = t.worstTickWall.milliseconds;
        state.counters["main_tick_own_worst_ms"] = t.worstOwnMs;
        state.counters["callbacks_over_16ms"] = static_cast<double>(t.slow.size());
        std::printf("whole flight: main tick's worst CPU %.2f ms at %.1f s (frame %ld), worst wall %.2f ms at %.1f s\n",
                    t.worstTickCpu.cpuMilliseconds, t.worstTickCpu.simTime, t.worstTickCpu.frame,
                    t.worstTickWall.milliseconds, t.worstTickWall.simTime);
        std::printf(
            "whole flight: main tick's worst own CPU %.2f ms at %.1f s (frame %ld; %.2f ms with the host's %ld "
            "SDK calls)\n",
            t.worstOwnMs, t.worstTickOwn.simTime, t.worstTickOwn.frame, t.worstTickOwn.cpuMilliseconds,
            t.worstTickOwn.sdkCalls);
        printSlowCalls(t.slow);
    }
}
BENCHMARK(BM_WholeFlight)->Arg(3)->ArgName("flights")->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

}  // namespace file_WholeFlightBench
