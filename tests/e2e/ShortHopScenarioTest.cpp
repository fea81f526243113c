// Short hops flown as a user flies them, off the script: the demo's departure from
// Seattle-Tacoma gate A1 (data/scenarios/demo.scn) with the plan typed for Boeing Field, 6 nm
// north, or Renton, 7 nm east, direct (no route), the transition levels at 18,000 ft, run by
// the xpsim program with the real plugin on the sample scenery. After the take-off the
// pilot reads every instruction back, is handed straight to the arrival's Approach, tunes
// and calls it and flies on the simulator's FMS; then, one hop each:
// - cleared for Boeing Field's 13R, the pilot lands on Renton's 16 instead: the flight goes
//   on there, the tower's word with Renton's ground, and ground's taxi-in at Renton;
// - cleared to land on 13R, the pilot goes around: sent around at the hop's own 3000 ft, and
//   cleared for the approach again only once the FMS flies the rebuilt arrival's final;
// - to Renton at 6000 ft, whose runways have no approach procedure: the visual approach is
//   cleared down at 3000 ft, not at the hop's cruise level.
// A hop below the level a SID fix asks for is never told to climb above its cruise level.
// The File Flight Plan form's airway route generator sends a 6 nm hop direct, not out to the
// airways 20 nm away and back.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace file_ShortHopScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kDemo = std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/demo.scn";

// The demo's departure filed to `arrival` at `level` (hundreds of feet), no route, the
// runway by the wind, up to the climb-out from 16L, then `steps`. Empty when the demo no
// longer reads the way this builds on.
std::string hopScenario(const std::string& arrival, const std::string& level, const std::string& steps) {
    const std::string demo = testsupport::readFile(kDemo);
    const size_t form = demo.find("click-text \"^File flight plan$\"");
    const size_t clearance = demo.find("# The IFR clearance from delivery.");
    const size_t center = demo.find("# Tower hands the flight to the Center");
    if (form == std::string::npos || clearance == std::string::npos || center == std::string::npos) return "";
    std::string departure = demo.substr(clearance, center - clearance);
    const std::string squawk = "expect text \"PORTLAND INTL.*16L.*squawk\" within 30";
    const size_t at = departure.find(squawk);
    if (at == std::string::npos) return "";
    departure.replace(at, squawk.size(), "expect text \"squawk\" within 30");
    std::string out = demo.substr(0, form) +
                      "click-text \"^File flight plan$\" within 10\nframes 2\nclick-text \"^KSEA$\"\nkey TAB\n"
                      "key ctrl+a\ntype " +
                      arrival +
                      "\nkey TAB\nkey ctrl+a\ntype 18000\nkey TAB\nkey ctrl+a\ntype 18000\nkey TAB\nkey ctrl+a\ntype " +
                      level +
                      "\nkey TAB\nkey ctrl+a\ntype DAL\nkey TAB\nkey ctrl+a\ntype 1234\n"
                      "click-text \"^Manual runway selection$\"\nclick-text \"^Insert Flightplan$\"\n\n";
    std::istringstream lines(departure);
    for (std::string l; std::getline(lines, l);)
        if (l.rfind("screenshot ", 0) != 0 && l.rfind("top-view ", 0) != 0) out += l + "\n";
    return out + steps;
}

// Handed straight to the arrival's Approach after the take-off: tuned and called.
const char* const kApproach = R"scn(answer-readbacks on
expect text "approach on 125\.900" within 120
seconds 15
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 125900
click-text "^Approach initial call$" within 30
)scn";

// On the FMS to Boeing Field's tower hand-off, tuned and called.
const char* const kBoeingTower = R"scn(fly-fms 180 until "Contact tower on 120\.600" within 900
seconds 15
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 120600
click-text "^Tower initial call$" within 30
expect text "^Delta 1234, .*continue" within 40
)scn";

struct Hop {
    const char* name;
    std::string scenario;
    std::vector<std::string> heard;  // in order
    std::vector<std::string> never;
    // The new approach clearance after a go-around: heard only once the FMS flies the leg
    // from the rebuilt arrival's approximation point to its final point.
    const char* clearedAgain = nullptr;
    const char* flowReaches = nullptr;  // a flow phase the flight comes to
};

struct HopRun {
    testsupport::ProcessResult process;
    std::vector<std::string> said;
    std::vector<std::string> flow;
    std::vector<std::string> events;  // what was said and the FMS's legs, as they came
};

HopRun fly(const std::string& tag, const std::string& scenario) {
    const std::string simRoot = testsupport::copySampleSim(tag);
    const std::string work = testsupport::makeTempDir(tag + "-work");
    testsupport::writeFile(simRoot + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n");
    const std::string file = testsupport::writeFile(work, tag + ".scn", scenario);
    HopRun run;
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

// The index of the first pattern not heard, each after the line the one before matched.
size_t inOrder(const std::vector<std::string>& said, const std::vector<std::string>& patterns) {
    size_t at = 0;
    for (size_t p = 0; p < patterns.size(); ++p) {
        const std::regex re(patterns[p]);
        while (at < said.size() && !std::regex_search(said[at], re)) ++at;
        if (at == said.size()) return p;
        ++at;
    }
    return patterns.size();
}

const char* const kBoeingApproach = "^Boeing Field King Co +approach, .*Delta one two tree four";
// A climb above the hops' 3000 ft.
const char* const kClimbAboveCruise = "climb(ing)? (now )?to [4-9][0-9]{3} feet";

std::vector<Hop> hops() {
    return {
        {"LandedAtRentonInsteadOfBoeingField",
         hopScenario("KBFI", "30", std::string(kApproach) + kBoeingTower + R"scn(land 47.4978 -122.2164 174
expect text "^Delta 1234, contact ground on 121\.600$" within 120
seconds 10
taxi-to 47.4945 -122.2180 15
seconds 5
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121600
click-text "^Ground initial call$" within 60
expect text "^Delta 1234, .*(taxi|parking)" within 60
expect no-text "^Report missed approach$"
seconds 10
)scn"),
         {kBoeingApproach, "[Cc]leared ILS runway one tree right", "^Boeing Field King Co +Tower, ",
          "^Delta one two tree four , contact ground on one two one decimal six zero zero",
          "^Vacating runway one six +, ground on one two one decimal six zero zero",
          "^Renton Muni Ground, .*Delta one two tree four , runway one six +vacated",
          "^Delta one two tree four , .*(taxi|parking)"},
         {kClimbAboveCruise},
         nullptr,
         "LANDED"},
        {"GoneAroundAtBoeingField",
         hopScenario("KBFI", "30", std::string(kApproach) + kBoeingTower + R"scn(fly-fms 180 until "cleared to land" within 1500
seconds 35
click-text "^Report missed approach$" within 30
expect text "^Delta 1234, go around" within 60
fly-to 47.48786 -122.26656 3000 160 within 300
fly-fms 200 until "[Cc]leared ILS runway 13R approach, Delta 1234" within 1500
seconds 5
)scn"),
         {kBoeingApproach, "cleared to land", "^Delta one two tree four , go around.*climb (and maintain )?3000 feet",
          "^Going around, .*climb and maintain 3000 feet"},
         {kClimbAboveCruise, "8000 feet|flight level eight zero"},
         "Delta one two tree four , .*[Cc]leared ILS runway one tree right +approach *$"},
        {"ToRentonAtSixThousandFeet",
         hopScenario("KRNT", "60", std::string(kApproach) + R"scn(fly-fms 180 until "Cleared visual runway" within 900
seconds 5
)scn"),
         {"^Renton Muni +approach, .*Delta one two tree four",
          "^Delta one two tree four , (descend to|maintain|climb to) 3000 feet.*[Cc]leared visual runway"},
         {}},
    };
}

void PrintTo(const Hop& hop, std::ostream* out) { *out << hop.name; }

class ShortHop : public testing::TestWithParam<Hop> {};

}  // namespace

TEST_P(ShortHop, OffTheScriptTheFlightGoesOnAsItsOwnLevelsAndFieldAllow) {
    const Hop& h = GetParam();
    ASSERT_FALSE(h.scenario.empty()) << "the demo no longer reads the way the hop builds on";
    const HopRun run = fly(std::string("hop-") + h.name, h.scenario);
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output.substr(
                                              run.process.output.size() > 3000 ? run.process.output.size() - 3000 : 0)
                                       << joined(run.said);
    const size_t missing = inOrder(run.said, h.heard);
    EXPECT_EQ(missing, h.heard.size()) << "not heard in order: /" << (missing < h.heard.size() ? h.heard[missing] : "")
                                       << "/\n"
                                       << joined(run.said);
    for (const std::string& pattern : h.never) {
        const std::regex re(pattern);
        EXPECT_EQ(std::count_if(run.said.begin(), run.said.end(),
                                [&](const std::string& l) { return std::regex_search(l, re); }),
                  0)
            << pattern << "\n"
            << joined(run.said);
    }
    if (h.flowReaches) {
        EXPECT_NE(std::find(run.flow.begin(), run.flow.end(), h.flowReaches), run.flow.end()) << joined(run.flow);
    }
    if (!h.clearedAgain) return;
    // Gone around: between the readback and the new approach clearance, no descent, and
    // the FMS began the leg from the approximation point to the final point (both built
    // points, named by their position).
    const std::regex around("^said: Going around"), cleared(std::string("^said: ") + h.clearedAgain),
        final("^leg: entry [0-9]+ \\(\\+[^)]*\\) to entry [0-9]+ \\(\\+"), descent("^said: .*descend");
    const auto from = std::find_if(run.events.begin(), run.events.end(),
                                   [&](const std::string& e) { return std::regex_search(e, around); });
    const auto to =
        std::find_if(from, run.events.end(), [&](const std::string& e) { return std::regex_search(e, cleared); });
    ASSERT_NE(to, run.events.end()) << joined(run.events);
    EXPECT_NE(std::find_if(from, to, [&](const std::string& e) { return std::regex_search(e, final); }), to)
        << "cleared for the approach before the final was flown:\n"
        << joined(run.events);
    EXPECT_EQ(std::count_if(from, to, [&](const std::string& e) { return std::regex_search(e, descent); }), 0)
        << joined(run.events);
}

INSTANTIATE_TEST_SUITE_P(FromSeattleTacoma, ShortHop, testing::ValuesIn(hops()),
                         [](const testing::TestParamInfo<Hop>& info) { return std::string(info.param.name); });

// The airway route generator for Boeing Field to Seattle-Tacoma, 5 nm apart: the airways'
// way round (out to Olympia and back, some 90 nm) is no route for them; the route field is
// emptied, the hop goes direct.
TEST(ShortHopForm, AHopShorterThanTheAirwaysWayRoundIsGeneratedDirect) {
    const HopRun run = fly("hop-generated", R"scn(place 47.44221033 -122.30213657 45.4
set sim/flightmodel/engine/ENGN_running 0,0
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 128000
expect log found 'KSEA' within 1
seconds 3
click-text "^File flight plan$" within 10
frames 2
click-text "^KSEA$"
key ctrl+a
type KBFI
key TAB
key ctrl+a
type KSEA
click-beside-text 50 -25 "^Flight Plan Waypoints$"
key ctrl+a
type "SUMMA HELNS"
frames 2
click-text "^Generate Random Flight Plan$"
expect text "Generated 0 fix\(es\) via airways: KBFI -> KSEA" within 600
expect no-text "^SUMMA HELNS$"
)scn");
    EXPECT_EQ(run.process.exitCode, 0) << run.process.output.substr(
                                              run.process.output.size() > 3000 ? run.process.output.size() - 3000 : 0);
}

}  // namespace file_ShortHopScenarioTest
