// The demo's flight (data/scenarios/demo.scn) filed with manual runway selection on and the
// route "SUMMA HELNS KRATR", run by the xpsim program with the real plugin on the sample
// scenery: the Departure Runway dialog is confirmed as it comes, the flight climbs out on
// the Center, and 80 nm from Portland the Arrival Runway dialog opens. Its rows carry the
// real localizer of 28L; a runway click shows the STAR search, the STARs come on a later
// navigation run, and KRATR3 with Confirm builds the arrival KRATR3 to 28L and gives the
// landing information, which the pilot reads back.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace file_ArrivalRunwayScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kDemo = std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/demo.scn";

bool replaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

// The demo with the runway dialogs: no unticking of "Manual runway selection", the
// Departure Runway dialog's Confirm (which asks for the clearance) in place of the
// clearance button, and the route given (by default ending at KRATR, where the STAR KRATR3
// begins).
std::string arrivalScenario(const std::string& steps, const std::string& route = "SUMMA HELNS KRATR") {
    std::string demo = testsupport::readFile(kDemo);
    if (!replaceOnce(demo, "click-text \"^Manual runway selection$\"\n", "") ||
        !replaceOnce(demo, "type \"SUMMA HELNS BTG\"", "type \"" + route + "\"") ||
        !replaceOnce(demo, "click-text \"^Request IFR Clearance$\" within 600", "click-text \"^Confirm$\" within 600"))
        return "";
    return demo + steps;
}

struct ArrivalRun {
    testsupport::ProcessResult process;
    std::string simRoot;
    std::vector<std::string> said;
};

ArrivalRun fly(const std::string& tag, const std::string& scenario) {
    ArrivalRun run;
    run.simRoot = testsupport::copySampleSim(tag);
    const std::string work = testsupport::makeTempDir(tag + "-work");
    testsupport::writeFile(run.simRoot + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\nexportGeoJSON=true\n[Radio]\nisSpeechActivated=true\n"
                           "[Runway & SID/STAR Selection]\nmanualRunwaySelection=true\npreviewSIDSTAR=true\n");
    const std::string file = testsupport::writeFile(work, tag + ".scn", scenario);
    run.process =
        testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster",
                                 "--sim-root", run.simRoot, "--plugin", VORLANE_XPL, "--scenario", file, "--verbose"});
    std::istringstream in(run.process.output);
    static const std::regex line("^\\[speech +[0-9.]+\\] (.*)$");
    std::smatch m;
    for (std::string l; std::getline(in, l);)
        if (std::regex_match(l, m, line)) run.said.push_back(m[1]);
    return run;
}

// The names of the points of FlightPlan.geojson, in plan order.
std::vector<std::string> planNames(const std::string& geojson) {
    std::vector<std::string> out;
    static const std::regex name("\"properties\":\\{\"name\":\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(geojson.begin(), geojson.end(), name); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

}  // namespace

TEST(ArrivalRunwayScenario, EightyMilesOutTheArrivalRunwayAndStarArePickedAndFlown) {
    // Along the route toward SUMMA with every instruction read back, to 77 nm from Portland.
    const std::string scenario = arrivalScenario(R"scn(
answer-readbacks on
fly-to 47.326603 -122.068133 21000 250
fly-to 46.800000 -122.020000 21000 250
expect text "^Runway 28L  \(ILS 110\.50 / 299°\)$" within 60
expect text "^Runway 21$"
expect text "^Choose STAR \(pick a runway first\)$"
answer-readbacks off
click-text "^Runway 28L  \(ILS 110\.50 / 299°\)$"
expect text "^(Searching STAR\.\.\.|KRATR3)$" within 1
expect text "^KRATR3$" within 5
expect text "^HHOOD5$"
click-text "^KRATR3$"
screenshot arrival-runway.png
click-text "^Confirm$"
expect text "Delta 1234, .*KRATR3" within 30
click-text "^Readback$" within 30
seconds 10
)scn");
    ASSERT_FALSE(scenario.empty()) << "the demo no longer files the way this test changes";
    const ArrivalRun run = fly("arrival-runway", scenario);
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;

    const std::vector<std::string> plan =
        planNames(testsupport::readFile(run.simRoot + "/Resources/plugins/Vorlane/geojson/FlightPlan.geojson"));
    std::string seen;
    for (const std::string& n : plan) seen += n + " ";
    const std::vector<std::string> arrival = {"KRATR", "OKARE", "CREAK", "THEID"};
    auto at = std::search(plan.begin(), plan.end(), arrival.begin(), arrival.end());
    EXPECT_NE(at, plan.end()) << "KRATR3 from KRATR: " << seen;
    ASSERT_FALSE(plan.empty());
    EXPECT_EQ(plan.back(), "Runway 28L") << seen;

    // Confirm gave the landing information for that arrival, and it was read back.
    std::string heard;
    for (const std::string& l : run.said) heard += l + "\n";
    const auto info = std::find_if(run.said.begin(), run.said.end(), [](const std::string& l) {
        return l.rfind("Delta one two tree four , ", 0) == 0 &&
               l.find("kilo romeo alfa tango romeo tree") != std::string::npos &&
               l.find("two eight left") != std::string::npos;
    });
    ASSERT_NE(info, run.said.end()) << heard;
    ASSERT_LT(info + 1, run.said.end()) << heard;
    EXPECT_NE(info[1].find("Delta one two tree four ."), std::string::npos) << "read back: " << info[1];

    // The arrival from KRATR has an approximation point off the final's axis; where it was
    // put is a developer's line, kept out of the simulator's log outside developer mode.
    const std::string log = testsupport::readFile(run.simRoot + "/Log.txt");
    EXPECT_EQ(log.find("IFR APX"), std::string::npos) << "developer lines only in developer mode";
}

// "Don't use STAR" ticked right after a runway click, before the STAR search has run: the
// search is dropped with the STAR section, and so is its "Searching STAR..." line, which
// would otherwise stay for good; Confirm then builds the arrival to 28L without a STAR.
TEST(ArrivalRunwayScenario, DontUseStarAfterARunwayClickLeavesNoSearchShowing) {
    const std::string scenario = arrivalScenario(R"scn(
answer-readbacks on
fly-to 47.326603 -122.068133 21000 250
fly-to 46.800000 -122.020000 21000 250
expect text "^Runway 28L  \(ILS 110\.50 / 299°\)$" within 60
answer-readbacks off
click-text "^Runway 28L  \(ILS 110\.50 / 299°\)$"
click-text "^Don't use STAR$"
expect text "^Choose STAR \(uncheck Don't use STAR first\)$" within 1
expect no-text "^Searching STAR" within 5
click-text "^Confirm$"
expect text "Delta 1234, " within 30
click-text "^Readback$" within 30
seconds 10
)scn");
    ASSERT_FALSE(scenario.empty()) << "the demo no longer files the way this test changes";
    const ArrivalRun run = fly("arrival-runway-no-star", scenario);
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;

    const std::vector<std::string> plan =
        planNames(testsupport::readFile(run.simRoot + "/Resources/plugins/Vorlane/geojson/FlightPlan.geojson"));
    std::string seen;
    for (const std::string& n : plan) seen += n + " ";
    ASSERT_FALSE(plan.empty());
    EXPECT_EQ(plan.back(), "Runway 28L") << seen;
    EXPECT_EQ(std::find(plan.begin(), plan.end(), "OKARE"), plan.end()) << "no STAR: " << seen;
}

// The route ends at SUMMA, 67 nm from Portland, and the pilot picks 28L without a STAR as
// soon as the dialog comes (SUMMA being the fix flown to): past SUMMA the plan goes on to
// the approximation point, and the flight, still with the Center, moves on to the next
// sector and is handed to Portland Approach 42 nm out, as with a STAR.
TEST(ArrivalRunwayScenario, WithoutAStarTheCenterStillHandsTheFlightToApproach) {
    const std::string scenario = arrivalScenario(R"scn(
answer-readbacks on
answer-in-turn "^Don't use STAR$" "^Runway 28L  \(ILS 110\.50 / 299°\)$" "^Confirm$"
fly-fms 300 until "124\.200" within 3000
seconds 10
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 124200
click-text "^Seattle Center initial call$" within 30
expect text "Seattle Center: $" within 30
seconds 20
fly-fms 300 until "approach (on )?118\.100" within 900
seconds 20
)scn",
                                                 "SUMMA");
    ASSERT_FALSE(scenario.empty()) << "the demo no longer files the way this test changes";
    const ArrivalRun run = fly("arrival-no-star", scenario);
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;

    std::string heard;
    for (const std::string& l : run.said) heard += l + "\n";
    auto first = [&](const std::string& pattern) {
        const std::regex re(pattern);
        return std::find_if(run.said.begin(), run.said.end(),
                            [&](const std::string& l) { return std::regex_search(l, re); });
    };
    const auto handoff = first("^Delta one two tree four , .*approach (on )?one one eight decimal one zero zero");
    ASSERT_NE(handoff, run.said.end()) << heard;
    EXPECT_LT(first("runway two eight left"), handoff) << "the landing information first: " << heard;
    EXPECT_GT(first("[Cc]leared ILS"), handoff) << "no approach clearance from the Center: " << heard;
}

}  // namespace file_ArrivalRunwayScenarioTest
