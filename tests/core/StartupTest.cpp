// Start-up of the plugin under the simulated host, for X-Plane 11 and 12.
#include "FreshFlight.h"

#include "airport/AptDatIndex.h"
#include "base/DataRefs.h"
#include "base/DeveloperMode.h"
#include "base/FirstFrameState.h"
#include "base/Pilot.h"
#include "base/PluginState.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "enroute/NavigationCheck.h"
#include "plugin/FirstFrame.h"
#include "plugin/Menu.h"
#include "plugin/PublishedDatarefs.h"
#include "plugin/Reset.h"
#include "radio/ATCPipeline.h"
#include "radio/LlmService.h"
#include "snapshots/FlightStateRestore.h"
#include "ui/Monitors.h"
#include "ui/Theme.h"
#include "windows/InfoWindows.h"
#include "windows/OptionsWindow.h"

#include "XPLMDataAccess.h"
#include "XPLMPlugin.h"
#include "XPLMUtilities.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <fstream>
#include <regex>
#include <set>

namespace file_StartupTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

PLUGIN_API int XPluginStart(char*, char*, char*);
PLUGIN_API void XPluginStop(void);
PLUGIN_API void XPluginReceiveMessage(XPLMPluginID, int, void*);

namespace {

constexpr const char* kSettingsDir = "/Resources/plugins/Vorlane";

class StartupTest : public FreshFlightTest {
protected:
    void TearDown() override {
        if (started_) XPluginStop();
        started_ = false;
        FreshFlightTest::TearDown();
    }

    // A fresh sim root whose plugin folder holds the given settings.ini, then the plugin's
    // start-up run in this process.
    void startPlugin(int xpMajor, const std::string& settings, std::vector<xpsim::Monitor> monitors = {},
                     bool windowed = false) {
        root_ = testsupport::makeTempDir("startup");
        testsupport::writeFile(root_ + kSettingsDir, "settings.ini", settings);
        xpsim::stop();
        xpsim::Options o;
        o.simRoot = root_;
        o.xpMajor = xpMajor;
        o.monitors = std::move(monitors);
        o.windowed = windowed;
        std::string error;
        ASSERT_TRUE(xpsim::start(o, &error)) << error;
        pluginEnabled = 0;
        Data1 = Data3 = 8;
        char name[256], sig[256], desc[256];
        ASSERT_EQ(XPluginStart(name, sig, desc), 1);
        started_ = true;
        name_ = name;
        sig_ = sig;
        desc_ = desc;
    }

    std::string settingsFile() const {
        Settings_FinishWrites();
        return testsupport::readFile(root_ + kSettingsDir + "/settings.ini");
    }

    static int readInt(const char* name) { return XPLMGetDatai(XPLMFindDataRef(name)); }

    // The plugin's main window as the host has it; its id is null when there is none.
    static xpsim::WindowInfo mainWindow() {
        for (const xpsim::WindowInfo& w : xpsim::listWindows())
            if (w.id == window) return w;
        return xpsim::WindowInfo();
    }

    std::string root_, name_, sig_, desc_;
    bool started_ = false;
};

}  // namespace

TEST_F(StartupTest, IdentityDatarefsAndMainWindowOnBothVersions) {
    for (const int xp : {11, 12}) {
        SCOPED_TRACE(xp);
        startPlugin(xp, "[General]\npluginAutostart=false\n");
        EXPECT_EQ(name_, "Vorlane v1.0.2-alpha+build.0");
        EXPECT_EQ(desc_, "A plugin for emulate ATC functions");
        EXPECT_EQ(sig_.substr(sig_.size() - 8), ".vorlane");
        EXPECT_EQ(fDV_XPlaneVersion >= 12000, xp == 12);

        // Each version publishes the wind, barometer and track names chosen for it.
        EXPECT_NE(windHeadingRef, nullptr);
        EXPECT_NE(windSpeedRef, nullptr);
        EXPECT_NE(barometerRef, nullptr);
        EXPECT_NE(groundTrackRef, nullptr);
        EXPECT_NE(AircrafLatRef, nullptr);
        EXPECT_NE(CofG_refz, nullptr);
        EXPECT_EQ(ixeg_AP, nullptr) << "another vendor's aircraft is not loaded";

        // Both names of each published dataref share one value.
        EXPECT_EQ(readInt("Vorlane/radio_facility_id"), 8);
        EXPECT_EQ(readInt("Vorlane/radio_in_use"), 8);
        XPLMSetDatai(XPLMFindDataRef("Pellwick/radio_facility_id"), 3);
        EXPECT_EQ(readInt("Vorlane/radio_facility_id"), 3);
        XPLMSetDatai(XPLMFindDataRef("Vorlane/radio_in_use"), 1);
        EXPECT_EQ(readInt("Pellwick/radio_in_use"), 1);
        EXPECT_EQ(XPLMFindDataRef("vorlane/ownship/callsign"), nullptr) << "no traffic-provider support";

        // The main window: a 50-pixel strip 10 pixels inside the bottom of the UI monitor.
        const xpsim::WindowInfo w = mainWindow();
        ASSERT_NE(w.id, nullptr);
        EXPECT_EQ(w.left, 10);
        EXPECT_EQ(w.top, 60);
        EXPECT_EQ(w.right, 1910);
        EXPECT_EQ(w.bottom, 10);
        EXPECT_TRUE(w.visible);
        EXPECT_EQ(w.layer, 0);
        EXPECT_EQ(w.decoration, 0);
        EXPECT_FALSE(logHas("left callbacks unset")) << "every window callback is set";

        EXPECT_NE(XPLMFindCommand("Vorlane/handoff"), nullptr);
        EXPECT_NE(XPLMFindCommand("Vorlane/nav_display"), nullptr);
        EXPECT_EQ(XPLMFindCommand("Vorlane/autofly_toggle"), nullptr) << "developer mode only";
        EXPECT_TRUE(logHas("Vorlane:HandoffGlyph this session = "));
        EXPECT_TRUE(logHas("Vorlane:monitor topology: count=1"));
        XPluginStop();
        started_ = false;
    }
}

TEST_F(StartupTest, AutostartStartsThePluginAndShowsTheWelcomeOnce) {
    startPlugin(12, "[General]\npluginAutostart=true\n[Misc]\nwelcomeMessage_v3=true\n");
    EXPECT_EQ(pluginEnabled, 1);
    const std::string written = settingsFile();
    EXPECT_EQ(written.rfind("; Vorlane Settings\n", 0), 0u) << written;
    // The welcome window is on screen; until the user closes it, the next start shows it
    // again.
    EXPECT_EQ(warningIsOpen, 1);
    EXPECT_TRUE(muiWarningWin.isOpen);
    EXPECT_NE(written.find("welcomeMessage_v3=true"), std::string::npos) << written;
    const std::vector<std::string> menu = xpsim::describeMenus();
    const std::vector<std::string> expected = {
        "Vorlane >",    "  Start plugin (disabled)", "  Stop plugin",      "  Reset plugin",
        "  ATC dialog", "  Frequencies selector",    "  Flight Snapshots", "  Generate random flight (disabled)",
        "  Options",    "  Documentation",           "  Patreon Page",     "  ?"};
    EXPECT_EQ(menu, expected);
    std::string error;
    ASSERT_TRUE(xpsim::pickMenu({"Vorlane", "Stop plugin"}, &error)) << error;
    EXPECT_EQ(pluginEnabled, 0);
    EXPECT_EQ(xpsim::describeMenus()[1], "  Start plugin");
}

// X-Plane on macOS gives a plugin that has not asked for native paths colon-separated paths,
// which the C file calls cannot open: the start-up asks for native paths before it reads a
// file, so the settings are read from, and written to, the real settings.ini.
TEST_F(StartupTest, OnMacOSThePluginAsksForNativePathsBeforeReadingItsFiles) {
    root_ = testsupport::makeTempDir("startup");
    testsupport::writeFile(root_ + kSettingsDir, "settings.ini", "[General]\npluginAutostart=true\n");
    xpsim::stop();
    xpsim::Options o;
    o.simRoot = root_;
    o.macLegacyPaths = true;
    std::string error;
    ASSERT_TRUE(xpsim::start(o, &error)) << error;
    // The legacy form, as the plugin would get it without asking.
    char path[512] = "";
    XPLMGetSystemPath(path);
    EXPECT_EQ(std::string(path), "Macintosh HD" + std::regex_replace(root_ + "/", std::regex("/"), ":"));
    EXPECT_STREQ(XPLMGetDirectorySeparator(), ":");
    char names[256];
    int total = 0;
    const std::string folder = std::string(path) + "Resources:plugins:Vorlane";
    XPLMGetDirectoryContents(folder.c_str(), 0, names, sizeof names, nullptr, 0, &total, nullptr);
    EXPECT_EQ(total, 1);

    pluginEnabled = 0;
    char name[256], sig[256], desc[256];
    ASSERT_EQ(XPluginStart(name, sig, desc), 1);
    started_ = true;
    EXPECT_EQ(XPLMIsFeatureEnabled("XPLM_USE_NATIVE_PATHS"), 1);
    XPLMGetSystemPath(path);
    EXPECT_EQ(std::string(path), root_ + "/");
    EXPECT_STREQ(XPLMGetDirectorySeparator(), "/");
    EXPECT_EQ(pluginEnabled, 1) << "settings.ini was not read";
    EXPECT_EQ(settingsFile().rfind("; Vorlane Settings\n", 0), 0u) << "settings.ini was not written";
}

TEST_F(StartupTest, StartUpConnectsTheSettingsToTheThemeAndTheWindowPositions) {
    Settings_SetHooks(SettingsHooks());  // as at load: the base connected to nothing above it
    startPlugin(12,
                "[General]\npluginAutostart=true\n[Theme]\nthemeId=2\n"
                "[Positions]\nmuiOptionsPosLeft=300\nmuiOptionsPosTop=700\n");
    EXPECT_FLOAT_EQ(themeAccent[0], 0.4f) << "the green theme applied";
    EXPECT_EQ(muiOptionsWin.useSaved, 1);
    EXPECT_EQ(muiOptionsWin.savedLeft, 300);
    const std::string written = settingsFile();
    EXPECT_NE(written.find("\n[Positions]\nmuiOptionsPosLeft=300\nmuiOptionsPosTop=700\n"), std::string::npos)
        << written;
}

TEST_F(StartupTest, WithoutAutostartThePluginStaysStoppedAndWritesNothing) {
    const std::string settings = "[General]\npluginAutostart=false\n[Misc]\nwelcomeMessage_v3=true\n";
    startPlugin(11, settings);
    EXPECT_EQ(pluginEnabled, 0);
    EXPECT_EQ(settingsFile(), settings) << "the settings are written at start only on the autostart path";
    const std::vector<std::string> menu = xpsim::describeMenus();
    ASSERT_GE(menu.size(), 9u);
    EXPECT_EQ(menu[1], "  Start plugin");
    EXPECT_EQ(menu[2], "  Stop plugin (disabled)");
    EXPECT_EQ(menu[5], "  Frequencies selector (disabled)");
    EXPECT_EQ(menu[8], "  Options (disabled)");
}

TEST_F(StartupTest, OwnshipCallsignAccessorCopiesTheCallsignWithItsZero) {
    struct Case {
        const char* callsign;
        int offset, max;
        int expected;  // -1: ask for the size with a null buffer
    };
    const Case cases[] = {
        {"N738VL", 0, 0, -1}, {"", 0, 0, -1},       {"N738VL", 0, 64, 7}, {"N738VL", 4, 64, 3},
        {"N738VL", 0, 3, 3},  {"N738VL", 7, 64, 0}, {"N738VL", 2, 0, 0},  {"", 0, 8, 1},
    };
    for (const Case& c : cases) {
        pilotObj.SetPilotName(c.callsign);
        const int length = static_cast<int>(std::strlen(c.callsign)) + 1;
        if (c.expected < 0) {
            EXPECT_EQ(GetOwnshipCallsignCallback(nullptr, nullptr, 0, 0), length) << c.callsign;
            continue;
        }
        char out[64];
        std::memset(out, 'x', sizeof out);
        ASSERT_EQ(GetOwnshipCallsignCallback(nullptr, out, c.offset, c.max), c.expected) << c.callsign;
        EXPECT_EQ(std::memcmp(out, c.callsign + c.offset, static_cast<size_t>(c.expected)), 0);
    }
    pilotObj.SetPilotName("");
}

TEST_F(StartupTest, MessagesClearTheEngineFlagAndSkipTheResetDuringARestore) {
    startPlugin(12, "[General]\npluginAutostart=false\n");
    developerDEBUG = true;  // the message handler's lines are developer lines
    engineRunning = 1;
    XPluginReceiveMessage(XPLM_PLUGIN_XPLANE, XPLM_MSG_PLANE_LOADED, reinterpret_cast<void*>(3));
    EXPECT_EQ(engineRunning, 0) << "any plane counts";
    flightStateRestoreInProgress = true;
    XPluginReceiveMessage(XPLM_PLUGIN_XPLANE, XPLM_MSG_AIRPORT_LOADED, nullptr);
    EXPECT_TRUE(logHas("airport loaded during FlightState restore"));
    flightStateRestoreInProgress = false;
    XPluginReceiveMessage(XPLM_PLUGIN_XPLANE, XPLM_MSG_AIRPORT_LOADED, nullptr);
    EXPECT_TRUE(logHas("plugin reset invoked for airport loading..."));
    developerDEBUG = false;
}

TEST_F(StartupTest, UiMonitorFallsBackAndAMissingChoiceIsDropped) {
    // Monitor 1 lies left of monitor 0 and monitor 2 stands above monitor 1.
    std::vector<xpsim::Monitor> monitors = {{0, 1080, 1920, 0}, {-1280, 1024, 0, 0}, {-1280, 2048, 0, 1024}};
    startPlugin(12, "[General]\npluginAutostart=false\nuiMonitorIndex=7\n", monitors);
    EXPECT_TRUE(logHas("Vorlane:uiMonitorIndex=7 not present (count=3), fallback to -1"));
    EXPECT_EQ(uiMonitorIndex, -1);
    EXPECT_NE(settingsFile().find("uiMonitorIndex=-1"), std::string::npos) << "the reset choice is saved";

    int index = -1, l, t, r, b;
    ASSERT_TRUE(MUI_GetMonitorAt(0, &index, &l, &t, &r, &b));
    EXPECT_EQ(index, 2) << "leftmost first, the higher of two at the same left edge first";
    ASSERT_TRUE(MUI_GetMonitorAt(1, &index, &l, &t, &r, &b));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(MUI_GetMonitorAt(3, &index, &l, &t, &r, &b));
    EXPECT_FALSE(MUI_GetMonitorAt(-1, &index, &l, &t, &r, &b));

    MUI_GetUIBounds(&l, &t, &r, &b);
    EXPECT_EQ(l, 0) << "no choice: monitor 0";
    uiMonitorIndex = 1;
    MUI_GetUIBounds(&l, &t, &r, &b);
    EXPECT_EQ(l, -1280);
    EXPECT_EQ(t, 1024);
    uiMonitorIndex = -1;
}

TEST_F(StartupTest, InAWindowedSimulatorTheScreenBoundsPlaceTheMainWindow) {
    // Windowed, the simulator reports no monitor at all: the plugin falls back to the screen.
    startPlugin(12, "[General]\npluginAutostart=false\nuiMonitorIndex=0\n", {{0, 900, 1600, 0}}, true);
    EXPECT_TRUE(logHas("Vorlane:monitor topology: count=0, screenBoundsGlobal=[0,900,1600,0]"));
    EXPECT_EQ(MUI_GetMonitorCount(), 0);
    const xpsim::WindowInfo w = mainWindow();
    ASSERT_NE(w.id, nullptr);
    EXPECT_EQ(w.left, 10);
    EXPECT_EQ(w.right, 1590);
    EXPECT_EQ(w.bottom, 10);
}

TEST_F(StartupTest, FirstFrameReadsTheNearestAirportAsTheDeparture) {
    // The sample scenery, the aircraft at KSEA gate A1 with a tail number.
    root_ = testsupport::copySampleSim("firstframe");
    testsupport::writeFile(root_ + kSettingsDir, "settings.ini", "[General]\npluginAutostart=true\n");
    xpsim::Options o;
    o.simRoot = root_;
    std::string error;
    xpsim::stop();
    ASSERT_TRUE(xpsim::start(o, &error)) << error;
    xpsim::placeAircraft(47.44221033, -122.30213657, 45.4, 0, true);
    ASSERT_TRUE(xpsim::setDatarefValues("sim/aircraft/view/acf_tailnum", {'N', '7', '3', '8', 'V', 'L'}, &error));
    char name[256], sig[256], desc[256];
    alreadyChecked = false;
    ASSERT_EQ(XPluginStart(name, sig, desc), 1);
    started_ = true;
    EXPECT_GE(IcaoMap.size(), 4u) << "the scenery's airports are indexed at start-up";
    EXPECT_EQ(IcaoMap["KBFI"].path.str().find("Custom Scenery"), root_.size() + 1)
        << "the pack overrides the global file";

    xpsim::runFrame();
    EXPECT_TRUE(alreadyChecked);
    EXPECT_STREQ(actualAptICAO, "KSEA");
    EXPECT_STREQ(acfName, "N738VL");
    EXPECT_STREQ(pilotObj.nomeVolo, "N738VL");
    EXPECT_STREQ(pilotObj.depFullName, "Seattle Tacoma Intl");
    EXPECT_EQ(pilotObj.departureAirport.runways.size(), 6u) << "three runways, both ends";
    EXPECT_TRUE(logHas("found 'KSEA'"));

    // The set-up runs once per flight.
    pilotObj.depFullName[0] = '\0';
    xpsim::runFrames(3);
    EXPECT_STREQ(pilotObj.depFullName, "");
}

// An airport larger than the frame's share of its file (a scenery pack's oversized taxi
// network) is read whole on a worker: the first frame ends before the read does, the
// set-up waiting meanwhile; the model that lands is the one a read in the frame gives, and
// the set-up finishes with it. A reset meanwhile drops the read, which is then made again;
// the plugin's stop does not wait the read out.
TEST_F(StartupTest, AnAirportLargerThanTheFramesShareIsReadOffTheFrame) {
    root_ = testsupport::copySampleSim("offframe");
    testsupport::writeFile(root_ + kSettingsDir, "settings.ini", "[General]\npluginAutostart=true\n");
    xpsim::Options o;
    o.simRoot = root_;
    std::string error;
    xpsim::stop();
    ASSERT_TRUE(xpsim::start(o, &error)) << error;
    xpsim::placeAircraft(47.44221033, -122.30213657, 45.4, 0, true);
    char name[256], sig[256], desc[256];
    ASSERT_EQ(XPluginStart(name, sig, desc), 1);
    started_ = true;
    ASSERT_TRUE(IcaoMap.count("KSEA"));
    Parser whole;
    ASSERT_EQ(whole.readAptDat("KSEA", IcaoMap["KSEA"].path, IcaoMap["KSEA"].offset, 0.0f), 1);
    ASSERT_FALSE(whole.puntiTaxi.empty());

    // The worker's read waits for the test's word (or for the worker's stop).
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    std::atomic<bool> sawStop{false};
    std::atomic<int> reads{0};  // reads the worker has begun
    FirstFrame_SetReadHook([&](const std::atomic<bool>& stop) {
        ++reads;
        std::unique_lock<std::mutex> lock(gate);
        while (!open && !stop) opened.wait_for(lock, std::chrono::milliseconds(1));
        if (stop) sawStop = true;
    });
    auto letRead = [&](bool go) {
        std::lock_guard<std::mutex> lock(gate);
        open = go;
        opened.notify_all();
    };
    auto expectSetUpWith = [&](const Parser& model) {
        EXPECT_TRUE(alreadyChecked);
        EXPECT_FALSE(FirstFrame_ReadPending());
        EXPECT_EQ(model.runways.size(), whole.runways.size());
        EXPECT_EQ(model.parkings.size(), whole.parkings.size());
        EXPECT_EQ(model.puntiTaxi.size(), whole.puntiTaxi.size());
        EXPECT_EQ(model.taxiEdges.size(), whole.taxiEdges.size());
        EXPECT_EQ(model.towerFrequency, whole.towerFrequency);
    };
    firstFrameReadBytes = 4096;  // the sample's KSEA is far larger
    developerDEBUG = true;       // the set-up's lines

    xpsim::runFrame();
    EXPECT_STREQ(actualAptICAO, "KSEA");
    EXPECT_TRUE(FirstFrame_ReadPending());
    xpsim::runFrames(3);
    EXPECT_FALSE(alreadyChecked) << "the set-up waits for the read";
    EXPECT_TRUE(pilotObj.departureAirport.runways.empty());
    EXPECT_TRUE(pilotObj.departureAirport.puntiTaxi.empty());
    letRead(true);
    ASSERT_TRUE(FirstFrame_WaitRead(60000));
    xpsim::runFrame();
    expectSetUpWith(pilotObj.departureAirport);
    EXPECT_TRUE(logHas("departure airport KSEA is larger than 4096 bytes: read off the frame"));
    EXPECT_TRUE(logHas("departure airport KSEA read off the frame"));

    // A reset while the read is held: its result is not taken, and once the worker is free
    // the set-up reads again.
    letRead(false);
    System_ResetPlugin();
    xpsim::runFrame();
    ASSERT_TRUE(FirstFrame_ReadPending());
    System_ResetPlugin();
    xpsim::runFrames(2);
    EXPECT_FALSE(FirstFrame_ReadPending()) << "the set-up waits for the worker to be free";
    EXPECT_FALSE(alreadyChecked);
    EXPECT_TRUE(pilotObj.departureAirport.runways.empty());
    letRead(true);
    for (int i = 0; i < 4 && !alreadyChecked; ++i) {
        ASSERT_TRUE(FirstFrame_WaitRead(60000));
        xpsim::runFrame();
    }
    expectSetUpWith(pilotObj.departureAirport);

    // The stop with a read held: the worker is told to stop and the stop returns. (The stop
    // comes once the worker has begun the read: one still queued is dropped unbegun.)
    letRead(false);
    const int begun = reads;
    System_ResetPlugin();
    xpsim::runFrame();
    ASSERT_TRUE(FirstFrame_ReadPending());
    for (int i = 0; i < 60000 && reads == begun; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(reads, begun);
    XPluginStop();
    started_ = false;
    EXPECT_TRUE(sawStop);
    EXPECT_TRUE(FirstFrame_WaitRead(0)) << "nothing is left running";
}

// The simulator loads a flight in steps, one message a frame: the user's plane, the airport
// (which starts the flight over), the scenery. The departure airport is read once for it,
// after the airport's message; a later move to another airport reads again; a plane load
// that no airport follows, and another aircraft's load, do not keep the set-up waiting.
TEST_F(StartupTest, AFlightLoadReadsTheDepartureAirportOnce) {
    root_ = testsupport::copySampleSim("loadonce");
    testsupport::writeFile(root_ + kSettingsDir, "settings.ini", "[General]\npluginAutostart=true\n");
    xpsim::Options o;
    o.simRoot = root_;
    std::string error;
    xpsim::stop();
    ASSERT_TRUE(xpsim::start(o, &error)) << error;
    xpsim::placeAircraft(47.44221033, -122.30213657, 45.4, 0, true);
    char name[256], sig[256], desc[256];
    ASSERT_EQ(XPluginStart(name, sig, desc), 1);
    started_ = true;
    xpsim::setInProcessMessageReceiver(
        [](int from, int message, void* param) { XPluginReceiveMessage(from, message, param); });
    auto reads = [] {
        int n = 0;
        for (const std::string& l : xpsim::logLines()) n += l.find("found 'KSEA'") != std::string::npos;
        return n;
    };
    const int before = reads();

    xpsim::runFrames(4);
    EXPECT_EQ(reads() - before, 1) << "the session's first flight";
    EXPECT_TRUE(alreadyChecked);
    EXPECT_STREQ(actualAptICAO, "KSEA");
    EXPECT_EQ(pilotObj.departureAirport.runways.size(), 6u);

    xpsim::loadFlight();  // the user is placed anew
    xpsim::runFrames(4);
    EXPECT_EQ(reads() - before, 2) << "a new flight reads its airport again, once";

    struct Case {
        const char* name;
        intptr_t plane;
        int framesBeforeSetUp;
    };
    const Case cases[] = {
        {"the user's plane, no airport message after it", 0, kFlightLoadWaitFrames},
        {"another aircraft", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        System_ResetPlugin();
        const int was = reads();
        XPluginReceiveMessage(0, XPLM_MSG_PLANE_LOADED, reinterpret_cast<void*>(c.plane));
        xpsim::runFrames(c.framesBeforeSetUp);
        EXPECT_FALSE(alreadyChecked) << "still waiting";
        xpsim::runFrame();
        EXPECT_TRUE(alreadyChecked);
        xpsim::runFrames(2);
        EXPECT_EQ(reads() - was, 1);
    }
}

// The names of a simulator dataref list excerpt (tests/fixtures/datarefs/): one a line,
// '#' opens a comment line.
std::set<std::string> publishedNames(int xp) {
    std::ifstream in(std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/datarefs/xplane" + std::to_string(xp) + ".txt");
    std::set<std::string> names;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') names.insert(line.substr(0, line.find_first_of(" \t")));
    return names;
}

// Every simulator dataref the plugin looks up, at start and on its first frames and for the
// language model's weather, is one that the version it runs in publishes: the names are
// checked against excerpts of X-Plane 11's and 12's own dataref lists. xpsim publishes each
// of those names exactly when the version's list has it, so a name the simulator lacks is
// missing here too. A required dataref missing is named in the log, so neither version
// logs one.
TEST_F(StartupTest, EveryDatarefLookedUpIsOneTheVersionPublishes) {
    for (const int xp : {11, 12}) {
        SCOPED_TRACE(xp);
        const std::set<std::string> list = publishedNames(xp);
        ASSERT_GT(list.size(), 30u);
        startPlugin(xp, "[General]\npluginAutostart=true\n");
        xpsim::runFrames(10);
        // The language model's visibility, in metres from either version's own unit.
        std::string error;
        const bool xp12 = xp == 12;
        ASSERT_TRUE(xpsim::setDatarefValues(
            xp12 ? "sim/weather/aircraft/visibility_reported_sm" : "sim/weather/visibility_reported_m",
            {xp12 ? 5.0 : 8046.0}, &error))
            << error;
        messaggio m{};
        EXPECT_EQ(LLM_BuildContext(pilotObj, m).visibility_m, 8046);
        int asked = 0;
        for (const std::string& name : xpsim::datarefNamesAsked()) {
            if (name.rfind("sim/", 0) != 0) continue;
            ++asked;
            EXPECT_TRUE(list.count(name)) << name << " is not in X-Plane " << xp << "'s list";
            EXPECT_EQ(XPLMFindDataRef(name.c_str()) != nullptr, list.count(name) > 0) << name;
        }
        EXPECT_GT(asked, 30);
        for (const std::string& line : xpsim::logLines())
            EXPECT_EQ(line.find("required dataref not found"), std::string::npos) << line;
        XPluginStop();
        started_ = false;
    }
}

TEST_F(StartupTest, MainTickCachesTheWindEveryTwoSecondsOnBothVersions) {
    struct Case {
        int xp;
        const char *heading, *speed;  // the simulator's names of the wind at the aircraft
    };
    const Case cases[] = {
        {11, "sim/weather/wind_direction_degt", "sim/cockpit2/gauges/indicators/wind_speed_kts"},
        {12, "sim/weather/aircraft/wind_now_direction_degt", "sim/cockpit2/gauges/indicators/wind_speed_kts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xp);
        startPlugin(c.xp, "[General]\npluginAutostart=false\n");
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues(c.heading, {250.7}, &error)) << error;
        ASSERT_TRUE(xpsim::setDatarefValues(c.speed, {17.9}, &error)) << error;
        cachedWindHeading = cachedWindSpeed = 0;
        xpsim::runFrame();
        EXPECT_EQ(cachedWindSpeed, 0) << "the first read waits for 2 s of simulator time";
        xpsim::runSeconds(2.1);
        EXPECT_EQ(cachedWindHeading, 250);
        EXPECT_EQ(cachedWindSpeed, 17);
        ASSERT_TRUE(xpsim::setDatarefValues(c.speed, {30}, &error)) << error;
        xpsim::runSeconds(1.0);
        EXPECT_EQ(cachedWindSpeed, 17) << "not before 2 s";
        xpsim::runSeconds(1.1);
        EXPECT_EQ(cachedWindSpeed, 30);
        XPluginStop();
        started_ = false;
    }
}

}  // namespace file_StartupTest
