// The information windows under the simulated host, with the plugin started in this
// process: the welcome window as start-up and the menu's "?" show it, the Azure speech key
// dialog filled and saved by its drawn labels, the Azure disclaimer's "Understood" against
// the stand-in speech service, and the loading window.
#include "FormInput.h"
#include "SpeechStandIn.h"
#include "StartedPlugin.h"

#include "base/Settings.h"
#include "radio/Speech.h"
#include "radio/SpeechService.h"
#include "ui/MuiPlacement.h"
#include "ui/Theme.h"
#include "windows/InfoWindows.h"
#include "windows/OptionsWindow.h"
#include "windows/RunwayDialogs.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace file_InfoWindowsTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// Adds to the started plugin what these windows need: a speech server that a test may start, and
// helpers that pick menu items, read back the drawn text and read the settings file. The windows,
// their open flags and the Azure settings are globals that outlive a test, so TearDown puts them
// back.
class InfoWindowsTest : public StartedPluginTest {
protected:
    void TearDown() override {
        // Speech is shut down first, while its server still runs and its environment variables are
        // still set, so that no request loses them half way.
        Speech_Shutdown();
        unsetenv(kSpeechBaseUrlEnv);
        unsetenv(kSpeechCaFileEnv);
        server_.stop();
        azureTtsOn = false;
        // A NUL in the first place makes each of these C strings empty.
        azureKey[0] = azureRegion[0] = azureToken[0] = '\0';
        // A test that stopped at a failed ASSERT may have left one of these open. They are
        // destroyed before the base class tears down the plugin's surroundings.
        for (MUI_Window* w : {&muiAzureKeyWin, &muiAzureWarningWin, &muiLoadingWin}) MUI_DestroyWindow(w);
        StartedPluginTest::TearDown();
    }

    // Picks an entry of the plugin's own menu. The ASSERT returns from this helper only, so after
    // a failed pick the calling test runs on and its later checks may fail too.
    static void pick(const char* item) {
        std::string error;
        ASSERT_TRUE(xpsim::pickMenu({"Vorlane", item}, &error)) << error;
    }

    // The strings the window drew in the last frame, in drawing order.
    static std::vector<std::string> drawnIn(const MUI_Window& w) {
        std::vector<std::string> texts;
        // A closed window has a null id. Without the check for it, text drawn outside a window
        // could be taken for that window's text.
        for (const xpsim::DrawnText& t : xpsim::drawnText())
            if (w.windowId && t.window == w.windowId) texts.push_back(t.text);
        return texts;
    }

    // A flash message on the HUD, drawn with its countdown dots after it.
    static bool flashDrawn(const std::string& text) {
        // rfind with position 0 compares at the start of the string only, so the dots after the
        // message do not matter.
        for (const xpsim::DrawnText& t : xpsim::drawnText())
            if (t.text.rfind(text, 0) == 0) return true;
        return false;
    }

    // Pending writes are finished first; otherwise the file could still hold the state before the
    // last change.
    std::string settingsText() const {
        Settings_FinishWrites();
        return testsupport::readFile(settingsPath());
    }

    standin::SpeechServer server_;
    std::string error_;
};

// Compared as a whole and in order with what the window draws, title first and button last. Entry
// 1, the version line, also serves the tests as the sign that the welcome is on screen, so a row
// added above it shifts that index.
const std::vector<std::string> kWelcomeRows = {
    "Vorlane Welcome",
    "Welcome to Vorlane 1.0.2-alpha - build 1858",
    "Getting started",
    "A couple of quick things to set up (you can leave this open):",
    "1. In X-Plane Settings > Sound, uncheck 'verbal ATC' and",
    "   'text ATC' \u2014 Vorlane replaces the built-in ATC.",
    "2. In Settings > Keyboard (or Joystick), search 'Vorlane'",
    "   and set up these key bindings:",
    "   - handoff: confirm readback, select options, tune radio",
    "   - handoff_switch: cycle between options in a dialog",
    "   - nav_display: route map, waypoint list, SID/STAR preview",
    "   - taxi_guide_toggle: show/hide taxi guide lights",
    "   - show_radio_log: show the ATC communication log",
    "   - heading_indicator: heading bar with distance and speed",
    "   - flight_informations_toggle: show/hide flight info panel",
    "   - frequency_selector_toggle: show/hide frequency selector",
    "   - atc_dialog_toggle: show/hide the ATC dialog window",
    "How it works",
    "Tune a delivery, ground or tower frequency to start.",
    "ATC messages and response buttons appear in the Radio Box",
    "at the bottom of the screen. Click a button or press handoff.",
    "File your flight plan, get IFR clearance, request taxi,",
    "follow the taxi guide lights, take off \u2014 ATC handles the rest.",
    "Use the Frequency Selector (plugin menu) to tune radios.",
    "Ready!",
};

TEST_F(InfoWindowsTest, TheWelcomeShowsOnceAtStartUpAndTheMenuItemTogglesIt) {
    startPlugin("[General]\npluginAutostart=true\n[Misc]\nwelcomeMessage_v3=true\n");
    xpsim::runFrame();
    EXPECT_EQ(warningIsOpen, 1);
    ASSERT_TRUE(muiWarningWin.isOpen);
    EXPECT_EQ(drawnIn(muiWarningWin), kWelcomeRows);
    const xpsim::DrawnText* version = testsupport::drawnLabel(kWelcomeRows[1]);
    // The pointer is read in the next check, so a missing label has to end the test here.
    ASSERT_NE(version, nullptr);
    // The colours are copied into vectors because == on arrays would compare addresses, and
    // because a failure then prints the three values.
    EXPECT_EQ(std::vector<float>(version->rgb, version->rgb + 3), std::vector<float>(themeAccent, themeAccent + 3))
        << "the version line is drawn in the theme's accent colour";
    // Centred on the UI monitor, a quarter of its height below the top.
    const MUI_Bounds ui = MUI_UIBounds();
    int left = 0, top = 0, right = 0, bottom = 0;
    XPLMGetWindowGeometry(muiWarningWin.windowId, &left, &top, &right, &bottom);
    // On a monitor from 0 to 1920 across and 1080 down to 0, left is (1920 - 560) / 2 = 680 and
    // top is 1080 - 1080 / 4 = 810.
    EXPECT_EQ(left, ui.left + (ui.right - ui.left - 560) / 2);
    EXPECT_EQ(right - left, 560);
    EXPECT_EQ(top, ui.top - (ui.top - ui.bottom) / 4);
    // Marked seen only once the user closes it: "Ready!" writes it, and the next start does
    // not show it again.
    EXPECT_EQ(settingsText().find("welcomeMessage_v3=false"), std::string::npos) << settingsText();

    ASSERT_TRUE(testsupport::clickLabel("Ready!"));
    EXPECT_EQ(warningIsOpen, 0);
    EXPECT_FALSE(muiWarningWin.isOpen);
    EXPECT_NE(settingsText().find("welcomeMessage_v3=false"), std::string::npos) << settingsText();
    // The drawn text is that of the last frame, so a new frame is needed before the line can be
    // found gone.
    xpsim::runFrame();
    EXPECT_EQ(testsupport::drawnLabel(kWelcomeRows[1]), nullptr);

    // "?" opens it again; over a warning, "?" closes the warning and a second "?" opens it.
    pick("?");
    xpsim::runFrame();
    EXPECT_EQ(drawnIn(muiWarningWin), kWelcomeRows);
    // Warning and welcome share muiWarningWin and warningIsOpen. That is why the next "?" finds a
    // window open and closes it, whichever of the two it shows.
    CreateWarningWinControl(0, 0, 0, 0, "Vorlane - Warning", "Something went wrong");
    xpsim::runFrame();
    EXPECT_EQ(drawnIn(muiWarningWin), (std::vector<std::string>{"Vorlane - Warning", "Something went wrong", "Ok"}))
        << "the warning replaces the welcome";
    pick("?");
    EXPECT_EQ(warningIsOpen, 0);
    EXPECT_FALSE(muiWarningWin.isOpen);
    pick("?");
    xpsim::runFrame();
    EXPECT_EQ(warningIsOpen, 1);
    EXPECT_EQ(drawnIn(muiWarningWin), kWelcomeRows);

    ASSERT_TRUE(testsupport::clickLabel("Ready!"));
    stopPlugin();
    // Read after the stop, so that it includes whatever the plugin writes on its way out. The
    // second start gets exactly this text as its settings.
    const std::string kept = testsupport::readFile(settingsPath());
    startPlugin(kept);
    xpsim::runFrame();
    EXPECT_EQ(warningIsOpen, 0) << "not shown at the second start\n" << kept;
    EXPECT_EQ(testsupport::drawnLabel(kWelcomeRows[1]), nullptr);
}

// The user's close box hides a window, and the simulator draws no hidden window: the
// plugin still finds it closed on its next frame, so its flag is cleared and the menu
// opens it again at once. A window that may not be closed comes back instead.
TEST_F(InfoWindowsTest, AWindowClosedByItsCloseBoxIsFoundClosedThoughTheSimulatorNoLongerDrawsIt) {
    // The welcome is switched off, since with its window already open the first pick of "?" would
    // close it.
    startPlugin("[General]\npluginAutostart=true\n[Misc]\nwelcomeMessage_v3=false\n");
    xpsim::runFrame();
    // Pairs each menu item with the window it opens and the flag that goes with it, so that both
    // windows pass through the same steps.
    struct Case {
        const char* menuItem;
        MUI_Window* window;
        const int* openFlag;
    };
    for (const Case& c : {Case{"?", &muiWarningWin, &warningIsOpen}, Case{"Options", &muiOptionsWin, &optionsWinIsOpen}}) {
        SCOPED_TRACE(c.menuItem);
        pick(c.menuItem);
        xpsim::runFrame();
        ASSERT_TRUE(c.window->isOpen);
        ASSERT_EQ(*c.openFlag, 1);
        // Hides the window through the simulator's own call, which changes neither isOpen nor the
        // flag; the plugin has to notice it in the frames that follow.
        XPLMSetWindowIsVisible(c.window->windowId, 0);  // the close box
        xpsim::runFrames(2);
        EXPECT_FALSE(c.window->isOpen);
        EXPECT_EQ(c.window->windowId, nullptr);
        EXPECT_EQ(*c.openFlag, 0);
        // Were the flag still 1, a pick of "?" would count as closing, and the user would need a
        // second one.
        pick(c.menuItem);
        xpsim::runFrame();
        EXPECT_EQ(*c.openFlag, 1) << "one pick of the menu opens it again";
        EXPECT_TRUE(c.window->isOpen && XPLMGetWindowIsVisible(c.window->windowId));
        // Destroying the window directly does not pass through the plugin's own closing, so the
        // flag is set back by hand for the next case.
        MUI_DestroyWindow(c.window);
        *const_cast<int*>(c.openFlag) = 0;
    }

    // A window of the test's own, held in a local variable. It has to be destroyed at the end of
    // the test, before the variable goes out of scope.
    MUI_Window kept;
    MUI_InitWindow(&kept, "Kept", 300, MUI_LAYOUT_SINGLE);
    MUI_AddLabel(&kept, "Stays", 0, nullptr);
    kept.blockClose = 1;
    MUI_ShowWindow(&kept);
    XPLMSetWindowIsVisible(kept.windowId, 0);
    xpsim::runFrame();
    EXPECT_TRUE(kept.isOpen);
    EXPECT_EQ(XPLMGetWindowIsVisible(kept.windowId), 1) << "shown again";
    MUI_DestroyWindow(&kept);
}

TEST_F(InfoWindowsTest, TheAzureKeyDialogStoresKeyAndRegionTogetherOnlyWhenAllFourChecksPass) {
    // Starts with a stored key and region, so that a refused save can be seen to leave both values
    // as they were.
    startPlugin("[General]\npluginAutostart=false\n[Radio]\nazureKey=oldkey1\nazureRegion=eastus\n");
    struct Case {
        const char* key;
        const char* region;
        const char* flash;  // the flash shown; null: the region warning opens instead
    };
    // The order of the cases follows the order of the checks: the key first, then the region. The
    // last three regions differ from "westeurope" in case, by a blank and by a digit, so the
    // comparison is an exact one.
    const Case refused[] = {
        {"", "westeurope", "Vorlane:Azure Key cannot be empty"},
        {"ab-c", "westeurope", "Vorlane:Azure Key must be alphanumeric only"},
        {"a b", "", "Vorlane:Azure Key must be alphanumeric only"},  // before the region is looked at
        {"abc123", "", "Vorlane:Azure Region cannot be empty"},
        {"abc123", "WestEurope", nullptr},
        {"abc123", "west europe", nullptr},
        {"abc123", "westeurope2", nullptr},
    };
    // Called for its side effect: writes still pending from the start are finished before the
    // first comparison.
    settingsText();
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.key) + " / " + c.region);
        CreateAzureKeyDialog();
        xpsim::runFrame();
        ASSERT_TRUE(muiAzureKeyWin.isOpen);
        testsupport::typeIntoField(muiAzureKeyWin, azureKeyFieldIndex, c.key);
        testsupport::typeIntoField(muiAzureKeyWin, azureRegionFieldIndex, c.region);
        // Taken after the typing and just before the click, so a difference can come only from
        // "Save". The whole file is compared, which also catches a key stored without its region.
        const std::string before = settingsText();
        ASSERT_TRUE(testsupport::clickLabel("Save"));
        // The flash or the warning has to be drawn before the checks below can find its text.
        xpsim::runFrame();
        EXPECT_EQ(settingsText(), before) << "nothing stored";
        EXPECT_STREQ(azureKey, "oldkey1");
        EXPECT_STREQ(azureRegion, "eastus");
        EXPECT_TRUE(muiAzureKeyWin.isOpen) << "the dialog stays open";
        if (c.flash) {
            EXPECT_TRUE(flashDrawn(c.flash));
            EXPECT_EQ(warningIsOpen, 0);
        } else {
            EXPECT_EQ(warningIsOpen, 1);
            const std::vector<std::string> warning = drawnIn(muiWarningWin);
            ASSERT_GE(warning.size(), 3u);
            EXPECT_EQ(warning[0], "Vorlane - Invalid Azure Region");
            EXPECT_EQ(warning[1], "The region you entered is not a valid Azure Speech region.");
            EXPECT_EQ(warning[2], "Available regions (Americas):");
            EXPECT_EQ(warning.size(), 13u) << "title, 11 lines and Ok: the empty lines are not shown";
            // The warning is cleared away by hand together with its flag, as a later case with a
            // flash expects warningIsOpen to be 0.
            MUI_DestroyWindow(&muiWarningWin);
            warningIsOpen = 0;
        }
        MUI_DestroyWindow(&muiAzureKeyWin);
        // Two neighbouring cases expect the same alphanumeric message. If the first one's flash
        // were still on the HUD, the second would pass without showing its own.
        xpsim::runSeconds(3.5);  // the flash is over
    }

    // Every accepted region, exactly as written.
    CreateAzureKeyDialog();
    xpsim::runFrame();
    EXPECT_EQ(muiAzureKeyWin.elements[azureKeyFieldIndex].masked, 1) << "the key is drawn masked";
    EXPECT_EQ(testsupport::drawnLabel("oldkey1"), nullptr);
    // One asterisk for each character: "oldkey1" has seven.
    EXPECT_NE(testsupport::drawnLabel("*******"), nullptr);
    // Typing replaces what the field held: the stored value is later "NewKey42", with nothing left
    // of "oldkey1".
    testsupport::typeIntoField(muiAzureKeyWin, azureKeyFieldIndex, "NewKey42");
    testsupport::typeIntoField(muiAzureKeyWin, azureRegionFieldIndex, "westeurope");
    ASSERT_TRUE(testsupport::clickLabel("Save"));
    xpsim::runFrame();
    EXPECT_FALSE(muiAzureKeyWin.isOpen);
    EXPECT_STREQ(azureKey, "NewKey42");
    EXPECT_STREQ(azureRegion, "westeurope");
    const std::string saved = settingsText();
    EXPECT_NE(saved.find("azureKey=NewKey42"), std::string::npos) << saved;
    EXPECT_NE(saved.find("azureRegion=westeurope"), std::string::npos) << saved;
    EXPECT_TRUE(flashDrawn("Vorlane:Azure TTS configured successfully"));
    EXPECT_FALSE(azureTtsOn) << "saving switches nothing on";
    // The key must not reach the log, so every line written so far is searched for it.
    for (const std::string& line : xpsim::logLines()) EXPECT_EQ(line.find("NewKey42"), std::string::npos) << line;

    // "Cancel" stores nothing.
    CreateAzureKeyDialog();
    xpsim::runFrame();
    testsupport::typeIntoField(muiAzureKeyWin, azureKeyFieldIndex, "Other9");
    ASSERT_TRUE(testsupport::clickLabel("Cancel"));
    EXPECT_FALSE(muiAzureKeyWin.isOpen);
    EXPECT_STREQ(azureKey, "NewKey42");
}

TEST_F(InfoWindowsTest, UnderstoodClosesTheAzureDisclaimerAndAsksForAToken) {
    startPlugin("[General]\npluginAutostart=true\n[Misc]\nwelcomeMessage_v3=false\n");
    // The server has to run before the two variables are set, as they take its base URL and
    // certificate file from it.
    ASSERT_TRUE(server_.start(testsupport::makeTempDir("standin"), &error_)) << error_;
    server_.setKey("disclaimer-key");
    setenv(kSpeechBaseUrlEnv, server_.baseUrl().c_str(), 1);
    setenv(kSpeechCaFileEnv, server_.caFile().c_str(), 1);
    // Written straight into the globals. The key dialog would refuse this key, because the hyphen
    // is not alphanumeric. snprintf keeps within the array and ends the string.
    std::snprintf(azureKey, sizeof azureKey, "%s", "disclaimer-key");
    std::snprintf(azureRegion, sizeof azureRegion, "%s", "westeurope");

    CreateWarningAzureWarningWinControl(0, 0, 0, 0, "Vorlane - Azure TTS", "Azure speech is a paid service.", "",
                                        "Your key is sent only to Azure.");
    xpsim::runFrame();
    EXPECT_EQ(warningIsOpen, 1);
    EXPECT_EQ(drawnIn(muiAzureWarningWin),
              (std::vector<std::string>{"Vorlane - Azure TTS", "Azure speech is a paid service.",
                                        "Your key is sent only to Azure.", "Understood"}));
    // Showing the disclaimer asks for nothing; the request waits for the click.
    EXPECT_EQ(server_.tokensIssued(), 0);
    ASSERT_TRUE(testsupport::clickLabel("Understood"));
    EXPECT_FALSE(muiAzureWarningWin.isOpen);
    EXPECT_EQ(warningIsOpen, 0);
    // The click only starts the request. Its outcome, both the server's count and azureReturnCode,
    // can be relied on once the requests are finished.
    ASSERT_TRUE(Speech_FinishRequests());
    EXPECT_EQ(server_.tokensIssued(), 1);
    EXPECT_EQ(azureReturnCode, 1);

    // A refused key: the answer says so.
    CreateAzureWarningModern("Vorlane - Azure TTS", "Again.");
    xpsim::runFrame();
    // The server now expects another key while the plugin still holds "disclaimer-key", so the
    // request is refused. azureReturnCode was 1 from the first answer, and the 0 below shows that
    // the refusal replaced it.
    server_.setKey("another-key");
    ASSERT_TRUE(testsupport::clickLabel("Understood"));
    ASSERT_TRUE(Speech_FinishRequests());
    EXPECT_EQ(azureReturnCode, 0);

    // The plugin's reset closes a disclaimer still open.
    CreateAzureWarningModern("Vorlane - Azure TTS", "Once more.");
    EXPECT_EQ(warningIsOpen, 1);
    // No frame runs between the pick and the checks, so the reset itself has to close the window
    // and clear the flag.
    pick("Reset plugin");
    EXPECT_FALSE(muiAzureWarningWin.isOpen);
    EXPECT_EQ(warningIsOpen, 0);
}

TEST_F(InfoWindowsTest, TheLoadingWindowShowsItsLineUntilItsOwnerHidesIt) {
    startPlugin("[General]\npluginAutostart=false\n");
    // Both calls use the one loading window. The exact comparison below would fail if the first
    // line were still drawn beside the second.
    ShowLoadingDialog("Searching procedures...");
    ShowLoadingDialog("Loading navigation data...");  // replaces the first
    xpsim::runFrame();
    EXPECT_EQ(drawnIn(muiLoadingWin), (std::vector<std::string>{"Vorlane", "Loading navigation data..."}));
    const MUI_Bounds ui = MUI_UIBounds();
    int left = 0, top = 0, right = 0, bottom = 0;
    XPLMGetWindowGeometry(muiLoadingWin.windowId, &left, &top, &right, &bottom);
    // On a monitor 1920 wide and 1080 high from 0, left is (1920 - 280) / 2 = 820 and the top edge
    // is at 1080 / 2 + 40 = 580, 40 above the middle.
    EXPECT_EQ(left, ui.left + (ui.right - ui.left - 280) / 2);
    EXPECT_EQ(top, ui.bottom + (ui.top - ui.bottom) / 2 + 40);
    HideLoadingDialog();
    EXPECT_FALSE(muiLoadingWin.isOpen);
    HideLoadingDialog();  // already closed: nothing
    xpsim::runFrame();
    EXPECT_TRUE(drawnIn(muiLoadingWin).empty());

    // A search asked for without a dialog hides it once served.
    ShowLoadingDialog("Searching STAR...");
    // The request is set by hand and served by a direct call instead of a frame, so the cleared
    // flag and the hidden window are both the work of that one call.
    pendingSTARSearch = true;
    DialogMgr_ProcessDeferredLoading(&pilotObj);
    EXPECT_FALSE(pendingSTARSearch);
    EXPECT_FALSE(muiLoadingWin.isOpen);
}

}  // namespace

}  // namespace file_InfoWindowsTest
