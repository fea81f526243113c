// Lifecycle, the frame loop and the simulator log.
#include "AsanBuild.h"
#include "Internal.h"
#include "TextRender.h"
#include "xpsim/NetworkPace.h"

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#if XPSIM_ASAN
// The sanitizer runtime exports its allocator's statistics; GCC ships no header for them
// (clang's is in a package of its own): declared here as that header declares them.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
extern "C" void __sanitizer_print_memory_profile(size_t top_percent, size_t max_number_of_contexts);
#endif

namespace xpsim {

namespace {

struct HostState {
    Options options;
    bool running = false;
    long frame = 0;
    double time = 0.0;
    int loadStep = -1;  // next message of the flight-load sequence; -1 none under way
    // The load places the aircraft as an in-air start, whose engines run when the plane
    // has loaded (XPLMPlaceUserAtLocation).
    bool loadStartsEngines = false;
    bool flightLoaded = false;
    // With Options::maxSpeed: the wall time before which the next frame may not start.
    std::chrono::steady_clock::time_point nextFrameWall{};
};

struct LoadMessage {
    int message;
    const char* name;
};
constexpr LoadMessage kFlightLoadSequence[] = {
    {102, "XPLM_MSG_PLANE_LOADED"}, {103, "XPLM_MSG_AIRPORT_LOADED"}, {104, "XPLM_MSG_SCENERY_LOADED"}};
// The engines an in-air start sets running: the eight an aircraft may have.
constexpr int kInAirStartEngines = 8;
constexpr int kFlightLoadSteps = static_cast<int>(sizeof kFlightLoadSequence / sizeof kFlightLoadSequence[0]);

HostState& state() {
    static HostState s;
    return s;
}

struct LogState {
    FILE* file = nullptr;
    bool echo = false;
    std::string partial;  // text since the last newline
    std::vector<std::string> lines;
};

LogState& logState() {
    static LogState s;
    return s;
}

// The thread that ran start(); no thread is checked while the simulator is not running.
std::atomic<std::thread::id> mainThread{};

struct OffThreadCalls {
    std::mutex mutex;
    std::vector<std::string> calls;
    std::size_t logged = 0;  // how many of them Log.txt has
};

OffThreadCalls& offThread() {
    static OffThreadCalls o;
    return o;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// --- log ----------------------------------------------------------------------

void logOpen(const std::string& path, bool echo) {
    LogState& log = logState();
    logClose();
    log.file = std::fopen(path.c_str(), "w");
    log.echo = echo;
    log.partial.clear();
    log.lines.clear();
}

void logClose() {
    LogState& log = logState();
    if (!log.partial.empty()) logWrite("\n");
    if (log.file) std::fclose(log.file);
    log.file = nullptr;
}

void logWrite(const char* text) {
    if (!text) return;
    LogState& log = logState();
    if (log.file) {
        std::fputs(text, log.file);
        std::fflush(log.file);
    }
    if (log.echo) {
        std::fputs(text, stdout);
        std::fflush(stdout);
    }
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            if (!log.partial.empty() && log.partial.back() == '\r') log.partial.pop_back();
            log.lines.push_back(std::move(log.partial));
            log.partial.clear();
        } else {
            log.partial.push_back(*p);
        }
    }
}

void hostLogf(const char* fmt, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    std::string line = "xpsim: ";
    line += buf;
    line += '\n';
    logWrite(line.c_str());
}

void log(const std::string& line) { hostLogf("%s", line.c_str()); }

const std::vector<std::string>& logLines() { return logState().lines; }

// --- the calling thread -------------------------------------------------------

bool sdkCallOnMainThread(const char* function) {
    const std::thread::id main = mainThread.load();
    if (main == std::thread::id() || main == std::this_thread::get_id()) return true;
    {
        OffThreadCalls& o = offThread();
        const std::lock_guard<std::mutex> lock(o.mutex);
        o.calls.emplace_back(function);
    }
    std::fprintf(stderr, "xpsim: %s was called from a thread other than the simulator's main thread: refused\n",
                 function);
    return false;
}

void logOffThreadCalls() {
    std::vector<std::string> fresh;
    {
        OffThreadCalls& o = offThread();
        const std::lock_guard<std::mutex> lock(o.mutex);
        if (o.logged > o.calls.size()) o.logged = 0;  // taken by a test meanwhile
        fresh.assign(o.calls.begin() + static_cast<std::ptrdiff_t>(o.logged), o.calls.end());
        o.logged = o.calls.size();
    }
    for (const std::string& f : fresh)
        hostLogf("%s was called from a thread other than the simulator's main thread: refused", f.c_str());
}

std::vector<std::string> offThreadCalls() {
    OffThreadCalls& o = offThread();
    const std::lock_guard<std::mutex> lock(o.mutex);
    return o.calls;
}

namespace {
std::vector<std::string>& forbidden() {
    static std::vector<std::string> calls;
    return calls;
}
}  // namespace

void recordForbiddenCall(const std::string& description) {
    forbidden().push_back(description);
    hostLogf("%s", description.c_str());
    std::fprintf(stderr, "xpsim: %s\n", description.c_str());
}

std::vector<std::string> forbiddenCalls() { return forbidden(); }

std::vector<std::string> takeForbiddenCalls() {
    std::vector<std::string> taken;
    taken.swap(forbidden());
    return taken;
}

std::vector<std::string> takeOffThreadCalls() {
    OffThreadCalls& o = offThread();
    const std::lock_guard<std::mutex> lock(o.mutex);
    std::vector<std::string> taken;
    taken.swap(o.calls);
    o.logged = 0;
    return taken;
}

// --- plugin clean-up ----------------------------------------------------------------

void onPluginDisabled(int id) { displayPluginDisabled(id); }

int inProcessPluginId() { return kInProcessPluginId; }

void dropInProcessPlugin() {
    onPluginDisabled(kInProcessPluginId);
    onPluginUnloaded(kInProcessPluginId);
}

void onPluginUnloaded(int id) {
    displayPluginUnloaded(id);
    processingPluginUnloaded(id);
    datarefsPluginUnloaded(id);
    commandsPluginUnloaded(id);
    menusPluginUnloaded(id);
    sceneryPluginUnloaded(id);
    weatherPluginUnloaded(id);
}

// --- lifecycle ----------------------------------------------------------------

bool start(const Options& opts, std::string* error) {
    if (state().running) stop();
    if (opts.simRoot.empty() || !isDirectory(opts.simRoot)) {
        if (error) *error = "sim root '" + opts.simRoot + "' is not a folder";
        return false;
    }
    if (opts.xpMajor != 11 && opts.xpMajor != 12) {
        if (error) *error = "unsupported X-Plane version " + std::to_string(opts.xpMajor) + " (use 11 or 12)";
        return false;
    }
    if (opts.xplmVersion != 0 && (opts.xpMajor != 12 || opts.xplmVersion < 400 || opts.xplmVersion > 420)) {
        if (error) *error = "unsupported XPLM version " + std::to_string(opts.xplmVersion) + " (X-Plane 12 has 400 to 420)";
        return false;
    }
    if (!(opts.fps > 0.0) || opts.fps > 1000.0) {
        if (error) *error = "frame rate must be between 0 and 1000";
        return false;
    }
    if (!(opts.slowCallbackMs >= 0.0)) {
        if (error) *error = "the slow-callback threshold must be 0 or more milliseconds";
        return false;
    }
    if (!(opts.slowCpuMs >= 0.0)) {
        if (error) *error = "the CPU-heavy callback threshold must be 0 or more milliseconds";
        return false;
    }
    if (!(opts.maxSpeed >= 0.0) || opts.maxSpeed > 1e6) {
        if (error) *error = "the highest speed must be between 0 (no limit) and 1000000";
        return false;
    }
    // Mesa's software OpenGL allocates and frees a 64 kB block for every batch of
    // vertices it draws; with glibc's defaults the freed top of the heap goes back to the
    // system each time, and the page faults of taking it back cost more than the drawing.
    // The process keeps what it freed instead (once per process).
    static const bool heapKept = mallopt(M_TRIM_THRESHOLD, 256 << 20) && mallopt(M_TOP_PAD, 1 << 20);
    (void)heapKept;
    HostState& s = state();
    s.options = opts;
    if (s.options.simRoot.back() != '/') s.options.simRoot += '/';
    if (s.options.monitors.empty()) s.options.monitors.push_back(Monitor{});
    s.frame = 0;
    s.time = 0.0;
    s.loadStep = -1;
    s.flightLoaded = false;
    s.nextFrameWall = {};

    logOpen(s.options.simRoot + "Log.txt", s.options.verbose);
    hostLogf("X-Plane %d (XPLM %d) simulated, root %s", xplaneVersion(), xplmVersion(), s.options.simRoot.c_str());

    pluginsReset();
    datarefsReset();
    processingReset();
    commandsReset();
    menusReset();
    displayReset();
    utilitiesReset();
    graphicsReset();
    sceneryReset();
    weatherReset();
    trafficReset();
    weatherRadarReset();
    navigationReset();
    // The aircraft's magnetic variation comes from the navigation database.
    navigationLoad(s.options.simRoot);
    aircraftReset();
    soundOpen();
    s.running = true;
    mainThread.store(std::this_thread::get_id());
    if (s.options.startAtMainMenu)
        hostLogf("at the main menu: no flight until the aircraft is placed");
    else
        loadFlight();
    return true;
}

void stop() {
    HostState& s = state();
    if (!s.running) return;
    pluginsUnloadAll();
    soundClose();
    logOffThreadCalls();
    mainThread.store(std::thread::id());
    hostLogf("simulator stopped after %ld frames, %.2f s", s.frame, s.time);
    logClose();
    s.running = false;
}

bool running() { return state().running; }

const Options& options() { return state().options; }

std::string simRoot() { return state().options.simRoot; }

// X-Plane 11.55 (SDK 3.0.3), or X-Plane 12.3.0 (SDK 4.2.0): the first X-Plane 12 that has
// the weather-setting calls the host offers. With an older SDK asked for, the X-Plane 12
// release that carried it: 12.0 (4.0.0), 12.1 (4.1.0 and 4.1.1).
int xplaneVersion() {
    const Options& o = state().options;
    if (o.xpMajor == 11) return 11550;
    if (o.xplmVersion != 0 && o.xplmVersion < 410) return 12000;
    if (o.xplmVersion != 0 && o.xplmVersion < 420) return 12100;
    return 12300;
}

int xplmVersion() {
    const Options& o = state().options;
    if (o.xpMajor == 11) return 303;
    return o.xplmVersion != 0 ? o.xplmVersion : 420;
}

double frameSeconds() { return 1.0 / state().options.fps; }

double simTime() { return state().time; }

long frameNumber() { return state().frame; }

void loadFlight() {
    HostState& s = state();
    s.loadStep = 0;
    s.flightLoaded = false;
    s.loadStartsEngines = false;
}

void loadFlightStartingEngines() {
    loadFlight();
    state().loadStartsEngines = true;
}

bool flightLoaded() { return state().flightLoaded; }

// The messages go out right before the view changes, as the SDK describes them: a plugin
// moving its windows into VR (or out of it) finds them shown in the new view.
void setVr(bool on) {
    if (on == displayVr()) {
        hostLogf("VR is already %s", on ? "on" : "off");
        return;
    }
    hostLogf("%s VR: sending %s (%d)", on ? "entering" : "leaving", on ? "XPLM_MSG_ENTERED_VR" : "XPLM_MSG_EXITING_VR",
             on ? 109 : 110);
    sendMessageFromSim(on ? 109 : 110, 0);
    displaySetVr(on);
    // What the last frame drew stood in the other view: the user sees it no more, and a
    // label is there to click only once the next frame has drawn it.
    text::forgetShown();
    simSetd("sim/graphics/VR/enabled", on ? 1.0 : 0.0);
}

bool vrEnabled() { return displayVr(); }

void setMaxSpeed(double simSecondsPerWallSecond) {
    HostState& s = state();
    s.options.maxSpeed = simSecondsPerWallSecond;
    s.nextFrameWall = std::chrono::steady_clock::now();
}

void runFrame() {
    HostState& s = state();
    logOffThreadCalls();
    const double dt = frameSeconds();
    if (s.options.maxSpeed > 0.0) {
        // A frame that ran late does not let the next ones hurry: the wall clock a frame
        // waits for counts from when the last one began.
        const auto now = std::chrono::steady_clock::now();
        if (now < s.nextFrameWall) std::this_thread::sleep_until(s.nextFrameWall);
        s.nextFrameWall =
            std::max(now, s.nextFrameWall) + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                 std::chrono::duration<double>(dt / s.options.maxSpeed));
    }
    networkPaceWait(dt);
    s.time += dt;
    if (s.loadStep >= 0) {
        const LoadMessage& m = kFlightLoadSequence[s.loadStep];
        hostLogf("flight load: sending %s (%d)", m.name, m.message);
        // The state moves on before the message goes out: a plugin that places the aircraft
        // from its handler starts the sequence over.
        s.loadStep = s.loadStep + 1 < kFlightLoadSteps ? s.loadStep + 1 : -1;
        s.flightLoaded = s.loadStep < 0;
        // X-Plane starts an aircraft's own plugins as it loads the aircraft, before it
        // tells the others that the plane is loaded.
        if (m.message == 102) aircraftPluginsLoad();
        if (m.message == 102 && s.loadStartsEngines) {
            s.loadStartsEngines = false;
            for (int engine = 0; engine < kInAirStartEngines; ++engine)
                simSetd("sim/flightmodel/engine/ENGN_running", 1.0, engine);
        }
        sendMessageFromSim(m.message, 0);
    }
    processingRunPhase(0, static_cast<float>(dt));
    aircraftStep(dt);
    trafficStep(dt);
    weatherRadarFrame();
    processingRunPhase(1, static_cast<float>(dt));
    commandsFrame();
    graphicsBeginFrame();
    displayDrawFrame();
    graphicsEndFrame();
    soundFrame(dt);
    logOffThreadCalls();
    ++s.frame;
}

void runFrames(long count) {
    for (long i = 0; i < count; ++i) runFrame();
}

void runSeconds(double seconds) {
    const long frames = std::lround(seconds * state().options.fps);
    runFrames(frames < 1 && seconds > 0 ? 1 : frames);
}

void printHeapProfile(const std::string& label) {
#if XPSIM_ASAN
    if (!std::getenv("XPSIM_HEAP_PROFILE")) return;
    graphicsFinishQueued();
    std::fprintf(stderr, "xpsim: live heap profile%s%s\n", label.empty() ? "" : " ", label.c_str());
    std::fflush(stderr);
    __sanitizer_print_memory_profile(100, 1000000);
#else
    (void)label;
#endif
}

size_t heapInUse() {
    // The software renderer keeps the state and vertices queued since its last flush, tens of
    // MB after a few frames of a busy window: the figure is taken with that queue emptied,
    // as a graphics card's driver holds it in its own memory.
    graphicsFinishQueued();
#if XPSIM_ASAN
    // AddressSanitizer's allocator replaces malloc's, whose statistics then stay empty.
    return __sanitizer_get_current_allocated_bytes();
#else
    // Blocks above malloc's mmap threshold (large tables and buffers) are counted apart
    // from the arenas' chunks.
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

}  // namespace xpsim
