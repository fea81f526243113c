// The developer's skip command on the demo's departure from Seattle-Tacoma, flown by the user
// (clicks and tuning as in data/scenarios/demo.scn) with developer mode on and AutoFly off:
// after the taxi clearance the skip moves the aircraft 0.1 nm along the lit guide and the
// route is not thrown away as after a teleport.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <cmath>
#include <regex>
#include <sstream>
#include <string>

namespace file_AutoFlySkipScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// The demo up to the taxi clearance's readback, then the skip.
std::string skippedTaxi() {
    const std::string demo = testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/demo.scn");
    const size_t tower = demo.find("# Tower: the take-off clearance");
    const std::string readback = "click-text \"^Readback$\" within 30\nseconds 3\n";
    const size_t taxi = demo.find(readback, demo.find("click-text \"^Request taxi$\""));
    if (tower == std::string::npos || taxi == std::string::npos) return "";
    std::string out;
    std::istringstream in(demo.substr(0, tower));
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("screenshot ", 0) == 0 || l.rfind("top-view ", 0) == 0) continue;
        out += l + "\n";
        if (l == "seconds 3" && out.size() >= taxi && out.find(readback) != std::string::npos &&
            out.find("command Vorlane/autofly_skip") == std::string::npos) {
            out +=
                "command Vorlane/test/log_aircraft\n"
                "command Vorlane/autofly_skip\n"
                "expect text \"TAXI SKIP 0\\.10nm idx [0-9]+/[0-9]+\" within 1\n"
                "expect file Vorlane.autopilot.log \"TAXI_SKIP_AHEAD\\] \\[agent=USER\\] source=USER idx "
                "[0-9]+\xE2\x86\x92[0-9]+/[0-9]+ advance=0\\.100nm\" within 1\n"
                "command Vorlane/test/log_aircraft\n"
                "seconds 3\n";
            break;
        }
    }
    return out;
}

}  // namespace

TEST(AutoFlySkipScenario, TheTaxiSkipMovesAlongTheGuideAndKeepsTheRoute) {
    const std::string scenario = skippedTaxi();
    ASSERT_NE(scenario.find("command Vorlane/autofly_skip"), std::string::npos)
        << "the demo no longer reads back its taxi clearance as expected";
    const std::string root = testsupport::copySampleSim("afskip");
    testsupport::writeFile(root + "/Resources/plugins/Vorlane", "settings.ini", "[General]\npluginAutostart=true\n");
    const std::string scn = testsupport::writeFile(testsupport::makeTempDir("afskip-scn"), "s.scn", scenario);
    testsupport::ScopedEnv env("VORLANE_TEST_SWITCHES", "developer");
    const testsupport::ProcessResult run =
        testsupport::runProcess({XPSIM_EXE, "--no-raster", "--sim-root", root, "--plugin", VORLANE_TEST_XPL,
                                 "--scenario", scn, "--fps", "20", "--quiet"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string log = testsupport::readFile(root + "/Log.txt");
    EXPECT_EQ(log.find("TELEPORT detected on ground"), std::string::npos) << "the skip is no teleport";

    // The aircraft moved about 0.1 nm (185 m) between the two reports around the skip.
    static const std::regex pos("Test build: aircraft paused=[01] lat=([-0-9.]+) lon=([-0-9.]+)");
    std::smatch a, b;
    ASSERT_TRUE(std::regex_search(log, a, pos)) << log;
    const std::string rest = a.suffix().str();
    ASSERT_TRUE(std::regex_search(rest, b, pos));
    const double dN = (std::stod(b[1]) - std::stod(a[1])) * 111120.0;
    const double dE = (std::stod(b[2]) - std::stod(a[2])) * 111120.0 * 0.675;
    EXPECT_NEAR(std::sqrt(dN * dN + dE * dE), 185.0, 30.0);
}

}  // namespace file_AutoFlySkipScenarioTest
