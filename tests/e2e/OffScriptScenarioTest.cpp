// Flights where the pilot leaves the script, run by the xpsim program with the real plugin on
// the sample scenery: IFR cancelled in the air (en route on the FMS, and on Approach flown by
// hand), a climb nobody asked for and a hand-flown approach at Fresno without a STAR, and a
// plan filed once the aircraft is off the ground. Whatever the pilot does, the controllers never
// contradict themselves: a flight that cancelled IFR is given no level, heading or shortcut
// and is still handed to the tower and to ground; a correction is worded as one; a point the
// plugin builds is never named as a fix; a level below the transition level is spoken in feet;
// the final approach altitude waits for the route's last miles; COM1 stays where the pilot
// tuned it.
#include <gtest/gtest.h>

#include "PlannedRoute.h"
#include "Portland28L.h"
#include "TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace file_OffScriptScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kScenarios = std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/";
const char* const kCallsign = "Delta one two tree four";

struct Said {
    double t = 0;
    std::string text;
};

// Where the aircraft was at a Vorlane/test/log_aircraft, and how many transmissions had
// been heard by then.
struct Pose {
    double lat = 0, lon = 0, elevationM = 0;
    size_t heard = 0;
};

struct Flight {
    testsupport::ProcessResult process;
    std::vector<Said> said;         // what the simulator's voice said, in order
    std::vector<std::string> flow;  // the flow phases entered, in order
    std::vector<Pose> poses;        // in order
    std::string simRoot;
};

// Flies `scenario` with `settings`; with `switches` the test build runs, with those switches.
Flight fly(const std::string& tag, const std::string& scenario, const std::string& settings, int fps,
           const std::string& switches = "") {
    Flight f;
    f.simRoot = testsupport::copySampleSim(tag);
    const std::string work = testsupport::makeTempDir(tag + "-work");
    testsupport::writeFile(f.simRoot + "/Resources/plugins/Vorlane", "settings.ini", settings);
    const std::string file = testsupport::writeFile(work, tag + ".scn", scenario);
    const bool testBuild = !switches.empty();
    testsupport::ScopedEnv env("VORLANE_TEST_SWITCHES", switches);
    f.process =
        testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster",
                                 "--sim-root", f.simRoot, "--plugin", testBuild ? VORLANE_TEST_XPL : VORLANE_XPL,
                                 "--scenario", file, "--fps", std::to_string(fps), "--verbose"});
    std::istringstream in(f.process.output);
    static const std::regex speech("^\\[speech +([0-9.]+)\\] (.*)$");
    static const std::regex transition("Vorlane \\[ATCFlow\\] Transition: [A-Z_]+ -> ([A-Z_]+)");
    static const std::regex pose("Test build: aircraft paused=[01] lat=([-0-9.]+) lon=([-0-9.]+) elev=([-0-9.]+)");
    std::smatch m;
    for (std::string l; std::getline(in, l);) {
        if (std::regex_match(l, m, speech))
            f.said.push_back({std::stod(m[1]), m[2]});
        else if (std::regex_search(l, m, transition))
            f.flow.push_back(m[1]);
        else if (std::regex_search(l, m, pose))
            f.poses.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), f.said.size()});
    }
    return f;
}

std::string transcript(const Flight& f) {
    std::string out;
    for (const Said& s : f.said) out += std::to_string(static_cast<int>(s.t)) + " " + s.text + "\n";
    out += "flow:";
    for (const std::string& p : f.flow) out += " " + p;
    return out + "\n";
}

// The index of the first transmission from `from` on that matches; -1 when none.
int find(const Flight& f, const std::string& pattern, int from = 0) {
    const std::regex re(pattern);
    for (int i = std::max(from, 0); i < static_cast<int>(f.said.size()); ++i)
        if (std::regex_search(f.said[static_cast<size_t>(i)].text, re)) return i;
    return -1;
}

// Each pattern in turn, each after the transmission the one before matched; the index of the
// first one not heard (the number of patterns when all were).
size_t inOrder(const Flight& f, const std::vector<std::string>& patterns, int from = 0) {
    int at = from;
    for (size_t p = 0; p < patterns.size(); ++p) {
        at = find(f, patterns[p], at);
        if (at < 0) return p;
        ++at;
    }
    return patterns.size();
}

// The settings of a first run, with speech, and the given extra lines.
std::string settings(const std::string& extra = "") {
    return "[General]\npluginAutostart=true\nexportGeoJSON=true\n[Radio]\nisSpeechActivated=true\n" + extra;
}

// The controller's words that hold the aircraft to a level, a heading or a fix.
const char* const kInstruction =
    "^Delta one two tree four , .*(climb|descend|maintain (flight level|[0-9]+ feet)|heading|proceed direct|cleared "
    "direct|direct [a-z]|check your altitude|your clearance altitude)";

// ---- IFR cancelled in the air ------------------------------------------------------------

// The demo (data/scenarios/demo.scn) with the route through KRATR, a westerly wind, every
// instruction read back.
std::string demo(const std::string& route) {
    std::string d = testsupport::readFile(kScenarios + "demo.scn");
    const std::string typed = "type \"SUMMA HELNS BTG\"";
    const size_t at = d.find(typed);
    if (at == std::string::npos) return "";
    d.replace(at, typed.size(), "type \"" + route + "\"");
    return d + R"scn(
set sim/weather/aircraft/wind_now_direction_degt 270
set sim/cockpit2/gauges/indicators/wind_speed_kts 12
answer-readbacks on
)scn";
}

const char* const kCancel = R"scn(
menu Vorlane "ATC dialog"
click-text "^Cancel IFR$" within 5
expect speech "please cancel IFR" within 60
expect speech "^IFR cancelled, Delta one two tree four" within 60
)scn";

// Portland's tower from its hand-off on (tuned, called), the landing on 28L, off the runway
// and ground tuned: the taxi-in.
const std::string kTowerToGround = std::string(R"scn(
seconds 10
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 118700
click-text "^Tower initial call$" within 30
expect text "PORTLAND INTL Tower: $" within 40
)scn");

// By hand to the 5 nm final of 28L and down it to 0.8 nm short of the threshold: the landing
// clearance, read back, leaves the radio to the pilot at once (a missed approach could be
// reported).
const char* const kOnToTheRunway = R"scn(
fly-to 45.540033 -122.480076 2000 180 within 900
fly-to 45.574037 -122.567291 700 140 within 300
expect speech "^(Runway two eight left +, cleared to land|Cleared to land runway|Landing runway)" within 120
point-beside-text 0 0 "^Report missed approach$" within 8
)scn";

const std::string& kLandAndTaxiIn = testsupport::kLandAndTaxiIn28L;

}  // namespace

// IFR cancelled in the air, once en route with the Seattle Center (the autopilot flying the
// FMS on to Portland), once on Portland Approach with the aircraft flown by hand along the
// final of 28L: from the cancel on the flight is VFR to the end. No Center call is offered
// and no Center sector hands it on; no controller gives it a level, a heading or a shortcut;
// Approach hands it to the tower with a visual approach (not the ILS it had), the tower
// clears it to land, ground takes the taxi-in; the flow never goes back. After the landing
// clearance's readback the pilot may report a missed approach at once.
TEST(OffScriptScenario, IfrCancelledInTheAirIsVisualToTheEndWithTowerAndGround) {
    struct Case {
        const char* name;
        std::string steps;
    };
    const std::string enRoute = demo("SUMMA HELNS KRATR");
    const std::string onApproach = demo("SUMMA HELNS KRATR");
    ASSERT_FALSE(enRoute.empty()) << "the demo no longer types its route";
    const Case cases[] = {
        {"en route, on the FMS", enRoute + "seconds 10\n" + kCancel + R"scn(
expect no-text "initial call$" 60
fly-fms 300 until "approach (on )?118\.100" within 3600
seconds 10
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 118100
click-text "^Approach initial call$" within 30
fly-fms 250 until "[Tt]ower (now )?on 118\.700" within 1800
)scn" + kTowerToGround + kOnToTheRunway +
                                     kLandAndTaxiIn},
        {"on Approach, by hand", onApproach + R"scn(
fly-fms 300 until "124\.200"
seconds 20
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 124200
click-text "^Seattle Center initial call$" within 30
seconds 30
fly-fms 300 until "approach (on )?118\.100"
seconds 20
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 118100
click-text "^Approach initial call$" within 30
expect text "PORTLAND INTL Approach: $" within 40
seconds 30
)scn" + kCancel + R"scn(
fly-to 45.50 -122.38 3000 200 within 900
fly-to 45.540033 -122.480076 2000 180 within 600
expect text "[Tt]ower (now )?on 118\.700" within 60
)scn" + kTowerToGround + kOnToTheRunway +
                                     kLandAndTaxiIn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Flight f = fly("cancel-ifr", c.steps, settings(), 15);
        ASSERT_EQ(f.process.exitCode, 0) << f.process.output << transcript(f);

        const int cancelled = find(f, "^IFR cancelled, Delta one two tree four");
        ASSERT_GE(cancelled, 0) << transcript(f);
        const int handoff =
            find(f, "^Delta one two tree four , .*[Cc]leared visual runway two eight left +approach", cancelled);
        ASSERT_GE(handoff, 0) << "the tower hand-off as for a VFR arrival:\n" << transcript(f);
        for (int i = cancelled + 1; i < static_cast<int>(f.said.size()); ++i) {
            if (i == handoff) continue;
            const std::string& s = f.said[static_cast<size_t>(i)].text;
            EXPECT_FALSE(std::regex_search(s, std::regex(kInstruction))) << "after IFR was cancelled: " << s;
            EXPECT_FALSE(std::regex_search(s, std::regex("Center|initial call|[Cc]leared ILS"))) << s;
        }
        const std::vector<std::string> arrival = {
            "^PORTLAND INTL Tower, .*Delta one two tree four",
            "^(Runway two eight left +, cleared to land|Cleared to land runway two eight left +|Landing runway two "
            "eight left +), Delta one two tree four",
            "^Vacating runway two eight left +, ground on one two one decimal niner zero zero",
            "^PORTLAND INTL Ground, .*Delta one two tree four , runway two eight left +vacated, request taxi to "
            "parking",
        };
        const size_t missing = inOrder(f, arrival, handoff);
        EXPECT_EQ(missing, arrival.size())
            << "not heard in order: /" << (missing < arrival.size() ? arrival[missing] : "") << "/\n"
            << transcript(f);
        EXPECT_EQ(std::find(f.flow.begin(), f.flow.end(), "IDLE"), f.flow.end()) << transcript(f);
        ASSERT_FALSE(f.flow.empty());
        EXPECT_EQ(f.flow.back(), "LANDED") << transcript(f);
    }
}

// ---- Fresno without a STAR ------------------------------------------------------------------

namespace {

// Runway 29R's threshold at Fresno, and the field's elevation.
constexpr double kThresholdLat = 36.76883823, kThresholdLon = -119.70353406;
constexpr double kFieldFt = 336.0;

// A level spoken as "flight level <digits>", in hundreds of feet; -1 when none.
int spokenFlightLevel(const std::string& s) {
    static const std::regex level(
        "flight level ((?:(?:zero|one|two|tree|three|four|fife|five|six|seven|eight|niner) ?)+)");
    std::smatch m;
    if (!std::regex_search(s, m, level)) return -1;
    static const char* const kDigits[] = {"zero", "one", "two",   "tree",  "four",
                                          "fife", "six", "seven", "eight", "niner"};
    int value = 0;
    std::istringstream words(m[1]);
    for (std::string w; words >> w;) {
        if (w == "three") w = "tree";
        if (w == "five") w = "fife";
        for (int d = 0; d < 10; ++d)
            if (w == kDigits[d]) value = value * 10 + d;
    }
    return value;
}

// fresno.scn to the Oakland Center's initial call, filed at FL170 with the arrival's
// transition level at 18,000 ft, the Arrival Runway dialog answered with 29R and no STAR;
// then `steps`. Empty when fresno.scn no longer has the lines this changes.
std::string fresnoWithoutStar(const std::string& steps) {
    std::string s = testsupport::readFile(kScenarios + "fresno.scn");
    const auto change = [&s](const std::string& from, const std::string& to) {
        const size_t at = s.find(from);
        if (at == std::string::npos) return false;
        s.replace(at, from.size(), to);
        return true;
    };
    const std::string call = "click-text \"^Oakland Center initial call$\" within 30\n";
    const bool ok = change("type KFAT\nkey TAB\nkey TAB\nkey TAB\nkey ctrl+a\ntype 190\n",
                           "type KFAT\nkey TAB\nkey TAB\nkey ctrl+a\ntype 18000\nkey TAB\nkey ctrl+a\ntype 170\n") &&
                    change("fly-to 47.326603 -122.068133 19000 250", "fly-to 47.326603 -122.068133 17000 250") &&
                    change("fly-to 46.800000 -122.020000 19000 250", "fly-to 46.800000 -122.020000 17000 250") &&
                    change("set sim/cockpit/autopilot/altitude 19000", "set sim/cockpit/autopilot/altitude 17000") &&
                    change("\"^BEREN1$\"", "\"^Don't use STAR$\"") && s.find(call) != std::string::npos;
    if (!ok) return "";
    return s.substr(0, s.find(call) + call.size()) + steps;
}

}  // namespace

// The Fresno flight at FL170 without a STAR (runway 29R, the arrival built from LIN through
// the approximation point, the final point and the runway, some 85 miles of route when
// Fresno is 40 miles away), the arrival's transition level at 18,000 ft. After the Oakland
// Center's first call the pilot climbs to FL210 unasked: the Center corrects that as a
// deviation, in a correction's words. On the FMS to Approach and on it until the final
// approach altitude (3,300 ft) is given, which comes only with the route's last 60 miles
// (a 3-degree path from FL170 starts 52 miles out). From the Approach hand-off on, a level
// below FL180 is spoken in feet. After the first call to Approach the pilot flies by hand
// away from the route for a while: the vectors name no point the plugin built (the
// approximation point, the final point "ILS").
TEST(OffScriptScenario, FresnoWithoutAStarFlownOffTheScript) {
    const std::string scenario = fresnoWithoutStar(R"scn(
seconds 40
follow-levels off
set sim/cockpit/autopilot/altitude 21000
fly-fms 420 until "(transition level|check your altitude|above your clearance altitude)" within 900
seconds 20
set sim/cockpit/autopilot/altitude 17000
follow-levels on
fly-fms 420 until "(Delta 1234, .*3300 feet|approach (on )?132\.200)" within 3600
command Vorlane/test/log_aircraft
fly-fms 420 until "approach (on )?132\.200" within 900
seconds 10
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 132200
click-text "^Approach initial call$" within 30
fly-to 36.77 -120.35 17000 200 within 900
fly-fms 250 until "Delta 1234, .*3300 feet" within 1800
command Vorlane/test/log_aircraft
)scn");
    ASSERT_FALSE(scenario.empty()) << "fresno.scn no longer files or flies as this test changes it";
    const Flight f = fly("offscript-fresno", scenario,
                         settings("[Runway & SID/STAR Selection]\nmanualRunwaySelection=true\n"
                                  "manualParkingSelection=true\n"),
                         10, "seed=7");
    ASSERT_EQ(f.process.exitCode, 0) << f.process.output << transcript(f);

    // The climb nobody asked for is corrected as a deviation, never with a transition level.
    const int correction =
        find(f, "^Delta one two tree four , (check your altitude|you are [0-9]+ feet above your clearance altitude)");
    EXPECT_GE(correction, 0) << transcript(f);
    EXPECT_EQ(find(f, "transition level"), -1) << transcript(f);

    // The final approach altitude comes with the route's last miles.
    const int finalAltitude = find(f, "^Delta one two tree four , .*3300 feet");
    ASSERT_GE(finalAltitude, 0) << transcript(f);
    const auto at = std::find_if(f.poses.begin(), f.poses.end(),
                                 [&](const Pose& p) { return p.heard > static_cast<size_t>(finalAltitude); });
    ASSERT_NE(at, f.poses.end()) << transcript(f);
    const std::vector<testsupport::PlanPoint> points = testsupport::plannedRoute(f.simRoot);
    ASSERT_FALSE(points.empty());
    const double routeNm = testsupport::routeLeftNm(points, "LIN", at->lat, at->lon, kThresholdLat, kThresholdLon);
    EXPECT_LE(routeNm, 60.0) << "3,300 ft given " << routeNm << " route-nm out, at "
                             << at->elevationM * 3.28084 - kFieldFt << " ft above the field\n"
                             << transcript(f);

    // On the arrival a level below the transition level is spoken in feet.
    const int approach = find(f, "approach (on )?one tree two decimal two zero zero");
    ASSERT_GE(approach, 0) << transcript(f);
    for (int i = approach; i < static_cast<int>(f.said.size()); ++i) {
        const int level = spokenFlightLevel(f.said[static_cast<size_t>(i)].text);
        EXPECT_TRUE(level < 0 || level >= 180) << f.said[static_cast<size_t>(i)].text;
    }
    EXPECT_GE(find(f, "^Fresno Air Terminal approach, .*1[0-9]{4} feet", approach), 0) << transcript(f);

    // Flown by hand off the route: vectored, never to a point the plugin built.
    const int vector = find(f, "^Delta one two tree four , (turn|fly|continue) .*heading", approach);
    EXPECT_GE(vector, 0) << transcript(f);
    for (const Said& s : f.said)
        EXPECT_FALSE(std::regex_search(s.text, std::regex("Approximation|india lima sierra|Pattern Entry|Downwind")))
            << s.text;
}

// The pilot at Seattle-Tacoma, COM1 on its delivery, takes off unasked and files a plan from
// Boeing Field to Portland once in the air: COM1 stays where the pilot tuned it (no call from
// Boeing Field's delivery for a departure without clearance), and the Center takes the plan
// filed in the air: its hand-off, then the pilot's first call answered with a level.
TEST(OffScriptScenario, APlanFiledInTheAirLeavesCom1AsTuned) {
    const std::string scenario = R"scn(
place 47.44221033 -122.30213657 45.4
set sim/flightmodel/engine/ENGN_running 1,1
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 128000
set sim/aircraft/view/acf_tailnum 78,55,51,56,86,76
expect log found 'KSEA' within 1
seconds 3
click-text "^File flight plan$" within 10
frames 2
click-text "^KSEA$"
key ctrl+a
type KBFI
key TAB
key ctrl+a
type KPDX
key TAB
key TAB
key TAB
key ctrl+a
type 210
key TAB
key ctrl+a
type DAL
key TAB
key ctrl+a
type 1234
click-beside-text 50 -25 "^Flight Plan Waypoints$"
key ctrl+a
type "SUMMA HELNS BTG"
click-text "^Manual runway selection$"
fly-to 47.40 -122.31 3000 200 within 120
click-text "^Insert Flightplan$"
expect text "Seattle Center.* on 125\.100" within 120
click-text "^Readback$" within 30
seconds 5
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 125100
click-text "^Seattle Center initial call$" within 30
expect text "^Delta 1234, .*(climb|maintain).*(flight level|feet)" within 60
seconds 10
)scn";
    const Flight f = fly("offscript-filed-in-air", scenario, settings(), 15);
    ASSERT_EQ(f.process.exitCode, 0) << f.process.output << transcript(f);
    EXPECT_EQ(find(f, "not cleared for departure"), -1) << transcript(f);
    EXPECT_GE(find(f, "^Delta one two tree four , .*Seattle Center"), 0) << transcript(f);
    EXPECT_GE(find(f, "^Seattle Center, .*Delta one two tree four"), 0) << transcript(f);
}

}  // namespace file_OffScriptScenarioTest
