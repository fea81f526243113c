// Cost of the on-screen panels under the simulated host:
//   - one rebuild of the flight-information panel (printOnScreenInformations) for a filed
//     flight en route on a 150-entry plan, the panel shown. Target: 50 µs or less;
//   - one frame's layout of a panel of 256 lines (columns, sizes, styles, the text measured
//     through the simulator's font metrics), without drawing. Target: 0.3 ms or less.
#include <benchmark/benchmark.h>

#include "xpsim/Host.h"

#include "base/FilingState.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "display/FlightInformation.h"
#include "display/Overlay.h"
#include "plugin/Hooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace file_OverlayBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

void startHost(const char* name) {
    const std::string root = std::filesystem::temp_directory_path().string() + "/" + name;
    std::filesystem::create_directories(root);
    xpsim::Options o;
    o.simRoot = root;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
}

void BM_PrintOnScreenInformations150(benchmark::State& state) {
    startHost("vorlane-bench-panel");
    ConnectHooks();
    flightStatsIsActive = true;
    pilot& f = pilotObj;
    f.FlightPlan.clear();
    for (int i = 0; i < 150; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "FX%03d", i);
        f.AddToFlightPlan(47.0f - 0.02f * static_cast<float>(i), -122.3f, name, i < 10 ? 1 : 2, 0, 210, 0, 0, 0, 0);
    }
    f.actualFlightPlanIndex = 75;
    isFPFiled = f.isFPFiled = f.isIFRCleared = f.clearedToTakeOff = f.isTaxiingApproved = 1;
    f.flightPhase = FlightPhase::Enroute;
    f.lat = 45.6;
    f.lon = -122.3;
    f.alt = 21000.0f;
    f.trueAirSpeed = 150.0f;
    f.depICAO = "KSEA";
    f.arrICAO = "KPDX";
    f.distanzaDestinazioneLinear = 80.0f;
    cachedWindSpeed = f.windSpeed = 20;
    cachedWindHeading = f.windHeading = 250;
    for (auto _ : state) {
        OSD_ClearLines(&flightInfoOSD);
        OSD_ClearSections(&flightInfoOSD);
        printOnScreenInformations(&f);
        benchmark::DoNotOptimize(flightInfoOSD.lineCount);
    }
    if (flightInfoOSD.lineCount < 40) state.SkipWithError("the panel was not filled");
    flightStatsIsActive = false;
    xpsim::stop();
}
BENCHMARK(BM_PrintOnScreenInformations150)->Unit(benchmark::kMicrosecond);

void BM_PanelLayout256Lines(benchmark::State& state) {
    startHost("vorlane-bench-layout");
    static OSD_Overlay panel;
    std::memset(static_cast<void*>(&panel), 0, sizeof panel);
    float white[3] = {1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 256; ++i) {
        char text[64];
        if (i % 8 == 0)
            std::snprintf(text, sizeof text, "Section %d", i);
        else
            std::snprintf(text, sizeof text, "label number %d: value %d ft", i, i * 100);
        OSD_AddLine(&panel, text, white, 0);
    }
    static OSD_PanelLayout layout;
    for (auto _ : state) {
        OSD_LayoutPanel(&panel, 10, 1000, 2000, 1080, 1.25f, &layout);
        benchmark::DoNotOptimize(layout.height);
    }
    if (layout.lineCount != 256) state.SkipWithError("not 256 lines");
    xpsim::stop();
}
BENCHMARK(BM_PanelLayout256Lines)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace file_OverlayBench
