// The plugins menu's items, the commands' once-per-press rule and toggles, the web-page
// opener and the altimeter phrases, under the simulated host.
#include "StartedPlugin.h"

#include "base/Altimeter.h"
#include "base/UrlOpener.h"
#include "plugin/Commands.h"
#include "ui/MuiWindow.h"

#include "XPLMUtilities.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

namespace file_MenuCommandsTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// Fixture for tests that act as the user does, by menu picks and simulator commands, and then read
// the plugin's globals, windows, log and settings file. Tests that need the plugin first call
// startPlugin with autostart off, so they begin in the stopped state and reach the started one by
// picking "Start plugin". The opener tests swap the global urlOpenerProgram for a shell script
// that reports what it was given. Flags such as AtcDialogIsOpen are often set by hand without a
// window behind them, so one handler can be tested on its own.
class MenuCommandsTest : public StartedPluginTest {
protected:
    // The tests point the global at the c_str() of a local string that dies with the test body, so
    // it must be set back before another test can open a page.
    void TearDown() override {
        urlOpenerProgram = kDefaultOpener;
        StartedPluginTest::TearDown();
    }

    // A failed ASSERT here leaves only this helper: the failure is recorded, but the calling test
    // runs on with the item not picked.
    static void pick(const char* item) {
        std::string error;
        ASSERT_TRUE(xpsim::pickMenu({"Vorlane", item}, &error)) << error;
    }

    // The submenu's items with their enabled state, as the simulator shows them.
    static std::vector<std::string> submenu() {
        std::vector<std::string> items;
        // Item lines are indented by two blanks, which are cut off; other lines, such as menu
        // titles, are dropped. A disabled item keeps its " (disabled)" ending, so one string
        // comparison checks name, order and state.
        for (const std::string& line : xpsim::describeMenus())
            if (line.rfind("  ", 0) == 0) items.push_back(line.substr(2));
        return items;
    }

    // Read when the fixture object is built, before the test body can change the global.
    // GoogleTest builds a new fixture for each test, so this holds the real default only as long
    // as TearDown puts it back.
    const char* const kDefaultOpener = urlOpenerProgram;
};

TEST_F(MenuCommandsTest, StartAndStopGiveTheEnabledStatesOfTheirTable) {
    startPlugin("[General]\npluginAutostart=false\n");
    const std::vector<std::string> stopped = {"Start plugin",
                                              "Stop plugin (disabled)",
                                              "Reset plugin",
                                              "ATC dialog",
                                              "Frequencies selector (disabled)",
                                              "Flight Snapshots",
                                              "Generate random flight (disabled)",
                                              "Options (disabled)",
                                              "Documentation",
                                              "Patreon Page",
                                              "?"};
    const std::vector<std::string> started = {"Start plugin (disabled)",
                                              "Stop plugin",
                                              "Reset plugin",
                                              "ATC dialog",
                                              "Frequencies selector",
                                              "Flight Snapshots",
                                              "Generate random flight (disabled)",
                                              "Options",
                                              "Documentation",
                                              "Patreon Page",
                                              "?"};
    EXPECT_EQ(submenu(), stopped);
    pick("Start plugin");
    EXPECT_EQ(pluginEnabled, 1);
    EXPECT_EQ(submenu(), started);
    pick("Reset plugin");
    EXPECT_EQ(submenu(), started) << "the reset leaves the started state";
    pick("Stop plugin");
    EXPECT_EQ(pluginEnabled, 0);
    EXPECT_EQ(submenu(), stopped);
}

TEST_F(MenuCommandsTest, WindowItemsFollowTheStartedStateAndTheToggleRule) {
    startPlugin("[General]\npluginAutostart=false\n");
    // Stopped: "ATC dialog" opens nothing and only refreshes the menu.
    AtcDialogIsOpen = 1;
    // The flag was set to 1 with no window behind it. A handler that toggled or cleared it while
    // stopped would leave 0, so the unchanged 1 shows that the pick did neither.
    pick("ATC dialog");
    EXPECT_EQ(AtcDialogIsOpen, 1);

    pick("Start plugin");
    pick("Frequencies selector");
    EXPECT_EQ(FinestraFrequenzeAperta, 1);
    pick("Frequencies selector");
    EXPECT_EQ(FinestraFrequenzeAperta, 0);

    // An open ATC Dialog whose simulator window is gone only has its flags cleared; a
    // visible one is closed.
    pick("ATC dialog");
    // The flag is still the 1 set by hand while stopped, and no simulator window belongs to it;
    // this pick therefore clears it and does not open a dialog.
    EXPECT_EQ(AtcDialogIsOpen, 0);
    MUI_InitWindow(&muiOptionsWin, "Options", 300, MUI_LAYOUT_SINGLE);
    MUI_AddButton(&muiOptionsWin, "Save", 1, 0);
    MUI_ShowWindow(&muiOptionsWin);
    // The open flag is kept apart from the window itself, so showing the window is not enough:
    // both must say "open" for the pick to take the closing path. The null windowId below shows
    // that the window went too, not just the flag.
    optionsWinIsOpen = 1;
    pick("Options");
    EXPECT_EQ(optionsWinIsOpen, 0);
    EXPECT_EQ(muiOptionsWin.windowId, nullptr);

    // "?" closes an open warning instead of opening the welcome window.
    MUI_InitWindow(&muiWarningWin, "Warning", 300, MUI_LAYOUT_SINGLE);
    MUI_ShowWindow(&muiWarningWin);
    warningIsOpen = 1;
    pick("?");
    EXPECT_EQ(warningIsOpen, 0);
    EXPECT_EQ(muiWarningWin.isOpen, 0);
}

TEST_F(MenuCommandsTest, WebPagesGoToTheOpenerAsOneArgumentWithoutAShell) {
    startPlugin("[General]\npluginAutostart=false\n");
    // A stand-in opener that writes each argument on its own line.
    const std::string dir = testsupport::makeTempDir("opener");
    const std::string script =
        testsupport::writeFile(dir, "opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.out\"\n");
    // The script is started directly as a program, which needs the owner's execute bit.
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    urlOpenerProgram = script.c_str();
    // The opener runs as a process of its own, so its output is polled for, at most 200 times 10
    // ms, or 2 s. The shell creates the file at the redirection, before printf fills it, hence the
    // extra 20 ms. Removing the file afterwards makes the next call wait for fresh output and not
    // read the old one.
    auto argumentsSeen = [&] {
        const std::string out = script + ".out";
        for (int i = 0; i < 200 && access(out.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::string seen = testsupport::readFile(out);
        std::remove(out.c_str());
        return seen;
    };

    pick("Documentation");
    const std::string doc = argumentsSeen();
    EXPECT_EQ(doc.rfind("https://", 0), 0u) << doc;
    // The script ends each argument with a line feed, so the number of line feeds is the number of
    // arguments.
    EXPECT_EQ(std::count(doc.begin(), doc.end(), '\n'), 1) << "one argument: " << doc;
    pick("Patreon Page");
    EXPECT_NE(argumentsSeen().find("patreon"), std::string::npos);

    const std::string marker = dir + "/shell-ran";
    // A shell would give itself away here: unquoted, the text splits at the blank and runs the
    // command after the semicolon, and even inside double quotes the $(...) part would run. Each
    // of these creates the marker file.
    const std::string hostile = "https://example.org/a b;touch " + marker + "$(touch " + marker + ")";
    ASSERT_TRUE(OpenUrlInBrowser(hostile.c_str()));
    EXPECT_EQ(argumentsSeen(), hostile + "\n");
    // Checked after argumentsSeen(), when the opener has already run; earlier, a missing marker
    // would prove nothing.
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "no shell saw the address";

    // Both are refused with a false return: an address of another scheme, and a text that the
    // opener could take for one of its own options.
    EXPECT_FALSE(OpenUrlInBrowser("file:///etc/passwd"));
    EXPECT_FALSE(OpenUrlInBrowser("--help"));
}

// The browser is a program of the desktop's: it must not inherit the simulator's open files
// (Log.txt and whatever else the simulator and its plugins hold open), only 0-2.
TEST_F(MenuCommandsTest, TheBrowserGetsNoneOfTheSimulatorsOpenFiles) {
    startPlugin("[General]\npluginAutostart=false\n");
    // A stand-in opener that lists its open descriptors (number and target) into a FIFO; the
    // test reads the FIFO to its end, so it waits on the opener and not on a clock.
    const std::string dir = testsupport::makeTempDir("opener-fds");
    const std::string fifo = dir + "/fds";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // $$ stays the main shell's process id even inside $(...), so the listing shows that shell's
    // descriptors and not those of readlink. The redirection covers the whole loop: the FIFO is
    // opened once, as descriptor 1, and closes when the loop ends.
    const std::string script = testsupport::writeFile(
        dir, "opener.sh",
        "#!/bin/sh\nfor f in /proc/$$/fd/*; do printf '%s %s\\n' \"${f##*/}\" \"$(readlink \"$f\")\"; done > '" + fifo +
            "'\n");
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    urlOpenerProgram = script.c_str();

    // What the simulator has open now (fd -> target), Log.txt among it.
    std::map<int, std::string> parentFiles;
    bool parentHasLog = false;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        std::error_code ec;
        const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
        // A descriptor that closed during the walk has no readable link and is skipped. 0-2 are
        // left out because the opener is meant to have them.
        if (ec || fd <= 2) continue;
        parentFiles[fd] = target;
        parentHasLog = parentHasLog || target.find("Log.txt") != std::string::npos;
    }
    // Without this the test could pass for the wrong reason: if Log.txt were not open here, its
    // absence in the opener would show nothing.
    ASSERT_TRUE(parentHasLog) << "the simulator holds Log.txt open";

    pick("Documentation");
    // Opening a FIFO for reading blocks until a writer opens it, and the script blocks the same
    // way until this line runs. The pick above must therefore return without waiting for the
    // opener to finish, or both sides would hang.
    std::ifstream listing(fifo);
    std::vector<std::string> inherited;
    std::string line;
    int lines = 0;
    while (std::getline(listing, line)) {
        ++lines;
        const std::size_t blank = line.find(' ');
        const int fd = std::stoi(line.substr(0, blank));
        const std::string target = line.substr(blank + 1);
        if (fd <= 2 || target == script) continue;  // the shell's own copy of its script
        const auto parent = parentFiles.find(fd);
        // Log.txt counts under any number. Other files count only when number and target both
        // match the parent's, because the shell may open something of its own under a number the
        // simulator also uses.
        if (target.find("Log.txt") != std::string::npos || (parent != parentFiles.end() && parent->second == target))
            inherited.push_back(line);
    }
    // An empty listing would also leave `inherited` empty, so the count proves that the script did
    // its work.
    EXPECT_GE(lines, 3) << "the opener ran and listed at least 0-2";
    EXPECT_TRUE(inherited.empty()) << "the browser inherited: " << ::testing::PrintToString(inherited);
}

TEST_F(MenuCommandsTest, CommandsActOncePerPress) {
    struct Case {
        const char* what;
        std::vector<XPLMCommandPhase> phases;
        int actions;
    };
    // Only the number of phases that act is checked, not which one. A lone end still counts as a
    // press, while a lone continue does not.
    const Case cases[] = {
        {"begin, continue, continue, end",
         {xplm_CommandBegin, xplm_CommandContinue, xplm_CommandContinue, xplm_CommandEnd},
         1},
        {"a lone end", {xplm_CommandEnd}, 1},
        {"a begin without end", {xplm_CommandBegin, xplm_CommandContinue}, 1},
        {"two presses", {xplm_CommandBegin, xplm_CommandEnd, xplm_CommandBegin, xplm_CommandEnd}, 2},
        {"continue only", {xplm_CommandContinue}, 0},
    };
    for (const Case& c : cases) {
        // The press state lives with the caller and is carried from phase to phase, so each case
        // needs its own, starting at false.
        bool begun = false;
        int actions = 0;
        for (XPLMCommandPhase p : c.phases) actions += ActOncePerPress(begun, p) ? 1 : 0;
        EXPECT_EQ(actions, c.actions) << c.what;
    }

    // Held in the simulator over frames, and while the plugin is stopped.
    startPlugin("[General]\npluginAutostart=false\n");
    // The guide's value may be something other than 0 or 1 at the start; the toggle turns 1 into 0
    // and anything else into 1. Holding the command over four frames would flip it again if the
    // continue phases acted.
    const int before = drawTaxiGuide;
    xpsim::commandBegin("Vorlane/taxi_guide_toggle");
    xpsim::runFrames(4);
    xpsim::commandEnd("Vorlane/taxi_guide_toggle");
    EXPECT_EQ(drawTaxiGuide, before == 1 ? 0 : 1);
}

TEST_F(MenuCommandsTest, ToggleCommandsChangeWhatTheyShow) {
    startPlugin("[General]\npluginAutostart=false\n");
    xpsim::runFrames(2);
    auto press = [](const char* name) { ASSERT_TRUE(xpsim::commandOnce(name)) << name; };

    press("Vorlane/flight_informations_toggle");
    EXPECT_TRUE(flightStatsIsActive);
    EXPECT_EQ(flightInfoOSD.visible, 1);
    EXPECT_EQ(debugInfoOSD.visible, 0) << "the debug overlay only in developer mode";
    press("Vorlane/flight_informations_toggle");
    EXPECT_FALSE(flightStatsIsActive);
    EXPECT_EQ(flightInfoOSD.visible, 0);

    press("Vorlane/frequency_selector_toggle");
    EXPECT_EQ(FinestraFrequenzeAperta, 1);
    EXPECT_EQ(gHandoffFocus, 1);
    // The exact comparison works only while the cached clock has not moved on since the handler
    // stored it, so no frames may be run in between.
    EXPECT_EQ(freqBoxPulseStart, cachedElapsedTime);
    press("Vorlane/frequency_selector_toggle");
    EXPECT_EQ(FinestraFrequenzeAperta, 0);
    EXPECT_EQ(gHandoffFocus, 0);

    AtcDialogIsOpen = 1;
    press("Vorlane/atc_dialog_toggle");
    EXPECT_EQ(AtcDialogIsOpen, 0);

    // The radio log is revealed only while it hides by itself; a half-shown log slides on.
    radioLogEnabled = true;
    radioLogAutoHide = false;
    radioLogAnimDir = 0;
    radioLogAnimProgress = 0.5f;
    press("Vorlane/show_radio_log");
    EXPECT_EQ(radioLogAnimDir, 0);
    radioLogAutoHide = true;
    press("Vorlane/show_radio_log");
    EXPECT_EQ(radioLogAnimDir, 1);
    // The start is set back by the part already shown: at progress 0.5 it lies half a duration in
    // the past, so elapsed time over duration gives 0.5 at once and the log does not jump back to
    // hidden.
    EXPECT_FLOAT_EQ(radioLogAnimStart, cachedElapsedTime - 0.5f * radioLogAnimDuration);
    EXPECT_EQ(radioLogAutoHideCounter, cachedElapsedTime);
    // Ends the slide by hand, so that no half-run animation is left for the presses that follow.
    radioLogAnimProgress = 1.0f;
    radioLogAnimDir = 0;

    // The voice toggle is saved and logged in every mode.
    const bool voice = isSpeechActivated;
    // With user debug lines off, the log line expected below cannot depend on that setting.
    userDebug = false;
    press("Vorlane/voice_toggle");
    EXPECT_NE(isSpeechActivated, voice);
    // The settings must be fully written before the file is read back below.
    Settings_FinishWrites();
    EXPECT_EQ(logCount(std::string("VOICE_TOGGLE ") + (voice ? "ON -> OFF" : "OFF -> ON") + " phase=0"), 1);
    EXPECT_NE(testsupport::readFile(settingsPath()).find(voice ? "=false" : "=true"), std::string::npos);
}

TEST_F(MenuCommandsTest, AltimeterPhrasesOnBothVersions) {
    struct Case {
        int xp;
        float barometer;  // inHg before X-Plane 12, pascals from 12
        bool hpa, decimal, spoken;
        const char* phrase;
    };
    // Pascals over 100 give hectopascals: 101325 becomes 1013. Over about 3386.39 they give
    // inches: 101300 becomes 29.914, shown as 2991. The 29.38 inHg row is about 994.9 hPa and must
    // read 995, so the value is rounded and not cut. The word "hectopascal" follows 995 but not
    // 1000 or 1013. The spoken form puts the number between # signs and drops the colon.
    const Case cases[] = {
        {12, 101325.0f, true, false, false, "QNH: 1013"},
        {12, 101325.0f, true, false, true, "QNH #1013#"},
        {12, 101325.0f, false, true, false, "altimeter: 29.92"},
        {12, 101325.0f, false, false, false, "altimeter: 2992"},
        {12, 101325.0f, false, false, true, "altimeter #2992#"},
        {12, 101300.0f, false, false, false, "altimeter: 2991"},
        {12, 99500.0f, true, false, false, "QNH: 995 hectopascal"},
        {12, 99500.0f, true, false, true, "QNH #995# hectopascal"},
        {12, 100000.0f, true, false, false, "QNH: 1000"},
        {11, 29.92f, true, false, false, "QNH: 1013"},
        {11, 29.92f, false, false, false, "altimeter: 2992"},
        {11, 29.92f, false, true, true, "altimeter #29.92#"},
        {11, 29.38f, true, false, false, "QNH: 995 hectopascal"},
    };
    // The plugin is started again only when the version changes, so the rows are grouped by
    // version and two starts serve the whole table. Zero matches no row, which makes the first one
    // start it.
    int running = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phrase);
        if (running != c.xp) {
            startPlugin("[General]\npluginAutostart=false\n", false, c.xp);
            running = c.xp;
        }
        std::string error;
        // The two versions publish the pressure under different names and units, so a row's
        // barometer value must go to the dataref of its own version.
        const char* name = c.xp >= 12 ? "sim/weather/aircraft/qnh_pas" : "sim/weather/barometer_sealevel_inhg";
        ASSERT_TRUE(xpsim::setDatarefValues(name, {c.barometer}, &error)) << error;
        qnh = c.hpa;
        altimeterDecimal = c.decimal;
        EXPECT_EQ(printAltimeter(c.spoken), c.phrase);
    }
}

}  // namespace

}  // namespace file_MenuCommandsTest
