// Toolkit windows in the simulated host: opening and placement on one or two monitors,
// closing, the layout as drawn (through the host's recorded strings), a reviewed golden
// screenshot, and mouse and keyboard input injected through the host.
#include "FreshFlight.h"
#include "PngFile.h"

#include "base/Settings.h"
#include "ui/MuiWindow.h"
#include "ui/Theme.h"
#include "windows/HandoffFocus.h"
#include "windows/OptionsWindow.h"
#include "xpsim/Scenario.h"

#include "XPLMDisplay.h"
#include "XPLMGraphics.h"
#include "XPLMProcessing.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace file_MuiWindowTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// Both records outlive a single test. SetUp initialises them anew and TearDown drops their
// handles, so no test sees a window of an earlier host.
MUI_Window dialog;
MUI_Window other;

struct Geometry {
    // Left, top, right, bottom, in the order XPLMGetWindowGeometry fills them. The y axis points
    // up, so the top is the larger number and t - b is the height.
    int l, t, r, b;
    bool operator==(const Geometry& o) const { return l == o.l && t == o.t && r == o.r && b == o.b; }
};

// Lets a failed EXPECT_EQ print the four numbers instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Geometry& g) {
    return os << "(" << g.l << ", " << g.t << ", " << g.r << ", " << g.b << ")";
}

// Needs an open window, since the geometry comes from the host and not from the record.
Geometry geometryOf(const MUI_Window& w) {
    Geometry g{0, 0, 0, 0};
    XPLMGetWindowGeometry(w.windowId, &g.l, &g.t, &g.r, &g.b);
    return g;
}

// Measures with the host's own font, so expected positions that depend on a text's width follow
// the font instead of being fixed numbers.
float textWidth(const char* s) { return XPLMMeasureString(xplmFont_Proportional, s, static_cast<int>(strlen(s))); }

// What the element callbacks saw.
struct Actions {
    // Grows in step with checkedWhenCalled: the same position in both vectors describes one call.
    std::vector<std::pair<int, int>> calls;  // index, tag
    std::vector<int> checkedWhenCalled;
    int closes = 0;
    int wheelClicks = 0;
} actions;

void onAction(MUI_Window* w, int index, int tag) {
    actions.calls.push_back({index, tag});
    // Read inside the callback, because a look at the checkbox after the click couldn't tell
    // whether it flipped before or after the call.
    actions.checkedWhenCalled.push_back(MUI_GetCheckboxState(w, index));
}
void onClose(MUI_Window*) { ++actions.closes; }
int onWheel(MUI_Window*, int, int, int clicks) {
    actions.wheelClicks += clicks;
    // Reports the wheel event as used, which is what makes xpsim::wheel return true.
    return 1;
}

std::string clipboardText;
bool clipboardOk = false;
// A failed read leaves text alone and returns false; a successful one may still deliver any
// characters, control characters included.
bool testClipboard(std::string& text) {
    if (clipboardOk) text = clipboardText;
    return clipboardOk;
}

// Indices of the dialog every-kind test builds.
enum {
    // The order must match the Add calls in buildEveryKind, because these values are used as
    // element indices. A new element needs its entry at the same place in both.
    kCallsign,
    kRouteSeparator,
    kAutostart,
    kDeparture,
    kPin,
    kRemarks,
    kPlainSeparator,
    kSpacer,
    kGoLabel,
    kCancel,
    kLater,
    kFile,
    kDownload,
    kElementCount
};

// Long enough to need at least two lines in the text area, which is 554 boxels wide inside its
// margins.
constexpr const char* kRemarksText =
    "Request flight level 360 after departure; two passengers on board need assistance on arrival at the gate";

// Gives each test two fresh closed windows, an unset monitor choice, empty callback records and a
// clipboard under the test's control. Globals of the toolkit that a test may change are put back
// or reset here, so tests can run in any order.
class MuiWindowTest : public FreshFlightTest {
protected:
    void SetUp() override {
        // The base class goes first here and last but for the handles in TearDown, so the host
        // exists while the toolkit's state is prepared and cleared.
        FreshFlightTest::SetUp();
        savedMonitorIndex_ = uiMonitorIndex;
        uiMonitorIndex = -1;
        actions = Actions{};
        clipboardOk = false;
        // Pastes now read clipboardText and not the clipboard of the machine running the tests.
        muiClipboardReader = testClipboard;
        muiFrameCounter = 1;  // the keep-on-screen check waits for its turn
        gHandoffFocus = 0;
        MUI_InitWindow(&dialog, "Flight plan", 600, MUI_LAYOUT_SINGLE);
        MUI_InitWindow(&other, "Other", 300, MUI_LAYOUT_SINGLE);
    }
    void TearDown() override {
        uiMonitorIndex = savedMonitorIndex_;
        muiClipboardReader = nullptr;
        // The options window is a global of the toolkit that SetUp does not initialise. Zeroing it
        // removes the remembered position, which would otherwise place it in a later test.
        std::memset(&muiOptionsWin, 0, sizeof muiOptionsWin);
        FreshFlightTest::TearDown();
        // The host's windows went with it.
        dialog.windowId = nullptr;
        other.windowId = nullptr;
    }

    // Replaces the running host, and with it every open window, so call it before MUI_ShowWindow.
    // The new host also gets its own empty root directory.
    void startMonitors(std::vector<xpsim::Monitor> monitors) {
        xpsim::stop();
        xpsim::Options o;
        o.simRoot = testsupport::makeTempDir("mui");
        o.monitors = std::move(monitors);
        std::string error;
        ASSERT_TRUE(xpsim::start(o, &error)) << error;
    }

    // Every element kind, in one single-column dialog.
    void buildEveryKind() {
        // Adds the elements in enum order, thirteen in ten rows: the three inline buttons share
        // the row of the label Go. Tests that need more elements add them afterwards, so that the
        // indices stay valid.
        MUI_Window* w = &dialog;
        MUI_AddLabel(w, "Callsign VLN123", 0, nullptr);
        MUI_AddSeparator(w, "Route", 0);
        MUI_AddCheckbox(w, "Autostart", 1, 30, 0);
        MUI_AddTextField(w, "Departure", "KSEA", 40, 0, 0);
        MUI_AddTextField(w, "PIN", "abc", 41, 0, 1);
        MUI_AddTextArea(w, "Remarks", kRemarksText, 42, 0);
        MUI_AddSeparator(w, nullptr, 0);
        MUI_AddSpacer(w, 0);
        MUI_AddLabel(w, "Go", 0, nullptr);
        MUI_AddButton(w, "Cancel", 1, 0);
        MUI_AddButton(w, "Later", 2, 0);
        MUI_AddButton(w, "File", 3, 0);
        MUI_AddButton(w, "Download", 4, 0);
        // Download is left out on purpose: it keeps a row of its own and shows how a lone button
        // is laid out.
        for (int i : {kCancel, kLater, kFile}) MUI_SetElementInline(w, i);
        w->elements[kDownload].progress = 0.5f;
        w->elements[kFile].r = w->elements[kFile].g = w->elements[kFile].b = 0.0f;  // the blue default look
        MUI_SetDefaultByTag(w, 3);
        w->onAction = onAction;
        w->onClose = onClose;
        w->onWheel = onWheel;
    }

    // Finds the first string drawn with exactly this text, or null. A text that was wrapped,
    // masked or shortened is not found under its full wording.
    static const xpsim::DrawnText* drawn(const std::string& text) {
        for (const xpsim::DrawnText& t : xpsim::drawnText())
            if (t.text == text) return &t;
        return nullptr;
    }

    // Clicks at the fraction fx of the element's width and at half its height. The box comes from
    // the layout, so a frame has to be drawn after the window is shown; fx near 1 lands right of a
    // short text.
    static void clickElement(const MUI_Element& e, float fx = 0.5f) {
        const int x = static_cast<int>(e.x0 + (e.x1 - e.x0) * fx);
        const int y = static_cast<int>((e.y0 + e.y1) / 2);
        ASSERT_TRUE(xpsim::click(x, y));
    }

    static void press(unsigned char vkey, char ch = 0, int flags = 0) { ASSERT_TRUE(xpsim::key(ch, vkey, flags)); }
    static void type(const char* s) {
        for (; *s; ++s) {
            const char c = *s;
            // Letter keys have the code of the capital letter: a is 97, minus 32 gives 65, the
            // code of A. Other characters are sent with their own code as the key.
            const unsigned char vkey = c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
            ASSERT_TRUE(xpsim::key(c, vkey, 0));
        }
    }

    int savedMonitorIndex_ = -1;
};

}  // namespace

// ---- opening and placement ------------------------------------------------------------------

TEST_F(MuiWindowTest, OpenedAndRecomputedHeightsAgreeForTextAreas) {
    // The rows are 1 + 1 for the labels and 6 for the text area. The hidden label takes none, and
    // the inline button joins a row that is already counted, which leaves 8.
    MUI_AddLabel(&dialog, "one", 0, nullptr);
    MUI_AddLabel(&dialog, "two", 0, nullptr);
    MUI_AddTextArea(&dialog, nullptr, "", 1, 0);
    const int hidden = MUI_AddLabel(&dialog, "hidden", 0, nullptr);
    MUI_SetElementVisible(&dialog, hidden, 0);
    const int beside = MUI_AddButton(&dialog, "beside", 2, 0);
    MUI_SetElementInline(&dialog, beside);
    MUI_ShowWindow(&dialog);
    // 8 x 25 = 200, plus 12 above and 18 below, makes 230. MUI_ShowWindow and MUI_RecalcHeight
    // must agree on it, or the window would jump at the first recalculation.
    EXPECT_EQ(dialog.height, 8 * 25 + 12 + 18) << "a text area counts six rows when the window opens";
    EXPECT_EQ(geometryOf(dialog).t - geometryOf(dialog).b, 230);
    MUI_RecalcHeight(&dialog);
    EXPECT_EQ(dialog.height, 230) << "and keeps them";
    EXPECT_EQ(geometryOf(dialog).t - geometryOf(dialog).b, 230);

    // Three columns: the tallest column sets the height.
    MUI_InitWindow(&other, "Options", 1430, MUI_LAYOUT_GRID3);
    // The tallest column is the middle one, so taking the first, the last or the sum of the
    // columns would give a wrong height. Five rows make 125 + 30 = 155.
    const int perColumn[3] = {3, 5, 2};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < perColumn[c]; ++i) MUI_AddLabel(&other, "x", c, nullptr);
    MUI_ShowWindow(&other);
    EXPECT_EQ(other.height, 5 * 25 + 30);
    EXPECT_EQ(other.isOpen, 1);

    // Every opening chooses a handoff glyph style and says which.
    int glyphLines = 0;
    for (const std::string& l : xpsim::logLines())
        if (l.rfind("Vorlane:HandoffGlyph this session = ", 0) == 0) {
            ++glyphLines;
            const int style = std::atoi(l.c_str() + std::strlen("Vorlane:HandoffGlyph this session = "));
            // The style isn't fixed for a run, so the test accepts the whole set: 1 to 8 without
            // 4.
            EXPECT_TRUE(style >= 1 && style <= 8 && style != 4) << l;
        }
    // One line for each of the two MUI_ShowWindow calls; MUI_RecalcHeight adds none.
    EXPECT_EQ(glyphLines, 2);
}

TEST_F(MuiWindowTest, ShowPlacesTheWindowOnTheChosenMonitorInsideItsMargins) {
    // The second monitor stands to the right and its bottom edge is at 100, not 0. Code that
    // forgets to add a monitor's own origin therefore fails on both axes.
    const xpsim::Monitor main{0, 1080, 1920, 0};
    const xpsim::Monitor right{1920, 1300, 3200, 100};
    struct Case {
        const char* name;
        std::vector<xpsim::Monitor> monitors;
        int uiMonitor;
        // A saved position counts only with useSaved set and a left other than 0; the second case
        // has the flag and a top of 500 and is still centred.
        int useSaved, savedLeft, savedTop;
        int width;
        Geometry expected;
    };
    // Height 2 x 25 + 30 = 80 throughout.
    const Case cases[] = {
        {"one monitor, centred at 60 %", {main}, -1, 0, 0, 0, 400, {760, 688, 1160, 608}},
        {"a saved left of 0 is not a saved position", {main}, -1, 1, 0, 500, 400, {760, 688, 1160, 608}},
        {"saved position", {main}, -1, 1, 100, 300, 400, {100, 300, 500, 220}},
        {"saved on a monitor that has gone", {main}, -1, 1, 2500, 1250, 400, {1510, 1000, 1910, 920}},
        {"second monitor chosen", {main, right}, 1, 0, 0, 0, 400, {2360, 860, 2760, 780}},
        {"chosen monitor gone: monitor 0", {main}, 3, 0, 0, 0, 400, {760, 688, 1160, 608}},
        {"wider than the monitor keeps the left margin", {main}, -1, 0, 0, 0, 2120, {10, 688, 2130, 608}},
        {"saved below the bottom", {main, right}, 1, 1, 2000, 90, 400, {2000, 190, 2400, 110}},
    };
    // Worked for the first case: left (1920 - 400) / 2 = 760; the middle at 60 % of 1080 is 648,
    // and half the height of 80 gives a top of 688. On the second monitor the middle is 100 + 0.6
    // x 1200 = 820, so the top is 860. The saved position 2500, 1250 is pulled in to 1920 - 10 -
    // 400 = 1510 and 1080 - 80 = 1000. A bottom edge stays at least 10 above the monitor's, hence
    // 110.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startMonitors(c.monitors);
        uiMonitorIndex = c.uiMonitor;
        // Has to follow startMonitors: the record still holds the handle from the case before,
        // whose host is gone, and this call drops it.
        MUI_InitWindow(&dialog, "Placed", c.width, MUI_LAYOUT_SINGLE);
        MUI_AddLabel(&dialog, "a", 0, nullptr);
        MUI_AddLabel(&dialog, "b", 0, nullptr);
        dialog.useSaved = c.useSaved;
        dialog.savedLeft = c.savedLeft;
        dialog.savedTop = c.savedTop;
        MUI_ShowWindow(&dialog);
        EXPECT_EQ(geometryOf(dialog), c.expected);
        // The host was just restarted, so the first window listed is the only one.
        const xpsim::WindowInfo info = xpsim::listWindows().front();
        EXPECT_EQ(info.title, "Placed");
        EXPECT_EQ(info.layer, xplm_WindowLayerFloatingWindows);
        EXPECT_EQ(info.decoration, xplm_WindowDecorationRoundRectangle);
        EXPECT_TRUE(info.visible);
    }
}

TEST_F(MuiWindowTest, DestroyRemembersAPositionInsideTheUIAndWritesItToTheSettings) {
    // The settings file is written into this directory, which the fresh simulator root doesn't
    // have yet.
    std::filesystem::create_directories(xpsim::simRoot() + "Resources/plugins/Vorlane");
    // Uses the toolkit's own options record instead of dialog, because the test is about the
    // muiOptionsPos entries written for that window.
    MUI_InitWindow(&muiOptionsWin, "Options", 400, MUI_LAYOUT_SINGLE);
    MUI_AddLabel(&muiOptionsWin, "a", 0, nullptr);
    MUI_ShowWindow(&muiOptionsWin);  // height 55
    gHandoffFocus = 3;
    // The user dragged it off the top right corner.
    XPLMSetWindowGeometry(muiOptionsWin.windowId, 1800, 1200, 2200, 1145);
    MUI_DestroyWindow(&muiOptionsWin);
    EXPECT_EQ(muiOptionsWin.windowId, nullptr);
    EXPECT_EQ(muiOptionsWin.isOpen, 0);
    EXPECT_EQ(gHandoffFocus, 0) << "the hand-off key leaves the closed dialog";
    EXPECT_EQ(muiOptionsWin.useSaved, 1);
    // The dragged window reached 280 beyond the right edge. What is remembered is the nearest
    // place inside the margins, 10 from the side and 30 from the top, not the place it was closed
    // at.
    EXPECT_EQ(muiOptionsWin.savedLeft, 1920 - 10 - 400);
    EXPECT_EQ(muiOptionsWin.savedTop, 1080 - 30);
    EXPECT_TRUE(xpsim::listWindows().empty());
    // Must come before the file is read, since a settings write need not have reached the disk
    // when MUI_DestroyWindow returns.
    Settings_FinishWrites();
    const std::string file = testsupport::readFile(xpsim::simRoot() + "Resources/plugins/Vorlane/settings.ini");
    EXPECT_NE(file.find("muiOptionsPosLeft=1510\nmuiOptionsPosTop=1050\n"), std::string::npos) << file;

    // Shown again, it opens where it was remembered, 80 boxels below the top.
    MUI_ShowWindow(&muiOptionsWin);
    // Opening keeps a wider margin at the top than closing does: the remembered 1050 becomes 1080
    // - 80 = 1000, while the left 1510 is used unchanged.
    EXPECT_EQ(geometryOf(muiOptionsWin), (Geometry{1510, 1000, 1910, 945}));

    // A record that never had a window only loses its focus.
    dialog.focusIndex = 2;
    // The record claims to be open but has no handle. Closing must still reset its focus and
    // flags, and useSaved stays 0 because there is no geometry to remember.
    dialog.isOpen = 1;
    gHandoffFocus = 3;
    MUI_DestroyWindow(&dialog);
    EXPECT_EQ(dialog.focusIndex, -1);
    EXPECT_EQ(dialog.isOpen, 0);
    EXPECT_EQ(dialog.useSaved, 0);
    EXPECT_EQ(gHandoffFocus, 0);
}

TEST_F(MuiWindowTest, ReclampMovesAnOpenWindowOntoTheNewUIMonitor) {
    startMonitors({xpsim::Monitor{0, 1080, 1920, 0}, xpsim::Monitor{1920, 1300, 3200, 100}});
    uiMonitorIndex = 1;
    MUI_AddLabel(&dialog, "a", 0, nullptr);
    MUI_ShowWindow(&dialog);
    // Centred on the second monitor: 1920 + (1280 - 600) / 2 = 2260. ASSERT, as the move tested
    // below means nothing from another start.
    ASSERT_EQ(geometryOf(dialog).l, 2260);

    // A closed record is left alone, saved position included.
    other.savedLeft = 5;
    MUI_ReclampWindow(&other);
    EXPECT_EQ(other.savedLeft, 5);
    EXPECT_EQ(other.useSaved, 0);

    uiMonitorIndex = 0;
    MUI_ReclampWindow(&dialog);
    // Only the left edge had to change, to 1920 - 10 - 600 = 1310. The top of 847 already fits on
    // the first monitor and is kept. The new place also becomes the saved one, so the next opening
    // agrees with it.
    EXPECT_EQ(geometryOf(dialog), (Geometry{1310, 847, 1910, 792}));
    EXPECT_EQ(dialog.savedLeft, 1310);
    EXPECT_EQ(dialog.savedTop, 847);
    EXPECT_EQ(dialog.useSaved, 1);

    // 200 boxels wider than the UI: the left margin wins.
    MUI_InitWindow(&other, "Wide", 2120, MUI_LAYOUT_SINGLE);
    MUI_ShowWindow(&other);
    // An empty window is 30 high, just its padding. Keeping the right margin would put the left
    // edge at 1920 - 10 - 2120 = -210, out of reach, so the left margin is applied last.
    XPLMSetWindowGeometry(other.windowId, 300, 500, 2420, 470);
    MUI_ReclampWindow(&other);
    EXPECT_EQ(geometryOf(other).l, 10);
}

TEST_F(MuiWindowTest, KeepOnScreenCheckRunsEverySixtiethFrame) {
    MUI_AddLabel(&dialog, "a", 0, nullptr);
    MUI_ShowWindow(&dialog);  // 600 x 55
    // Mostly off the screen: centred in the upper part of the UI.
    XPLMSetWindowGeometry(dialog.windowId, 1700, 300, 2300, 245);
    // The check runs when the counter is a multiple of 60. With 1 the next frame leaves the window
    // alone; 120 and 60 below make the check due at once, without running sixty frames.
    muiFrameCounter = 1;
    xpsim::runFrame();
    EXPECT_EQ(geometryOf(dialog).l, 1700) << "not this frame";
    muiFrameCounter = 120;
    xpsim::runFrame();
    // Only 220 of the 600 boxels were still on the screen, so the window isn't nudged but placed
    // anew: left (1920 - 600) / 2 = 660, top at three quarters of 1080 = 810.
    EXPECT_EQ(geometryOf(dialog), (Geometry{660, 810, 1260, 755}));
    // Only sticking out: pushed back inside the margins.
    XPLMSetWindowGeometry(dialog.windowId, -20, 1075, 580, 1020);
    muiFrameCounter = 60;
    xpsim::runFrame();
    // Here 580 of 600 were visible, and each edge moves just as far as its margin asks: left -20
    // to 10, top 1075 to 1050.
    EXPECT_EQ(geometryOf(dialog), (Geometry{10, 1050, 610, 995}));
}

TEST_F(MuiWindowTest, ClosingReleasesAtOnceAndAHiddenWindowsDrawDestroysUnlessCloseIsBlocked) {
    buildEveryKind();
    MUI_ShowWindow(&dialog);
    // Kept apart from the record, because the draw callback clears dialog.windowId and the test
    // needs the old handle once more afterwards.
    XPLMWindowID id = dialog.windowId;

    // A draw of the hidden window (the close box hid it) shows it again while closing is
    // blocked, else releases it and runs the close reaction once.
    dialog.blockClose = 1;
    XPLMSetWindowIsVisible(id, 0);
    // Called directly: the host doesn't draw hidden windows, so running a frame wouldn't get here.
    MUI_DrawCB(id, &dialog);
    EXPECT_EQ(XPLMGetWindowIsVisible(id), 1) << "shown again";
    EXPECT_EQ(actions.closes, 0);
    dialog.blockClose = 0;
    // Hidden a second time, since the blocked close has just made the window visible again.
    XPLMSetWindowIsVisible(id, 0);
    MUI_DrawCB(id, &dialog);
    EXPECT_EQ(dialog.windowId, nullptr);
    EXPECT_TRUE(xpsim::listWindows().empty());
    EXPECT_EQ(actions.closes, 1);
    // A late draw with the old handle finds a record without a window and must do nothing, or the
    // owner would be told twice.
    MUI_DrawCB(id, &dialog);
    EXPECT_EQ(actions.closes, 1) << "once";

    // The simulator never draws a hidden window, so a close asked for by the window's own
    // buttons releases it at once, without the close box's reaction.
    MUI_ShowWindow(&dialog);
    ASSERT_NE(dialog.windowId, nullptr);
    MUI_RequestClose(&dialog);
    EXPECT_EQ(dialog.isOpen, 0);
    EXPECT_EQ(dialog.windowId, nullptr);
    EXPECT_TRUE(xpsim::listWindows().empty());
    EXPECT_EQ(actions.closes, 1);
    // Asking again is harmless: with no window left there is nothing to release and onClose still
    // isn't called.
    MUI_RequestClose(&dialog);
    EXPECT_EQ(actions.closes, 1);
}

// ---- layout and drawing -----------------------------------------------------------------------

TEST_F(MuiWindowTest, EveryElementKindIsLaidOutRowByRow) {
    buildEveryKind();
    MUI_ShowWindow(&dialog);
    // 9 one-row elements and a six-row text area.
    EXPECT_EQ(geometryOf(dialog), (Geometry{660, 850, 1260, 445}));
    // Drawing is what fills both the host's list of strings and the elements' boxes, so everything
    // checked below needs this frame.
    xpsim::runFrame();

    // Worked for the first row: x is 660 + 18 = 678, y is 850 - 12 - 14 = 824, and Route follows
    // 25 lower at 799. Input text starts 5 inside its box, which begins at 660 + 300 = 960, hence
    // 965.
    struct Expect {
        const char* text;
        int x, y;
    };
    // Rows start 12 below the top and step by 25; baselines are a character height (14)
    // below the row; input boxes start at the window's middle.
    const Expect cases[] = {
        {"Callsign VLN123", 678, 824},
        {"Route", 678, 799},
        {"Autostart", 700, 774},
        {"Departure", 678, 749},
        {"KSEA", 965, 749},
        {"PIN", 678, 724},
        {"***", 965, 724},
        {"Remarks", 678, 699},
        {"Go", 678, 533},
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(c.text);
        const xpsim::DrawnText* t = drawn(c.text);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->x, c.x);
        EXPECT_EQ(t->y, c.y);
        EXPECT_EQ(t->window, dialog.windowId);
    }
    EXPECT_EQ(drawn("abc"), nullptr) << "a masked field never shows its text";

    const MUI_Element* e = dialog.elements;
    // The members are reordered to left, top, right, bottom to fit Geometry. The box runs from 3
    // below the baseline of 749 to 20 above that, and ends at the right padding, 1260 - 18 = 1242.
    EXPECT_EQ(Geometry({int(e[kDeparture].x0), int(e[kDeparture].y1), int(e[kDeparture].x1), int(e[kDeparture].y0)}),
              (Geometry{960, 766, 1242, 746}));
    // The text area's box: 3 below the caption's baseline, four lines of 14 plus 14 high;
    // its lines wrap inside the box and start 5 inside it.
    EXPECT_EQ(e[kRemarks].y1, 696);
    EXPECT_EQ(e[kRemarks].y0, 626);
    int lines = 0;
    std::string joined;
    // The wrapped lines aren't known beforehand, so they are picked by place: 5 inside the box's
    // left edge of 678 and between its lower and upper end.
    for (const xpsim::DrawnText& t : xpsim::drawnText())
        if (t.x == 683 && t.y <= 680 && t.y > 626) {
            ++lines;
            joined += t.text;
            EXPECT_LE(t.width, 1242 - 678 - 10);
        }
    EXPECT_GE(lines, 2);
    // Joined without adding anything, the lines give the text back, so wrapping loses no
    // character, not even the blank at a line break.
    EXPECT_EQ(joined, kRemarksText);
    for (int i : {kRouteSeparator, kPlainSeparator, kSpacer}) EXPECT_EQ(e[i].x1, 0.0f) << "never hit";

    // Three buttons after a label share the room right of it in equal slots.
    const float sx = 678 + textWidth("Go") + 12;
    const float slot = (1242 - sx) / 3;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // Each button keeps 4 free on either side of its slot, which leaves 8 between neighbours.
        EXPECT_FLOAT_EQ(e[kCancel + k].x0, sx + k * slot + 4);
        EXPECT_FLOAT_EQ(e[kCancel + k].x1, sx + (k + 1) * slot - 4);
        EXPECT_EQ(e[kCancel + k].y0, 533 - 6);
    }
    // A lone button spans the row.
    EXPECT_EQ(e[kDownload].x0, 678);
    EXPECT_EQ(e[kDownload].x1, 1242);
    EXPECT_EQ(e[kDownload].y0, 508 - 6);

    // A long text shows the longest prefix that fits, ending in "..".
    MUI_SetTextFieldValue(&dialog, kDeparture, std::string(600, 'W').c_str());
    xpsim::runFrame();
    const xpsim::DrawnText* cut = nullptr;
    // Looked up by the field's text position, because the shortened wording depends on the font.
    for (const xpsim::DrawnText& t : xpsim::drawnText())
        if (t.x == 965 && t.y == 749) cut = &t;
    ASSERT_NE(cut, nullptr);
    ASSERT_GE(cut->text.size(), 3u);
    EXPECT_EQ(cut->text.substr(cut->text.size() - 2), "..");
    const std::string prefix = cut->text.substr(0, cut->text.size() - 2);
    // Besides the width there is a limit on the length: at most 509 characters and the two dots,
    // 511 together.
    EXPECT_LE(prefix.size(), 509u);
    EXPECT_EQ(prefix, std::string(prefix.size(), 'W'));
    // The room is 1242 - 960 less 5 on both sides, so 272. It is the prefix alone that is
    // measured; the dots are not counted in it. One more W would be too wide, which proves the
    // prefix is the longest.
    EXPECT_LE(textWidth(prefix.c_str()), 272.0f);
    EXPECT_GT(textWidth((prefix + "W").c_str()), 272.0f);
}

TEST_F(MuiWindowTest, CaretBlinksAfterTheMaskedTextAndTooltipsFollowTheColour) {
    buildEveryKind();
    MUI_SetTooltip(&dialog, kCallsign, "Your radio callsign");  // own colour white
    MUI_SetTooltip(&dialog, kFile, "Send the plan to ATC");     // no own colour
    // Added after buildEveryKind so the enum's indices keep their meaning. MUI_InitWindow leaves
    // statusLabelIndex at -1, so a window has no status label until its owner names one.
    const int status = MUI_AddLabel(&dialog, "", 0, nullptr);
    dialog.statusLabelIndex = status;
    MUI_ShowWindow(&dialog);
    xpsim::runFrame();

    // Right of the three stars, so the caret goes to the end.
    clickElement(dialog.elements[kPin], 0.99f);
    EXPECT_EQ(dialog.elements[kPin].caret, 3);
    int caretFrames = 0;
    // Thirty frames cover one full blink of a second, so about 15 show the caret whatever phase
    // the loop starts in; two either way are allowed for rounding.
    for (int i = 0; i < 30; ++i) {
        xpsim::runFrame();
        if (const xpsim::DrawnText* caret = drawn("|")) {
            ++caretFrames;
            // Measured on the stars and not on abc, as the caret has to stand behind what is
            // drawn.
            EXPECT_EQ(caret->x, static_cast<int>(960 + 5 + textWidth("***")));
            EXPECT_EQ(caret->y, drawn("***")->y);
        }
    }
    EXPECT_GE(caretFrames, 13);
    EXPECT_LE(caretFrames, 17) << "half a second on, half off";

    // An element with its own colour shows its tooltip in the status label only.
    const MUI_Element& callsign = dialog.elements[kCallsign];
    xpsim::moveMouse(static_cast<int>(callsign.x0) + 5, static_cast<int>(callsign.y0) + 5);
    xpsim::runSeconds(1.5);
    EXPECT_STREQ(dialog.elements[status].caption, "Your radio callsign");
    EXPECT_EQ(drawn("Your radio callsign")->x, 678) << "drawn by the status label, not floating";

    // One without shows a floating tooltip after a second of hovering.
    const MUI_Element& file = dialog.elements[kFile];
    const int px = static_cast<int>(file.x0) + 3, py = static_cast<int>(file.y0) + 3;
    xpsim::moveMouse(px, py);
    xpsim::runSeconds(0.5);
    // Leaving the first element empties the status label straight away; the new tooltip still
    // waits for its own second.
    EXPECT_STREQ(dialog.elements[status].caption, "");
    EXPECT_EQ(drawn("Send the plan to ATC"), nullptr);
    // Now 1.1 seconds over the same element, just past the delay.
    xpsim::runSeconds(0.6);
    const xpsim::DrawnText* tip = drawn("Send the plan to ATC");
    ASSERT_NE(tip, nullptr);
    // The tooltip stands 12 right of the pointer, its top 3 below it and the baseline a character
    // height of 14 further down.
    EXPECT_EQ(tip->x, px + 12);
    EXPECT_EQ(tip->y, py - 3 - 14);
}

namespace {

using testsupport::RgbImage;

// The part of a 1920 x 1080 screenshot (origin at the bottom left) inside a window.
RgbImage crop(const RgbImage& screen, const Geometry& g) {
    // Image rows count from the top while window coordinates count from the bottom, so the rows
    // run from height - t to height - b. A window with top 850 and bottom 445 gives rows 230 to
    // 634, 405 in all. The window must lie wholly inside the screenshot, as the pixel index isn't
    // checked.
    RgbImage out;
    out.width = g.r - g.l;
    out.height = g.t - g.b;
    for (int row = screen.height - g.t; row < screen.height - g.b; ++row)
        for (int x = g.l; x < g.r; ++x)
            for (int c = 0; c < 3; ++c)
                out.rgb.push_back(screen.rgb[(static_cast<size_t>(row) * screen.width + x) * 3 + c]);
    return out;
}

}  // namespace

// The reviewed look of a dialog. With VORLANE_UPDATE_GOLDEN set the image is written anew
// (review it before committing).
TEST_F(MuiWindowTest, DialogMatchesTheGoldenScreenshot) {
    const std::string golden = std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/golden/mui_dialog.png";
    buildEveryKind();
    // A disabled button and a highlighted label join the picture, so that these two looks are
    // covered as well.
    MUI_SetElementEnabled(&dialog, kLater, 0);
    MUI_SetElementHighlighted(&dialog, kGoLabel, 1);
    MUI_ShowWindow(&dialog);
    xpsim::runSeconds(2.0);  // after the opening pulse
    const std::string shot = xpsim::simRoot() + "dialog.png";
    std::string error;
    ASSERT_TRUE(xpsim::saveScreenshot(shot, &error)) << error;
    RgbImage screen;
    ASSERT_TRUE(testsupport::readPng(shot, &screen));
    const RgbImage got = crop(screen, geometryOf(dialog));
    // The skip keeps a run that only wrote the image from counting as a passed comparison.
    if (testsupport::updateGoldenIfAsked(golden, got)) GTEST_SKIP() << "golden image written to " << golden;
    testsupport::expectMatchesGolden(golden, got);
}

// ---- input ------------------------------------------------------------------------------------

TEST_F(MuiWindowTest, ClicksPressButtonsToggleBoxesAndPlaceTheCaret) {
    buildEveryKind();
    MUI_SetElementEnabled(&dialog, kLater, 0);
    MUI_ShowWindow(&dialog);
    // Prepared but not shown yet; it only becomes the window in front near the end of the test.
    MUI_AddLabel(&other, "behind", 0, nullptr);
    xpsim::runFrame();

    clickElement(dialog.elements[kLater]);
    EXPECT_TRUE(actions.calls.empty()) << "a disabled button does nothing";
    clickElement(dialog.elements[kFile]);
    ASSERT_EQ(actions.calls.size(), 1u);
    EXPECT_EQ(actions.calls[0], (std::pair<int, int>{kFile, 3}));
    EXPECT_EQ(gHandoffFocus, 3) << "a click hands the hand-off key to the dialog";

    clickElement(dialog.elements[kAutostart]);
    ASSERT_EQ(actions.calls.size(), 2u);
    EXPECT_EQ(actions.calls[1].second, 30);
    // buildEveryKind adds the box checked, so 0 means the callback already sees the new state and
    // can act on it.
    EXPECT_EQ(actions.checkedWhenCalled[1], 0) << "flipped before onAction runs";

    // A reference into the record, so the checks below read the live values after each click.
    const MUI_Element& field = dialog.elements[kDeparture];
    // Just 1 inside the box and so left of the first letter, which starts at 5: the caret goes
    // before it.
    xpsim::click(static_cast<int>(field.x0) + 1, static_cast<int>((field.y0 + field.y1) / 2));
    EXPECT_EQ(field.caret, 0);
    EXPECT_EQ(field.focused, 1);
    EXPECT_EQ(dialog.focusIndex, kDeparture);
    EXPECT_TRUE(XPLMHasKeyboardFocus(dialog.windowId));
    clickElement(field, 0.95f);
    EXPECT_EQ(field.caret, 4) << "right of the text: the end";
    // Aimed at the boundary between S and E, that is 5 plus the width of KS, to prove the caret is
    // placed by measured width.
    xpsim::click(static_cast<int>(field.x0) + 5 + static_cast<int>(textWidth("KS")),
                 static_cast<int>((field.y0 + field.y1) / 2));
    EXPECT_EQ(field.caret, 2);

    // A click elsewhere gives the keyboard back; right clicks and drags press nothing.
    clickElement(dialog.elements[kCallsign]);
    EXPECT_EQ(dialog.focusIndex, -1);
    EXPECT_EQ(field.focused, 0);
    EXPECT_TRUE(XPLMHasKeyboardFocus(nullptr));
    const MUI_Element& file = dialog.elements[kFile];
    const int fx = static_cast<int>((file.x0 + file.x1) / 2), fy = static_cast<int>((file.y0 + file.y1) / 2);
    EXPECT_EQ(MUI_HandleRightClick(dialog.windowId, fx, fy, xplm_MouseDown, &dialog), 1);
    // The button goes down outside the window and comes up over File. A press needs both on the
    // element, so the count stays at 2.
    xpsim::mouseDown(20, 20);
    xpsim::mouseDrag(fx, fy);
    xpsim::mouseUp(fx, fy);
    EXPECT_EQ(actions.calls.size(), 2u);

    // The first click on a window behind another only raises it.
    MUI_ShowWindow(&other);
    XPLMSetWindowGeometry(other.windowId, fx - 50, fy + 50, fx + 50, fy - 50);
    EXPECT_FALSE(XPLMIsWindowInFront(dialog.windowId));
    // The other window covers 50 on either side of the middle of File. Its left end stays free, so
    // the click still reaches the dialog behind.
    const int uncovered = static_cast<int>(file.x0) + 5;
    // Raises the dialog without pressing File, so a user can't trigger a button while only
    // bringing a window forward. The same click again does press it.
    xpsim::click(uncovered, fy);
    EXPECT_EQ(actions.calls.size(), 2u);
    EXPECT_TRUE(XPLMIsWindowInFront(dialog.windowId));
    xpsim::click(uncovered, fy);
    EXPECT_EQ(actions.calls.size(), 3u);
}

TEST_F(MuiWindowTest, PointerAndWheelReachTheWindow) {
    buildEveryKind();
    MUI_ShowWindow(&dialog);
    xpsim::runFrame();
    const MUI_Element& file = dialog.elements[kFile];
    const int x = static_cast<int>((file.x0 + file.x1) / 2), y = static_cast<int>((file.y0 + file.y1) / 2);
    xpsim::moveMouse(x, y);
    EXPECT_EQ(dialog.pointerIndex, kFile);
    EXPECT_EQ(MUI_HandleCursor(dialog.windowId, x, y, &dialog), xplm_CursorArrow);
    const MUI_Element& remarks = dialog.elements[kRemarks];
    const int rx = static_cast<int>(remarks.x0) + 10, ry = static_cast<int>(remarks.y0) + 10;
    EXPECT_EQ(MUI_HandleCursor(dialog.windowId, rx, ry, &dialog), xplm_CursorDefault) << "text areas keep the cursor";
    // Over a text area no element counts as pointed at, but the mouse position is still recorded.
    EXPECT_EQ(dialog.pointerIndex, -1);
    EXPECT_EQ(dialog.mouseX, rx);

    EXPECT_TRUE(xpsim::wheel(x, y, 0, -3));
    EXPECT_EQ(actions.wheelClicks, -3);
    dialog.onWheel = nullptr;
    // Without a wheel callback the event is reported as unused, and the same goes for a missing
    // window record.
    EXPECT_EQ(MUI_HandleWheel(dialog.windowId, x, y, 0, 2, &dialog), 0);
    EXPECT_EQ(MUI_HandleWheel(dialog.windowId, x, y, 0, 2, nullptr), 0);
    // A click, in contrast, is reported as used even without a record.
    EXPECT_EQ(MUI_HandleClick(dialog.windowId, x, y, xplm_MouseDown, nullptr), 1);
}

TEST_F(MuiWindowTest, EditingKeysSelectionUndoAndTab) {
    buildEveryKind();
    MUI_ShowWindow(&dialog);
    xpsim::runFrame();
    MUI_Element& field = dialog.elements[kDeparture];
    // Right of the text, so editing starts with the caret at 4, behind KSEA.
    clickElement(field, 0.95f);
    ASSERT_EQ(dialog.focusIndex, kDeparture);

    press(XPLM_VK_BACK);
    EXPECT_STREQ(field.text, "KSE");
    type("a");
    EXPECT_STREQ(field.text, "KSEa");
    press(XPLM_VK_DELETE);
    EXPECT_STREQ(field.text, "KSEa") << "Delete at the end";
    press(XPLM_VK_HOME);
    press(XPLM_VK_BACK);
    EXPECT_STREQ(field.text, "KSEa") << "Backspace at the start";
    press(XPLM_VK_DELETE);
    EXPECT_STREQ(field.text, "SEa");
    // The caret goes from 0 to 2 and back to 1, so the x lands between S and E.
    press(XPLM_VK_RIGHT);
    press(XPLM_VK_RIGHT);
    press(XPLM_VK_LEFT);
    type("x");
    EXPECT_STREQ(field.text, "SxEa");
    press(XPLM_VK_END);
    EXPECT_EQ(field.caret, 4);
    press(XPLM_VK_ESCAPE, 27);
    press(XPLM_VK_F1);
    EXPECT_STREQ(field.text, "SxEa") << "keys without a printable character are ignored";

    press(XPLM_VK_A, 'a', xplm_ControlFlag);
    EXPECT_EQ(field.selStart, 0);
    EXPECT_EQ(field.selEnd, 4);
    type("L");
    EXPECT_STREQ(field.text, "L") << "a typed letter replaces the selection";
    EXPECT_EQ(field.caret, 1);
    EXPECT_EQ(field.selStart, -1);
    // One undo brings back both the selected text and the caret, although the L first removed the
    // selection and then inserted itself.
    press(XPLM_VK_Z, 'z', xplm_ControlFlag);
    EXPECT_STREQ(field.text, "SxEa");
    EXPECT_EQ(field.caret, 4);

    // A selection wider than a text the owner has since shortened is cut to the text.
    press(XPLM_VK_A, 'a', xplm_ControlFlag);
    // Leaves the selection at 0 to 4 on a text of two characters. Backspace has to cut the range
    // to 2 before removing it, or it would reach past the end.
    MUI_SetTextFieldValue(&dialog, kDeparture, "AB");
    press(XPLM_VK_BACK);
    EXPECT_STREQ(field.text, "");
    EXPECT_EQ(field.caret, 0);

    // Tab goes to the next visible text field, wrapping; text areas are skipped.
    press(XPLM_VK_TAB);
    EXPECT_EQ(dialog.focusIndex, kPin);
    EXPECT_EQ(field.focused, 0);
    press(XPLM_VK_TAB);
    EXPECT_EQ(dialog.focusIndex, kDeparture);
    // Departure is now the only candidate, so Tab comes round to where it began and must not drop
    // the focus on the way.
    MUI_SetElementVisible(&dialog, kPin, 0);
    press(XPLM_VK_TAB);
    EXPECT_EQ(dialog.focusIndex, kDeparture) << "the only text field keeps the focus";
    EXPECT_EQ(field.focused, 1);

    // Return gives the keyboard back and presses nothing.
    press(XPLM_VK_RETURN, 13);
    EXPECT_EQ(dialog.focusIndex, -1);
    EXPECT_EQ(field.focused, 0);
    EXPECT_TRUE(XPLMHasKeyboardFocus(nullptr));
    // File is the default button, yet Return inside a field only ends the editing.
    EXPECT_TRUE(actions.calls.empty());
    EXPECT_FALSE(xpsim::key('q', 'Q')) << "keys go to the simulator again";
    // Calls the handler directly, since the host no longer sends keys here. With focusIndex at -1
    // it must not edit any element.
    MUI_HandleKey(dialog.windowId, 'q', xplm_DownFlag, 'Q', &dialog, 0);
    EXPECT_STREQ(field.text, "") << "no element has the focus";
}

TEST_F(MuiWindowTest, TypingAndPastingStopAt4094CharactersAndPasteBlanksControlCharacters) {
    // One character below the editing limit of 4094, which is itself one less than the 4095 that
    // the setters store.
    MUI_AddTextArea(&dialog, "Notes", std::string(4093, 'n').c_str(), 1, 0);
    const int field = MUI_AddTextField(&dialog, "Key", "ab", 2, 0, 0);
    MUI_ShowWindow(&dialog);
    xpsim::runFrame();
    MUI_Element& notes = dialog.elements[0];
    clickElement(notes, 0.01f);
    // Set by hand, because the click was only needed for the focus and put the caret near the
    // start.
    notes.caret = 4093;
    // The x takes the last free place and the y is dropped.
    type("xy");
    EXPECT_EQ(strlen(notes.text), 4094u);
    EXPECT_EQ(notes.text[4093], 'x');

    // At the start of the text, so any pasted character would show up in place of the first n.
    notes.caret = 0;
    clipboardOk = true;
    clipboardText = "zz";
    press(XPLM_VK_V, 'v', xplm_ControlFlag);
    EXPECT_EQ(strlen(notes.text), 4094u) << "a full text takes nothing more";
    EXPECT_EQ(notes.text[0], 'n');

    MUI_Element& key = dialog.elements[field];
    clickElement(key, 0.99f);
    ASSERT_EQ(dialog.focusIndex, field);
    // Nine characters, with CR and LF counted separately: each becomes one blank, so the caret
    // moves from 2 to 11.
    clipboardText = "12\r\n34\t5\x7f";
    // Sent with the control code as its character, where the paste above sent a plain v; the
    // shortcut must work with both.
    press(XPLM_VK_V, 0x16, xplm_ControlFlag);
    EXPECT_STREQ(key.text, "ab12  34 5 ") << "each line break or other control character arrives as a blank";
    EXPECT_EQ(key.caret, 11);
    EXPECT_STREQ(key.undo, "ab");
    press(XPLM_VK_Z, 'z', xplm_ControlFlag);
    EXPECT_STREQ(key.text, "ab");

    // A failed clipboard read inserts nothing but still replaces the undo copy.
    clipboardOk = false;
    type("c");
    press(XPLM_VK_V, 'v', xplm_ControlFlag);
    EXPECT_STREQ(key.text, "abc");
    // The undo copy now equals the text, so an undo after a failed paste can't go back to ab.
    EXPECT_STREQ(key.undo, "abc");
}

// The texts live in the window's store: a field typed into a character at a time keeps every
// character as its text moves to larger room, a rebuild gives the whole store back, and
// texts that outgrow it are cut with one error line while the texts before them stay whole.
TEST_F(MuiWindowTest, TextsGrowInTheWindowStoreAndAFullStoreCutsThemWithOneLine) {
    const int route = MUI_AddTextArea(&dialog, "Route", "", 1, 0);
    // Grows along with the field, so two texts keep asking the same store for more room and would
    // overwrite each other if one were moved wrongly.
    const int status = MUI_AddLabel(&dialog, "", 0, nullptr);
    MUI_ShowWindow(&dialog);
    xpsim::runFrame();
    clickElement(dialog.elements[route], 0.5f);
    std::string typed;
    for (int i = 0; i < 600; ++i) {
        // The letters run through the alphabet, so a lost, doubled or shifted character shows in
        // the comparison.
        const char c = static_cast<char>('A' + i % 26);
        typed += c;
        type(std::string(1, c).c_str());
        MUI_SetLabel(&dialog, status, typed.c_str());  // a label following the field's growth
    }
    EXPECT_EQ(std::string(dialog.elements[route].text), typed);
    EXPECT_EQ(std::string(dialog.elements[status].caption), typed);
    press(XPLM_VK_BACK);
    press(XPLM_VK_Z, 'z', xplm_ControlFlag);
    EXPECT_EQ(std::string(dialog.elements[route].text), typed) << "undo brings back the whole text";

    // Counts log lines by a piece of their wording. If that message changes, the checks for 0
    // would pass without proving anything, and the checks for 1 would fail and show it.
    auto cutLines = [] {
        int n = 0;
        for (const std::string& l : xpsim::logLines()) n += l.find("fill its") != std::string::npos;
        return n;
    };
    const std::string longest(kMuiTextSize - 1, 'x');
    for (int build = 0; build < 40; ++build) {  // 8 kB a build: 320 kB in all
        // Starting a build has to return all the room of the one before, or the repeated texts
        // would add up until the store is full.
        MUI_InitWindow(&other, "Rebuilt", 400, MUI_LAYOUT_SINGLE);
        MUI_AddLabel(&other, longest.c_str(), 0, nullptr);
        MUI_AddTextField(&other, "", longest.c_str(), 1, 0, 0);
    }
    EXPECT_EQ(cutLines(), 0) << "every build starts with the whole store";
    EXPECT_EQ(strlen(other.elements[1].text), longest.size());

    MUI_InitWindow(&other, "Overfull", 400, MUI_LAYOUT_SINGLE);
    // Two more labels than fit at full length. A text needs kMuiTextSize with its terminator, so
    // the first kMuiStoreSize / kMuiTextSize are whole and the last finds nothing left.
    const int labels = kMuiStoreSize / kMuiTextSize + 2;
    // Each label has a letter of its own, so a text running into its neighbour would be noticed.
    for (int i = 0; i < labels; ++i) MUI_AddLabel(&other, std::string(kMuiTextSize - 1, 'a' + i).c_str(), 0, nullptr);
    for (int i = 0; i < kMuiStoreSize / kMuiTextSize; ++i)
        EXPECT_EQ(std::string(other.elements[i].caption), std::string(kMuiTextSize - 1, 'a' + i)) << i;
    EXPECT_STREQ(other.elements[labels - 1].caption, "") << "nothing is written past the store";
    EXPECT_EQ(cutLines(), 1);
    // With the store full, later setters leave the element with empty texts that can still be
    // read, and they add no further log line.
    MUI_SetLabel(&other, labels - 1, "later");
    MUI_SetTooltip(&other, labels - 1, "tip");
    MUI_SetTextFieldValue(&other, labels - 1, "text");
    EXPECT_STREQ(other.elements[labels - 1].caption, "");
    EXPECT_STREQ(MUI_GetTextFieldValue(&other, labels - 1), "");
    EXPECT_EQ(cutLines(), 1) << "one line for the build";
}

TEST_F(MuiWindowTest, ScenarioFillsAFieldTheWayAUserDoes) {
    buildEveryKind();
    MUI_ShowWindow(&dialog);
    xpsim::runFrame();
    xpsim::Scenario scenario;
    std::string error;
    // The click lands in the middle of the box, so END makes sure that four Backspaces remove all
    // of KSEA. The frame after RETURN is needed because expect text looks at what was drawn.
    ASSERT_TRUE(
        xpsim::parseScenarioText("click-text ^KSEA$\nkey END\nkey BACK\nkey BACK\nkey BACK\nkey BACK\n"
                                 "type \"EGLL / 27L\"\nkey RETURN\nframes 1\nexpect text ^EGLL / 27L$\n",
                                 "fill.scn", &scenario, &error))
        << error;
    ASSERT_TRUE(xpsim::runScenario(scenario, &error)) << error;
    EXPECT_STREQ(MUI_GetTextFieldValue(&dialog, kDeparture), "EGLL / 27L");
    EXPECT_EQ(dialog.focusIndex, -1);
}

}  // namespace file_MuiWindowTest
