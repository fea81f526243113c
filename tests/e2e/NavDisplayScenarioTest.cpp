// The nav display in the demo's departure (data/scenarios/demo.scn), run by the xpsim
// program with the real plugin on the sample scenery: the nav_display command opens it on
// the Departure tab at the gate and on the Route tab on the Center past the SID, framed
// round the route ahead, and the reviewed look of the Route tab during the climb to the
// filed level; and a SET clicked near the top of its row.
#include <gtest/gtest.h>

#include "PngFile.h"
#include "TestSupport.h"

#include <sstream>
#include <string>

namespace file_NavDisplayScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kDemo = std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/demo.scn";

// The demo with the nav display opened and closed again once the plan is filed, then the
// climb on the Center along the route, with the display open.
std::string scenario() {
    std::string out;
    std::istringstream demo(testsupport::readFile(kDemo));
    for (std::string line; std::getline(demo, line);) {
        out += line + "\n";
        if (line.rfind("click-text \"^Insert Flightplan$\"", 0) == 0)
            out +=
                // The filing reads the navigation data's fixes on a worker: waited for at the
                // simulator's own pace before the display shows the filed departure.
                "pace 1\n"
                "expect log \"Flight Plan filed: \\(KSEA\\)\" within 60\n"
                "pace 0\n"
                "frames 3\n"
                "command Vorlane/nav_display\n"
                "expect text \"^Waypoints \xE2\x80\x94 Departure$\" within 2\n"
                "expect text \"^SID$\" within 1\n"
                "command Vorlane/nav_display\n"
                "frames 2\n";
    }
    out += R"scn(
answer-readbacks on
fly-to 47.405611 -122.197519 21000 150
fly-to 47.326603 -122.068133 21000 150
fly-to 47.100000 -122.030000 21000 250
expect speech "^Delta one two tree four , .*climb.*flight level two one zero" within 120
answer-readbacks off
command Vorlane/nav_display
expect text "^Waypoints )scn"
           "\xE2\x80\x94"
           R"scn( Route$" within 2
# Opened framed round the aircraft and the next fixes, SUMMA, HELNS and BTG (the whole
# route at a fixed zoom was a 100 nm scale, its labels piled up round Seattle).
expect text "^25 nm$"
expect no-text "^(50|100|250|500) nm$"
screenshot navdisplay-enroute.png
)scn";
    return out;
}

// With VORLANE_UPDATE_GOLDEN set the image is written anew (review it before committing).
TEST(NavDisplayScenario, OpensOnThePhasesTabAndShowsTheClimbAlongTheRoute) {
    const std::string simRoot = testsupport::copySampleSim("navdisplay");
    const std::string work = testsupport::makeTempDir("navdisplay-work");
    testsupport::writeFile(simRoot + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n");
    const std::string scn = testsupport::writeFile(work, "navdisplay.scn", scenario());
    const testsupport::ProcessResult run =
        testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster",
                                 "--sim-root", simRoot, "--plugin", VORLANE_XPL, "--scenario", scn});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    testsupport::RgbImage screen;
    ASSERT_TRUE(testsupport::readPng(work + "/navdisplay-enroute.png", &screen));
    ASSERT_EQ(screen.width, 1920);
    ASSERT_EQ(screen.height, 1080);
    // The window alone (left 240 to 1680, top 1020 to bottom 90 on the 1920 x 1080 monitor,
    // above the radio box):
    // the radio box beside it shows the wall clock.
    testsupport::RgbImage got;
    got.width = 1440;
    got.height = 930;
    for (int row = 1080 - 1020; row < 1080 - 90; ++row) {
        const auto from = screen.rgb.begin() + (static_cast<long>(row) * screen.width + 240) * 3;
        got.rgb.insert(got.rgb.end(), from, from + got.width * 3);
    }
    const std::string golden = std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/golden/navdisplay_enroute_climb.png";
    if (testsupport::updateGoldenIfAsked(golden, got)) GTEST_SKIP() << "golden image written to " << golden;
    testsupport::expectMatchesGolden(golden, got);
}

// The demo's plan filed at the gate, the nav display opened on the Departure tab (window
// left 240, top 1020) and its Route tab: the user clicks the "SET" of SUMMA, the third listed fix, a pixel under the
// top edge of its row, where that SET lights up, and the flight goes direct to that fix,
// not to the one listed above it.
TEST(NavDisplayScenario, ASetClickNearTheTopOfItsRowGoesDirectToThatRowsFix) {
    std::string scn;
    std::istringstream demo(testsupport::readFile(kDemo));
    for (std::string line; std::getline(demo, line);) {
        scn += line + "\n";
        if (line.rfind("click-text \"^Insert Flightplan$\"", 0) == 0) break;
    }
    // The filing reads the procedures on a worker: wait for it to land (the clearance button
    // shows then) before the nav display is opened, however busy the machine.
    scn +=
        "expect text \"^Request IFR Clearance$\" within 600\n"
        "command Vorlane/nav_display\n"
        "expect text \"^Waypoints \xE2\x80\x94 Departure$\" within 2\n"
        "expect text \"^SID$\" within 1\n"
        "click-text \"^Route$\"\n"
        "expect text \"^Waypoints \xE2\x80\x94 Route$\" within 2\n"
        // The third row's centre line at 1020 - 84 - 2 x 16 = 904; its top edge at 912.
        "expect fms \"^LACRE$\"\n"
        "mouse-move 700 911\n"
        "frames 2\n"
        "click 700 911\n"
        "expect fms \"^SUMMA$\" within 2\n";
    const std::string simRoot = testsupport::copySampleSim("navdisplay-set");
    const std::string work = testsupport::makeTempDir("navdisplay-set-work");
    testsupport::writeFile(simRoot + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n");
    const std::string file = testsupport::writeFile(work, "navdisplay-set.scn", scn);
    const testsupport::ProcessResult run =
        testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster",
                                 "--sim-root", simRoot, "--plugin", VORLANE_XPL, "--scenario", file});
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

}  // namespace

}  // namespace file_NavDisplayScenarioTest
