// Shared between the host's areas; not part of its public interface.
#pragma once

#include "xpsim/Host.h"

#include <chrono>
#include <cstdarg>
#include <string>

namespace xpsim {

// Options::maxSpeed from now on (the scenario's "pace"); the next frame's wait counts from now.
void setMaxSpeed(double simSecondsPerWallSecond);

// --- plugin context -------------------------------------------------------
// The host knows which plugin it is calling into, so registrations record their owner
// and XPLMGetMyID answers. Outside any call (unit tests linking plugin code directly)
// the current plugin is the in-process plugin.
constexpr int kSimulatorId = 0;
constexpr int kInProcessPluginId = 1;
constexpr double kKnotsToMps = 0.514444;
int currentPlugin();
// A path as the calling plugin is given it: POSIX, or, with Options::macLegacyPaths and
// native paths not enabled by that plugin, the colon-separated form (see Utilities.cpp);
// and a path a plugin passed in, back in POSIX form for the file system.
std::string pathForPlugin(const std::string& posixPath);
std::string pathFromPlugin(const std::string& pluginPath);
bool pluginEnabled(int id);  // the simulator and the in-process plugin are always enabled

// Marks a call into a plugin's code; `what` names the callback for crash reports.
class PluginCall {
public:
    explicit PluginCall(int pluginId, const char* what = nullptr);
    ~PluginCall();
    PluginCall(const PluginCall&) = delete;
    PluginCall& operator=(const PluginCall&) = delete;

private:
    int savedPlugin_;
    const char* savedWhat_;
    // Wall time at the start of a call the host makes into a plugin from outside any other
    // plugin call (the calls whose length holds up the simulator); unset for nested calls.
    std::chrono::steady_clock::time_point started_;
    double startedCpuMs_ = 0.0;  // the thread's CPU time then
    size_t startedLogLines_ = 0;  // Log.txt's complete lines then
    bool timed_ = false;
    int savedHostDepth_ = 0;  // SDK calls open when a plugin is called from inside one
};
// What the host is doing in plugin code right now ("" when not in a plugin), for the
// crash report of the xpsim program.
std::string currentPluginCallDescription();
void pluginsReset();
void pluginsUnloadAll();
// The simulator's OpenAL context (X-Plane 11 only): made current before plugins load,
// destroyed after they stop.
void soundOpen();
void soundClose();
// With a sound file (setSoundFile): the plugins' own devices play dt seconds more into the file.
void soundFrame(double dt);

// Called when a plugin is disabled or unloaded: each area drops what it owns (after an
// unload the plugin's code is gone, so no callback of it may remain). Host.cpp fans these
// out to the areas' hooks below.
void onPluginDisabled(int id);
void onPluginUnloaded(int id);
void displayPluginDisabled(int id);  // e.g. drop keyboard focus
void displayPluginUnloaded(int id);
void processingPluginUnloaded(int id);
void datarefsPluginUnloaded(int id);
void commandsPluginUnloaded(int id);
void menusPluginUnloaded(int id);
void sceneryPluginUnloaded(int id);
void weatherPluginUnloaded(int id);

// --- the calling thread ----------------------------------------------------
// The simulator answers SDK calls on its main thread only (the thread that ran start()).
// Every XPLM function begins with XPSIM_MAIN_THREAD_ONLY(itself): a call from another
// thread is refused (recorded by name, reported on stderr, written to Log.txt by the main
// thread at the next frame) and returns a zero result without touching the simulator.
bool sdkCallOnMainThread(const char* function);
// Records an SDK use the documentation forbids (see forbiddenCalls()) and logs it.
void recordForbiddenCall(const std::string& description);
// False, recording a forbidden use, for a drawing call (fn) made from a flight loop.
bool drawingAllowed(const char* fn);
// The callback the host is running in plugin code now ("window draw", "before-flight-model
// flight loop", ...), or null outside any.
const char* currentPluginCallKind();
void logOffThreadCalls();  // main thread: writes the calls not yet in Log.txt

template <typename F>
struct RefusedCall;
template <typename R, typename... Args>
struct RefusedCall<R(Args...)> {
    static R result() { return R(); }
};

// CPU time the calling thread has used, in milliseconds.
double threadCpuMs();

// The time the simulator's thread spends in the host's own code while a plugin's
// callback runs (the SDK calls it makes, and the GL calls: X-Plane's driver and graphics
// card do that work, here Mesa's software renderer does it on the same thread), for a
// benchmark or a run that tells the plugin's own work from the host's (setHostCallTiming).
// Off, a call costs one test; on, two reads of the steady clock (the thread's CPU clock is a
// system call, which would cost more than most of the calls it times; the calls are short,
// so their wall time is their CPU time unless the thread lost its processor during one,
// which then counts as the host's, never as the plugin's). A call the host
// makes into a plugin from inside an SDK call (a plugin's dataref, command handler or
// message) counts as the plugin's.
struct HostCallClock {
    bool on = false;        // a benchmark or the xpsim program asked for it
    bool inCall = false;    // inside a timed callback (PluginCall)
    bool untimed = false;   // a screenshot's redraw runs: its callbacks are not timed at all
    int depth = 0;          // SDK and GL calls open in the plugin code running now
    std::chrono::steady_clock::time_point since;  // when the outermost of them began
    double ms = 0.0;        // host time in the current callback
    long calls = 0;         // SDK and GL calls in the current callback (outermost)
    double readMs = 0.0;    // what one read of the clock costs (setHostCallTiming)
};
extern HostCallClock hostCallClock;

class HostCallTimer {
public:
    HostCallTimer() {
        HostCallClock& c = hostCallClock;
        if (!c.on || !c.inCall) return;
        active_ = true;
        if (c.depth++ > 0) return;
        ++c.calls;
        c.since = std::chrono::steady_clock::now();
    }
    ~HostCallTimer() {
        if (!active_) return;
        HostCallClock& c = hostCallClock;
        if (--c.depth == 0)
            c.ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - c.since).count();
    }
    HostCallTimer(const HostCallTimer&) = delete;
    HostCallTimer& operator=(const HostCallTimer&) = delete;

private:
    bool active_ = false;
};

#define XPSIM_MAIN_THREAD_ONLY(function)                                                                     \
    if (!::xpsim::sdkCallOnMainThread(#function)) return ::xpsim::RefusedCall<decltype(function)>::result(); \
    const ::xpsim::HostCallTimer xpsimHostCallTimer

// --- log -------------------------------------------------------------------
void hostLogf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void logOpen(const std::string& path, bool echo);
void logClose();
void logWrite(const char* text);  // raw text, as XPLMDebugString

// --- per-area hooks --------------------------------------------------------
// Every area resets to a fresh simulator on start().
void datarefsReset();
// The user's aircraft's own plugin starts as its plane loads (right before
// XPLM_MSG_PLANE_LOADED) and publishes the scenario's aircraft-dataref names.
void addAircraftPluginDataref(const std::string& name, double value);
void aircraftPluginsLoad();
void processingReset();
void displayReset();
void menusReset();
void commandsReset();
void utilitiesReset();
void navigationReset();
void navigationLoad(const std::string& simRoot);
void sceneryReset();
void weatherReset();
// The scenario's storm: a convective cell in the simulator's own weather (Weather.cpp).
bool addStorm(double lat, double lon, double radiusNm, double severity, std::string* error);
struct StormCell {
    double lat = 0, lon = 0, radiusNm = 0, severity = 0;
};
std::vector<StormCell> stormCells();
// The EFIS weather radar's pictures (WeatherRadar.cpp): the OpenGL texture of one side
// (xplm_Tex_Radar_Pilot or xplm_Tex_Radar_Copilot), 0 without a context; the textures are
// forgotten with the GL state; the map ranges in nautical miles follow the range knobs
// every frame.
int weatherRadarTexture(int kind);
void weatherRadarForgetTextures();
void weatherRadarFrame();
// The aircraft's radar output: the return-strength picture (plugin output) or the EFIS
// map's coloured one (the default, back at each reset).
void weatherRadarSetPluginOutput(bool on);
void weatherRadarReset();
void aircraftReset();
void graphicsReset();
// Finishes GL's queued work (nothing without a context), so that the renderer holds no
// queue of state and vertices of its own at that moment.
void graphicsFinishQueued();

// Per frame, in this order. displayDrawFrame() runs between graphicsBeginFrame() and
// graphicsEndFrame(), which own the OpenGL context and the frame's record of drawn text.
void processingRunPhase(int phase, float frameSeconds);
void aircraftStep(double dt);
void commandsFrame();
void graphicsBeginFrame();
// Draws every shown window: its draw callback once, or (Options::varyDrawCalls and
// varyCounts) 0 to 2 times.
void displayDrawFrame(bool varyCounts = true);
void graphicsEndFrame();

// The view: in VR only windows in VR positioning mode are shown, on the monitors only the
// others.
void displaySetVr(bool on);
bool displayVr();

// The window whose draw callback is running, or null.
void* displayWindowBeingDrawn();
// The title of a window (as XPLMSetWindowTitle last set it); empty for no window.
std::string displayWindowTitle(void* window);
// The flight loop made with XPLMCreateFlightLoop whose callback is running, or null.
void* processingLoopBeingRun();
// The window's geometry as drawn (global boxels); false for no window.
bool displayWindowBounds(void* window, int* left, int* top, int* right, int* bottom);
// Sets up a window's drawing: called by the display before each draw callback with the
// window's geometry in global boxels.
void graphicsBeginWindow(void* window, int left, int top, int right, int bottom);
void graphicsEndWindow();
// Global desktop bounds of all monitors (left, top, right, bottom).
void displayScreenBounds(int* left, int* top, int* right, int* bottom);

// Frame timing
double frameSeconds();

// Starts the flight-load sequence (loadFlight) for an in-air start: the engines run once
// the plane has loaded, as X-Plane starts them whatever the user's preference.
void loadFlightStartingEngines();

// --- sim datarefs used by several areas -------------------------------------
// Typed access to the host's own datarefs (not plugin-owned ones).
double simGetd(const char* name, int index = 0);
void simSetd(const char* name, double value, int index = 0);

// Paused flag from sim/time/paused.
bool simPaused();

// Distance in metres between two points on the flat earth round the first one (the
// scenario verbs' measure over the few miles they fly).
double groundDistanceM(double lat1, double lon1, double lat2, double lon2);
// Whether the FMS flies straight to its destination entry from the point where a direct-to
// (XPLMSetDirectToFMSFlightPlanEntry) was asked for, rather than the leg from the entry before.
bool fmsDirectTo(double* fromLat, double* fromLon);
// On the same flat earth: the true bearing (0..360) from the first point to the second, and
// the point distM along a true course from (lat, lon).
double groundBearingDeg(double lat1, double lon1, double lat2, double lon2);
void groundOffset(double lat, double lon, double courseDeg, double distM, double* outLat, double* outLon);
// The field elevation (m) of the airport in the navigation database nearest the point,
// when it lies within 10 km of it.
bool airportElevationNear(double lat, double lon, double* elevM);

// The height (m) of the aircraft's reference point above the terrain when it rests on its
// gear: sim/aircraft/gear/acf_h_eqlbm.
double aircraftRestingHeightM();

// Terrain height (m MSL) under a point; false when the probe would miss.
bool terrainHeightAt(double lat, double lon, double* heightM);
// Whether the ground is the airports terrain (setTerrainAirports), on which the scenery's
// airports already lie at their elevations; any other terrain set, or a reset, ends it.
bool terrainFollowsAirports();
// Whether an airport of the navigation database was read from a heliport's header (apt.dat
// row 17): its elevation is its helipad's, on a roof as often as on the ground.
bool navAidIsHeliport(int ref);
void airportTerrainReset();

// The simulator's own traffic in the TCAS target arrays (Traffic.cpp): a target placed in
// slot 1..63 moves straight on each frame; on the ground it keeps to the terrain.
bool trafficPlace(int slot, const std::string& callsign, double lat, double lon, double altFt, double hdg,
                  double knots, bool ground, std::string* error);
bool trafficClear(int slot, std::string* error);
void trafficStep(double dt);
void trafficReset();

// Local coordinates: an east/up/south plane tangent to the earth at a reference point on
// sea level (sea level falls away below it with the square of the distance), which moves
// to stay near the aircraft (localOriginNear re-centres it when the point is far away).
void worldToLocal(double lat, double lon, double alt, double* x, double* y, double* z);
void localToWorld(double x, double y, double z, double* lat, double* lon, double* alt);
void localOriginNear(double lat, double lon);
// Moves the origin onto a point now; instances keep their local x/y/z.
void moveLocalOrigin(double lat, double lon);

// The XPLM functions the host implements, by name, for XPLMFindSymbol. Areas list theirs
// in one table (Symbols.cpp); the X-Plane 11 host hides the weather calls.
void* findHostSymbol(const char* name);

}  // namespace xpsim
