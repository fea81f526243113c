// Cost of one frame of the nav display's draw callback with a 150-entry plan and a
// 1,000-point taxi guide with three runway crossings: the Arrival tab on the ground after
// landing, so the whole plan is listed and mapped and the guide drawn. The callback is
// called on its own, the host without rasterisation: its GL calls and strings run as in a
// frame, but no pixel is drawn, so what is measured is the plugin's own work per frame
// (the target is at most 1 ms) with GL's state and vertex handling, not the software
// rasteriser's.
//
// The whole map: the same frame over the navigation database of the shared real apt.dat
// (its 34,000 airports, skipped without ../shared), the departure and arrival airports'
// layouts, the own aircraft, scale and banners; at most 2 ms per frame, and each layer,
// timed on its own, at most 0.5 ms.
//
// Both frames print what a frame asks of OpenGL and the simulator: the vertex arrays (or
// immediate-mode batches) drawn, the line width, point size, smoothing and graphics state
// set for shapes, the switches between untextured shapes and textured text, the strings,
// and the read-backs of pixels or textures.
#include <benchmark/benchmark.h>

#include "XPLMDisplay.h"
#include "XPLMGraphics.h"
#include "XPLMProcessing.h"
#include "XPLMUtilities.h"
#include "xpsim/Host.h"

#include "base/AirportModel.h"
#include "base/Pilot.h"
#include "base/TickState.h"
#include "display/NavDisplay.h"
#include "display/NavDisplayBatch.h"
#include "display/NavDisplayMap.h"
#include "display/NavDisplayRadar.h"
#include "display/NavDisplayState.h"
#include "enroute/NavDisplayNotices.h"
#include "taxi/TaxiRoute.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <time.h>

namespace file_NavDisplayBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

// The read-backs of the frame: every glGetTexImage and glReadPixels of this program passes
// through here on its way to OpenGL.
namespace {
long readBacks = 0;
template <typename F>
F nextGl(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" void glGetTexImage(GLenum target, GLint level, GLenum format, GLenum type, GLvoid* pixels) {
    static const auto next = nextGl<void (*)(GLenum, GLint, GLenum, GLenum, GLvoid*)>("glGetTexImage");
    ++readBacks;
    if (next) next(target, level, format, type, pixels);
}

extern "C" void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                             GLvoid* pixels) {
    static const auto next = nextGl<void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, GLvoid*)>("glReadPixels");
    ++readBacks;
    if (next) next(x, y, width, height, format, type, pixels);
}

namespace {

// What the timed frames asked of OpenGL and the simulator, each frame counted from its
// start to its end (the host's own frames between them left out).
struct FrameCalls {
    NavBatchCounts sum, mark;
    long reads = 0, readMark = 0, frames = 0;

    void begin() {
        mark = NavBatch_Counts();
        readMark = readBacks;
    }
    void end() {
        const NavBatchCounts c = NavBatch_Counts();
        sum.batches += c.batches - mark.batches;
        sum.stateChanges += c.stateChanges - mark.stateChanges;
        sum.textureSwitches += c.textureSwitches - mark.textureSwitches;
        sum.strings += c.strings - mark.strings;
        reads += readBacks - readMark;
        ++frames;
    }
    void report(benchmark::State& state, const char* name) const {
        if (frames == 0) return;
        const double n = static_cast<double>(frames);
        const double batches = static_cast<double>(sum.batches) / n;
        const double changes = static_cast<double>(sum.stateChanges) / n;
        const double switches = static_cast<double>(sum.textureSwitches) / n;
        const double strings = static_cast<double>(sum.strings) / n;
        const double readBacksPerFrame = static_cast<double>(reads) / n;
        state.counters["gl_batches"] = batches;
        state.counters["gl_state_changes"] = changes;
        state.counters["texture_switches"] = switches;
        state.counters["strings"] = strings;
        state.counters["read_backs"] = readBacksPerFrame;
        std::printf(
            "%s, per frame: %.1f batches, %.1f state changes, %.1f texturing switches, %.1f strings, %.2f read-backs\n",
            name, batches, changes, switches, strings, readBacksPerFrame);
    }
};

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
    FrameCalls calls150;
    for (auto _ : state) {
        if (++calls % 20 == 0) {
            // The host keeps each drawn string until the next frame: a frame now and then
            // (outside the timing) keeps that list short, as in the simulator.
            state.PauseTiming();
            xpsim::runFrame();
            state.ResumeTiming();
        }
        calls150.begin();
        NavDisplay_DrawCB(navDisplayWindow, nullptr);
        calls150.end();
    }
    calls150.report(state, "150 entries");
    xpsim::runFrame();
    if (navDisplayScrollOff == 0) state.SkipWithError("the list did not follow the active fix");
    NavDisplay_Destroy();
    NavDisplay_ResetState();
    taxiGuide.clear();
    xpsim::stop();
}
BENCHMARK(BM_NavDisplayDrawWith150EntriesAnd1000PointGuide)->Unit(benchmark::kMicrosecond);

// ---- the whole map over the real navigation database --------------------------------------

namespace fs = std::filesystem;

const std::string kPackedAptDat = std::string(VORLANE_SAMPLE_SIM) + "/../../../shared/data/xplane-format/apt.dat.gz";

// A sim root whose global apt.dat holds what the navigation database reads of every airport
// of the shared file (headers, runways, helipads, datum rows), made once; empty without the
// shared data.
std::string realAirportsRoot() {
    if (!fs::exists(kPackedAptDat)) return "";
    const std::string root = (fs::temp_directory_path() / "vorlane-bench-navdisplay-airports").string();
    const std::string folder = root + "/Global Scenery/Global Airports/Earth nav data";
    const std::string file = folder + "/apt.dat";
    if (fs::exists(file) && fs::file_size(file) > 0) return root;
    fs::create_directories(folder);
    const std::string command = "{ printf 'I\\n1000 Version\\n\\n'; gzip -dc '" + kPackedAptDat +
                                "' | LC_ALL=C awk '$1==\"1\"||$1==\"16\"||$1==\"17\"||$1==\"10\"||$1==\"100\"||"
                                "$1==\"101\"||$1==\"102\"||$1==\"1302\"'; printf '99\\n'; } > '" +
                                file + ".part' && mv '" + file + ".part' '" + file + "'";
    if (std::system(command.c_str()) != 0) return "";
    return root;
}

long headerOffset(const std::string& path, const std::string& ident) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    long offset = 0;
    while (std::getline(in, line)) {
        char code[8] = {}, id[64] = {};
        if (std::sscanf(line.c_str(), "%7s %*s %*s %*s %63s", code, id) == 2 && !std::strcmp(code, "1") && ident == id)
            return offset;
        offset += static_cast<long>(line.size()) + 1;
    }
    return -1;
}

// The flight of the frame: a 150-entry plan from Seattle southward, the aircraft on the
// ground on a 1,000-point guide, Seattle-Tacoma (from the sample scenery) as departure and
// arrival airport with a runway-in-use rule each, and two notices.
void setUpWholeMapFlight() {
    pilot& f = pilotObj;
    f.FlightPlan.clear();
    for (int i = 0; i < kPlanEntries; ++i) {
        pilot::flightPlanLoc e;
        e.name = "FIX" + std::to_string(i);
        e.lat = 47.5f - 0.02f * static_cast<float>(i);
        e.lon = -122.6f + 0.015f * static_cast<float>(i % 40);
        e.order = i < 140 ? 3 : 4;
        e.fl = 100 + i;
        f.FlightPlan.push_back(e);
    }
    f.FlightPlan.back().order = 6;
    f.actualFlightPlanIndex = 75;
    f.flightPhase = FlightPhase::Arrival;
    f.onGround = 1;
    f.lat = 46.5;
    f.lon = -122.3;
    f.alt = 400.0f;
    f.speed = 10.0f;
    f.RunwayArrival.lat = 47.46f;
    f.RunwayArrival.lon = -122.31f;
    f.depICAO = f.arrICAO = "KSEA";
    f.SetPilotName("@ASA 1234@");
    const std::string sample =
        std::string(VORLANE_SAMPLE_SIM) + "/Global Scenery/Global Airports/Earth nav data/apt.dat";
    const long offset = headerOffset(sample, "KSEA");
    if (offset < 0 || f.departureAirport.readAptDat("KSEA", sample, offset, 0.0f) != 1) std::abort();
    f.arrivalAirport = f.departureAirport;
    Parser::runwayInUseArrival rule;
    std::snprintf(rule.runway, sizeof rule.runway, "%s", "16L 16C 16R");
    f.arrivalAirport.runwayInUseArrivals = {rule};
    cachedWindHeading = 170;
    taxiGuide.clear();
    for (int i = 0; i < kGuidePoints; ++i) {
        pilot::linePoint p;
        p.lat = 46.0 + 0.0005 * i;
        p.lon = -122.4 + 0.001 * std::sin(i * 0.05);
        taxiGuide.push_back(p);
    }
    f.runwayCrossings.assign(3, pilot::runwayCrossing());
    for (int c = 0; c < 3; ++c) f.runwayCrossings[static_cast<size_t>(c)].guideIndex = 200 + 300 * c;
    NavDisplay_PostStatus("Weather radar: returns ahead", 1);
    NavDisplay_PostStatus("Descend via the STAR", 0);
}

// The radar layer's part of the frame: the simulator's radar texture stands in as a
// 1024 x 768 picture of rings of returns of every class ahead of the aircraft, so the layer
// keeps a 128 x 96 grid of blocks. Returns one read-back of that picture, in microseconds
// of this thread's CPU time.
int syntheticRadarTexture = 0;
int syntheticRadarTextureOf(int) { return syntheticRadarTexture; }

double threadCpuUs();

double fillSyntheticRadarGrid() {
    constexpr int kW = 1024, kH = 768;
    std::vector<unsigned char> rgba(static_cast<size_t>(kW) * kH * 4, 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double d = std::hypot(x - kW / 2.0, y - kH / 2.0);
            const int ring = static_cast<int>(d / 40.0);
            static const unsigned char reds[] = {200, 120, 60, 20, 0};
            rgba[(static_cast<size_t>(y) * kW + x) * 4] = ring < 5 ? reds[ring] : 0;
        }
    XPLMGenerateTextureNumbers(&syntheticRadarTexture, 1);
    XPLMBindTexture2d(syntheticRadarTexture, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    XPLMBindTexture2d(0, 0);
    NavDisplay_RadarLookUp(XPLMFindSymbol);
    navDisplayRadar.getTexture = syntheticRadarTextureOf;
    navDisplayRadar.pushTime = -100.0f;  // the settings long settled
    const double start = threadCpuUs();
    int returns = 0, maxRed = 0;
    // Asked for into the GL's pixel buffer and taken in on a later call (at once without
    // one): both parts counted.
    bool kept = NavDisplay_CaptureRadar(syntheticRadarTexture, kW, kH, &returns, &maxRed, 40.0f);
    for (int draw = 0; draw < 16 && navDisplayRadar.pending; ++draw)
        kept = NavDisplay_CaptureRadar(syntheticRadarTexture, kW, kH, &returns, &maxRed, 40.0f);
    const double us = threadCpuUs() - start;
    if (!kept || navDisplayRadar.gridW != 128 || navDisplayRadar.gridH != 96) std::abort();
    return us;
}

// Between timed frames: a host frame keeps the host's list of drawn strings short, as in
// the simulator (the host runs without rasterisation: GL calls and strings as in a frame,
// no pixel drawn).
void betweenFrames() { xpsim::runFrame(); }

// This thread's CPU time: what the layer costs, whatever else the machine runs.
double threadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

bool startWholeMap(benchmark::State& state) {
    const std::string root = realAirportsRoot();
    if (root.empty()) {
        state.SkipWithError("no shared apt.dat (../shared/data/xplane-format/apt.dat.gz)");
        return false;
    }
    xpsim::Options o;
    o.simRoot = root;
    o.noRaster = true;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
    xpsim::runSeconds(2.0);
    setUpWholeMapFlight();
    NavDisplay_Show();
    if (!navDisplayWindow) std::abort();
    navDisplayMode = kNavModeRoute;
    navDisplayZoom = 0.16f;
    xpsim::runFrame();  // drawn once by the host: the airports read, the fonts loaded
    return true;
}

void stopWholeMap() {
    NavDisplay_Destroy();
    NavDisplay_ResetState();
    if (syntheticRadarTexture != 0) {
        const GLuint texture = static_cast<GLuint>(syntheticRadarTexture);
        glDeleteTextures(1, &texture);
        syntheticRadarTexture = 0;
    }
    taxiGuide.clear();
    pilotObj.departureAirport = Parser();
    pilotObj.arrivalAirport = Parser();
    xpsim::stop();
}

void BM_NavDisplayWholeMapOverRealAirports(benchmark::State& state) {
    if (!startWholeMap(state)) return;
    state.counters["radar_readback_us"] = fillSyntheticRadarGrid();
    betweenFrames();
    long calls = 0;
    FrameCalls frameCalls;
    for (auto _ : state) {
        if (++calls % 20 == 0) {
            state.PauseTiming();
            betweenFrames();
            state.ResumeTiming();
        }
        frameCalls.begin();
        NavDisplay_DrawCB(navDisplayWindow, nullptr);
        frameCalls.end();
    }
    frameCalls.report(state, "whole map");
    stopWholeMap();
}
BENCHMARK(BM_NavDisplayWholeMapOverRealAirports)->Unit(benchmark::kMicrosecond);

// The radar layer's read-backs over whole frames of the host (the simulator's own radar
// pictures, clear weather, an antenna sweep every 2 s): printed per frame and per sweep,
// with the textures read and the block grids built. At most one read-back a sweep, of one
// side's texture.
void BM_NavDisplayRadarReadBacks(benchmark::State& state) {
    if (!startWholeMap(state)) return;
    std::string error;
    if (!xpsim::setDatarefValues("sim/cockpit2/EFIS/EFIS_weather_sweeps_per_sec", {0.5}, &error)) std::abort();
    NavDisplay_RadarLookUp(XPLMFindSymbol);  // the simulator's own radar textures
    const long readbacks = navDisplayRadar.readbacks, grids = navDisplayRadar.gridBuilds;
    const double start = XPLMGetElapsedTime();
    long frames = 0;
    for (auto _ : state) {
        xpsim::runFrame();
        ++frames;
    }
    const double sweeps = (XPLMGetElapsedTime() - start) / 2.0;
    const double reads = static_cast<double>(navDisplayRadar.readbacks - readbacks);
    state.counters["radar_readbacks_per_frame"] = frames > 0 ? reads / static_cast<double>(frames) : 0.0;
    state.counters["radar_readbacks_per_sweep"] = sweeps > 0 ? reads / sweeps : 0.0;
    state.counters["radar_grid_builds"] = static_cast<double>(navDisplayRadar.gridBuilds - grids);
    std::printf("nav display radar: %.0f read-backs in %ld frames (%.2f a sweep), %ld grids built, side %d\n", reads,
                frames, sweeps > 0 ? reads / sweeps : 0.0, navDisplayRadar.gridBuilds - grids, navDisplayRadar.side);
    stopWholeMap();
}
BENCHMARK(BM_NavDisplayRadarReadBacks)->Unit(benchmark::kMicrosecond)->Iterations(900);

// Each map layer of that frame on its own (the host without rasterisation), as a mean of this thread's
// CPU time in microseconds; a line names any layer above 0.5 ms. The first frame's reading of
// the navigation database is done before the timing.
void BM_NavDisplayMapLayers(benchmark::State& state) {
    if (!startWholeMap(state)) return;
    state.counters["radar_readback_us"] = fillSyntheticRadarGrid();
    int l = 0, t = 0, r = 0, b = 0;
    XPLMGetWindowGeometry(navDisplayWindow, &l, &t, &r, &b);
    NavDisplayMapView view = NavDisplay_MapFrame(l, t, r, b);
    float base = 0.0f;
    if (NavDisplay_FitView(pilotObj, navDisplayMode, navDisplayZoom, 0.0f, 0.0f, &view, &base) != NavMapExtent::Placed)
        std::abort();
    const pilot& flight = pilotObj;
    const int tab = navDisplayMode;
    struct Layer {
        const char* name;
        void (*draw)(const NavDisplayMapView&, const pilot&, int);
        double totalUs = 0.0;
    };
    Layer layers[] = {
        {"frame", [](const NavDisplayMapView& v, const pilot&, int) { NavDisplay_DrawMapFrame(v); }},
        {"radar", [](const NavDisplayMapView& v, const pilot&, int) { NavDisplay_DrawWeatherRadar(v); }},
        {"nearby_airports", [](const NavDisplayMapView& v, const pilot&, int) { NavDisplay_DrawNearbyAirports(v); }},
        {"route_legs", [](const NavDisplayMapView& v, const pilot& f, int m) { NavDisplay_DrawRouteLegs(v, f, m); }},
        {"taxi_guide", [](const NavDisplayMapView& v, const pilot& f, int m) { NavDisplay_DrawTaxiGuide(v, f, m); }},
        {"next_leg", [](const NavDisplayMapView& v, const pilot& f, int) { NavDisplay_DrawNextLegMarker(v, f, 1.0f); }},
        {"fixes", [](const NavDisplayMapView& v, const pilot& f, int m) { NavDisplay_DrawFixes(v, f, m, 1.0f); }},
        {"airport_markers",
         [](const NavDisplayMapView& v, const pilot& f, int m) { NavDisplay_DrawAirportMarkers(v, f, m); }},
        {"airport_layouts", [](const NavDisplayMapView& v, const pilot&, int) { NavDisplay_DrawAirportLayouts(v); }},
        {"traffic", [](const NavDisplayMapView& v, const pilot&, int) { NavDisplay_DrawLiveTraffic(v); }},
        {"own_aircraft", [](const NavDisplayMapView& v, const pilot&, int) { NavDisplay_DrawOwnAircraft(v); }},
        {"traffic_hover", [](const NavDisplayMapView& v, const pilot&, int) { NavDisplay_DrawTrafficHover(v); }},
        {"scale_north", [](const NavDisplayMapView& v, const pilot&, int) { NavDisplay_DrawScaleAndNorth(v); }},
        {"banners", [](const NavDisplayMapView& v, const pilot&, int) { NavDisplay_DrawBanners(v); }},
    };
    betweenFrames();
    long calls = 0;
    for (auto _ : state) {
        if (++calls % 20 == 0) {
            state.PauseTiming();
            betweenFrames();
            state.ResumeTiming();
        }
        for (Layer& layer : layers) {
            const double start = threadCpuUs();
            NavBatch_BeginLayer();  // as the frame draws it: shapes batched, then labels
            layer.draw(view, flight, tab);
            NavBatch_EndLayer();
            layer.totalUs += threadCpuUs() - start;
        }
    }
    for (const Layer& layer : layers) {
        const double mean = layer.totalUs / static_cast<double>(calls);
        state.counters[std::string(layer.name) + "_us"] = mean;
        if (calls >= 100 && mean > 500.0)
            std::printf("nav display layer %s: %.0f us per frame, above 0.5 ms\n", layer.name, mean);
    }
    stopWholeMap();
}
BENCHMARK(BM_NavDisplayMapLayers)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace file_NavDisplayBench
