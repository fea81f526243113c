// The user in the VR headset, run by the xpsim program with the real plugin on the sample
// scenery at Seattle-Tacoma gate A1, manual runway selection on. While the user is in VR,
// X-Plane shows only windows in VR positioning mode, each in a boxel frame of its own: the
// nav display opened on the monitor comes along into VR, and the radio box, the File Flight
// Plan form and the Departure Runway dialog the filing waits for are all drawn where their
// clicks land, the plugin's messages on a panel of their own, so the user files and reads
// the clearance back without leaving VR. Taking the headset off brings the nav display back
// onto the monitor.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <string>

namespace file_VrScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const char* const kScenario = R"scn(
place 47.44221033 -122.30213657 45.4
set sim/flightmodel/engine/ENGN_running 0,0
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 128000
expect log found 'KSEA' within 1
seconds 3
# Opened on the monitor before the headset goes on.
command Vorlane/nav_display
click-text "^Route$" within 2
vr on
# Created while in VR: the form, then the Departure Runway dialog its Insert opens.
click-text "^File flight plan$" within 10
click-text "^Generate Random Flight$" within 2
# The route, generated once the airways are read, fills the form, and its notice shows on
# the messages' panel in the headset.
expect text "^CIDUG ALDER TOUTL$" within 600
expect text "^Vorlane:Destination: KPDX " within 5
# The sample aircraft has no tail number: the flight number is typed in the form.
click-beside-text 400 3 "^Flight number \(eg"
type 738
click-text "^Insert Flightplan$"
click-text "^Confirm$" within 600
click-text "^Arrival$" within 2
expect text "^Waypoints — Arrival$" within 5
expect text "^Readback$" within 60
click-text "^Readback$"
expect text "[Rr]eadback.*correct" within 60
vr off
click-text "^Departure$" within 2
# The clearance may give a SID or none.
expect text "^(Waypoints — Departure|No departure fixes yet)$" within 5
)scn";

TEST(VrScenario, EveryWindowTheFilingNeedsIsShownAndClickedInTheHeadset) {
    const std::string simRoot = testsupport::copySampleSim("vr");
    const std::string work = testsupport::makeTempDir("vr-work");
    testsupport::writeFile(simRoot + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n"
                           "[Runway & SID/STAR Selection]\nmanualRunwaySelection=true\n");
    const std::string scn = testsupport::writeFile(work, "vr.scn", kScenario);
    const testsupport::ProcessResult run =
        testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster",
                                 "--sim-root", simRoot, "--plugin", VORLANE_XPL, "--scenario", scn});
    ASSERT_EQ(run.exitCode, 0) << run.output;
}

}  // namespace

}  // namespace file_VrScenarioTest
