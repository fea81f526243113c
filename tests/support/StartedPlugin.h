// The plugin started in this process under a fresh simulated X-Plane, for tests of its
// entry points, menu, commands and keys. Stops it after each test and puts the radio,
// window and menu globals those touch back to their values at load.
#pragma once

#include <functional>
#include <string>

#include "FreshFlight.h"
#include "base/AutoFlyLink.h"
#include "display/Overlay.h"
#include "enroute/NavigationCheck.h"
#include "flightplan/FlightPlanWindows.h"
#include "plugin/Handoff.h"
#include "plugin/Menu.h"
#include "plugin/PublishedDatarefs.h"
#include "radio/ATCPipeline.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"
#include "radio/RadioWindows.h"
#include "snapshots/FlightStateRestore.h"
#include "taxi/TaxiArrows.h"
#include "windows/FileFlightPlanForm.h"
#include "windows/FrequencySelector.h"
#include "windows/HandoffFocus.h"
#include "windows/InfoWindows.h"
#include "windows/OptionsWindow.h"
#include "windows/RadioBox.h"

#include "XPLMPlugin.h"

PLUGIN_API int XPluginStart(char*, char*, char*);
PLUGIN_API void XPluginStop(void);
PLUGIN_API void XPluginReceiveMessage(XPLMPluginID, int, void*);

class StartedPluginTest : public FreshFlightTest {
protected:
    static constexpr const char* kSettingsDir = "/Resources/plugins/Vorlane";

    void SetUp() override {
        FreshFlightTest::SetUp();
        testsupport::resetRadioAndWindows();
    }
    void TearDown() override {
        stopPlugin();
        testsupport::resetRadioAndWindows();
        FreshFlightTest::TearDown();
    }

    // A fresh sim root (the sample scenery when asked) holding the given settings.ini,
    // then the plugin's start-up run in this process (at fps simulated frames a second).
    // adjust, when given, changes the simulator's options first (its monitors, ...).
    void startPlugin(const std::string& settings, bool sampleScenery = false, int xpMajor = 12, double fps = 30.0,
                     const std::function<void(xpsim::Options&)>& adjust = nullptr) {
        stopPlugin();
        root_ = sampleScenery ? testsupport::copySampleSim("plugin") : testsupport::makeTempDir("plugin");
        if (!settings.empty()) testsupport::writeFile(root_ + kSettingsDir, "settings.ini", settings);
        xpsim::stop();
        xpsim::Options o;
        o.simRoot = root_;
        o.xpMajor = xpMajor;
        o.fps = fps;
        // Draw callbacks run and their text is recorded every frame, but no pixel is drawn
        // unless a screenshot asks for one: flights of thousands of frames cost the CPU of
        // the plugin, not of a software rasteriser.
        o.noRaster = true;
        if (adjust) adjust(o);
        std::string error;
        ASSERT_TRUE(xpsim::start(o, &error)) << error;
        testsupport::resetGlobalState();  // a fresh load of the plugin
        testsupport::resetRadioAndWindows();
        char name[256], sig[256], desc[256];
        ASSERT_EQ(XPluginStart(name, sig, desc), 1);
        started_ = true;
    }

    // The simulator's messages (VR entered and left, ...) reach the plugin started here.
    static void deliverSimMessages() {
        xpsim::setInProcessMessageReceiver(
            [](int from, int message, void* param) { XPluginReceiveMessage(from, message, param); });
    }

    void stopPlugin() {
        if (started_) XPluginStop();
        started_ = false;
    }

    std::string settingsPath() const { return root_ + kSettingsDir + "/settings.ini"; }

    int logCount(const std::string& text) const {
        int n = 0;
        for (const std::string& l : xpsim::logLines())
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }

    std::string root_;
    bool started_ = false;
};
