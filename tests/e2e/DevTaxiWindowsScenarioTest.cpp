// The developer taxi windows in the test build, run by the xpsim program with developer
// mode switched on (VORLANE_TEST_SWITCHES=developer) on the sample scenery: Seattle-Tacoma
// gate A1 to the hold of 16R across 16L and 16C, filed through the form with manual runway
// selection and taxied along the guide lights. The Traffic Taxi Map, opened and closed by
// its test command where the pilot looks at it, follows each crossing's row through
// PENDING, ACTIVE, CROSSING and DONE; at the 16R hold the Taxi Network Visualizer
// recomputes the route for 16L at the click of its runway button, and again when "+" of
// the crossing penalty steps it to 39. Without developer mode the commands show nothing.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <string>

namespace file_DevTaxiWindowsScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

struct ScenarioRun {
    testsupport::ProcessResult result;
    std::string log;
};

ScenarioRun runScenario(const std::string& tag, const std::string& switches, const std::string& scenario) {
    const std::string root = testsupport::copySampleSim(tag);
    testsupport::writeFile(
        root + "/Resources/plugins/Vorlane", "settings.ini",
        "[General]\npluginAutostart=true\n[Runway & SID/STAR Selection]\nmanualRunwaySelection=true\n");
    const std::string file = testsupport::writeFile(testsupport::makeTempDir(tag + "-scn"), "s.scn", scenario);
    testsupport::ScopedEnv env("VORLANE_TEST_SWITCHES", switches);
    ScenarioRun r;
    r.result = testsupport::runProcess(
        {XPSIM_EXE, "--no-raster", "--sim-root", root, "--plugin", VORLANE_TEST_XPL, "--scenario", file, "--quiet"});
    r.log = testsupport::readFile(root + "/Log.txt");
    return r;
}

}  // namespace

TEST(DevTaxiWindowsScenario, CrossingRowsFollowATaxiAcrossTwoRunwaysAndTheVisualizerRecomputes) {
    const ScenarioRun r = runScenario("devtaxi", "developer", R"scn(place 47.44221033 -122.30213657 45.4
set sim/flightmodel/engine/ENGN_running 0,0
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 128000
set sim/aircraft/view/acf_tailnum 78,55,51,56,86,76
expect log found 'KSEA' within 1
seconds 3
# Before any route: no crossing.
command Vorlane/test/traffic_taxi_map
expect text "^Traffic Taxi Map$" within 1
expect text "^currentCrossingIndex: -1$" within 1
expect text "^No pending crossings$"
command Vorlane/test/traffic_taxi_map
frames 1
expect no-text "^No pending crossings$" within 1
# A plan to Portland with runway 16R chosen in the Departure Runway dialog.
click-text "^File flight plan$" within 10
frames 2
click-text "^KSEA$"
key TAB
key ctrl+a
type KPDX
key TAB
key TAB
key TAB
key ctrl+a
type 120
key TAB
key ctrl+a
type DAL
key TAB
key ctrl+a
type 1234
click-beside-text 50 -25 "^Flight Plan Waypoints$"
key ctrl+a
type "SEA BTG"
click-text "^Insert Flightplan$"
click-text "^Runway 16R$" within 600
seconds 2
click-text "^Confirm$" within 600
expect text "Seattle Tacoma Intl Delivery: $" within 30
click-text "^Readback$" within 30
expect text "[Rr]eadback.*correct.*121\.700" within 60
seconds 2
# Ground: start-up and push-back, then the taxi clearance to hold short of 16L.
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121700
click-text "^Request engine startup and pushback$" within 30
expect text "approved" within 30
click-text "^Readback$" within 30
seconds 5
set sim/flightmodel/engine/ENGN_running 1,1
speed -3
seconds 20
speed 0
seconds 3
click-text "^Request taxi$" within 30
expect text "hold short runway" within 30
click-text "^Readback$" within 30
seconds 3
command Vorlane/test/traffic_taxi_map
expect text "^\[0\] 16L  ACTIVE <<< CUR$" within 2
expect text "^\[1\] 16C  PENDING$"
command Vorlane/test/traffic_taxi_map
follow-lights 20 within 600
# At the 16L bar: cleared across, over it, vacated and reported.
click-text "^Request cross runway 16L$" within 30
click-text "^Readback$" within 60
seconds 3
command Vorlane/test/traffic_taxi_map
expect text "^\[0\] 16L  CROSSING <<< CUR$" within 2
command Vorlane/test/traffic_taxi_map
follow-lights 20 within 600
click-text "^Report runway 16L vacated$" within 30
seconds 5
command Vorlane/test/traffic_taxi_map
expect text "^\[0\] 16L  DONE$" within 2
expect text "^\[1\] 16C  ACTIVE <<< CUR$"
command Vorlane/test/traffic_taxi_map
# At the 16C bar: the same.
click-text "^Request cross runway 16C$" within 30
click-text "^Readback$" within 60
seconds 3
command Vorlane/test/traffic_taxi_map
expect text "^\[1\] 16C  CROSSING <<< CUR$" within 2
command Vorlane/test/traffic_taxi_map
follow-lights 20 within 600
click-text "^Report runway 16C vacated$" within 30
seconds 5
command Vorlane/test/traffic_taxi_map
expect text "^\[1\] 16C  DONE" within 2
command Vorlane/test/traffic_taxi_map
frames 1
expect no-text "^Traffic Taxi Map$" within 1
# The visualizer at the 16R hold: 16L recomputed, then the penalty stepped.
command Vorlane/test/taxi_visualizer
expect text "^Taxi Network Visualizer$" within 2
expect text "^Departure \(KSEA\)$"
click-text "^RWY 16L$"
expect text "^DEP 16L: path=[0-9]+ guide=[0-9]+ cross=[0-9]+$" within 1
expect log "Vorlane:TaxiVizDebug: recalc for departure runway 16L \(idx=" within 1
expect text "^START$"
click-beside-text 235 5 "^Cross penalty:$"
expect text "^39$" within 1
expect log "Vorlane:TaxiViz tuner click CROSSING_PENALTY\+ .* CROSSING_PENALTY=39 RWY_EDGE_COST=50 DETOUR_RATIO=1\.6x" within 1
)scn");
    ASSERT_EQ(r.result.exitCode, 0) << r.result.output;
    EXPECT_NE(r.log.find("Vorlane:TaxiVizDebug: result \xE2\x80\x94 DEP 16L: path="), std::string::npos) << r.log;
}

TEST(DevTaxiWindowsScenario, WithoutDeveloperModeTheCommandsShowNothing) {
    const ScenarioRun r = runScenario("devtaxioff", "", R"scn(place 47.44221033 -122.30213657 45.4
expect log found 'KSEA' within 1
seconds 2
command Vorlane/test/traffic_taxi_map
command Vorlane/test/taxi_visualizer
frames 2
expect no-text "^(Traffic Taxi Map|Taxi Network Visualizer)$" within 1
)scn");
    ASSERT_EQ(r.result.exitCode, 0) << r.result.output;
    EXPECT_NE(r.log.find("traffic_taxi_map: the developer windows need developer mode"), std::string::npos) << r.log;
}

// The Developer Tools window from the plugins menu, its buttons clicked by their drawn
// labels: the FMS listing, and the two developer taxi windows. The pilot checklist stays
// off screen from start-up on while AutoFly is off.
TEST(DevTaxiWindowsScenario, DeveloperToolsMenuOpensTheWindowAndItsButtonsAct) {
    const ScenarioRun r = runScenario("devtools", "developer", R"scn(place 47.44221033 -122.30213657 45.4
expect no-text "PILOT CHECKLIST" within 3
expect log found 'KSEA' within 1
menu Vorlane "Developer Tools"
expect text "^Show Parking Map$" within 1
click-text "^Print FMS Waypoints$"
expect text "^Entries: [0-9]+   Displayed: -?[0-9]+   Dest: -?[0-9]+$" within 1
# The listing opened behind the window whose button was clicked: a click on its edge
# raises it.
click-beside-text 2 2 "^Entries: "
click-text "^Close$"
frames 2
expect no-text "^Entries: " within 1
click-text "^Traffic Taxi Map$"
expect text "^currentCrossingIndex: -1$" within 1
command Vorlane/test/traffic_taxi_map
frames 2
expect no-text "^currentCrossingIndex: " within 1
click-text "^Taxi Visualizer$"
expect text "^Taxi Network Visualizer$" within 1
expect no-text "PILOT CHECKLIST" within 1
command Vorlane/autofly_toggle
expect text "PILOT CHECKLIST" within 0.5
)scn");
    ASSERT_EQ(r.result.exitCode, 0) << r.result.output;
}

}  // namespace file_DevTaxiWindowsScenarioTest
