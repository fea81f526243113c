// Cost of one frame of the nav display's draw callback with a 150-entry plan and a
// 1,000-point taxi guide with three runway crossings: the Arrival tab on the ground after
// landing, so the whole plan is listed and mapped and the guide drawn. The callback is
// called on its own with OpenGL in feedback mode, so the vertices are processed but no
// pixel is rasterised: what is measured is the plugin's own work per frame (the target is
// at most 1 ms), not the software rasteriser's.
#include <benchmark/benchmark.h>

#include "xpsim/Host.h"

#include "base/Pilot.h"
#include "display/NavDisplay.h"
#include "display/NavDisplayState.h"
#include "taxi/TaxiRoute.h"

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kPlanEntries = 150;
constexpr int kGuidePoints = 1000;

void BM_NavDisplayDrawWith150EntriesAnd1000PointGuide(benchmark::State& state) {
    const std::string root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-navdisplay";
    std::filesystem::create_directories(root);
    xpsim::Options o;
    o.simRoot = root;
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

    // mesaFeedback 0: no context current, so every GL call lands in the dispatch's empty
    // entry and only the callback's own work (with the host's text bookkeeping) is timed.
    // 1: Mesa's own vertex processing too, in feedback mode (nothing rasterised).
    const bool feedbackMode = state.range(0) == 1;
    std::vector<GLfloat> feedback(1 << 20);
    long calls = 0;
    auto between = [&] {
        // The host keeps each drawn string until the next frame: a frame now and then
        // (outside the timing) keeps that list short, as in the simulator.
        xpsim::runFrame();
        if (!feedbackMode) OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    };
    between();
    for (auto _ : state) {
        if (++calls % 20 == 0) {
            state.PauseTiming();
            between();
            state.ResumeTiming();
        }
        if (feedbackMode) {
            glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_2D, feedback.data());
            glRenderMode(GL_FEEDBACK);
        }
        NavDisplay_DrawCB(navDisplayWindow, nullptr);
        if (feedbackMode) benchmark::DoNotOptimize(glRenderMode(GL_RENDER));
    }
    xpsim::runFrame();
    if (navDisplayScrollOff == 0) state.SkipWithError("the list did not follow the active fix");
    NavDisplay_Destroy();
    NavDisplay_ResetState();
    taxiGuide.clear();
    xpsim::stop();
}
BENCHMARK(BM_NavDisplayDrawWith150EntriesAnd1000PointGuide)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("mesaFeedback")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
