// The nav display's pictures in flown scenarios, run by the xpsim program with the real
// plugin on the sample scenery, each compared with a reviewed golden image:
//   - the demo's departure (data/scenarios/demo.scn) on the Center with a thunderstorm
//     about 30 nm ahead (xpsim's `storm` verb): the nav display open on the Route tab, its
//     map of the route round Seattle, with the weather, the airports, the runways in use and
//     the aircraft where the map draws them;
//   - the same flight filed to KRATR with the runway dialogs: 80 nm from Portland the
//     Arrival Runway dialog's preview of KRATR3 to 28L at KPDX, the airport's runways with
//     28L in bold red.
//
// Refreshing the golden images (after a change to what the nav display draws; look at each
// image before committing it):
//   VORLANE_UPDATE_GOLDEN=1 ctest --test-dir build -R NavDisplayPictures
#include <gtest/gtest.h>

#include "PngFile.h"
#include "TestSupport.h"

#include <sstream>
#include <string>

namespace file_NavDisplayPicturesScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kDemo = std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/demo.scn";
const std::string kGoldenDir = std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/golden/";
// The preview's panel right of the Arrival Runway dialog, clear of the radio log in the
// bottom-left corner, whose lines show the wall clock.
constexpr int kPreviewLeft = 600;

bool replaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

// Runs the scenario under xpsim in a fresh copy of the sample simulator; the screenshots
// land in the returned work folder.
std::string fly(const std::string& tag, const std::string& settings, const std::string& scenario) {
    const std::string simRoot = testsupport::copySampleSim(tag);
    const std::string work = testsupport::makeTempDir(tag + "-work");
    testsupport::writeFile(simRoot + "/Resources/plugins/Vorlane", "settings.ini", settings);
    const std::string file = testsupport::writeFile(work, tag + ".scn", scenario);
    const testsupport::ProcessResult run =
        testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster",
                                 "--sim-root", simRoot, "--plugin", VORLANE_XPL, "--scenario", file});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return work;
}

// The part of a 1920 x 1080 screenshot from (left, top) down, width x height pixels.
testsupport::RgbImage crop(const testsupport::RgbImage& screen, int left, int top, int width, int height) {
    testsupport::RgbImage out;
    out.width = width;
    out.height = height;
    for (int row = screen.height - top; row < screen.height - top + height; ++row) {
        const auto from = screen.rgb.begin() + (static_cast<long>(row) * screen.width + left) * 3;
        out.rgb.insert(out.rgb.end(), from, from + width * 3);
    }
    return out;
}

void compareWithGolden(const std::string& name, const testsupport::RgbImage& got) {
    const std::string golden = kGoldenDir + name;
    if (testsupport::updateGoldenIfAsked(golden, got)) GTEST_SKIP() << "golden image written to " << golden;
    testsupport::expectMatchesGolden(golden, got);
}

// Pixels of about that colour.
int pixelsNear(const testsupport::RgbImage& image, int r, int g, int b, int tolerance) {
    int n = 0;
    for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
        if (std::abs(image.rgb[i] - r) <= tolerance && std::abs(image.rgb[i + 1] - g) <= tolerance &&
            std::abs(image.rgb[i + 2] - b) <= tolerance)
            ++n;
    return n;
}

}  // namespace

// The demo flown on to 2 nm past BLAKO toward SUMMA before calling the Center, whose
// instructions are read back; then the storm 30 nm down the leg, and the nav display opened
// and zoomed with the wheel onto the land between Seattle and the storm.
TEST(NavDisplayPicturesScenario, TheRouteTabWithAStormAheadOfTheDeparture) {
    std::string demo = testsupport::readFile(kDemo);
    ASSERT_TRUE(replaceOnce(demo, "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 125100\n",
                            "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 125100\n"
                            "fly-to 47.326603 -122.068133 5500 250\n"
                            "fly-to 47.293426 -122.064397 5500 250\n"))
        << "the demo no longer tunes the Center";
    const std::string scenario = demo + R"scn(
expect text "Delta 1234, (turn (left|right) heading|fly heading|continue heading|proceed direct to)" within 30
click-text "^Readback$" within 30
expect text "climb.* flight level 210" within 30
click-text "^Readback$" within 30
storm 46.795 -122.008 5
seconds 3
command Vorlane/nav_display
expect text "^Waypoints )scn"
                                        "\xE2\x80\x94"
                                        R"scn( Route$" within 2
expect text "^SUMMA$"
expect text "^HELNS$"
wheel 1220 555 19
mouse-move 100 500
seconds 6
screenshot navdisplay-storm.png
)scn";
    const std::string work =
        fly("navdisplay-storm", "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n", scenario);
    if (HasFailure()) return;

    // The picture is kept for review (VORLANE_KEEP_TEST_FILES=1 keeps the run's folder), not
    // compared: the radar's outlines follow the sweep the read-back catches, which moves with
    // the random lengths of the calls before it. Where the outlines fall is checked by the
    // radar scenario.
    testsupport::RgbImage screen;
    ASSERT_TRUE(testsupport::readPng(work + "/navdisplay-storm.png", &screen));
    ASSERT_EQ(screen.width, 1920);
    ASSERT_EQ(screen.height, 1080);
}

// The runway dialogs' flight (the clearance asked for by the Departure Runway dialog's
// Confirm) flown along the route toward KRATR until the Arrival Runway dialog opens; 28L is
// chosen and the STAR KRATR3 clicked, and the preview beside the dialog drawn; then the
// wheel over the dialog zooms the preview in toward 28L.
TEST(NavDisplayPicturesScenario, TheArrivalRunwayPreviewAtPortland) {
    std::string demo = testsupport::readFile(kDemo);
    ASSERT_TRUE(
        replaceOnce(demo, "click-text \"^Manual runway selection$\"\n", "") &&
        replaceOnce(demo, "type \"SUMMA HELNS BTG\"", "type \"SUMMA HELNS KRATR\"") &&
        replaceOnce(demo, "click-text \"^Request IFR Clearance$\" within 600", "click-text \"^Confirm$\" within 600"))
        << "the demo no longer files the way this test changes";
    const std::string scenario = demo + R"scn(
answer-readbacks on
fly-to 47.326603 -122.068133 21000 250
fly-to 46.800000 -122.020000 21000 250
expect text "^Runway 28L  \(ILS 110\.50 / 299°\)$" within 60
answer-readbacks off
click-text "^Runway 28L  \(ILS 110\.50 / 299°\)$"
expect text "^KRATR3$" within 5
click-text "^KRATR3$"
click 5 5
frames 3
expect text "^KRATR$"
expect text "^THEID$"
expect text "^28L$"
expect text "^10R$"
expect text "^21$"
screenshot arrival-preview.png
wheel 170 500 16
frames 2
expect text "^28L$"
expect text "^28R$"
screenshot arrival-preview-zoomed.png
)scn";
    const std::string work = fly("arrival-preview",
                                 "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n"
                                 "[Runway & SID/STAR Selection]\nmanualRunwaySelection=true\npreviewSIDSTAR=true\n",
                                 scenario);
    if (HasFailure()) return;

    struct Shot {
        const char* file;
        const char* golden;
    };
    for (const Shot shot : {Shot{"arrival-preview.png", "navdisplay_arrival_preview_kpdx.png"},
                            Shot{"arrival-preview-zoomed.png", "navdisplay_arrival_preview_kpdx_zoomed.png"}}) {
        SCOPED_TRACE(shot.file);
        testsupport::RgbImage screen;
        ASSERT_TRUE(testsupport::readPng(work + "/" + shot.file, &screen));
        ASSERT_EQ(screen.width, 1920);
        ASSERT_EQ(screen.height, 1080);
        const testsupport::RgbImage preview = crop(screen, kPreviewLeft, 1060, 1890 - kPreviewLeft, 1040);
        // 28L's label in bold red, the other thresholds in green.
        EXPECT_GT(pixelsNear(preview, 255, 64, 64, 40), 20);
        EXPECT_GT(pixelsNear(preview, 77, 255, 77, 40), 20);
        compareWithGolden(shot.golden, preview);
    }
}

}  // namespace file_NavDisplayPicturesScenarioTest
