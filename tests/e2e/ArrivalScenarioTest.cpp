// A VFR hop from Boeing Field (KBFI) to Seattle-Tacoma (KSEA) run by the xpsim program with
// the real plugin, to the parking picked on the map: filed with the SID/STAR search off (a
// whole STAR would be spliced into a five-mile hop) and manual parking selection on; after
// the landing on 16L and the taxi off the runway, the map opens, the pointer over gate A5
// shows its path, its label and Confirm assign it, the ground call names it, ground's
// instruction and the readback light the guide, and the lights are followed to their end.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <string>
#include <vector>

namespace {

const char* const kScenario = R"(# KBFI to KSEA, VFR, to a gate picked on the parking map.
place 47.53788653 -122.30497779 321.18
set sim/flightmodel/engine/ENGN_running 1,1
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121900
set sim/aircraft/view/acf_tailnum 78,55,51,56,86,76
expect log found 'KBFI' within 1
seconds 3
click-text "^File flight plan$" within 10
frames 2
click-text "^KBFI$"
key TAB
type KSEA
click-text "^VFR$"
click-text "^Manual runway selection$"
click-text "^Insert Flightplan$"
answer-readbacks on
click-text "^Request taxi$" within 30
follow-lights 15 within 600
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 120600
click-text "^Request takeoff$" within 30
expect text "cleared for takeoff" within 60
fly-to 47.5000 -122.3000 1500 140 within 300
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 119900
land 47.46379733 -122.30775222 180.8
taxi-to 47.44590415 -122.30632100 15
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121700
answer-readbacks off
expect text "Click a parking spot to select" within 30
mouse-move 1113 497
frames 3
screenshot parking-map.png
click-text "^A5$"
click-text "^Confirm$"
click-text "^Ground initial call$" within 30
expect speech "request taxi to parking a5" within 60
expect speech "taxi to .*a5" within 60
click-text "^Readback$" within 60
seconds 3
top-view arrival-lights.png 10
follow-lights 15 within 600
)";

}  // namespace

TEST(ArrivalScenario, FromBoeingFieldToAGatePickedOnTheMap) {
    GTEST_SKIP() << "waits for the arrival hand-offs of the approach work (the approach initial call, the hand-off "
                    "to the KSEA tower with the vacate call and the hand-off to ground) to fly KBFI to KSEA under "
                    "xpsim; the arrival from the hand-off to ground on runs in-process in "
                    "ArrivalParkingHostTest.PickAGateOnTheMapAndFollowTheLightsThere";
    const std::string work = testsupport::makeTempDir("arrival");
    const std::string root = testsupport::copySampleSim("arrival");
    testsupport::writeFile(root + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[Runway & SID/STAR Selection]\nskipSIDSTAR=true\n"
                           "manualParkingSelection=true\n");
    const std::string scenario = testsupport::writeFile(work, "arrival.scn", kScenario);
    const testsupport::ProcessResult run =
        testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--sim-root", root,
                                 "--plugin", VORLANE_XPL, "--scenario", scenario, "--verbose"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* shot : {"parking-map.png", "arrival-lights.png"})
        EXPECT_FALSE(testsupport::readFile(work + "/" + shot).empty()) << shot;
}
