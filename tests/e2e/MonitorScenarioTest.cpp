// The UI monitor chosen in the Options window, in the xpsim program with the real plugin on
// two monitors of different sizes: "Monitor 1" opens "Confirm UI Monitor"; "Keep" keeps it
// and the Options window saved afterwards lies on monitor 1; a second change left unanswered
// goes back after 10 s. And the live-traffic list opened from the debug panel.
#include <gtest/gtest.h>

#include "PngFile.h"
#include "TestSupport.h"

#include <string>

namespace file_MonitorScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

int settingValue(const std::string& settings, const std::string& key) {
    const std::size_t at = settings.find("\n" + key + "=");
    return at == std::string::npos ? -99999 : std::stoi(settings.substr(at + key.size() + 2));
}

}  // namespace

// With VORLANE_UPDATE_GOLDEN set the image is written anew (review it before committing).
TEST(MonitorScenario, AChosenMonitorIsKeptOrGoesBackAfterTenSeconds) {
    const std::string simRoot = testsupport::copySampleSim("monitor");
    const std::string work = testsupport::makeTempDir("monitor-work");
    const std::string settingsDir = simRoot + "/Resources/plugins/Vorlane";
    testsupport::writeFile(settingsDir, "settings.ini",
                           "[General]\npluginAutostart=true\nuiMonitorIndex=-1\n[Misc]\nwelcomeMessage_v3=false\n");
    const std::string scn = testsupport::writeFile(work, "monitor.scn",
                                                   "frames 5\n"
                                                   "menu Vorlane \"Options\"\n"
                                                   "click-text \"^Monitor 1  \\[xplmIdx=1\\]  1920x1080$\" within 1\n"
                                                   "expect text \"^Keep this UI monitor selection\\?$\" within 1\n"
                                                   "expect text \"^Reverting in 10 seconds\\.\\.\\.$\"\n"
                                                   "screenshot confirm.png\n"
                                                   "click-text \"^Keep$\"\n"
                                                   "seconds 12\n"
                                                   "expect no-text \"^Keep this UI monitor selection\\?$\"\n"
                                                   "click-text \"^Save and Close$\"\n"
                                                   "frames 2\n"
                                                   "expect no-text \"^Save and Close$\" within 1\n"
                                                   "command Vorlane/debug_informations_toggle\n"
                                                   "click-text \"Show flight details$\" within 2\n"
                                                   "expect text \"^0 flights tracked$\" within 1\n");
    const testsupport::ProcessResult run = testsupport::runProcess(
        {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster", "--monitors",
         "0,1080,1920,0;1920,1080,3840,0", "--sim-root", simRoot, "--plugin", VORLANE_XPL, "--scenario", scn});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string settings = testsupport::readFile(settingsDir + "/settings.ini");
    EXPECT_EQ(settingValue(settings, "uiMonitorIndex"), 1) << settings;
    EXPECT_GE(settingValue(settings, "muiOptionsPosLeft"), 1920) << settings;
    // "Confirm UI Monitor" centred on monitor 1 (left 2650, 460 wide, top 810 under its title
    // bar), a few pixels inside its frame, over the Options window moved there.
    testsupport::RgbImage screen;
    ASSERT_TRUE(testsupport::readPng(work + "/confirm.png", &screen));
    ASSERT_EQ(screen.width, 3840);
    ASSERT_EQ(screen.height, 1080);
    testsupport::RgbImage got;
    got.width = 456;
    got.height = 168;
    for (int row = 250; row < 250 + got.height; ++row) {
        const auto from = screen.rgb.begin() + (static_cast<long>(row) * screen.width + 2652) * 3;
        got.rgb.insert(got.rgb.end(), from, from + got.width * 3);
    }
    const std::string golden = std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/golden/monitor_confirm.png";
    if (!testsupport::updateGoldenIfAsked(golden, got)) testsupport::expectMatchesGolden(golden, got);

    // A change nobody answers goes back after 10 s.
    const std::string again = testsupport::writeFile(work, "again.scn",
                                                     "frames 5\n"
                                                     "menu Vorlane \"Options\"\n"
                                                     "click-text \"^Auto / Primary$\" within 1\n"
                                                     "expect text \"^Keep this UI monitor selection\\?$\" within 1\n"
                                                     "seconds 11\n"
                                                     "expect no-text \"^Keep this UI monitor selection\\?$\"\n");
    const testsupport::ProcessResult second =
        testsupport::runProcess({XPSIM_EXE, "--no-raster", "--monitors", "0,1080,1920,0;1920,1080,3840,0", "--sim-root",
                                 simRoot, "--plugin", VORLANE_XPL, "--scenario", again, "--quiet"});
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(settingValue(testsupport::readFile(settingsDir + "/settings.ini"), "uiMonitorIndex"), 1);
}

// Every change of the UI monitor goes through "Confirm UI Monitor", and it stays in front
// until answered: a monitor row clicked while the OSD text scale is refused changes
// nothing, and the Apply that then stores the choice asks for the confirmation; a click on
// the Options window meanwhile leaves it in front, so "Keep" is reached and kept.
TEST(MonitorScenario, EveryMonitorChangeIsConfirmedInFront) {
    const std::string simRoot = testsupport::copySampleSim("monitor-confirm");
    const std::string work = testsupport::makeTempDir("monitor-confirm-work");
    const std::string settingsDir = simRoot + "/Resources/plugins/Vorlane";
    testsupport::writeFile(settingsDir, "settings.ini",
                           "[General]\npluginAutostart=true\nuiMonitorIndex=-1\n[Misc]\nwelcomeMessage_v3=false\n");
    const std::string scn = testsupport::writeFile(work, "confirm.scn", R"scn(frames 5
menu Vorlane "Options"
click-text "^100$" within 1
key ctrl+a
type "301"
click-text "^Monitor 1  \[xplmIdx=1\]  1920x1080$"
expect text "^OSD text scale must be between 50 and 300 \(got 301\)$" within 1
expect no-text "^Keep this UI monitor selection\?$"
click-text "^Ok$"
frames 2
click-text "^301$"
key ctrl+a
type "100"
click-text "^Apply$"
expect text "^Keep this UI monitor selection\?$" within 1
click-text "^Autostart on X-Plane startup$"
frames 2
click-text "^Keep$"
seconds 12
expect no-text "^Keep this UI monitor selection\?$"
)scn");
    const testsupport::ProcessResult run =
        testsupport::runProcess({XPSIM_EXE, "--no-raster", "--monitors", "0,1080,1920,0;1920,1080,3840,0", "--sim-root",
                                 simRoot, "--plugin", VORLANE_XPL, "--scenario", scn, "--quiet"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(settingValue(testsupport::readFile(settingsDir + "/settings.ini"), "uiMonitorIndex"), 1)
        << "kept, not gone back unseen";
}

}  // namespace file_MonitorScenarioTest
