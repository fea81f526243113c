// The automated flight from the gate to off the arrival runway (data/scenarios/autofly-portland.scn),
// with the test build in developer mode on the sample scenery and the airports' own ground:
// the demo's departure from Seattle-Tacoma gate A1 to Portland, AutoFly engaged after the
// taxi clearance, the user answering ATC only. AutoFly taxis, takes off, flies the route and
// the arrival, lands straight in on the runway the tower cleared, the plugin's landing
// detection agrees, and the aircraft ends beside the runway, which the plugin sees vacated.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <cmath>
#include <regex>
#include <string>

namespace file_AutoFlyPortlandScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// Portland's 28R from its threshold to the far end (10L), and its half width, on the
// sample scenery.
constexpr double k28RLat = 45.58415000, k28RLon = -122.56828900;
constexpr double k10LLat = 45.59480000, k10LLon = -122.59560800;
constexpr double kHalfWidthM = 45.72 / 2.0;

// The distance (m) of a point from the runway's centre line between its two ends.
double offRunwayCentreLineM(double lat, double lon) {
    const double cosLat = std::cos(k28RLat * 3.14159265358979323846 / 180.0);
    const double ex = (k10LLon - k28RLon) * cosLat * 111120.0, ey = (k10LLat - k28RLat) * 111120.0;
    const double px = (lon - k28RLon) * cosLat * 111120.0, py = (lat - k28RLat) * 111120.0;
    double t = (px * ex + py * ey) / (ex * ex + ey * ey);
    t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
    return std::hypot(px - t * ex, py - t * ey);
}

}  // namespace

TEST(AutoFlyPortlandScenario, AutoFlyLandsOnTheClearedRunwayAndLeavesIt) {
    const std::string scenario =
        testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/autofly-portland.scn") +
        "command Vorlane/test/log_aircraft\n";
    const std::string root = testsupport::copySampleSim("afportland");
    testsupport::writeFile(root + "/Resources/plugins/Vorlane", "settings.ini", "[General]\npluginAutostart=true\n");
    const std::string scn = testsupport::writeFile(testsupport::makeTempDir("afportland-scn"), "s.scn", scenario);
    testsupport::ScopedEnv env("VORLANE_TEST_SWITCHES", "developer");
    const testsupport::ProcessResult run =
        testsupport::runProcess({XPSIM_EXE, "--no-raster", "--sim-root", root, "--plugin", VORLANE_TEST_XPL,
                                 "--scenario", scn, "--fps", "10", "--quiet"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string af = testsupport::readFile(root + "/Vorlane.autopilot.log");
    const std::string log = testsupport::readFile(root + "/Log.txt");

    // One straight-in landing: the runway locked, touched down once, rolled out, turned off.
    // (The logs run to megabytes: plain searches, a pattern only on one line.)
    EXPECT_EQ(af.find("MISSED_APPROACH_AUTO"), std::string::npos) << "no go-around";
    const std::string touchdownLine = "EVENT=TOUCHDOWN] [agent=USER] rwy=";
    const size_t at = af.find(touchdownLine);
    ASSERT_NE(at, std::string::npos) << af.substr(af.size() > 20000 ? af.size() - 20000 : 0);
    const size_t nameAt = at + touchdownLine.size();
    const std::string runway = af.substr(nameAt, af.find(' ', nameAt) - nameAt);
    EXPECT_NE(af.find("captured=1 src=", at), std::string::npos);
    EXPECT_EQ(af.find(touchdownLine, at + 1), std::string::npos) << "taken once";
    const size_t lock = af.find("EVENT=RUNWAY_LOCK]");
    const size_t rollout = af.find("EVENT=LANDING_ROLLOUT]");
    const size_t vacate = af.find("LANDING_VACATE_", at);
    ASSERT_NE(lock, std::string::npos);
    ASSERT_NE(rollout, std::string::npos);
    ASSERT_NE(vacate, std::string::npos);
    EXPECT_LT(lock, at);
    EXPECT_LT(at, rollout);
    EXPECT_LT(rollout, vacate);

    // The plugin's own watch: landed, on the cleared runway, and vacated it.
    EXPECT_NE(log.find("-> LANDED"), std::string::npos);
    EXPECT_EQ(log.find("LandingRunway ----: landed on"), std::string::npos) << "no other runway than the cleared one";
    EXPECT_NE(log.find("runway " + runway + " vacated"), std::string::npos);

    // At the end the aircraft stands clear of the runway.
    EXPECT_EQ(runway, "28R") << "calm wind: the ILS runway the arrival flies";
    const size_t report = log.rfind("Test build: aircraft paused=");
    ASSERT_NE(report, std::string::npos);
    const std::string line = log.substr(report, log.find('\n', report) - report);
    static const std::regex pos("lat=([-0-9.]+) lon=([-0-9.]+)");
    std::smatch end;
    ASSERT_TRUE(std::regex_search(line, end, pos)) << line;
    EXPECT_GT(offRunwayCentreLineM(std::stod(end[1]), std::stod(end[2])), kHalfWidthM) << line;
}

}  // namespace file_AutoFlyPortlandScenarioTest
