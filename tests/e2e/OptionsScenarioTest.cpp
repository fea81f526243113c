// The Options window in the xpsim program with the real plugin on the sample scenery: opened
// from the menu, the theme button clicked, an OSD text scale out of range refused with its
// warning, then "Save and Close" with a valid value closes it and the settings hold the new
// theme; the menu opens it again.
#include <gtest/gtest.h>

#include "PngFile.h"
#include "TestSupport.h"

#include <string>

namespace file_OptionsScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

// With VORLANE_UPDATE_GOLDEN set the image is written anew (review it before committing).
TEST(OptionsScenario, ThemeClickRefusedScaleAndSaveAndClose) {
    const std::string simRoot = testsupport::copySampleSim("options");
    const std::string work = testsupport::makeTempDir("options-work");
    const std::string settingsDir = simRoot + "/Resources/plugins/Vorlane";
    testsupport::writeFile(settingsDir, "settings.ini",
                           "[General]\npluginAutostart=true\n[Misc]\nwelcomeMessage_v3=false\n[Theme]\nthemeId=0\n");
    const std::string scn = testsupport::writeFile(work, "options.scn",
                                                   "frames 5\n"
                                                   "menu Vorlane \"Options\"\n"
                                                   "expect text \"^Theme: Yellow$\" within 1\n"
                                                   "click-text \"^Theme: Yellow$\"\n"
                                                   "expect text \"^Theme: Blue$\" within 1\n"
                                                   "screenshot options.png\n"
                                                   "click-text \"^100$\"\n"
                                                   "key ctrl+a\n"
                                                   "type \"301\"\n"
                                                   "click-text \"^Save and Close$\"\n"
                                                   "expect text \"^OSD text scale must be between 50 and 300 "
                                                   "\\(got 301\\)$\" within 1\n"
                                                   "click-text \"^Ok$\"\n"
                                                   "frames 2\n"
                                                   "expect text \"^Save and Close$\"\n"
                                                   "click-text \"^301$\"\n"
                                                   "key ctrl+a\n"
                                                   "type \"150\"\n"
                                                   "click-text \"^Save and Close$\"\n"
                                                   "frames 2\n"
                                                   "expect no-text \"^Save and Close$\" within 1\n"
                                                   "menu Vorlane \"Options\"\n"
                                                   "expect text \"^Theme: Blue$\" within 1\n"
                                                   "expect text \"^150$\"\n");
    const testsupport::ProcessResult run =
        testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster",
                                 "--sim-root", simRoot, "--plugin", VORLANE_XPL, "--scenario", scn});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string settings = testsupport::readFile(settingsDir + "/settings.ini");
    EXPECT_NE(settings.find("themeId=1"), std::string::npos) << settings;
    EXPECT_NE(settings.find("osdTextScalePercent=150"), std::string::npos) << settings;

    // The window after the theme click (left 243, top 1022 boxels with its title bar, 1430
    // wide), a few pixels inside its frame.
    testsupport::RgbImage screen;
    ASSERT_TRUE(testsupport::readPng(work + "/options.png", &screen));
    ASSERT_EQ(screen.width, 1920);
    ASSERT_EQ(screen.height, 1080);
    testsupport::RgbImage got;
    got.width = 1428;
    got.height = 900;
    for (int row = 60; row < 60 + got.height; ++row) {
        const auto from = screen.rgb.begin() + (static_cast<long>(row) * screen.width + 245) * 3;
        got.rgb.insert(got.rgb.end(), from, from + got.width * 3);
    }
    const std::string golden = std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/golden/options_window.png";
    if (testsupport::updateGoldenIfAsked(golden, got)) GTEST_SKIP() << "golden image written to " << golden;
    testsupport::expectMatchesGolden(golden, got);
}

}  // namespace file_OptionsScenarioTest
