// The automated flight on the ground among other traffic, run by the xpsim program with the
// test build in developer mode (data/scenarios/autofly-taxi-traffic.scn): from gate A1 at
// Seattle-Tacoma along the lit guide, slowed and then stopped behind a TCAS target waiting
// on taxiway B, on again once it has taxied away; cleared for take-off, held until the
// target standing on 16L is gone, then lined up and climbing away.
#include <gtest/gtest.h>

#include "LoggedPoses.h"
#include "TestSupport.h"

#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace file_AutoFlyTaxiTrafficScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

using testsupport::Pose;

// Metres north (first) and east of b from a.
double north(const Pose& a, const Pose& b) { return (b.lat - a.lat) * 111120.0; }
double east(const Pose& a, const Pose& b) {
    return (b.lon - a.lon) * 111120.0 * std::cos(a.lat * 3.14159265358979 / 180.0);
}
double metres(const Pose& a, const Pose& b) { return std::hypot(north(a, b), east(a, b)); }

}  // namespace

TEST(AutoFlyTaxiTrafficScenario, ItStopsBehindTheLeaderAndTheTakeoffWaitsForTheRunway) {
    const std::string scenario =
        testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/autofly-taxi-traffic.scn");
    const std::string root = testsupport::copySampleSim("aftraffic");
    testsupport::writeFile(root + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\nwelcomeMessage_v3=false\n");
    const std::string scn = testsupport::writeFile(testsupport::makeTempDir("aftraffic-scn"), "s.scn", scenario);
    testsupport::ScopedEnv env("VORLANE_TEST_SWITCHES", "developer");
    const testsupport::ProcessResult run =
        testsupport::runProcess({XPSIM_EXE, "--no-raster", "--sim-root", root, "--plugin", VORLANE_TEST_XPL,
                                 "--scenario", scn, "--fps", "10", "--quiet"});
    const std::string log = testsupport::readFile(root + "/Log.txt");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const std::vector<Pose> p = testsupport::loggedPoses(log);
    ASSERT_EQ(p.size(), 6u) << log;
    // Stopped behind the leader (waiting at 47.44420, -122.30632, the guide running north):
    // standing for 20 s, less than 35 m short of it and on its line.
    const Pose leader{47.44420, -122.30632};
    EXPECT_LT(metres(p[0], p[1]), 0.5);
    EXPECT_GT(north(p[0], leader), 20.0);
    EXPECT_LT(north(p[0], leader), 35.0);
    EXPECT_LT(std::fabs(east(p[0], leader)), 10.0);
    // Cleared for take-off with the target on 16L: standing for 20 s, then climbing away
    // south down the runway past it.
    EXPECT_LT(metres(p[2], p[3]), 0.5);
    EXPECT_LT(p[5].lat, 47.4555) << "rolled past where the runway's traffic stood";
}

}  // namespace file_AutoFlyTaxiTrafficScenarioTest
