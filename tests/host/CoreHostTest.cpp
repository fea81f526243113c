// The host's datarefs, flight loops, commands, menus, directory listing, plugin registry
// and symbol lookup, seen from a loaded plugin and from in-process code.
#include "HostFixture.h"
#include "HostPluginState.h"

#include "XPLMDataAccess.h"
#include "XPLMDisplay.h"
#include "XPLMMenus.h"
#include "XPLMPlugin.h"
#include "XPLMProcessing.h"
#include "XPLMUtilities.h"

#include <GL/gl.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace file_CoreHostTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

class CoreHostTest : public HostTest {
protected:
    HostPluginState* loadHostPlugin() {
        pluginId = load("host_plugin");
        void* handle = dlopen(testsupport::testPlugin("host_plugin").c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(handle, nullptr);
        auto fn = reinterpret_cast<HostPluginState* (*)()>(dlsym(handle, "xpsim_test_host_state"));
        EXPECT_NE(fn, nullptr);
        HostPluginState* s = fn();
        dlclose(handle);  // the host still holds its own reference
        return s;
    }
    int pluginId = -1;
};

}  // namespace

TEST_F(CoreHostTest, SimDatarefsHonourTheirTypeAndWritability) {
    XPLMDataRef paused = XPLMFindDataRef("sim/time/paused");
    XPLMDataRef lat = XPLMFindDataRef("sim/flightmodel/position/latitude");
    XPLMDataRef psi = XPLMFindDataRef("sim/flightmodel/position/psi");
    XPLMDataRef engines = XPLMFindDataRef("sim/flightmodel/engine/ENGN_running");
    XPLMDataRef tail = XPLMFindDataRef("sim/aircraft/view/acf_tailnum");
    ASSERT_TRUE(paused && lat && psi && engines && tail);
    EXPECT_EQ(XPLMFindDataRef("sim/no/such/dataref"), nullptr);
    EXPECT_EQ(XPLMFindDataRef("sim/time/paused"), paused) << "handles are stable";

    EXPECT_EQ(XPLMGetDataRefTypes(paused), xplmType_Int);
    EXPECT_EQ(XPLMGetDataRefTypes(lat), xplmType_Float | xplmType_Double);
    EXPECT_EQ(XPLMGetDataRefTypes(psi), xplmType_Float);
    EXPECT_EQ(XPLMGetDataf(paused), 0.0f) << "a float read of an int dataref gives 0";
    EXPECT_EQ(XPLMGetDatai(psi), 0);

    // Read-only datarefs ignore plugin writes; writable ones take them.
    XPLMSetDatai(paused, 1);
    EXPECT_EQ(XPLMGetDatai(paused), 0);
    EXPECT_FALSE(XPLMCanWriteDataRef(paused));
    XPLMSetDataf(psi, 123.5f);
    EXPECT_FLOAT_EQ(XPLMGetDataf(psi), 123.5f);

    // Arrays: NULL asks for the size; reads and writes clip at the end.
    EXPECT_EQ(XPLMGetDatavi(engines, nullptr, 0, 0), 16);
    int on[3] = {1, 1, 1};
    XPLMSetDatavi(engines, on, 14, 3);
    int out[4] = {9, 9, 9, 9};
    EXPECT_EQ(XPLMGetDatavi(engines, out, 13, 4), 3);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[2], 1);
    EXPECT_EQ(XPLMGetDatavi(engines, out, 16, 4), 0);
    EXPECT_EQ(XPLMGetDatab(tail, nullptr, 0, 0), 40);

    // Null and bogus handles are harmless.
    EXPECT_EQ(XPLMGetDatai(nullptr), 0);
    int bogus = 0;
    EXPECT_EQ(XPLMGetDatai(&bogus), 0);
    XPLMSetDataf(&bogus, 1.0f);
}

TEST_F(CoreHostTest, VersionsSelectDatarefNamesAndSymbols) {
    struct Case {
        int major, xplane, xplm;
        bool hasRegionWind, hasOldWind, hasWeatherCalls;
    };
    // X-Plane 12.3 is the first to have the weather-setting calls the host offers.
    for (const Case c : {Case{11, 11550, 303, false, true, false}, Case{12, 12300, 420, true, false, true}}) {
        startHost(testsupport::makeTempDir("ver"), c.major);
        int xp = 0, xplm = 0, host = 0;
        XPLMGetVersions(&xp, &xplm, &host);
        EXPECT_EQ(xp, c.xplane);
        EXPECT_EQ(xplm, c.xplm);
        EXPECT_EQ(host, xplm_Host_XPlane);
        EXPECT_EQ(XPLMGetDatai(XPLMFindDataRef("sim/version/xplane_internal_version")), c.xplane);
        EXPECT_EQ(XPLMFindDataRef("sim/weather/aircraft/qnh_pas") != nullptr, c.hasRegionWind) << c.major;
        // X-Plane 11's wind layers are scalars named with a literal index; X-Plane 12's are
        // arrays, and no "[n]" suffix is resolved on an array's name.
        const XPLMDataRef oldWind = XPLMFindDataRef("sim/weather/wind_direction_degt[0]");
        EXPECT_EQ(oldWind != nullptr, c.hasOldWind) << c.major;
        if (oldWind) {
            EXPECT_EQ(XPLMGetDataRefTypes(oldWind), xplmType_Float);
            EXPECT_FALSE(XPLMCanWriteDataRef(oldWind));
            EXPECT_NE(XPLMFindDataRef("sim/weather/wind_speed_kt[2]"), nullptr);
        }
        // The wind where the aircraft is, a scalar in both (deprecated in 12).
        EXPECT_NE(XPLMFindDataRef("sim/weather/wind_direction_degt"), nullptr);
        const XPLMDataRef layers = XPLMFindDataRef("sim/weather/aircraft/wind_speed_kts");
        EXPECT_EQ(layers != nullptr, c.hasRegionWind) << c.major;
        if (layers) {
            EXPECT_EQ(XPLMGetDatavf(layers, nullptr, 0, 0), 13);
        }
        EXPECT_EQ(XPLMFindDataRef("sim/weather/aircraft/wind_speed_kts[0]"), nullptr);
        // The track is hpath; there is no ground_track_deg. Local time is read-only in 12.
        EXPECT_EQ(XPLMFindDataRef("sim/cockpit2/gauges/indicators/ground_track_deg"), nullptr);
        EXPECT_NE(XPLMFindDataRef("sim/flightmodel/position/hpath"), nullptr);
        EXPECT_EQ(XPLMCanWriteDataRef(XPLMFindDataRef("sim/time/local_time_sec")) != 0, c.major == 11);
        EXPECT_EQ(XPLMFindSymbol("XPLMSetWeatherAtLocation") != nullptr, c.hasWeatherCalls) << c.major;
        // The FMS's direct-to came with X-Plane 12.1 (XPLM 410).
        EXPECT_EQ(XPLMFindSymbol("XPLMSetDirectToFMSFlightPlanEntry") != nullptr, c.major >= 12) << c.major;
        EXPECT_EQ(XPLMFindSymbol("XPLMGetDatai"), reinterpret_cast<void*>(&XPLMGetDatai));
        EXPECT_EQ(XPLMFindSymbol("XPLMNoSuchFunction"), nullptr);
    }
}

TEST_F(CoreHostTest, PluginDatarefsUseTheirAccessorsAndAreOrphanedOnUnload) {
    HostPluginState* s = loadHostPlugin();
    XPLMDataRef i = XPLMFindDataRef("xpsim_test/int");
    XPLMDataRef f = XPLMFindDataRef("xpsim_test/floats");
    ASSERT_TRUE(i && f);
    EXPECT_EQ(XPLMGetDatai(i), 7);
    XPLMSetDatai(i, 42);
    EXPECT_EQ(s->intValue, 42);
    EXPECT_NE(s->readRefSeen, s->writeRefSeen) << "reads get the read refcon, writes the write refcon";
    EXPECT_TRUE(s->readRefSeen && s->writeRefSeen);
    EXPECT_EQ(XPLMGetDatavf(f, nullptr, 0, 0), 8);
    float out[3];
    EXPECT_EQ(XPLMGetDatavf(f, out, 6, 3), 2);
    EXPECT_EQ(out[1], 7.0f);
    XPLMSetDatavf(f, out, 0, 1);  // read-only: ignored, no crash

    // Registering a name twice is refused.
    EXPECT_EQ(XPLMRegisterDataAccessor("xpsim_test/int", xplmType_Int, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              nullptr);

    xpsim::stop();  // unloads the plugin; its datarefs must not call into freed code
    EXPECT_EQ(XPLMGetDatai(i), 0);
    EXPECT_FALSE(XPLMIsDataRefGood(i));
}

TEST_F(CoreHostTest, FlightLoopsRunOnTimeNeverEarly) {
    startHost(testsupport::makeTempDir("loops"), 12, 20.0);  // 50 ms frames
    HostPluginState* s = loadHostPlugin();
    xpsim::runSeconds(2.6);

    // First call at the first frame at or after 1.0 s, then every 0.5 s after each call.
    ASSERT_EQ(s->secondsLoopCalls.size(), 4u);
    const float expected[] = {1.0f, 1.5f, 2.0f, 2.5f};
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(s->secondsLoopCalls[k], expected[k], 1e-3) << k;
    EXPECT_NEAR(s->secondsLoopSinceMine[0], 1.0f, 1e-3) << "first call: time since registration";
    EXPECT_NEAR(s->secondsLoopSinceMine[1], 0.5f, 1e-3);
    EXPECT_TRUE(std::is_sorted(s->counters.begin(), s->counters.end()));
    EXPECT_EQ(s->loopOwnerIdSeen, pluginId) << "XPLMGetMyID inside a callback names its plugin";

    // Negative intervals count frames.
    ASSERT_GE(s->framesLoopCycles.size(), 3u);
    for (size_t k = 1; k < s->framesLoopCycles.size(); ++k)
        EXPECT_EQ(s->framesLoopCycles[k] - s->framesLoopCycles[k - 1], 3);

    // A created loop waits until scheduled, runs once, then idles on returning 0.
    EXPECT_TRUE(s->createdLoopCalls.empty());
    XPLMScheduleFlightLoop(static_cast<XPLMFlightLoopID>(s->createdLoop), 0.2f, 1);
    const float scheduledAt = XPLMGetElapsedTime();
    xpsim::runSeconds(1.0);
    ASSERT_EQ(s->createdLoopCalls.size(), 1u);
    EXPECT_GE(s->createdLoopCalls[0], scheduledAt + 0.2f - 1e-3);

    // A disabled plugin's loops are not called.
    const size_t before = s->secondsLoopCalls.size();
    XPLMDisablePlugin(pluginId);
    xpsim::runSeconds(1.0);
    EXPECT_EQ(s->secondsLoopCalls.size(), before);
    EXPECT_EQ(s->disableCalls, 1);
    EXPECT_EQ(XPLMEnablePlugin(pluginId), 1);
    xpsim::runSeconds(1.0);
    EXPECT_GT(s->secondsLoopCalls.size(), before);
}

TEST_F(CoreHostTest, CommandsRunTheirPhasesAndHandlersCanStopTheChain) {
    HostPluginState* s = loadHostPlugin();
    ASSERT_TRUE(xpsim::commandOnce("xpsim_test/cmd"));
    EXPECT_EQ(s->beforePhases, (std::vector<int>{xplm_CommandBegin, xplm_CommandEnd}));
    EXPECT_EQ(s->afterPhases, (std::vector<int>{xplm_CommandBegin, xplm_CommandEnd}));

    // Held: Continue once per frame until End.
    s->beforePhases.clear();
    xpsim::commandBegin("xpsim_test/cmd");
    xpsim::runFrames(3);
    xpsim::commandEnd("xpsim_test/cmd");
    EXPECT_EQ(s->beforePhases, (std::vector<int>{0, 1, 1, 1, 2}));
    xpsim::commandEnd("xpsim_test/cmd");  // unbalanced End is ignored
    EXPECT_EQ(s->beforePhases.size(), 5u);

    // A before-handler returning 0 stops the after-handlers.
    s->beforeReturns = 0;
    s->afterPhases.clear();
    xpsim::commandOnce("xpsim_test/cmd");
    EXPECT_TRUE(s->afterPhases.empty());

    // ... and the simulator's own action.
    XPLMDataRef paused = XPLMFindDataRef("sim/time/paused");
    xpsim::commandOnce("sim/operation/pause_toggle");
    EXPECT_EQ(XPLMGetDatai(paused), 1);
    EXPECT_EQ(s->pauseAfterCalls, 1);
    s->pauseBeforeReturns = 0;
    xpsim::commandOnce("sim/operation/pause_toggle");
    EXPECT_EQ(XPLMGetDatai(paused), 1);
    EXPECT_EQ(s->pauseAfterCalls, 1);

    EXPECT_EQ(XPLMCreateCommand("xpsim_test/cmd", "again"), XPLMFindCommand("xpsim_test/cmd"));
    EXPECT_EQ(XPLMFindCommand("xpsim_test/none"), nullptr);
}

TEST_F(CoreHostTest, MenuIndicesArePerPluginAndPicksReachTheHandler) {
    // The in-process code appends first; the plugin's first item must still be its 0.
    XPLMMenuID plugins = XPLMFindPluginsMenu();
    EXPECT_EQ(XPLMAppendMenuItem(plugins, "In-process A", nullptr, 0), 0);
    EXPECT_EQ(XPLMAppendMenuItem(plugins, "In-process B", nullptr, 0), 1);
    HostPluginState* s = loadHostPlugin();
    ASSERT_NE(s->menu, nullptr) << "the submenu hangs on the plugin's item 0";

    std::string error;
    EXPECT_TRUE(xpsim::pickMenu({"Host Test", "Second"}, &error)) << error;
    EXPECT_TRUE(xpsim::pickMenu({"Host Test", "First"}, &error)) << error;
    EXPECT_EQ(s->picked, (std::vector<long>{2, 1}));

    EXPECT_TRUE(xpsim::pickMenu({"Host Test", "Run command"}, &error)) << error;
    EXPECT_EQ(s->beforePhases.size(), 2u) << "a command item runs its command";

    EXPECT_FALSE(xpsim::pickMenu({"Host Test", "Disabled"}, &error));
    EXPECT_NE(error.find("disabled"), std::string::npos);
    EXPECT_FALSE(xpsim::pickMenu({"Host Test", "Nothing"}, &error));
    EXPECT_FALSE(xpsim::pickMenu({"Host Test"}, &error)) << "an item with a submenu is not a pick";

    const std::vector<std::string> lines = xpsim::describeMenus();
    const std::vector<std::string> expected = {"In-process A",  "In-process B",         "Host Test >",
                                               "  First",       "  [x] Second",         "  ----",
                                               "  Run command", "  Disabled (disabled)"};
    EXPECT_EQ(lines, expected);

    // Removing the in-process item 0 leaves the plugin's indices alone.
    XPLMRemoveMenuItem(plugins, 0);
    EXPECT_EQ(xpsim::describeMenus()[0], "In-process B");
    xpsim::stop();
    startHost(testsupport::makeTempDir("menu"));
    EXPECT_TRUE(xpsim::describeMenus().empty());
}

TEST_F(CoreHostTest, ShuffledListingsAreRandomYetPageTogether) {
    const std::string dir = testsupport::makeTempDir("shuffled");
    std::vector<std::string> names;
    for (char c = 'a'; c <= 't'; ++c) {
        names.push_back(std::string(3, c));
        testsupport::writeFile(dir, names.back(), "x");
    }
    xpsim::stop();
    xpsim::Options o;
    o.simRoot = testsupport::makeTempDir("root");
    o.shuffleListings = true;
    std::string error;
    ASSERT_TRUE(xpsim::start(o, &error)) << error;

    auto list = [&](int pageNames) {
        std::vector<std::string> seen;
        int first = 0, returned = 0, total = 0;
        int complete = 0;
        while (!complete) {
            char buf[256];
            char* index[20];
            complete =
                XPLMGetDirectoryContents(dir.c_str(), first, buf, sizeof buf, index, pageNames, &total, &returned);
            if (returned == 0) break;
            for (int k = 0; k < returned; ++k) seen.emplace_back(index[k]);
            first += returned;
        }
        return seen;
    };
    const std::vector<std::string> whole = list(20), paged = list(3);
    EXPECT_EQ(whole, paged) << "pages of one folder fit together";
    EXPECT_NE(whole, names) << "20 names in sorted order would be a 1 in 20! chance";
    std::vector<std::string> sorted = whole;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, names);
}

TEST_F(CoreHostTest, DirectoryListingPagesThroughAFolder) {
    const std::string dir = testsupport::makeTempDir("dir");
    const std::vector<std::string> names = {"alpha", "bravo", "charlie.txt", "delta", "echo"};
    for (const std::string& n : names) testsupport::writeFile(dir, n, "x");

    // A 16-byte buffer holds two or three short names (plus the closing empty name).
    std::vector<std::string> seen;
    int first = 0, total = -1, returned = -1, pages = 0;
    int complete = 0;
    while (!complete && pages < 10) {
        char buf[16];
        char* index[8];
        complete = XPLMGetDirectoryContents(dir.c_str(), first, buf, sizeof buf, index, 8, &total, &returned);
        ASSERT_GT(returned, 0) << "every page makes progress";
        for (int k = 0; k < returned; ++k) seen.emplace_back(index[k]);
        if (returned < 8) {
            EXPECT_EQ(index[returned], nullptr);
        }
        first += returned;
        ++pages;
    }
    EXPECT_EQ(total, 5);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, names) << "each name once, in no promised order";
    EXPECT_GT(pages, 1);

    // An index with room for two names ends the page early.
    char big[256];
    char* two[2];
    EXPECT_EQ(XPLMGetDirectoryContents(dir.c_str(), 0, big, sizeof big, two, 2, &total, &returned), 0);
    EXPECT_EQ(returned, 2);
    EXPECT_EQ(XPLMGetDirectoryContents(dir.c_str(), 3, big, sizeof big, nullptr, 0, &total, &returned), 1);
    EXPECT_EQ(returned, 2);
    EXPECT_EQ(XPLMGetDirectoryContents("/no/such/folder", 0, big, sizeof big, nullptr, 0, &total, &returned), 0);
    EXPECT_EQ(total, 0);

    char root[512];
    XPLMGetSystemPath(root);
    EXPECT_EQ(std::string(root), xpsim::simRoot());
    EXPECT_STREQ(XPLMGetDirectorySeparator(), "/");
}

TEST_F(CoreHostTest, PluginRegistryMessagesAndScriptedPlugins) {
    const int earlier = xpsim::addScriptedPlugin("com.example.earlier", "Earlier ATC");
    HostPluginState* s = loadHostPlugin();
    EXPECT_EQ(s->myId, pluginId);
    EXPECT_NE(pluginId, earlier);
    EXPECT_EQ(s->enableCalls, 1);
    EXPECT_EQ(XPLMFindPluginBySignature("xpsim.test.host"), pluginId);
    EXPECT_EQ(XPLMFindPluginBySignature("com.example.earlier"), earlier);
    EXPECT_EQ(XPLMFindPluginBySignature("nobody"), XPLM_NO_PLUGIN_ID);

    char name[256], path[256], sig[256], desc[256];
    XPLMGetPluginInfo(pluginId, name, path, sig, desc);
    EXPECT_STREQ(name, "Host test plugin");
    EXPECT_STREQ(sig, "xpsim.test.host");
    EXPECT_EQ(XPLMFindPluginByPath(path), pluginId);

    std::set<int> ids;
    for (int k = 0; k < XPLMCountPlugins(); ++k) ids.insert(XPLMGetNthPlugin(k));
    EXPECT_TRUE(ids.count(pluginId) && ids.count(earlier));

    // A plugin may disable another one, e.g. a conflicting older plugin.
    EXPECT_TRUE(xpsim::isPluginEnabled(earlier));
    XPLMDisablePlugin(earlier);
    EXPECT_FALSE(xpsim::isPluginEnabled(earlier));

    // Messages from the simulator come from id 0 with the integer in the pointer.
    xpsim::sendMessageFromSim(XPLM_MSG_PLANE_LOADED, 0);
    xpsim::sendMessageFromSim(XPLM_MSG_AIRPORT_LOADED, 0);
    XPLMSendMessageToPlugin(pluginId, 0x8000001, reinterpret_cast<void*>(5));
    EXPECT_EQ(s->messageId, (std::vector<int>{102, 103, 0x8000001}));
    EXPECT_EQ(s->messageFrom, (std::vector<int>{0, 0, XPLMGetMyID()}));
    EXPECT_EQ(s->messageParam.back(), 5);

    // A disabled plugin gets no messages.
    XPLMDisablePlugin(pluginId);
    xpsim::sendMessageFromSim(XPLM_MSG_PLANE_LOADED, 0);
    EXPECT_EQ(s->messageId.size(), 3u);
}

TEST_F(CoreHostTest, LogAndSpeechAreRecorded) {
    XPLMDebugString("first part ");
    XPLMDebugString("and the rest\nsecond line\n");
    XPLMSpeakString("Cleared for takeoff");
    EXPECT_TRUE(logHas("first part and the rest"));
    EXPECT_TRUE(logHas("second line"));
    ASSERT_EQ(xpsim::speechLines().size(), 1u);
    EXPECT_EQ(xpsim::speechLines()[0].text, "Cleared for takeoff");
    const std::string file = testsupport::readFile(xpsim::simRoot() + "Log.txt");
    EXPECT_NE(file.find("first part and the rest\nsecond line\n"), std::string::npos);
}

// The SDK answers on the simulator's main thread only: a plugin's call from a thread of its
// own is refused, gets a zero result, is named in Log.txt and is kept for the run to fail on.
TEST_F(CoreHostTest, SdkCallsFromAnotherThreadAreRefusedAndNamed) {
    load("thread_plugin");
    ASSERT_TRUE(xpsim::commandOnce("xpsim_test/call_from_thread"));
    xpsim::runFrame();
    const std::vector<std::string> refused = xpsim::takeOffThreadCalls();
    EXPECT_EQ(refused, (std::vector<std::string>{"XPLMDebugString", "XPLMFindDataRef", "XPLMGetDatai"}));
    EXPECT_TRUE(logHas("thread_plugin: the worker got nothing"));
    EXPECT_FALSE(logHas("written from a worker thread")) << "the refused call wrote nothing";
    EXPECT_TRUE(logHas("XPLMDebugString was called from a thread other than the simulator's main thread: refused"));

    // The main thread's own calls and in-process calls from it are answered as ever.
    XPLMDebugString("from the main thread\n");
    EXPECT_TRUE(logHas("from the main thread"));
    EXPECT_TRUE(xpsim::offThreadCalls().empty());
}

namespace {

long cpuLoopCalls = 0;
long cpuLoopSpinFrame = -1;

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Its second call computes for 6 ms of CPU time, its third waits 30 ms doing nothing.
float spinThenWait(float, float, int, void*) {
    ++cpuLoopCalls;
    if (cpuLoopCalls == 2) {
        cpuLoopSpinFrame = xpsim::frameNumber();
        const double start = threadCpuMs();
        while (threadCpuMs() - start < 6.0) {
        }
    } else if (cpuLoopCalls == 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return -1.0f;
}

}  // namespace

// Beside the longest callback in wall time, the host names the one that used the most of
// its thread's CPU: the callback that computed, not the one that waited.
TEST_F(CoreHostTest, MostCpuTimeNamesTheCallbackThatComputed) {
    cpuLoopCalls = 0;
    XPLMRegisterFlightLoopCallback(spinThenWait, -1.0f, nullptr);
    xpsim::runFrames(4);
    XPLMUnregisterFlightLoopCallback(spinThenWait, nullptr);
    ASSERT_GE(cpuLoopCalls, 3);
    const xpsim::PluginCallTiming most = xpsim::longestPluginCallbackByCpu();
    EXPECT_EQ(most.frame, cpuLoopSpinFrame);
    EXPECT_GE(most.cpuMilliseconds, 6.0);
    EXPECT_NE(most.what.find("flight loop"), std::string::npos) << most.what;
    EXPECT_GE(xpsim::longestPluginCallback().milliseconds, 30.0) << "the wait is the longest in wall time";
}

namespace {

// A shown window of the flight overlay layer, drawn by draw.
XPLMWindowID overlayWindow(XPLMDrawWindow_f draw) {
    XPLMCreateWindow_t params{};
    params.structSize = sizeof params;
    params.left = 10;
    params.top = 60;
    params.right = 200;
    params.bottom = 10;
    params.visible = 1;
    params.drawWindowFunc = draw;
    params.layer = xplm_WindowLayerFlightOverlay;
    return XPLMCreateWindowEx(&params);
}

void drawNothing(XPLMWindowID, void*) {}
float loopEveryFrame(float, float, int, void*) { return -1.0f; }

}  // namespace

// The call observer sees each top-level callback once as it returns, in its frame, with the
// window for a draw callback and none for a flight loop; a cleared observer sees nothing.
TEST_F(CoreHostTest, CallObserverSeesEachCallbackWithItsWindow) {
    XPLMWindowID w = overlayWindow(drawNothing);
    XPLMRegisterFlightLoopCallback(loopEveryFrame, -1.0f, nullptr);
    struct Seen {
        std::string what;
        void* window;
        long frame;
    };
    std::vector<Seen> seen;
    xpsim::setPluginCallObserver([&seen](const xpsim::PluginCallTiming& call, void* window) {
        seen.push_back({call.what, window, call.frame});
    });
    xpsim::runFrames(3);
    xpsim::setPluginCallObserver({});
    xpsim::runFrames(2);
    XPLMUnregisterFlightLoopCallback(loopEveryFrame, nullptr);
    XPLMDestroyWindow(w);

    int draws = 0, loops = 0;
    std::set<long> frames;
    for (const Seen& s : seen) {
        frames.insert(s.frame);
        if (s.what.find("window draw") != std::string::npos) {
            ++draws;
            EXPECT_EQ(s.window, w);
        } else if (s.what.find("flight loop") != std::string::npos) {
            ++loops;
            EXPECT_EQ(s.window, nullptr);
        }
    }
    EXPECT_EQ(draws, 3);
    EXPECT_GE(loops, 2) << "a flight loop registered now runs from the next frame on";
    EXPECT_EQ(frames.size(), 3u);
}

namespace {

int heavyDraws = 0;
int heavyLoops = 0;

void spin(double cpuMs) {
    const double start = threadCpuMs();
    while (threadCpuMs() - start < cpuMs) {
    }
}

// Its second call logs a line and computes for 25 ms of CPU time; the others only draw.
void drawThenCompute(XPLMWindowID, void*) {
    if (++heavyDraws == 2) {
        XPLMDebugString("test: computing the picture\n");
        spin(25.0);
    }
}

// Its second call waits 40 ms without computing, its third computes for 3 ms.
float waitThenComputeLittle(float, float, int, void*) {
    ++heavyLoops;
    if (heavyLoops == 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    else if (heavyLoops == 3)
        spin(3.0);
    return -1.0f;
}

}  // namespace

// With a CPU threshold the host keeps the callbacks that computed longer than it, with the
// window they drew and the Log.txt lines around them; a callback that only waited is not
// among them, however long it held the frame, nor one under the threshold.
TEST_F(CoreHostTest, CpuHeavyCallbacksNameTheirWindowAndLogLines) {
    xpsim::stop();
    xpsim::Options o;
    o.simRoot = testsupport::makeTempDir("host");
    o.slowCpuMs = 20.0;
    std::string error;
    ASSERT_TRUE(xpsim::start(o, &error)) << error;
    heavyDraws = heavyLoops = 0;
    XPLMWindowID w = overlayWindow(drawThenCompute);
    XPLMSetWindowTitle(w, "Busy map");
    XPLMRegisterFlightLoopCallback(waitThenComputeLittle, -1.0f, nullptr);
    XPLMDebugString("test: before the frames\n");
    xpsim::runFrames(4);
    XPLMUnregisterFlightLoopCallback(waitThenComputeLittle, nullptr);
    XPLMDestroyWindow(w);
    ASSERT_GE(heavyDraws, 2);
    ASSERT_GE(heavyLoops, 3);

    const std::vector<xpsim::PluginCallTiming> heavy = xpsim::cpuHeavyPluginCallbacks();
    ASSERT_EQ(heavy.size(), 1u) << "only the draw that computed";
    const xpsim::PluginCallTiming& t = heavy[0];
    EXPECT_NE(t.what.find("window draw"), std::string::npos) << t.what;
    EXPECT_EQ(t.window, "Busy map");
    EXPECT_GE(t.cpuMilliseconds, 20.0);
    EXPECT_EQ(t.flightLoop, nullptr);
    const std::vector<std::string>& lines = xpsim::logLines();
    ASSERT_GT(t.logLinesAfter, t.logLinesBefore);
    ASSERT_LE(t.logLinesAfter, lines.size());
    ASSERT_GT(t.logLinesBefore, 0u);
    EXPECT_EQ(lines[t.logLinesAfter - 1], "test: computing the picture");
    EXPECT_NE(lines[t.logLinesBefore - 1], "test: computing the picture") << "written during the call, not before";
    EXPECT_GE(xpsim::longestPluginCallback().milliseconds, 40.0) << "the wait still counts in wall time";
}

namespace {

int glReadsPerDraw = 0;       // GL state reads a draw makes
double ownSpinMs = 0.0;       // plugin work a draw does
double redrawSpinMs = 0.0;    // plugin work a draw does while a screenshot is taken
bool takingScreenshot = false;

void drawWithGlCalls(XPLMWindowID, void*) {
    GLint viewport[4] = {};
    for (int i = 0; i < glReadsPerDraw; ++i) glGetIntegerv(GL_VIEWPORT, viewport);
    spin(takingScreenshot ? redrawSpinMs : ownSpinMs);
}

}  // namespace

// With the host's calls timed, a callback's GL calls count as the host's work (Mesa's here,
// the graphics driver's in X-Plane) and the rest as the plugin's own; a screenshot's redraw
// of the last frame is not a frame of the simulator's and is not timed at all.
TEST_F(CoreHostTest, OwnCpuLeavesOutTheGlCallsAndScreenshotRedraws) {
    XPLMWindowID w = overlayWindow(drawWithGlCalls);
    // Few enough GL calls that the thread is rarely preempted inside one: the host's share is
    // timed on the steady clock, so a wait for a processor there would count as the host's.
    glReadsPerDraw = 100;
    ownSpinMs = 8.0;
    redrawSpinMs = 40.0;
    takingScreenshot = false;
    std::vector<xpsim::PluginCallTiming> draws;
    xpsim::setHostCallTiming(true);
    xpsim::setPluginCallObserver([&draws](const xpsim::PluginCallTiming& call, void* window) {
        if (window) draws.push_back(call);
    });
    xpsim::runFrames(2);
    takingScreenshot = true;
    std::string error;
    const bool saved = xpsim::saveScreenshot(testsupport::makeTempDir("own-cpu") + "/shot.png", &error);
    takingScreenshot = false;
    xpsim::setPluginCallObserver({});
    xpsim::setHostCallTiming(false);
    XPLMDestroyWindow(w);
    ASSERT_TRUE(saved) << error;

    ASSERT_EQ(draws.size(), 2u) << "the two frames' draws, not the screenshot's redraw";
    for (const xpsim::PluginCallTiming& t : draws) {
        EXPECT_EQ(t.sdkCalls, glReadsPerDraw) << "each GL call is one of the host's";
        EXPECT_GT(t.hostMilliseconds, 0.0);
        EXPECT_GE(t.ownCpuMilliseconds, 0.9 * ownSpinMs) << "the spin is the plugin's own";
        EXPECT_LE(t.ownCpuMilliseconds, t.cpuMilliseconds - t.hostMilliseconds);
    }
    // The longest calls on record are the frames' draws. Compared by identity, not against
    // the redraw's 40 ms: in a virtual machine the thread's CPU clock also counts time the
    // hypervisor took the processor away, which can land in any call.
    const xpsim::PluginCallTiming byCpu = xpsim::longestPluginCallbackByCpu();
    const xpsim::PluginCallTiming byOwnCpu = xpsim::longestPluginCallbackByOwnCpu();
    const auto isAFramesDraw = [&draws](const xpsim::PluginCallTiming& t) {
        return std::any_of(draws.begin(), draws.end(), [&t](const xpsim::PluginCallTiming& d) {
            return d.frame == t.frame && d.cpuMilliseconds == t.cpuMilliseconds;
        });
    };
    EXPECT_TRUE(isAFramesDraw(byCpu)) << "the redraw's work is in no timing: " << byCpu.what << ", "
                                      << byCpu.cpuMilliseconds << " ms";
    EXPECT_TRUE(isAFramesDraw(byOwnCpu)) << byOwnCpu.what << ", " << byOwnCpu.ownCpuMilliseconds << " ms";
}

// The heap in use counts every live block, the large ones malloc maps on their own too, and
// drops again when they are freed.
TEST_F(CoreHostTest, HeapInUseCountsLargeBlocks) {
    constexpr size_t kBlock = 64u << 20;  // above the largest threshold malloc maps blocks from
    const size_t before = xpsim::heapInUse();
    void* volatile block = std::malloc(kBlock);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, kBlock);
    const size_t held = xpsim::heapInUse();
    std::free(block);
    const size_t after = xpsim::heapInUse();
    EXPECT_GE(held, before + kBlock);
    EXPECT_LT(after + kBlock / 2, held);
}

}  // namespace file_CoreHostTest
