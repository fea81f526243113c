// The automated flight engaged by the plugin: the developer toggle and speed-cycle commands,
// and the main tick's engagement on start (developer mode, its feature switch and setting
// on, at least 10 s after start, once).
#include "StartedPlugin.h"

#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyOrchestration.h"
#include "base/AutoFlyLink.h"
#include "base/DeveloperMode.h"
#include "base/FilingState.h"
#include "base/Pilot.h"
#include "base/Settings.h"

namespace file_AutoFlyStartTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

class AutoFlyStartTest : public StartedPluginTest {
protected:
    void TearDown() override {
        autoFlyOnStartFeatureEnabled = false;
        randomFlightGenerationEnabled = false;
        autoFlyOrchestration = AutoFlyOrchestrationState{};
        headlessRandomPlanOnly = false;
        AutoFly_SetSpeed(1.0f);
        StartedPluginTest::TearDown();
    }
};

}  // namespace

TEST_F(AutoFlyStartTest, TheEngagementOnStartWaitsTenSecondsNeedsEachSwitchAndComesOnce) {
    struct Case {
        const char* name;
        bool developer, feature, setting, engages;
    };
    const Case cases[] = {
        {"all on", true, true, true, true},
        {"not in developer mode", false, true, true, false},
        {"feature switch off", true, false, true, false},
        {"setting off", true, true, false, false},
    };
    for (const Case& c : cases) {
        startPlugin("[General]\npluginAutostart=false\n");
        developerDEBUG = c.developer;
        autoFlyOnStartFeatureEnabled = c.feature;
        autoFlyOnStart = c.setting;
        xpsim::runSeconds(8.0);
        EXPECT_FALSE(AutoFly_IsActive()) << c.name << ": not before 10 s";
        xpsim::runSeconds(3.0);
        EXPECT_EQ(AutoFly_IsActive(), c.engages) << c.name;
        if (c.engages) {
            EXPECT_TRUE(logHas("AutoFlyOnStart")) << "the start-up plan's line";
            AutoFly_Toggle();
            xpsim::runSeconds(12.0);
            EXPECT_FALSE(AutoFly_IsActive()) << "engaged once per run";
        }
        stopPlugin();
    }
}

// Random flights one after another: the reset that starts the next one switches AutoFly
// off, and the start-up step engages it again once that flight's plan is in, once a flight.
TEST_F(AutoFlyStartTest, EachRandomFlightStartedAfreshIsEngagedOnceItsPlanIsIn) {
    startPlugin("[General]\npluginAutostart=false\n");
    developerDEBUG = autoFlyOnStartFeatureEnabled = autoFlyOnStart = true;
    randomFlightGenerationEnabled = true;
    AutoFlyOrchestrationState& s = autoFlyOrchestration;
    auto planIn = [&] {
        s.setupActive = false;
        s.planFiled = true;
        isFPFiled = pilotObj.isFPFiled = 1;
    };
    planIn();
    xpsim::runSeconds(11.0);
    ASSERT_TRUE(AutoFly_IsActive()) << "the first flight";
    for (int flight = 2; flight <= 3; ++flight) {
        AutoFlyOrchestration_ResetForNewFlight();  // as the restart after landing does
        EXPECT_FALSE(AutoFly_IsActive()) << flight;
        xpsim::runSeconds(4.0);
        // No region file: step 0 finds no departure, the flight stays in preparation.
        EXPECT_FALSE(AutoFly_IsActive()) << flight << ": waits for its plan";
        planIn();
        xpsim::runSeconds(1.0);
        EXPECT_TRUE(AutoFly_IsActive()) << flight << ": engaged on its plan";
        if (AutoFly_IsActive()) AutoFly_Toggle();
        xpsim::runSeconds(12.0);
        EXPECT_FALSE(AutoFly_IsActive()) << flight << ": once a flight";
    }
    stopPlugin();
}

// In developer mode the toggle command switches AutoFly on and off (the simulator paused
// when off) and the speed cycle steps through its multipliers.
TEST_F(AutoFlyStartTest, TheDeveloperCommandsToggleAndCycleTheSpeed) {
    // The commands exist only when developer mode is on at start.
    xpsim::stop();
    xpsim::Options o;
    o.simRoot = testsupport::makeTempDir("afcmd");
    o.noRaster = true;
    std::string error;
    ASSERT_TRUE(xpsim::start(o, &error)) << error;
    testsupport::resetGlobalState();
    testsupport::resetRadioAndWindows();
    developerDEBUG = true;
    char name[256], sig[256], desc[256];
    ASSERT_EQ(XPluginStart(name, sig, desc), 1);
    started_ = true;
    xpsim::placeAircraft(47.45, -122.30, 90.0, 100.0, true);
    xpsim::runFrames(3);
    ASSERT_TRUE(xpsim::commandOnce("Vorlane/autofly_toggle"));
    EXPECT_TRUE(AutoFly_IsActive());
    for (float want : {1.5f, 2.0f, 5.0f, 0.5f, 1.0f}) {
        ASSERT_TRUE(xpsim::commandOnce("Vorlane/autofly_speed_cycle"));
        EXPECT_EQ(AutoFly_GetSpeed(), want);
    }
    ASSERT_TRUE(xpsim::commandOnce("Vorlane/autofly_toggle"));
    EXPECT_FALSE(AutoFly_IsActive());
    std::vector<double> paused;
    xpsim::getDatarefValues("sim/time/paused", &paused, nullptr);
    ASSERT_EQ(paused.size(), 1u);
    EXPECT_EQ(paused[0], 1.0);
}

}  // namespace file_AutoFlyStartTest
