// xpsim: a simulated X-Plane that hosts plugins for tests and demos.
// This header is the host's own C++ interface, used by the xpsim program and by tests;
// plugins see only the XPLM functions.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace xpsim {

struct Monitor {
    int left = 0, top = 1080, right = 1920, bottom = 0;  // global boxels, y up
};

struct Options {
    std::string simRoot;            // X-Plane root folder; must exist
    int xpMajor = 12;               // 11 or 12
    // The SDK version XPLMGetVersions reports, 0 for the major version's usual one (303 on
    // X-Plane 11, 420 on X-Plane 12). X-Plane 12 builds before 12.3 carry XPLM 400 (12.0),
    // 410 or 411 (12.1), and lack what came later: the radar textures of XPLMGetTexture
    // (411) and the weather setters (420). Only 400 to 420 with xpMajor 12.
    int xplmVersion = 0;
    double fps = 30.0;              // simulated frames per second
    std::vector<Monitor> monitors;  // empty: one 1920x1080 monitor at the origin
    bool verbose = false;           // echo Log.txt lines to stdout
    bool startAtMainMenu = false;   // no flight until the aircraft is placed
    bool windowed = false;          // the simulator runs in a window: no monitor is reported
    bool shuffleListings = false;   // directory listings come in a random order
    bool macLegacyPaths = false;    // paths in macOS's legacy form unless native paths are on
    // X-Plane does not promise that y_agl and onground_any (and onground_all) follow an
    // aircraft whose plane path a plugin holds: on, they keep the values they had while
    // sim/operation/override/override_planepath[0] is set, and follow again once it is not.
    bool frozenGroundUnderOverride = false;
    // Simulated seconds per wall-clock second at most: a frame waits for the wall clock when
    // the simulation runs ahead (1 is the real simulator's pace, where the clock is the wall
    // clock). 0: no limit, frames follow each other at once.
    double maxSpeed = 0.0;
    // Callbacks (the start and stop calls aside) longer than this many milliseconds are
    // kept for slowPluginCallbacks(); 0 keeps none.
    double slowCallbackMs = 0.0;
    // Callbacks (the start and stop calls aside) that used more than this many milliseconds
    // of the simulator's thread's CPU time are kept for cpuHeavyPluginCallbacks(); 0 keeps none.
    // With setHostCallTiming on, the plugin's own CPU time is what counts.
    double slowCpuMs = 0.0;
    // No rasterisation: see setNoRaster().
    bool noRaster = false;
    // X-Plane gives no promise how often a window's draw callback runs in a frame: on with
    // varyDrawCalls, each shown window's draw callback runs 0, 1 or 2 times a frame, the
    // count drawn from a generator seeded with drawCallSeed (the same seed, the same counts).
    // Off: once a frame.
    bool varyDrawCalls = false;
    unsigned drawCallSeed = 0;
    // The user's interface scale: one boxel is this many pixels (X-Plane's UI scale, 1 for
    // 100 %, 1.5 for 150 %). Windows, mouse and screen bounds stay in boxels; the frame
    // buffer, screenshots and everything in pixels (glScissor, glViewport) grow by it.
    double uiScale = 1.0;
};

// Lifecycle. start() resets every area of the host, opens <root>/Log.txt and loads the
// navigation database; stop() disables and unloads every plugin.
bool start(const Options& options, std::string* error);
void stop();
bool running();
const Options& options();
std::string simRoot();  // with a trailing '/'

// Versions as reported by XPLMGetVersions for the configured major version.
int xplaneVersion();
int xplmVersion();

// Plugins. loadPlugin() dlopens the file, runs XPluginStart and XPluginEnable and returns
// the plugin's id, or -1 with a message in *error.
int loadPlugin(const std::string& path, std::string* error);
// Reloads every plugin loaded from a file, as the Developer menu's "Reload plugins" does:
// each is disabled, stopped and unloaded (last loaded first), then loaded, started and
// enabled again from the same file in the original order. False (error says which) when
// one fails to load again.
bool reloadPlugins(std::string* error);
// The bytes of heap the process holds in use now (the plugins' and the host's), taken with
// GL's queued work finished first.
size_t heapInUse();
// With AddressSanitizer and XPSIM_HEAP_PROFILE set: prints every live heap block, grouped
// by the stack that allocated it, to stderr after a line "xpsim: live heap profile LABEL"
// (what scripts/soak reads to tell the plugin's heap from the host's). Nothing otherwise.
void printHeapProfile(const std::string& label);
// A plugin with no code: it has an id, a signature and an enabled state, so a real plugin
// can find and disable it.
int addScriptedPlugin(const std::string& signature, const std::string& name);
bool isPluginEnabled(int id);
// Sends a message from the simulator (sender 0) to every enabled plugin.
void sendMessageFromSim(int message, intptr_t param);
// The in-process plugin's XPluginReceiveMessage, when a test wants the simulator's
// messages delivered to it (none by default; start() forgets it).
void setInProcessMessageReceiver(void (*receive)(int from, int message, void* param));
// The plugin whose code a test links into its own process (plugin calls made outside any
// host callback count as its).
int inProcessPluginId();
// The simulator's side of unloading the in-process plugin: what it still has registered
// (flight loops, command handlers, menus, windows, datarefs, objects) is dropped, as
// X-Plane drops it when it unloads a plugin before loading it again. Its code stays.
void dropInProcessPlugin();
// Live registrations, for checking that a plugin registers each once: the handlers of a
// command (every plugin's), and the flight loops a plugin registered or created.
int commandHandlerCount(const std::string& name);
int flightLoopCount(int pluginId);

// Loading a flight. The simulator tells every plugin that the user's plane (102, param 0),
// the airport (103) and the scenery (104) were loaded, one message at the start of each of
// the next three frames. start() begins this sequence for the flight the simulator starts
// with (unless Options::startAtMainMenu); a scenario's "place" and XPLMPlaceUserAtLocation
// and XPLMPlaceUserAtAirport begin it again, and a sequence under way starts over.
void loadFlight();
bool flightLoaded();  // false at the main menu and while a sequence is under way

// VR. Entering VR sends XPLM_MSG_ENTERED_VR (109) to every enabled plugin, then the
// simulator shows only windows in VR positioning mode (the others are not drawn, get no
// input and read as not visible) and sim/graphics/VR/enabled reads 1. Leaving sends
// XPLM_MSG_EXITING_VR (110) first, then the monitors show the other windows again.
void setVr(bool on);
bool vrEnabled();

// Frames. Each frame advances the simulated clock by 1/fps, runs the before-flight-model
// flight loops, moves the aircraft, runs the after-flight-model loops, sends Continue to
// held commands and draws the visible windows (once each, or 0 to 2 times with
// Options::varyDrawCalls).
void runFrame();
void runFrames(long count);
// From now on each shown window's draw callback runs `count` times a frame (0, 1 or 2; 0:
// nothing is drawn, the screen keeps its last picture), or with -1 as Options says (once,
// or 0 to 2 times with varyDrawCalls). start() returns to -1.
void setDrawCallsPerFrame(int count);
void runSeconds(double seconds);
double simTime();    // seconds since start
long frameNumber();  // frames run so far

// The longest wall time one call into a plugin took (a call the host makes from outside any
// other plugin call, with the calls it led to inside it), since start(): what, who and when.
// Lifecycle calls (XPluginStart, XPluginEnable, XPluginDisable, XPluginStop) are kept apart
// from every other callback; both survive stop().
struct PluginCallTiming {
    double milliseconds = 0.0;
    std::string what;  // "<plugin> in <callback>"; empty when no call was made
    long frame = 0;
    double simTime = 0.0;
    double cpuMilliseconds = 0.0;  // the simulator's thread's CPU time in the call
    // With setHostCallTiming on: the time the host spent inside the SDK and GL calls the
    // callback made (plugin code the host runs from inside them, such as a dataref
    // accessor, excluded), and how many it made (the outermost ones). 0 when off.
    double hostMilliseconds = 0.0;
    long sdkCalls = 0;
    // The plugin's own CPU time in the call: with setHostCallTiming on, cpuMilliseconds less
    // the host's and what timing its calls cost; off, cpuMilliseconds.
    double ownCpuMilliseconds = 0.0;
    // The flight loop run, as XPLMCreateFlightLoop gave its id (an XPLMFlightLoopID); null
    // for any other callback and for a loop registered with XPLMRegisterFlightLoopCallback.
    void* flightLoop = nullptr;
    // The title of the window whose draw callback it was; empty for any other callback.
    std::string window;
    // Log.txt's complete lines when the call began and when it returned: the lines after the
    // first count up to the second were written during the call (logLines() holds them).
    size_t logLinesBefore = 0;
    size_t logLinesAfter = 0;
};
PluginCallTiming longestPluginCallback();
// The callback (the lifecycle calls aside) that used the most CPU time of the simulator's
// thread: on a loaded machine wall times count waits for a processor, CPU time does not
// (nor does it count a call blocked on a network or disk, which the wall time shows).
PluginCallTiming longestPluginCallbackByCpu();
// The same by the plugin's own CPU time (PluginCallTiming::ownCpuMilliseconds): what the
// plugin costs X-Plane's main thread, Mesa's rendering and the host's SDK work left out.
PluginCallTiming longestPluginCallbackByOwnCpu();
// With setHostCallTiming on, the callback that held its frame longest less the time inside
// the host's calls (milliseconds - hostMilliseconds): a plugin's own wait, on a network or
// a disk, is in it; Mesa compiling a shader on a window's first draw is not.
PluginCallTiming longestPluginCallbackLessHost();
PluginCallTiming longestPluginLifecycleCall();
// The callbacks longer than Options::slowCallbackMs, in the order they were made (the
// first 1000).
std::vector<PluginCallTiming> slowPluginCallbacks();
// The callbacks that used more than Options::slowCpuMs of CPU time (of the plugin's own, with
// setHostCallTiming on), in the order they were made (the first 1000): a wait does not put a
// callback here, work on the frame's thread does.
std::vector<PluginCallTiming> cpuHeavyPluginCallbacks();
// Every callback (the lifecycle calls aside) as it returns, timed as above, with the window
// whose draw callback it was (null for any other callback): for a benchmark that adds up a
// plugin's work frame by frame. An empty function stops the reports; start() forgets it.
void setPluginCallObserver(std::function<void(const PluginCallTiming& call, void* window)> observer);
// Times the SDK and GL calls made inside each callback (PluginCallTiming::hostMilliseconds,
// on the steady clock), so a benchmark can tell the plugin's own CPU from the host's;
// off by default, and start() turns it off. Each timed call reads the clock twice, about
// one read of which the callback pays outside the call: turning it on returns what one
// read costs, in milliseconds, to take off per call (sdkCalls); ownCpuMilliseconds has it
// taken off already.
double setHostCallTiming(bool on);

// Input, in global boxels.
bool mouseDown(int x, int y);
void mouseDrag(int x, int y);
void mouseUp(int x, int y);
bool click(int x, int y);  // down then up at one point; true when a window took it
void moveMouse(int x, int y);
bool wheel(int x, int y, int wheelAxis, int clicks);
// One key press (down then up) to the window with keyboard focus; false when none has it.
bool key(char ch, unsigned char vkey, int flags = 0);

// Windows, front-most first (higher layers before lower ones).
struct WindowInfo {
    void* id = nullptr;
    int left = 0, top = 0, right = 0, bottom = 0;  // global boxels
    bool visible = false;
    int layer = 0;
    int decoration = 0;
    int positioningMode = 0;
    bool poppedOut = false;
    bool hasKeyboardFocus = false;
    std::string title;
    int owner = 0;  // plugin id
};
std::vector<WindowInfo> listWindows();

// Menus: picks an item by its path of names from the Plugins menu, e.g. {"Vorlane", "Options"}.
bool pickMenu(const std::vector<std::string>& path, std::string* error);
std::vector<std::string> describeMenus();  // one line per item, indented by depth

// Commands
bool commandOnce(const std::string& name);
bool commandBegin(const std::string& name);
bool commandEnd(const std::string& name);

// The simulator's own OpenAL context (an ALCcontext*): with X-Plane 11 it is current from
// start() on, before any plugin loads; null with X-Plane 12, whose sound is not OpenAL.
void* simulatorSoundContext();

// SDK calls made from a thread other than the simulator's main thread (the one that ran
// start()), by function name in the order they came. X-Plane's SDK may only be called from
// the thread it calls the plugin on; the host refuses such a call (zero result, nothing
// changed) and keeps its name here for the whole process (start() does not forget them),
// so a test run or the xpsim program can fail on it.
std::vector<std::string> offThreadCalls();
// The same, forgotten afterwards (for a test that makes such a call on purpose).
std::vector<std::string> takeOffThreadCalls();

// SDK uses the simulator's documentation forbids, each described in a line, in the order
// they came: a window made by XPLMCreateWindowEx with a callback left null (the window is
// still made), and a weather setter (XPLMBeginWeatherUpdate, XPLMEndWeatherUpdate,
// XPLMSetWeatherAtLocation, XPLMEraseWeatherAtLocation, XPLMSetWeatherAtAirport,
// XPLMEraseWeatherAtAirport) called from a plugin callback other than a before-flight-model
// flight loop (refused: nothing changes), a drawing call (XPLMDrawString,
// XPLMDrawTranslucentDarkBox) from a flight loop (refused: nothing drawn), and a radar
// texture asked of XPLMGetTexture before XPLM 411 (0 returned). A setter or drawing call made
// outside any host callback (a test driving plugin code itself) is let through. Kept for the whole process, written to
// Log.txt, and the xpsim program fails the run on any, as on an off-thread call.
std::vector<std::string> forbiddenCalls();
// The same, forgotten afterwards (for a test that makes such a call on purpose).
std::vector<std::string> takeForbiddenCalls();

// Log and speech
void log(const std::string& line);           // writes "xpsim: <line>\n" to Log.txt
const std::vector<std::string>& logLines();  // every complete line written to Log.txt
struct SpeechLine {
    double time;
    std::string text;
};
const std::vector<SpeechLine>& speechLines();

// Datarefs by name, for scenarios and tests (host side: ignores writability).
bool setDatarefValues(const std::string& name, const std::vector<double>& values, std::string* error);
bool getDatarefValues(const std::string& name, std::vector<double>* values, std::string* error);
// Every name plugins passed to XPLMFindDataRef since start(), found or not, sorted.
std::vector<std::string> datarefNamesAsked();

// The user's aircraft. placeAircraft() with onGround puts the wheels on the terrain, so
// the position (the aircraft's reference point) lies sim/aircraft/gear/acf_h_eqlbm above
// it (elevationM is then the terrain height there when the probe misses).
void placeAircraft(double lat, double lon, double headingTrue, double elevationM, bool onGround);
void setGroundSpeedKnots(double knots);
// The simulator moves the origin of the local frame when the aircraft has gone more than
// 20 km from it. This forces such a shift, onto the point northM and eastM metres from the
// aircraft (within 20 km): the aircraft keeps its world position (its local_x/y/z change),
// object instances keep their local x/y/z (so they move in the world until placed again),
// and lat_ref/lon_ref name the new origin.
void shiftLocalOrigin(double northM, double eastM);
// One step of a straight flight to a point: heads the aircraft for it at the ground speed
// and sets the vertical speed that reaches the altitude there, at most maxFpm either way
// (or, with verticalDistM of 0 or more, that reaches it that many metres ahead).
// Returns the distance left in metres.
double steerAircraftToward(double lat, double lon, double altitudeFt, double knots, double maxFpm,
                           double verticalDistM = -1.0);
// The end of such a flight, less than a frame's travel away: exactly at the point, at the
// altitude reached, level.
void arriveAircraftAt(double lat, double lon);

// Terrain under the probes: flat at an elevation by default; a height field (metres MSL
// for a lat/lon) replaces it; in miss mode every probe misses. Probes reach it only within
// 100 km of the aircraft (the loaded scenery); beyond, they hit a sea-level sphere (0 MSL).
void setTerrainFlat(double elevationM);
void setTerrainHeightField(std::function<double(double lat, double lon)> heightM);
void setTerrainMiss(bool miss);
// The ground made from the navigation database's airports: each flat at its field elevation
// within 5 nm of its reference point, blending linearly between the nearest airport and the
// next nearest beyond (scenario verb "terrain airports"); setting another terrain ends it.
void setTerrainAirports();
// A cone standing on the terrain above: its summit elevationM (metres MSL) at lat/lon, its
// slope reaching the ground radiusM away. Probes see it as terrain, with the slope's
// normal; peaks stay until the host stops, whatever ground is set under them.
void addTerrainPeak(double lat, double lon, double elevationM, double radiusM);

// Object instances placed by plugins, as the scenery would show them.
struct InstanceInfo {
    std::string objectPath;      // as given to XPLMLoadObject
    double x = 0, y = 0, z = 0;  // local metres
    double lat = 0, lon = 0, altM = 0;
    double pitch = 0, heading = 0, roll = 0;
    std::vector<float> values;  // one per dataref named at creation
    int owner = 0;              // plugin id
};
std::vector<InstanceInfo> listInstances();

// The scenery seen from straight above, centred on a point, north up: every shown instance
// (not moved 1000 m or more below sea level) as a small square in the colour of its
// object's first light, the user's aircraft as a red cross. RGB rows, top row first.
struct TopView {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};
TopView renderTopView(double centerLat, double centerLon, double metresPerPixel, int width, int height);

// Logs every shown instance, in the order they were created, one line each:
// "shown instance: LAT LON heading DEG object PATH", then how many there were and where the
// user's aircraft stands: "shown instances: N, the aircraft at LAT LON heading DEG".
void logShownInstances();

// Taxis the user's aircraft along the shown instances as a pilot following guide lights:
// each frame it turns toward the nearest one ahead not yet reached (within 90 degrees of its heading, 1 to
// 40 m away; at a sharp turn with none ahead, the nearest one within 12 m; past a gap of
// more than 40 m, the nearest one within 150 m and 30 degrees of where the nose points or
// pointed the frame before) and rolls at the given ground speed, running `frame` once per
// frame; it stops
// where no light is ahead (the row ends) or after maxSeconds (600 s when 0 or less), and
// logs how far it went.
struct FollowResult {
    bool rowEnded = false;  // false: time ran out with lights still ahead
    double metres = 0.0;    // distance rolled
    double seconds = 0.0;
    double lat = 0.0, lon = 0.0;  // where it stopped
};
FollowResult followLights(double knots, double maxSeconds, const std::function<void()>& frame);

// Flies the FMS plan as the autopilot does in LNAV and VNAV (host/src/FmsFlight.cpp):
// toward the destination entry at its altitude at the given ground speed, the FMS
// sequencing to the next entry as each is reached, servos on, until the last entry is
// reached or after maxSeconds (when 0 or less: twice the route left at that speed plus a
// minute), running `frame` once per frame. With `stopWhen`, the flight also ends after the
// first frame at whose end it holds (the pilot taking over), still in the air on the way.
struct FmsFlightResult {
    bool reachedLast = false;  // false: time ran out, the FMS is empty, or `stopWhen` held
    bool stopped = false;      // `stopWhen` held
    int entriesPassed = 0;     // entries reached on the way
    double seconds = 0.0;
    double lat = 0.0, lon = 0.0;  // where it stopped
};
FmsFlightResult flyFms(double knots, double maxSeconds, const std::function<void()>& frame,
                       const std::function<bool()>& stopWhen = {});

// Lands the user's aircraft (host/src/Landing.cpp): a 3-degree path at 140 kt to touch down
// at the point (first joining a 5 nm final when not lined up with the heading), the ground
// there the flat ground at the nearby airport's elevation, then the roll-out on the heading
// down to 20 kt, still rolling when it returns; `frame` runs once per frame. On failure
// (too far, too high at the point, no ground) `error` says why.
struct LandingResult {
    bool touchedDown = false;
    std::string error;
    double seconds = 0.0;
    double lat = 0.0, lon = 0.0;  // where the roll-out ended
};
LandingResult landAircraft(double lat, double lon, double headingTrue, const std::function<void()>& frame);

// Taxis straight to the point on the ground at the given speed and stops there, or stops
// where it is after maxSeconds (when 0 or less: twice the straight-line time plus a minute).
struct TaxiToResult {
    bool arrived = false;
    double metres = 0.0;
    double seconds = 0.0;
    double lat = 0.0, lon = 0.0;
};
TaxiToResult taxiTo(double lat, double lon, double knots, double maxSeconds, const std::function<void()>& frame);

// Text drawn with XPLMDrawString during the last completed frame: of a window drawn more
// than once in it, its last draw's; of a window shown but not drawn in it
// (Options::varyDrawCalls), what its latest draw left on the screen.
struct DrawnText {
    void* window = nullptr;  // the window whose draw callback drew it, null outside one
    int x = 0, y = 0;        // lower-left of the first glyph, global boxels (through the modelview matrix)
    int width = 0, height = 0;
    int font = 0;
    float rgb[3] = {0, 0, 0};
    std::string text;
    // What a user can click of it: X-Plane hands a window the clicks that land inside its
    // geometry, so a string its draw callback put outside that rectangle is never a click
    // of that window (the window's own contents, such as lines scrolled out of view, lie
    // outside it too). The window's rectangle (global boxels) when it was drawn; none
    // outside a window.
    bool clipped = false;
    int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    // The point a user clicks on the string (its middle), and whether that point shows.
    int clickX() const { return x + width / 2; }
    int clickY() const { return y + height / 2; }
    bool clickable() const {
        return !clipped ||
               (clickX() >= clipLeft && clickX() < clipRight && clickY() >= clipBottom && clickY() < clipTop);
    }
};
const std::vector<DrawnText>& drawnText();
// The bytes the plugins have handed XPLMMeasureString so far (it only grows): what the
// text they measure costs them, for tests of how that cost grows with a text's length.
unsigned long long measuredBytes();

// No rasterisation (from Options::noRaster at start(); this changes it while running):
// every draw callback still runs with the OpenGL context current, and every GL and
// XPLMGraphics call is accepted and keeps its state as usual (XPLMDrawString too, and its
// string is recorded for drawnText()), but no primitive is rasterised and no pixel is
// written: only the plugins' own work and GL's state and vertex handling remain. Anything
// that reads pixels goes through saveScreenshot(), which draws that frame again with
// rasterisation on, and refuses while a frame is under way.
void setNoRaster(bool on);
bool noRaster();

// The whole screen (the global desktop) as a PNG, as the last frame left it.
bool saveScreenshot(const std::string& pngPath, std::string* error);
// Writes an RGB PNG, asking fillRow for each row from the top (width * 3 bytes).
bool savePng(const std::string& pngPath, int width, int height,
             const std::function<void(int y, unsigned char* rgbRow)>& fillRow, std::string* error);

}  // namespace xpsim
