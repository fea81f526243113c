// The demo's departure (data/scenarios/demo.scn) continued on the Center with a
// thunderstorm about 30 nm ahead on the route, set with xpsim's `storm` verb, run by the
// xpsim program with the real plugin on the sample scenery: the Center advises of it, and
// the pilot either asks to deviate (approved, read back) or answers "Roger" (no new
// advisory for 1200 s). Under X-Plane 11, which has no weather calls, nothing is said.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace file_WeatherDeviationScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kDemo = std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/demo.scn";
const char* const kAdvisory =
    "Delta one two tree four , (heavy precipitation ahead|weather returns ahead|significant weather ahead)";

// The demo with the pilot flying on to BLAKO and 2 nm along the leg to SUMMA before calling
// the Center; on the Center the first heading and the climb read back, then the storm
// 30 nm down the leg to SUMMA, and the steps given.
std::string stormScenario(const std::string& steps) {
    std::string demo = testsupport::readFile(kDemo);
    const std::string tune = "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 125100\n";
    const size_t at = demo.find(tune);
    if (at == std::string::npos) return "";
    demo.insert(at + tune.size(),
                "fly-to 47.326603 -122.068133 5500 250\n"
                "fly-to 47.293426 -122.064397 5500 250\n");
    return demo + R"scn(
expect text "Delta 1234, (turn (left|right) heading|fly heading|continue heading|proceed direct to)" within 30
click-text "^Readback$" within 30
expect text "climb.* flight level 210" within 30
click-text "^Readback$" within 30
storm 46.795 -122.008 5
)scn" + steps;
}

// The same departure filed on to Fresno along the Victor airways' navaids, on the second
// Seattle Center sector with the autopilot flying the FMS plan (every instruction read
// back), a thunderstorm 20 nm past UBG on the leg UBG-EUG, then the steps given. Its radius
// is 8 nm, the size ATC takes a cell to have when it places the weather waypoint (the
// simulator's weather tells no cell's size).
std::string fresnoStormScenario(const std::string& steps) {
    std::string demo = stormScenario("");
    const auto replace = [&demo](const std::string& from, const std::string& to) {
        const size_t at = demo.find(from);
        if (at == std::string::npos) return false;
        demo.replace(at, from.size(), to);
        return true;
    };
    if (!replace("type KPDX", "type KFAT") ||
        !replace("type \"SUMMA HELNS BTG\"", "type \"SUMMA HELNS BTG UBG EUG OED FJS RBL SAC LIN\"") ||
        !replace("PORTLAND INTL.*16L.*squawk", "[Ff][Rr][Ee][Ss][Nn][Oo].*squawk") ||
        !replace("storm 46.795 -122.008 5", "storm 45.0231 -123.0437 8"))
        return "";
    return demo + R"scn(answer-readbacks on
fly-fms 420 until "Seattle Center.* on 124\.200" within 1800
seconds 15
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 124200
click-text "^Seattle Center initial call$" within 30
)scn" + steps;
}

struct StormRun {
    testsupport::ProcessResult process;
    std::vector<std::string> said;  // what the simulator's voice said, in order
    std::string log;                // the simulator's Log.txt
};

// The test build with its random generator seeded, so that every run draws the same wordings
// and shortcuts: unseeded, a shortcut drawn before the storm is reached can take the flight
// past it with nothing to advise.
StormRun fly(const std::string& tag, const std::string& scenario, const std::string& xp = "12") {
    const testsupport::ScopedEnv switches("VORLANE_TEST_SWITCHES", "seed=1");
    const std::string simRoot = testsupport::copySampleSim(tag);
    const std::string work = testsupport::makeTempDir(tag + "-work");
    testsupport::writeFile(simRoot + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n");
    const std::string file = testsupport::writeFile(work, "weather.scn", scenario);
    StormRun run;
    run.process = testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster",
                                           "--sim-root", simRoot, "--plugin", VORLANE_TEST_XPL, "--scenario", file, "--xp",
                                           xp, "--fps", "30", "--verbose"});
    run.log = testsupport::readFile(simRoot + "/Log.txt");
    std::istringstream in(run.process.output);
    static const std::regex line("^\\[speech +[0-9.]+\\] (.*)$");
    std::smatch m;
    for (std::string l; std::getline(in, l);)
        if (std::regex_match(l, m, line)) run.said.push_back(m[1]);
    return run;
}

// Whether the simulator's FMS flew a leg to the weather waypoint's entry (a position entry).
bool flewALegToTheWeatherWaypoint(const StormRun& run) {
    static const std::regex leg(
        "FMS: flying the leg from entry [0-9]+ \\([^)]*\\) to entry [0-9]+ \\([-+][0-9.]+_[-+][0-9.]+\\)");
    return std::regex_search(run.log, leg);
}

int count(const std::vector<std::string>& said, const char* pattern) {
    int n = 0;
    for (const std::string& s : said) n += std::regex_search(s, std::regex(pattern)) ? 1 : 0;
    return n;
}

std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& s : v) out += s + "\n";
    return out;
}

}  // namespace

TEST(WeatherDeviationScenario, AStormAheadIsAdvisedAndTheDeviationApprovedAndReadBack) {
    const std::string scenario = stormScenario(R"scn(
expect text "Delta 1234, (heavy precipitation ahead|weather returns ahead|significant weather ahead)" within 120
click-text "^Request weather deviation$" within 30
expect text "Delta 1234, (deviation (left|right) approved|approved deviation|weather deviation approved)" within 60
click-text "^Readback$" within 30
seconds 5
)scn");
    ASSERT_FALSE(scenario.empty()) << "the demo no longer tunes the Center";
    const StormRun run = fly("weather-deviation", scenario);
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;
    size_t at = run.said.size();
    for (size_t i = 0; i < run.said.size() && at == run.said.size(); ++i)
        if (std::regex_search(run.said[i], std::regex(kAdvisory))) at = i;
    ASSERT_LT(at + 3, run.said.size()) << joined(run.said);
    const char* const expected[] = {
        "[0-9]+ miles",
        "^Delta one two tree four , request weather deviation$",
        "^Delta one two tree four , (deviation (left|right) approved|approved deviation (left|right) of course|weather "
        "deviation approved, turn (left|right)).*maintain flight level two one zero",
        "^Deviation (left|right) approved, maintain flight level two one zero , expect direct sierra uniform mike mike "
        "alfa , Delta one two tree four \\.$",
    };
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_TRUE(std::regex_search(run.said[at + i], std::regex(expected[i]))) << i << ": " << run.said[at + i];
}

// After the approval the pilot flies on with the autopilot on the simulator's FMS, which
// holds the weather waypoint before the fix behind the cell: once the aircraft is past
// the waypoint the plan moves on to that fix and the Center says to resume own navigation,
// which the pilot reads back.
TEST(WeatherDeviationScenario, PastTheWeatherWaypointTheCenterSaysResumeOwnNavigation) {
    const std::string scenario = stormScenario(R"scn(
expect text "Delta 1234, (heavy precipitation ahead|weather returns ahead|significant weather ahead)" within 120
click-text "^Request weather deviation$" within 30
expect text "Delta 1234, (deviation (left|right) approved|approved deviation|weather deviation approved)" within 60
click-text "^Readback$" within 30
seconds 5
answer-readbacks on
fly-fms 300
)scn");
    ASSERT_FALSE(scenario.empty()) << "the demo no longer tunes the Center";
    const StormRun run = fly("weather-resume", scenario);
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;
    size_t at = run.said.size();
    for (size_t i = 0; i < run.said.size() && at == run.said.size(); ++i)
        if (std::regex_search(run.said[i], std::regex("resume own navigation"))) at = i;
    ASSERT_LT(at + 1, run.said.size()) << joined(run.said);
    EXPECT_TRUE(std::regex_search(
        run.said[at],
        std::regex("^Delta one two tree four , (clear of weather, proceed direct sierra uniform mike mike "
                   "alfa , resume own navigation|when able proceed direct sierra uniform mike mike alfa "
                   ", resume own navigation|resume own navigation direct sierra uniform mike mike alfa)")))
        << run.said[at];
    EXPECT_TRUE(std::regex_search(
        run.said[at + 1],
        std::regex("^Direct sierra uniform mike mike alfa , resume own navigation, Delta one two tree four \\.$")))
        << run.said[at + 1];
    EXPECT_EQ(count(run.said, "resume own navigation"), 2) << "said once, read back once: " << joined(run.said);
}

TEST(WeatherDeviationScenario, RogerKeepsTheCenterQuietFor1200Seconds) {
    const StormRun run = fly("weather-roger", stormScenario(R"scn(
expect text "Delta 1234, (heavy precipitation ahead|weather returns ahead|significant weather ahead)" within 120
click-text "^Roger$" within 30
seconds 1150
)scn"));
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;
    EXPECT_EQ(count(run.said, kAdvisory), 1) << joined(run.said);
    EXPECT_EQ(count(run.said, "^Roger, weather advisory received$"), 1) << joined(run.said);
}

// X-Plane 11 also has every dataref the plugin requires (none is reported missing), and no
// direct-to call of its FMS: a jump to a later fix makes the entry before it the aircraft's
// position, so that the leg the FMS flies starts where the aircraft is.
TEST(WeatherDeviationScenario, XPlane11HasNoWeatherToAdvise) {
    const StormRun run = fly("weather-xp11", stormScenario(R"scn(seconds 300
answer-readbacks on
seconds 10
answer-readbacks off
menu Vorlane "ATC dialog"
click-text "^Jump to waypoint$" within 5
click-text "^BTG$" within 5
expect fms "^BTG$" within 2
expect log "FMS: flying the leg from entry [0-9]+ \([-+][0-9]+\.[0-9]+_[-+][0-9]+\.[0-9]+\) to entry [0-9]+ \(BTG\)"
)scn"),
                             "11");
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;
    EXPECT_EQ(count(run.said, "weather"), 0) << joined(run.said);
    EXPECT_EQ(run.process.output.find("required dataref not found"), std::string::npos) << run.process.output;
}

// The storm lies on a leg after the one flown: the waypoint goes beside the cell, so the
// pilot is to expect the fix behind it (EUG), not the fix flown to. The waypoint is an entry
// of the simulator's FMS plan, before EUG: the autopilot flying the plan turns off to it and
// passes beside the cell, never inside its radius; past the waypoint the plan moves on and
// the Center says to resume own navigation; on the readback the waypoint leaves the FMS,
// which flies direct to EUG. Nothing sends the aircraft back to the waypoint afterwards, up
// to the hand-off to Oakland Center.
TEST(WeatherDeviationScenario, AStormOnALaterLegEndsWithResumeOwnNavigationOnceThrough) {
    const std::string scenario = fresnoStormScenario(R"scn(
fly-fms 420 until "Delta 1234, (heavy precipitation ahead|weather returns ahead|significant weather ahead)" within 1800
click-text "^Request weather deviation$" within 30
expect text "Delta 1234, (deviation (left|right) approved|approved deviation|weather deviation approved)" within 60
fly-fms 420 until "resume own navigation" within 1200
expect fms "^EUG$" within 1
fly-fms 420 until "Oakland Center.* on 125\.450" within 2400
)scn");
    ASSERT_FALSE(scenario.empty()) << "the demo no longer files, clears or tunes as this test expects";
    const StormRun run = fly("weather-later-leg", scenario);
    ASSERT_EQ(run.process.exitCode, 0) << joined(run.said) << run.process.output;
    const auto find = [&run](const char* pattern, size_t from) {
        for (size_t i = from; i < run.said.size(); ++i)
            if (std::regex_search(run.said[i], std::regex(pattern))) return i;
        return run.said.size();
    };
    const size_t approval = find("^Deviation (left|right) approved, ", 0);
    ASSERT_LT(approval, run.said.size()) << joined(run.said);
    EXPECT_TRUE(std::regex_search(run.said[approval], std::regex("expect direct echo uniform golf , ")))
        << run.said[approval];
    const size_t resume = find("resume own navigation", approval);
    ASSERT_LT(resume + 1, run.said.size()) << joined(run.said);
    EXPECT_TRUE(std::regex_search(run.said[resume], std::regex("direct echo uniform golf")) &&
                std::regex_search(run.said[resume + 1],
                                  std::regex("^Direct echo uniform golf , resume own navigation, Delta one two tree "
                                             "four \\.$")))
        << run.said[resume] << "\n"
        << run.said[resume + 1];
    const std::vector<std::string> after(run.said.begin() + static_cast<long>(resume), run.said.end());
    // Said once and read back once (a later shortcut may say it again, towards another fix).
    EXPECT_EQ(count(after, "resume own navigation.*echo uniform golf|echo uniform golf.*resume own navigation"), 2)
        << joined(after);
    EXPECT_EQ(count(after, "whiskey x ray"), 0) << joined(after);
    // The track: a leg to the weather waypoint, never into the cell.
    EXPECT_TRUE(flewALegToTheWeatherWaypoint(run)) << "the FMS never flew to the weather waypoint";
    const size_t into = run.log.find("flew into the storm");
    EXPECT_EQ(into, std::string::npos) << run.log.substr(into == std::string::npos ? 0 : into, 200);
    EXPECT_TRUE(std::regex_search(run.log, std::regex("FMS: direct to entry [0-9]+ \\(EUG\\)")))
        << "the resume readback sends the FMS direct to EUG";
}

}  // namespace file_WeatherDeviationScenarioTest
