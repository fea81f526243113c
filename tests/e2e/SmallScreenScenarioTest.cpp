// The plugin on a 1280 x 720 monitor with the text scale at 150 %, run by the xpsim program
// with the real plugin on the sample scenery at Seattle-Tacoma gate A1: the flight
// information panel and the nav display open, and every part of them a user works with
// can still be clicked (a label off the screen cannot be), as can the radio box's button
// below them; no label of the map lies over another; the flight plan form's random flight
// then shows one notice for the destination and its route, and, on an aircraft without a
// tail number, asks for the flight number the calls are made with; windows whose saved
// positions lie off any screen open at their own places. The screenshots of the panels are
// kept for review.
#include <gtest/gtest.h>

#include "PngFile.h"
#include "TestSupport.h"

#include <string>

namespace file_SmallScreenScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const char* const kScenario = R"scn(
place 47.44221033 -122.30213657 45.4
set sim/flightmodel/engine/ENGN_running 0,0
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 128000
expect log found 'KSEA' within 1
seconds 3
command Vorlane/flight_informations_toggle
expect text "^kias:$" within 2
# A random flight: one notice names the destination and the route generated for it, its
# countdown dots apart from the text.
click-text "^File flight plan$" within 10
click-text "^Generate Random Flight$" within 2
expect text "^Vorlane:Destination: KPDX \(.*\) — Generated .*\) \.{5}$" within 600
# The aircraft has no tail number to stand for the empty flight number: the filing asks for
# one instead of leaving the callsign out of every call.
click-text "^Insert Flightplan$"
expect text "^Flight number missing" within 5
click-text "^Ok$"
click-text "^KSEA$"
key TAB
key TAB
key TAB
key TAB
key TAB
key TAB
type 738
click-text "^Insert Flightplan$"
# The Departure Runway dialog's preview of the runway picked names the thresholds apart.
expect text "^Confirm$" within 600
click-text "^Runway 16L$"
expect apart "^(16|34)[LCR]$" within 2
click-text "^Confirm$"
# The direct distance reads n/a until the first one is known.
expect text "^Direct Distance:$" within 10
expect no-text " -1 nm$" within 5
command Vorlane/nav_display
# At the opening zoom round the departure airport the aircraft's labels, the route's fixes,
# the departure label, the flow badges, the runway names and the nearby airports' idents
# each keep their own place.
expect apart ".+" within 2
# Its tabs are on the screen and take a click.
click-text "^Route$" within 2
expect text "^Waypoints — Route$" within 5
expect apart ".+"
# The confirmed runway asked for the clearance, the callsign in every part of it: its
# readback in the radio box below the panel and the nav display still takes the click.
expect text "^Readback$" within 60
expect text "\b738\b" within 1
expect no-text "^, |, ,|, \.$" within 1
screenshot small-screen.png
# Zoomed all the way out with the wheel (the pointer then moved off the aircraft and its
# hover block), the scale's text stays on the map and clear of the labels.
wheel 885 380 -40
mouse-move 700 150
frames 2
expect inside " nm$"
expect apart ".+"
click-text "^Readback$"
expect text "[Rr]eadback.*correct" within 60
# With the nav display closed, the flight panel it covered stands above the radio box.
command Vorlane/nav_display
frames 2
# Its columns fit the screen's width: the last one's headers and the squawk to set show whole.
expect inside "^(Departure informations|Arrival informations|Radio|Weather)$"
expect inside "expect squawk: [0-9]+\)$" within 5
screenshot small-screen-panel.png
)scn";

TEST(SmallScreenScenario, PanelsAndNavDisplayFitA1280x720ScreenAndLeaveTheRadioBoxFree) {
    const std::string simRoot = testsupport::copySampleSim("smallscreen");
    const std::string work = testsupport::makeTempDir("smallscreen-work");
    testsupport::writeFile(simRoot + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[On-screen Display]\nosdTextScalePercent=150\n"
                           // Positions a damaged file holds, off any screen: each window
                           // opens at its own place.
                           "[Positions]\nnavDisplayPosLeft=2147483000\nnavDisplayPosTop=-2147483000\n"
                           "osdFlightInfoLeft=2147483000\nosdFlightInfoTop=2147483000\n"
                           "muiFlightPlanPosLeft=2147483000\nmuiFlightPlanPosTop=-2147483000\n");
    const std::string scn = testsupport::writeFile(work, "smallscreen.scn", kScenario);
    const testsupport::ProcessResult run = testsupport::runProcess(
        {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster", "--monitors", "0,720,1280,0",
         "--sim-root", simRoot, "--plugin", VORLANE_XPL, "--scenario", scn});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string log = testsupport::readFile(simRoot + "/Log.txt");
    for (const char* said : {"navDisplayPosLeft=2147483000 lies off any screen",
                             "osdFlightInfoLeft=2147483000, osdFlightInfoTop=2147483000 lie off any screen",
                             "muiFlightPlanPosLeft=2147483000, muiFlightPlanPosTop=-2147483000 lie off any screen"})
        EXPECT_NE(log.find(said), std::string::npos) << said;

    for (const char* name : {"/small-screen.png", "/small-screen-panel.png"}) {
        testsupport::RgbImage screen;
        ASSERT_TRUE(testsupport::readPng(work + name, &screen)) << name;
        EXPECT_EQ(screen.width, 1280);
        EXPECT_EQ(screen.height, 720);
    }
}

}  // namespace

}  // namespace file_SmallScreenScenarioTest
