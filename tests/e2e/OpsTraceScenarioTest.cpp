// The test build's lifecycle trace over the demo's departure, flown by the user (clicks and
// tuning as in data/scenarios/demo.scn) with developer mode on and AutoFly off: the
// operational phase read off the flight each second follows the departure, and the radio
// action the procedure would take is worked out without changing the flight.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace file_OpsTraceScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// The demo up to the climb-out, with the trace switched on once the airport is read.
std::string tracedDeparture() {
    std::string demo = testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/demo.scn");
    const std::string found = "expect log found 'KSEA' within 1\n";
    const size_t at = demo.find(found);
    if (at == std::string::npos) return "";
    demo.insert(at + found.size(), "command Vorlane/test/ops_trace\n");
    const size_t center = demo.find("# Tower hands the flight to the Center");
    if (center == std::string::npos) return "";
    // Without the demo's pictures, which would land in the directory the test runs in.
    std::string out;
    std::istringstream in(demo.substr(0, center));
    for (std::string l; std::getline(in, l);)
        if (l.rfind("screenshot ", 0) != 0 && l.rfind("top-view ", 0) != 0) out += l + "\n";
    return out + "seconds 3\n";
}

}  // namespace

TEST(OpsTraceScenario, TheDemoDepartureReadsPreflightToClimb) {
    const std::string scenario = tracedDeparture();
    ASSERT_FALSE(scenario.empty()) << "the demo no longer reads KSEA first or calls the Center";
    const std::string root = testsupport::copySampleSim("opstrace");
    testsupport::writeFile(root + "/Resources/plugins/Vorlane", "settings.ini", "[General]\npluginAutostart=true\n");
    const std::string scn = testsupport::writeFile(testsupport::makeTempDir("opstrace-scn"), "s.scn", scenario);
    testsupport::ScopedEnv env("VORLANE_TEST_SWITCHES", "developer");
    const testsupport::ProcessResult run =
        testsupport::runProcess({XPSIM_EXE, "--no-raster", "--sim-root", root, "--plugin", VORLANE_TEST_XPL,
                                 "--scenario", scn, "--fps", "20", "--quiet"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string log = testsupport::readFile(root + "/Log.txt");

    // The phases in turn, each with the actions seen while it lasted.
    std::vector<std::pair<std::string, std::vector<std::string>>> phases;
    static const std::regex line("OPS_TRACE phase=([A-Z_]+) action=([A-Z_]+)");
    int lines = 0;
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it, ++lines) {
        if (phases.empty() || phases.back().first != (*it)[1]) phases.push_back({(*it)[1], {}});
        phases.back().second.push_back((*it)[2]);
    }
    std::string seen;
    for (const auto& p : phases) seen += p.first + " ";
    EXPECT_TRUE(
        std::regex_match(seen, std::regex("PREFLIGHT CLEARANCE_RECEIVED TAXI_OUT HOLDING_POINT (LINEUP (TAKEOFF_ROLL )?)?CLIMB ")))
        << seen;
    EXPECT_GT(lines, 60) << "about one line a second";

    for (const auto& p : phases) {
        // Silent at the gate (the procedure waits while the flight stands parked); once
        // cleared, the taxi request every second, since tracing never records it as made.
        if (p.first == "PREFLIGHT" || p.first == "TAXI_OUT" || p.first == "CLIMB") {
            for (const std::string& a : p.second) EXPECT_EQ(a, "NONE") << p.first;
        }
        if (p.first == "CLEARANCE_RECEIVED") {
            EXPECT_GE(p.second.size(), 5u);
            for (const std::string& a : p.second) EXPECT_EQ(a, "REQUEST_TAXI");
        }
        // At the holding point the take-off request waits until the aircraft has stopped.
        if (p.first == "HOLDING_POINT") {
            EXPECT_EQ(p.second.front(), "NONE");
            EXPECT_NE(std::find(p.second.begin(), p.second.end(), "REQUEST_TAKEOFF"), p.second.end());
        }
    }
}

}  // namespace file_OpsTraceScenarioTest
