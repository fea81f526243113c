// The radio box under the simulated host at a Seattle-Tacoma gate, with the plugin started:
// the strip's height and slide, the radio log's buttons as drawn and clicked (through the
// host's recorded strings and injected clicks), the expand triangle and the wheel, the
// frequency selector tuning COM1, the frequency-change rules, the hand-off focus, the
// Readback window and reviewed golden screenshots of the strip in every theme.
#include "DrawnLabels.h"
#include "FreshFlight.h"
#include "PngFile.h"
#include "TaxiExchange.h"

#include "atc/FrequencyChange.h"
#include "flightplan/FlightPlanWindows.h"
#include "radio/ATCPipeline.h"
#include "radio/Frequencies.h"
#include "radio/PlayOut.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"
#include "radio/RadioWindows.h"
#include "ui/Theme.h"
#include "windows/FileFlightPlanForm.h"
#include "windows/FrequencySelector.h"
#include "windows/HandoffFocus.h"
#include "windows/MainWindow.h"
#include "windows/RadioBox.h"
#include "windows/ReadbackWindow.h"
#include "xpsim/Scenario.h"

#include "XPLMDisplay.h"
#include "XPLMGraphics.h"
#include "XPLMProcessing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace file_RadioBoxTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

// Each test starts the plugin anew inside a simulated X-Plane, changes globals or the flight, lets
// simulated time pass and then checks what a user would meet: drawn strings, window geometry,
// spoken lines and COM1. The fixture keeps a fixed order: reset the globals, write the settings,
// start the host, place the aircraft, start the plugin and tune Ground; on the way out it stops
// the plugin before resetting again. The radio state lives in globals, so what a test sets stays
// in force until the test or resetRadioBox puts it back. Drawing happens in frames, so checks of
// drawn text come after a frame has run.
PLUGIN_API int XPluginStart(char*, char*, char*);
// PLUGIN_API gives both functions C linkage, so these declarations name the plugin's real entry
// points although they stand inside this file's namespace.
PLUGIN_API void XPluginStop(void);

namespace {

// The position matters for the expected labels: the selector tests look for the Seattle-Tacoma
// frequencies and name.
constexpr double kGateLat = 47.44221033, kGateLon = -122.30213657;  // KSEA gate A1
// In kHz, the unit the COM1 dataref and the airport model use here: 121700 is drawn as 121.700.
constexpr double kGround = 121700, kTower = 119900;

using testsupport::RgbImage;

// The radio and radio-box globals as they are at load.
void resetRadioBox() {
    // Called before and after each test, and also in the middle of two tests that go through
    // several cases. It touches neither pilotObj nor themeId, so callers that change those must
    // restore them on their own.
    pipeline.clear();
    outputDialogues.clear();
    frequencyBusyUntil = readbackOpenedAt = pilotSpeechEndTime = radioBusySince = 0.0f;
    readbackWinIsOpen = readbackAckCount = readbackMessage = dialogIsOpen = showSkipFix = 0;
    fileFlightPlanWinIsOpen = 0;
    atcIsResponding = false;
    selectedAnimIndex = 0;
    actualFrequencyName.clear();
    radioBoxButtonCount = radioBoxDefaultIndex = 0;
    radioLogAutoHideCounter = radioLogAnimStart = 0.0f;
    // Progress 1 with direction 0 is the log at rest and fully shown; 0 would start the test with
    // a hidden log.
    radioLogAnimProgress = 1.0f;
    radioLogAnimDir = 0;
    radioBoxExpanded = false;
    radioBoxScrollY = radioBoxDropY = freqBoxDropY = 0.0f;
    // The pulse starts lie before time 0, unlike the other time stamps, which go back to 0.
    radioBoxPulseStart = freqBoxPulseStart = -10.0f;
    FinestraFrequenzeAperta = freqBoxButtonCount = freqBoxDefaultIndex = freqBoxCycleCount = 0;
    freqBoxWasOpen = false;
    freqBoxAnimStart = 0.0f;
    gHandoffFocus = 0;
    readBackCustomCommand = handoffTriggeredReadback = false;
    // The yellow accent is written directly, without ApplyTheme, so a test that wants another
    // theme must apply it after this reset.
    themeAccent[0] = 1.0f, themeAccent[1] = 0.85f, themeAccent[2] = 0.25f;
    // Zeroing each whole struct clears the open flags that the hand-off focus looks at, along with
    // the element counts and handlers, so no dialog of an earlier test counts as open.
    for (MUI_Window* w : {&muiReadbackWin, &muiDialogControlWin, &muiDepRunwayWin, &muiFileFlightPlanWin})
        std::memset(static_cast<void*>(w), 0, sizeof *w);
}

// The time given here decides whether the buttons are visible: the row appears one and a half
// seconds after it, so callers pass the present time to test the wait and an earlier one to skip
// it.
DialogueEntry actionEntry(float added) {
    DialogueEntry e{};
    e.isActionEntry = true;
    e.timeAdded = added;
    e.r = themeAccent[0], e.g = themeAccent[1], e.b = themeAccent[2];
    const char* labels[] = {"Request taxi", "Request IFR clearance"};
    for (int i = 0; i < 2; ++i) {
        std::snprintf(e.buttons[i].label, sizeof e.buttons[i].label, "%s", labels[i]);
        // The tags become 400 and 401, the values the tests later find in the hit rectangles in
        // the same order.
        e.buttons[i].tag = 400 + i;
    }
    e.buttonCount = 2;
    return e;
}

// A ground instruction long enough to take several lines of the radio log, held for the
// readback as the taxi clearance is.
messaggio longTaxiInstruction() {
    // The runway marks do not reach the user as written: *16L* is logged as 16L and spoken as "one
    // six left" followed by two spaces, which is why the expected speech in the tests has a double
    // space.
    messaggio m = controllerMessage(
        "N738VL, taxi to runway *16L* via alfa, bravo, charlie, delta, echo, foxtrot, golf, hotel, then "
        "juliet and kilo, cross runway *16R* at kilo, hold short of runway *16C* at lima, and monitor tower "
        "on #119.900# when holding short",
        FrequencyFilterType::GROUND, 3);
    m.id = 300;
    std::snprintf(m.response, sizeof m.response,
                  "Taxi to *16L* via alfa, bravo, charlie, delta, echo, foxtrot, golf, hotel, juliet and kilo, "
                  "hold short of *16C*, N738VL");
    // With this set the pipeline holds the message until it is answered; without it no Readback
    // button would appear and the tests that click one could not go on.
    m.confirm = true;
    m.onProcessed = RequestTaxiReadback;
    return m;
}

class RadioBoxTest : public FreshFlightTest {
protected:
    // A failed assertion in here skips the test body, but GoogleTest still calls TearDown, which
    // is why started_ records how far the setup came.
    void SetUp() override {
        FreshFlightTest::SetUp();
        resetRadioBox();
        taxiGotCalls = 0;
        root_ = testsupport::copySampleSim("radiobox");
        // Written before the host and plugin start, so the file is in place when the plugin comes
        // up. The extra text is appended after the General section and can therefore open a
        // section of its own.
        testsupport::writeFile(root_ + "/Resources/plugins/Vorlane", "settings.ini",
                               "[General]\npluginAutostart=false\n" + extraSettings_);
        startHost(root_, 12, 20.0, monitors_);
        xpsim::placeAircraft(kGateLat, kGateLon, 45.4, 0, true);
        std::string error;
        // One value per character. N738VL is the callsign that the expected log lines and speech
        // contain, and it is set before the plugin starts.
        ASSERT_TRUE(xpsim::setDatarefValues("sim/aircraft/view/acf_tailnum", {'N', '7', '3', '8', 'V', 'L'}, &error));
        // The X-Plane SDK gives a plugin three 256-byte buffers to fill with its name, signature
        // and description, and a return value of 1 means that it started.
        char name[256], sig[256], desc[256];
        ASSERT_EQ(XPluginStart(name, sig, desc), 1);
        started_ = true;
        // This and the next setting follow the plugin's start, so they stand whatever the start
        // itself put there.
        simTimeStampMessages = true;  // stamps from the simulated clock: the same on every run
        // The log would otherwise slide away during the longer waits; the test of the slide turns
        // this on again itself.
        radioLogAutoHide = false;
        tune(kGround);
    }
    void TearDown() override {
        // Stopped while its globals are still as the test left them; the reset wipes the window
        // structs and has to come afterwards.
        if (started_) XPluginStop();
        resetRadioBox();
        FreshFlightTest::TearDown();
    }

    // Writes the dataref as a pilot's tuning would and runs one frame, in which the plugin notices
    // the change. ASSERT_TRUE leaves this function alone, so after a failure the calling test is
    // marked as failed but carries on; the same goes for the other helpers that assert.
    static void tune(double khz) {
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/cockpit2/radios/actuators/com1_frequency_hz_833", {khz}, &error));
        xpsim::runFrame();
    }
    static double com1() {
        std::vector<double> v;
        std::string error;
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value; a failed read then gives 0.0, which matches no real frequency.
        EXPECT_TRUE(xpsim::getDatarefValues("sim/cockpit2/radios/actuators/com1_frequency_hz_833", &v, &error));
        return v.empty() ? 0.0 : v[0];
    }
    static XPLMWindowID mainWindow() { return window; }
    // Screen coordinates grow upwards, so the height is top minus bottom.
    static int stripHeight() {
        int l = 0, t = 0, r = 0, b = 0;
        XPLMGetWindowGeometry(mainWindow(), &l, &t, &r, &b);
        return t - b;
    }
    // Counts over all the speech recorded so far, not since the last call, so a repeated
    // instruction gives 2.
    static int spokenCount(const std::string& fragment) {
        int n = 0;
        for (const auto& line : xpsim::speechLines())
            if (line.text.find(fragment) != std::string::npos) ++n;
        return n;
    }
    static void runScenario(const std::string& text) {
        xpsim::Scenario scenario;
        std::string error;
        ASSERT_TRUE(xpsim::parseScenarioText(text, "radiobox.scn", &scenario, &error)) << error;
        ASSERT_TRUE(xpsim::runScenario(scenario, &error)) << error;
    }
    // Until the clearance waits for its readback, with its buttons on screen.
    static void clearanceAwaitingReadback() {
        // The message is held for its answer within the first frame already. The four seconds are
        // for the speech window to end, because the buttons are not drawn before that.
        RequestTaxiResponse(&pilotObj);
        xpsim::runSeconds(4.0);
        ASSERT_TRUE(pipeline.isWaitingForConfirm());
    }

    std::string root_;
    bool started_ = false;
    // A derived fixture fills this and the next field in its constructor, which GoogleTest runs
    // before SetUp reads them.
    std::vector<xpsim::Monitor> monitors_;  // empty: one 1920 x 1080 monitor
    std::string extraSettings_;             // more of settings.ini
};

// A small screen: one 1280 x 720 monitor, with the on-screen text at 150 %.
class SmallScreenRadioBoxTest : public RadioBoxTest {
protected:
    SmallScreenRadioBoxTest() {
        // The order is left, top, right, bottom, with the origin at the lower left.
        monitors_ = {xpsim::Monitor{0, 720, 1280, 0}};
        extraSettings_ = "[On-screen Display]\nosdTextScalePercent=150\n";
    }

    // The strings the main window drew in the last frame, without the black copies of
    // the outline style.
    static std::vector<xpsim::DrawnText> stripLabels() {
        // The outline style draws black copies around a label, and counted as labels they would
        // make each one overlap itself. Text drawn in pure black is dropped along with them.
        std::vector<xpsim::DrawnText> out;
        for (const xpsim::DrawnText& t : xpsim::drawnText())
            if (t.window == mainWindow() && (t.rgb[0] > 0.0f || t.rgb[1] > 0.0f || t.rgb[2] > 0.0f)) out.push_back(t);
        return out;
    }
    // Every label lies on the 1280 x 720 screen and no two cover each other (labels that
    // only touch, as the stamp and the text of one line drawn at whole box units, may
    // share up to 3 pixels).
    static void expectOnScreenApart(const std::vector<xpsim::DrawnText>& labels) {
        // Each pair is compared once, since j starts after i.
        for (size_t i = 0; i < labels.size(); ++i) {
            const xpsim::DrawnText& a = labels[i];
            EXPECT_GE(a.x, 0) << a.text;
            EXPECT_LE(a.x + a.width, 1280) << a.text;
            EXPECT_GE(a.y, 0) << a.text;
            EXPECT_LE(a.y + a.height, 720) << a.text;
            for (size_t j = i + 1; j < labels.size(); ++j) {
                const xpsim::DrawnText& b = labels[j];
                // The shared width is the nearer right end minus the farther left end, and is zero
                // or negative when the labels are apart. A label from 100 to 150 and one starting
                // at 148 share 2 pixels, which is allowed; starting at 140 they share 10, and fail
                // if they also share more than 3 in height.
                const int w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
                const int h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
                EXPECT_FALSE(w > 3 && h > 3) << "\"" << a.text << "\" and \"" << b.text << "\" overlap";
            }
        }
    }
};

}  // namespace

// ---- the strip ------------------------------------------------------------------------------

TEST_F(RadioBoxTest, StripHeightFollowsTheLogTheSettingsAndTheSelector) {
    struct Case {
        int entries, maxLines, scalePercent;
        bool expanded, selector;
        int height;
    };
    // The collapsed height is 17 per line plus 8, scaled, plus 4. Three entries give 3 x 17 + 8 +
    // 4 = 63. At 150 % with the selector, 118 plus int(1.5 x 30) = 45 makes 163, and the expanded
    // log with the selector is 675 + 30 = 705.
    const Case cases[] = {
        {20, 12, 100, false, false, 148},  // at most 8 lines: (8 x 17 + 8) + 4
        {0, 4, 100, false, false, 38},     // empty: one line is 29, raised to 38
        {1, 4, 100, false, false, 38},    {3, 4, 100, false, false, 63},
        {6, 4, 100, false, false, 80},    {6, 0, 100, false, false, 38},  // 0 lines counts as 1
        {6, 4, 150, false, false, 118},                                   // int(76 x 1.5) + 4
        {6, 4, 100, false, true, 110},                                    // the selector's band: int(1.0 x 30)
        {6, 4, 150, false, true, 163},    {2, 4, 100, true, false, 675},  // 5/8 of 1080
        {2, 4, 100, true, true, 705},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty log; otherwise the entries would add up from case to
        // case.
        outputDialogues.clear();
        for (int i = 0; i < c.entries; ++i) AddToDialogArray("line " + std::to_string(i), "Tower");
        radioLogMaxLines = c.maxLines;
        osdTextScalePercent = c.scalePercent;
        radioBoxExpanded = c.expanded;
        FinestraFrequenzeAperta = c.selector ? 1 : 0;
        EXPECT_EQ(MainWindow_StripHeight(1080), c.height) << c.entries << " entries, " << c.maxLines << " lines";
        // The function gives the new height at once, but the window is resized in a frame, so the
        // geometry is read after one.
        xpsim::runFrame();
        EXPECT_EQ(stripHeight(), c.height) << "the window follows";
        EXPECT_EQ(uiLeft, 0);
        EXPECT_EQ(uiRight, 1920);
        EXPECT_EQ(uiBottom, 0);
    }
}

TEST_F(RadioBoxTest, TheLogSlidesAwayAfterTheTimeoutButNotWhileSpeakingOrAwaitingAReadback) {
    radioLogAutoHide = true;
    radioLogAutoHideTimeout = 10;
    // Cleared so that the test can see the announcement being made; if it were already set,
    // nothing would show when it came.
    radioLogFirstHideSeen = false;
    AddToDialogArray("N738VL, good morning", "Seattle Ground");
    // The log line is added at this moment, so the ten seconds run from here. The checks fall at
    // 7.5 seconds, before the announcement, and at 8.5, after it but before the log hides.
    const float start = XPLMGetElapsedTime();
    xpsim::runSeconds(7.5);
    EXPECT_FALSE(radioLogFirstHideSeen);
    xpsim::runSeconds(1.0);
    EXPECT_TRUE(radioLogFirstHideSeen) << "announced within two seconds of the first hide";
    EXPECT_EQ(radioLogAnimProgress, 1.0f);
    EXPECT_NE(gRadioBoxRectR, 0);

    // A speech window keeps it up past the timeout.
    frequencyBusyUntil = start + 14.0f;
    // Brings the time to 11.5 seconds, past the timeout of 10 but inside the speech window that
    // lasts until 14.
    xpsim::runSeconds(3.0);
    EXPECT_EQ(radioLogAnimProgress, 1.0f);
    frequencyBusyUntil = 0.0f;
    // Short enough to catch the slide under way, with direction -1 and progress between its ends;
    // the further second below lets it finish.
    xpsim::runSeconds(0.7);
    EXPECT_EQ(radioLogAnimDir, -1);
    EXPECT_LT(radioLogAnimProgress, 1.0f);
    EXPECT_GT(radioBoxDropY, 0.0f) << "it drops as it slides";
    xpsim::runSeconds(1.0);
    EXPECT_EQ(radioLogAnimProgress, 0.0f);
    EXPECT_EQ(radioLogAnimDir, 0);
    EXPECT_EQ(gRadioBoxRectL, 0);
    EXPECT_EQ(gRadioBoxRectR, 0);
    EXPECT_EQ(drawn("N738VL, good morning"), nullptr);
    EXPECT_FALSE(xpsim::click(960, 20)) << "a hidden log lets clicks through";

    // A readback awaited brings it back with the overshooting slide.
    readbackWinIsOpen = 1;
    xpsim::runSeconds(0.9);
    EXPECT_EQ(radioLogAnimDir, 1);
    EXPECT_GT(radioLogAnimProgress, 1.0f) << "the slide-in overshoots";
    xpsim::runSeconds(0.5);
    EXPECT_EQ(radioLogAnimProgress, 1.0f);
    EXPECT_EQ(radioLogAnimDir, 0);
    // With the answer no longer awaited the old timeout applies again, so the next frame hides the
    // log.
    readbackWinIsOpen = 0;

    // Without animations it appears and disappears at once, without drops.
    animationEnabled = false;
    xpsim::runFrame();
    EXPECT_EQ(radioLogAnimProgress, 0.0f);
    // A new line starts the timeout afresh, which is what brings the log back here.
    AddToDialogArray("N738VL, hold position", "Seattle Ground");
    xpsim::runFrame();
    EXPECT_EQ(radioLogAnimProgress, 1.0f);
    EXPECT_EQ(radioBoxDropY, 0.0f);
    EXPECT_NE(drawn("N738VL, hold position"), nullptr);
}

TEST_F(RadioBoxTest, WithTheRadioLogOffNothingOfTheStripIsDrawn) {
    AddToDialogArray("N738VL, good morning", "Seattle Ground");
    FinestraFrequenzeAperta = 1;
    radioLogEnabled = false;
    xpsim::runSeconds(1.0);
    // One line would give 29, raised to the minimum of 38, plus 30 for the selector's band: the
    // height is computed as if both were drawn.
    EXPECT_EQ(stripHeight(), 38 + 30) << "the window keeps fitting the log";
    EXPECT_EQ(gRadioBoxRectR, 0);
    EXPECT_EQ(gFreqBoxRectR, 0);
    EXPECT_EQ(drawn("N738VL, good morning"), nullptr);
    EXPECT_EQ(freqBoxButtonCount, 0);
}

// ---- the radio log and its buttons ------------------------------------------------------------

TEST_F(RadioBoxTest, ReadbackByItsDrawnLabelLetsTheExchangeGoOn) {
    RequestTaxiResponse(&pilotObj);
    xpsim::runFrame();
    ASSERT_TRUE(pipeline.isWaitingForConfirm());
    EXPECT_EQ(drawn("Readback"), nullptr) << "no buttons before the speech window has ended";
    EXPECT_EQ(radioBoxButtonCount, 0);
    // The scenario waits up to the given number of seconds for each step. The pattern is anchored
    // at both ends so that it matches the button alone and not a longer text containing the word.
    runScenario(
        "expect text \"taxi to runway 16L via alfa\" within 1\n"
        "click-text ^Readback$ within 5\n"
        "expect speech \"Taxi to one six left  via alfa, N738VL\" within 5\n");
    EXPECT_FALSE(pipeline.isWaitingForConfirm());
    EXPECT_EQ(readbackWinIsOpen, 0);
    // Lets the spoken readback end, after which the next step of the exchange must have run
    // exactly once.
    xpsim::runSeconds(3.0);
    EXPECT_EQ(taxiGotCalls, 1);
    EXPECT_EQ(drawn("Readback"), nullptr) << "the buttons went with the answer";
    EXPECT_NE(drawn("Taxi to 16L via alfa, N738VL"), nullptr) << "the readback is on the log";
}

TEST_F(RadioBoxTest, SayAgainRepeatsTheInstructionAndItsButtonsComeBack) {
    clearanceAwaitingReadback();
    const xpsim::DrawnText* readback = drawn("Readback");
    const xpsim::DrawnText* sayAgain = drawn("Say again");
    ASSERT_TRUE(readback && sayAgain);
    // Equal heights on screen and a gap of at least 12 pixels keep the two buttons side by side
    // with room between them.
    EXPECT_EQ(readback->y, sayAgain->y) << "on the clearance's line";
    EXPECT_GE(sayAgain->x, readback->x + readback->width + 12);
    ASSERT_EQ(radioBoxButtonCount, 2);
    // The tag tells which answer a rectangle gives: 300 reads back, 301 asks to repeat. The order
    // is the one in which they are drawn.
    EXPECT_EQ(radioBoxButtons[0].tag, 300);
    EXPECT_EQ(radioBoxButtons[1].tag, 301);

    ASSERT_TRUE(click("Say again"));
    // The rectangles go with the click, so a second click at the same place finds no button to
    // answer twice.
    EXPECT_EQ(radioBoxButtonCount, 0);
    xpsim::runSeconds(8.0);
    // Once for the clearance and once for its repeat; a readback taken by mistake would leave the
    // count at 1.
    EXPECT_EQ(spokenCount("N738VL, taxi to runway one six left  via alfa"), 2);
    ASSERT_TRUE(pipeline.isWaitingForConfirm());
    EXPECT_NE(drawn("Readback"), nullptr);
    EXPECT_EQ(gHandoffFocus, 2) << "a click on the radio box gives it the hand-off key";
}

TEST_F(RadioBoxTest, RequestButtonsShowAfterOneAndAHalfSecondsSeparatedBySlashes) {
    AddToDialogArray("N738VL, Seattle Ground", "Seattle Ground");
    outputDialogues.push_back(actionEntry(XPLMGetElapsedTime()));
    // Marks the request row as open, as the plugin does when it offers requests itself.
    dialogIsOpen = 1;
    xpsim::runSeconds(1.0);
    EXPECT_EQ(drawn("Request taxi"), nullptr);
    EXPECT_EQ(radioBoxButtonCount, 0) << "no hit rectangles before the row shows";
    // Two seconds have passed since the entry was made, beyond the wait of one and a half.
    xpsim::runSeconds(1.0);
    const xpsim::DrawnText* taxi = drawn("Request taxi");
    const xpsim::DrawnText* ifr = drawn("Request IFR clearance");
    const xpsim::DrawnText* slash = drawn("/ ");
    ASSERT_TRUE(taxi && ifr && slash);
    EXPECT_LT(taxi->x, slash->x);
    EXPECT_LT(slash->x, ifr->x);
    ASSERT_EQ(radioBoxButtonCount, 2);
    EXPECT_EQ(radioBoxButtons[0].tag, 400);
    EXPECT_EQ(radioBoxButtons[1].tag, 401);
    EXPECT_TRUE(xpsim::click(taxi->x + taxi->width / 2, taxi->y + 6)) << "taken by the radio box";

    // Erasing the action entry drops its rectangles and keeps the others.
    radioBoxButtons[radioBoxButtonCount++] = {1, 2, 3, 0, 300};
    RadioBox_EraseActionEntries();
    ASSERT_EQ(radioBoxButtonCount, 1);
    EXPECT_EQ(radioBoxButtons[0].tag, 300);
}

// A line's fitted text and widths are kept from frame to frame, and made again whenever
// what they depend on changes: a line drawn with an old layout would show the wrong text,
// the label in the wrong colour, or run under the answer buttons.
TEST_F(RadioBoxTest, ALineIsLaidOutAgainWhenItsTextLabelScaleOrAnswersChange) {
    // Measured with the host's own font at 100 %, the size at which the first steps are drawn.
    const auto width = [](const std::string& t) {
        return XPLMMeasureString(xplmFont_Proportional, t.c_str(), static_cast<int>(t.size()));
    };
    // A line that fits the box, but not beside the Readback / Say again buttons.
    const float room = RadioBox_TextRoom();
    const float answers = RadioBox_AnswerButtonsWidth();
    const std::string stamp = "12:00:00 ", label = "12:00:00 Seattle Ground: ";
    std::string longText = label + "taxi";
    while (width(longText + " via alfa") < room - answers / 2.0f) longText += " via alfa";
    // The loop stops one " via alfa" before the text comes within half the buttons' width of the
    // edge. With a room of 1000 and buttons of 200 that is just under 900: it fits alone, but not
    // beside buttons that leave 800. These two assertions hold that condition if the font or the
    // box changes.
    ASSERT_LT(width(longText), room);
    ASSERT_GT(width(longText), room - answers);
    const std::string shortText = label + "hold position";

    DialogueEntry e{};
    e.r = themeAccent[0], e.g = themeAccent[1], e.b = themeAccent[2];
    // Ten seconds old, so the line has long risen into its place when it is first drawn.
    e.timeAdded = XPLMGetElapsedTime() - 10.0f;
    e.text = longText;
    // The number of leading characters drawn as the label, separately from the rest. It covers the
    // 9 of the stamp at first and grows to 25 when the speaker's name is included.
    e.prefLen = static_cast<int>(stamp.size());
    outputDialogues.push_back(e);
    // The steps change the entry in place through this reference. It is not used after the
    // push_back further down, which could move the entries.
    DialogueEntry& line = outputDialogues.back();
    // True if some drawn string ends in ".." and what precedes the dots is a beginning of the
    // whole text. The length check comes first, so a bare ".." can't match with nothing before it.
    const auto shortened = [](const std::string& whole) {
        for (const xpsim::DrawnText& t : xpsim::drawnText())
            if (t.text.size() > 2 && t.text.compare(t.text.size() - 2, 2, "..") == 0 &&
                whole.compare(0, t.text.size() - 2, t.text, 0, t.text.size() - 2) == 0)
                return true;
        return false;
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        std::string head, rest;  // drawn whole, or the rest shortened with ".." when empty
    };
    // The steps build on each other: each changes one thing in the state the previous one left.
    // Several return to an earlier state, which shows that a layout made in between is not kept.
    const std::vector<Step> steps = {
        {"first drawn", [] {}, stamp, longText.substr(stamp.size())},
        {"the label grows to the speaker", [&] { line.prefLen = static_cast<int>(label.size()); }, label,
         longText.substr(label.size())},
        {"the text changes", [&] { line.text = shortText; }, label, "hold position"},
        {"the text changes back", [&] { line.text = longText; }, label, longText.substr(label.size())},
        {"the answers take room after it", [&] { line.hasReadbackButtons = true; }, label, ""},
        {"the answers are gone", [&] { line.hasReadbackButtons = false; }, label, longText.substr(label.size())},
        {"the text grows", [&] { osdTextScalePercent = 150; }, label, ""},
        {"the text is back to its size", [&] { osdTextScalePercent = 100; }, label, longText.substr(label.size())},
    };
    for (const Step& step : steps) {
        step.change();
        // A single frame, so a layout that is renewed one frame late fails.
        xpsim::runFrame();
        EXPECT_NE(drawn(step.head), nullptr) << step.what;
        if (step.rest.empty())
            EXPECT_TRUE(shortened(longText.substr(label.size()))) << step.what;
        else
            EXPECT_NE(drawn(step.rest), nullptr) << step.what;
        EXPECT_EQ(drawn("Readback") != nullptr, line.hasReadbackButtons) << step.what;
    }

    // A request button's label changed in place is drawn as it now reads.
    outputDialogues.push_back(actionEntry(XPLMGetElapsedTime() - 5.0f));
    dialogIsOpen = 1;
    xpsim::runFrame();
    ASSERT_NE(drawn("Request taxi"), nullptr);
    // The entry itself and its time stay the same; only the characters in the label's buffer
    // change, so a cache that watched for new entries would miss it.
    std::snprintf(outputDialogues.back().buttons[0].label, sizeof outputDialogues.back().buttons[0].label, "%s",
                  "Request pushback");
    xpsim::runFrame();
    EXPECT_EQ(drawn("Request taxi"), nullptr);
    const xpsim::DrawnText* pushback = drawn("Request pushback");
    const xpsim::DrawnText* slash = drawn("/ ");
    ASSERT_TRUE(pushback && slash);
    // A width kept from "Request taxi" would place the slash inside the longer label.
    EXPECT_EQ(pushback->width, static_cast<int>(std::lround(width("Request pushback"))));
    EXPECT_GE(slash->x, pushback->x + pushback->width) << "the next button after the new label's width";
}

TEST_F(RadioBoxTest, TypingDotsShowWhileTheControllerIsAboutToAnswer) {
    AddToDialogArray("Seattle Ground, N738VL, request taxi", "N738VL");
    const float now = XPLMGetElapsedTime();
    atcIsResponding = true;
    pilotSpeechEndTime = now;
    frequencyBusyUntil = now;
    // In developer mode the number of the dot style is drawn in brackets, and by this the test can
    // tell which style was used.
    developerDEBUG = true;
    for (int style = 0; style < 8; ++style) {
        selectedAnimIndex = style;
        xpsim::runFrame();
        EXPECT_NE(drawn("(" + std::to_string(style) + ")"), nullptr) << "style " << style;
    }
    xpsim::runSeconds(2.5);
    EXPECT_EQ(drawn("(7)"), nullptr) << "gone two seconds after the speech window";
    // Tuning another frequency ends them at once.
    frequencyBusyUntil = XPLMGetElapsedTime() + 5.0f;
    tune(kTower);
    EXPECT_FALSE(atcIsResponding);
    EXPECT_EQ(frequencyBusyUntil, 0.0f);
    EXPECT_EQ(pilotObj.isRadioBusy, 0);
}

TEST_F(RadioBoxTest, TheTriangleExpandsTheLogAndTheWheelScrollsItWithinBounds) {
    for (int i = 0; i < 60; ++i) AddToDialogArray("line " + std::to_string(i), "Tower");
    xpsim::runSeconds(0.5);  // the new lines have risen into place
    EXPECT_EQ(drawn("line 55"), nullptr) << "collapsed: the newest four";
    EXPECT_NE(drawn("line 59"), nullptr);
    EXPECT_FALSE(xpsim::wheel(960, 40, 0, 1)) << "the wheel passes while collapsed";

    // The rectangle comes from the last frame drawn, and the click goes to its middle.
    const int cx = (radioBoxExpandBtnLeft + radioBoxExpandBtnRight) / 2;
    const int cy = (radioBoxExpandBtnTop + radioBoxExpandBtnBottom) / 2;
    EXPECT_GT(radioBoxExpandBtnLeft, 1920 - 40);
    ASSERT_TRUE(xpsim::click(cx, cy));
    EXPECT_TRUE(radioBoxExpanded);
    xpsim::runFrame();
    EXPECT_EQ(stripHeight(), 675);
    EXPECT_NE(drawn("line 0"), nullptr) << "scroll 0 shows the oldest";

    // Scrolling down brings the newest to the bottom edge and no further.
    EXPECT_TRUE(xpsim::wheel(960, 300, 0, -100));
    const float max = RadioBox_ClampScroll();
    EXPECT_EQ(radioBoxScrollY, max);
    // Sixty lines need 59 x 17 + 13 + 2 x 4 + 2 = 1026 pixels; the box shows 675 of them, which
    // leaves 351 to scroll.
    EXPECT_EQ(max, 59 * 17 + 13 + 2 * 4 + 2 - 675.0f);
    xpsim::runFrame();
    const xpsim::DrawnText* newest = drawn("line 59");
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->y, 4 + 2);
    EXPECT_TRUE(xpsim::wheel(960, 300, 0, 1));
    EXPECT_EQ(radioBoxScrollY, max - 30);
    EXPECT_TRUE(xpsim::wheel(960, 300, 0, 100));
    EXPECT_EQ(radioBoxScrollY, 0.0f);

    // Collapsing resets the scroll.
    xpsim::wheel(960, 300, 0, -2);
    xpsim::runFrame();
    // The rectangle is read again because the triangle may stand elsewhere once the log is
    // expanded.
    ASSERT_TRUE(xpsim::click((radioBoxExpandBtnLeft + radioBoxExpandBtnRight) / 2,
                             (radioBoxExpandBtnTop + radioBoxExpandBtnBottom) / 2));
    EXPECT_FALSE(radioBoxExpanded);
    EXPECT_EQ(radioBoxScrollY, 0.0f);
}

TEST_F(RadioBoxTest, ApplyThemeRecoloursTheLogAndAnUnknownIdIsYellow) {
    AddToDialogArray("N738VL, good morning", "Seattle Ground");
    ApplyTheme(1);
    EXPECT_EQ(themeId, 1);
    // Entries carry their own colour, so the theme must go through the lines already in the log;
    // no frame has run yet at this point.
    EXPECT_FLOAT_EQ(outputDialogues.back().r, 0.35f);
    EXPECT_FLOAT_EQ(outputDialogues.back().b, 0.95f);
    xpsim::runFrame();
    bool stampInBlue = false;
    // Looks for the label by its red part, 0.35, which also passes over the black outline copies.
    for (const xpsim::DrawnText& t : xpsim::drawnText())
        if (t.text.find("Seattle Ground: ") != std::string::npos && std::fabs(t.rgb[0] - 0.35f) < 1e-4f)
            stampInBlue = true;
    EXPECT_TRUE(stampInBlue) << "the stamp and speaker in the theme colour";
    EXPECT_NE(drawn("N738VL, good morning"), nullptr) << "the rest in white";
    ApplyTheme(7);
    // The unknown id is stored as given, and only the colours fall back to yellow.
    EXPECT_EQ(themeId, 7);
    EXPECT_FLOAT_EQ(themeAccent[0], 1.0f);
    EXPECT_FLOAT_EQ(themeAccent[1], 0.85f);
    EXPECT_FLOAT_EQ(outputDialogues.back().g, 0.85f);
    // resetRadioBox restores the accent but not themeId, so the id is put back here for the tests
    // that follow.
    ApplyTheme(0);
}

// ---- the frequency selector ------------------------------------------------------------------

// The expand triangle of a log that has since been emptied (a reset) sat where the
// selector's close mark now is: a triangle no longer drawn takes no click.
TEST_F(RadioBoxTest, AnEmptiedLogLeavesNoExpandTriangleUnderTheCloseMark) {
    AddToDialogArray("Seattle Ground, N738VL, request taxi", "N738VL");
    AddToDialogArray("N738VL, Seattle Ground, taxi to runway 16L", "Seattle Ground");
    AddToDialogArray("Taxi to runway 16L, N738VL", "N738VL");
    xpsim::runSeconds(0.5);
    // Equal edges would mean an empty rectangle; the test is only meaningful if the triangle has
    // been drawn once.
    ASSERT_NE(radioBoxExpandBtnLeft, radioBoxExpandBtnRight) << "the triangle is drawn";
    outputDialogues.clear();
    FinestraFrequenzeAperta = 1;
    xpsim::runSeconds(0.5);
    ASSERT_TRUE(click("X"));
    EXPECT_EQ(FinestraFrequenzeAperta, 0);
    EXPECT_FALSE(radioBoxExpanded);
}

TEST_F(RadioBoxTest, AFrequencyButtonTunesCom1AndTheCloseMarkHidesTheSelector) {
    FinestraFrequenzeAperta = 1;
    // Gives the selector time to finish opening, so its labels are in their final places.
    xpsim::runSeconds(0.5);
    EXPECT_NE(drawn("Frequencies Seattle Tacoma Intl:"), nullptr);
    const std::vector<std::string> labels = {"Delivery 128.000", "Ground 121.700", "Tower 119.900", "ATIS 118.000",
                                             "Seattle Center 125.100"};
    int lastX = 0;
    for (const std::string& label : labels) {
        const xpsim::DrawnText* t = drawn(label);
        ASSERT_NE(t, nullptr) << label;
        EXPECT_GT(t->x, lastX) << label << " to the right of the one before";
        lastX = t->x;
    }
    // Told apart by the green part: 0.85 belongs to the yellow accent and 0.8 to the buttons that
    // are not tuned.
    EXPECT_FLOAT_EQ(drawn("Ground 121.700")->rgb[1], 0.85f) << "the tuned one in the accent colour";
    EXPECT_FLOAT_EQ(drawn("Tower 119.900")->rgb[1], 0.8f);
    // The comparison adds 1 when the airport has an approach frequency, so the count holds with
    // and without that button.
    EXPECT_EQ(freqBoxCycleCount, static_cast<int>(pilotObj.departureAirport.approachFrequency != 0.0) + 5);

    // Set by hand so that the zero found after the tuning comes from the change of frequency.
    pilotObj.isRadioBusy = 1;
    runScenario("click-text \"^Tower 119.900$\"\n");
    EXPECT_EQ(com1(), kTower);
    // COM1 has its new value right after the click, while the plugin's own idea of the frequency
    // follows in the next frame.
    xpsim::runFrame();
    EXPECT_EQ(actualFrequency, kTower);
    EXPECT_EQ(pilotObj.actualFrequencyName, "TOWER");
    EXPECT_EQ(pilotObj.isRadioBusy, 0) << "the change frees the radio";
    // Counting from zero: Delivery is 0, Ground 1 and Tower 2.
    EXPECT_EQ(freqBoxDefaultIndex, 2);
    EXPECT_EQ(gHandoffFocus, 1);
    ASSERT_TRUE(click("Seattle Center 125.100"));
    EXPECT_EQ(com1(), 125100);

    ASSERT_TRUE(click("X"));
    EXPECT_EQ(FinestraFrequenzeAperta, 0);
    EXPECT_EQ(gHandoffFocus, 0);
    xpsim::runFrame();
    EXPECT_EQ(drawn("Frequencies Seattle Tacoma Intl:"), nullptr);
    EXPECT_EQ(stripHeight(), 38);
}

TEST_F(RadioBoxTest, TheSelectorListsTheDepartureAirportThenTheArrivalWithoutMissingFrequencies) {
    pilotObj.departureAirport.deliveryFrequency = 0.0;
    FinestraFrequenzeAperta = 1;
    xpsim::runSeconds(0.5);
    EXPECT_EQ(drawn("Delivery 128.000"), nullptr);
    const xpsim::DrawnText* title = drawn("Frequencies Seattle Tacoma Intl:");
    const xpsim::DrawnText* ground = drawn("Ground 121.700");
    ASSERT_TRUE(title && ground);
    // Ground begins 15 pixels after the title, the place of the first button, so the absent
    // Delivery leaves no gap.
    EXPECT_NEAR(ground->x, title->x + title->width + 15, 1) << "the buttons close up";

    // Being airborne switches the list to the arrival airport. With the Center frequency cleared
    // as well, Tower is the single entry left.
    pilotObj.flightPhase = FlightPhase::Airborne;
    pilotObj.arrFullName = "Boeing Field";
    pilotObj.arrivalAirport.towerFrequency = 120600;
    pilotObj.frequenzaCenter = 0.0;
    xpsim::runFrame();
    EXPECT_NE(drawn("Frequencies Boeing Field:"), nullptr);
    EXPECT_NE(drawn("Tower 120.600"), nullptr);
    EXPECT_EQ(drawn("Ground 121.700"), nullptr);
    EXPECT_EQ(freqBoxCycleCount, 1);
    ASSERT_TRUE(click("Tower 120.600"));
    EXPECT_EQ(com1(), 120600);
}

// At 1280 x 720 with 150 % text the selector's one line was wider than the screen: its
// last buttons ran off the right edge and the close mark lay on the Center's label, so a
// click on it tuned the Center. The buttons go on as many rows as they need.
TEST_F(SmallScreenRadioBoxTest, TheSelectorStaysOnScreenAndItsCloseMarkClosesIt) {
    AddToDialogArray("Seattle Ground, N738VL, at gate A1 with information alfa, request taxi", "N738VL");
    AddToDialogArray("N738VL, Seattle Ground, hold position", "Seattle Ground");
    ASSERT_TRUE(xpsim::commandOnce("Vorlane/frequency_selector_toggle"));
    xpsim::runSeconds(1.0);
    // The frequencies are taken from the airport model and the labels are written out, so each
    // click is checked against the flight's data.
    const Parser& apt = pilotObj.departureAirport;
    struct Button {
        std::string label;
        double khz;
    };
    std::vector<Button> buttons = {{"Delivery 128.000", apt.deliveryFrequency},
                                   {"Ground 121.700", apt.groundFrequency},
                                   {"Tower 119.900", apt.towerFrequency},
                                   {"ATIS 118.000", apt.atisFrequency},
                                   {"Seattle Center 125.100", pilotObj.frequenzaCenter}};
    // Added only if the airport has one; a button for a frequency of 0 would not be drawn and the
    // check below would fail.
    if (apt.approachFrequency != 0.0)
        buttons.push_back({"Approach " + printFrequenciesDecimals(apt.approachFrequency), apt.approachFrequency});
    for (const Button& b : buttons) ASSERT_NE(drawn(b.label), nullptr) << b.label;
    ASSERT_NE(drawn("X"), nullptr);
    ASSERT_NE(drawn("Frequencies Seattle Tacoma Intl:"), nullptr);
    ASSERT_NE(drawn("N738VL, Seattle Ground, hold position"), nullptr);
    expectOnScreenApart(stripLabels());

    // Each button as drawn tunes its own frequency.
    for (const Button& b : buttons) {
        ASSERT_TRUE(click(b.label)) << b.label;
        EXPECT_EQ(com1(), b.khz) << b.label;
        xpsim::runFrame();
    }

    // Puts COM1 on a known frequency first, so a close mark that tuned a neighbouring button
    // instead would be seen.
    tune(kGround);
    xpsim::runSeconds(0.5);
    ASSERT_TRUE(click("X"));
    EXPECT_EQ(FinestraFrequenzeAperta, 0) << "the close mark closes";
    EXPECT_EQ(com1(), kGround) << "and tunes nothing";
    xpsim::runSeconds(1.0);
    EXPECT_EQ(drawn("Ground 121.700"), nullptr);
    // The two log lines are left: (2 x 17 + 8) x 1.5 = 63, plus 4 gives 67.
    EXPECT_EQ(stripHeight(), static_cast<int>((2 * 17 + 8) * 1.5) + 4) << "the band is gone";
}

// A long transmission at 1280 x 720 with 150 % text: its lines stay on the screen, clear
// of the expand triangle, and the Readback button after the last one is on the screen
// and answers.
TEST_F(SmallScreenRadioBoxTest, ALongInstructionWrapsOnScreenAndItsReadbackAnswers) {
    messaggio instruction = longTaxiInstruction();
    pipeline.dispatch(&pilotObj, instruction, "RequestTaxiResponse");
    xpsim::runSeconds(5.0);
    ASSERT_TRUE(pipeline.isWaitingForConfirm());
    ASSERT_GE(outputDialogues.size(), 2u) << "wrapped";
    const std::vector<xpsim::DrawnText> labels = stripLabels();
    expectOnScreenApart(labels);
    for (const xpsim::DrawnText& t : labels) {
        // Clear means wholly to the left of the triangle, above it or below it. The right side
        // needs no case, because the triangle stands at the right edge.
        const bool clear = t.x + t.width < radioBoxExpandBtnLeft || t.y > radioBoxExpandBtnTop ||
                           t.y + t.height < radioBoxExpandBtnBottom;
        EXPECT_TRUE(clear) << "\"" << t.text << "\" under the expand triangle";
    }
    // Joins the wrapped pieces, so the check does not depend on which log line a phrase landed on.
    std::string shown;
    for (const DialogueEntry& e : outputDialogues) shown += e.text;
    EXPECT_NE(shown.find("hold short of runway 16C"), std::string::npos) << "nothing cut: " << shown;

    ASSERT_TRUE(click("Readback"));
    xpsim::runSeconds(4.0);
    EXPECT_FALSE(pipeline.isWaitingForConfirm());
    EXPECT_GE(spokenCount("Taxi to one six left  via alfa, bravo"), 1) << "the readback is spoken";
}

// Lines wrapped while the text was smaller keep their wrap when it grows: drawn at the
// new scale they are shortened with ".." at the box's edge, and the Readback button stays
// on the screen and answers.
TEST_F(SmallScreenRadioBoxTest, LinesWrappedAtASmallerScaleAreShortenedAndTheAnswersStayOnScreen) {
    // Overrides the 150 % from this fixture's settings before the message is dispatched, because
    // the wrap is made when the lines enter the log.
    osdTextScalePercent = 100;
    messaggio instruction = longTaxiInstruction();
    pipeline.dispatch(&pilotObj, instruction, "RequestTaxiResponse");
    xpsim::runSeconds(5.0);
    ASSERT_TRUE(pipeline.isWaitingForConfirm());
    const size_t lines = outputDialogues.size();
    osdTextScalePercent = 150;
    xpsim::runSeconds(0.5);
    // The larger text must be dealt with when drawing; wrapping again would change the number of
    // entries.
    EXPECT_EQ(outputDialogues.size(), lines) << "the log keeps its lines";
    expectOnScreenApart(stripLabels());
    bool shortened = false;
    for (const xpsim::DrawnText& t : stripLabels())
        shortened = shortened || (t.text.size() > 2 && t.text.compare(t.text.size() - 2, 2, "..") == 0);
    EXPECT_TRUE(shortened);
    ASSERT_TRUE(click("Readback"));
    xpsim::runSeconds(4.0);
    EXPECT_FALSE(pipeline.isWaitingForConfirm());
}

// A line far wider than the box (a restored one, of 20,000 characters) is shortened with
// ".." to what fits, at a cost that grows with its length, not with its square: its first
// draw measures a few times its length in all.
TEST_F(RadioBoxTest, AVeryLongLineCostsItsFirstDrawInProportionToItsLength) {
    struct Case {
        const char* name;
        std::string text;
    };
    // Each round adds 6 bytes for 4 characters, since the accented letter takes two bytes in
    // UTF-8, so a cut at an arbitrary byte can fall inside a character.
    std::string accented;
    while (accented.size() < 20000) accented += "\xC3\xA9t\xC3\xA9 ";
    const std::vector<Case> cases = {{"plain", "12:00 ATC: " + std::string(20000, 'W')},
                                     {"two-byte characters", "12:00 ATC: " + accented}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        outputDialogues.clear();
        DialogueEntry e{};
        e.text = c.text;
        // Covers "12:00 ATC:", so the part that gets shortened begins at index 10, with the space.
        e.prefLen = 10;
        e.r = e.g = e.b = 1.0f;
        e.timeAdded = XPLMGetElapsedTime();
        outputDialogues.push_back(e);
        // The counter keeps running, so the cost of one frame is the difference between two
        // readings.
        const unsigned long long before = xpsim::measuredBytes();
        xpsim::runFrame();
        const unsigned long long measured = xpsim::measuredBytes() - before;
        // For the plain line of 20,011 bytes the limit is 80,044. Measuring again after each added
        // character would come to about 200 million. The figure includes whatever else the frame
        // measures.
        EXPECT_LT(measured, 4 * c.text.size()) << "bytes measured for the line's first draw";
        const xpsim::DrawnText* shown = nullptr;
        for (const xpsim::DrawnText& t : xpsim::drawnText())
            if (t.window == mainWindow() && t.text.size() > 2 && t.text.compare(t.text.size() - 2, 2, "..") == 0)
                shown = &t;
        ASSERT_NE(shown, nullptr) << "the line is shortened";
        EXPECT_GT(shown->text.size(), 20u);
        // Compares all but the two dots with the text from index 10 on.
        EXPECT_EQ(c.text.compare(10, shown->text.size() - 2, shown->text, 0, shown->text.size() - 2), 0)
            << "a beginning of the line, on a whole character: " << shown->text;
        // The byte just before the dots. 0xC3 is the first half of the accented letter, so ending
        // on it would mean a letter cut in two.
        const unsigned char last = static_cast<unsigned char>(shown->text[shown->text.size() - 3]);
        EXPECT_NE(last, 0xC3) << "never half a character";
    }
}

TEST_F(RadioBoxTest, FrequencyServices) {
    EXPECT_EQ(printFrequenciesDecimals(118700), "118.700");
    EXPECT_EQ(printFrequenciesDecimals(121725), "121.725");

    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas reach globals and constants and
        // capture nothing.
        void (*set)();
    };
    const Case blockers[] = {
        {"action entry", [] { dialogIsOpen = 1; }},
        {"readback", [] { readbackWinIsOpen = 1; }},
        {"File Flight Plan", [] { fileFlightPlanWinIsOpen = 1; }},
        {"hand-off pending", [] { pilotObj.frequenzaObiettivoHandoffOnly = kTower; }},
        {"radio busy", [] { pilotObj.isRadioBusy = 1; }},
    };
    EXPECT_TRUE(IsFrequencyAvailable());
    for (const Case& c : blockers) {
        c.set();
        EXPECT_FALSE(IsFrequencyAvailable()) << c.what;
        // Clears the window flags, but the two blockers held in pilotObj need the lines after it.
        // Finding the frequency available again shows that each case blocks by itself.
        resetRadioBox();
        pilotObj.frequenzaObiettivoHandoffOnly = 0.0;
        pilotObj.isRadioBusy = 0;
        EXPECT_TRUE(IsFrequencyAvailable()) << c.what;
    }
}

TEST_F(RadioBoxTest, ArrivalGroundBeforeVacatingIsUndoneAndAReachedHandOffIsCleared) {
    pilot& f = pilotObj;
    f.arrivalAirport.groundFrequency = 121900;
    f.arrivalAirport.towerFrequency = 120100;
    // A parking to assign, so that reaching ground offers the ground call rather than
    // making it at once.
    f.arrivalAirport.parkings.resize(1);
    f.arrivalAirport.parkings[0].name = "A1";
    // Together these fields describe a landing flight already handed to Tower that has not left
    // the runway, with Ground set as the next frequency.
    f.HandoffTorreComunicato = true;
    f.clearedToLand = 1;
    f.flightPhase = FlightPhase::Landing;
    f.targetRunwayVacated = 0;
    f.frequenzaObiettivoHandoffOnly = 121900;
    f.isRadioBusy = 1;
    tune(120100);
    // Needed again because the change to Tower has just freed the radio; without it the check that
    // the undone tune frees nothing would mean nothing.
    f.isRadioBusy = 1;
    tune(121900);
    EXPECT_EQ(com1(), 120100) << "COM1 back on Tower within the frame";
    EXPECT_EQ(actualFrequency, 120100);
    EXPECT_EQ(f.actualFrequencyName, "TOWER");
    EXPECT_EQ(f.frequenzaObiettivoHandoffOnly, 0.0);
    EXPECT_EQ(f.isRadioBusy, 1) << "the undone tune frees nothing";
    // One frame more shows that putting COM1 back does not set off another change.
    xpsim::runFrame();
    EXPECT_EQ(actualFrequency, 120100);

    // Once vacated the tune stands, and a pending hand-off to it is reached.
    f.targetRunwayVacated = 1;
    // The undone tune has cleared the pending target, so it is set again to see it reached this
    // time.
    f.frequenzaObiettivoHandoffOnly = 121900;
    tune(121900);
    EXPECT_EQ(com1(), 121900);
    EXPECT_EQ(f.frequenzaObiettivoHandoffOnly, 0.0);
    EXPECT_EQ(f.isRadioBusy, 0);
    f.frequenzaObiettivoHandoffOnly = 118300;
    // Neither of the two frequencies is 118300, so the pending target must survive the call.
    OnFrequencyChanged(121900, 121800);
    EXPECT_EQ(f.frequenzaObiettivoHandoffOnly, 118300) << "another target stays";
}

// ---- the hand-off focus -----------------------------------------------------------------------

TEST_F(RadioBoxTest, HandoffFocusResolvesFromWhatIsOpen) {
    struct Case {
        int focus;
        bool buttons, selector, dialog;
        int resolved;
    };
    // The codes are 0 for nothing, 1 for the selector, 2 for the radio box with its buttons and 3
    // for a dialog. A focus stays if its target is open. Otherwise it moves to something that is,
    // the selector first: with all three open and no focus the result is 1, and with focus 3 and
    // nothing open it is 0.
    const Case cases[] = {
        {0, false, false, false, 0}, {2, true, true, false, 2},  {0, true, true, false, 1},  {0, true, false, false, 2},
        {3, false, false, false, 0}, {1, false, true, true, 1},  {1, false, false, true, 3}, {2, true, true, true, 2},
        {2, false, true, true, 1},   {2, false, false, true, 3}, {3, true, true, true, 3},   {0, true, true, true, 1},
        {0, false, false, true, 3},
    };
    for (const Case& c : cases) {
        gHandoffFocus = c.focus;
        readbackWinIsOpen = c.buttons ? 1 : 0;
        FinestraFrequenzeAperta = c.selector ? 1 : 0;
        muiDepRunwayWin.isOpen = c.dialog ? 1 : 0;
        EXPECT_EQ(ResolveHandoffFocus(), c.resolved)
            << "focus " << c.focus << " buttons " << c.buttons << " selector " << c.selector << " dialog " << c.dialog;
        EXPECT_EQ(ShouldShowHandoffOnMuiDialog(), c.resolved == 3);
    }

    // A closing dialog hands the pulse on: the next dialog, else the selector, else the box.
    gHandoffFocus = 3;
    muiDepRunwayWin.isOpen = 0;
    muiFileFlightPlanWin.isOpen = 1;
    // Moves the clock on, so a pulse start equal to the present time must have been set by the
    // call that follows.
    xpsim::runSeconds(1.0);
    NotifyMuiDialogClosed();
    EXPECT_EQ(gHandoffFocus, 0);
    EXPECT_FLOAT_EQ(muiFileFlightPlanWin.pulseStart, XPLMGetElapsedTime());
    muiFileFlightPlanWin.isOpen = 0;
    FinestraFrequenzeAperta = 1;
    NotifyMuiDialogClosed();
    EXPECT_FLOAT_EQ(freqBoxPulseStart, XPLMGetElapsedTime());
    FinestraFrequenzeAperta = 0;
    NotifyMuiDialogClosed();
    EXPECT_FLOAT_EQ(radioBoxPulseStart, XPLMGetElapsedTime());
}

// ---- the Readback window ----------------------------------------------------------------------

TEST_F(RadioBoxTest, ReadbackWindowAnswersTheHeldMessage) {
    clearanceAwaitingReadback();
    // Gives the window something to clear away: a request row, its open flag and the request for a
    // skip button.
    outputDialogues.push_back(actionEntry(0.0f));
    dialogIsOpen = 1;
    readbackAckCount = 2;
    showSkipFix = 1;
    // Building the window also takes over from the request row, so that the two do not ask for a
    // click at the same time.
    CreateReadbackDialogModern();
    EXPECT_EQ(dialogIsOpen, 0);
    EXPECT_FALSE(outputDialogues.back().isActionEntry) << "the action entry is gone";
    EXPECT_EQ(showSkipFix, 0);
    // The skip request is used up even though it yields no button here, since developer mode is
    // off.
    ASSERT_EQ(muiReadbackWin.elementCount, 4) << "separator, two buttons and a spacer; no skip outside developer mode";
    EXPECT_EQ(muiReadbackWin.elements[3].kind, MUI_SPACER);
    EXPECT_EQ(readbackWinIsOpen, 1);
    EXPECT_FLOAT_EQ(readbackOpenedAt, XPLMGetElapsedTime());
    int l = 0, t = 0, r = 0, b = 0;
    XPLMGetWindowGeometry(muiReadbackWin.windowId, &l, &t, &r, &b);
    EXPECT_EQ(l, 30);
    EXPECT_EQ(t, 400);
    xpsim::runFrame();
    EXPECT_NE(drawn("Response"), nullptr);

    // Say again keeps the count of reminders; the repeat holds the message again.
    const MUI_Element& sayAgain = muiReadbackWin.elements[2];
    ASSERT_TRUE(xpsim::click(static_cast<int>((sayAgain.x0 + sayAgain.x1) / 2),
                             static_cast<int>((sayAgain.y0 + sayAgain.y1) / 2)));
    EXPECT_EQ(readbackWinIsOpen, 0);
    EXPECT_EQ(muiReadbackWin.isOpen, 0);
    EXPECT_EQ(readbackAckCount, 2);
    // Time for the repeat to be spoken and for the message to be held once more.
    xpsim::runSeconds(8.0);
    ASSERT_TRUE(pipeline.isWaitingForConfirm());

    // Rebuilt after the user moved it, it stays where the user put it.
    CreateReadbackDialog(0, 0, 0, 0);
    // Plays the part of a user dragging the window. The order is left, top, right, bottom, and the
    // rebuild must keep 500 and 700 rather than return to 30 and 400.
    XPLMSetWindowGeometry(muiReadbackWin.windowId, 500, 700, 800, 600);
    CreateReadbackDialogModern();
    XPLMGetWindowGeometry(muiReadbackWin.windowId, &l, &t, &r, &b);
    EXPECT_EQ(l, 500);
    EXPECT_EQ(t, 700);

    // The close box reopens it with the time-out restarted.
    xpsim::runSeconds(1.0);
    // Called directly, as the window's close box would call it. The message still needs an answer,
    // so the window has to come back.
    muiReadbackWin.onClose(&muiReadbackWin);
    EXPECT_EQ(muiReadbackWin.isOpen, 1);
    EXPECT_EQ(readbackWinIsOpen, 1);
    EXPECT_FLOAT_EQ(readbackOpenedAt, XPLMGetElapsedTime());

    // The default button on request: Readback, which clears the reminders.
    readBackCustomCommand = true;
    xpsim::runFrame();
    EXPECT_FALSE(readBackCustomCommand);
    EXPECT_FALSE(pipeline.isWaitingForConfirm());
    // Unlike Say again, which left the count at 2, a readback settles the message and ends the
    // reminders.
    EXPECT_EQ(readbackAckCount, 0);
    EXPECT_EQ(readbackWinIsOpen, 0);
    xpsim::runSeconds(3.0);
    EXPECT_EQ(taxiGotCalls, 1);
}

TEST_F(RadioBoxTest, SkipFixIsOfferedToTheAutomatedFlightThenSkipsTheFix) {
    // Both flags are set before the clearance arrives, so its log entry is made with the third
    // button.
    developerDEBUG = true;
    showSkipFix = 1;
    clearanceAwaitingReadback();
    EXPECT_TRUE(outputDialogues.back().hasSkipFixButton);
    // On the ground the skip is the automated flight's taxi skip: with no taxi guide it is
    // refused with its flash, and the flight plan's fix is not skipped.
    ASSERT_TRUE(click("Skip fix"));
    xpsim::runFrame();
    bool refused = false;
    for (const xpsim::DrawnText& t : xpsim::drawnText())
        refused = refused || t.text.rfind("TAXI SKIP: no active safe taxi segment", 0) == 0;
    EXPECT_TRUE(refused);
    EXPECT_EQ(pilotObj.switchToNextPoint, 0);
    EXPECT_EQ(readbackWinIsOpen, 0);

    // In the air with no flight-plan fix to skip to, the automated flight declines it and the
    // navigation check skips the fix itself.
    pilotObj.onGround = 0;
    xpsim::placeAircraft(47.0, -122.0, 5000.0, 90.0, false);
    pilotObj.FlightPlan.clear();
    // Set again, because the request had been used up by the first skip button.
    showSkipFix = 1;
    CreateReadbackDialogModern();
    ASSERT_EQ(muiReadbackWin.elementCount, 5);
    EXPECT_EQ(muiReadbackWin.elements[4].tag, 303);
    // Tag 303 is the skip; the action is called without a click because the window has not been
    // drawn yet.
    ReadbackModernAction(&muiReadbackWin, 303);
    EXPECT_EQ(pilotObj.switchToNextPoint, 1);
    EXPECT_TRUE(pilotObj.switchToNextPointFromUser);
    EXPECT_EQ(pilotObj.isRadioBusy, 0);
    EXPECT_EQ(readbackWinIsOpen, 0);
}

// ---- reviewed golden screenshots ---------------------------------------------------------------

namespace {

RgbImage cropRows(const RgbImage& screen, int left, int top, int right, int bottom) {
    RgbImage out;
    out.width = right - left;
    out.height = top - bottom;
    // The rectangle counts upwards from the bottom of the screen while image rows count down from
    // the top. With a height of 1080, top 110 and bottom 0 give the rows 970 to 1079. The
    // rectangle must lie within the image.
    for (int row = screen.height - top; row < screen.height - bottom; ++row)
        for (int x = left; x < right; ++x)
            for (int c = 0; c < 3; ++c)
                out.rgb.push_back(screen.rgb[(static_cast<size_t>(row) * screen.width + x) * 3 + c]);
    return out;
}

// Compares with the reviewed image; with VORLANE_UPDATE_GOLDEN set writes it anew (review
// it before committing).
void expectGolden(const std::string& name, const RgbImage& got) {
    const std::string golden = std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/golden/" + name + ".png";
    if (std::getenv("VORLANE_UPDATE_GOLDEN")) {
        ASSERT_TRUE(testsupport::writePng(golden, got));
        // Returns without comparing, so a run with the variable set proves nothing about the
        // picture.
        return;
    }
    RgbImage want;
    ASSERT_TRUE(testsupport::readPng(golden, &want)) << golden;
    // The sizes must agree before the loop, which uses the length of the new image to index both.
    ASSERT_EQ(got.width, want.width) << name;
    ASSERT_EQ(got.height, want.height) << name;
    size_t differing = 0;
    for (size_t i = 0; i < got.rgb.size(); i += 3) {
        bool same = true;
        // A pixel counts as equal if none of its three channels is off by more than 16, which
        // leaves room for small differences in rendering.
        for (int c = 0; c < 3; ++c) same = same && std::abs(got.rgb[i + c] - want.rgb[i + c]) <= 16;
        if (!same) ++differing;
    }
    // One pixel in 500 may differ: for a strip of 1920 x 110, or 211,200 pixels, that is 422.
    EXPECT_LE(differing, got.rgb.size() / 3 / 500) << name << ": pixels differing from the golden image";
}

}  // namespace

// The strip collapsed, with the readback buttons, with the frequency selector open and
// expanded (its top rows), in each of the four themes.
TEST_F(RadioBoxTest, StripMatchesTheGoldenScreenshotsInEveryTheme) {
    const char* const themes[] = {"yellow", "blue", "green", "cyan"};
    for (int theme = 0; theme < 4; ++theme) {
        SCOPED_TRACE(themes[theme]);
        // Goes before ApplyTheme, since it sets the accent back to yellow.
        resetRadioBox();
        ApplyTheme(theme);
        AddToDialogArray("Seattle Ground, N738VL, at gate A1 with information alfa, request taxi", "N738VL");
        clearanceAwaitingReadback();
        // Advances to the next full ten seconds and two more, so all the pictures are taken at the
        // same point of the cycle. From 23.4 that is 6.6 + 2 = 8.6 seconds, ending at 32.0.
        xpsim::runSeconds(10.0 - std::fmod(xpsim::simTime(), 10.0) + 2.0);  // between the buttons' hops
        const std::string shot = xpsim::simRoot() + "strip.png";
        std::string error;
        RgbImage screen;
        // Takes at most the given number of rows from the top of the strip, and fewer if the strip
        // is lower, so the crop does not run past its bottom edge. A failed assertion leaves the
        // lambda, not the test.
        const auto capture = [&](const std::string& state, int rows) {
            ASSERT_TRUE(xpsim::saveScreenshot(shot, &error)) << error;
            ASSERT_TRUE(testsupport::readPng(shot, &screen));
            expectGolden(std::string("radiobox_") + themes[theme] + "_" + state,
                         cropRows(screen, 0, uiTop, 1920, uiTop - std::min(rows, uiTop - uiBottom)));
        };
        capture("readback", 200);

        ASSERT_TRUE(click("Readback"));
        xpsim::runSeconds(4.0);
        capture("collapsed", 200);

        FinestraFrequenzeAperta = 1;
        // The click on Readback had moved the focus to the radio box; clearing it lets the
        // selector be drawn with the focus it takes when nothing was chosen.
        gHandoffFocus = 0;
        xpsim::runSeconds(1.0);
        capture("selector", 200);
        FinestraFrequenzeAperta = 0;

        radioBoxExpanded = true;
        xpsim::runSeconds(1.0);
        capture("expanded", 120);
        radioBoxExpanded = false;
    }
    ApplyTheme(0);
}

// ---- the request buttons the flight offers ----------------------------------------------------

TEST_F(RadioBoxTest, TuningDeliveryAtTheGateOffersTheFlightPlanAndAClickOpensTheForm) {
    xpsim::runSeconds(2.0);
    EXPECT_EQ(drawn("File flight plan"), nullptr) << "nothing to ask ground before a plan";
    // In kHz, the airport's Delivery frequency of 128.000. The change of frequency is what brings
    // up the offer.
    tune(128000);
    xpsim::runSeconds(2.0);
    ASSERT_NE(drawn("File flight plan"), nullptr);
    EXPECT_EQ(dialogIsOpen, 1);
    ASSERT_TRUE(click("File flight plan"));
    EXPECT_EQ(fileFlightPlanWinIsOpen, 1);
    EXPECT_TRUE(muiFileFlightPlanWin.isOpen);
    // The click both opens the form and closes the request row, whose text is gone from the next
    // frame on.
    EXPECT_EQ(dialogIsOpen, 0);
    xpsim::runFrame();
    EXPECT_EQ(drawn("File flight plan"), nullptr);
}

}  // namespace file_RadioBoxTest
