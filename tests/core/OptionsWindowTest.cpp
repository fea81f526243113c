// The Options window under the simulated host with the plugin started in this process:
// opened from the menu as the user opens it, its controls against the list of every
// setting it shows, the clicks that act at once, Apply and "Save and Close" with their
// refusals, and the language model's test against the stand-in Gemini service.
#include "FormInput.h"
#include "ServiceStandIns.h"
#include "StartedPlugin.h"

#include "base/DeveloperMode.h"
#include "base/Settings.h"
#include "display/Overlay.h"
#include "radio/ATCPipeline.h"
#include "radio/LlmGemini.h"
#include "radio/LlmService.h"
#include "taxi/TaxiArrows.h"
#include "ui/Theme.h"
#include "windows/InfoWindows.h"
#include "windows/OptionsWindow.h"
#include "windows/WindowPositions.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace file_OptionsWindowTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr long kWaitMs = 60000;  // only turns a hang into a failure

// One control as the window must hold it: kind, column, caption, tag (-1: not looked at).
struct Row {
    int kind;
    int column;
    std::string caption;
    int tag;
};

constexpr int S = MUI_SEPARATOR, C = MUI_CHECKBOX, T = MUI_TEXTFIELD, B = MUI_BUTTON, L = MUI_LABEL, P = MUI_SPACER;

// The controls in order, written from the list of settings the window shows; the monitor
// rows (and the hint shown without any) and the developer box are put in by expected().
std::vector<Row> columnZeroHead() {
    // Ends at tag 290, because the monitor rows come next and take 291 upwards. Tags 30 to 34
    // belong to region boxes here and to other boxes in column 1, so a tag does not single out a
    // control; the tests look controls up by caption and kind.
    return {{S, 0, "General", -1},
            {C, 0, "Autostart on X-Plane startup", 1},
            {C, 0, "Random flight on start (random dep + auto FP)", 28},
            {C, 0, "Europe", 29},
            {C, 0, "North America", 30},
            {C, 0, "South America", 31},
            {C, 0, "Africa", 32},
            {C, 0, "Asia", 33},
            {C, 0, "Oceania", 34},
            {C, 0, "Export GeoJSON files", 3},
            {C, 0, "Enable Debug", 4},
            {C, 0, "GUI animations", 27},
            {P, 0, "", -1},
            {S, 0, "Vorlane Windows Monitor", -1},
            {C, 0, "Auto / Primary", 290}};
}

std::vector<Row> fromOnScreenDisplay() {
    // Takes up column 0 again after the monitor rows, then lists columns 1 and 2. "Enabled" stands
    // twice, with tag 20 for the radio log and 40 for FMS programming, so a lookup by that caption
    // finds the radio log's box.
    return {{P, 0, "", -1},
            {S, 0, "On-screen Display", -1},
            {C, 0, "OSD flash messages", 10},
            {C, 0, "Heading indicator", 11},
            {T, 0, "OSD text scale [%] (50-300)", 14},
            {L, 0, "Text Style:", -1},
            {C, 0, "None", 80},
            {C, 0, "Outline", 81},
            {C, 0, "Drop Shadow", 82},
            {C, 0, "Thick Outline", 83},
            {C, 0, "Shadow + Outline", 84},
            {P, 0, "", -1},
            {S, 0, "Theme", -1},
            {B, 0, "Theme: Yellow", 90},
            {P, 0, "", -1},
            {P, 0, "", -1},
            {P, 0, "", -1},
            {P, 0, "", -1},
            {L, 0, "Assign keys in X-Plane > Settings > Keyboard, search: Vorlane", -1},
            {S, 1, "Text-to-Speech", -1},
            {C, 1, "Read ATC messages (TTS)", 30},
            {C, 1, "Enable Azure TTS", 31},
            {C, 1, "Disable voice on readback", 32},
            {P, 1, "", -1},
            {S, 1, "Dialog Generation and A.I.", -1},
            {B, 1, "Vorlane", 94},
            {B, 1, "AI - Gemini 2.0 Flash (Cloud)", 96},
            {T, 1, "API Key", 97},
            {B, 1, "AI - Llama 3.2 3B (2.0GB) (Local)", 101},
            {B, 1, "AI - Phi-3.5 Mini (2.3GB) (Local)", 102},
            {B, 1, "AI - Qwen 2.5 3B (2.0GB) (Local)", 103},
            {L, 1, "", -1},
            {B, 1, "Test AI ATC", 99},
            {P, 1, "", -1},
            {S, 1, "Phraseology & Radio", -1},
            {C, 1, "Allow non-standard phraseology", 38},
            {C, 1, "ATC radio static effect", 36},
            {C, 1, "Release radio between dialogs", 33},
            {C, 1, "Point instead decimal in radio comms", 34},
            {C, 1, "Check Squawk Code", 35},
            {P, 1, "", -1},
            {S, 1, "Radio Log", -1},
            {C, 1, "Enabled", 20},
            {T, 1, "Max visible lines (1-8)", 24},
            {C, 1, "Auto-hide", 21},
            {T, 1, "Auto-hide timeout [sec] (2-999, 0=never)", 22},
            {C, 1, "Show anchor dot when hidden", 26},
            {C, 1, "Use sim time for timestamps", 23},
            {S, 2, "SimBrief", -1},
            {T, 2, "SimBrief Pilot ID", 18},
            {P, 2, "", -1},
            {S, 2, "FMS Programming", -1},
            {C, 2, "Enabled", 40},
            {C, 2, "Insert Approx. and ILS points in FMS", 42},
            {P, 2, "", -1},
            {S, 2, "Vectoring", -1},
            {C, 2, "Reduce heading vector calls", 53},
            {C, 2, "Precise heading", 54},
            {C, 2, "Calculate wind correction angle", 55},
            {P, 2, "", -1},
            {S, 2, "Altitude", -1},
            {C, 2, "Altimeter in QNH", 62},
            {C, 2, "Altimeter [inHg] with decimal", 63},
            {C, 2, "Low altitude speed restriction", 64},
            {C, 2, "Check ground elevation", 65},
            {C, 2, "Respect SIDs and STARs restrictions", 66},
            {P, 2, "", -1},
            {S, 2, "Flight Assistance", -1},
            {C, 2, "Draw taxi guide on ground", 67}};
}

// Joins the parts in window order: head, monitor rows or hint, the fixed rows, then the end of
// column 2. With two monitors the extra rows get tags 291 and 292. Without developer mode its row
// is absent, not hidden.
std::vector<Row> expected(const std::vector<std::string>& monitorRows, bool developer) {
    std::vector<Row> rows = columnZeroHead();
    for (std::size_t i = 0; i < monitorRows.size(); ++i)
        rows.push_back({C, 0, monitorRows[i], 291 + static_cast<int>(i)});
    if (monitorRows.empty()) rows.push_back({L, 0, "(X-Plane is windowed: only Auto is meaningful)", -1});
    for (const Row& r : fromOnScreenDisplay()) rows.push_back(r);
    if (developer) rows.push_back({C, 2, "AutoFly enroute automatic skips", 68});
    for (int i = 0; i < 4; ++i) rows.push_back({P, 2, "", -1});
    rows.push_back({B, 2, "Apply", 200});
    rows.push_back({B, 2, "Save and Close", 201});
    return rows;
}

// Reads the live window back into the same form as expected(). Separators, labels and spacers get
// tag -1 and a null caption becomes an empty string, so neither can cause a difference.
std::vector<Row> built(const MUI_Window& w) {
    std::vector<Row> rows;
    for (int i = 0; i < w.elementCount; ++i) {
        const MUI_Element& e = w.elements[i];
        const bool tagged = e.kind == MUI_CHECKBOX || e.kind == MUI_TEXTFIELD || e.kind == MUI_BUTTON;
        rows.push_back({e.kind, e.column, e.caption ? e.caption : "", tagged ? e.tag : -1});
    }
    return rows;
}

// Gives one line per control, so a single string comparison covers order and count as well, and a
// failure shows the lines that differ.
std::string describe(const std::vector<Row>& rows) {
    std::string out;
    for (const Row& r : rows)
        out += std::to_string(r.kind) + " " + std::to_string(r.column) + " '" + r.caption + "' " +
               std::to_string(r.tag) + "\n";
    return out;
}

// Compares the whole caption and returns the first match, or -1. The kind keeps a label or
// separator with the same words from being taken for the control.
int indexOf(const MUI_Window& w, const std::string& caption, int kind) {
    for (int i = 0; i < w.elementCount; ++i)
        if (w.elements[i].kind == kind && w.elements[i].caption && caption == w.elements[i].caption) return i;
    return -1;
}

// The plugin's state lives in globals that outlast a test. TearDown clears several that could
// otherwise reach the next one, among them the developer switch, the Azure windows and the pending
// close and reposition flags.
class OptionsWindowTest : public StartedPluginTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        savedDeveloper_ = developerDEBUG;
    }
    void TearDown() override {
        LLM_Shutdown();
        server_.stop();
        unsetenv(kGeminiBaseUrlEnv);
        unsetenv(kGeminiCaFileEnv);
        developerDEBUG = savedDeveloper_;
        MUI_DestroyWindow(&muiAzureKeyWin);
        MUI_DestroyWindow(&muiAzureWarningWin);
        optionsCloseRequested = repositionPending = 0;
        StartedPluginTest::TearDown();
    }

    // The menu item toggles the window, so this must be called with it closed; otherwise the pick
    // would close it and the checks below would fail. An ASSERT here ends this helper, not the
    // calling test.
    void openOptions() {
        std::string error;
        ASSERT_TRUE(xpsim::pickMenu({"Vorlane", "Options"}, &error)) << error;
        xpsim::runFrame();
        ASSERT_EQ(optionsWinIsOpen, 1);
        ASSERT_TRUE(muiOptionsWin.isOpen);
    }

    int at(const std::string& caption, int kind) const {
        const int i = indexOf(muiOptionsWin, caption, kind);
        EXPECT_GE(i, 0) << caption;
        return i;
    }
    bool checkedBox(const std::string& caption) const {
        return muiOptionsWin.elements[at(caption, MUI_CHECKBOX)].checked != 0;
    }
    void type(const std::string& caption, const std::string& text) {
        testsupport::typeIntoField(muiOptionsWin, at(caption, MUI_TEXTFIELD), text);
    }
    // A flash message on the HUD, drawn with its countdown dots after it.
    static bool flashDrawn(const std::string& text) {
        for (const xpsim::DrawnText& t : xpsim::drawnText())
            if (t.text.rfind(text, 0) == 0) return true;
        return false;
    }

    // Settings_FinishWrites has to come before the read, or the file could still hold the values
    // from before the last save.
    std::string settingsText() const {
        Settings_FinishWrites();
        return testsupport::readFile(settingsPath());
    }
    // Joins the title, a colon and the label texts, for example "Vorlane - Warning: Max visible
    // lines is empty". The result is empty unless both the flag and the window say that a warning
    // is open.
    std::string warningShown() const {
        if (!warningIsOpen || !muiWarningWin.isOpen) return "";
        std::string lines;
        for (int i = 0; i < muiWarningWin.elementCount; ++i)
            if (muiWarningWin.elements[i].kind == MUI_LABEL) lines += muiWarningWin.elements[i].caption;
        return std::string(muiWarningWin.title) + ": " + lines;
    }
    void closeWarning() {
        MUI_DestroyWindow(&muiWarningWin);
        warningIsOpen = 0;
    }

    bool savedDeveloper_ = false;
    standin::SpeechServer server_;
    std::string error_;
};

// For each layout the whole control list is compared, then the state the list leaves out: size,
// checked and hidden boxes, and the index variables. Each case starts and stops the plugin, so its
// monitors are read afresh.
TEST_F(OptionsWindowTest, TheWindowHoldsEverySettingInOrderForEachMonitorLayout) {
    struct Case {
        const char* name;
        std::vector<xpsim::Monitor> monitors;
        bool windowed;
        int uiMonitor;
        bool developer;
        std::vector<std::string> rows;
        bool autoChecked;
        int rowChecked;  // -1: none
    };
    // Nine screens side by side, given as left, top, right, bottom: the third is {3840, 1080,
    // 5760, 0}. The window lists eight, so the captions below stop at Monitor 7.
    std::vector<xpsim::Monitor> nine;
    for (int i = 0; i < 9; ++i) nine.push_back({i * 1920, 1080, (i + 1) * 1920, 0});
    std::vector<std::string> eight;
    for (int i = 0; i < 8; ++i)
        eight.push_back("Monitor " + std::to_string(i) + "  [xplmIdx=" + std::to_string(i) + "]  1920x1080");
    // An empty monitor list without the windowed flag still yields one 1920x1080 row. In the last
    // case index 5 matches none of the rows, so neither Auto nor a monitor row is checked.
    const Case cases[] = {
        {"windowed", {}, true, -1, false, {}, true, -1},
        {"one monitor", {}, false, -1, false, {"Monitor 0  [xplmIdx=0]  1920x1080"}, true, -1},
        {"two monitors, the second chosen",
         {{0, 1080, 1920, 0}, {1920, 1200, 3840, 0}},
         false,
         1,
         true,
         {"Monitor 0  [xplmIdx=0]  1920x1080", "Monitor 1  [xplmIdx=1]  1920x1200"},
         false,
         1},
        {"nine monitors: eight rows", nine, false, 3, false, eight, false, 3},
        {"a monitor that is not there", {}, false, 5, false, {"Monitor 0  [xplmIdx=0]  1920x1080"}, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startPlugin("[General]\npluginAutostart=true\nuiMonitorIndex=" + std::to_string(c.uiMonitor) +
                        "\n[Misc]\nwelcomeMessage_v3=false\n[LLM]\nbackend=0\n",
                    false, 12, 30.0, [&](xpsim::Options& o) {
                        o.monitors = c.monitors;
                        o.windowed = c.windowed;
                    });
        uiMonitorIndex = c.uiMonitor;  // the start-up drops a choice that is not present
        // Has to be set before the window opens, because the controls are made then; the box's
        // index, checked further down, is negative when the box was not made.
        developerDEBUG = c.developer;
        openOptions();
        const std::vector<Row> want = expected(c.rows, c.developer);
        EXPECT_EQ(describe(built(muiOptionsWin)), describe(want));
        EXPECT_EQ(muiOptionsWin.width, 1250);
        EXPECT_EQ(muiOptionsWin.layout, MUI_LAYOUT_GRID3);
        EXPECT_EQ(monCount, static_cast<int>(c.rows.size()));
        EXPECT_EQ(muiOptionsWin.elements[muiOpt_uiMonitorAuto].checked != 0, c.autoChecked);
        for (int r = 0; r < monCount; ++r)
            EXPECT_EQ(muiOptionsWin.elements[muiOpt_monitor[r]].checked != 0, r == c.rowChecked) << r;
        EXPECT_EQ(muiOpt_autoFlyAutoSkipEnabled >= 0, c.developer);
        // The features that are switched off keep their boxes hidden.
        EXPECT_EQ(muiOptionsWin.elements[at("Random flight on start (random dep + auto FP)", MUI_CHECKBOX)].visible, 0);
        // Row does not record visibility, so these two boxes take part in the list comparison like
        // the others and their hiding is checked separately.
        EXPECT_EQ(muiOptionsWin.elements[at("ATC radio static effect", MUI_CHECKBOX)].visible, 0);
        stopPlugin();
    }
}

// These clicks change the setting without Apply. The start values are theme 0 and outline 0, so
// the outline value checked later must come from a click.
TEST_F(OptionsWindowTest, ThemeOutlineAndBackendClicksActAtOnce) {
    startPlugin(
        "[General]\npluginAutostart=true\n[Misc]\nwelcomeMessage_v3=false\n[Theme]\nthemeId=0\n"
        "[On-screen Display]\nhudOutlineMode=0\n[LLM]\nbackend=0\nselectedModel=1\n");
    llmBackend = 2;  // as a finished download leaves it; a start reads 2 back as 0 without a local engine
    openOptions();
    // A model backend without a local engine: "Vorlane" is the one highlighted, the model
    // buttons are greyed, the test button is live.
    EXPECT_EQ(muiOptionsWin.elements[at("Vorlane", MUI_BUTTON)].highlighted, 1);
    EXPECT_EQ(muiOptionsWin.elements[at("AI - Phi-3.5 Mini (2.3GB) (Local)", MUI_BUTTON)].highlighted, 0);
    EXPECT_EQ(muiOptionsWin.elements[at("AI - Phi-3.5 Mini (2.3GB) (Local)", MUI_BUTTON)].enabled, 0);
    EXPECT_EQ(muiOptionsWin.elements[at("Test AI ATC", MUI_BUTTON)].enabled, 1);
    const int hint = at("Assign keys in X-Plane > Settings > Keyboard, search: Vorlane", MUI_LABEL);
    EXPECT_EQ(muiOptionsWin.elements[hint].highlighted, 1);

    // Four theme clicks go round the four themes back to the first.
    const char* names[] = {"Theme: Yellow", "Theme: Blue", "Theme: Green", "Theme: Cyan", "Theme: Yellow"};
    // The caption names the current theme, so the click goes to names[i] and the next frame must
    // draw names[i + 1]. On the last turn i is 3: "Theme: Cyan" is clicked, "Theme: Yellow"
    // follows and themeId is 4 % 4 = 0.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(testsupport::clickLabel(names[i])) << names[i];
        xpsim::runFrame();
        EXPECT_NE(testsupport::drawnLabel(names[i + 1]), nullptr) << names[i + 1];
        EXPECT_EQ(themeId, (i + 1) % 4);
    }

    // An outline box is the only one checked, and stays checked when clicked again.
    for (int round = 0; round < 2; ++round) {
        // Round 1 clicks the box while it is already checked; an ordinary checkbox would go off,
        // but these five act as one choice. Without the wait, the flash of round 0 could still be
        // on screen and satisfy round 1's check.
        xpsim::runSeconds(5.0);  // the last flash is over
        ASSERT_TRUE(testsupport::clickLabel("Drop Shadow"));
        xpsim::runFrame();
        EXPECT_EQ(hudOutlineMode, 2);
        for (const char* box : {"None", "Outline", "Drop Shadow", "Thick Outline", "Shadow + Outline"})
            EXPECT_EQ(checkedBox(box), std::string(box) == "Drop Shadow") << box << " round " << round;
        EXPECT_TRUE(flashDrawn("Vorlane:Text outline: Drop Shadow")) << "round " << round;
    }

    // The cloud backend without a key asks for one; the own phrases switch the test off.
    ASSERT_TRUE(testsupport::clickLabel("AI - Gemini 2.0 Flash (Cloud)"));
    EXPECT_EQ(llmBackend, 1);
    EXPECT_STREQ(muiOptionsWin.elements[muiOpt_llmStatus].caption, "API Key Required");
    EXPECT_EQ(muiOptionsWin.elements[at("AI - Gemini 2.0 Flash (Cloud)", MUI_BUTTON)].highlighted, 1);
    EXPECT_EQ(muiOptionsWin.elements[hint].highlighted, 1) << "the hint keeps its highlight";
    ASSERT_TRUE(testsupport::clickLabel("Vorlane"));
    EXPECT_EQ(llmBackend, 0);
    EXPECT_STREQ(muiOptionsWin.elements[muiOpt_llmStatus].caption, "");
    EXPECT_EQ(muiOptionsWin.elements[at("Test AI ATC", MUI_BUTTON)].enabled, 0);
    // A local model's button is greyed in a build without a local engine: a click changes nothing.
    EXPECT_FALSE(testsupport::clickLabel("AI - Qwen 2.5 3B (2.0GB) (Local)") && llmBackend != 0);
    // The line above allows for either outcome of clickLabel on a greyed button; this one settles
    // that the backend is still the 0 chosen by the "Vorlane" click.
    EXPECT_EQ(llmBackend, 0);

    // The download loop's lines reach the status label.
    LLM_SetModelStatus(kLlmModelDownloading);
    xpsim::runSeconds(1.0);
    // A prefix match leaves room for what follows the name. The settings chose selectedModel=1,
    // which is the second of the three local models, counted from 0.
    EXPECT_EQ(std::string(muiOptionsWin.elements[muiOpt_llmStatus].caption).rfind("Downloading Phi-3.5 Mini", 0), 0u)
        << muiOptionsWin.elements[muiOpt_llmStatus].caption;
    LLM_SetModelStatus(kLlmModelFailed);
    xpsim::runSeconds(1.0);
    EXPECT_STREQ(muiOptionsWin.elements[muiOpt_llmStatus].caption, "Error downloading model");
    LLM_SetModelStatus(kLlmModelIdle);

    // Reopened, a cloud backend with no key reads "API Key Required" at once.
    std::string error;
    ASSERT_TRUE(xpsim::pickMenu({"Vorlane", "Options"}, &error)) << error;
    EXPECT_EQ(optionsWinIsOpen, 0);
    // Set while the window is closed, so the caption must come from opening the window and not
    // from a click on the backend button.
    llmBackend = 1;
    geminiApiKey[0] = '\0';
    openOptions();
    EXPECT_STREQ(muiOptionsWin.elements[muiOpt_llmStatus].caption, "API Key Required");
    EXPECT_EQ(muiOptionsWin.elements[at("AI - Gemini 2.0 Flash (Cloud)", MUI_BUTTON)].highlighted, 1);
}

// One plugin run serves all the cases: open the window, type into one field, click "Save and
// Close", then meet either the warning or a closed window. Each turn must end with the window
// closed, because openOptions toggles it.
TEST_F(OptionsWindowTest, ApplyRefusesABadFieldWithItsMessageAndWritesNothing) {
    startPlugin("[General]\npluginAutostart=true\n[Misc]\nwelcomeMessage_v3=false\n");
    struct Case {
        const char* field;
        const char* text;
        const char* warning;  // null: accepted
    };
    // The order counts, as accepted values stay stored for the final checks. The refused 301 and
    // 49 leave the 300 of the first row, the timeout goes from 0 to 1, and the pilot ID ends at
    // 123456. An empty pilot ID is allowed, while an empty line count is not.
    const Case cases[] = {
        {"OSD text scale [%] (50-300)", "300", nullptr},
        {"OSD text scale [%] (50-300)", "301", "OSD text scale must be between 50 and 300 (got 301)"},
        {"OSD text scale [%] (50-300)", "49", "OSD text scale must be between 50 and 300 (got 49)"},
        {"Max visible lines (1-8)", "", "Max visible lines is empty"},
        {"Max visible lines (1-8)", "4a", "Max visible lines must be numeric (got '4a')"},
        {"Auto-hide timeout [sec] (2-999, 0=never)", "-1", "Auto-hide timeout must be between 0 and 999 (got -1)"},
        {"Auto-hide timeout [sec] (2-999, 0=never)", "0", nullptr},
        {"Auto-hide timeout [sec] (2-999, 0=never)", "1", nullptr},
        {"SimBrief Pilot ID", "12-3", "SimBrief Pilot ID must be numeric."},
        {"SimBrief Pilot ID", "", nullptr},
        {"SimBrief Pilot ID", "123456", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = '" + c.text + "'");
        openOptions();
        type(c.field, c.text);
        // Read after typing and before the click, so a later difference can be put down to "Save
        // and Close".
        const std::string before = settingsText();
        ASSERT_TRUE(testsupport::clickLabel("Save and Close"));
        xpsim::runFrame();
        if (c.warning) {
            EXPECT_EQ(warningShown(), std::string("Vorlane - Warning: ") + c.warning);
            EXPECT_EQ(settingsText(), before) << "nothing written";
            EXPECT_EQ(optionsWinIsOpen, 1) << "the window stays open";
            EXPECT_TRUE(muiOptionsWin.isOpen);
            // The warning stands in front of the Options window: one click on "Ok" closes it.
            ASSERT_TRUE(testsupport::clickLabel("Ok"));
            EXPECT_EQ(warningIsOpen, 0);
            closeWarning();
            std::string error;
            ASSERT_TRUE(xpsim::pickMenu({"Vorlane", "Options"}, &error)) << error;  // closed, values as stored
        } else {
            EXPECT_EQ(warningShown(), "");
            EXPECT_EQ(optionsWinIsOpen, 0) << "closed on the next frame";
            EXPECT_FALSE(muiOptionsWin.isOpen);
        }
    }
    const std::string written = settingsText();
    EXPECT_EQ(osdTextScalePercent, 300);
    EXPECT_FLOAT_EQ(flightInfoOSD.textScale, 3.0f);
    EXPECT_EQ(radioLogAutoHideTimeout, 1);
    EXPECT_STREQ(simbriefPilotID, "123456");
    EXPECT_NE(written.find("simbriefPilotID=123456"), std::string::npos) << written;
    EXPECT_NE(written.find("radioLogAutoHideTimeout=1"), std::string::npos) << written;
}

// What opens depends on the key and the direction of the change: switching on without a key brings
// the key dialog, switching on with one brings the disclaimer, and switching off brings neither.
// The setting itself changes in all three cases.
TEST_F(OptionsWindowTest, SwitchingAzureSpeechOnAsksForAKeyOrShowsTheDisclaimer) {
    struct Case {
        const char* name;
        const char* key;
        bool wasOn;
        bool keyDialog;
        bool disclaimer;
    };
    const Case cases[] = {
        {"on without a key", "", false, true, false},
        {"on with a key", "abc123", false, false, true},
        {"off", "abc123", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startPlugin("[General]\npluginAutostart=true\n[Misc]\nwelcomeMessage_v3=false\n");
        // Without voices.ini the start-up switches Azure speech off: set as the user left it.
        std::snprintf(azureKey, sizeof azureKey, "%s", c.key);
        std::snprintf(azureRegion, sizeof azureRegion, "%s", "westeurope");
        // Must be set before the window opens, since the box takes its state from it then and the
        // single click turns that state over.
        azureTtsOn = c.wasOn;
        openOptions();
        ASSERT_TRUE(testsupport::clickLabel("Enable Azure TTS"));
        ASSERT_TRUE(testsupport::clickLabel("Apply"));
        EXPECT_EQ(azureTtsOn, !c.wasOn);
        EXPECT_EQ(muiAzureKeyWin.isOpen != 0, c.keyDialog);
        EXPECT_EQ(muiAzureWarningWin.isOpen != 0, c.disclaimer);
        if (c.disclaimer) {
            EXPECT_STREQ(muiAzureWarningWin.title, "DISCLAIMER Azure integration !!!");
        }
        // With no key the file still gets azureTtsOn=true: the key dialog asks for one but does
        // not hold back the save.
        EXPECT_NE(settingsText().find(std::string("azureTtsOn=") + (c.wasOn ? "false" : "true")), std::string::npos);
        // What opened stands in front of the Options window: the first click on it is taken.
        xpsim::runFrame();
        if (c.keyDialog) {
            ASSERT_TRUE(testsupport::clickLabel("Cancel"));
            EXPECT_FALSE(muiAzureKeyWin.isOpen);
        }
        if (c.disclaimer) {
            ASSERT_TRUE(testsupport::clickLabel("Understood"));
            EXPECT_FALSE(muiAzureWarningWin.isOpen);
            EXPECT_EQ(warningIsOpen, 0);
        }
        MUI_DestroyWindow(&muiAzureKeyWin);
        MUI_DestroyWindow(&muiAzureWarningWin);
        warningIsOpen = 0;
        stopPlugin();
    }
}

// "Save and Close" closes the window on the next frame, and it opens again where it was left.
TEST_F(OptionsWindowTest, SaveAndCloseClosesOnTheNextFrameAndTheWindowReopensWhereItWasLeft) {
    startPlugin("[General]\npluginAutostart=true\n[Misc]\nwelcomeMessage_v3=false\n");
    openOptions();
    int left = 0, top = 0, right = 0, bottom = 0;
    XPLMGetWindowGeometry(muiOptionsWin.windowId, &left, &top, &right, &bottom);
    // X-Plane's y axis points up, so taking 30 from top and bottom moves the window down. Opposite
    // edges shift alike, which keeps the size.
    XPLMSetWindowGeometry(muiOptionsWin.windowId, left + 40, top - 30, right + 40, bottom - 30);
    ASSERT_TRUE(testsupport::clickLabel("Save and Close"));
    // The click raises this flag and the next frame does the closing, so the window is not
    // destroyed while its own click is still being handled.
    EXPECT_EQ(optionsCloseRequested, 1);
    EXPECT_TRUE(muiOptionsWin.isOpen) << "closed on the next frame, not inside the click";
    xpsim::runFrame();
    EXPECT_FALSE(muiOptionsWin.isOpen);
    EXPECT_EQ(optionsWinIsOpen, 0);
    EXPECT_EQ(optionsCloseRequested, 0);
    openOptions();
    int l2 = 0, t2 = 0;
    XPLMGetWindowGeometry(muiOptionsWin.windowId, &l2, &t2, nullptr, nullptr);
    EXPECT_EQ(l2, left + 40);
    EXPECT_EQ(t2, top - 30);

    // A close asked for and then overtaken by the menu closing the window does not close
    // the window the user opens next.
    ASSERT_TRUE(testsupport::clickLabel("Save and Close"));
    // No frame runs between these steps. The click sets the request, the first pick closes the
    // window and the second opens a new one; a request still set then would close the new window
    // within the two frames that follow.
    std::string error;
    ASSERT_TRUE(xpsim::pickMenu({"Vorlane", "Options"}, &error)) << error;
    ASSERT_TRUE(xpsim::pickMenu({"Vorlane", "Options"}, &error)) << error;
    xpsim::runFrames(2);
    EXPECT_TRUE(muiOptionsWin.isOpen);
    EXPECT_EQ(optionsWinIsOpen, 1);
}

TEST_F(OptionsWindowTest, TheAiTestSendsTheSampleClearanceAndSpeaksTheAnswer) {
    auto gemini = std::make_shared<standin::GeminiState>();
    server_.setRoute(standin::geminiRoute(gemini));
    ASSERT_TRUE(server_.start(testsupport::makeTempDir("gemini"), &error_)) << error_;
    setenv(kGeminiBaseUrlEnv, server_.baseUrl().c_str(), 1);
    setenv(kGeminiCaFileEnv, server_.caFile().c_str(), 1);
    startPlugin(
        "[General]\npluginAutostart=true\n[Misc]\nwelcomeMessage_v3=false\n[Radio]\nisSpeechActivated=true\n"
        "[LLM]\nbackend=1\ngeminiApiKey=\n");
    openOptions();

    // No key: nothing is sent.
    ASSERT_TRUE(testsupport::clickLabel("Test AI ATC"));
    xpsim::runFrame();
    EXPECT_TRUE(flashDrawn("Vorlane:Enter your Gemini API key first."));
    EXPECT_TRUE(server_.requests().empty());

    type("API Key", gemini->key);
    ASSERT_TRUE(testsupport::clickLabel("Apply"));
    // Reworded within the phrase check's rules: the same facts and markup.
    const std::string phrase =
        "Austrian @501@, #LOWW# delivery, cleared to #EGLL# via the #LANUX1A# departure, runway *29*, climb flight "
        "level #350#, squawk #4521#, QNH #1013#, 'wind' 280 degrees 12 knots";
    // The answer differs from the sample in one place, "via the" for "via", so finding it in the
    // pipeline proves that the answer was queued and not the sample itself.
    gemini->answer(phrase);
    pipeline.clear();
    ASSERT_TRUE(testsupport::clickLabel("Test AI ATC"));
    EXPECT_STREQ(muiOptionsWin.elements[muiOpt_llmStatus].caption, "Testing...");
    // Waits for the request to finish. The answer still has to be handed over on the main thread,
    // and doing that directly lets the queued message be looked at before a frame runs.
    ASSERT_TRUE(LLM_WaitIdle(kWaitMs));
    LLM_ProcessQueueMainThread();  // the answer, as the next frame hands it over
    EXPECT_STREQ(muiOptionsWin.elements[muiOpt_llmStatus].caption, "Test OK");
    ASSERT_EQ(pipeline.size(), 1);
    const messaggio& m = pipeline.peekNext();
    EXPECT_STREQ(m.text, phrase.c_str());
    // Seven characters count as one second, rounded down: the phrase has 173 characters, markup
    // included, so 173 / 7 gives 24.
    EXPECT_EQ(m.busy, static_cast<int>(phrase.size()) / 7);
    EXPECT_EQ(m.speak, 1);
    EXPECT_STREQ(m.src, "OptionsAITest");
    EXPECT_EQ(m.frequencyFilter, static_cast<FrequencyFilterType>(0));
    EXPECT_FALSE(m.isPilot);
    EXPECT_EQ(m.onProcessed, nullptr);
    xpsim::runFrame();
    EXPECT_TRUE(flashDrawn("Vorlane:" + phrase));
    ASSERT_EQ(server_.requests().size(), 1u);
    const std::string sent = standin::requestTemplate(server_.requests()[0].body);
    EXPECT_EQ(sent,
              "Austrian @501@, #LOWW# delivery, cleared to #EGLL# via #LANUX1A# departure, runway *29*, climb flight "
              "level #350#, squawk #4521#, QNH #1013#, 'wind' 280 degrees 12 knots");

    // A failed answer: reported, nothing queued.
    pipeline.clear();
    gemini->fail(500, "{\"error\": {\"code\": 500}}");
    xpsim::runSeconds(9.0);  // the phrase's flash is over
    ASSERT_TRUE(testsupport::clickLabel("Test AI ATC"));
    ASSERT_TRUE(LLM_WaitIdle(kWaitMs));
    LLM_ProcessQueueMainThread();
    EXPECT_STREQ(muiOptionsWin.elements[muiOpt_llmStatus].caption, "Test FAILED");
    EXPECT_TRUE(pipeline.isEmpty());
    xpsim::runFrame();
    EXPECT_TRUE(flashDrawn("Vorlane:AI ATC failed. Check model/connection."));
}

// A short answer still keeps the frequency 2 s; without speech 3 s.
TEST_F(OptionsWindowTest, TheSpokenAnswerKeepsTheFrequencyBusyForItsLength) {
    struct Case {
        bool speech;
        std::string text;
        int busy;
    };
    // "Roger" has 5 characters, and 5 / 7 = 0 is raised to the minimum of 2. Seventy characters
    // give 70 / 7 = 10. With speech off the same text gives 3, as its length is not used.
    const Case cases[] = {{true, "Roger", 2}, {true, std::string(70, 'a'), 10}, {false, std::string(70, 'a'), 3}};
    for (const Case& c : cases) {
        isSpeechActivated = c.speech;
        pipeline.clear();
        OptionsAITest_Speak(c.text.c_str());
        ASSERT_EQ(pipeline.size(), 1);
        EXPECT_EQ(pipeline.peekNext().busy, c.busy) << c.text;
    }
    pipeline.clear();
    // An empty answer must not queue a silent message, which would hold the frequency for nothing.
    OptionsAITest_Speak("");
    EXPECT_TRUE(pipeline.isEmpty());
    isSpeechActivated = false;
    pipeline.clear();
}
// Two monitors of different sizes side by side: the second is taller.
std::vector<xpsim::Monitor> twoMonitors() { return {{0, 1080, 1920, 0}, {1920, 1200, 3840, 0}}; }

// A chosen monitor takes effect at once and opens a countdown window. "Keep" makes the choice
// final; "Revert", the close box or ten seconds without an answer restore the earlier index, the
// checkboxes and the window positions.
TEST_F(OptionsWindowTest, AMonitorThatMovesTheWindowsWaitsForConfirmationOrGoesBack) {
    struct Case {
        const char* name;
        std::vector<const char*> picks;  // monitor rows clicked in turn
        const char* answer;              // "Keep", "Revert", or null: the time runs out
        int finalIndex;
    };
    const Case cases[] = {
        {"kept", {"Monitor 1  [xplmIdx=1]  1920x1200"}, "Keep", 1},
        {"reverted", {"Monitor 1  [xplmIdx=1]  1920x1200"}, "Revert", -1},
        {"closed", {"Monitor 1  [xplmIdx=1]  1920x1200"}, "close box", -1},
        {"no answer", {"Monitor 1  [xplmIdx=1]  1920x1200"}, nullptr, -1},
        {"two changes, no answer", {"Monitor 1  [xplmIdx=1]  1920x1200", "Auto / Primary"}, nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startPlugin("[General]\npluginAutostart=true\nuiMonitorIndex=-1\n[Misc]\nwelcomeMessage_v3=false\n", false, 12,
                    30.0, [](xpsim::Options& o) { o.monitors = twoMonitors(); });
        openOptions();
        for (const char* pick : c.picks) {
            ASSERT_TRUE(testsupport::clickLabel(pick)) << pick;
            xpsim::runFrame();
        }
        ASSERT_TRUE(muiMonitorConfirmWin.isOpen);
        // The index to return to, recorded at the first pick. With two picks it must still be -1;
        // were it recorded again at the second pick, it would be 1.
        EXPECT_EQ(confirmPrev, -1);
        if (c.picks.size() == 1) {
            EXPECT_EQ(uiMonitorIndex, 1);
            // Centred on the new monitor, a quarter of its height below its top.
            int left = 0, top = 0, right = 0, bottom = 0;
            XPLMGetWindowGeometry(muiMonitorConfirmWin.windowId, &left, &top, &right, &bottom);
            // The confirmation window is 460 wide, so left is 1920 + 1460 / 2 = 2650; top, on the
            // next line, is 1200 - 300 = 900.
            EXPECT_EQ(left, 1920 + (1920 - 460) / 2);
            EXPECT_EQ(top, 1200 - 1200 / 4);
            // Every open window now lies on the new monitor.
            int ol = 0, ot = 0, orr = 0, ob = 0;
            XPLMGetWindowGeometry(muiOptionsWin.windowId, &ol, &ot, &orr, &ob);
            // Monitor 1 spans 1920 to 3840 in x, so both edges are needed to show that the window
            // lies within its width.
            EXPECT_GE(ol, 1920);
            EXPECT_LE(orr, 3840);
        }
        EXPECT_NE(testsupport::drawnLabel("Reverting in 10 seconds..."), nullptr);
        if (c.answer && std::string(c.answer) == "close box") {
            // The user's close box hides the window; the plugin's next frame finds it.
            XPLMSetWindowIsVisible(muiMonitorConfirmWin.windowId, 0);
            xpsim::runFrame();
        } else if (c.answer) {
            ASSERT_TRUE(testsupport::clickLabel(c.answer));
        } else {
            // Five seconds bring the countdown from 10 to 5, and another 5.5 carry it past zero
            // with half a second to spare.
            xpsim::runSeconds(5.0);
            EXPECT_NE(testsupport::drawnLabel("Reverting in 5 seconds..."), nullptr);
            xpsim::runSeconds(5.5);
        }
        xpsim::runFrame();
        EXPECT_FALSE(muiMonitorConfirmWin.isOpen);
        EXPECT_EQ(confirmOpen, 0);
        // -2 means that no change waits for an answer; -1 cannot serve for that, since it is the
        // index of "Auto / Primary".
        EXPECT_EQ(confirmPrev, -2);
        EXPECT_EQ(uiMonitorIndex, c.finalIndex);
        // The file is checked as well as the variable: a revert in memory alone would bring the
        // refused monitor back at the next start.
        EXPECT_NE(settingsText().find("uiMonitorIndex=" + std::to_string(c.finalIndex)), std::string::npos);
        EXPECT_EQ(muiOptionsWin.elements[muiOpt_uiMonitorAuto].checked != 0, c.finalIndex < 0);
        EXPECT_EQ(muiOptionsWin.elements[muiOpt_monitor[1]].checked != 0, c.finalIndex == 1);
        int ol = 0, ot = 0, orr = 0, ob = 0;
        XPLMGetWindowGeometry(muiOptionsWin.windowId, &ol, &ot, &orr, &ob);
        if (c.finalIndex == 1)
            EXPECT_GE(ol, 1920) << "stays on the kept monitor";
        else
            EXPECT_LE(orr, 1920) << "back on the first monitor";
        stopPlugin();
    }
}

// Auto and Monitor 0 both stand for the screen from 0 to 1920 here, so the index goes from -1 to 0
// and no window has to move. That leaves nothing to confirm: the index is saved at once and no
// return index is held.
TEST_F(OptionsWindowTest, AMonitorWithTheSameBoundsChangesTheIndexWithoutAConfirmation) {
    startPlugin("[General]\npluginAutostart=true\nuiMonitorIndex=-1\n[Misc]\nwelcomeMessage_v3=false\n", false, 12,
                30.0, [](xpsim::Options& o) { o.monitors = twoMonitors(); });
    openOptions();
    ASSERT_TRUE(testsupport::clickLabel("Monitor 0  [xplmIdx=0]  1920x1080"));
    EXPECT_EQ(uiMonitorIndex, 0);
    EXPECT_FALSE(muiMonitorConfirmWin.isOpen);
    EXPECT_EQ(repositionPending, 0);
    EXPECT_EQ(confirmPrev, -2);
    EXPECT_NE(settingsText().find("uiMonitorIndex=0"), std::string::npos);
}

}  // namespace

}  // namespace file_OptionsWindowTest
