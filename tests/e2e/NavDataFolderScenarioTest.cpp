// The plugin's navigation-data folder spoiled as a broken or hostile install leaves it: a
// folder stands where earth_awy.dat and Seattle-Tacoma's procedure file should be. The
// xpsim program runs the real plugin at a Seattle-Tacoma gate; the user asks for a random
// flight and files it, and picks a departure runway in the Departure Runway dialog. Each
// click does its work with what can be read: the random flight is made without airways, and
// the runway is taken with no SID to offer.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <filesystem>
#include <string>

namespace file_NavDataFolderScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

TEST(NavDataFolderScenario, AFolderInPlaceOfADataFileIsReadAsNoData) {
    const std::string simRoot = testsupport::copySampleSim("navdata-folders");
    const std::string navdata = simRoot + "/Resources/plugins/Vorlane/navdata/";
    for (const char* file : {"earth_awy.dat", "CIFP/KSEA.dat"}) {
        std::filesystem::remove(navdata + file);
        std::filesystem::create_directories(navdata + file + "/inside");
    }
    testsupport::writeFile(simRoot + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n"
                           "[Runway & SID/STAR Selection]\nmanualRunwaySelection=true\n");
    const std::string work = testsupport::makeTempDir("navdata-folders-work");
    const std::string scenario = testsupport::writeFile(work, "navdata-folders.scn", R"scn(
place 47.44221033 -122.30213657 45.4
set sim/flightmodel/engine/ENGN_running 0,0
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 128000
expect log found 'KSEA' within 1
seconds 3
click-text "^File flight plan$" within 10
click-text "^Generate Random Flight$" within 2
expect text "^Vorlane:Destination: " within 600
click-beside-text 400 3 "^Flight number \(eg"
type 738
click-text "^Insert Flightplan$"
click-text "^Runway 16L" within 600
expect text "^No SID available for Runway 16L$" within 5
)scn");
    const testsupport::ProcessResult run = testsupport::runProcess(
        {XPSIM_EXE, "--no-raster", "--sim-root", simRoot, "--plugin", VORLANE_XPL, "--scenario", scenario});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const std::string log = testsupport::readFile(simRoot + "/Log.txt");
    EXPECT_NE(log.find("earth_awy.dat is not a file; not read"), std::string::npos);
    EXPECT_NE(log.find("KSEA.dat is not a file; no procedures read"), std::string::npos);
    EXPECT_EQ(log.find("exception"), std::string::npos) << "no click ended in an exception";
}

}  // namespace file_NavDataFolderScenarioTest
