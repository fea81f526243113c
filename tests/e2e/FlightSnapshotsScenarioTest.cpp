// The "Flight Snapshots" window in the xpsim program with the real plugin, at a
// Seattle-Tacoma stand: opened from the plugins menu its ten rows are empty; "Save" fills
// the first with the flight's summary, and again with a typed name with that name; the
// plugin folder then holds flightstate.dat behind its header, and "Clear" empties the row.
// The window with the named row is compared with a reviewed golden image. A flight filed at
// gate A1 and saved comes back from Boeing Field with "Load".
#include <gtest/gtest.h>

#include "PngFile.h"
#include "TestSupport.h"

#include <string>

namespace file_FlightSnapshotsScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const char* const kScenario = R"(# At a Seattle-Tacoma stand.
place 47.44221 -122.30214 45
expect log found 'KSEA' within 1
menu Vorlane "Flight Snapshots"
expect text "^1: <empty>$" within 1
expect text "^10: <empty>$"
click-text "^Save$"
expect text "^1: .+ · FL0 Departure · [0-9]{2} [A-Za-z]{3} [0-9]{2}:[0-9]{2}$" within 1
click-beside-text 250 5 "^Name \(optional\):$"
type "Morning test"
click-text "^Save$"
expect text "^1: Morning test$" within 1
expect text "^2: <empty>$"
screenshot snapshots.png
click-text "^Clear$"
expect text "^1: <empty>$" within 1
click-text "^Close$"
frames 2
expect no-text "^1: <empty>$" within 1
)";

// KSEA gate A1 to Portland filed through the form, saved, the aircraft moved to Boeing
// Field (whose airport the reset reads) with COM1 on its tower (the row and the notices
// give the level as filed, FL120); "Load" brings the flight
// back to the gate and to clearance delivery, where the radio box offers the clearance
// request, and still does 10 s later. The restore reads both airports again; a reset after
// it reads the airport nearest the aircraft: Seattle-Tacoma, where it stands again.
const char* const kRestoreScenario = R"(place 47.44221033 -122.30213657 45.4
set sim/flightmodel/engine/ENGN_running 0,0
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 128000
set sim/aircraft/view/acf_tailnum 78,55,51,56,86,76
expect log found 'KSEA' within 1
seconds 3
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
click-beside-text 50 -25 "^Flight Plan Waypoints$"
key ctrl+a
type "SUMMA HELNS BTG"
click-text "^Insert Flightplan$"
expect text "^Request IFR Clearance$" within 30
menu Vorlane "Flight Snapshots"
click-text "^Save$" within 2
expect text "State saved to slot [0-9]+ \(KSEA → KPDX FL120 " within 1
expect text "^1: .+ · FL120 .+ · " within 1
click-text "^Close$"
place 47.53788653 -122.30497779 321.18
expect log found 'KBFI' within 1
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 120600
seconds 3
expect no-text "^Request IFR Clearance$"
menu Vorlane "Flight Snapshots"
click-text "^Load$" within 2
expect text "State restored: .+ · FL120 " within 1
expect log found 'KSEA' within 1
expect log found 'KPDX' within 1
click-text "^Close$"
expect text "^Request IFR Clearance$" within 600
seconds 10
expect text "^Request IFR Clearance$"
screenshot restored.png
menu Vorlane "Reset plugin"
expect log found 'KSEA' within 1
)";

// The part of a screenshot from column x, row y (top row 0), width w and height h.
testsupport::RgbImage crop(const testsupport::RgbImage& in, int x, int y, int w, int h) {
    testsupport::RgbImage out;
    out.width = w;
    out.height = h;
    for (int row = y; row < y + h; ++row) {
        const auto from = in.rgb.begin() + (static_cast<long>(row) * in.width + x) * 3;
        out.rgb.insert(out.rgb.end(), from, from + static_cast<long>(w) * 3);
    }
    return out;
}

}  // namespace

// With VORLANE_UPDATE_GOLDEN set the image is written anew (review it before committing).
TEST(FlightSnapshotsScenario, SaveNameAndClearAFlightAtSeattle) {
    const std::string work = testsupport::makeTempDir("snapshots");
    const std::string root = testsupport::copySampleSim("snapshots");
    testsupport::writeFile(root + "/Resources/plugins/Vorlane", "settings.ini", "[General]\npluginAutostart=true\n");
    const std::string scenario = testsupport::writeFile(work, "snapshots.scn", kScenario);
    const testsupport::ProcessResult run =
        testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster",
                                 "--sim-root", root, "--plugin", VORLANE_XPL, "--scenario", scenario, "--quiet"});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const std::string file = testsupport::readFile(root + "/Resources/plugins/Vorlane/flightstate.dat");
    EXPECT_EQ(file.compare(0, 9, "FLSTOBF2\n"), 0) << "the file lies behind its header";
    EXPECT_EQ(file.find("===SLOT_"), std::string::npos) << "and its text is scrambled";

    testsupport::RgbImage screen;
    ASSERT_TRUE(testsupport::readPng(work + "/snapshots.png", &screen));
    ASSERT_EQ(screen.width, 1920);
    ASSERT_EQ(screen.height, 1080);
    const std::string golden = std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/golden/flight_snapshots_window.png";
    const testsupport::RgbImage window = crop(screen, 740, 50, 440, 970);
    if (testsupport::updateGoldenIfAsked(golden, window)) return;
    testsupport::expectMatchesGolden(golden, window);
}

TEST(FlightSnapshotsScenario, ALoadBringsTheFiledFlightBackToTheGate) {
    const std::string work = testsupport::makeTempDir("snapshots-restore");
    const std::string root = testsupport::copySampleSim("snapshots-restore");
    testsupport::writeFile(root + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[Runway & SID/STAR Selection]\n"
                           "manualRunwaySelection=false\nskipSIDSTAR=true\n");
    const std::string scenario = testsupport::writeFile(work, "restore.scn", kRestoreScenario);
    const testsupport::ProcessResult run =
        testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster",
                                 "--sim-root", root, "--plugin", VORLANE_XPL, "--scenario", scenario, "--quiet"});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The radio box at the bottom left of the 1920 x 1080 screen.
    testsupport::RgbImage screen;
    ASSERT_TRUE(testsupport::readPng(work + "/restored.png", &screen));
    ASSERT_EQ(screen.width, 1920);
    ASSERT_EQ(screen.height, 1080);
    const std::string golden =
        std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/golden/flight_snapshots_restored_radio_box.png";
    const testsupport::RgbImage box = crop(screen, 0, 1080 - 48, 480, 48);
    if (testsupport::updateGoldenIfAsked(golden, box)) return;
    testsupport::expectMatchesGolden(golden, box);
}

}  // namespace file_FlightSnapshotsScenarioTest
