// The overlay panels and the HUD layer under the simulated host: the panel's layout of
// label-and-value lines, headers and plain lines, its columns and size, blinking, sections,
// the debug panel's marker click and drag; the HUD's flash rules, countdown dots and the
// heading bar's colours.
#include "FreshFlight.h"

#include "display/Overlay.h"
#include "radio/RadioBoxMetrics.h"
#include "ui/Theme.h"
#include "windows/InfoWindows.h"

#include "XPLMGraphics.h"
#include "XPLMProcessing.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace file_OverlayTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

class OverlayTest : public FreshFlightTest {
protected:
    void TearDown() override {
        OSD_Destroy(&flightInfoOSD);
        OSD_Destroy(&debugInfoOSD);
        OSD_HUD_Destroy(&hudOSD);
        FreshFlightTest::TearDown();
    }

    static void add(OSD_Overlay* panel, const char* text, float r = 1.0f, float g = 1.0f, float b = 1.0f) {
        float rgb[3] = {r, g, b};
        OSD_AddLine(panel, text, rgb, 0);
    }
    static bool sameColor(const float* a, const float* b) {
        return std::fabs(a[0] - b[0]) < 1e-4f && std::fabs(a[1] - b[1]) < 1e-4f && std::fabs(a[2] - b[2]) < 1e-4f;
    }
    static float measure(const char* text) {
        return XPLMMeasureString(xplmFont_Proportional, text, static_cast<int>(std::strlen(text)));
    }
    static void geometry(XPLMWindowID w, int* l, int* t, int* r, int* b) { XPLMGetWindowGeometry(w, l, t, r, b); }
    // Runs until the simulator's elapsed time is in the given half-second blink phase.
    static void runToBlinkPhase(bool on) {
        for (int i = 0; i < 60 && (static_cast<int>(2.0f * XPLMGetElapsedTime()) % 2 != 0) != on; ++i)
            xpsim::runFrame();
    }
};

const float kWhite[3] = {1.0f, 1.0f, 1.0f};
const float kHighlight[3] = {0.95f, 0.68f, 0.18f};

}  // namespace

// How each line is drawn: a colon within the first 60 characters splits a white label from
// an accent value (" n/a" when empty); an upper-case line without ':' or '=' is a header in
// the accent colour; anything else is plain in its own colour; flag 8 highlights all of it.
TEST_F(OverlayTest, LinesAreDrawnAsLabelAndValueHeaderOrPlain) {
    OSD_Create(&flightInfoOSD, 380);
    const std::string colonAt60 = std::string(60, 'x') + ": late colon";
    const std::string colonAt59 = std::string(59, 'y') + ": value";
    add(&flightInfoOSD, "Altitude: 5000 ft", 0.2f, 0.3f, 0.4f);
    add(&flightInfoOSD, "Speed:");
    add(&flightInfoOSD, "Heading");
    add(&flightInfoOSD, "heading", 0.2f, 0.3f, 0.4f);
    add(&flightInfoOSD, "A=B", 0.2f, 0.3f, 0.4f);
    add(&flightInfoOSD, colonAt60.c_str(), 0.2f, 0.3f, 0.4f);
    add(&flightInfoOSD, colonAt59.c_str());
    OSD_AddToSection(&flightInfoOSD, "Notes", "Warm: yes", 0, OSD_FLAG_HIGHLIGHT);
    xpsim::runFrame();

    struct Case {
        std::string text;
        const float* rgb;
    };
    const float own[3] = {0.2f, 0.3f, 0.4f};
    const Case drawnAs[] = {
        {"Altitude:", kWhite},
        {" 5000 ft", themeAccent},
        {"Speed:", kWhite},
        {" n/a", themeAccent},
        {"Heading", themeAccent},
        {"heading", own},
        {"A=B", own},
        {colonAt60, own},
        {std::string(59, 'y') + ":", kWhite},
        {" value", themeAccent},
        {"Notes", themeAccent},
        {"Warm:", kHighlight},
        {" yes", kHighlight},
    };
    for (const Case& c : drawnAs) {
        SCOPED_TRACE(c.text);
        const xpsim::DrawnText* t = drawn(c.text);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(sameColor(t->rgb, c.rgb)) << t->rgb[0] << " " << t->rgb[1] << " " << t->rgb[2];
    }
    // The value starts where the label ends; every line one row (14 + 4 pixels) lower.
    const xpsim::DrawnText* label = drawn("Altitude:");
    const xpsim::DrawnText* value = drawn(" 5000 ft");
    EXPECT_EQ(value->x, label->x + static_cast<int>(measure("Altitude:")));
    EXPECT_EQ(value->y, label->y);
    EXPECT_EQ(drawn("Speed:")->y, label->y - 18);
    int left = 0, top = 0, right = 0, bottom = 0;
    geometry(flightInfoOSD.window, &left, &top, &right, &bottom);
    EXPECT_EQ(label->x, left + 20);
    EXPECT_EQ(label->y, top - 30 - 14);
    // The header "Heading" (second line of its column) moves the pen 6 pixels more.
    EXPECT_EQ(drawn("Heading")->y, label->y - 2 * 18 - 6);
}

// Layout of one frame: rows per column from the UI height, the eighth column holding every
// line past it, the size growing to hold them; 300 lines added keep 256.
TEST_F(OverlayTest, ColumnsSizeAndTheLineLimit) {
    static OSD_Overlay panel;
    std::memset(static_cast<void*>(&panel), 0, sizeof panel);
    char text[32];
    for (int i = 0; i < 300; ++i) {
        std::snprintf(text, sizeof text, "line %d", i);
        add(&panel, text);
    }
    EXPECT_EQ(panel.lineCount, 256);
    static OSD_PanelLayout layout;
    // A 1080-pixel UI: floor(810) / 18 = 45 rows a column, six columns.
    ASSERT_TRUE(OSD_LayoutPanel(&panel, 100, 900, 2000, 1080, 0.0f, &layout));
    EXPECT_EQ(layout.lineCount, 256);
    EXPECT_EQ(layout.columns, 6);
    EXPECT_EQ(layout.layout[44].column, 0);
    EXPECT_EQ(layout.layout[45].column, 1);
    EXPECT_EQ(layout.layout[45].baseline, layout.layout[0].baseline);
    EXPECT_EQ(layout.height, 45 * 18 + 42);
    EXPECT_EQ(layout.width, 20 + 6 * 200 + 5 * 20);  // every column at its least width
    EXPECT_EQ(layout.layout[45].x, 100 + 20 + 200 + 20);

    // A 400-pixel UI: 300 / 18 = 16, so the least 20 rows; columns past the eighth go on
    // downward in it: lines 140..255 are all in the eighth column.
    ASSERT_TRUE(OSD_LayoutPanel(&panel, 100, 900, 2000, 400, 0.0f, &layout));
    EXPECT_EQ(layout.columns, 8);
    EXPECT_EQ(layout.layout[139].column, 6);
    EXPECT_EQ(layout.layout[140].column, 7);
    EXPECT_EQ(layout.layout[255].column, 7);
    EXPECT_EQ(layout.layout[141].baseline, layout.layout[140].baseline - 18);
    EXPECT_EQ(layout.height, 116 * 18 + 42);
    EXPECT_EQ(layout.layout[255].rightLimit, 2000 - 20) << "the eighth column reaches the window's edge";
    EXPECT_EQ(layout.layout[0].rightLimit, layout.layout[20].x - 10);

    // Nothing at all: no layout, and the window keeps its size.
    std::memset(static_cast<void*>(&panel), 0, sizeof panel);
    EXPECT_FALSE(OSD_LayoutPanel(&panel, 100, 900, 2000, 1080, 0.0f, &layout));
    OSD_Create(&flightInfoOSD, 380);
    xpsim::runFrame();
    int left = 0, top = 0, right = 0, bottom = 0;
    geometry(flightInfoOSD.window, &left, &top, &right, &bottom);
    EXPECT_EQ(right - left, 380);
    EXPECT_EQ(top - bottom, 100);
    add(&flightInfoOSD, "Vorlane v1.0.2-alpha");
    xpsim::runFrame();
    geometry(flightInfoOSD.window, &left, &top, &right, &bottom);
    EXPECT_EQ(right - left, 200 + 20 + 20 - 20) << "at least 200 wide, 20 at each side";
    EXPECT_EQ(top - bottom, 60);
}

// The panels on the screen: drawn at the text scale about their top-left corner, their
// columns stopping above the radio box, and the debug panel opening beside the flight panel
// (not over its title) until the user drags it somewhere.
TEST_F(OverlayTest, PanelsScaleTheirTextAndKeepClearOfTheRadioBoxAndOfEachOther) {
    int uiLeft = 0, uiTop = 0, uiRight = 0, uiBottom = 0;
    XPLMGetScreenBoundsGlobal(&uiLeft, &uiTop, &uiRight, &uiBottom);
    char text[32];
    const auto fill = [&text](OSD_Overlay* panel, int lines, const char* word = "line") {
        OSD_ClearLines(panel);
        for (int i = 0; i < lines; ++i) {
            std::snprintf(text, sizeof text, "%s %d", word, i);
            add(panel, text);
        }
    };
    struct Case {
        float scale;
        int rowPitch;  // pixels from one line to the next on the screen
    };
    const Case cases[] = {{1.0f, 18}, {1.5f, 27}, {2.0f, 36}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        OSD_Create(&flightInfoOSD, 380);
        flightInfoOSD.textScale = c.scale;
        fill(&flightInfoOSD, 60);
        xpsim::runFrame();
        xpsim::runFrame();
        int left = 0, top = 0, right = 0, bottom = 0;
        geometry(flightInfoOSD.window, &left, &top, &right, &bottom);
        EXPECT_GE(bottom, uiBottom + RadioBox_ReservedHeight()) << "the panel ends above the radio box";
        const xpsim::DrawnText* first = drawn("line 0");
        const xpsim::DrawnText* second = drawn("line 1");
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(first->y - second->y, c.rowPitch);
        EXPECT_NEAR(first->x, left + 20 * c.scale, 1.0);
        // Every line lies inside the window, so none is cut off by the screen or the box.
        for (int i = 0; i < 60; ++i) {
            std::snprintf(text, sizeof text, "line %d", i);
            const xpsim::DrawnText* t = drawn(text);
            ASSERT_NE(t, nullptr) << text;
            EXPECT_GE(t->y, bottom) << text;
            EXPECT_LE(t->x + t->width, right) << text;
        }
        OSD_Destroy(&flightInfoOSD);
    }

    OSD_Create(&flightInfoOSD, 380);
    OSD_Create(&debugInfoOSD, 800);
    fill(&flightInfoOSD, 10);
    fill(&debugInfoOSD, 10, "debug");
    xpsim::runFrame();
    xpsim::runFrame();
    int fl = 0, ft = 0, fr = 0, fb = 0, dl = 0, dt = 0, dr = 0, db = 0;
    geometry(flightInfoOSD.window, &fl, &ft, &fr, &fb);
    geometry(debugInfoOSD.window, &dl, &dt, &dr, &db);
    EXPECT_GT(dl, fr) << "the debug panel stands right of the flight panel";
    EXPECT_EQ(dt, ft);
    // Dragged over the flight panel by the user, it stays where it was put.
    const xpsim::DrawnText* line = drawn("debug 3");
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(xpsim::mouseDown(line->x + 2, line->y + 2));
    xpsim::mouseDrag(line->x + 2 - (dl - fl), line->y + 2 - 40);
    xpsim::mouseUp(line->x + 2 - (dl - fl), line->y + 2 - 40);
    xpsim::runFrame();
    geometry(debugInfoOSD.window, &dl, &dt, &dr, &db);
    EXPECT_EQ(dl, fl);
    EXPECT_EQ(dt, ft - 40);
}

// A panel wider than the screen would be keeps whole on it: its columns narrow, then its
// text is drawn smaller, never past the screen's edge nor down onto the radio box; one
// dragged against the right edge moves back left at its own scale.
TEST_F(OverlayTest, PanelsKeepWholeOnTheScreenAtAnyTextScale) {
    int uiLeft = 0, uiTop = 0, uiRight = 0, uiBottom = 0;
    XPLMGetScreenBoundsGlobal(&uiLeft, &uiTop, &uiRight, &uiBottom);
    struct Case {
        const char* what;
        float scale;
        int lines;
        int dragTo;       // window left the user drags it to; 0 leaves it where it opens
        int rowPitchMax;  // pixels from one line to the next, at most
        int rowPitchMin;
    };
    const Case cases[] = {
        {"120 long lines at 200 %", 2.0f, 120, 0, 35, 12},
        {"60 long lines at 150 %, which fit as they are", 1.5f, 60, 0, 27, 27},
        {"10 lines dragged to the right edge", 1.0f, 10, uiRight - 100, 18, 18},
    };
    char text[64];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OSD_Create(&flightInfoOSD, 380);
        flightInfoOSD.textScale = c.scale;
        OSD_ClearLines(&flightInfoOSD);
        for (int i = 0; i < c.lines; ++i) {
            std::snprintf(text, sizeof text, "aircraft position: 47.442211 -122.30%04d", i);
            add(&flightInfoOSD, text);
        }
        xpsim::runFrames(2);
        int left = 0, top = 0, right = 0, bottom = 0;
        if (c.dragTo) {
            geometry(flightInfoOSD.window, &left, &top, &right, &bottom);
            XPLMSetWindowGeometry(flightInfoOSD.window, c.dragTo, top, c.dragTo + (right - left), bottom);
            xpsim::runFrames(2);
        }
        geometry(flightInfoOSD.window, &left, &top, &right, &bottom);
        EXPECT_GE(left, uiLeft);
        EXPECT_LE(right, uiRight - 10) << "the panel ends on the screen";
        EXPECT_GE(bottom, uiBottom + RadioBox_ReservedHeight()) << "the panel ends above the radio box";
        // The row pitch: the least distance between two labels of one column.
        int pitch = 0;
        for (const xpsim::DrawnText& a : xpsim::drawnText())
            for (const xpsim::DrawnText& b : xpsim::drawnText())
                if (a.text == "aircraft position:" && b.text == a.text && a.x == b.x && a.y > b.y &&
                    (pitch == 0 || a.y - b.y < pitch))
                    pitch = a.y - b.y;
        EXPECT_LE(pitch, c.rowPitchMax);
        EXPECT_GE(pitch, c.rowPitchMin);
        // Every label and value lies inside the window.
        for (const xpsim::DrawnText& t : xpsim::drawnText())
            if (t.window == flightInfoOSD.window) {
                EXPECT_GE(t.x, left) << t.text;
                EXPECT_LE(t.x + t.width, right) << t.text;
                EXPECT_GE(t.y, bottom) << t.text;
            }
        OSD_Destroy(&flightInfoOSD);
    }
}

// A blinking line vanishes every other half second but keeps its row; a blinking value
// leaves its label.
TEST_F(OverlayTest, BlinkingLinesKeepTheirRows) {
    OSD_Create(&flightInfoOSD, 380);
    float white[3] = {1.0f, 1.0f, 1.0f};
    onScreenWarnings = true;
    OSD_AddLineFlashing(&flightInfoOSD, "blinking line", white, 0);
    OSD_AddLineFlashValue(&flightInfoOSD, "next hold short 16L: 0.2 NM", white, 0);
    add(&flightInfoOSD, "steady line");
    runToBlinkPhase(true);
    xpsim::runFrame();
    runToBlinkPhase(true);
    ASSERT_NE(drawn("blinking line"), nullptr);
    ASSERT_NE(drawn(" 0.2 NM"), nullptr);
    const int steadyY = drawn("steady line")->y;
    runToBlinkPhase(false);
    xpsim::runFrame();
    runToBlinkPhase(false);
    EXPECT_EQ(drawn("blinking line"), nullptr);
    EXPECT_EQ(drawn(" 0.2 NM"), nullptr);
    EXPECT_NE(drawn("next hold short 16L:"), nullptr);
    ASSERT_NE(drawn("steady line"), nullptr);
    EXPECT_EQ(drawn("steady line")->y, steadyY);

    // With on-screen warnings off a flashing line is not even added.
    onScreenWarnings = false;
    OSD_AddLineFlashing(&flightInfoOSD, "dropped", white, 0);
    EXPECT_EQ(flightInfoOSD.lineCount, 3);
}

// Sections: one per name and key, items appended (32 at most), flag 4 leaving one item; 32
// sections at most; names cut to 31 characters; drawn after all lines.
TEST_F(OverlayTest, SectionsMergeByNameAndKey) {
    static OSD_Overlay panel;
    std::memset(static_cast<void*>(&panel), 0, sizeof panel);
    OSD_AddToSection(&panel, "HUD", "one", 0, 0);
    OSD_AddToSection(&panel, "HUD", "two", 0, OSD_FLAG_HIGHLIGHT);
    OSD_AddToSection(&panel, "HUD", "other key", 1, 0);
    ASSERT_EQ(panel.sectionCount, 2);
    EXPECT_EQ(panel.sections[0].itemCount, 2);
    EXPECT_EQ(panel.sections[0].items[1].flags, OSD_FLAG_HIGHLIGHT);
    EXPECT_EQ(panel.sections[1].key, 1);
    OSD_AddToSection(&panel, "HUD", "only", 0, OSD_FLAG_REPLACE);
    ASSERT_EQ(panel.sections[0].itemCount, 1);
    EXPECT_STREQ(panel.sections[0].items[0].text, "only");
    for (int i = 0; i < 40; ++i) OSD_AddToSection(&panel, "Taxi", "item", 0, 0);
    EXPECT_EQ(panel.sections[2].itemCount, 32);
    char name[64];
    for (int i = 0; i < 40; ++i) {
        std::snprintf(name, sizeof name, "section number %02d with a very long name", i);
        OSD_AddToSection(&panel, name, "x", 0, 0);
    }
    EXPECT_EQ(panel.sectionCount, 32);
    EXPECT_EQ(std::strlen(panel.sections[3].name), 31u);

    add(&panel, "first line");
    static OSD_PanelLayout layout;
    ASSERT_TRUE(OSD_LayoutPanel(&panel, 0, 1000, 1000, 1080, 0.0f, &layout));
    EXPECT_STREQ(layout.lines[0].text, "first line");
    EXPECT_STREQ(layout.lines[1].text, "HUD");
    EXPECT_STREQ(layout.lines[2].text, "only");
    EXPECT_STREQ(layout.lines[3].text, "HUD") << "the same name with another key is a second section";
    EXPECT_EQ(panel.lineCount, 1) << "sections are merged only for the frame";
}

// A press and release on the debug panel's "▶" line opens the live-traffic window when the
// pointer moved at most sqrt(15) pixels; a drag moves the panel and opens nothing.
TEST_F(OverlayTest, TheMarkerLineOpensTheLiveTrafficWindowOnAClickNotADrag) {
    OSD_Create(&debugInfoOSD, 800);
    const auto refill = [] {
        OSD_ClearLines(&debugInfoOSD);
        add(&debugInfoOSD, "Azure TTS");
        add(&debugInfoOSD, "  \xE2\x96\xB6 Show flight details", themeAccent[0], themeAccent[1], themeAccent[2]);
    };
    refill();
    xpsim::runFrame();
    const xpsim::DrawnText* marker = drawn("  \xE2\x96\xB6 Show flight details");
    ASSERT_NE(marker, nullptr);
    const int x = marker->x + marker->width / 2, y = marker->y + 5;
    // Each opening is counted and the window closed again for the next case.
    int openings = 0;
    const auto opened = [&openings] {
        if (muiLiveTrafficWin.isOpen) ++openings;
        MUI_DestroyWindow(&muiLiveTrafficWin);
        return openings;
    };

    struct Move {
        int dx, dy;
        int opens;
    };
    const Move moves[] = {{0, 0, 1}, {3, 0, 1}, {2, 2, 1}, {4, 0, 0}, {3, 3, 0}};
    int expected = 0;
    for (const Move& m : moves) {
        SCOPED_TRACE(m.dx * 10 + m.dy);
        int left = 0, top = 0, right = 0, bottom = 0;
        geometry(debugInfoOSD.window, &left, &top, &right, &bottom);
        ASSERT_TRUE(xpsim::mouseDown(x, y));
        xpsim::mouseDrag(x + m.dx, y + m.dy);
        xpsim::mouseUp(x + m.dx, y + m.dy);
        expected += m.opens;
        EXPECT_EQ(opened(), expected);
        // Back where it was for the next case (a small drag moved the panel too).
        XPLMSetWindowGeometry(debugInfoOSD.window, left, top, right, bottom);
        xpsim::runFrame();
    }

    // A real drag: the panel follows the pointer, keeps its size, remembers where it was
    // left, and nothing opens.
    int left = 0, top = 0, right = 0, bottom = 0;
    geometry(debugInfoOSD.window, &left, &top, &right, &bottom);
    ASSERT_TRUE(xpsim::mouseDown(x, y));
    xpsim::mouseDrag(x + 100, y - 50);
    xpsim::mouseUp(x + 100, y - 50);
    EXPECT_EQ(opened(), expected);
    int l2 = 0, t2 = 0, r2 = 0, b2 = 0;
    geometry(debugInfoOSD.window, &l2, &t2, &r2, &b2);
    EXPECT_EQ(l2, left + 100);
    EXPECT_EQ(t2, top - 50);
    EXPECT_EQ(r2 - l2, right - left);
    EXPECT_EQ(debugInfoOSD.hasSavedPosition, 1);
    EXPECT_EQ(debugInfoOSD.savedLeft, l2);
    EXPECT_EQ(debugInfoOSD.savedTop, t2);

    // The same line on the flight panel is only text.
    OSD_Create(&flightInfoOSD, 380);
    add(&flightInfoOSD, "  \xE2\x96\xB6 Show flight details");
    OSD_Hide(&debugInfoOSD);
    xpsim::runFrame();
    ASSERT_TRUE(click("  \xE2\x96\xB6 Show flight details"));
    EXPECT_EQ(opened(), expected);
}

// The "AUTOFLY " rule: a short (at most 1.3 s) "AUTOFLY " flash replaces only a running
// short "AUTOFLY " flash; everything else replaces whatever runs.
TEST_F(OverlayTest, FlashMessagesFollowTheAutoFlyRule) {
    struct Case {
        const char* running;
        float runningSeconds;
        float age;  // seconds since the running message started
        const char* next;
        float nextSeconds;
        bool replaces;
    };
    const Case cases[] = {
        {"Taxi path regenerated", 5.0f, 1.0f, "AUTOFLY skip", 1.0f, false},
        {"AUTOFLY one", 1.0f, 0.5f, "AUTOFLY two", 1.0f, true},
        {"AUTOFLY long", 3.0f, 1.0f, "AUTOFLY two", 1.0f, false},
        {"AUTOFLY one", 1.3f, 0.5f, "AUTOFLY two", 1.3f, true},
        {"Taxi path regenerated", 5.0f, 1.0f, "AUTOFLY long", 2.0f, true},
        {"Taxi path regenerated", 5.0f, 1.0f, "Contact Seattle Center", 5.0f, true},
        {"Taxi path regenerated", 2.0f, 3.0f, "AUTOFLY skip", 1.0f, true},  // no longer running
        {"", 0.0f, 0.0f, "AUTOFLY skip", 1.0f, true},
        {"AUTOFLYING", 1.0f, 0.5f, "AUTOFLY two", 1.0f, false},  // not the prefix with its blank
    };
    onScreenWarnings = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.running) + " / " + c.next);
        std::memset(static_cast<void*>(&hudOSD), 0, sizeof hudOSD);
        if (c.running[0]) {
            OSD_HUD_Flash(&hudOSD, c.running, c.runningSeconds);
            hudOSD.startTime -= c.age;
        }
        OSD_HUD_Flash(&hudOSD, c.next, c.nextSeconds);
        EXPECT_STREQ(hudOSD.message, c.replaces ? c.next : c.running);
    }

    // With on-screen warnings off only the coloured form shows.
    std::memset(static_cast<void*>(&hudOSD), 0, sizeof hudOSD);
    onScreenWarnings = false;
    OSD_HUD_Flash(&hudOSD, "hidden", 5.0f);
    EXPECT_STREQ(hudOSD.message, "");
    OSD_HUD_FlashColor(&hudOSD, "shown", 5.0f, 1.0f, 0.2f, 0.2f, true, true, 12);
    EXPECT_STREQ(hudOSD.message, "shown");
    EXPECT_TRUE(hudOSD.customColor && hudOSD.blink && hudOSD.large);
    EXPECT_EQ(hudOSD.yOffset, 12);
    onScreenWarnings = true;
    OSD_HUD_Flash(&hudOSD, "plain", 5.0f);
    EXPECT_FALSE(hudOSD.customColor || hudOSD.blink || hudOSD.large);
    EXPECT_EQ(hudOSD.yOffset, 0);
}

// A 2-second flash counts down with dots after a blank: five for its first 0.4 s, then four, three, two and
// one, drawn in the accent colour; gone after its time.
TEST_F(OverlayTest, AFlashCountsDownWithDotsAndEnds) {
    OSD_HUD_Create(&hudOSD);
    onScreenWarnings = true;
    animationEnabled = false;
    xpsim::runFrame();
    OSD_HUD_Flash(&hudOSD, "Vorlane:Taxi path regenerated", 2.0f);
    const float start = hudOSD.startTime;
    std::vector<std::string> seen;
    while (XPLMGetElapsedTime() - start < 2.2f) {
        xpsim::runFrame();
        for (const xpsim::DrawnText& t : xpsim::drawnText())
            if (t.text.rfind("Vorlane:Taxi path regenerated", 0) == 0 && t.rgb[0] + t.rgb[1] + t.rgb[2] > 0.0f &&
                (seen.empty() || seen.back() != t.text)) {  // the text, not its black shadow
                seen.push_back(t.text);
                EXPECT_TRUE(sameColor(t.rgb, themeAccent));
            }
    }
    // The dots stand one blank apart from the message's last word.
    const std::vector<std::string> want = {"Vorlane:Taxi path regenerated .....", "Vorlane:Taxi path regenerated ....",
                                           "Vorlane:Taxi path regenerated ...", "Vorlane:Taxi path regenerated ..",
                                           "Vorlane:Taxi path regenerated ."};
    EXPECT_EQ(seen, want);
    EXPECT_STREQ(hudOSD.message, "");
    int left = 0, top = 0, right = 0, bottom = 0;
    geometry(hudOSD.window, &left, &top, &right, &bottom);
    EXPECT_EQ(right - left, 1920) << "the layer spans the UI monitor";
    EXPECT_EQ(top - bottom, 1080);
    // Clicks pass through the layer.
    EXPECT_FALSE(xpsim::click(960, 540));
}

// The bar's marker colour by deviation, and a bar 60 degrees off to the right: marker at
// the right end, "60R" in its colour, the distance and ground speed beside it.
TEST_F(OverlayTest, TheHeadingBarColoursAndValue) {
    struct Case {
        float deviation;
        int centered;
        float rgb[3];
    };
    const Case cases[] = {
        {0.0f, 1, {0.3f, 0.55f, 0.9f}},  {30.0f, 1, {0.3f, 0.55f, 0.9f}},    {4.9f, 0, {0.15f, 0.9f, 0.3f}},
        {5.0f, 0, {0.15f, 0.9f, 0.3f}},  {7.5f, 0, {0.575f, 0.85f, 0.175f}}, {10.0f, 0, {1.0f, 0.8f, 0.05f}},
        {15.0f, 0, {1.0f, 0.6f, 0.05f}}, {20.0f, 0, {1.0f, 0.4f, 0.05f}},    {45.0f, 0, {1.0f, 0.05f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviation);
        float rgb[3];
        OSD_HUD_MarkerColor(c.deviation, c.centered, rgb);
        EXPECT_TRUE(sameColor(rgb, c.rgb)) << rgb[0] << " " << rgb[1] << " " << rgb[2];
    }

    OSD_HUD_Create(&hudOSD);
    OSD_HUD_SetHeading(&hudOSD, 60.0f, 1, 0, 3.44f, 152.6f);
    xpsim::runFrame();
    const float red[3] = {1.0f, 0.05f, 0.0f};
    const xpsim::DrawnText* value = drawn("60R");
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(sameColor(value->rgb, red));
    ASSERT_NE(drawn("Vorlane:"), nullptr) << "the label for the bar's first 10 s";
    // The distance and the ground speed follow the value on the bar's row, where a panel's
    // title bar below the layer's top cannot cover them.
    const xpsim::DrawnText* distance = drawn("3.4 NM");
    const xpsim::DrawnText* speed = drawn("GS 152");
    ASSERT_NE(distance, nullptr);
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(distance->y, value->y);
    EXPECT_EQ(speed->y, value->y);
    EXPECT_GT(distance->x, value->x + value->width);
    EXPECT_GT(speed->x, distance->x + distance->width);
    EXPECT_EQ(value->x, 14 + 70 + 176);
    xpsim::runSeconds(10.5);
    EXPECT_EQ(drawn("Vorlane:"), nullptr);
    EXPECT_EQ(drawn("60R")->x, 14 + 176) << "the bar moves back left without its label";

    OSD_HUD_SetHeading(&hudOSD, 20.0f, 2, 0, 0.0f, 0.0f);
    xpsim::runFrame();
    EXPECT_NE(drawn("20L"), nullptr);
    EXPECT_EQ(drawn("0.0 NM"), nullptr);
    OSD_HUD_SetHeading(&hudOSD, 0.0f, 0, 1, 1.2f, 0.0f);
    xpsim::runFrame();
    EXPECT_NE(drawn("---"), nullptr);
    OSD_HUD_ClearHeading(&hudOSD);
    xpsim::runFrame();
    EXPECT_EQ(drawn("---"), nullptr);
}

}  // namespace file_OverlayTest
