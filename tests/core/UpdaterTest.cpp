// The self-updater: its reading of version texts and release notes, its download and swap
// in a temporary plugin folder against the stand-in update server (HTTPS on 127.0.0.1,
// throw-away authority, the digest computed by the stand-in with OpenSSL), and the update
// notice and completion window as a user meets them, with the plugin started in process.
#include "DrawnLabels.h"
#include "HostFixture.h"
#include "StartedPlugin.h"
#include "UpdateStandIn.h"

#include "base/BackgroundJobs.h"
#include "base/Settings.h"
#include "base/Sha256.h"
#include "base/DeveloperMode.h"
#include "plugin/Menu.h"
#include "plugin/StartExtension.h"
#include "plugin/Updater.h"
#include "windows/InfoWindows.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace file_UpdaterTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr long kWaitMs = 60000;  // only turns a hang into a failure

// ---- versions and notes ----------------------------------------------------------------

TEST(UpdaterVersions, VersionTextsAreReadNumberByNumber) {
    struct Case {
        const char* text;
        std::vector<int> numbers;
        int candidate;
        bool exact;
    };
    for (const Case& c : std::vector<Case>{
             {"1.0.2-alpha", {1, 0, 2}, -1, false},
             {"1.0.10", {1, 0, 10}, -1, true},
             {"2.1.0RC3", {2, 1, 0}, 3, true},
             {"1.0.3rc12", {1, 0, 3}, 12, true},
             {"1.0.10\r\n", {1, 0, 10}, -1, true},  // the server's line break
             {"<!DOCTYPE html>", {}, -1, false},
             {"FAIL", {}, -1, false},
             {"12345678901.0", {}, -1, false},  // a number past 32 bits is no version
             {"1.0.", {1, 0}, -1, false},
         }) {
        SCOPED_TRACE(c.text);
        const UpdateVersion v = Updater_ParseVersion(c.text);
        EXPECT_EQ(v.numbers, c.numbers);
        EXPECT_EQ(v.candidate, c.candidate);
        if (v.Usable()) {
            EXPECT_EQ(v.exact, c.exact);
        }
    }
    // Only the first 15 characters are read, and a text with more is no exact version; nor
    // is one that a NUL cuts short.
    const UpdateVersion longer = Updater_ParseVersion("1.0.0.0.0.0.0.19");
    EXPECT_EQ(longer.numbers, (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_FALSE(longer.exact);
    EXPECT_FALSE(Updater_ParseVersion(std::string("9.9\0.1", 6)).exact);
    EXPECT_TRUE(Updater_ParseVersion("1.1.1.1.1.1.1.1").exact) << "15 characters are a version";
}

TEST(UpdaterVersions, DecisionsCompareNumberByNumberWithTheReleaseCandidateRulesOnTop) {
    using D = UpdateDecision;
    struct Case {
        const char* running;
        std::string stable;
        std::string candidate;
        D expected;
    };
    for (const Case& c : std::vector<Case>{
             // Running the stable line.
             {"1.0.2-alpha", "1.0.10", "", D::OfferStable},  // 1010 against 102
             {"1.0.2-alpha", "1.0.3", "", D::OfferStable},   // three parts are a version too
             {"1.0.2-alpha", "1.0.2", "", D::UpToDate},
             {"1.0.9", "1.0.10", "", D::OfferStable},
             {"1.0.10", "1.0.9", "", D::UpToDate},  // 109 > 1010 no more
             {"1.0.10", "1.1.0", "", D::OfferStable},
             {"1.1.0", "1.0.10", "", D::UpToDate},
             {"2.0", "2.0.0", "", D::UpToDate},
             {"1.0.2-alpha", "1.0.10", "9.9.9RC1", D::OfferStable},  // a stable user gets no candidate
             // Running a release candidate.
             {"2.1.0RC1", "2.0.0.0", "2.1.0RC2", D::OfferCandidate},  // the older stable is not offered
             {"2.1.0RC1", "2.0.0.0", "2.1.0RC1", D::UpToDate},
             {"2.1.0RC1", "0.2.0.0", "2.1.0RC2", D::OfferCandidate},
             {"2.1.0RC1", "2.2", "2.1.0RC2", D::OfferStable},
             {"2.1.0RC3", "2.0", "2.2.0rc1", D::OfferCandidate},  // newer numbers, lower candidate number
             {"2.1.0RC3", "2.0", "2.0.9RC9", D::UpToDate},
             {"2.1.0RC3", "2.0", "<html>", D::UpToDate},
             // The stable index answers something that is no version.
             {"1.0.2-alpha", "<!DOCTYPE html>", "", D::Unusable},
             {"1.0.2-alpha", "1.0.10 beta", "", D::Unusable},
             {"1.0.2-alpha", "", "", D::Unusable},
             {"1.0.2-alpha", "2.0RC1", "", D::Unusable},
             {"1.0.2-alpha", "1.1.1.1.1.1.1.1.1", "", D::Unusable},  // 17 characters
             {"1.0.2-alpha", std::string("9.9\0<html>", 10), "", D::Unusable},
             {"2.1.0RC1", "2.0", "2.1.0RC2.0.0.0.0.0", D::UpToDate},
         }) {
        SCOPED_TRACE(std::string(c.running) + " / " + c.stable.c_str() + " / " + c.candidate);
        EXPECT_EQ(Updater_Decide(c.running, c.stable, c.candidate), c.expected);
    }
}

TEST(UpdaterVersions, NotesGiveTheirFirstThirteenLinesWithoutEmptyOnes) {
    std::string notes = "\r\n";
    for (int i = 1; i <= 20; ++i) notes += "Line " + std::to_string(i) + (i % 4 == 0 ? "\r\n\r\n\n" : "\r\n");
    notes[notes.find("Line 3")] = '\t';  // a control character shows as a blank
    const std::vector<std::string> lines = Updater_NotesLines(notes);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines.front(), "Line 1");
    EXPECT_EQ(lines[2], " ine 3");
    EXPECT_EQ(lines.back(), "Line 13");
    EXPECT_EQ(Updater_NotesLines("only\rone\nmore").size(), 3u);
    EXPECT_TRUE(Updater_NotesLines("\r\n\r\n").empty());
}

TEST(UpdaterVersions, Sha256MatchesTheStandardDigests) {
    auto hex = [](const std::string& bytes) {
        Sha256 d;
        d.Update(bytes.data(), bytes.size());
        return d.FinishHex();
    };
    EXPECT_EQ(hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Lengths round the 56- and 64-byte block edges, against OpenSSL's.
    for (std::size_t n : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u}) {
        const std::string bytes(n, static_cast<char>('a' + n % 26));
        EXPECT_EQ(hex(bytes), standin::UpdateService::sha256Hex(bytes)) << n;
    }
}

// ---- the download and swap -----------------------------------------------------------------

const std::string kOldPlugin = "old plugin bytes\n";
std::string newPlugin() {
    std::string bytes;
    for (int i = 0; i < 300000; ++i) bytes += static_cast<char>(i * 7 % 251);
    return bytes;
}

int failingRename(const char*, const char*) { return -1; }
// A move that loses its target before it fails, as a move across file systems can.
int destructiveRename(const char*, const char* to) {
    ::unlink(to);
    return -1;
}

class UpdateBinaryTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_TRUE(server_.start(testsupport::makeTempDir("update-standin"), &error_)) << error_;
        service_.attach(server_);
        service_.setFile(newPlugin());
        folder_ = testsupport::makeTempDir("update-binary") + "/lin_x64";
        target_.installedPath = testsupport::writeFile(folder_, "Vorlane.xpl", kOldPlugin);
        target_.fileUrl = server_.baseUrl() + "/update/binaries/lin_x64/Vorlane.xpl";
        target_.caFile = server_.caFile();
    }
    void TearDown() override {
        ::chmod(folder_.c_str(), 0755);
        server_.stop();
        HostTest::TearDown();
    }

    int run() {
        DeferredLog log;
        const int code = updateBinary(target_, log);
        log.Flush();
        return code;
    }
    std::string installed() const { return testsupport::readFile(target_.installedPath); }
    bool exists(const std::string& suffix) const {
        struct stat st {};
        return ::stat((target_.installedPath + suffix).c_str(), &st) == 0;
    }

    standin::SpeechServer server_;
    standin::UpdateService service_;
    std::string error_, folder_;
    UpdateTarget target_;
};

TEST_F(UpdateBinaryTest, AMatchingFileIsSwappedInAndThePreviousOneKeptAsTheBackup) {
    testsupport::writeFile(folder_, "Vorlane.xpl.backup", "a backup of an earlier update");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(installed(), newPlugin());
    EXPECT_EQ(testsupport::readFile(target_.installedPath + ".backup"), kOldPlugin) << "the old backup replaced";
    EXPECT_FALSE(exists(".latest"));
    std::vector<std::string> paths;
    for (const auto& r : server_.requests()) paths.push_back(r.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/update/binaries/lin_x64/Vorlane.xpl.sha256",
                                               "/update/binaries/lin_x64/Vorlane.xpl"}))
        << "the digest first: without it nothing is downloaded";
}

// Every way the download can go wrong: code 4, the installed file byte-identical, no
// ".latest" file left behind to be moved in later.
TEST_F(UpdateBinaryTest, AFailedOrUnmatchedDownloadTouchesNothing) {
    using Digest = standin::UpdateService::Digest;
    struct Case {
        const char* name;
        int status;
        Digest digest;
        long long announced;
        long long maxBytes;
    };
    for (const Case& c : std::vector<Case>{
             {"404", 404, Digest::Correct, -1, kUpdateFileMaxBytes},
             {"wrong digest", 200, Digest::Wrong, -1, kUpdateFileMaxBytes},
             {"missing digest", 200, Digest::Missing, -1, kUpdateFileMaxBytes},
             {"a page for a digest", 200, Digest::NotHex, -1, kUpdateFileMaxBytes},
             {"cut short", 200, Digest::Correct, 400000, kUpdateFileMaxBytes},
             {"announced too large", 200, Digest::Correct, 1LL << 40, kUpdateFileMaxBytes},
             {"larger than the bound", 200, Digest::Correct, -1, 100000},
         }) {
        SCOPED_TRACE(c.name);
        service_.setFile(newPlugin(), c.status);
        service_.setDigest(c.digest);
        service_.setFileAnnouncedLength(c.announced);
        target_.maxBytes = c.maxBytes;
        EXPECT_EQ(run(), 4);
        EXPECT_EQ(installed(), kOldPlugin);
        EXPECT_FALSE(exists(".latest"));
        EXPECT_FALSE(exists(".backup"));
    }
    // The 404 of the file and of its missing digest, each named in the log.
    EXPECT_EQ(
        std::count_if(xpsim::logLines().begin(), xpsim::logLines().end(),
                      [](const std::string& l) { return l.find("failed with http code 404") != std::string::npos; }),
        2);
    EXPECT_GE(
        std::count_if(xpsim::logLines().begin(), xpsim::logLines().end(),
                      [](const std::string& l) { return l.find("does not match the published") != std::string::npos; }),
        1);
}

// A link planted at the download's name, to a file outside the plugin folder: whether the
// digest matches or not, the file behind the link keeps its bytes and the installed plugin
// is a file of its own, never the link.
TEST_F(UpdateBinaryTest, ALinkAtTheDownloadNameIsNeverWrittenThrough) {
    using Digest = standin::UpdateService::Digest;
    const std::string outside = testsupport::writeFile(testsupport::makeTempDir("update-outside"), "victim", "mine\n");
    for (const auto& c : std::vector<std::pair<Digest, int>>{{Digest::Wrong, 4}, {Digest::Correct, 0}}) {
        SCOPED_TRACE(c.second);
        ::unlink((target_.installedPath + ".latest").c_str());
        ASSERT_EQ(::symlink(outside.c_str(), (target_.installedPath + ".latest").c_str()), 0);
        service_.setDigest(c.first);
        EXPECT_EQ(run(), c.second);
        EXPECT_EQ(testsupport::readFile(outside), "mine\n");
        struct stat st {};
        ASSERT_EQ(::lstat(target_.installedPath.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "the installed plugin is no link";
        EXPECT_EQ(installed(), c.second == 0 ? newPlugin() : kOldPlugin);
    }
}

TEST_F(UpdateBinaryTest, AStalledDownloadEndsAtItsTimeLimit) {
    service_.setFileStallMs(60000);
    target_.timeLimitMs = 2000;
    EXPECT_EQ(run(), 4);
    service_.setFileStallMs(0);
    EXPECT_EQ(installed(), kOldPlugin);
    EXPECT_FALSE(exists(".latest"));
}

TEST_F(UpdateBinaryTest, SwapFailuresKeepOrRestoreTheInstalledFile) {
    // No backup can be made (an old backup that cannot be deleted): nothing changes.
    ASSERT_EQ(::mkdir((target_.installedPath + ".backup").c_str(), 0755), 0);
    testsupport::writeFile(target_.installedPath + ".backup", "inside", "x");
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(installed(), kOldPlugin);
    EXPECT_FALSE(exists(".latest"));
    std::remove((target_.installedPath + ".backup/inside").c_str());
    ::rmdir((target_.installedPath + ".backup").c_str());

    // The new file cannot be moved in: the installed file is as it was.
    target_.renameFile = failingRename;
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(installed(), kOldPlugin);
    EXPECT_FALSE(exists(".latest"));

    // The move lost the installed file and the backup cannot be moved back: code 3, the
    // previous file is the backup.
    target_.renameFile = destructiveRename;
    EXPECT_EQ(run(), 3);
    EXPECT_FALSE(exists(""));
    EXPECT_EQ(testsupport::readFile(target_.installedPath + ".backup"), kOldPlugin);
}

TEST_F(UpdateBinaryTest, AReadOnlyPluginFolderGivesBackupFailed) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
    ASSERT_EQ(::chmod(folder_.c_str(), 0555), 0);
    EXPECT_EQ(run(), 4) << "not even the download can be created there";
    EXPECT_EQ(installed(), kOldPlugin);
}

// ---- the check and the windows, as a user meets them -----------------------------------------

class UpdaterTest : public StartedPluginTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        ASSERT_TRUE(server_.start(testsupport::makeTempDir("update-standin"), &error_)) << error_;
        service_.attach(server_);
        service_.setStable("1.0.10");
        service_.setNotes("Vorlane 1.0.10\r\n\r\nBetter taxi routes.\r\n");
        service_.setFile(newPlugin());
        setenv(kUpdateBaseUrlEnv, server_.baseUrl().c_str(), 1);
        setenv(kUpdateCaFileEnv, server_.caFile().c_str(), 1);
    }
    void TearDown() override {
        Updater_WaitIdle(kWaitMs);
        unsetenv(kUpdateBaseUrlEnv);
        unsetenv(kUpdateCaFileEnv);
        server_.stop();
        for (MUI_Window* w : {&muiUpdateWin, &muiUpdateFase2Win}) MUI_DestroyWindow(w);
        updateIsOpen = updateFase2IsOpen = 0;
        rcBuild = false;
        globalLatestVersion.clear();
        announcedLatestVersion = "0";
        Updater_SetRenameForTests(nullptr);
        StartedPluginTest::TearDown();
    }

    void start() {
        startPlugin("[General]\npluginAutostart=true\n");
        testsupport::writeFile(root_ + "/Resources/plugins/Vorlane/lin_x64", "Vorlane.xpl", kOldPlugin);
        xpsim::runFrames(2);
    }
    // One check, its requests answered and its windows drawn.
    void check(bool tell) {
        checkForUpdates(tell);
        ASSERT_TRUE(Updater_WaitIdle(kWaitMs));
        xpsim::runFrames(2);
    }
    // The close box hides the window; the plugin's next frame finds it hidden, releases it
    // and runs its close reaction.
    static void closeBox(MUI_Window& w) {
        XPLMWindowID id = w.windowId;
        ASSERT_NE(id, nullptr);
        XPLMSetWindowIsVisible(id, 0);
        xpsim::runFrames(2);
    }
    static std::vector<std::string> drawnIn(const MUI_Window& w) {
        std::vector<std::string> texts;
        for (const xpsim::DrawnText& t : xpsim::drawnText())
            if (w.windowId && t.window == w.windowId) texts.push_back(t.text);
        return texts;
    }
    std::vector<std::string> paths() const {
        std::vector<std::string> p;
        for (const auto& r : server_.requests()) p.push_back(r.path);
        return p;
    }
    static std::vector<std::string> submenu() {
        std::vector<std::string> items;
        for (const std::string& line : xpsim::describeMenus())
            if (line.rfind("  ", 0) == 0) items.push_back(line.substr(2));
        return items;
    }
    std::string installedPath() const { return root_ + "/Resources/plugins/Vorlane/lin_x64/Vorlane.xpl"; }

    standin::SpeechServer server_;
    standin::UpdateService service_;
    std::string error_;
};

TEST_F(UpdaterTest, TheNoticeShowsTheOfferAndItsNotesAndDontShowAgainIsRemembered) {
    start();
    check(false);
    ASSERT_TRUE(muiUpdateWin.isOpen);
    EXPECT_EQ(updateIsOpen, 1);
    EXPECT_EQ(drawnIn(muiUpdateWin),
              (std::vector<std::string>{"Vorlanev2 - Update Available", "1.0.10:", " ", "Vorlane 1.0.10",
                                        "Better taxi routes.", "Don't show again for this version",
                                        "Warning, the sim may hang during the update process", "Update", "Ok"}));
    EXPECT_EQ(paths(),
              (std::vector<std::string>{"/update/index?versionNumber=1.0.2-alpha",
                                        "/update/index.testing?versionNumber=1.0.2-alpha", "/update/r.notes"}));
    EXPECT_EQ(globalLatestVersion, "1.0.10");

    // While it is open a check asks nothing.
    EXPECT_TRUE(checkForUpdates(false));
    EXPECT_EQ(server_.requests().size(), 3u);

    // Toggling the box only toggles it; "Ok" stores the version, in settings.ini too.
    ASSERT_TRUE(testsupport::clickLabel("Don't show again for this version"));
    EXPECT_TRUE(muiUpdateWin.isOpen);
    EXPECT_EQ(announcedLatestVersion, "0");
    ASSERT_TRUE(testsupport::clickLabel("Ok"));
    EXPECT_FALSE(muiUpdateWin.isOpen);
    EXPECT_EQ(updateIsOpen, 0);
    EXPECT_EQ(announcedLatestVersion, "1.0.10");
    Settings_FinishWrites();
    EXPECT_NE(testsupport::readFile(settingsPath()).find("latestVersion=1.0.10"), std::string::npos);

    // The same version is not offered again by a quiet check; asked for, it is.
    check(false);
    EXPECT_FALSE(muiUpdateWin.isOpen);
    EXPECT_EQ(server_.requests().size(), 5u) << "the indexes, no notes";
    service_.setStable("1.0.11");
    check(false);
    EXPECT_TRUE(muiUpdateWin.isOpen) << "a newer one is";
    ASSERT_TRUE(testsupport::clickLabel("Ok"));
    EXPECT_EQ(announcedLatestVersion, "1.0.10") << "Ok with the box clear stores nothing";
    service_.setStable("1.0.10");
    check(true);
    EXPECT_TRUE(muiUpdateWin.isOpen);
}

TEST_F(UpdaterTest, TheResetThatDestroysTheNoticeLetsALaterCheckOfferAgain) {
    start();
    check(false);
    ASSERT_TRUE(muiUpdateWin.isOpen);
    ASSERT_TRUE(xpsim::pickMenu({"Vorlane", "Reset plugin"}, &error_)) << error_;
    EXPECT_FALSE(muiUpdateWin.isOpen);
    EXPECT_EQ(updateIsOpen, 0);
    check(false);
    EXPECT_TRUE(muiUpdateWin.isOpen);

    // Its close box with the box ticked remembers the version too.
    ASSERT_TRUE(testsupport::clickLabel("Don't show again for this version"));
    closeBox(muiUpdateWin);
    EXPECT_FALSE(muiUpdateWin.isOpen);
    EXPECT_EQ(updateIsOpen, 0);
    EXPECT_EQ(announcedLatestVersion, "1.0.10");
}

TEST_F(UpdaterTest, FailuresAndNothingNewerAreToldInTheWarningWindow) {
    start();
    struct Case {
        const char* name;
        int indexStatus;
        std::string stable;
        int notesStatus;
        bool tell;
        const char* title;  // null: no window
    };
    for (const Case& c : std::vector<Case>{
             {"index refused", 500, "1.0.10", 200, false, "Vorlane -Update Failed!"},
             {"notes missing", 200, "1.0.10", 404, false, "Update Failed!"},
             {"up to date, told", 200, "1.0.2", 200, true, "Vorlane -Up to date"},
             {"up to date, quiet", 200, "1.0.2", 200, false, nullptr},
             {"an HTML page", 200, "<!DOCTYPE html><html>", 200, true, nullptr},
             {"more than a version", 200, "1.1.1.1.1.1.1.1.1", 200, true, nullptr},
             {"a version cut at a NUL", 200, std::string("9.9\0<html>", 10), 200, true, nullptr},
         }) {
        SCOPED_TRACE(c.name);
        MUI_DestroyWindow(&muiWarningWin);
        warningIsOpen = 0;
        service_.setIndexStatus(c.indexStatus);
        service_.setStable(c.stable);
        service_.setNotes("notes", c.notesStatus);
        check(c.tell);
        EXPECT_FALSE(muiUpdateWin.isOpen);
        EXPECT_EQ(muiWarningWin.isOpen != 0, c.title != nullptr);
        if (c.title) {
            EXPECT_STREQ(muiWarningWin.title, c.title);
        }
    }
    EXPECT_GE(logCount("is not a version"), 3) << "each reply that is no version is named in the log";
}

TEST_F(UpdaterTest, UpdateInstallsTheFileAndTheCompletionOkStopsThePluginOnce) {
    start();
    check(false);
    ASSERT_TRUE(testsupport::clickLabel("Update"));
    EXPECT_FALSE(muiUpdateWin.isOpen);
    EXPECT_EQ(updateIsOpen, 0);
    ASSERT_TRUE(Updater_WaitIdle(kWaitMs));
    xpsim::runFrames(2);
    EXPECT_EQ(testsupport::readFile(installedPath()), newPlugin());
    EXPECT_EQ(testsupport::readFile(installedPath() + ".backup"), kOldPlugin);
    ASSERT_TRUE(muiUpdateFase2Win.isOpen);
    EXPECT_EQ(updateFase2IsOpen, 1);
    EXPECT_EQ(drawnIn(muiUpdateFase2Win),
              (std::vector<std::string>{"Vorlane -Update Complete!", "New version installed successfully!", "",
                                        "A backup is available in the plugin folder. Please restart X-Plane.", "Ok"}));

    ASSERT_TRUE(testsupport::clickLabel("Ok"));
    EXPECT_FALSE(muiUpdateFase2Win.isOpen);
    EXPECT_EQ(updateFase2IsOpen, 0);
    EXPECT_EQ(submenu(), (std::vector<std::string>{
                             "Start plugin (disabled)", "Stop plugin (disabled)", "Reset plugin (disabled)",
                             "ATC dialog (disabled)", "Frequencies selector (disabled)", "Flight Snapshots (disabled)",
                             "Generate random flight (disabled)", "Options", "Documentation", "Patreon Page", "?"}));
    EXPECT_EQ(xpsim::flightLoopCount(xpsim::inProcessPluginId()), 0) << "nothing of the stopped plugin runs";
    xpsim::runFrames(30);
    // The simulator unloads the plugin: its stop runs a second time (TearDown).
}

TEST_F(UpdaterTest, TheCompletionCloseBoxResetsWithTheSameMenuAndAFailedUpdateIsTold) {
    start();
    Updater_SetRenameForTests(failingRename);
    check(false);
    ASSERT_TRUE(testsupport::clickLabel("Update"));
    ASSERT_TRUE(Updater_WaitIdle(kWaitMs));
    xpsim::runFrames(2);
    EXPECT_STREQ(muiWarningWin.title, "Vorlane -Update failed");
    EXPECT_NE(testsupport::drawnLabel("Update failed, rollback successful"), nullptr);
    EXPECT_EQ(testsupport::readFile(installedPath()), kOldPlugin);

    CreateUpdateControlFase2(400, 600, 420, 120, "Vorlane -Update Complete!", "New version installed successfully!");
    xpsim::runFrames(2);
    closeBox(muiUpdateFase2Win);
    EXPECT_FALSE(muiUpdateFase2Win.isOpen);
    EXPECT_EQ(updateFase2IsOpen, 0);
    const std::vector<std::string> menu = submenu();
    ASSERT_GE(menu.size(), 10u);
    EXPECT_EQ(menu[0], "Start plugin (disabled)");
    EXPECT_EQ(menu[2], "Reset plugin (disabled)");
    EXPECT_EQ(menu[7], "Options");
}

// Developer mode adds "Developer Tools" and the AutoFly item to the menu; the completion's
// "Ok" finds its items by what they are, so the same ones are disabled and enabled.
TEST_F(UpdaterTest, TheCompletionOkChangesTheSameItemsInDeveloperMode) {
    StartExtension_Install(StartExtension{[] {
                                              developerDEBUG = true;
                                              autoFlyOnStartFeatureEnabled = true;
                                          },
                                          nullptr});
    start();
    StartExtension_Install(StartExtension{nullptr, nullptr});
    const std::vector<std::string> before = submenu();
    ASSERT_EQ(before.size(), 13u);
    std::string devTools;
    for (const std::string& item : before)
        if (item.rfind("Developer Tools", 0) == 0) devTools = item;
    ASSERT_FALSE(devTools.empty());

    CreateUpdateControlFase2(400, 600, 420, 120, "Vorlane -Update Complete!", "New version installed successfully!");
    xpsim::runFrames(2);
    ASSERT_TRUE(testsupport::clickLabel("Ok"));
    const std::vector<std::string> after = submenu();
    ASSERT_EQ(after.size(), before.size());
    for (const std::string& item : after) {
        SCOPED_TRACE(item);
        const bool disabled = item.size() > 11 && item.compare(item.size() - 11, 11, " (disabled)") == 0;
        const std::string name = disabled ? item.substr(0, item.size() - 11) : item;
        if (name == "Options" || name == "Documentation" || name == "Patreon Page") {
            EXPECT_FALSE(disabled);
        } else if (name == "Developer Tools") {
            EXPECT_EQ(item, devTools) << "left as it was";
        } else if (name != "?" && name.find("AutoFly") == std::string::npos) {
            EXPECT_TRUE(disabled);
        }
    }
    developerDEBUG = false;
    autoFlyOnStartFeatureEnabled = false;
}

}  // namespace

}  // namespace file_UpdaterTest
