// Cost of the main tick per frame under the simulated host, parked at a Seattle-Tacoma gate
// and taxiing, beside a frame whose only window has an empty draw callback, in the same run.
// The tick's own CPU time per frame is the difference between the two (target: 20 us with
// the radio box drawing text, parked and during an exchange). The host runs without
// rasterisation: every draw callback and its GL and text calls run, but no pixel is drawn,
// so the software rasteriser's work is not counted as the plugin's.
// Beside the frame's time, the draw callback itself (with the main tick: its flight loop and
// the main window's draw callback) is timed by the host through its call observer: "draw_cpu_us" is its CPU per frame,
// the whole; "draw_host_us" the host's share, the time inside the SDK and GL calls it makes (the strings drawn and
// measured, the graphics state, the dataref reads, Mesa's work; xpsim::setHostCallTiming); "draw_own_us" the plugin's
// own CPU, the whole less the host's share and less the clock reads that timing adds per call ("sdk_calls" per frame).
#include <benchmark/benchmark.h>

#include "xpsim/Host.h"

#include "XPLMDefs.h"
#include "XPLMDisplay.h"
#include "base/PluginState.h"
#include "radio/RadioLog.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace file_MainTickBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

PLUGIN_API int XPluginStart(char*, char*, char*);
PLUGIN_API void XPluginStop(void);

namespace {

constexpr int kFrames = 10000;

void startSampleAtGate(double knots, bool autostart = false) {
    const std::string root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-tick";
    std::filesystem::remove_all(root);
    std::filesystem::copy(VORLANE_SAMPLE_SIM, root, std::filesystem::copy_options::recursive);
    std::ofstream(root + "/Resources/plugins/Vorlane/settings.ini")
        << "[General]\npluginAutostart=" << (autostart ? "true" : "false") << "\n"
        << "[Radio Log]\nradioLogAutoHide=false\n";
    xpsim::Options o;
    o.simRoot = root;
    o.noRaster = true;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
    xpsim::placeAircraft(47.44221033, -122.30213657, 45.4, 0, true);
    xpsim::setGroundSpeedKnots(knots);
}

// The draw callback of one window, and a flight loop's callback when one is named, added up
// frame by frame while the benchmark runs.
struct DrawTimes {
    const XPLMWindowID* drawn = nullptr;     // the window whose draw callback is timed
    const XPLMFlightLoopID* loop = nullptr;  // the flight loop timed with it, if any
    double cpuMs = 0.0, hostMs = 0.0, ownMs = 0.0, worstOwnMs = 0.0, worstCpuMs = 0.0;
    long sdkCalls = 0;
};

void timeDrawCallback(DrawTimes& t, const XPLMWindowID* drawn, const XPLMFlightLoopID* loop = nullptr) {
    t = DrawTimes();
    t.drawn = drawn;
    t.loop = loop;
    xpsim::setHostCallTiming(true);
    xpsim::setPluginCallObserver([&t](const xpsim::PluginCallTiming& call, void* window) {
        const bool drawnWindow = window && window == *t.drawn;
        const bool timedLoop = t.loop && call.flightLoop && call.flightLoop == *t.loop;
        if (!drawnWindow && !timedLoop) return;
        const double own = call.ownCpuMilliseconds;
        t.cpuMs += call.cpuMilliseconds;
        t.hostMs += call.hostMilliseconds;
        t.ownMs += own;
        t.sdkCalls += call.sdkCalls;
        t.worstOwnMs = std::max(t.worstOwnMs, own);
        t.worstCpuMs = std::max(t.worstCpuMs, call.cpuMilliseconds);
    });
}

void reportDrawCallback(benchmark::State& state, const DrawTimes& t) {
    xpsim::setPluginCallObserver(nullptr);
    xpsim::setHostCallTiming(false);
    const double frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["draw_cpu_us"] = 1000.0 * t.cpuMs / frames;
    state.counters["draw_host_us"] = 1000.0 * t.hostMs / frames;
    state.counters["draw_own_us"] = 1000.0 * t.ownMs / frames;
    state.counters["draw_worst_cpu_us"] = 1000.0 * t.worstCpuMs;
    state.counters["draw_worst_own_us"] = 1000.0 * t.worstOwnMs;
    state.counters["sdk_calls"] = static_cast<double>(t.sdkCalls) / frames;
}

void emptyDraw(XPLMWindowID, void*) {}

void BM_FrameWithEmptyDrawCallback(benchmark::State& state) {
    startSampleAtGate(static_cast<double>(state.range(0)));
    XPLMCreateWindow_t params{};
    params.structSize = sizeof params;
    params.left = 10;
    params.top = 60;
    params.right = 1910;
    params.bottom = 10;
    params.visible = 1;
    params.drawWindowFunc = emptyDraw;
    params.decorateAsFloatingWindow = xplm_WindowDecorationNone;
    params.layer = xplm_WindowLayerFlightOverlay;
    XPLMWindowID w = XPLMCreateWindowEx(&params);
    DrawTimes times;
    timeDrawCallback(times, &w);
    for (auto _ : state) xpsim::runFrame();
    reportDrawCallback(state, times);
    XPLMDestroyWindow(w);
    xpsim::stop();
}
BENCHMARK(BM_FrameWithEmptyDrawCallback)->Arg(0)->Arg(15)->ArgName("knots")->Iterations(kFrames);

// The plugin started in this process: the main tick, its flight loop and the main window's
// draw callback (the radio-box strip) together.
void BM_FrameWithMainTick(benchmark::State& state) {
    startSampleAtGate(static_cast<double>(state.range(0)));
    char name[256], sig[256], desc[256];
    XPluginStart(name, sig, desc);
    xpsim::runFrames(3);  // the first frame reads the airport
    DrawTimes times;
    timeDrawCallback(times, &window, &mainTickLoop);
    for (auto _ : state) xpsim::runFrame();
    reportDrawCallback(state, times);
    XPluginStop();
    xpsim::stop();
}
BENCHMARK(BM_FrameWithMainTick)->Arg(0)->Arg(15)->ArgName("knots")->Iterations(kFrames);

// The plugin started, parked at the gate, with the radio box showing the log's lines: the
// lines alone (0), or during an exchange (1), the last line waiting for the readback with
// its Readback / Say again buttons.
void BM_FrameWithMainTickAndRadioText(benchmark::State& state) {
    startSampleAtGate(0.0, true);
    char name[256], sig[256], desc[256];
    XPluginStart(name, sig, desc);
    xpsim::runFrames(3);
    AddToDialogArray("Seattle Ground, N738VL, at gate A1 with information Alpha, request taxi", "N738VL");
    AddToDialogArray("N738VL, Seattle Ground, runway 16R, taxi via A, B, hold short of runway 16L", "Seattle Ground");
    AddToDialogArray("Runway 16R, taxi via A, B, hold short of runway 16L, N738VL", "N738VL");
    AddToDialogArray("N738VL, readback correct, monitor tower on 119.9 when holding short", "Seattle Ground");
    if (state.range(0) == 1) outputDialogues.back().hasReadbackButtons = true;
    xpsim::runFrames(120);  // the log has slid in
    DrawTimes times;
    timeDrawCallback(times, &window, &mainTickLoop);
    for (auto _ : state) xpsim::runFrame();
    reportDrawCallback(state, times);
    XPluginStop();
    xpsim::stop();
}
BENCHMARK(BM_FrameWithMainTickAndRadioText)->Arg(0)->Arg(1)->ArgName("exchange")->Iterations(kFrames);

}  // namespace

}  // namespace file_MainTickBench
