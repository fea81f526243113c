// The welcome window in the xpsim program with the real plugin on the sample scenery: shown
// once at an automatic start, closed with "Ready!", opened again from the menu's "?", and
// not shown at the next start.
#include <gtest/gtest.h>

#include "PngFile.h"
#include "TestSupport.h"

namespace file_WelcomeScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr const char* kVersionLine = R"(^Welcome to Vorlane 1\.0\.2-alpha - build 1858$)";

// The welcome window on the 1920 x 1080 monitor: 560 wide, centred (left 680), its top a
// quarter of the height below the monitor's top (810), with the title bar above it; the
// picture ends just above its bottom edge, which lies over the radio box strip.
constexpr int kLeft = 680, kTop = 835, kWidth = 560, kHeight = 805;

}  // namespace

// With VORLANE_UPDATE_GOLDEN set the image is written anew (review it before committing).
TEST(WelcomeScenario, ShownOnceAtStartClosedByReadyAndOpenedAgainFromTheMenu) {
    const std::string simRoot = testsupport::copySampleSim("welcome");
    const std::string work = testsupport::makeTempDir("welcome-work");
    const std::string settingsDir = simRoot + "/Resources/plugins/Vorlane";
    testsupport::writeFile(settingsDir, "settings.ini",
                           "[General]\npluginAutostart=true\n[Misc]\nwelcomeMessage_v3=true\n");
    const std::string version = kVersionLine;
    const std::string scn = testsupport::writeFile(work, "welcome.scn",
                                                   "expect text \"" + version + "\" within 1\n" +
                                                       "expect inside \"^Ready!$\"\n"
                                                       "screenshot welcome.png\n"
                                                       "click-text \"^Ready!$\"\n"
                                                       "frames 1\n"
                                                       "expect no-text \"^Welcome to Vorlane\" within 1\n"
                                                       "menu Vorlane \"?\"\n"
                                                       "expect text \"" +
                                                       version + "\" within 1\n" +
                                                       "menu Vorlane \"?\"\n"
                                                       "frames 1\n"
                                                       "expect no-text \"^Welcome to Vorlane\" within 1\n");
    const testsupport::ProcessResult run =
        testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster",
                                 "--sim-root", simRoot, "--plugin", VORLANE_XPL, "--scenario", scn});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string settings = testsupport::readFile(settingsDir + "/settings.ini");
    EXPECT_NE(settings.find("welcomeMessage_v3=false"), std::string::npos) << settings;

    testsupport::RgbImage screen;
    ASSERT_TRUE(testsupport::readPng(work + "/welcome.png", &screen));
    ASSERT_EQ(screen.width, 1920);
    ASSERT_EQ(screen.height, 1080);
    testsupport::RgbImage got;
    got.width = kWidth;
    got.height = kHeight;
    for (int row = 1080 - kTop; row < 1080 - kTop + kHeight; ++row) {
        const auto from = screen.rgb.begin() + (static_cast<long>(row) * screen.width + kLeft) * 3;
        got.rgb.insert(got.rgb.end(), from, from + got.width * 3);
    }
    const std::string golden = std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/golden/welcome_window.png";
    if (testsupport::updateGoldenIfAsked(golden, got)) GTEST_SKIP() << "golden image written to " << golden;
    testsupport::expectMatchesGolden(golden, got);

    // The next start leaves it closed.
    const std::string again = testsupport::writeFile(work, "again.scn",
                                                     "frames 10\n"
                                                     "expect no-text \"^Welcome to Vorlane\" within 1\n");
    const testsupport::ProcessResult second = testsupport::runProcess(
        {XPSIM_EXE, "--no-raster", "--sim-root", simRoot, "--plugin", VORLANE_XPL, "--scenario", again, "--quiet"});
    EXPECT_EQ(second.exitCode, 0) << second.output;
}

}  // namespace file_WelcomeScenarioTest
