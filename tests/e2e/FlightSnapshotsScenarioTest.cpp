// The "Flight Snapshots" window in the xpsim program with the real plugin, at a
// Seattle-Tacoma stand: opened from the plugins menu its ten rows are empty; "Save" fills
// the first with the flight's summary, and again with a typed name with that name; the
// plugin folder then holds flightstate.dat behind its header, and "Clear" empties the row.
// The window with the named row is compared with a reviewed golden image.
#include <gtest/gtest.h>

#include "PngFile.h"
#include "TestSupport.h"

#include <string>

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
