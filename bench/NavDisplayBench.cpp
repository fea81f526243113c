// Cost of one frame of the nav display's draw callback with a 150-entry plan and a
// 1,000-point taxi guide with three runway crossings: the Arrival tab on the ground after
// landing, so the whole plan is listed and mapped and the guide drawn. The callback is
// called on its own, the host without rasterisation: its GL calls and strings run as in a
// frame, but no pixel is drawn, so what is measured is the plugin's own work per frame
// (the target is at most 1 ms) with GL's state and vertex handling, not the software
// rasteriser's.
#include <benchmark/benchmark.h>

#include "xpsim/Host.h"

#include "base/Pilot.h"
#include "display/NavDisplay.h"
#include "display/NavDisplayState.h"
#include "taxi/TaxiRoute.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kPlanEntries = 150;
constexpr int kGuidePoints = 1000;

void BM_NavDisplayDrawWith150EntriesAnd1000PointGuide(benchmark::State& state) {
    const std::string root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-navdisplay";
    std::filesystem::create_directories(root);
    xpsim::Options o;
    o.simRoot = root;
    o.noRaster = true;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
    xpsim::runSeconds(10.0);

    pilot& f = pilotObj;
    f.FlightPlan.clear();
    for (int i = 0; i < kPlanEntries; ++i) {
        pilot::flightPlanLoc e;
        e.name = "FIX" + std::to_string(i);
        e.lat = 45.0f + 0.02f * static_cast<float>(i);
        e.lon = -120.0f + 0.015f * static_cast<float>(i % 40);
        e.order = i < 140 ? 3 : 4;
        e.fl = 100 + i;
        e.rest = i % 3 == 0 ? 80 : 0;
        e.restT = '+';
        e.spd = i % 4 == 0 ? 210 : 0;
        f.FlightPlan.push_back(e);
    }
    f.FlightPlan.back().order = 6;
    f.actualFlightPlanIndex = 75;
    f.flightPhase = FlightPhase::Arrival;
    f.onGround = 1;
    f.lat = 46.5;
    f.lon = -119.7;
    f.RunwayArrival.lat = 48.0f;
    f.RunwayArrival.lon = -119.5f;
    f.arrICAO = "KXYZ";
    taxiGuide.clear();
    for (int i = 0; i < kGuidePoints; ++i) {
        pilot::linePoint p;
        p.lat = 46.0 + 0.0005 * i;
        p.lon = -119.8 + 0.001 * std::sin(i * 0.05);
        taxiGuide.push_back(p);
    }
    f.runwayCrossings.assign(3, pilot::runwayCrossing());
    for (int c = 0; c < 3; ++c) f.runwayCrossings[static_cast<size_t>(c)].guideIndex = 200 + 300 * c;

    NavDisplay_Show();
    if (!navDisplayWindow) std::abort();
    navDisplayMode = kNavModeArrival;
    navDisplayZoom = 1.0f;
    xpsim::runFrame();  // drawn once by the host: the context is current and the fonts are loaded

    long calls = 0;
    for (auto _ : state) {
        if (++calls % 20 == 0) {
            // The host keeps each drawn string until the next frame: a frame now and then
            // (outside the timing) keeps that list short, as in the simulator.
            state.PauseTiming();
            xpsim::runFrame();
            state.ResumeTiming();
        }
        NavDisplay_DrawCB(navDisplayWindow, nullptr);
    }
    xpsim::runFrame();
    if (navDisplayScrollOff == 0) state.SkipWithError("the list did not follow the active fix");
    NavDisplay_Destroy();
    NavDisplay_ResetState();
    taxiGuide.clear();
    xpsim::stop();
}
BENCHMARK(BM_NavDisplayDrawWith150EntriesAnd1000PointGuide)->Unit(benchmark::kMicrosecond);

}  // namespace
