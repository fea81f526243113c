// The demo's departure (data/scenarios/demo.scn) filed "SUMMA HELNS KRATR" and flown on to
// Portland by the autopilot on the simulator's FMS, run by the xpsim program with the real
// plugin on the sample scenery, a westerly wind blowing. The pilot acts as a pilot does:
// reads every instruction back, tunes each frequency when told (the Center's new sector,
// Portland Approach, Portland Tower), makes the initial calls with the drawn buttons, lands
// by hand and taxis off the runway; the radio log names Portland's controllers as theirs.
// Approach hands the flight to the tower with the ILS clearance for a 28, the tower clears
// it to land with the wind and, after touchdown, says to vacate and contact ground; landing
// on the other 28 brings the rebuke; a pilot who never calls the tower and lands on
// Approach's frequency is answered all the same and taxis in; a missed approach on final
// brings the go-around instruction and, once the flight is back on a final on the rebuilt
// arrival, the approach clearance and the landing clearance again. Off the script: a runway
// changed on a 5 nm final is flown straight in, and a tower called only beyond the field
// clears nobody heading away from it.
#include <gtest/gtest.h>

#include "Portland28L.h"
#include "TestSupport.h"

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace file_ApproachLandingScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kDemo = std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/demo.scn";

// Touch-down points 600 m and 350 m past the thresholds of 28L and 28R (true heading 299),
// and points 150 m off each runway's right side about where the roll-out ends.
using testsupport::kExit28L;
using testsupport::kLand28L;
const char* const kLand28R = "land 45.58568053 -122.57221325 299.13\n";
const char* const kExit28R = "taxi-to 45.5942893 -122.5903392 15\n";
// Abeam kExit28L, 57 m right of 28L's centre line: clear of the 45.72 m runway by a
// fuselage's length, short of where a generic 65 m would count it vacated (Portland's
// scenery paints no hold-short lines).
const char* const kJustOff28L = "taxi-to 45.59100996 -122.60934075 15\n";

const char* const kTowerCall = R"scn(set sim/cockpit2/radios/actuators/com1_frequency_hz_833 118700
click-text "^Tower initial call$" within 30
expect text "^Delta 1234, .*continue" within 40
expect text "PORTLAND INTL Tower: $"
)scn";

// The demo's departure to the Center, then on the FMS to Portland's Approach: the Center's
// sector change tuned and called, the Approach hand-off tuned and called.
std::string onApproachScenario(const std::string& steps) {
    std::string demo = testsupport::readFile(kDemo);
    const std::string route = "type \"SUMMA HELNS BTG\"";
    const size_t at = demo.find(route);
    if (at == std::string::npos) return "";
    demo.replace(at, route.size(), "type \"SUMMA HELNS KRATR\"");
    return demo + R"scn(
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
)scn" + steps;
}

// Then on to Portland's tower: the ILS clearance with the tower hand-off; with `callTower`
// the tower tuned and called, answered "continue approach", without it the pilot stays on
// Approach.
std::string approachScenario(const std::string& steps, bool callTower = true) {
    const std::string approach = onApproachScenario("");
    if (approach.empty()) return "";
    return approach + R"scn(
fly-fms 250 until "Contact tower on 118\.700"
seconds 20
)scn" + (callTower ? kTowerCall : "") +
           steps;
}

struct Flight {
    testsupport::ProcessResult process;
    std::vector<std::string> said;  // what the simulator's voice said, in order
    std::vector<std::string> flow;  // the flow phases entered, in order
    // What was said and the legs the simulator's FMS began to fly, in the order they came.
    std::vector<std::string> events;
};

// At 15 frames a second: an hour of flight in half the frames of the simulator's usual 30.
Flight fly(const std::string& tag, const std::string& scenario) {
    const std::string simRoot = testsupport::copySampleSim(tag);
    const std::string work = testsupport::makeTempDir(tag + "-work");
    testsupport::writeFile(simRoot + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n");
    const std::string file = testsupport::writeFile(work, tag + ".scn", scenario);
    Flight run;
    run.process = testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster",
                                           "--sim-root", simRoot, "--plugin", VORLANE_XPL, "--scenario", file, "--fps",
                                           "15", "--verbose"});
    std::istringstream in(run.process.output);
    static const std::regex speech("^\\[speech +[0-9.]+\\] (.*)$");
    static const std::regex transition("^Vorlane \\[ATCFlow\\] Transition: [A-Z_]+ -> ([A-Z_]+)");
    static const std::regex leg("^xpsim: FMS: flying the leg from (.*)$");
    std::smatch m;
    for (std::string l; std::getline(in, l);) {
        if (std::regex_match(l, m, speech)) {
            run.said.push_back(m[1]);
            run.events.push_back("said: " + m[1].str());
        }
        if (std::regex_search(l, m, transition)) run.flow.push_back(m[1]);
        if (std::regex_match(l, m, leg)) run.events.push_back("leg: " + m[1].str());
    }
    return run;
}

std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& s : v) out += s + "\n";
    return out;
}

// Finds each pattern in turn, each after the line the one before it matched; returns the
// index of the first pattern not found (the number of patterns when all were).
size_t inOrder(const std::vector<std::string>& said, const std::vector<std::string>& patterns, size_t from = 0) {
    size_t at = from;
    for (size_t p = 0; p < patterns.size(); ++p) {
        const std::regex re(patterns[p]);
        while (at < said.size() && !std::regex_search(said[at], re)) ++at;
        if (at == said.size()) return p;
        ++at;
    }
    return patterns.size();
}

int count(const std::vector<std::string>& said, const std::string& pattern) {
    const std::regex re(pattern);
    return static_cast<int>(
        std::count_if(said.begin(), said.end(), [&](const std::string& s) { return std::regex_search(s, re); }));
}

const char* const kCallsign = "Delta one two tree four";

// From the landing information to the tower's "continue approach", in order.
const std::vector<std::string>& approachCalls() {
    static const std::vector<std::string> calls = {
        // 550 from the Center: the STAR is KRATR3 or HHOOD5, the runway 28L.
        "^Delta one two tree four , (expect|landing runway|plan runway|runway two eight left +planned).*(kilo romeo "
        "alfa tango romeo tree|hotel hotel oscar oscar delta five)",
        // 1011 and its readback.
        "^Delta one two tree four , altimeter .*approach (on )?one one eight decimal one zero zero",
        "^altimeter .*contact PORTLAND INTL approach on one one eight decimal one zero zero .*Delta one two tree four "
        "\\.$",
        // 412 and Approach's answer (525 with a level, or radar contact 535).
        "^PORTLAND INTL approach, ",
        "^Delta one two tree four , (radar contact|.*(climb|descend|maintain))",
        // 610 and its readback.
        "^Delta one two tree four , .*[Cc]leared ILS runway two eight left +approach\\. Contact tower on one one eight "
        "decimal seven zero zero +when established",
        "[Cc]leared ILS runway two eight left +approach\\. Contact tower on one one eight decimal seven zero zero , "
        "Delta "
        "one two tree four \\.$",
        // 408 and 710.
        "^PORTLAND INTL Tower, .*Delta one two tree four .*two eight left",
        "^Delta one two tree four , .*continue",
    };
    return calls;
}

// The landing clearance with the host's wind (270 at 12 kt) and its readback.
const std::vector<std::string>& landingClearance() {
    static const std::vector<std::string> calls = {
        "two eight left .*'wind' two seven zero +degrees 12 knots|'wind' two seven zero +degrees 12 knots.*two eight "
        "left",
        "^(Runway two eight left +, cleared to land|Cleared to land runway two eight left +|Landing runway two eight "
        "left +), Delta one two tree four",
    };
    return calls;
}

// Off 28L: the pilot's readback of the vacate instruction with ground's frequency, then on
// ground the first call and, with no parking assigned at Portland, parking of choice.
const std::vector<std::string>& taxiInFrom28L() {
    static const std::vector<std::string> calls = {
        "^Vacating runway two eight left +, ground on one two one decimal niner zero zero +, Delta one two "
        "tree four",
        "^PORTLAND INTL Ground, .*Delta one two tree four , runway two eight left +vacated, request taxi to "
        "parking",
        "^Delta one two tree four , taxi to parking( of your choice)? *$",
    };
    return calls;
}

}  // namespace

// Tuned to ground once off the runway, the pilot's first call names the runway vacated and
// ground, speaking for Portland, gives parking of the pilot's choice (no parking assigned).
// The pilot stops just clear of the runway's edge, where ground answers as anywhere off it.
TEST(ApproachLandingScenario, CenterApproachTowerClearToLandAndVacateTo28LGround) {
    const std::string scenario = approachScenario(std::string(kLand28L) + R"scn(
expect text "vacate runway 28L, contact ground on 121\.900" within 60
seconds 10
)scn" + kJustOff28L + R"scn(
seconds 5
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121900
expect text "^Delta 1234, taxi to parking( of your choice)?$" within 60
expect text "PORTLAND INTL Ground: $"
seconds 10
)scn");
    ASSERT_FALSE(scenario.empty()) << "the demo no longer types its route";
    const Flight run = fly("approach-landing", scenario);
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;

    std::vector<std::string> all = approachCalls();
    for (const std::string& c : landingClearance()) all.push_back(c);
    all.push_back(
        "^Delta one two tree four , vacate runway two eight left +, contact ground on one two one decimal niner zero "
        "zero +when vacated");
    all.insert(all.end(), taxiInFrom28L().begin(), taxiInFrom28L().end());
    const size_t missing = inOrder(run.said, all);
    EXPECT_EQ(missing, all.size()) << "not heard in order: /" << (missing < all.size() ? all[missing] : "") << "/\n"
                                   << joined(run.said);
    EXPECT_EQ(count(run.said, "was not authorized"), 0) << joined(run.said);

    const std::vector<std::string> phases = {"APPROACH", "ARRIVAL_TOWER", "LANDED"};
    auto at = std::search(run.flow.begin(), run.flow.end(), phases.begin(), phases.end());
    EXPECT_NE(at, run.flow.end()) << joined(run.flow);
}

// Handed to the tower, the pilot never tunes it and lands on Approach's frequency: the
// landing is one without clearance, answered with ground's frequency on the frequency
// tuned; off the runway and on ground, the taxi-in goes on as after any landing.
TEST(ApproachLandingScenario, LandingWithoutCallingTheTowerIsAnsweredAndTheTaxiInFollows) {
    const std::string scenario = approachScenario(std::string(kLand28L) + R"scn(
expect text "^Delta 1234, contact ground on 121\.900$" within 60
seconds 10
)scn" + kExit28L + R"scn(
seconds 5
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121900
expect text "^Delta 1234, taxi to parking( of your choice)?$" within 60
expect text "PORTLAND INTL Ground: $"
seconds 10
)scn",
                                                  false);
    ASSERT_FALSE(scenario.empty()) << "the demo no longer types its route";
    const Flight run = fly("approach-no-tower-call", scenario);
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;

    std::vector<std::string> all(approachCalls().begin(), approachCalls().begin() + 7);
    all.push_back("^Delta one two tree four , contact ground on one two one decimal niner zero zero *$");
    all.insert(all.end(), taxiInFrom28L().begin(), taxiInFrom28L().end());
    const size_t missing = inOrder(run.said, all);
    EXPECT_EQ(missing, all.size()) << "not heard in order: /" << (missing < all.size() ? all[missing] : "") << "/\n"
                                   << joined(run.said);
    EXPECT_EQ(count(run.said, "PORTLAND INTL Tower|[Cc]leared to land|vacate runway"), 0) << joined(run.said);

    const std::vector<std::string> phases = {"ARRIVAL_TOWER", "LANDED"};
    EXPECT_NE(std::search(run.flow.begin(), run.flow.end(), phases.begin(), phases.end()), run.flow.end())
        << joined(run.flow);
}

TEST(ApproachLandingScenario, LandingOnTheOther28BringsTheRebukeNamingBothRunways) {
    const std::string scenario = approachScenario(std::string(kLand28R) + R"scn(
expect text "landing runway 28R was not authorized, you were cleared runway 28L" within 60
seconds 10
)scn" + kExit28R + "seconds 5\n");
    ASSERT_FALSE(scenario.empty()) << "the demo no longer types its route";
    const Flight run = fly("approach-wrong-runway", scenario);
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;

    std::vector<std::string> all = approachCalls();
    for (const std::string& c : landingClearance()) all.push_back(c);
    all.push_back(
        "^Vacating runway two eight right +immediately, ground on one two one decimal niner zero zero +when "
        "vacated, Delta one two tree four");
    const size_t missing = inOrder(run.said, all);
    EXPECT_EQ(missing, all.size()) << "not heard in order: /" << (missing < all.size() ? all[missing] : "") << "/\n"
                                   << joined(run.said);
    EXPECT_EQ(count(run.said, "vacate runway two eight"), 0) << "no plain vacate call: " << joined(run.said);
}

// The pilot reports the missed approach on final: the tower sends the flight around at
// 8000 ft (the field's 30 ft + 7000 rounded up to a whole thousand, above the flat ground's
// margin and the present altitude), and on the rebuilt arrival Approach's clearance for the
// ILS 28L and then the landing clearance come again. Once right after the tower's "continue
// approach", well out; once cleared to land, 0.8 nm short of the threshold, the report made
// as soon as the clearance is read back, the go-around flown on the heading the aircraft
// holds ("fly heading", never a turn onto it): neither the approach clearance nor a landing
// clearance may come while the aircraft climbs out over the runway. The approach is cleared
// again only once the flight, on the FMS, flies the leg from the rebuilt arrival's
// approximation point onto its final, and the landing only once it is lined up on the new
// approach.
TEST(ApproachLandingScenario, AMissedApproachOnFinalGoesAroundAndTheRebuiltArrivalIsClearedAgain) {
    struct Case {
        const char* name;
        const char* toTheGoAround;  // the steps before "Report missed approach"
        const char* goingAround;    // the pilot's flight until Approach's new clearance
        bool clearedBefore;         // the landing clearance came before the go-around
    };
    const Case cases[] = {
        {"after continue approach", "",
         "fly-fms 250 until \"[Cc]leared ILS runway 28L approach, Delta 1234\" within 1500\n", false},
        // The 5 nm final of 28L, then to 0.8 nm short of its threshold on the 3-degree path
        // (above the simulator's flat ground, which lies at Seattle's 433 ft where the flight
        // began); around, the climb straight out to 3 nm past the far end, then the rebuilt
        // arrival on the FMS.
        {"short final, cleared to land",
         "fly-to 45.540033 -122.480076 2000 180 within 600\n"
         "fly-to 45.574037 -122.567291 700 140 within 300\n"
         "expect text \"cleared to land\" within 30\n"
         "expect speech \"^(Runway two eight left +, cleared to land|Cleared to land runway|Landing runway)\" "
         "within 30\n",
         "fly-to 45.585593 -122.660915 2500 160 within 300\n"
         "fly-fms 250 until \"[Cc]leared ILS runway 28L approach, Delta 1234\" within 1500\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Once the landing clearance is read back the radio is the pilot's: the missed approach
        // is reported at once.
        const std::string scenario = approachScenario(std::string(c.toTheGoAround) + R"scn(
click-text "^Report missed approach$" within 10
expect text "^Delta 1234, go around" within 60
)scn" + c.goingAround + "seconds 5\n" + kLand28L + R"scn(
expect text "vacate runway 28L, contact ground on 121\.900" within 60
seconds 10
)scn");
        ASSERT_FALSE(scenario.empty()) << "the demo no longer types its route";
        const Flight run = fly(c.clearedBefore ? "approach-missed-short" : "approach-missed", scenario);
        ASSERT_EQ(run.process.exitCode, 0) << run.process.output;

        const std::string altitude = "(8000 feet|flight level eight zero)";
        std::vector<std::string> all = approachCalls();
        if (c.clearedBefore)
            for (const std::string& l : landingClearance()) all.push_back(l);
        all.push_back(
            "^(PORTLAND INTL Tower, Delta one two tree four +going around|PORTLAND INTL Tower, Delta one two tree "
            "four +, missed approach|Tower, Delta one two tree four +going around)");
        all.push_back("^Delta one two tree four , go around.*heading .*climb (and maintain )?" + altitude);
        const std::string goAroundReadback = "^Going around, (turn (left|right)|fly) heading .*, climb and maintain " +
                                             altitude + " ?, Delta one two tree four";
        all.push_back(goAroundReadback);
        // 610 again, heard on the tower: no hand-off in it.
        all.push_back("^Delta one two tree four , .*[Cc]leared ILS runway two eight left +approach *$");
        const std::string approachReadback =
            "[Cc]leared ILS runway two eight left +approach, Delta one two tree four \\.$";
        all.push_back(approachReadback);
        for (const std::string& l : landingClearance()) all.push_back(l);
        const size_t missing = inOrder(run.said, all);
        EXPECT_EQ(missing, all.size()) << "not heard in order: /" << (missing < all.size() ? all[missing] : "") << "/\n"
                                       << joined(run.said);
        EXPECT_EQ(count(run.said, "^Delta one two tree four , .*[Cc]leared ILS runway two eight left"), 2)
            << joined(run.said);
        // Sent around on the final, on the heading it flies: told to fly it, not to turn onto it,
        // and that is the runway's (28L's 299 degrees true, 280 magnetic at Portland), never the
        // way to the rebuilt arrival's first point behind the aircraft.
        if (c.clearedBefore) {
            EXPECT_EQ(count(run.said, "^(Delta one two tree four , go around|Going around), turn"), 0)
                << joined(run.said);
            EXPECT_EQ(count(run.said, "^Going around, fly heading two eight zero "), 1) << joined(run.said);
        }
        // One clearance and its readback for each approach flown to the runway, and none
        // between the go-around and Approach's new clearance.
        EXPECT_EQ(count(run.said, "[Cc]leared to land"), c.clearedBefore ? 4 : 2) << joined(run.said);
        const std::regex around(goAroundReadback), cleared(approachReadback), landing("[Cc]leared to land");
        const auto from = std::find_if(run.said.begin(), run.said.end(),
                                       [&](const std::string& l) { return std::regex_search(l, around); });
        const auto to =
            std::find_if(from, run.said.end(), [&](const std::string& l) { return std::regex_search(l, cleared); });
        EXPECT_EQ(std::count_if(from, to, [&](const std::string& l) { return std::regex_search(l, landing); }), 0)
            << joined(run.said);
        // Between the go-around and the new approach clearance the FMS began the leg from the
        // approximation point to the final point (both built points, named by position).
        const std::regex onTheFinal("^leg: entry [0-9]+ \\(\\+[^)]*\\) to entry [0-9]+ \\(\\+");
        const std::regex newClearance("^said: Delta one two tree four , .*[Cc]leared ILS runway two eight left +approach *$");
        const auto wentAround = std::find_if(run.events.begin(), run.events.end(), [&](const std::string& e) {
            return e.rfind("said: ", 0) == 0 && std::regex_search(e.substr(6), around);
        });
        const auto clearedAgain = std::find_if(wentAround, run.events.end(),
                                               [&](const std::string& e) { return std::regex_search(e, newClearance); });
        ASSERT_NE(clearedAgain, run.events.end()) << joined(run.events);
        EXPECT_NE(std::find_if(wentAround, clearedAgain, [&](const std::string& e) { return std::regex_search(e, onTheFinal); }),
                  clearedAgain)
            << "cleared for the approach before the final was flown:\n"
            << joined(run.events);
        const std::regex descent("^said: Delta one two tree four , .*descend");
        EXPECT_EQ(std::count_if(wentAround, clearedAgain, [&](const std::string& e) { return std::regex_search(e, descent); }),
                  0)
            << "told to descend while climbing out:\n"
            << joined(run.events);

        const std::vector<std::string> phases = {"ARRIVAL_TOWER", "DEPARTURE"};
        auto goneAround = std::search(run.flow.begin(), run.flow.end(), phases.begin(), phases.end());
        ASSERT_NE(goneAround, run.flow.end()) << joined(run.flow);
        EXPECT_NE(std::find(goneAround + 2, run.flow.end(), "ARRIVAL_TOWER"), run.flow.end()) << joined(run.flow);
        EXPECT_EQ(run.flow.back(), "LANDED") << joined(run.flow);
    }
}

// Off the script near the runway, on the ILS of 28L after the tower's "continue approach"
// (or, the tower not yet called, on Approach's frequency):
// - on a 5 nm final, intercepting the centre line of 28R 20 degrees from its left, the
//   pilot changes the runway to 28R in the Arrival Runway dialog with its defaults (a STAR
//   ticked). The dialog's preview starts at the aircraft, not at a fix behind it; the tower
//   tells the runway (no STAR in it), and the flight, straight in on the FMS, is cleared to
//   land on 28R before it has flown 5 nm;
// - the pilot flies the whole final on Approach's frequency, over the field and on beyond
//   its far end, heading away from the runway, and calls the tower only there: the tower
//   answers, and clears nobody to land who is heading away from the runway.
TEST(ApproachLandingScenario, OffTheScriptNearTheRunwayTheTowerClearsOnlyAFinalThatCanBeFlown) {
    struct Case {
        const char* name;
        std::string scenario;
        std::vector<std::string> heard;  // in order
        std::vector<std::string> never;
    };
    const Case cases[] = {
        {"runway changed on a 5 nm final",
         // 28R's final 7 and 5 nm out, on a course of 279 (true) to its centre line.
         approachScenario(R"scn(
fly-to 45.53836 -122.41721 2000 180 within 600
fly-to 45.54358 -122.46426 1600 160 within 300
menu Vorlane "ATC dialog"
click-text "^Change Arrival Runway$" within 5
click-text "^Runway 28R" within 10
expect text "^Aircraft$" within 5
expect no-text "^(KRATR|HELNS|Approximation|ILS.*)$"
click-text "^Confirm$" within 10
fly-fms 160 until "cleared to land" within 110
seconds 10
)scn"),
         {"^PORTLAND INTL Tower, .*Delta one two tree four",
          "^Delta one two tree four , (expect|landing|plan) .*runway two eight right",
          "^expect runway two eight right +, Delta one two tree four",
          "two eight right .*cleared to land|cleared to land runway two eight right"},
         {"runway in use", "arrival"}},
        {"tower called beyond the field",
         approachScenario(R"scn(
fly-fms 200 within 900
fly-to 45.59919 -122.63189 1500 140 within 300
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 118700
click-text "^Tower initial call$" within 30
expect text "^Delta 1234, .*continue" within 40
seconds 30
)scn",
                          false),
         {"^PORTLAND INTL Tower, .*Delta one two tree four", "^Delta one two tree four , .*continue"},
         {"[Cc]leared to land"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.scenario.empty()) << "the demo no longer types its route";
        const Flight run = fly("approach-off-script", c.scenario);
        EXPECT_EQ(run.process.exitCode, 0) << run.process.output.substr(
                                                  run.process.output.size() > 3000 ? run.process.output.size() - 3000 : 0)
                                           << joined(run.said);
        if (run.process.exitCode != 0) continue;
        const size_t missing = inOrder(run.said, c.heard);
        EXPECT_EQ(missing, c.heard.size()) << "not heard in order: /" << (missing < c.heard.size() ? c.heard[missing] : "")
                                           << "/\n"
                                           << joined(run.said);
        // From the tower's first word on.
        const std::regex tower(c.heard.front());
        const auto from = std::find_if(run.said.begin(), run.said.end(),
                                       [&](const std::string& l) { return std::regex_search(l, tower); });
        for (const std::string& pattern : c.never) {
            const std::regex re(pattern);
            EXPECT_EQ(std::count_if(from, run.said.end(), [&](const std::string& l) { return std::regex_search(l, re); }),
                      0)
                << pattern << "\n"
                << joined(run.said);
        }
    }
}

// On Approach the pilot cancels IFR from the ATC Dialog: the request names the controller
// tuned, Portland Approach, and the flight goes on as a VFR arrival: the flow stays in the
// arrival (never back to IDLE or a departure), Approach hands it to the tower, the tower
// clears it to land, and after the runway is vacated ground takes the taxi-in.
TEST(ApproachLandingScenario, IfrCancelledOnApproachGoesOnAsAVfrArrivalToTowerAndGround) {
    const std::string scenario = onApproachScenario(std::string(R"scn(
menu Vorlane "ATC dialog"
click-text "^Cancel IFR$" within 5
expect speech "^PORTLAND INTL approach, Delta one two tree four , please cancel IFR" within 60
expect speech "^IFR cancelled, Delta one two tree four" within 60
fly-fms 250 until "[Tt]ower (now )?on 118\.700"
seconds 20
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 118700
click-text "^Tower initial call$" within 30
expect text "PORTLAND INTL Tower: $" within 40
)scn") + testsupport::kLandAndTaxiIn28L);
    ASSERT_FALSE(scenario.empty()) << "the demo no longer types its route";
    const Flight run = fly("approach-cancel-ifr", scenario);
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;

    const std::vector<std::string> calls = {
        "^PORTLAND INTL approach, Delta one two tree four , please cancel IFR",
        "^Delta one two tree four , IFR cancelled",
        "^IFR cancelled, Delta one two tree four",
        "[Tt]ower (now )?on one one eight decimal seven zero zero",
        "^PORTLAND INTL Tower, .*Delta one two tree four",
        "^(Runway two eight left +, cleared to land|Cleared to land runway two eight left +|Landing runway two eight "
        "left +), Delta one two tree four",
        "^PORTLAND INTL Ground, .*Delta one two tree four , runway two eight left +vacated, request taxi to parking",
    };
    const size_t missing = inOrder(run.said, calls);
    EXPECT_EQ(missing, calls.size()) << "not heard in order: /" << (missing < calls.size() ? calls[missing] : "")
                                     << "/\n"
                                     << joined(run.said);
    EXPECT_EQ(count(run.said, "Seattle Center, Delta one two tree four , please cancel"), 0) << joined(run.said);

    // From the approach on, the flow only goes on toward the ground.
    const auto approach = std::find(run.flow.begin(), run.flow.end(), "APPROACH");
    ASSERT_NE(approach, run.flow.end()) << joined(run.flow);
    const std::vector<std::string> after(approach, run.flow.end());
    EXPECT_EQ(after, (std::vector<std::string>{"APPROACH", "ARRIVAL_TOWER", "LANDED"})) << joined(run.flow);
}

namespace {

// What was said before and after the first "shown instances" line of the host (the scenario's
// `log-lights`, a mark of where the aircraft is).
struct SaidAroundMark {
    std::vector<std::string> before, after;
    bool marked = false;
};

SaidAroundMark saidAroundMark(const std::string& output) {
    SaidAroundMark out;
    static const std::regex speech("^\\[speech +[0-9.]+\\] (.*)$");
    std::istringstream in(output);
    std::smatch m;
    for (std::string l; std::getline(in, l);) {
        if (!out.marked && l.find("xpsim: shown instances:") != std::string::npos) out.marked = true;
        if (std::regex_match(l, m, speech)) (out.marked ? out.after : out.before).push_back(m[1]);
    }
    return out;
}

}  // namespace

// Past the far end of 28L the pilot calls the tower (answered "continue") and flies a left-hand
// pattern by hand at 1,500 ft, 1.5 nm south of the runway: crosswind, a downwind past abeam the
// threshold, on to 2.5 nm out, a base leg heading for the extended centre line, then final down
// to 0.4 nm. Abeam the runway and on the base leg, within 3 nm of the threshold and with the
// runway the fix flown to, the aircraft is on no final: the landing clearance comes only once
// it has turned final.
TEST(ApproachLandingScenario, APatternFlownAbeamTheRunwayIsClearedToLandOnlyOnFinal) {
    const std::string scenario = approachScenario(R"scn(
fly-fms 200 within 900
fly-to 45.59919 -122.63189 1500 140 within 300
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 118700
click-text "^Tower initial call$" within 30
expect text "^Delta 1234, .*continue" within 40
fly-to 45.58703 -122.67407 1500 140 within 300
fly-to 45.55058 -122.58048 1500 140 within 300
fly-to 45.53841 -122.54930 1500 140 within 300
fly-to 45.56024 -122.53195 1000 140 within 300
log-lights
fly-to 45.57727 -122.57559 200 140 within 300
seconds 10
)scn",
                                                  false);
    ASSERT_FALSE(scenario.empty()) << "the demo no longer types its route";
    const Flight run = fly("approach-pattern", scenario);
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output.substr(
                                              run.process.output.size() > 3000 ? run.process.output.size() - 3000 : 0)
                                       << joined(run.said);
    const SaidAroundMark said = saidAroundMark(run.process.output);
    ASSERT_TRUE(said.marked) << "no mark where the base leg ends";
    EXPECT_EQ(inOrder(said.before,
                      {"^PORTLAND INTL Tower, .*Delta one two tree four", "^Delta one two tree four , .*continue"}),
              2u)
        << joined(said.before);
    EXPECT_EQ(count(said.before, "[Cc]leared to land"), 0) << "cleared in the pattern, before turning final:\n"
                                                           << joined(said.before);
    EXPECT_EQ(inOrder(said.after, landingClearance()), landingClearance().size()) << "not cleared on final:\n"
                                                                                  << joined(said.after);
}

}  // namespace file_ApproachLandingScenarioTest
