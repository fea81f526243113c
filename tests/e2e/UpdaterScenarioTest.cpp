// The updater as a user meets it: the xpsim program runs the test build installed in the
// sim root's plugin folder, pointed at the stand-in update server on 127.0.0.1 (its
// certificate verified against the stand-in's own authority) that offers 1.0.10. The test
// build's command asks for a check, the notice shows the offer, "Update" replaces the
// installed file with the served one and keeps the previous one as the backup; the Options
// window opened after the update's "Ok" has stopped the plugin still closes. With a
// wrong digest beside the file the installed file stays as it was and the failure shows.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "UpdateStandIn.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace file_UpdaterScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

struct UpdateRun {
    testsupport::ProcessResult result;
    std::string installed, backup, pluginBefore;
};

UpdateRun runUpdate(const std::string& tag, standin::UpdateService::Digest digest, const std::string& expectAfter) {
    const std::string work = testsupport::makeTempDir(tag);
    standin::SpeechServer server;
    standin::UpdateService update;
    std::string error;
    EXPECT_TRUE(server.start(work, &error)) << error;
    update.attach(server);
    update.setStable("1.0.10");
    update.setNotes("Vorlane 1.0.10\r\nBetter taxi routes.\r\n");
    update.setFile("the plugin file of 1.0.10");
    update.setDigest(digest);

    const std::string simRoot = testsupport::copySampleSim(tag);
    const std::string folder = simRoot + "/Resources/plugins/Vorlane/lin_x64";
    std::filesystem::create_directories(folder);
    const std::string installed = folder + "/Vorlane.xpl";
    std::filesystem::copy_file(VORLANE_TEST_XPL, installed, std::filesystem::copy_options::overwrite_existing);
    UpdateRun run;
    run.pluginBefore = testsupport::readFile(installed);
    const std::string scenario = testsupport::writeFile(work, "update.scn", R"scn(
frames 3
command Vorlane/test/check_updates
expect text "^1\.0\.10:$" within 20
expect text "^Better taxi routes\.$"
expect inside ".+"
expect apart "\S"
click-text "^Update$"
)scn" + expectAfter);

    testsupport::ScopedEnv base("VORLANE_UPDATE_BASE_URL", server.baseUrl());
    testsupport::ScopedEnv ca("VORLANE_UPDATE_CA_FILE", server.caFile());
    // On a laptop's screen (1920 x 1080 at 150 %): the notices show whole.
    run.result = testsupport::runProcess({XPSIM_EXE, "--no-raster", "--monitors", "0,720,1280,0", "--ui-scale", "1.5",
                                          "--sim-root", simRoot, "--plugin", installed, "--scenario", scenario, "--fps",
                                          "20", "--max-speed", "2"});
    server.stop();
    run.installed = testsupport::readFile(installed);
    run.backup = testsupport::readFile(installed + ".backup");
    return run;
}

TEST(UpdaterScenario, UpdateReplacesTheInstalledPluginAndKeepsTheBackup) {
    const UpdateRun run = runUpdate("update-ok", standin::UpdateService::Digest::Correct,
                                    "expect text \"^New version installed successfully!$\" within 20\n"
                                    "expect inside \".+\"\n"
                                    "expect apart \"\\S\"\n"
                                    "click-text \"^Ok$\"\n"
                                    "frames 10\n"
                                    // The plugin stopped, its Options window still closes.
                                    "menu Vorlane \"Options\"\n"
                                    "expect text \"^Autostart on X-Plane startup$\" within 2\n"
                                    "wheel 640 300 -40\n"
                                    "click-text \"^Save and Close$\"\n"
                                    "frames 3\n"
                                    "expect no-text \"^Save and Close$\" within 1\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.output;
    EXPECT_EQ(run.installed, "the plugin file of 1.0.10");
    EXPECT_TRUE(run.backup == run.pluginBefore) << "the previous plugin is the backup";
}

TEST(UpdaterScenario, AWrongDigestLeavesTheInstalledPluginAsItWas) {
    const UpdateRun run = runUpdate("update-bad", standin::UpdateService::Digest::Wrong,
                                    "expect text \"^Download of required files failed!$\" within 20\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.output;
    EXPECT_TRUE(run.installed == run.pluginBefore) << "the installed plugin is byte-identical";
    EXPECT_TRUE(run.backup.empty());
}

}  // namespace

}  // namespace file_UpdaterScenarioTest
