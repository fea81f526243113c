// Random flights in the xpsim program: the test build with random-flight generation on and
// a region file of Seattle's two fields draws a departure, moves the aircraft from Fresno
// onto one of its parkings, files a plan and engages AutoFly on it, which with its robot user
// flies the plan to a landing at Paine Field; a minute at rest there, the next random flight
// is drawn, parked, filed and engaged; the same seed draws the same airport; the shipped
// plugin given the same settings and files does none of it.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <filesystem>
#include <regex>

namespace file_RandomFlightScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// The robot user leaves the transponder alone: the squawk check is off.
constexpr const char* kSettings =
    "[General]\npluginAutostart=false\nrandomFlightOnStart=true\nautoFlyOnStart=true\n[Radio]\ncheckSquawkCode=false\n";

struct RandomRun {
    std::string root;
    testsupport::ProcessResult result;
    std::string log, autopilot;
};

RandomRun runRandom(const std::string& tag, const char* plugin, const std::string& scenario) {
    RandomRun run;
    run.root = testsupport::copySampleSim(tag);
    const std::string folder = run.root + "/Resources/plugins/Vorlane";
    testsupport::writeFile(folder, "settings.ini", kSettings);
    testsupport::writeFile(folder + "/regions", "europe.dat", "# Seattle's fields\nKSEA\nkbfi\n");
    // Paine Field: the one field within a VFR plan's reach of Seattle's.
    testsupport::writeFile(run.root + "/Custom Scenery/KPAE/Earth nav data", "apt.dat",
                           testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/apt/KPAE.dat"));
    const std::string scn = testsupport::writeFile(testsupport::makeTempDir(tag + "scn"), "s.scn", scenario);
    testsupport::ScopedEnv env("VORLANE_TEST_SWITCHES", "developer,randomFlights,autoFlyOnStart,seed=5");
    run.result = testsupport::runProcess({XPSIM_EXE, "--no-raster", "--sim-root", run.root, "--plugin", plugin,
                                          "--scenario", scn, "--fps", "10", "--quiet"});
    run.log = testsupport::readFile(run.root + "/Log.txt");
    run.autopilot = testsupport::readFile(run.root + "/Vorlane.autopilot.log");
    return run;
}

// The aircraft starts at Fresno, far from both fields of the region file.
const std::string kStartAtFresno =
    "terrain airports\n"
    "set sim/aircraft/view/acf_tailnum 78,55,51,56,86,76\n"
    "place 36.77620 -119.71810 290\n"
    "expect log found 'KFAT' within 2\n";

// Once the plan is filed, the filing places its fixes from the navigation data, whose files
// are read on a worker: that read takes what wall-clock time it takes, so it is waited for at
// the simulator's own pace, the wait ending with the read's log lines; then on at full speed.
const std::string kFixesRead =
    "pace 1\n"
    "expect log \"Caching .*/earth_nav\\.dat\" within 60\n"
    "pace 0\n";

std::string pickedIcao(const std::string& autopilot) {
    std::smatch m;
    static const std::regex picked(R"(\[EVENT=AUTOSTART_DEP_PICKED\] \[agent=USER\] icao=(K[A-Z]+) )");
    return std::regex_search(autopilot, m, picked) ? m[1].str() : "";
}

size_t at(const std::string& text, const std::string& part) { return text.find(part); }

}  // namespace

TEST(RandomFlightScenario, PicksADepartureParksOnItFilesAPlanAndEngagesAutoFly) {
    const RandomRun run = runRandom(
        "rnd7", VORLANE_TEST_XPL,
        kStartAtFresno +
            "expect file Vorlane.autopilot.log \"AUTOSTART_DEP_PICKED\\] \\[agent=USER\\] icao=(KSEA|KBFI) pos=\" "
            "within 12\n"
            "expect log \"found '(KSEA|KBFI)'\" within 10\n"
            "expect file Vorlane.autopilot.log \"AUTOSTART_RELOCATE_DONE\\] \\[agent=USER\\] parking='[^']+' "
            "target=\\(47\\.[0-9]+,-122\\.[0-9]+\\) .* readback=\\(47\\.[0-9]+,-122\\.[0-9]+\\) alt=[0-9]+ft "
            "AGL=[0-9]\\.[0-9]ft\" within 20\n"
            "expect file Vorlane.autopilot.log \"AUTOSTART_FP_FILED\\] \\[agent=USER\\] icao=(KSEA|KBFI) vfr=1\" "
            "within 10\n" +
            kFixesRead +
            "expect file Vorlane.autopilot.log \"^ON \\(mult=1\\.0x\" within 60\n"
            // AutoFly and its robot user fly the plan: delivery to tower, then cleared to land
            // at Paine Field.
            "expect file Vorlane.autopilot.log \"EVENT=IFR_CLEARED\\] \\[agent=USER\\] .* arr=KPAE\" within 300\n"
            "expect file Vorlane.autopilot.log \"EVENT=CLEARED_TO_LAND\\] \\[agent=USER\\] rwy=16R \" within 2400\n"
            // It lands, comes to rest, and a minute later the next random flight begins.
            "expect file Vorlane.autopilot.log \"EVENT=TOUCHDOWN\\] \\[agent=USER\\] rwy=16R \" within 900\n"
            "expect file Vorlane.autopilot.log \"EVENT=LANDED\\] \\[agent=USER\\] rwy=16R \" within 120\n"
            "expect file Vorlane.autopilot.log \"EVENT=FLIGHT_AT_REST\\]\" within 1200\n"
            "expect file Vorlane.autopilot.log \"EVENT=FLIGHT_RESTART\\] \\[agent=USER\\] landed\\+at-rest=6[0-9]s "
            "dep=K[A-Z]+ arr=KPAE\" within 120\n"
            "seconds 120\n");
    EXPECT_EQ(run.result.exitCode, 0) << run.result.output;
    const std::string picked = pickedIcao(run.autopilot);
    ASSERT_FALSE(picked.empty()) << run.autopilot;
    // The simulator holds the aircraft on the parking, a few feet above the terrain.
    std::smatch m;
    static const std::regex relocated(
        R"(AUTOSTART_RELOCATE_DONE\] .* target=\(([-0-9.]+),([-0-9.]+)\) hdg=[0-9]+ readback=\(([-0-9.]+),([-0-9.]+)\) .*AGL=([0-9.]+)ft)");
    ASSERT_TRUE(std::regex_search(run.autopilot, m, relocated)) << run.autopilot;
    EXPECT_NEAR(std::stod(m[3]), std::stod(m[1]), 1e-5);
    EXPECT_NEAR(std::stod(m[4]), std::stod(m[2]), 1e-5);
    EXPECT_LT(std::stod(m[5]), 10.0);
    // AutoFly waits for the random plan: it comes on after the filing, once.
    EXPECT_LT(at(run.autopilot, "AUTOSTART_FP_FILED"), at(run.autopilot, "\nON (mult="));
    EXPECT_EQ(at(run.autopilot, "AUTOSTART_FP_FAIL"), std::string::npos) << run.autopilot;
    EXPECT_NE(at(run.log, "random plan ready: " + picked + " \xE2\x86\x92 "), std::string::npos) << run.log;
    EXPECT_NE(at(run.log, "airport region 'europe' loaded: 2 ICAO from "), std::string::npos) << run.log;
    // After the restart the next flight is prepared afresh and AutoFly engaged on it again.
    size_t after = at(run.autopilot, "[EVENT=FLIGHT_RESTART]");
    ASSERT_NE(after, std::string::npos) << run.autopilot;
    for (const char* step : {"RESET_FOR_NEW_FLIGHT done", "[EVENT=AUTOSTART_DEP_PICKED]",
                             "[EVENT=AUTOSTART_RELOCATE_DONE]", "[EVENT=AUTOSTART_FP_FILED]", "\nON (mult="}) {
        after = run.autopilot.find(step, after);
        ASSERT_NE(after, std::string::npos) << step << "\n"
                                            << run.autopilot.substr(at(run.autopilot, "[EVENT=FLIGHT_RESTART]"));
    }

    // The same seed draws the same departure, whatever the aircraft. A light one given the
    // same parking is cleared to the short runway 13L, whose route passes beside the parking:
    // its lights begin there, abeam the aircraft, and it crosses the parallel 13R, comes to
    // 13L's holding point and is cleared for take-off there.
    const std::string lightTaxiOut =
        "expect file Vorlane.autopilot.log \"AUTOSTART_DEP_PICKED\" within 12\n"
        "expect file Vorlane.autopilot.log \"AUTOSTART_FP_FILED\" within 30\n" +
        kFixesRead +
        "expect file Vorlane.autopilot.log \"directAction=RequestCross rwy=13R \" within 420\n"
        "expect file Vorlane.autopilot.log \"EVENT=TAKEOFF_CLEARANCE\\] \\[agent=USER\\] rwy=13L \" within 300\n"
        "expect file Vorlane.autopilot.log \"EVENT=AIRBORNE\\]\" within 120\n";
    const RandomRun again = runRandom("rnd7b", VORLANE_TEST_XPL,
                                      "set sim/flightmodel/weight/m_total 1100\n" + kStartAtFresno + lightTaxiOut);
    EXPECT_EQ(again.result.exitCode, 0) << again.result.output;
    EXPECT_EQ(pickedIcao(again.autopilot), picked);
    EXPECT_NE(at(again.autopilot, "TAXI_APPROVED] [agent=USER] phase=0 rwy=13L "), std::string::npos)
        << again.autopilot;
}

TEST(RandomFlightScenario, TheShippedPluginLeavesTheAircraftWhereItIs) {
    const RandomRun run = runRandom("rndship", VORLANE_XPL, kStartAtFresno + "seconds 25\n");
    EXPECT_EQ(run.result.exitCode, 0) << run.result.output;
    EXPECT_FALSE(std::filesystem::exists(run.root + "/Vorlane.autopilot.log"));
    EXPECT_EQ(at(run.log, "aircraft placed at 47."), std::string::npos) << run.log;
    EXPECT_EQ(at(run.log, "region"), std::string::npos) << run.log;
}

}  // namespace file_RandomFlightScenarioTest
