// Flights at airports of the sample scenery that the gate-to-gate flights do not use, run by
// the xpsim program with the real plugin as a user flies them (the simulator's default
// aircraft, 60 t): the IFR clearance at Boeing Field, whose calm-wind flow gives its short
// runway 13L to props alone; and Portland to Renton along a route whose only fix, Battle
// Ground, lies far beyond the destination Approach's range: Renton has no instrument
// approach, its apt.dat gives its stands as older ramp starts and its taxiways as painted
// lines alone, which the lights to the stand follow.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kPortland = std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/portland.scn";

struct Flight {
    testsupport::ProcessResult process;
    std::vector<std::pair<double, std::string>> said;  // sim time and what the simulator's voice said
    std::vector<std::pair<double, double>> stops;      // where each follow-lights ended, in order
};

const char* const kAutomaticParking = "";
const char* const kParkingOnTheMap = "[Runway & SID/STAR Selection]\nmanualParkingSelection=true\n";

// Flies the scenario in a copy of the sample sim (`root` when given: one already prepared),
// with `settings` added to the plugin's.
Flight fly(const std::string& tag, const std::string& scenario, const std::string& settings = kAutomaticParking,
           std::string root = "") {
    if (root.empty()) root = testsupport::copySampleSim(tag);
    const std::string work = testsupport::makeTempDir(tag + "-work");
    testsupport::writeFile(root + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n" + settings);
    const std::string file = testsupport::writeFile(work, tag + ".scn", scenario);
    Flight f;
    f.process = testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster",
                                         "--sim-root", root, "--plugin", VORLANE_XPL, "--scenario", file, "--fps", "10",
                                         "--verbose"});
    static const std::regex speech("^\\[speech +([0-9.]+)\\] (.*)$");
    static const std::regex stopped(
        "follow-lights: stopped where the row of lights ends after [0-9.]+ m in [0-9.]+ s "
        "at (-?[0-9.]+) (-?[0-9.]+)");
    std::istringstream in(f.process.output);
    std::smatch m;
    for (std::string l; std::getline(in, l);) {
        if (std::regex_match(l, m, speech))
            f.said.emplace_back(std::stod(m[1]), m[2]);
        else if (std::regex_search(l, m, stopped))
            f.stops.emplace_back(std::stod(m[1]), std::stod(m[2]));
    }
    return f;
}

double metresBetween(double lat1, double lon1, double lat2, double lon2) {
    const double north = (lat1 - lat2) * 111195.0;
    const double east = (lon1 - lon2) * 111195.0 * std::cos(lat2 * 3.14159265358979 / 180.0);
    return std::hypot(north, east);
}

// No call had to be repeated or reminded, no readback was left for a time-out to catch.
void expectNoReminder(const Flight& f) {
    static const std::regex reminder(
        "please confirm|acknowledge my last|how do you read|read back my last|acknowledge receipt|confirm my last|"
        "did you copy|still with me|check your altitude|feet (below|above) your clearance altitude|say again");
    for (const auto& s : f.said) EXPECT_FALSE(std::regex_search(s.second, reminder)) << s.second;
}

std::string joined(const Flight& f) {
    std::string out;
    for (const auto& s : f.said) out += std::to_string(static_cast<int>(s.first)) + " " + s.second + "\n";
    return out;
}

// The index of the first transmission from `from` on that matches; -1 when none.
int find(const Flight& f, const std::string& pattern, int from = 0) {
    const std::regex re(pattern);
    for (int i = std::max(from, 0); i < static_cast<int>(f.said.size()); ++i)
        if (std::regex_search(f.said[static_cast<size_t>(i)].second, re)) return i;
    return -1;
}

// portland.scn up to the autopilot on the route, filed to `destination` along `route`, with
// automatic runway and parking selection; then `steps`. Empty when portland.scn no longer
// has the lines this changes.
std::string fromPortland(const std::string& destination, const std::string& route, const std::string& steps) {
    std::string scn = testsupport::readFile(kPortland);
    const auto swap = [&scn](const std::string& from, const std::string& to) {
        const size_t at = scn.find(from);
        if (at == std::string::npos) return false;
        scn.replace(at, from.size(), to);
        return true;
    };
    const std::string end = "follow-levels on\n";
    const size_t cut = scn.find(end);
    if (cut == std::string::npos || !swap("type KSEA\n", "type " + destination + "\n") ||
        !swap("type \"BTG OLM\"", "type \"" + route + "\"") ||
        !swap("expect text \"[Ss]eattle.*squawk\"", "expect text \"squawk\""))
        return "";
    return scn.substr(0, scn.find(end) + end.size()) + steps;
}

}  // namespace

// At Boeing Field in calm wind the flow lists 13L (1,131 m, props and helicopters) before 13R
// (3,049 m, everything): an airliner is cleared for 13R.
TEST(OtherAirportsScenario, AnAirlinerIsClearedForTheRunwayTheFlowGivesJets) {
    const std::string scenario = R"scn(place 47.53579295 -122.30973690 240.13
set sim/flightmodel/engine/ENGN_running 0,0
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 132400
set sim/aircraft/view/acf_tailnum 78,55,51,56,86,76
expect log found 'KBFI' within 1
seconds 3
click-text "^File flight plan$" within 10
frames 2
click-text "^KBFI$"
key TAB
key ctrl+a
type KPDX
key TAB
key TAB
key TAB
key ctrl+a
type 160
key TAB
key ctrl+a
type DAL
key TAB
key ctrl+a
type 1234
click 960 570
key ctrl+a
type "OLM BTG"
click-text "^Insert Flightplan$"
click-text "^Confirm$" within 600
expect text "squawk" within 30
)scn";
    const Flight f = fly("bfi-departure", scenario);
    ASSERT_EQ(f.process.exitCode, 0) << f.process.output;
    const int clearance = find(f, "cleared to PORTLAND INTL");
    ASSERT_GE(clearance, 0) << joined(f);
    EXPECT_TRUE(
        std::regex_search(f.said[static_cast<size_t>(clearance)].second, std::regex("[Rr]unway one tree right")))
        << joined(f);
}

// Portland to Renton by Battle Ground, the route's only fix, 100 nm from Renton; the autopilot
// flies the FMS with every level ATC gives dialled, to the landing on 34 and the ground call.
// Approach takes the flight within its range (Center neither keeps it nor clears its
// approach), the visual approach comes with a descent from the cruise level, and ground, at
// an airport whose stands are older ramp starts alone, names the one picked on the map.
// Renton has no taxi route network, only painted lines: off 34 onto the west parallel
// taxiway, one straight painted line 1.46 km long, the lights start where the aircraft
// stands on it, lead round the south end of the runway (a stop at its bar until ground
// clears the crossing) and on to SE GA Ramp, where the aircraft following them stops.
TEST(OtherAirportsScenario, PortlandToRentonByAFarRouteFixToAVisualApproachAndAStand) {
    const std::string scenario = fromPortland("KRNT", "BTG", R"scn(fly-fms 400 until "^Don't use STAR$" within 3600
click-text "^Confirm$"
fly-fms 300 until "[Aa]pproach on 125\.900" within 3600
seconds 10
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 125900
click-text "^Approach initial call$" within 30
fly-fms 200 until "[Tt]ower on 124\.700" within 3600
seconds 10
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 124700
click-text "^Tower initial call$" within 30
fly-fms 160 until "cleared to land" within 1200
land 47.48800000 -122.21500000 354.2
expect text "121\.600" within 60
taxi-to 47.49600 -122.21740 15
seconds 5
answer-readbacks off
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121600
expect text "Click a parking spot to select" within 30
point-beside-text -8 3 "^SE GA Ramp$"
frames 3
click-beside-text -8 3 "^SE GA Ramp$"
expect text "^Selected: SE GA Ramp" within 30
click-text "^Confirm$"
click-text "^Ground initial call$" within 30
expect speech "Renton Muni Ground, .*vacated, request taxi" within 120
expect speech "^Delta one two tree four , .*(taxi|parking)" within 120
click-text "^Readback$" within 60
seconds 5
follow-lights 15 within 600
click-text "^Request (cross runway|runway entry) (16|34)$" within 30
click-text "^Readback$" within 60
seconds 5
follow-lights 15 within 600
seconds 120
)scn");
    ASSERT_FALSE(scenario.empty()) << "portland.scn no longer files its flight as this expects";
    const Flight f = fly("renton", scenario, kParkingOnTheMap);
    ASSERT_EQ(f.process.exitCode, 0) << f.process.output << "\n" << joined(f);

    const int handoff = find(f, "^Delta one two tree four , .*approach on one two five decimal niner");
    const int cleared = find(f, "^Delta one two tree four , .*[Cc]leared visual runway tree four +approach");
    ASSERT_GE(handoff, 0) << joined(f);
    ASSERT_GT(cleared, handoff) << joined(f);
    EXPECT_GE(find(f, "^Renton Muni [Aa]pproach, .*Delta one two tree four", handoff), 0) << joined(f);
    EXPECT_NE(f.said[static_cast<size_t>(cleared)].second.find("descend to 3000 feet"), std::string::npos) << joined(f);

    const int call = find(f, "Renton Muni Ground, .*runway tree four +vacated, request taxi to se ga ramp");
    ASSERT_GE(call, 0) << joined(f);
    EXPECT_EQ(f.said[static_cast<size_t>(call)].second.find("center"), std::string::npos) << joined(f);
    EXPECT_GE(find(f, "^Delta one two tree four , .*(taxi|parking).*se ga ramp", call + 1), 0) << joined(f);
    EXPECT_EQ(find(f, "parking of your choice|taxi to parking *$|make your way to parking *$", call), -1) << joined(f);
    expectNoReminder(f);

    // Along the lights from the taxiway to the bar of 34 at its south end, then across to
    // the stand.
    ASSERT_EQ(f.stops.size(), 2u) << f.process.output;
    EXPECT_GT(metresBetween(47.49600, -122.21740, f.stops[0].first, f.stops[0].second), 1000.0)
        << "the lights from the taxiway were followed";
    EXPECT_LT(metresBetween(f.stops[1].first, f.stops[1].second, 47.48558329, -122.21036850), 15.0)
        << "stopped at " << f.stops[1].first << ", " << f.stops[1].second;
}

// Portland to Renton by Hoquiam at flight level 160: Center steps the climb up on the way
// (in the second sector the flight is handed to) while the autopilot flies the FMS with each
// level ATC gives dialled, climbing as X-Plane's VNAV does. An aircraft climbing that way is
// never told to check its altitude; the flight reaches the destination's Approach.
TEST(OtherAirportsScenario, PortlandToRentonByHoquiamClimbsOnTheAutopilotWithoutAnAltitudeReminder) {
    const std::string scenario = fromPortland("KRNT", "HQM", R"scn(fly-fms 400 until "^Don't use STAR$" within 3600
click-text "^Confirm$"
fly-fms 400 until "Seattle Center.* on 125\.100" within 3600
seconds 15
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 125100
click-text "^Seattle Center initial call$" within 30
fly-fms 300 until "[Aa]pproach on 125\.900" within 3600
seconds 10
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 125900
click-text "^Approach initial call$" within 30
seconds 30
)scn");
    ASSERT_FALSE(scenario.empty()) << "portland.scn no longer files its flight as this expects";
    const Flight f = fly("hoquiam", scenario);
    ASSERT_EQ(f.process.exitCode, 0) << f.process.output << "\n" << joined(f);

    const int toCruise = find(f, "^Delta one two tree four , .*climb.* to flight level one six zero");
    ASSERT_GE(toCruise, 0) << joined(f);
    EXPECT_GT(find(f, "^Renton Muni [Aa]pproach, .*Delta one two tree four", toCruise), toCruise) << joined(f);
    EXPECT_EQ(find(f, "check your altitude|feet (below|above) your clearance altitude"), -1) << joined(f);
}
