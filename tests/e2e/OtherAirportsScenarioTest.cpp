// Flights at airports of the sample scenery that the gate-to-gate flights do not use, run by
// the xpsim program with the real plugin as a user flies them (the simulator's default
// aircraft, 60 t): the IFR clearance at Boeing Field, whose calm-wind flow gives its short
// runway 13L to props alone, and a light aircraft's taxi there to 13L along 13R; and Portland
// to Renton along a route whose only fix, Battle Ground, lies far beyond the destination
// Approach's range: Renton has no instrument approach, its apt.dat gives its stands as older
// ramp starts and its taxiways as painted lines alone, which the lights to the stand follow,
// across the runway landed on. Then two VFR hops between airports cut from the world's
// apt.dat at test time, one in the US and one in Ukraine, each from the departure's holding
// point to a stand picked on the map, reached along the lights.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace file_OtherAirportsScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kPortland = std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/portland.scn";

struct Flight {
    testsupport::ProcessResult process;
    std::vector<std::pair<double, std::string>> said;  // sim time and what the simulator's voice said
    std::vector<std::pair<double, double>> stops;      // where each follow-lights ended, in order
    std::vector<double> stopHeadings;                  // and the aircraft's heading there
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
        "at (-?[0-9.]+) (-?[0-9.]+) heading (-?[0-9.]+)");
    std::istringstream in(f.process.output);
    std::smatch m;
    for (std::string l; std::getline(in, l);) {
        if (std::regex_match(l, m, speech))
            f.said.emplace_back(std::stod(m[1]), m[2]);
        else if (std::regex_search(l, m, stopped)) {
            f.stops.emplace_back(std::stod(m[1]), std::stod(m[2]));
            f.stopHeadings.push_back(std::stod(m[3]));
        }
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

// A sample sim with the airports `idents` cut from the world's apt.dat (as X-Plane reads a
// scenery pack's), for a short VFR hop between them; empty when the world's data is missing.
std::string simWithWorldAirports(const std::string& tag, const std::vector<std::string>& idents) {
    const std::string packed = std::string(VORLANE_SOURCE_DIR) + "/../shared/data/xplane-format/apt.dat.gz";
    if (!std::ifstream(packed).good()) return "";
    const std::string root = testsupport::copySampleSim(tag);
    const std::string pack = root + "/Custom Scenery/World airports/Earth nav data";
    EXPECT_EQ(testsupport::runProcess({"/bin/mkdir", "-p", pack}).exitCode, 0);
    std::string wanted;
    for (const std::string& id : idents) wanted += (wanted.empty() ? "" : "||") + std::string("$5==\"") + id + "\"";
    const auto cut = testsupport::runProcess({"/bin/sh", "-c",
                                              "{ printf 'I\\n1000 Version\\n\\n'; gzip -dc \"$0\" | LC_ALL=C awk "
                                              "'$1==\"1\"||$1==\"16\"||$1==\"17\"||$1==\"99\"{p=(" +
                                                  wanted + ")} p {print}'; printf '99\\n'; } > \"$1/apt.dat\"",
                                              packed, pack});
    EXPECT_EQ(cut.exitCode, 0) << cut.output;
    return root;
}

// A simulator root that scripts/real-sim-root cuts for `idents` from the world's data; empty
// when the world's data is missing.
std::string realSimRoot(const std::string& tag, const std::vector<std::string>& idents) {
    const std::string world = std::string(VORLANE_SOURCE_DIR) + "/../shared/data/xplane-format/apt.dat.gz";
    if (!std::ifstream(world).good()) return "";
    const std::string root = testsupport::makeTempDir(tag) + "/root";
    std::vector<std::string> argv = {std::string(VORLANE_SOURCE_DIR) + "/scripts/real-sim-root"};
    argv.insert(argv.end(), idents.begin(), idents.end());
    argv.insert(argv.end(), {"--out", root});
    const testsupport::ProcessResult built = testsupport::runProcess(argv);
    EXPECT_EQ(built.exitCode, 0) << built.output;
    return built.exitCode == 0 ? root : "";
}

// The settings of a VFR hop: no SID or STAR, the parking picked on the map.
const char* const kHop = "[Runway & SID/STAR Selection]\nskipSIDSTAR=true\nmanualParkingSelection=true\n";

// A VFR hop's filing and clearance, the aircraft placed (`place`: the verb's arguments) on
// the departure's taxiway by the holding point, COM1 on `ground` kHz; then `steps`.
std::string hop(const std::string& from, const std::string& to, const std::string& place, const std::string& ground,
                const std::string& steps) {
    return "place " + place +
           "\nset sim/flightmodel/engine/ENGN_running 1,1\n"
           "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 " +
           ground +
           "\nset sim/aircraft/view/acf_tailnum 78,55,51,56,86,76\n"
           "expect log found '" +
           from +
           "' within 1\nseconds 3\n"
           "click-text \"^File flight plan$\" within 10\nframes 2\n"
           "click-text \"^" +
           from + "$\"\nkey TAB\ntype " + to +
           "\nkey TAB\nkey TAB\nkey TAB\nkey END\nkey BACK\ntype 25\n"
           "click-text \"^VFR$\"\nclick-text \"^Manual runway selection$\"\nclick-text \"^Insert Flightplan$\"\n"
           "answer-readbacks on\nclick-text \"^Request VFR Clearance$\" within 600\n"
           "expect speech \"readback correct\" within 90\nseconds 2\n" +
           steps;
}

// The checks of a hop to a stand: LANDED reached, ground asked for the stand and named it,
// no call reminded, and the lights followed from the exit, across one runway once cleared,
// to within 15 m of the stand.
void expectParkedByTheLights(const Flight& f, const std::string& stand, double standLat, double standLon) {
    EXPECT_NE(f.process.output.find("-> LANDED"), std::string::npos) << joined(f);
    const int call = find(f, "Ground, .*vacated, request taxi to " + stand);
    EXPECT_GE(call, 0) << joined(f);
    EXPECT_GE(find(f, "^november seven tree eight victor lima , .*taxi to .*" + stand, call + 1), 0) << joined(f);
    expectNoReminder(f);
    ASSERT_EQ(f.stops.size(), 2u) << f.process.output;
    EXPECT_GT(metresBetween(f.stops[0].first, f.stops[0].second, standLat, standLon), 100.0) << "held at the bar";
    EXPECT_LT(metresBetween(f.stops[1].first, f.stops[1].second, standLat, standLon), 15.0)
        << "stopped at " << f.stops[1].first << ", " << f.stops[1].second;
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

namespace {

// Metres from the centre line of Boeing Field's 13R/31L, to its east side (the side of the
// Galvin ramps and of 13L) when positive.
double eastOf13R(const std::pair<double, double>& at) {
    const double lat13R = 47.54051792, lon13R = -122.31135600, lat31L = 47.51672592, lon31L = -122.29124200;
    const double cosLat = std::cos(lat13R * 3.14159265358979 / 180.0);
    const double runN = (lat31L - lat13R) * 111195.0, runE = (lon31L - lon13R) * 111195.0 * cosLat;
    const double n = (at.first - lat13R) * 111195.0, e = (at.second - lon13R) * 111195.0 * cosLat;
    return (runE * n - runN * e) / std::hypot(runN, runE);
}

// Boeing Field, a light aircraft at the tie-down 'Galvin Ramp 2', east of both parallels: the
// plan filed through the form with 13L picked, the clearance, the start-up, a push-back of
// 30 m that leaves the nose turned west to taxiway A, the taxi clearance to hold short of 13R at A1, and the lights followed to that bar.
// The tie-down lies within 0.1 nm of 13L's end, the radius round it that holds its holding
// point, before and after the push-back; but the taxiways lead from it to 13L's holding
// point only along 13R, and ground offers the taxi there, not a hand-off to the tower.
const char* const kGalvinRampToThe13RBar = R"scn(place 47.53914490 -122.30642299 143.44
set sim/flightmodel/weight/m_total 1100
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
type 60
key TAB
key ctrl+a
type DAL
key TAB
key ctrl+a
type 1234
click-beside-text 50 -25 "^Flight Plan Waypoints$"
key ctrl+a
type "OLM BTG"
click-text "^Insert Flightplan$"
click-text "^Runway 13L$" within 600
seconds 2
click-text "^Confirm$" within 600
answer-readbacks on
expect speech "[Rr]eadback correct" within 120
seconds 2
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121900
click-text "^Request engine startup" within 30
expect speech "[Ss]tartup (is )?approved" within 60
speed -5
seconds 12
speed 0
set sim/flightmodel/position/psi 233
seconds 3
set sim/flightmodel/engine/ENGN_running 1,1
seconds 3
click-text "^Request taxi$" within 30
expect speech "^(Via [^.]*, h|H)old short runway one tree right , Delta one two tree four \.$" within 90
seconds 2
follow-lights 15 within 600
)scn";

// From the bar of 13R: the crossing asked for and cleared, the lights followed along 13R and
// off it to 13L's holding point, 13R reported vacated and the taxi to 13L given.
const char* const kAcross13RToThe13LHoldingPoint = R"scn(click-text "^Request cross runway 13R$" within 30
expect speech "^Cross runway one tree right , (will [^,]*, )?Delta one two tree four \.$" within 60
seconds 2
follow-lights 15 within 600
click-text "^Report runway 13R vacated$" within 30
expect speech "^Delta one two tree four , continue taxi to runway one tree left \.$" within 60
)scn";

}  // namespace

// At Boeing Field the route from 'Galvin Ramp 2' to 13L, east of 13R, comes onto 13R at A1,
// runs along it and turns off it at A2 to the east, the side it came from, to 13L's holding
// point. The user who follows the lights is held short of 13R at A1, crosses it once cleared,
// is offered the vacated report once off it at 13L's holding point, and with it reported the
// taxi goes on to 13L: ground lets the flight go to tower, which clears it for take-off. A
// crossing left to its own side that is never vacated would hold the take-off behind it.
TEST(OtherAirportsScenario, AtBoeingFieldARunwayTaxiedAlongAndLeftToItsOwnSideIsReportedVacated) {
    const std::string across13R = std::string(kAcross13RToThe13LHoldingPoint) + R"scn(follow-lights 15 within 600
expect speech "^Contact tower on one two zero decimal six zero zero , Delta one two tree four \.$" within 60
seconds 2
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 120600
click-text "^(Request takeoff|Report ready for takeoff)$" within 30
expect speech "cleared for takeoff" within 60
)scn";
    const Flight f = fly("bfi-along13r", kGalvinRampToThe13RBar + across13R);
    ASSERT_EQ(f.process.exitCode, 0) << f.process.output;

    // The route this is about: onto 13R at A1, along it, off it at A2.
    const int taxi = find(f, "[Tt]axi .*via A, A1, A2, hold short runway one tree right");
    ASSERT_GE(taxi, 0) << joined(f);
    const int across =
        find(f, "^(Delta one two tree four , c|C)ross runway one tree right , (continue taxi, )?report vacated", taxi);
    ASSERT_GT(across, taxi) << joined(f);
    const int vacated = find(f, "^Boeing Field King Co Intl Ground, .*runway one tree right +vacated\\.", across);
    ASSERT_GT(vacated, across) << joined(f);
    const int onTo13L = find(f, "^Delta one two tree four , continue taxi to runway one tree left", vacated);
    ASSERT_GT(onTo13L, vacated) << joined(f);
    EXPECT_GT(find(f, "[Cc]leared for takeoff", onTo13L), onTo13L) << joined(f);
    EXPECT_EQ(find(f, "hold short runway one tree right", across), -1) << "13R held short of once only\n" << joined(f);
    expectNoReminder(f);

    // Held short of 13R on the ramp's side; off it on the same side at 13L's holding point,
    // 40 m from 13L's threshold, where the lights end for good.
    ASSERT_EQ(f.stops.size(), 3u) << f.process.output;
    EXPECT_GT(eastOf13R({47.53914490, -122.30642299}), 200.0) << "the ramp lies east of 13R";
    EXPECT_GT(eastOf13R(f.stops[0]), 20.0) << "held short of 13R, east of it";
    EXPECT_LT(eastOf13R(f.stops[0]), 150.0) << "held short of 13R, by A1";
    EXPECT_GT(eastOf13R(f.stops[1]), 20.0) << "off 13R to the east, the side it was entered from";
    EXPECT_LT(metresBetween(f.stops[1].first, f.stops[1].second, 47.53799292, -122.30746100), 60.0)
        << "at 13L's holding point";
    EXPECT_LT(metresBetween(f.stops[2].first, f.stops[2].second, f.stops[1].first, f.stops[1].second), 1.0)
        << "no lights beyond 13L's holding point";
}

// The same taxi, the pilot tuning the tower on his own at 13L's holding point, as pilots do
// there: before ground's hand-off has reached him, or once it has and waits for his readback,
// which he then gives on the tower's frequency. Either way the take-off request is offered
// there and answered. Ground's hand-off (or its readback) left waiting for ground's frequency
// held every call behind it, the tower's too, and nothing was offered.
TEST(OtherAirportsScenario, AtBoeingFieldAPilotWhoTunesTheTowerBeforeGroundHandsHimOverIsClearedForTakeoff) {
    const std::string toTower = "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 120600\n";
    const std::string handOff = "[Tt]ower (now )?on one two zero decimal six zero zero";
    struct Case {
        const char* tag;
        std::string steps;  // from the taxi to 13L given to the tower tuned
        bool handOffHeard;
    };
    const Case cases[] = {
        {"bfi-tower-before-handoff", "seconds 2\n" + toTower, false},
        {"bfi-tower-before-readback",
         "answer-readbacks off\nexpect speech \"" + handOff + "\" within 60\n" + toTower +
             "seconds 2\nclick-text \"^Readback$\" within 30\n",
         true},
    };
    // Each case runs whole, whatever the one before it did.
    const auto flyCase = [&](const Case& c) {
        const Flight f = fly(c.tag, kGalvinRampToThe13RBar + std::string(kAcross13RToThe13LHoldingPoint) + c.steps +
                                        R"scn(click-text "^(Request takeoff|Report ready for takeoff)$" within 30
expect speech "cleared for takeoff" within 60
)scn");
        ASSERT_EQ(f.process.exitCode, 0) << f.process.output;
        const int onTo13L = find(f, "^Delta one two tree four , continue taxi to runway one tree left");
        ASSERT_GE(onTo13L, 0) << joined(f);
        int before = onTo13L;
        if (c.handOffHeard) {
            const int heard = find(f, handOff, onTo13L);
            ASSERT_GT(heard, onTo13L) << joined(f);
            const int readBack = find(f, "^Contact tower on one two zero decimal six zero zero , Delta", heard);
            ASSERT_GT(readBack, heard) << joined(f);
            before = readBack;
        }
        const int ready = find(f, "^Boeing Field King Co Intl Tower, .*ready for departure", before);
        ASSERT_GT(ready, before) << joined(f);
        EXPECT_GT(find(f, "[Cc]leared for takeoff", ready), ready) << joined(f);
        expectNoReminder(f);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        flyCase(c);
    }
}

// The same taxi with AutoFly engaged at the bar of 13R (the test build in developer mode): its
// robot user asks for the crossing, AutoFly crosses along 13R and off it at A2, the robot
// reports 13R vacated, and the flight is cleared for take-off from 13L and climbs away.
TEST(OtherAirportsScenario, AtBoeingFieldAutoFlyReportsARunwayTaxiedAlongVacatedAndTakesOffFrom13L) {
    const std::string root = testsupport::copySampleSim("bfi-along13r-af");
    testsupport::writeFile(
        root + "/Resources/plugins/Vorlane", "settings.ini",
        "[General]\npluginAutostart=true\nwelcomeMessage_v3=false\n[Radio]\nisSpeechActivated=true\n");
    const std::string work = testsupport::makeTempDir("bfi-along13r-af-work");
    const std::string scenario = testsupport::writeFile(
        work, "af.scn", std::string(kGalvinRampToThe13RBar) + R"scn(command Vorlane/autofly_toggle
expect file Vorlane.autopilot.log "directAction=RequestCross rwy=13R " within 120
expect file Vorlane.autopilot.log "directAction=ReportVacated rwy=13R" within 600
expect file Vorlane.autopilot.log "EVENT=TAKEOFF_CLEARANCE\] \[agent=USER\] rwy=13L " within 600
expect file Vorlane.autopilot.log "EVENT=AIRBORNE\]" within 120
)scn");
    testsupport::ScopedEnv env("VORLANE_TEST_SWITCHES", "developer");
    const testsupport::ProcessResult run = testsupport::runProcess(
        {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster", "--sim-root", root, "--plugin",
         VORLANE_TEST_XPL, "--scenario", scenario, "--fps", "10", "--quiet"});
    const std::string autopilot = testsupport::readFile(root + "/Vorlane.autopilot.log");
    ASSERT_EQ(run.exitCode, 0) << run.output << "\n--- autopilot log (end) ---\n"
                               << autopilot.substr(autopilot.size() > 20000 ? autopilot.size() - 20000 : 0);
    size_t at = 0;
    for (const char* step : {"directAction=RequestCross rwy=13R ", "directAction=ReportVacated rwy=13R",
                             "[EVENT=TAKEOFF_CLEARANCE] [agent=USER] rwy=13L ", "[EVENT=AIRBORNE]"}) {
        const size_t found = autopilot.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << " after the steps before it";
        at = found;
    }
    EXPECT_EQ(autopilot.find("TAXI_SHARED_TARGET_MISSING"), std::string::npos);
}

// Portland to Renton by Battle Ground, the route's only fix, 100 nm from Renton; the autopilot
// flies the FMS with every level ATC gives dialled, to the landing on 34 and the ground call.
// Approach takes the flight within its range (Center neither keeps it nor clears its
// approach), the visual approach comes with a descent from the cruise level, and ground, at
// an airport whose stands are older ramp starts alone, names the one picked on the map.
// Renton has no taxi route network, only painted lines: off 34 onto the west parallel
// taxiway, one straight painted line 1.46 km long, the lights start where the aircraft
// stands on it and lead to the bar of 34 by its south end; across the runway once ground
// clears the crossing (reported vacated, as every crossing is), then on to SE GA Ramp,
// where the aircraft following them stops.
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
click-text "^Request cross runway 34$" within 30
click-text "^Readback$" within 60
seconds 5
follow-lights 15 within 600
click-text "^Report runway 34 vacated$" within 30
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

    // The runway landed on, crossed again on the way in, is crossed as any other: held
    // short, cleared across, reported vacated (never taken for a take-off runway's entry).
    const int across = find(f, "[Cc]ross runway tree four .*report vacated", call);
    ASSERT_GE(across, 0) << joined(f);
    const int vacated = find(f, "^Renton Muni Ground, .*runway tree four +vacated\\.", across);
    ASSERT_GE(vacated, 0) << joined(f);
    EXPECT_GE(find(f, "continue taxi", vacated), 0) << joined(f);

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

namespace {

// Quonset State to Providence up to the landing on 05, rolled out to 20 kt by taxiway B.
const char* const kToProvidence05 = R"scn(set sim/cockpit2/radios/actuators/com1_frequency_hz_833 126350
click-text "^(Request takeoff|Report ready for takeoff)$" within 30
expect text "cleared for takeoff" within 60
fly-to 41.6050 -71.4150 50 60 within 120
fly-to 41.6300 -71.4500 3000 150 within 300
expect speech "one tree five decimal four" within 120
seconds 10
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 135400
click-text "^Approach initial call$" within 30
fly-to 41.6432 -71.4940 3000 150 within 300
expect speech "120\.700|one two zero decimal seven" within 300
seconds 10
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 120700
click-text "^Tower initial call$" within 30
fly-to 41.67146 -71.47036 1000 140 within 300
expect text "cleared to land" within 300
land 41.71498 -71.43399 32
expect text "121\.900" within 60
)scn";

}  // namespace

// Quonset State to Providence (T. F. Green), a VFR hop over 8 nm of the world's data, with
// every frequency as its apt.dat gives it. Down on 05 and off it onto taxiway B, the lights
// lead to the bar of 16 on taxiway M; across once cleared, then on to Gate 10.
TEST(OtherAirportsScenario, QuonsetToAProvidenceGateAlongTheLights) {
    const std::string root = simWithWorldAirports("providence", {"KOQU", "KPVD"});
    if (root.empty()) GTEST_SKIP() << "no shared apt.dat";
    const Flight f = fly("providence",
                         hop("KOQU", "KPVD", "41.58949308 -71.40624606 60", "134500",
                             std::string(kToProvidence05) + R"scn(taxi-to 41.72713546 -71.42546407 15
seconds 5
answer-readbacks off
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121900
expect text "Click a parking spot to select" within 30
point-beside-text -8 3 "^Gate 10$"
frames 3
click-beside-text -8 3 "^Gate 10$"
expect text "^Selected: Gate 10" within 30
click-text "^Confirm$"
click-text "^Ground initial call$" within 30
click-text "^Readback$" within 60
seconds 5
top-view pvd-arr.png 3
follow-lights 15 within 600
click-text "^Request (cross runway|runway entry) (16|34)$" within 30
click-text "^Readback$" within 60
seconds 5
follow-lights 15 within 600
click-text "^Report runway (16|34) vacated$" within 30
seconds 120
)scn"),
                         kHop, root);
    ASSERT_EQ(f.process.exitCode, 0) << f.process.output << "\n" << joined(f);
    expectParkedByTheLights(f, "gate 10", 41.72606099, -71.43453010);
}

// Out of Quonset State from GA Ramp 1: the route begins on the taxi network 67 m from the
// stand, where a row of lights leads off the ramp and turns sharply south-east; once the
// aircraft faces the route's first light, 48 m on, the row from the ramp goes out and the
// route's lights ahead lead on, by W and A, to the bar of 05, where the aircraft following
// them stops.
TEST(OtherAirportsScenario, QuonsetFromARampStandAlongTheLightsToTheBar) {
    const std::string root = simWithWorldAirports("quonset", {"KOQU", "KPVD"});
    if (root.empty()) GTEST_SKIP() << "no shared apt.dat";
    const Flight f = fly("quonset",
                         hop("KOQU", "KPVD", "41.59238624 -71.41234256 53.57", "134500",
                             R"scn(click-text "^Request taxi$" within 30
expect speech "^Via .*november seven tree eight victor lima" within 120
seconds 5
follow-lights 15 within 300
)scn"),
                         kHop, root);
    ASSERT_EQ(f.process.exitCode, 0) << f.process.output << "\n" << joined(f);
    ASSERT_EQ(f.stops.size(), 1u) << f.process.output;
    // Taxiway A's node at the hold line of 05.
    EXPECT_LT(metresBetween(f.stops[0].first, f.stops[0].second, 41.59310312, -71.40969537), 10.0)
        << "stopped at " << f.stops[0].first << ", " << f.stops[0].second;
}

// Chuhuiv to Kharkiv (Osnova), a VFR hop over 14 nm in Ukraine, every frequency as the
// world's apt.dat gives it (Approach is the second of Kharkiv's two radar rows, the first
// being the tower's). Down on 07 and onto the parallel taxiway N between two of its nodes
// 540 m apart, the lights stop at the bar of 08 and, once across, lead to the ramp start
// APRON M1.
TEST(OtherAirportsScenario, ChuhuivToAKharkivApronStandAlongTheLights) {
    const std::string root = simWithWorldAirports("kharkiv", {"UK59", "UKHH"});
    if (root.empty()) GTEST_SKIP() << "no shared apt.dat";
    const Flight f = fly("kharkiv",
                         hop("UK59", "UKHH", "49.82721328 36.64411994 270", "120000",
                             R"scn(set sim/cockpit2/radios/actuators/com1_frequency_hz_833 124000
click-text "^(Request takeoff|Report ready for takeoff)$" within 30
expect text "cleared for takeoff" within 60
fly-to 49.8420 36.6400 50 60 within 120
fly-to 49.8700 36.5500 3000 150 within 300
expect speech "one two tree decimal seven" within 120
seconds 10
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 123700
click-text "^Approach initial call$" within 30
fly-to 49.9000 36.4500 3000 150 within 400
expect speech "one one eight decimal one" within 300
seconds 10
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 118100
click-text "^Tower initial call$" within 30
fly-to 49.91481 36.14524 2000 150 within 400
fly-to 49.91907 36.19654 1000 140 within 300
expect text "cleared to land" within 300
land 49.92560 36.27500 83
expect text "119\.000" within 60
taxi-to 49.92574244 36.29559420 15
seconds 5
answer-readbacks off
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 119000
expect text "Click a parking spot to select" within 30
point-beside-text -8 3 "^APRON M1$"
frames 3
click-beside-text -8 3 "^APRON M1$"
expect text "^Selected: APRON M1" within 30
click-text "^Confirm$"
click-text "^Ground initial call$" within 30
click-text "^Readback$" within 60
seconds 5
top-view ukhh-arr.png 3
follow-lights 15 within 600
click-text "^Request (cross runway|runway entry) (08|26)$" within 30
click-text "^Readback$" within 60
seconds 5
follow-lights 15 within 600
click-text "^Report runway (08|26) vacated$" within 30
seconds 120
)scn"),
                         kHop, root);
    ASSERT_EQ(f.process.exitCode, 0) << f.process.output << "\n" << joined(f);
    expectParkedByTheLights(f, "apron m1", 49.92192383, 36.28850248);
}

// Down on Providence's 05 and off it to the east, onto taxiway B's end 82 m beside it: the
// gates lie across the runway just landed on. The map offers the gates a 60-tonne jet takes
// and the lights reach, not the props and helicopter positions nor the gates beyond the taxi
// network's reach; the gate picked is reached across 05 as across any runway: the lights stop
// at its bar, go on once the crossing is asked for and cleared, and lead on to the gate.
TEST(OtherAirportsScenario, OffProvidence05ToItsFarSideTheWayToTheGateCrossesItWithAClearance) {
    const std::string root = realSimRoot("pvd-across", {"KOQU", "KPVD"});
    if (root.empty()) GTEST_SKIP() << "no world data";
    const Flight f = fly("pvd-across",
                         hop("KOQU", "KPVD", "41.58949308 -71.40624606 60", "134500",
                             std::string(kToProvidence05) + R"scn(taxi-to 41.72563193 -71.42388123 15
seconds 5
answer-readbacks off
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121900
expect text "Click a parking spot to select" within 30
expect text "^Gate 15$" within 5
expect no-text "^(Gate 9|North Ramp Helipad|North Ramp Parking|Gate 16|Gate 4|Gate 5)$" within 2
point-beside-text -8 3 "^Gate 15$"
frames 3
click-beside-text -8 3 "^Gate 15$"
expect text "^Selected: Gate 15" within 30
click-text "^Confirm$"
click-text "^Ground initial call$" within 30
click-text "^Readback$" within 60
seconds 5
follow-lights 15 within 600
click-text "^Request cross runway 05$" within 30
click-text "^Readback$" within 60
seconds 5
follow-lights 15 within 600
click-text "^Report runway 05 vacated$" within 30
seconds 10
follow-lights 15 within 600
click-text "^Request (cross runway|runway entry) (16|34)$" within 30
click-text "^Readback$" within 60
seconds 5
follow-lights 15 within 600
click-text "^Report runway (16|34) vacated$" within 30
seconds 120
)scn"),
                         kHop, root);
    ASSERT_EQ(f.process.exitCode, 0) << f.process.output << "\n" << joined(f);
    EXPECT_NE(f.process.output.find("-> LANDED"), std::string::npos) << joined(f);
    // Held at 05's bar on the east side (its centre line there at about -71.4254), where
    // the aircraft stands as the route begins: the row ends at once. Then at the bar of 16
    // (held there until that crossing too is cleared), then by the gate.
    ASSERT_EQ(f.stops.size(), 4u) << f.process.output;
    EXPECT_GT(f.stops[0].second, -71.4250) << "stopped short of 05, east of it";
    EXPECT_LT(f.stops[1].second, -71.4270) << "across 05, held short of 16";
    EXPECT_GE(find(f, "[Cc]ross runway zero fi[vf]e .*report vacated"), 0) << joined(f);
    EXPECT_EQ(find(f, "not authorized to cross"), -1) << joined(f);
    EXPECT_LT(metresBetween(f.stops[3].first, f.stops[3].second, 41.72713852, -71.43452661), 15.0)
        << "stopped at " << f.stops[3].first << ", " << f.stops[3].second;
    // The gate (heading 160) is entered along its axis, not by a turn back into it.
    const double off = std::fmod(std::fabs(f.stopHeadings[3] - 160.35) + 360.0, 180.0);
    EXPECT_LT(std::min(off, 180.0 - off), 30.0) << "heading " << f.stopHeadings[3] << " at the gate";
    expectNoReminder(f);
}

}  // namespace file_OtherAirportsScenarioTest
