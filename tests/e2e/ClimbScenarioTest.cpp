// The demo's departure (data/scenarios/demo.scn) over terrain peaks, run by the xpsim
// program with the real plugin on the sample scenery: the IFR clearance's level clears a
// peak on the first leg by the aircraft's terrain margin, and a peak that rises ahead while
// the aircraft is cleared below its safe level brings a climb at once after the Center's
// initial call.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace file_ClimbScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kDemo = std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/demo.scn";

struct ScenarioRun {
    testsupport::ProcessResult process;
    std::string simRoot;
};

ScenarioRun fly(const std::string& tag, const std::string& scenarioText) {
    ScenarioRun run;
    run.simRoot = testsupport::copySampleSim(tag);
    const std::string work = testsupport::makeTempDir(tag + "-work");
    testsupport::writeFile(run.simRoot + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n");
    const std::string scenario = testsupport::writeFile(work, tag + ".scn", scenarioText);
    run.process = testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster",
                                           "--sim-root", run.simRoot, "--plugin", VORLANE_XPL, "--scenario", scenario,
                                           "--verbose"});
    return run;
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

std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& p : v) out += (out.empty() ? "" : "\n") + p;
    return out;
}

// The level in feet of a spoken "flight level one two zero" or "<n> feet"; 0 for none.
int spokenLevelFt(const std::string& text) {
    static const std::map<std::string, int> digits = {
        {"zero", 0}, {"one", 1}, {"two", 2},   {"tree", 3},  {"three", 3}, {"four", 4}, {"fife", 5},
        {"five", 5}, {"six", 6}, {"seven", 7}, {"eight", 8}, {"niner", 9}, {"nine", 9},
    };
    std::smatch m;
    static const std::regex fl("flight level ((?:[a-z]+ ?){1,3})");
    if (std::regex_search(text, m, fl)) {
        std::istringstream words(m[1]);
        int level = 0, count = 0;
        for (std::string w; words >> w && count < 3;) {
            auto it = digits.find(w);
            if (it == digits.end()) break;
            level = level * 10 + it->second;
            ++count;
        }
        return count > 0 ? level * 100 : 0;
    }
    static const std::regex feet("([0-9][0-9,]*) feet");
    if (std::regex_search(text, m, feet)) {
        std::string n = m[1];
        n.erase(std::remove(n.begin(), n.end(), ','), n.end());
        return std::stoi(n);
    }
    return 0;
}

}  // namespace

// The sample aircraft weighs 60,000 kg: HEAVY, whose margin over mountainous terrain (above
// 5,000 ft) is 2,500 ft. A 6,000-ft peak on LACRE, the SID's first fix 5.6 nm from the
// runway, is on the route the clearance scans; a 11,900-ft peak on BLAKO, the next fix,
// rises after the take-off, within the 35 nm the climb controller watches ahead.
TEST(ClimbScenario, TerrainPeaksRaiseTheClearanceAndBringAClimbAtOnce) {
    std::string scenario;
    std::istringstream demo(testsupport::readFile(kDemo));
    for (std::string line; std::getline(demo, line);) {
        scenario += line + "\n";
        if (line.rfind("place ", 0) == 0) scenario += "terrain-peak 47.405611 -122.197519 6000 1\n";
        if (line.rfind("fly-to 47.4200 -122.3081 3000", 0) == 0)
            scenario += "terrain-peak 47.326603 -122.068133 11900 2\n";
    }
    scenario += "expect speech \"^Delta one two tree four , .*climb.*flight level\" within 60\n";
    const ScenarioRun run = fly("climb-peaks", scenario);
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;
    const std::vector<std::string> said = spoken(run.process.output);

    // The clearance: 6,000 ft + 2,500 ft = FL085, above the SID's own initial level.
    const auto clearance = std::find_if(said.begin(), said.end(), [](const std::string& s) {
        return s.find("cleared to PORTLAND INTL") != std::string::npos;
    });
    ASSERT_NE(clearance, said.end()) << joined(said);
    EXPECT_EQ(spokenLevelFt(*clearance), 8500) << *clearance;

    // The Center's initial call keeps FL085; its readback frees the radio, and the next
    // transmission is the climb over the second peak: 11,900 ft + 2,500 ft = FL145.
    const auto center = std::find_if(said.begin(), said.end(), [](const std::string& s) {
        return s.rfind("Delta one two tree four , ", 0) == 0 &&
               s.find("flight level eight five") != std::string::npos && s.find("cleared to") == std::string::npos;
    });
    ASSERT_NE(center, said.end()) << joined(said);
    ASSERT_LT(center + 2, said.end()) << joined(said);
    EXPECT_NE(center[1].find("Delta one two tree four ."), std::string::npos) << "the readback: " << center[1];
    EXPECT_TRUE(std::regex_search(center[2], std::regex("^Delta one two tree four , .*climb"))) << center[2];
    EXPECT_EQ(spokenLevelFt(center[2]), 14500) << center[2];
}

// The demo's departure continued on the Center, climbing along the route (LACRE, BLAKO, on
// toward SUMMA) with every instruction read back as soon as it is shown: the Center's step
// climbs, however many the drawn clearance level brings, each read back, go up level by
// level, at most the climb controller's 50 flight levels at a time, and end at the filed
// FL210, given once.
TEST(ClimbScenario, TheCenterStepsTheClimbUpToTheFiledLevel) {
    const std::string scenario = testsupport::readFile(kDemo) + R"scn(
answer-readbacks on
fly-to 47.405611 -122.197519 21000 150
fly-to 47.326603 -122.068133 21000 150
fly-to 47.100000 -122.030000 21000 250
expect speech "^Delta one two tree four , .*climb.*flight level two one zero" within 120
seconds 20
answer-readbacks off
)scn";
    const ScenarioRun run = fly("climb-steps", scenario);
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;
    const std::vector<std::string> said = spoken(run.process.output);

    // From the Center's initial call on: its level instructions and the readbacks that follow.
    const auto first = std::find_if(said.begin(), said.end(),
                                    [](const std::string& s) { return s.rfind("Seattle Center, ", 0) == 0; });
    ASSERT_NE(first, said.end()) << joined(said);
    std::vector<int> levels;
    for (auto it = first; it != said.end(); ++it) {
        if (!std::regex_search(*it, std::regex("^Delta one two tree four , .*(climb|maintain)"))) continue;
        const int level = spokenLevelFt(*it);
        if (level == 0) continue;
        levels.push_back(level);
        // Each one is read back: the pilot's next words repeat the level.
        ASSERT_LT(it + 1, said.end()) << joined(said);
        EXPECT_EQ(spokenLevelFt(it[1]), level) << *it << " / " << it[1];
    }
    ASSERT_GE(levels.size(), 2u) << joined(said);
    std::string seen;
    for (int l : levels) seen += std::to_string(l) + " ";
    for (size_t i = 1; i < levels.size(); ++i) {
        EXPECT_GT(levels[i], levels[i - 1]) << seen;
        EXPECT_LE(levels[i] - levels[i - 1], 5000) << "a step of at most 50 flight levels: " << seen;
        EXPECT_EQ(levels[i] % 500, 0) << "a step rounded to 5 flight levels: " << seen;
    }
    EXPECT_EQ(levels.back(), 21000) << seen;
    EXPECT_EQ(std::count(levels.begin(), levels.end(), 21000), 1) << "one climb to FL210: " << seen;
}

}  // namespace file_ClimbScenarioTest
