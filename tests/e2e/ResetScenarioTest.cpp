// The flight reset in the xpsim program with the real plugin: moved from Seattle-Tacoma to
// Renton, the simulator's airport-loaded message and then the menu's "Reset plugin" each
// make the next frame read the airport where the aircraft now stands.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace file_ResetScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

TEST(ResetScenario, AirportLoadedAndMenuResetReadTheNewDepartureAirport) {
    const std::string root = testsupport::copySampleSim("reset");
    const std::string scn = testsupport::writeFile(testsupport::makeTempDir("resetscn"), "reset.scn",
                                                   "place 47.44221 -122.30214 45\n"
                                                   "expect log found 'KSEA' within 1\n"
                                                   "place 47.4930 -122.2160 160\n"
                                                   "expect log found 'KRNT' within 1\n"
                                                   "frames 10\n"
                                                   "menu Vorlane \"Reset plugin\"\n"
                                                   "expect log found 'KRNT' within 1\n");
    const auto run = testsupport::runProcess(
        {XPSIM_EXE, "--no-raster", "--sim-root", root, "--plugin", VORLANE_XPL, "--scenario", scn, "--quiet"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

// The Developer menu's "Reload plugins": the plugin is stopped, unloaded, loaded and started
// again, and its first frame reads the airport where the aircraft stands once more.
TEST(ResetScenario, AReloadedPluginStartsAgainAndReadsTheAirport) {
    const std::string root = testsupport::copySampleSim("reload");
    const std::string scn = testsupport::writeFile(testsupport::makeTempDir("reloadscn"), "reload.scn",
                                                   "place 47.44221 -122.30214 45\n"
                                                   "expect log found 'KSEA' within 1\n"
                                                   "reload-plugins\n"
                                                   "expect log found 'KSEA' within 1\n"
                                                   "log-heap reloaded\n");
    const auto run = testsupport::runProcess(
        {XPSIM_EXE, "--no-raster", "--sim-root", root, "--plugin", VORLANE_XPL, "--scenario", scn, "--quiet"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string log = testsupport::readFile(root + "/Log.txt");
    EXPECT_NE(log.find("xpsim: loaded plugin 3: Vorlane"), std::string::npos) << "loaded a second time";
    EXPECT_NE(log.find("xpsim: heap in use reloaded: "), std::string::npos);
}

}  // namespace file_ResetScenarioTest
