// The automated flight in the climb over terrain, with the test build in developer mode on
// the sample scenery: the demo's departure from Seattle-Tacoma flown by the user (clicks and
// tuning as in data/scenarios/demo.scn) to the climb-out, then AutoFly takes the aircraft
// over, and a peak rises on the way to the first fix of the departure, above the level the
// flight is cleared to. AutoFly climbs over it by itself and lets go once it is past.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <regex>
#include <sstream>
#include <string>

namespace file_AutoFlyTerrainScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// A 6,000-ft peak 3 nm wide on LACRE, the SID's first fix, on the sample scenery's flat
// ground: for the sample aircraft (60,000 kg, HEAVY: 2,500 ft over mountainous terrain) the
// safe level is up to 8,500 ft, above the level the clearance gives.
constexpr const char* kPeak = "terrain-peak 47.405611 -122.197519 6000 3\n";
constexpr double kLacreLon = -122.197519;

std::string climbOverThePeak() {
    const std::string demo = testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/demo.scn");
    const size_t center = demo.find("# Tower hands the flight to the Center");
    if (center == std::string::npos) return "";
    std::string out;
    std::istringstream in(demo.substr(0, center));
    for (std::string l; std::getline(in, l);)
        if (l.rfind("screenshot ", 0) != 0 && l.rfind("top-view ", 0) != 0) out += l + "\n";
    // Where the aircraft is as LACRE is passed (the next fix becomes active), and once the
    // clamp has let go.
    return out +
           "command Vorlane/autofly_toggle\n"
           "seconds 1\n" +
           kPeak +
           "expect file Vorlane.autopilot.log \"TERRAIN_CLAMP.*fix=LACRE\" within 60\n"
           "expect file Vorlane.autopilot.log \"TURN_CUT.*cur=BLAKO\" within 300\n"
           "command Vorlane/test/log_aircraft\n"
           "expect file Vorlane.autopilot.log \"TERRAIN_CLEAR\" within 300\n"
           "seconds 60\n"
           "command Vorlane/test/log_aircraft\n";
}

}  // namespace

TEST(AutoFlyTerrainScenario, OverAPeakAboveTheClearedLevelAutoFlyClimbsAndLetsGoPastIt) {
    const std::string scenario = climbOverThePeak();
    ASSERT_FALSE(scenario.empty()) << "the demo no longer calls the Center after the climb-out";
    const std::string root = testsupport::copySampleSim("afterrain");
    testsupport::writeFile(root + "/Resources/plugins/Vorlane", "settings.ini", "[General]\npluginAutostart=true\n");
    const std::string scn = testsupport::writeFile(testsupport::makeTempDir("afterrain-scn"), "s.scn", scenario);
    testsupport::ScopedEnv env("VORLANE_TEST_SWITCHES", "developer");
    const testsupport::ProcessResult run =
        testsupport::runProcess({XPSIM_EXE, "--no-raster", "--sim-root", root, "--plugin", VORLANE_TEST_XPL,
                                 "--scenario", scn, "--fps", "20", "--quiet"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string af = testsupport::readFile(root + "/Vorlane.autopilot.log");

    // The clamp, its source in the altitude log, then its end once the next fix is the
    // active one: not before the peak is behind.
    const size_t clamp = af.find("TERRAIN_CLAMP");
    const size_t passed = af.find("cur=BLAKO");
    const size_t clear = af.find("TERRAIN_CLEAR");
    ASSERT_NE(clamp, std::string::npos) << af;
    ASSERT_NE(passed, std::string::npos) << af;
    ASSERT_NE(clear, std::string::npos) << af;
    // The clamp ends once the peak is behind, or earlier when the Center clears the flight
    // to a level above the safe one (the Center's levels respect the terrain ahead); either
    // way the aircraft goes on climbing over the peak.
    EXPECT_LT(clamp, passed);
    EXPECT_LT(clamp, clear);
    EXPECT_NE(af.find("src=terrain-safe", clamp), std::string::npos);

    // Over LACRE the aircraft flew above the summit; at the end it is on its way east.
    const std::string log = testsupport::readFile(root + "/Log.txt");
    static const std::regex pos("Test build: aircraft paused=[01] lat=([-0-9.]+) lon=([-0-9.]+) elev=([-0-9.]+)");
    std::smatch over, after;
    ASSERT_TRUE(std::regex_search(log, over, pos)) << log;
    const std::string rest = over.suffix().str();
    ASSERT_TRUE(std::regex_search(rest, after, pos)) << log;
    EXPECT_GT(std::stod(over[3]) * 3.28084, 6000.0) << over[0];
    EXPECT_GT(std::stod(after[2]), kLacreLon) << after[0];
}

}  // namespace file_AutoFlyTerrainScenarioTest
