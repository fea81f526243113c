// The Fresno flight (data/scenarios/fresno.scn: Seattle-Tacoma to Fresno, manual runway and
// parking selection on, the arrival picked as runway 29R with BEREN1 from LIN) flown as the
// pilot flies it up to the landing information, just past LIN, the route's last fix; then the
// pilot hand-flies on along BEREN1 to 48 nm past LIN, about 50 nm from Fresno, still with
// Oakland Center, and leaves the script there through the ATC Dialog: on one flight the
// arrival runway is changed to 29L without a STAR, on another a MAYDAY is declared. Either
// rebuilds the arrival while the aircraft is well past the route's last fix, so the rebuilt
// plan must go on from where the aircraft is.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace file_RebuiltArrivalScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kFresno = std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/fresno.scn";

// The Fresno flight to the landing information for 29R and BEREN1, then by hand along
// BEREN1 toward BEREN to 48 nm past LIN, then `steps`. Empty when fresno.scn no longer has
// the Oakland Center call this cuts after.
std::string pastTheLastRouteFix(const std::string& steps) {
    const std::string fresno = testsupport::readFile(kFresno);
    const std::string call = "click-text \"^Oakland Center initial call$\" within 30\n";
    const size_t at = fresno.find(call);
    if (at == std::string::npos) return "";
    return fresno.substr(0, at + call.size()) + R"scn(
seconds 30
fly-fms 420 until "Delta 1234, .*(BEREN1.*29R|29R.*BEREN1)" within 3600
seconds 15
fly-to 37.43 -120.36 19000 420
)scn" + steps;
}

struct Event {
    bool speech = false;  // else a flow transition
    double t = 0;         // simulator seconds (speech only)
    std::string text;     // what was said, or the phase moved into
};

struct Flight {
    testsupport::ProcessResult process;
    std::vector<Event> events;  // in order
    std::string simRoot;
};

Flight fly(const std::string& tag, const std::string& scenario) {
    Flight f;
    f.simRoot = testsupport::copySampleSim(tag);
    const std::string work = testsupport::makeTempDir(tag + "-work");
    testsupport::writeFile(f.simRoot + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\nexportGeoJSON=true\n[Radio]\nisSpeechActivated=true\n"
                           "[Runway & SID/STAR Selection]\nmanualRunwaySelection=true\nmanualParkingSelection=true\n");
    const std::string file = testsupport::writeFile(work, tag + ".scn", scenario);
    f.process = testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster",
                                         "--sim-root", f.simRoot, "--plugin", VORLANE_XPL, "--scenario", file, "--fps",
                                         "10", "--verbose"});
    std::istringstream in(f.process.output);
    static const std::regex speech("^\\[speech +([0-9.]+)\\] (.*)$");
    static const std::regex transition("Vorlane \\[ATCFlow\\] Transition: [A-Z_]+ -> ([A-Z_]+)");
    std::smatch m;
    for (std::string l; std::getline(in, l);) {
        if (std::regex_match(l, m, speech))
            f.events.push_back({true, std::stod(m[1]), m[2]});
        else if (std::regex_search(l, m, transition))
            f.events.push_back({false, 0, m[1]});
    }
    return f;
}

// The index of the first transmission from `from` on that matches; -1 when none.
int said(const Flight& f, const std::string& pattern, int from = 0) {
    const std::regex re(pattern);
    for (int i = std::max(from, 0); i < static_cast<int>(f.events.size()); ++i)
        if (f.events[static_cast<size_t>(i)].speech && std::regex_search(f.events[static_cast<size_t>(i)].text, re))
            return i;
    return -1;
}

std::string transcript(const Flight& f) {
    std::string out;
    for (const Event& e : f.events) out += (e.speech ? "" : "  -> ") + e.text + "\n";
    return out;
}

// The names of the points of FlightPlan.geojson, in plan order.
std::vector<std::string> planNames(const Flight& f) {
    const std::string geojson =
        testsupport::readFile(f.simRoot + "/Resources/plugins/Vorlane/geojson/FlightPlan.geojson");
    std::vector<std::string> out;
    static const std::regex name("\"properties\":\\{\"name\":\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(geojson.begin(), geojson.end(), name); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

const char* const kCallsign = "Delta one two tree four";

}  // namespace

// Runway 29L without a STAR: the FMS goes on to the rebuilt arrival ahead, never back to LIN
// 48 nm behind, and the flight stays with the Center until it hands the flight to Fresno
// Approach.
TEST(RebuiltArrivalScenario, ARunwayChangePastTheLastRouteFixFliesOnAndApproachStillTakesOver) {
    const std::string scenario = pastTheLastRouteFix(R"scn(
menu Vorlane "ATC dialog"
click-text "^Change Arrival Runway$" within 5
click-text "^Don't use STAR$" within 5
click-text "^Runway 29L$" within 5
click-text "^Confirm$" within 5
expect text "Delta 1234, .*runway 29L" within 30
# The FMS flies to a point of the rebuilt arrival (a position, not a named fix).
expect fms "^[-+][0-9]" within 5
fly-fms 420 until "approach (on )?132\.200" within 900
seconds 20
)scn");
    ASSERT_FALSE(scenario.empty()) << "fresno.scn no longer has the Oakland Center call";
    const Flight f = fly("rebuilt-runway-change", scenario);
    ASSERT_EQ(f.process.exitCode, 0) << f.process.output;

    const int landingInfo = said(f, std::string("^") + kCallsign + " , .*runway two niner left");
    ASSERT_GE(landingInfo, 0) << transcript(f);
    const int handoff = said(f, std::string("^") + kCallsign + " , .*approach (on )?one tree two decimal two zero zero",
                             landingInfo + 1);
    ASSERT_GE(handoff, 0) << transcript(f);
    EXPECT_GE(said(f,
                   "contact Fresno Air Terminal approach on one tree two decimal two zero zero .*" +
                       std::string(kCallsign) + " \\.$",
                   handoff + 1),
              0)
        << "read back: " << transcript(f);
    // No phase change stood in for the hand-off: the flow was not moved to APPROACH in
    // between.
    for (int i = landingInfo; i < handoff; ++i)
        EXPECT_TRUE(f.events[static_cast<size_t>(i)].speech || f.events[static_cast<size_t>(i)].text != "APPROACH")
            << transcript(f);
}

// The MAYDAY from the north-west with 29R planned: the emergency arrival is straight in to
// 11L, the end that faces the aircraft, not round the field to 29R; the landing clearance
// comes within 16 minutes (the straight-in takes about 11; round the field, 24).
TEST(RebuiltArrivalScenario, AMaydayFiftyMilesOutLandsStraightInOnTheRunwayEndItFaces) {
    const std::string scenario = pastTheLastRouteFix(R"scn(
menu Vorlane "ATC dialog"
expect text "^KFAT$" within 5
click-text "^Declare emergency$"
expect speech "squawk [a-z ]+ \. .*Fresno Air Terminal" within 60
seconds 20
fly-fms 420 until "approach (on )?132\.200" within 900
seconds 10
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 132200
click-text "^Approach initial call$" within 30
fly-fms 250 until "Contact tower on 118\.200" within 1500
seconds 10
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 118200
click-text "^Tower initial call$" within 30
fly-fms 200 until "cleared to land" within 2400
seconds 10
)scn");
    ASSERT_FALSE(scenario.empty()) << "fresno.scn no longer has the Oakland Center call";
    const Flight f = fly("rebuilt-mayday", scenario);
    ASSERT_EQ(f.process.exitCode, 0) << f.process.output;

    const int call = said(f, "(MAYDAY|PAN[- ]PAN|declaring emergency).*landing at Fresno Air Terminal");
    ASSERT_GE(call, 0) << transcript(f);
    const int clearance = said(f, "squawk [a-z ]+ \\. .*Fresno Air Terminal.*runway one one left", call + 1);
    EXPECT_GE(clearance, 0) << "the emergency clearance names 11L: " << transcript(f);
    const int landing = said(f, "cleared to land", call + 1);
    ASSERT_GE(landing, 0) << transcript(f);
    const double minutes = (f.events[static_cast<size_t>(landing)].t - f.events[static_cast<size_t>(call)].t) / 60.0;
    EXPECT_LT(minutes, 16.0) << transcript(f);
    EXPECT_TRUE(std::regex_search(f.events[static_cast<size_t>(landing)].text, std::regex("one one left")))
        << f.events[static_cast<size_t>(landing)].text;

    // Straight in: the final point and the runway, no approximation point to turn at. The
    // vectors on the way there name no point the plugin built (the final point "ILS").
    EXPECT_EQ(planNames(f), (std::vector<std::string>{"ILS", "Runway 11L"})) << transcript(f);
    EXPECT_LT(said(f, "india lima sierra"), 0) << transcript(f);
}

}  // namespace file_RebuiltArrivalScenarioTest
