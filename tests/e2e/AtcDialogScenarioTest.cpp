// The ATC Dialog in flight, run by the xpsim program with the plugin's test build on the
// sample scenery, its random generator seeded so that each run draws the same: the demo's
// departure (data/scenarios/demo.scn) climbing on the Center, then the pilot opens "ATC
// dialog" from the Plugins menu and asks for another level, jumps to a later fix and declares
// an emergency to the suggested airport, asking the controller to say the clearance again
// several times; on a second run the pilot first tries an emergency to a heliport, then
// cancels IFR. Every button is clicked by its drawn label and every text typed as a user
// types it.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace file_AtcDialogScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kDemo = std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/demo.scn";

// The test build with its random generator seeded: the same phrases, the same emergency
// call and the same answers every run.
testsupport::ProcessResult fly(const std::string& tag, const std::string& steps, unsigned seed) {
    const testsupport::ScopedEnv switches("VORLANE_TEST_SWITCHES", "seed=" + std::to_string(seed));
    const std::string simRoot = testsupport::copySampleSim(tag);
    const std::string work = testsupport::makeTempDir(tag + "-work");
    testsupport::writeFile(simRoot + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n");
    // Whatever the Center still says after the demo's last readback is read back first.
    const std::string settle = "answer-readbacks on\nseconds 10\nanswer-readbacks off\n";
    const std::string scenario =
        testsupport::writeFile(work, tag + ".scn", testsupport::readFile(kDemo) + settle + steps);
    return testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster",
                                    "--sim-root", simRoot, "--plugin", VORLANE_TEST_XPL, "--scenario", scenario,
                                    "--verbose"});
}

// What the simulator's voice said, in order (xpsim --verbose prints "[speech T] TEXT").
std::vector<std::string> spoken(const std::string& output) {
    std::vector<std::string> out;
    std::istringstream in(output);
    static const std::regex line("^\\[speech +[0-9.]+\\] (.*)$");
    std::smatch m;
    for (std::string l; std::getline(in, l);)
        if (std::regex_match(l, m, line)) out.push_back(m[1]);
    return out;
}

// The index of the first transmission from `from` on that matches; -1 when none.
int find(const std::vector<std::string>& said, const std::string& pattern, int from = 0) {
    const std::regex re(pattern);
    for (int i = std::max(from, 0); i < static_cast<int>(said.size()); ++i)
        if (std::regex_search(said[static_cast<size_t>(i)], re)) return i;
    return -1;
}

std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& p : v) out += p + "\n";
    return out;
}

// The flow phases moved to, in order.
std::vector<std::string> phases(const std::string& output) {
    std::vector<std::string> out;
    static const std::regex line("Vorlane \\[ATCFlow\\] Transition: ([A-Z_]+) -> ([A-Z_]+)");
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it) out.push_back((*it)[2]);
    return out;
}

// The pilot asks the controller to say the held clearance again, n times: the pilot's
// say-again is held in turn, and its Readback brings the clearance anew.
std::string sayAgainTimes(int n) {
    std::string steps;
    for (int i = 0; i < n; ++i)
        steps +=
            "click-text \"^Say again$\" within 30\nexpect speech \"^(Say again|Repeat last)\" within 30\n"
            "click-text \"^Readback$\" within 30\n"
            "expect speech \"squawk [a-z ]+ \\. .*Seattle Tacoma Intl\" within 30\n";
    return steps;
}

}  // namespace

// A seed whose draws make the pilot's call a PAN-PAN: the one call with a single right
// answer, so a wrong answer to any of the seven clearances fails the test.
constexpr unsigned kPanPanSeed = 5;

// In flight from the ATC Dialog: a level asked for, a jump to a later fix and an emergency,
// a PAN-PAN (the seed draws it), whose clearance the pilot asks to hear again six times.
// The controller answers the call made, and repeats the code the aircraft squawks: a PAN-PAN
// keeps the code it was given, only a distress call squawks 7700. A heading the controller
// gave while the clearance was held is heard once the pilot has read the clearance back,
// before Approach takes the flight.
TEST(AtcDialogScenario, LevelChangeJumpAndEmergencyFromTheDialog) {
    const testsupport::ProcessResult run = fly("atcdialog-emergency", R"scn(
# The level field holds the filed level; the pilot types 350 over it.
menu Vorlane "ATC dialog"
expect text "^Change FL$" within 5
click-text "^210$"
key END
key BACK
key BACK
key BACK
type 350
click-text "^Change FL$"
expect speech "Seattle Center, .*flight level tree (fife|five) zero" within 30
answer-readbacks on
seconds 20
answer-readbacks off

# A jump to a later fix of the plan; the FMS flies to it, straight from where the aircraft
# is (X-Plane 12's direct-to), not along the plan's leg from the fix before it.
menu Vorlane "ATC dialog"
click-text "^Jump to waypoint$" within 5
click-text "^BTG$" within 5
expect fms "^BTG$" within 2
expect log "FMS: direct to entry [0-9]+ \(BTG\)"
menu Vorlane "ATC dialog"
click-text "^Jump to waypoint$" within 5
expect text "^BTG \*$" within 5
click-text "^BTG \*$"

# The emergency to the airport the dialog suggests, the nearest one.
menu Vorlane "ATC dialog"
expect text "^KSEA$" within 5
click-text "^Declare emergency$"
expect speech "declaring emergency|technical problem" within 30
click-text "^Readback$" within 30
expect speech "squawk [a-z ]+ \. .*Seattle Tacoma Intl" within 30
)scn" + sayAgainTimes(6) + R"scn(
click-text "^Readback$" within 30
expect speech "(7700 on the box|squawking [a-z ]+), cleared to Seattle Tacoma Intl" within 30
# Then on with the Seattle-Tacoma approach, every instruction read back.
answer-readbacks on
expect speech "approach on one two zero decimal one zero zero" within 120
seconds 5
)scn",
                                               kPanPanSeed);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> said = spoken(run.output);
    const int request = find(said, "request .*flight level tree (fife|five) zero");
    ASSERT_GE(request, 0) << joined(said);
    const int call = find(said, "^(MAYDAY|PAN[- ]PAN|Seattle Center), .*landing at Seattle Tacoma Intl", request);
    ASSERT_GE(call, 0) << joined(said);
    // The controller answers the call that was made, each time the pilot asks again: a
    // PAN-PAN is no distress call, and a plain emergency call no MAYDAY.
    struct Kind {
        const char* call;
        const char* answer;
    };
    const Kind kinds[] = {
        {"^MAYDAY", "^(Roger MAYDAY|Delta one two tree four ?, (roger emergency|copy distress))"},
        {"^PAN[- ]PAN", "^Roger PAN[- ]PAN, Delta one two tree four"},
        {"^Seattle Center", "^Delta one two tree four ?, (roger emergency|copy distress)"},
    };
    const Kind* kind = nullptr;
    for (const Kind& k : kinds)
        if (std::regex_search(said[static_cast<size_t>(call)], std::regex(k.call))) kind = &k;
    ASSERT_NE(kind, nullptr) << said[static_cast<size_t>(call)];
    EXPECT_STREQ(kind->call, "^PAN[- ]PAN")
        << "seed " << kPanPanSeed << " no longer draws the PAN-PAN call: " << said[static_cast<size_t>(call)];
    // The code the IFR clearance gave; a PAN-PAN keeps it, a distress call squawks 7700.
    std::smatch given;
    const int ifrClearance = find(said, "cleared to PORTLAND INTL.*squawk ([a-z ]+[a-z]) ?\\.");
    ASSERT_GE(ifrClearance, 0) << joined(said);
    std::regex_search(said[static_cast<size_t>(ifrClearance)], given, std::regex("squawk ([a-z ]+[a-z]) ?\\."));
    const std::string code = std::string(kind->call) == "^PAN[- ]PAN" ? given[1].str() : "seven seven zero zero";
    int clearances = 0, clearance = call;
    for (int at = call + 1; (at = find(said, "squawk [a-z ]+ \\. .*Seattle Tacoma Intl.*runway", at)) >= 0;
         clearance = at++) {
        ++clearances;
        EXPECT_TRUE(std::regex_search(said[static_cast<size_t>(at)], std::regex(kind->answer)))
            << said[static_cast<size_t>(call)] << "\n answered: " << said[static_cast<size_t>(at)];
        EXPECT_NE(said[static_cast<size_t>(at)].find("squawk " + code + " ."), std::string::npos)
            << said[static_cast<size_t>(at)];
    }
    EXPECT_EQ(clearances, 7) << joined(said);
    const int readback = find(said, "cleared to Seattle Tacoma Intl, runway .*Delta one two tree four", clearance + 1);
    ASSERT_EQ(readback, clearance + 1) << joined(said);
    const bool distress = code == "seven seven zero zero";
    EXPECT_TRUE(std::regex_search(said[static_cast<size_t>(readback)],
                                  std::regex(distress ? "^(7700 on the box|Roger, squawking seven seven zero zero)"
                                                      : "^Roger, squawking " + code)))
        << said[static_cast<size_t>(readback)];

    // The heading given while the clearance was held, then Approach.
    const int approach = find(said, "approach on one two zero decimal one zero zero", readback + 1);
    ASSERT_GE(approach, 0) << joined(said);
    const int heading =
        find(said, "^Delta one two tree four , ((turn|fly|continue).* heading|proceed direct)", readback + 1);
    EXPECT_TRUE(heading > readback && heading < approach) << joined(said);
}

// The Fresno flight (data/scenarios/fresno.scn) climbed to its filed FL190, the autopilot
// holding it 40 ft low, 18,960 ft: the pilot asks for FL230 and the Center approves it as the
// cruise level, the aircraft to maintain the level it flies, FL190 (the nearest level, not
// the one below).
TEST(AtcDialogScenario, ACruiseLevelAskedForIsApprovedWithTheLevelFlownToTheNearest) {
    std::istringstream fresno(testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/fresno.scn"));
    std::string scenario;
    for (std::string line; std::getline(fresno, line);) {
        if (line.rfind("fly-to 47.326603 -122.068133 19000", 0) == 0) line = "fly-to 47.326603 -122.068133 18960 250";
        scenario += line + "\n";
        if (line.rfind("fly-to 46.800000 -122.020000 19000", 0) == 0) break;
    }
    ASSERT_NE(scenario.find("fly-to 47.326603 -122.068133 18960 250"), std::string::npos)
        << "fresno.scn no longer climbs to FL190 toward SUMMA";
    scenario += R"scn(
expect speech "^Delta one two tree four , .*climb.* flight level one niner zero" within 600
seconds 30
answer-readbacks off
# The level field holds the filed level; the pilot types 230 over it.
menu Vorlane "ATC dialog"
expect text "^Change FL$" within 5
click-text "^190$"
key END
key BACK
key BACK
key BACK
type 230
click-text "^Change FL$"
expect speech "cruise altitude flight level two tree zero +approved" within 60
click-text "^Readback$" within 30
seconds 10
)scn";
    const std::string simRoot = testsupport::copySampleSim("atcdialog-level");
    const std::string work = testsupport::makeTempDir("atcdialog-level-work");
    testsupport::writeFile(simRoot + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n"
                           "[Runway & SID/STAR Selection]\nmanualRunwaySelection=true\n");
    const std::string file = testsupport::writeFile(work, "atcdialog-level.scn", scenario);
    const testsupport::ScopedEnv switches("VORLANE_TEST_SWITCHES", "seed=1");
    const testsupport::ProcessResult run =
        testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster",
                                 "--sim-root", simRoot, "--plugin", VORLANE_TEST_XPL, "--scenario", file, "--verbose"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> said = spoken(run.output);
    const int request = find(said, "request .*flight level two tree zero");
    ASSERT_GE(request, 0) << joined(said);
    const int approval = find(said, "cruise altitude flight level two tree zero +approved", request + 1);
    ASSERT_GE(approval, 0) << joined(said);
    EXPECT_TRUE(std::regex_search(said[static_cast<size_t>(approval)],
                                  std::regex("approved, maintain flight level one niner zero *$")))
        << said[static_cast<size_t>(approval)];
}

// An emergency to a heliport is refused with a warning and declares nothing; then IFR is
// cancelled en route: the flight goes on, under visual rules (the flow stays with the
// arrival to come, never back to IDLE).
TEST(AtcDialogScenario, HeliportEmergencyOnlyWarnsAndCancelIfrKeepsTheFlightGoing) {
    const testsupport::ProcessResult run = fly("atcdialog-cancel", R"scn(
menu Vorlane "ATC dialog"
click-text "^KSEA$" within 5
key END
key BACK
key BACK
key BACK
key BACK
type wa54
click-text "^Declare emergency$"
expect text "^Emergency ICAO is an heliport$" within 2
# The click that opened the warning raised the dialog over it: the first click on the
# warning only raises it.
click-text "^Ok$"
click-text "^Ok$"
seconds 3

# The dialog is still open, the emergency not declared: cancel IFR.
# (An instruction the Center gives meanwhile is read back as it comes.)
click-text "^Cancel IFR$"
answer-readbacks on
expect speech "Seattle Center, Delta one two tree four , please cancel IFR" within 60
expect speech "^IFR cancelled, Delta one two tree four" within 60
answer-readbacks off
seconds 3
)scn",
                                               1);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> said = spoken(run.output);
    EXPECT_EQ(find(said, "MAYDAY|PAN[- ]PAN|declaring emergency"), -1) << joined(said);
    const int request = find(said, "please cancel IFR");
    ASSERT_GE(request, 0) << joined(said);
    const int confirmation = find(said, "^Delta one two tree four , IFR cancelled", request + 1);
    ASSERT_GE(confirmation, 0) << joined(said);
    EXPECT_GE(find(said, "^IFR cancelled, Delta one two tree four", confirmation + 1), 0) << joined(said);
    // The flight goes on: the flow never goes back to IDLE.
    const std::vector<std::string> flow = phases(run.output);
    std::string seen;
    for (const std::string& p : flow) seen += p + " ";
    const auto enroute = std::find(flow.begin(), flow.end(), "ENROUTE");
    ASSERT_NE(enroute, flow.end()) << seen;
    EXPECT_EQ(std::find(enroute, flow.end(), "IDLE"), flow.end()) << seen;
    EXPECT_NE(run.output.find("WA54 ([H] 1001 Fourth Avenue Plaza) is a heliport"), std::string::npos);
}

}  // namespace file_AtcDialogScenarioTest
