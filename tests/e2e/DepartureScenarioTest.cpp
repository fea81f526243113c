// The departure the demo flies (data/scenarios/demo.scn), run by the xpsim program with the
// real plugin on the sample scenery: the scenario itself checks each exchange on screen
// with the facility that speaks it; here the flow's phases in the order the log gives them
// and the transmissions in the order the simulator's voice spoke them. The scenario writes
// its screenshots into the directory xpsim runs in.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kScenario = std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/demo.scn";

struct DepartureRun {
    testsupport::ProcessResult process;
    std::string simRoot, workDir;
};

// xpsim started in workDir (so the scenario's screenshots land there).
DepartureRun fly(const std::string& tag, const std::string& settings) {
    DepartureRun run;
    run.simRoot = testsupport::copySampleSim(tag);
    run.workDir = testsupport::makeTempDir(tag + "-work");
    testsupport::writeFile(run.simRoot + "/Resources/plugins/Vorlane", "settings.ini", settings);
    run.process =
        testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", run.workDir, XPSIM_EXE, "--sim-root",
                                 run.simRoot, "--plugin", VORLANE_XPL, "--scenario", kScenario, "--verbose"});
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

// The flow's phases from the "Transition:" lines, the first one's source included.
std::vector<std::string> phases(const std::string& log) {
    std::vector<std::string> out;
    static const std::regex line("Vorlane \\[ATCFlow\\] Transition: ([A-Z_]+) -> ([A-Z_]+)");
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
        if (out.empty()) out.push_back((*it)[1]);
        out.push_back((*it)[2]);
    }
    return out;
}

std::string joined(const std::vector<std::string>& v, const char* separator = " ") {
    std::string out;
    for (const std::string& p : v) out += (out.empty() ? "" : separator) + p;
    return out;
}

}  // namespace

TEST(DepartureScenario, FromTheGateThroughEveryExchangeInOrder) {
    const DepartureRun run = fly("departure", "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n");
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;
    const std::string log = testsupport::readFile(run.simRoot + "/Log.txt");

    const std::string flown = joined(phases(log));
    static const std::regex expected(
        "^IDLE PREFLIGHT CLEARANCE_ISSUED GROUND_READY (ENGINE_STARTUP|PUSHBACK) TAXI_READY TAXIING( |$)");
    EXPECT_TRUE(std::regex_search(flown, expected)) << flown;

    // Each exchange's transmissions in turn (pilot, controller, pilot's readback), and
    // nothing else: no reminder for a readback left unanswered, no repeated message.
    const std::vector<std::string> said = spoken(run.process.output);
    const char* const expectedSaid[] = {
        "delivery.*request IFR clearance to PORTLAND INTL",
        "PORTLAND INTL.*one six left.*squawk",
        "PORTLAND INTL.*one six left.*squawk.*Delta one two tree four",
        "readback correct.*one two one decimal seven zero zero",
        "Ground.*request startup and pushback",
        "approved",
        "approved",
        "Ground.*ready to taxi|request taxi",
        "B, A",
        "B, A.*Delta one two tree four",
    };
    ASSERT_EQ(said.size(), std::size(expectedSaid)) << joined(said, "\n");
    for (size_t i = 0; i < said.size(); ++i)
        EXPECT_TRUE(std::regex_search(said[i], std::regex(expectedSaid[i]))) << i << ": " << said[i];

    for (const char* shot : {"radio-clearance.png", "radio-taxi.png"})
        EXPECT_FALSE(testsupport::readFile(run.workDir + "/" + shot).empty()) << shot;
}
