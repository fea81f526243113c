// The automated flight on the ground, run by the xpsim program with the test build in developer
// mode: from gate A1 at Seattle-Tacoma along the lit guide to the holding point, handed to
// tower, lined up after the take-off clearance and climbing away (data/scenarios/autofly-taxi.scn);
// the same to 16R across 16L and 16C, holding at each bar until cleared; the developer's taxi
// skip facing an uncleared crossing; and a start on the runway at Bratislava (LZIB).
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace file_AutoFlyTaxiScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kScenario = std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/autofly-taxi.scn";

struct TaxiRun {
    std::string root;
    testsupport::ProcessResult process;
    std::string log, autopilot;
};

// Runs the scenario text in a copy of the sample sim (`root` when given) with the test build
// in developer mode.
TaxiRun fly(const std::string& tag, const std::string& scenario, std::string root = "") {
    TaxiRun r;
    r.root = root.empty() ? testsupport::copySampleSim(tag) : root;
    testsupport::writeFile(r.root + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\nwelcomeMessage_v3=false\n");
    const std::string scn = testsupport::writeFile(testsupport::makeTempDir(tag + "-scn"), "s.scn", scenario);
    testsupport::ScopedEnv env("VORLANE_TEST_SWITCHES", "developer");
    r.process = testsupport::runProcess({XPSIM_EXE, "--no-raster", "--sim-root", r.root, "--plugin", VORLANE_TEST_XPL,
                                         "--scenario", scn, "--fps", "10", "--quiet"});
    r.log = testsupport::readFile(r.root + "/Log.txt");
    r.autopilot = testsupport::readFile(r.root + "/Vorlane.autopilot.log");
    return r;
}

struct Pose {
    double lat, lon, elev, psi;
};

// The aircraft as each "log_aircraft" test command reported it, in order.
std::vector<Pose> poses(const std::string& log) {
    static const std::regex line(
        "Test build: aircraft paused=[01] lat=([-0-9.]+) lon=([-0-9.]+) elev=([-0-9.]+) psi=([-0-9.]+)");
    std::vector<Pose> out;
    for (std::sregex_iterator i(log.begin(), log.end(), line), end; i != end; ++i)
        out.push_back({std::stod((*i)[1]), std::stod((*i)[2]), std::stod((*i)[3]), std::stod((*i)[4])});
    return out;
}

double metres(const Pose& a, const Pose& b) {
    const double n = (b.lat - a.lat) * 111120.0;
    const double e = (b.lon - a.lon) * 111120.0 * std::cos(a.lat * 3.14159265358979 / 180.0);
    return std::hypot(n, e);
}

double bearing(const Pose& a, const Pose& b) {
    const double n = b.lat - a.lat, e = (b.lon - a.lon) * std::cos(a.lat * 3.14159265358979 / 180.0);
    const double d = std::atan2(e, n) * 180.0 / 3.14159265358979;
    return d < 0.0 ? d + 360.0 : d;
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The plan to Portland with 16R chosen in the Departure Runway dialog, the clearance, the
// start-up and the taxi clearance to hold short of 16L, as a user clicks them.
const char* const kTo16R = R"scn(place 47.44221033 -122.30213657 45.4
set sim/flightmodel/engine/ENGN_running 0,0
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 128000
set sim/aircraft/view/acf_tailnum 78,55,51,56,86,76
expect log found 'KSEA' within 1
seconds 3
click-text "^File flight plan$" within 10
frames 2
click-text "^KSEA$"
key TAB
key ctrl+a
type KPDX
key TAB
key TAB
key TAB
key ctrl+a
type 120
key TAB
key ctrl+a
type DAL
key TAB
key ctrl+a
type 1234
click-beside-text 50 -25 "^Flight Plan Waypoints$"
key ctrl+a
type "SEA BTG"
click-text "^Insert Flightplan$"
click-text "^Runway 16R$" within 600
seconds 2
click-text "^Confirm$" within 600
expect text "Seattle Tacoma Intl Delivery: $" within 30
click-text "^Readback$" within 60
expect text "[Rr]eadback.*correct.*121\.700" within 60
seconds 2
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121700
click-text "^Request engine startup and pushback$" within 30
expect text "approved" within 30
click-text "^Readback$" within 60
seconds 5
set sim/flightmodel/engine/ENGN_running 1,1
seconds 3
click-text "^Request taxi$" within 30
expect text "hold short runway" within 30
click-text "^Readback$" within 60
seconds 3
)scn";

}  // namespace

// From the gate to the climb-out with AutoFly engaged after the taxi clearance; the scenario
// itself never moves the aircraft.
TEST(AutoFlyTaxiScenario, FromTheGateAlongTheGuideToTheClimbOut) {
    const std::string scenario = testsupport::readFile(kScenario);
    ASSERT_FALSE(scenario.empty());
    for (const char* verb : {"\nfollow-lights", "\ntaxi-to", "\nfly-to", "\nspeed", "\nland"})
        ASSERT_EQ(scenario.find(verb), std::string::npos) << "the scenario moves the aircraft itself: " << verb;
    const TaxiRun r = fly("aftaxi", scenario);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output << r.autopilot.substr(0, 20000);
    EXPECT_GT(count(r.autopilot, "EVENT=TAXI_ADVANCE]"), 3);
    EXPECT_EQ(count(r.autopilot, "TAXI_SHARED_TARGET_MISSING"), 0) << r.autopilot.substr(0, 20000);
    EXPECT_EQ(count(r.autopilot,
                    "A(line-up)\xE2\x86\x92"
                    "B(rolling)"),
              1);
    EXPECT_EQ(r.log.find("TELEPORT detected"), std::string::npos);

    EXPECT_GT(count(r.autopilot, "TAKEOFF_TRACE] [agent=USER] phase=B"), 10);

    // From the roll on 16L to the climb-out: more than 100 ft higher, straight down the
    // runway heading (180 degrees true).
    const std::vector<Pose> p = poses(r.log);
    ASSERT_EQ(p.size(), 2u) << r.log.substr(0, 4000);
    EXPECT_GT(p[1].elev - p[0].elev, 100.0 / 3.28084) << "climbing away";
    EXPECT_GT(metres(p[0], p[1]), 800.0);
    EXPECT_NEAR(bearing(p[0], p[1]), 180.0, 3.0);
}

// Taxiing to 16R across 16L and 16C, AutoFly slows down as it nears each bar, as a pilot does,
// holds there until the crossing is cleared, then crosses. (It came to each bar at taxi speed,
// 12 kt, and stopped dead on it: the bar is marked reached only a few metres before it.)
TEST(AutoFlyTaxiScenario, To16RItHoldsAtEachBarAndCrossesOnceCleared) {
    std::string scenario = kTo16R;
    // AutoFly's robot user asks for each crossing at the bar (within 5 m of it, the last metres
    // still rolled), reads the clearance back and reports the runway vacated; the aircraft is
    // looked at from 4 s after the request until the clearance can have come.
    scenario += R"scn(command Vorlane/autofly_toggle
expect file Vorlane.autopilot.log "directAction=RequestCross rwy=16L" within 600
seconds 4
command Vorlane/test/log_aircraft
seconds 5
command Vorlane/test/log_aircraft
expect file Vorlane.autopilot.log "directAction=ReportVacated rwy=16L" within 300
seconds 3
expect file Vorlane.autopilot.log "directAction=RequestCross rwy=16C" within 600
seconds 4
command Vorlane/test/log_aircraft
seconds 5
command Vorlane/test/log_aircraft
expect file Vorlane.autopilot.log "directAction=ReportVacated rwy=16C" within 300
seconds 3
expect log "isOnHoldingPoint 0→1" within 600
expect log "PIPELINE dispatch msg=[0-9]+ src=HandOverTower" within 60
)scn";
    const TaxiRun r = fly("aftaxi16r", scenario);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output << r.autopilot.substr(0, 20000);
    const std::vector<Pose> p = poses(r.log);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_LT(metres(p[0], p[1]), 1.0) << "held at the 16L bar";
    EXPECT_LT(metres(p[2], p[3]), 1.0) << "held at the 16C bar";
    EXPECT_GT(metres(p[1], p[2]), 100.0) << "across 16L";
    EXPECT_EQ(count(r.autopilot, "TAXI_SHARED_TARGET_MISSING"), 0);
    for (const char* runway : {"16L", "16C"}) {
        const std::vector<int> speeds = testsupport::speedsNearTheBar(r.autopilot, runway, 10);
        ASSERT_FALSE(speeds.empty()) << runway;
        EXPECT_LE(*std::max_element(speeds.begin(), speeds.end()), 3) << "kt within 10 m of the bar of " << runway;
    }
}

// AutoFly off: repeated skips after the taxi clearance to 16R walk the guide and stop on the
// hold point of the uncleared 16L crossing; the next press is refused.
TEST(AutoFlyTaxiScenario, SkipsStopAtTheUnclearedCrossingAndTheNextIsRefused) {
    std::string scenario = kTo16R;
    for (int i = 0; i < 14; ++i) scenario += "command Vorlane/autofly_skip\nseconds 2\n";
    scenario +=
        "command Vorlane/test/log_aircraft\n"
        "command Vorlane/autofly_skip\n"
        "expect text \"^TAXI SKIP: no active safe taxi segment\" within 1\n"
        "seconds 2\n"
        "command Vorlane/test/log_aircraft\n";
    const TaxiRun r = fly("afskip16r", scenario);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output << r.autopilot.substr(0, 20000);
    // The last skip that moved ended on its cap: the crossing's guide point.
    static const std::regex skip(
        "TAXI_SKIP_AHEAD\\] \\[agent=USER\\] source=USER idx [0-9]+\xE2\x86\x92([0-9]+)/([0-9]+) "
        "advance=[0-9.]+nm cap=([0-9]+)");
    std::smatch m, last;
    for (auto it = r.autopilot.cbegin(); std::regex_search(it, r.autopilot.cend(), m, skip); it = m.suffix().first)
        last = m;
    ASSERT_FALSE(last.empty()) << r.autopilot;
    EXPECT_EQ(last[1], last[3]) << "stopped on the crossing's point";
    EXPECT_LT(std::stoi(last[3]), std::stoi(last[2])) << "short of the guide's end";
    const std::vector<Pose> p = poses(r.log);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_LT(metres(p[0], p[1]), 1.0) << "the refused press moved nothing";
    EXPECT_EQ(r.log.find("TELEPORT detected"), std::string::npos);
}

// Engaged on runway 31 at Bratislava (LZIB, from the committed excerpt of the world's
// apt.dat) with a filed VFR plan to Altlichtenwarth: the taxi is skipped, the aircraft waits
// on the runway while AutoFly's robot user gets the clearance and, once cleared for take-off,
// rolls.
TEST(AutoFlyTaxiScenario, EngagedOnTheRunwayAtBratislavaItWaitsForTheTakeoffClearance) {
    const std::string root = testsupport::copySampleSim("aflzib");
    const std::string fixtures = std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/apt/";
    testsupport::writeFile(root + "/Custom Scenery/LZIB Pack/Earth nav data", "apt.dat",
                           testsupport::readFile(fixtures + "LZIB.dat"));
    testsupport::writeFile(root + "/Custom Scenery/LOAR Pack/Earth nav data", "apt.dat",
                           testsupport::readFile(fixtures + "LOAR.dat"));
    // 600 m down 31 on its centreline (beyond the holding point round its threshold), heading
    // down the runway, the wind along it.
    const TaxiRun r = fly("aflzib", R"scn(place 48.16103038 17.22674287 314 133
set sim/weather/aircraft/wind_now_direction_degt 314
set sim/weather/wind_direction_degt 314
set sim/cockpit2/gauges/indicators/wind_speed_kts 12
set sim/flightmodel/engine/ENGN_running 1,1
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 118300
set sim/aircraft/view/acf_tailnum 78,55,51,56,86,76
expect log found 'LZIB' within 1
seconds 3
click-text "^File flight plan$" within 10
frames 2
click-text "^LZIB$"
key TAB
type LOAR
key TAB
key TAB
key TAB
key END
key BACK
type 25
click-text "^VFR$"
click-text "^Manual runway selection$"
click-text "^Insert Flightplan$"
# The filing reads the navigation data's fixes on a worker first, in wall-clock time: waited
# for at the simulator's own pace, so that AutoFly is engaged once the plan is filed.
pace 1
expect log "Flight Plan filed: \(LZIB\)" within 60
pace 0
seconds 3
command Vorlane/autofly_toggle
expect file Vorlane.autopilot.log "RUNWAY_START_HOLD\] \[agent=USER\] AutoFly engaged from runway 31: taxi skipped, waiting for tower takeoff clearance" within 5
seconds 3
command Vorlane/test/log_aircraft
expect text "[Rr]eadback.*correct" within 120
command Vorlane/test/log_aircraft
expect text "cleared for takeoff" within 120
expect file Vorlane.autopilot.log "LINEUP_PHASE\] \[agent=USER\] A\(line-up\)→B\(rolling\)" within 120
)scn",
                          root);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output << r.autopilot.substr(0, 20000);
    EXPECT_EQ(count(r.autopilot, "RUNWAY_START_HOLD"), 1);
    const std::vector<Pose> p = poses(r.log);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_LT(metres(p[0], p[1]), 1.0) << "waiting on the runway";
}

}  // namespace file_AutoFlyTaxiScenarioTest
