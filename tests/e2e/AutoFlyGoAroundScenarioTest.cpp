// The automated flight's go-around, with the test build in developer mode on the sample
// scenery and the airports' own ground: the demo's departure filed "SUMMA HELNS KRATR" and
// flown by the user on the simulator's FMS to Portland, the ILS and the tower's landing
// clearance for 28L taken on a leg beside the runway, then AutoFly engaged abeam its far
// half, too far along to land. AutoFly goes around by itself, the tower hears it, the flight
// is cleared again and AutoFly lands on the second approach and vacates the runway; ground
// answers the call. Portland has no taxiways or parkings in the sample scenery (nor in the
// world's data): ground names none and AutoFly has no taxi route to follow.
// autofly-ksea-kbfi-goaround.scn (AutoFlyWholeFlightScenarioTest) flies a go-around on to the
// parking at Boeing Field.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <string>

namespace file_AutoFlyGoAroundScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// Half a nautical mile left of 28L's centre line (the side away from 28R), 4 nm before its
// threshold and then 1.3 nm past it: a leg parallel to the runway, flown by the user.
constexpr const char* kBesideFinal = "fly-to 45.540809 -122.506439 1500 170 within 600\n";
constexpr const char* kAbeam = "fly-to 45.583772 -122.616756 1000 150 within 300\n";
std::string goAroundScenario() {
    std::string demo = testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/demo.scn");
    const std::string route = "type \"SUMMA HELNS BTG\"";
    const size_t at = demo.find(route);
    const size_t place = demo.find("\nplace ");
    if (at == std::string::npos || place == std::string::npos) return "";
    demo.replace(at, route.size(), "type \"SUMMA HELNS KRATR\"");
    demo.insert(demo.find('\n', place + 1) + 1, "terrain airports\n");
    std::string out;
    for (size_t b = 0; b < demo.size();) {
        size_t e = demo.find('\n', b);
        if (e == std::string::npos) e = demo.size();
        const std::string l = demo.substr(b, e - b);
        if (l.rfind("screenshot ", 0) != 0 && l.rfind("top-view ", 0) != 0) out += l + "\n";
        b = e + 1;
    }
    return out + std::string(R"scn(
set sim/weather/aircraft/wind_now_direction_degt 270
set sim/cockpit2/gauges/indicators/wind_speed_kts 12
answer-readbacks on
fly-fms 300 until "124\.200"
seconds 20
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 124200
click-text "^Seattle Center initial call$" within 30
expect text "Seattle Center: $" within 30
seconds 30
fly-fms 300 until "approach (on )?118\.100"
seconds 20
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 118100
click-text "^Approach initial call$" within 30
expect text "PORTLAND INTL Approach: $" within 40
seconds 30
fly-fms 250 until "Contact tower on 118\.700"
seconds 20
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 118700
click-text "^Tower initial call$" within 30
expect text "^Delta 1234, .*continue" within 40
)scn") + kBesideFinal +
           kAbeam + R"scn(
expect text "cleared to land" within 120
seconds 5
)scn" +
           R"scn(command Vorlane/autofly_toggle
expect file Vorlane.autopilot.log "MISSED_APPROACH_AUTO" within 60
expect text "Delta 1234,? (going around|missed approach)" within 30
expect text "^Delta 1234, go around" within 60
expect file Vorlane.autopilot.log "MISSED_REARM" within 1800
expect file Vorlane.autopilot.log "EVENT=TOUCHDOWN\] \[agent=USER\] rwy=" within 1200
expect log "Transition: [A-Z_]+ -> LANDED" within 300
expect file Vorlane.autopilot.log "EVENT=RUNWAY_VACATED\] \[agent=USER\] rwy=" within 600
expect file Vorlane.autopilot.log "ctrl=GROUND action=TAXI_TO_PARKING" within 120
seconds 5
)scn";
}

// The word after `key` on its first line from `from`; empty when there is none.
std::string field(const std::string& text, const std::string& key, size_t from) {
    const size_t at = text.find(key, from);
    if (at == std::string::npos) return "";
    const size_t start = at + key.size();
    return text.substr(start, text.find_first_of(" \n", start) - start);
}

}  // namespace

TEST(AutoFlyGoAroundScenario, EngagedAbeamTheRunwayAutoFlyGoesAroundAndLandsOnTheSecondApproach) {
    const std::string scenario = goAroundScenario();
    ASSERT_FALSE(scenario.empty()) << "the demo no longer places the aircraft or types its route";
    const std::string root = testsupport::copySampleSim("afgoaround");
    testsupport::writeFile(root + "/Resources/plugins/Vorlane", "settings.ini", "[General]\npluginAutostart=true\n");
    const std::string scn = testsupport::writeFile(testsupport::makeTempDir("afgoaround-scn"), "s.scn", scenario);
    testsupport::ScopedEnv env("VORLANE_TEST_SWITCHES", "developer");
    const testsupport::ProcessResult run =
        testsupport::runProcess({XPSIM_EXE, "--no-raster", "--sim-root", root, "--plugin", VORLANE_TEST_XPL,
                                 "--scenario", scn, "--fps", "15", "--quiet"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string af = testsupport::readFile(root + "/Vorlane.autopilot.log");
    const std::string log = testsupport::readFile(root + "/Log.txt");

    // One go-around, then the monitor armed again by the new clearance, then one touchdown
    // on the runway the tower cleared.
    const size_t around = af.find("MISSED_APPROACH_AUTO");
    ASSERT_NE(around, std::string::npos);
    EXPECT_EQ(af.find("[PAST_RUNWAY] rwy=28L", around),
              around + std::string("MISSED_APPROACH_AUTO] [agent=USER] ").size())
        << af.substr(around, 200);
    EXPECT_EQ(af.find("MISSED_APPROACH_AUTO", around + 1), std::string::npos) << "gone around once";
    const size_t rearm = af.find("MISSED_REARM", around);
    ASSERT_NE(rearm, std::string::npos);
    const std::string touchdownLine = "EVENT=TOUCHDOWN] [agent=USER] rwy=";
    const size_t down = af.find(touchdownLine);
    ASSERT_NE(down, std::string::npos);
    EXPECT_LT(rearm, down);
    const size_t nameAt = down + touchdownLine.size();
    EXPECT_EQ(af.substr(nameAt, af.find(' ', nameAt) - nameAt), "28L");
    EXPECT_NE(af.find("captured=1 src=", down), std::string::npos);
    // Off the runway it landed on, after the one go-around.
    EXPECT_EQ(field(af, "[EVENT=RUNWAY_VACATED] [agent=USER] rwy=", down), "28L");

    // (The scenario saw the pilot's go-around call and the tower's answer.) The plugin saw the
    // landing, on the cleared runway.
    EXPECT_NE(log.find("-> LANDED"), std::string::npos);
    EXPECT_EQ(log.find("LandingRunway ----: landed on"), std::string::npos) << "no other runway than the cleared one";
}

}  // namespace file_AutoFlyGoAroundScenarioTest
