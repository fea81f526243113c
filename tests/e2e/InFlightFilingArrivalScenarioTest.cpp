// A plan filed in the air a few miles from the destination, flown by the xpsim program with
// the plugin in a simulator root that scripts/real-sim-root cuts from the world's data at
// test time (skipped without it): Antwerp (EBAW) to Kleine Brogel (EBBL, field elevation
// about 200 ft), whose plan ends at the runway's own point, placed at the field's height.
// Its ground and its tower share 122.100. The pilot who calls Approach only once that point
// is the one flown to hears no altitude said near the field, by ATC or by himself, and is
// told to keep the level he reports; the robot user who lands is answered by ground on the
// tower's frequency.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace file_InFlightFilingArrivalScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kWorld = std::string(VORLANE_SOURCE_DIR) + "/../shared/data/xplane-format";

std::string tail(const std::string& output) {
    return output.size() > 6000 ? output.substr(output.size() - 6000) : output;
}

// The plan filed over Antwerp's east at 600 ft, COM1 on Kleine Brogel's 122.100 (its ground
// and its tower share it): EBAW to EBBL by BBL09, cruise 3000 ft, callsign DAL1234, the
// runway picked by hand; the filing done, Approach hands the aircraft over at once.
const char* const kFiledOverAntwerp = R"scn(place 51.011197 5.165986 50
set sim/weather/aircraft/wind_now_direction_degt 50
set sim/weather/wind_direction_degt 50
set sim/cockpit2/gauges/indicators/wind_speed_kts 8
set sim/flightmodel/engine/ENGN_running 1,1
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 122100
set sim/aircraft/view/acf_tailnum 78,55,51,56,86,76
terrain airports
expect log found 'EBBL' within 1
seconds 2
click-text "^File flight plan$" within 10
frames 2
click-text "^EBBL$"
key ctrl+a
type EBAW
key TAB
key ctrl+a
type EBBL
key TAB
key TAB
key TAB
key ctrl+a
type 30
key TAB
key ctrl+a
type DAL
key TAB
key ctrl+a
type 1234
click-beside-text 50 -25 "^Flight Plan Waypoints$"
key ctrl+a
type "BBL09"
click-text "^Manual runway selection$"
fly-to 51.016497 5.176239 600 140 within 60
pace 1
click-text "^Insert Flightplan$"
expect log "In-flight FP filing: departure runway set" within 60
pace 0
)scn";

// After the filing the pilot, who answers every readback, tunes Approach but flies on along
// the plan past BBL09 and the final point at 2000 ft before he calls it.
const char* const kCalledLate = R"scn(answer-readbacks on
fly-to 51.043 5.227505 2000 140 within 120
seconds 20
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 122500
fly-to 51.061821 5.301932 2000 140 within 200
fly-to 51.116703 5.371774 2000 140 within 200
fly-to 51.1280 5.3900 2000 140 within 100
click-text "^Approach initial call$" within 60
expect speech "^KLEINE BROGEL approach, " within 60
expect speech "^Delta one two tree four , .*(maintain|descend|climb)" within 60
expect speech "[Cc]leared visual runway zero five left" within 120
seconds 5
)scn";

// The robot user (AutoFly engaged) flies the rest: Approach on 122.500, the tower on 122.100,
// the landing on 05L, and once off the runway the way to a stand asked of ground.
const char* const kRobotLands = R"scn(fly-to 51.043 5.227505 2000 140 within 120
command Vorlane/autofly_toggle
expect file Vorlane.autopilot.log "\[EVENT=CLEARED_TO_LAND\] \[agent=USER\]" within 1200
expect log "runway 05L vacated" within 600
expect speech "^[Tt]axi to .*Delta one two tree four" within 300
seconds 5
)scn";

// The test build in developer mode (seed 1) flown in a root cut for EBAW and EBBL: the
// simulator's output and the root.
struct Filed {
    testsupport::ProcessResult run;
    std::string root;
};

Filed flyFiled(const std::string& tag, const std::string& rest) {
    Filed f;
    f.root = testsupport::makeTempDir(tag) + "/root";
    const testsupport::ProcessResult built = testsupport::runProcess(
        {std::string(VORLANE_SOURCE_DIR) + "/scripts/real-sim-root", "EBAW", "EBBL", "--out", f.root});
    if (built.exitCode != 0) {
        f.run = built;
        return f;
    }
    testsupport::writeFile(
        f.root + "/Resources/plugins/Vorlane", "settings.ini",
        "[General]\npluginAutostart=true\nwelcomeMessage_v3=false\n[Radio]\ncheckSquawkCode=false\n");
    const std::string scenario =
        testsupport::writeFile(testsupport::makeTempDir(tag + "-scn"), "s.scn", std::string(kFiledOverAntwerp) + rest);
    testsupport::ScopedEnv env("VORLANE_TEST_SWITCHES", "developer,seed=1");
    f.run = testsupport::runProcess({XPSIM_EXE, "--no-raster", "--sim-root", f.root, "--plugin", VORLANE_TEST_XPL,
                                     "--scenario", scenario, "--fps", "10", "--verbose"});
    return f;
}

// What the simulator was asked to say, one transmission a line.
std::string spoken(const std::string& output) {
    static const std::regex speech("^\\[speech +[0-9.]+\\] (.*)$");
    std::istringstream in(output);
    std::string said;
    std::smatch m;
    for (std::string line; std::getline(in, line);)
        if (std::regex_match(line, m, speech)) said += m[1].str() + "\n";
    return said;
}

}  // namespace

TEST(InFlightFilingArrivalScenario, ApproachCalledOnTheWayToTheRunwayGivesNoAltitudeNearTheField) {
    if (!std::filesystem::exists(kWorld + "/apt.dat.gz")) GTEST_SKIP() << "no world data at " << kWorld;
    const Filed f = flyFiled("ebbl-filed-late", kCalledLate);
    ASSERT_EQ(f.run.exitCode, 0) << tail(f.run.output);

    static const std::regex feet("([0-9]+) feet");
    const std::string said = spoken(f.run.output);
    int altitudes = 0;
    for (std::sregex_iterator it(said.begin(), said.end(), feet), end; it != end; ++it) {
        ++altitudes;
        const std::size_t from = said.rfind('\n', static_cast<std::size_t>(it->position())) + 1;
        EXPECT_GE(std::stoi((*it)[1]), 1000)
            << "an altitude near the field: " << said.substr(from, said.find('\n', from) - from);
    }
    EXPECT_GE(altitudes, 2) << "the pilot's call and Approach's answer give their levels\n" << said;

    // Level at 2000 ft with no level cleared, the pilot reports the level he holds and
    // Approach has him keep that one, not the hundred feet below it.
    std::smatch reported, kept;
    ASSERT_TRUE(std::regex_search(said, reported, std::regex("KLEINE BROGEL approach, [^\n]*?([0-9]+) feet\n")))
        << said;
    ASSERT_TRUE(std::regex_search(said, kept, std::regex("\nDelta one two tree four , [^\n]*maintain ([0-9]+) feet")))
        << said;
    EXPECT_EQ(reported[1].str(), "2000") << said;
    EXPECT_EQ(kept[1].str(), reported[1].str()) << said;
}

// The robot user on the approach to 05L. After the landing the tower sends the aircraft to
// ground on 122.100, where it already is: once off the runway ground is called there and
// answers with the way to the stand, read back; no hand-off is left pending and no readback
// timed out.
TEST(InFlightFilingArrivalScenario, WhereGroundAndTowerShareAFrequencyTheRobotUserIsAnsweredByGroundAfterLanding) {
    if (!std::filesystem::exists(kWorld + "/apt.dat.gz")) GTEST_SKIP() << "no world data at " << kWorld;
    const Filed f = flyFiled("ebbl-robot", kRobotLands);
    const std::string autopilot = testsupport::readFile(f.root + "/Vorlane.autopilot.log");
    ASSERT_EQ(f.run.exitCode, 0) << tail(f.run.output) << "\n--- autopilot log ---\n"
                                 << autopilot.substr(autopilot.size() > 20000 ? autopilot.size() - 20000 : 0);
    const std::string said = spoken(f.run.output);
    std::size_t at = 0;
    for (const char* line : {"contact ground on one two two decimal one zero zero +when vacated",
                             "\nVacating runway zero five left , ground on one two two decimal one zero zero",
                             "\nKLEINE BROGEL Ground, .*runway zero five left +vacated, request taxi to parking",
                             "\nDelta one two tree four , .*taxi to", "\n[Tt]axi to .*Delta one two tree four"}) {
        std::smatch m;
        const std::string rest = said.substr(at);
        ASSERT_TRUE(std::regex_search(rest, m, std::regex(line))) << "no \"" << line << "\" after the lines before it\n"
                                                                  << said;
        at += static_cast<std::size_t>(m.position(0) + m.length(0));
    }
    at = 0;
    for (const char* event : {"[EVENT=CLEARED_TO_LAND]", "[EVENT=TOUCHDOWN]", "[EVENT=RUNWAY_VACATED]"}) {
        const std::size_t found = autopilot.find(event, at);
        ASSERT_NE(found, std::string::npos) << event << " after the events before it";
        at = found;
    }
    EXPECT_EQ(autopilot.find("HANDOFF_STUCK"), std::string::npos) << "a request nobody answered";
    const std::string log = testsupport::readFile(f.root + "/Log.txt");
    EXPECT_EQ(log.find("src=handleReadbackTimeout"), std::string::npos) << "no readback timed out";
}

namespace {

// The robot user flies the approach to 05L until cleared to land; there the user takes the
// aircraft, lands it 150 m past the threshold, rolls out and taxies on along the centre line
// to 1,500 m past it, and engages AutoFly again: it lays the lights off the runway from there,
// follows them, calls ground once 05L is vacated and taxies in.
const char* const kRolledOutShortOfTheCircle = R"scn(fly-to 51.043 5.227505 2000 140 within 120
command Vorlane/autofly_toggle
expect file Vorlane.autopilot.log "\[EVENT=CLEARED_TO_LAND\] \[agent=USER\]" within 1200
command Vorlane/autofly_toggle
command sim/operation/pause_toggle
land 51.160482 5.454717 49.9
taxi-to 51.168288 5.469516 10
seconds 5
command Vorlane/autofly_toggle
expect log "runway 05L vacated" within 300
expect file Vorlane.autopilot.log "\[EVENT=PARKING_REACHED\]" within 900
seconds 5
)scn";

}  // namespace

// 05L has a circle painted round its centre line 1,750 m from the threshold, running out past
// its edges and joined to no other line. AutoFly, taking over 1,500 m down the runway, laid
// the lights off it by that circle: they ended beside the runway on a piece of line from which
// no route leads to any stand, and the aircraft stopped there ("no route to the parking").
// Now the lights leave by the taxiway to the north-west just past it, and the aircraft is
// taxied in to its stand.
TEST(InFlightFilingArrivalScenario, AutoFlyTakingOverShortOfThePaintedCircleOn05LTaxiesInToTheStand) {
    if (!std::filesystem::exists(kWorld + "/apt.dat.gz")) GTEST_SKIP() << "no world data at " << kWorld;
    const Filed f = flyFiled("ebbl-circle", kRolledOutShortOfTheCircle);
    const std::string autopilot = testsupport::readFile(f.root + "/Vorlane.autopilot.log");
    ASSERT_EQ(f.run.exitCode, 0) << tail(f.run.output) << "\n--- autopilot log ---\n"
                                 << autopilot.substr(autopilot.size() > 20000 ? autopilot.size() - 20000 : 0);
    std::size_t at = 0;
    for (const char* event :
         {"[EVENT=LANDING_VACATE_TAXI_GUIDE]", "[EVENT=RUNWAY_VACATED]", "[EVENT=PARKING_REACHED]"}) {
        const std::size_t found = autopilot.find(event, at);
        ASSERT_NE(found, std::string::npos) << event << " after the events before it";
        at = found;
    }
    EXPECT_EQ(autopilot.find("no route to the parking"), std::string::npos);
    EXPECT_EQ(autopilot.find("TAXI_SHARED_TARGET_MISSING"), std::string::npos);
}

}  // namespace file_InFlightFilingArrivalScenarioTest
