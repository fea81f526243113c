// The test build (test-build/lin_x64/Vorlane.xpl) against the shipped Vorlane.xpl in the
// xpsim program: the switches of VORLANE_TEST_SWITCHES and the commands under
// "Vorlane/test/" exist in the test build only; the shipped plugin run with the same
// environment behaves as without it.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <filesystem>

namespace file_TestBuildScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

struct ScenarioRun {
    std::string root;
    testsupport::ProcessResult result;
    std::string log;
};

ScenarioRun runScenario(const std::string& tag, const char* plugin, const std::string& switches,
                        const std::string& scenario) {
    ScenarioRun run;
    run.root = testsupport::copySampleSim(tag);
    const std::string scn = testsupport::writeFile(testsupport::makeTempDir(tag + "scn"), "s.scn", scenario);
    testsupport::ScopedEnv env("VORLANE_TEST_SWITCHES", switches);
    run.result = testsupport::runProcess(
        {XPSIM_EXE, "--no-raster", "--sim-root", run.root, "--plugin", plugin, "--scenario", scn, "--quiet"});
    run.log = testsupport::readFile(run.root + "/Log.txt");
    return run;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(TestBuildScenario, SwitchesTurnOnDeveloperModeAndBadWordsAreLoggedAndIgnored) {
    const ScenarioRun run = runScenario("tbswitch", VORLANE_TEST_XPL, " developer, bogus ,seed=12x,seed=7",
                                        "frames 3\n"
                                        "command Vorlane/test/log_switches\n"
                                        "expect log \"Test build: developer=1 randomFlights=0 autoFlyOnStart=0 "
                                        "trafficProvider=1\" within 1\n");
    EXPECT_EQ(run.result.exitCode, 0) << run.result.output;
    EXPECT_TRUE(has(run.log, "unknown switch 'bogus' ignored")) << run.log;
    EXPECT_TRUE(has(run.log, "bad seed 'seed=12x' ignored")) << run.log;
    EXPECT_TRUE(has(run.log, "developer=1 randomFlights=0 autoFlyOnStart=0 seed=7")) << run.log;
}

TEST(TestBuildScenario, WithoutSwitchesTheTestBuildRunsAsTheProduct) {
    const ScenarioRun run = runScenario("tbnone", VORLANE_TEST_XPL, "",
                                        "frames 3\n"
                                        "command Vorlane/test/log_switches\n"
                                        "expect log \"Test build: developer=0 randomFlights=0 autoFlyOnStart=0 "
                                        "trafficProvider=0\" within 1\n");
    EXPECT_EQ(run.result.exitCode, 0) << run.result.output;
}

// Every switch set, and still the shipped plugin has no test command and no developer
// command, and logs nothing of the test build.
TEST(TestBuildScenario, TheShippedPluginIgnoresTheSwitches) {
    const std::string all = "developer,randomFlights,autoFlyOnStart,seed=3";
    const ScenarioRun test = runScenario("shiptest", VORLANE_XPL, all, "frames 3\ncommand Vorlane/test/log_switches\n");
    EXPECT_NE(test.result.exitCode, 0);
    EXPECT_TRUE(has(test.result.output, "no command 'Vorlane/test/log_switches'")) << test.result.output;
    EXPECT_FALSE(has(test.log, "Test build")) << test.log;

    const ScenarioRun dev = runScenario("shipdev", VORLANE_XPL, all, "frames 3\ncommand Vorlane/autofly_toggle\n");
    EXPECT_NE(dev.result.exitCode, 0);
    EXPECT_TRUE(has(dev.result.output, "no command 'Vorlane/autofly_toggle'")) << dev.result.output;
    EXPECT_FALSE(std::filesystem::exists(dev.root + "/Vorlane.autopilot.log"));
}

// In developer mode at a Seattle-Tacoma stand: the toggle flashes, writes the aircraft's
// profile to the AutoFly log in the simulator's folder and holds the aircraft where it
// stands; the second toggle pauses the simulator. The telemetry lines of the other layers go
// to the same log.
TEST(TestBuildScenario, TheDeveloperToggleHoldsTheAircraftAndTheSecondPausesTheSimulator) {
    const ScenarioRun run =
        runScenario("tbautofly", VORLANE_TEST_XPL, "developer",
                    "place 47.44221 -122.30214 45\n"
                    "expect log found 'KSEA' within 1\n"
                    "command Vorlane/autofly_toggle\n"
                    "expect text \"AUTOFLY ON\" within 1\n"
                    "expect file Vorlane.autopilot.log \"^AIRCRAFT_LOADED cat=[A-Z]+ Vr=[0-9]+kt cruise=\" within 1\n"
                    "expect file Vorlane.autopilot.log \"^ON \\(mult=1\\.0x seedHdg=45 useOverride=1\\)\"\n"
                    "seconds 5\n"
                    "command Vorlane/test/log_aircraft\n"
                    "expect log \"Test build: aircraft paused=0 lat=47\\.44221[0-9] lon=-122\\.30214[0-9] \" within 1\n"
                    "command Vorlane/autofly_toggle\n"
                    "expect text \"AUTOFLY OFF\" within 1\n"
                    "command Vorlane/test/log_aircraft\n"
                    "expect log \"Test build: aircraft paused=1 \" within 1\n"
                    "expect file Vorlane.autopilot.log \"^OFF \\(mult=1\\.0x\"\n");
    EXPECT_EQ(run.result.exitCode, 0) << run.result.output;
    const std::string autopilotLog = testsupport::readFile(run.root + "/Vorlane.autopilot.log");
    EXPECT_EQ(autopilotLog.rfind("---- AutoFly log session start ----\n", 0), 0u) << autopilotLog;
    // The dialog reconciler's first choice at the stand, as a telemetry flow line.
    EXPECT_NE(
        autopilotLog.find("[FLOW=DIALOG] [agent=USER] None \xE2\x86\x92 DeliveryClearance (label=Delivery btnSig="),
        std::string::npos)
        << autopilotLog;
}

// The approach geometry flown with the real pose writes: an air start 8 nm north of
// Seattle-Tacoma 16R, 300 m east of its centreline and 400 ft above the path, then the test
// build's approach: the aircraft crosses the threshold on the centreline, and no check on
// the way calls a missed approach.
TEST(TestBuildScenario, TheTestApproachCrossesTheThresholdOnTheCentreline) {
    const ScenarioRun run = runScenario("tbapproach", VORLANE_TEST_XPL, "developer",
                                        "place 47.44221 -122.30214 45\n"
                                        "expect log found 'KSEA' within 1\n"
                                        "fly-to 47.6305 -122.3139 3400 250\n"
                                        "fly-to 47.5971 -122.3139 3380 160\n"
                                        "command Vorlane/test/approach\n"
                                        "expect log \"Test build: approach to 16R\" within 1\n"
                                        "expect file Vorlane.autopilot.log \"APPROACH_TEST along=\\+0\\.0[0-3][0-9]nm "
                                        "cross=([0-9]|1[0-4])\\.[0-9]m miss=NONE\" within 400\n");
    EXPECT_EQ(run.result.exitCode, 0) << run.result.output;
    const std::string autopilotLog = testsupport::readFile(run.root + "/Vorlane.autopilot.log");
    EXPECT_TRUE(has(autopilotLog, "APPROACH_TEST along=-7.")) << "it started 8 nm out";
    for (const char* miss : {"miss=TOO_HIGH", "miss=PAST_RUNWAY", "miss=OFF_AXIS"})
        EXPECT_FALSE(has(autopilotLog, miss)) << miss;
}

// With every switch set, the shipped plugin has no "Developer Tools" menu item and never
// shows the pilot checklist.
TEST(TestBuildScenario, TheShippedPluginHasNoDeveloperWindows) {
    const ScenarioRun run = runScenario("shipdevwin", VORLANE_XPL, "developer,autoFlyOnStart",
                                        "expect no-text \"PILOT CHECKLIST\" within 4\n"
                                        "menu Vorlane \"Developer Tools\"\n");
    EXPECT_NE(run.result.exitCode, 0);
    EXPECT_TRUE(has(run.result.output, "no menu item 'Developer Tools'")) << run.result.output;
    EXPECT_FALSE(has(run.result.output, "PILOT CHECKLIST")) << run.result.output;
}

}  // namespace file_TestBuildScenarioTest
