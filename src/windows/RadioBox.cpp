/*
 * Draws the radio log in a scaled OpenGL frame and handles the clicks, drags and wheel turns of
 * the window that carries it. The two halves meet in stored rectangles: RadioLog_Draw places
 * lines, buttons and the triangle and keeps their global-pixel rectangles, and mouseDown tests a
 * click against what was last drawn. Button tags split into readback answers, handled here, and
 * requests, which go on to DialogControl_HandleTag. The scroll offset is changed by the wheel,
 * reset on collapse and clamped before the expanded log uses it.
 */
#include "windows/RadioBox.h"

#include "base/AutoFlyLink.h"
#include "base/DataRefs.h"
#include "base/DeveloperMode.h"
#include "base/FirstFrameState.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "flightplan/FlightPlanWindows.h"
#include "radio/ATCPipeline.h"
#include "radio/RadioBoxMetrics.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"
#include "ui/HudText.h"
#include "ui/Theme.h"
#include "windows/FrequencySelector.h"
#include "windows/HandoffFocus.h"
#include "windows/MainWindow.h"
#include "windows/RadioBoxActions.h"

#include "XPLMGraphics.h"
#include "XPLMProcessing.h"

#include "base/OpenGL.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

bool radioBoxExpanded = false;
float radioBoxScrollY = 0.0f;
float radioBoxDropY = 0.0f;
float freqBoxDropY = 0.0f;
float radioBoxPulseStart = -10.0f;
float freqBoxPulseStart = -10.0f;
// All zero until first drawn. inside() rejects a rectangle whose left equals its right, so a click
// before that hits nothing.
int gRadioBoxRectL = 0, gRadioBoxRectT = 0, gRadioBoxRectR = 0, gRadioBoxRectB = 0;
int gFreqBoxRectL = 0, gFreqBoxRectT = 0, gFreqBoxRectR = 0, gFreqBoxRectB = 0;
int radioBoxExpandBtnLeft = 0, radioBoxExpandBtnRight = 0, radioBoxExpandBtnTop = 0, radioBoxExpandBtnBottom = 0;

namespace {

constexpr const char* kTag = "RadioBox";
constexpr float kPi = 3.14159265358979323846f;
// Distance between baselines in box units. RadioLog_Draw and RadioBox_ClampScroll must use the
// same step, or the scroll limit no longer matches the drawn lines.
constexpr float kLineStep = 17.0f;
constexpr float kNewLineSeconds = 0.35f;
// Age an action entry must reach before its request buttons are drawn and can be pressed.
constexpr float kActionDelaySeconds = 1.5f;
// Tags from here up are requests, lower ones are readback answers. dropActionHits and mouseDown
// both rely on this split.
constexpr int kFirstActionTag = 400;

const float kGrey[4] = {0.6f, 0.6f, 0.6f, 1.0f};
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// A drag of the main window by its top edge.
bool dragging = false;
// The mouse position of the last drag event. Each event moves the window by the difference and
// then stores its own position.
int dragX = 0, dragY = 0;

float bandUnits() { return FrequencyBox_BandUnits(); }

// Measures n bytes of unscaled text, so the result is in box units and the text needs no
// terminator at n.
float textWidth(const char* text, size_t n) {
    return XPLMMeasureString(xplmFont_Proportional, text, static_cast<int>(n));
}

// A request button's label as a string and its width, kept per button slot of the action
// entry while the label and the font stay the same.
struct ButtonLabel {
    bool valid = false;
    int fontKey = 0;
    std::string text;
    float width = 0.0f;
};
// One slot for each button position; drawActionButtons caps its loop at 8 to stay inside this
// array.
ButtonLabel buttonLabels[8];

// The returned reference points into the slot and holds until the slot is filled again. strnlen
// bounds the read, so a label that fills its whole array without a terminator is handled.
const ButtonLabel& buttonLabelFor(int slot, const DialogueButton& b, int font) {
    ButtonLabel& l = buttonLabels[slot];
    const size_t len = strnlen(b.label, sizeof b.label);
    if (l.valid && l.fontKey == font && l.text.size() == len && std::memcmp(l.text.data(), b.label, len) == 0) return l;
    l.valid = true;
    l.fontKey = font;
    l.text.assign(b.label, len);
    l.width = textWidth(l.text.c_str(), len);
    return l;
}

// Scales the accent colour and caps each channel, because k can exceed 1 during a beat: a channel
// of 0.8 with k = 1.5 would be 1.2 and becomes 1.0.
void accentTimes(float k, float alpha, float out[4]) {
    for (int i = 0; i < 3; ++i) out[i] = std::min(1.0f, themeAccent[i] * k);
    out[3] = alpha;
}

// Turns texturing, lighting and depth testing off and alpha blending on, so shapes take the plain
// glColor4f colour and their alpha has an effect.
void shapeState() { XPLMSetGraphicsState(0, 0, 0, 0, 1, 0, 0); }

void underline(float l, float r, float y, const float* rgba) {
    shapeState();
    glColor4f(rgba[0], rgba[1], rgba[2], rgba[3]);
    glBegin(GL_LINES);
    glVertex2f(l, y);
    glVertex2f(r, y);
    glEnd();
}

// Sets no graphics state of its own; the caller must have called shapeState first, as
// drawTypingDots does once for its three squares.
void square(float cx, float cy, float half, const float* rgb, float alpha) {
    glColor4f(rgb[0], rgb[1], rgb[2], alpha);
    glBegin(GL_QUADS);
    glVertex2f(cx - half, cy - half);
    glVertex2f(cx + half, cy - half);
    glVertex2f(cx + half, cy + half);
    glVertex2f(cx - half, cy + half);
    glEnd();
}

// Box units (drawn scaled about the window's top-left corner, shifted by the slide) to
// global pixels.
struct BoxFrame {
    float left, top, scale;
    // Must repeat the glTranslatef and glScalef of RadioLog_Draw, or clicks miss what is seen.
    // With left = 100 and scale = 1.5, u = 10 gives pixel 115.
    int x(float u) const { return static_cast<int>(std::lround(left + u * scale)); }
    // y runs upwards, so v is negative below the window's top: top = 800, scale = 2 and v = -21
    // give 758.
    int y(float v) const { return static_cast<int>(std::lround(top + v * scale)); }
};

// Stores the clickable area, from 2 units below the baseline to 15 above it. Callers pass the
// resting baseline without the lift, so the target stays still while the label hops. Once the
// array is full, further buttons get no rectangle.
void addHit(const BoxFrame& frame, float x, float baseline, float width, int tag) {
    if (radioBoxButtonCount >= kRadioBoxMaxButtons) return;
    radioBoxButtons[radioBoxButtonCount++] = {frame.x(x), frame.y(baseline + 15.0f), frame.x(x + width),
                                              frame.y(baseline - 2.0f), tag};
}

// Compacts the list in place, keeping the readback buttons in their order. kept never runs ahead
// of i, so no entry is overwritten before it is read.
void dropActionHits() {
    int kept = 0;
    for (int i = 0; i < radioBoxButtonCount; ++i)
        if (radioBoxButtons[i].tag < kFirstActionTag) radioBoxButtons[kept++] = radioBoxButtons[i];
    radioBoxButtonCount = kept;
}

// The line's text as it fits `room` and its widths: made again only when the text, its
// label, the room (the box's width, the text scale, answer buttons) or the font changed.
const DialogueLineLayout& layoutOf(const DialogueEntry& e, float room, int font) {
    DialogueLineLayout& l = e.layout;
    // The text itself is compared, so an entry whose text is edited in place is laid out again.
    if (l.valid && l.room == room && l.fontKey == font && l.prefLen == e.prefLen && l.text == e.text) return l;
    l.valid = true;
    l.text = e.text;
    l.prefLen = e.prefLen;
    l.room = room;
    l.fontKey = font;
    l.shown = HudText_FitWidth(e.text, room);
    // The coloured head cannot be longer than the shortened text: a prefLen of 20 with only 12
    // characters left gives 12. A negative prefLen counts as 0, and 255 is the upper limit.
    const size_t pref = std::min<size_t>({static_cast<size_t>(std::max(e.prefLen, 0)), 255, l.shown.size()});
    l.head.assign(l.shown, 0, pref);
    l.headWidth = pref > 0 ? textWidth(l.head.c_str(), pref) : 0.0f;
    l.restWidth = pref < l.shown.size() ? textWidth(l.shown.c_str() + pref, l.shown.size() - pref) : 0.0f;
    return l;
}

// One line: the time stamp and speaker in the entry's colour, the rest in white. A line
// wider than `room` (wrapped earlier at another text scale or on another monitor) is
// shortened with "..", so nothing is drawn past the box. Returns the x where the text ends.
float drawLineText(const DialogueEntry& e, float x, float baseline, float room, int font) {
    const DialogueLineLayout& l = layoutOf(e, room, font);
    const size_t pref = l.head.size();
    if (pref > 0) {
        const float colour[4] = {e.r, e.g, e.b, 1.0f};
        DrawStringHUD(colour, static_cast<int>(x), static_cast<int>(baseline), l.head.c_str(), 1.0f);
        x += l.headWidth;
    }
    if (pref < l.shown.size()) {
        DrawStringHUD(kWhite, static_cast<int>(x), static_cast<int>(baseline), l.shown.c_str() + pref, 1.0f);
        x += l.restWidth;
    }
    return x;
}

// Readback, Say again and, in developer mode, Skip fix after the line's text. They hop
// in turn every 10 s.
void drawReadbackButtons(const DialogueEntry& e, const BoxFrame& frame, float x, float baseline, float now,
                         bool focused, const RadioBoxLabelWidths& widths) {
    // Empties the whole hit list, request buttons included; drawActionButtons adds its own again
    // when its entry comes later in the loop.
    radioBoxButtonCount = 0;
    const int count = RadioBox_AnswerCount(developerDEBUG && e.hasSkipFixButton);
    // An index left over from a longer row of buttons falls back to the first one.
    if (radioBoxDefaultIndex < 0 || radioBoxDefaultIndex >= count) radioBoxDefaultIndex = 0;
    x += kRadioBoxAnswerAfterText;
    for (int i = 0; i < count; ++i) {
        // Each button starts 0.1 s after the one before it and hops for 0.4 s along half a sine
        // wave. At now = 20.3, button 1 has d = 0.2, the middle of its hop, and is raised by the
        // full 4 units.
        const float d = std::fmod(now, 10.0f) - 0.1f * static_cast<float>(i);
        const float lift = d >= 0.0f && d < 0.4f ? 4.0f * std::sin(kPi * d / 0.4f) : 0.0f;
        const bool isDefault = i == radioBoxDefaultIndex;
        float colour[4];
        accentTimes(isDefault ? (focused ? 1.0f : 0.75f) : 0.6f, 1.0f, colour);
        const float width = widths.answers[i];
        DrawStringHUD(colour, static_cast<int>(x), static_cast<int>(baseline + lift), kRadioBoxAnswers[i].text, 1.0f);
        if (isDefault && focused) underline(x, x + width, baseline + lift - 2.0f, colour);
        addHit(frame, x, baseline, width, kRadioBoxAnswers[i].tag);
        x += width + kRadioBoxAnswerSpacing;
    }
}

// The default request button's attention cycle of 15 s: hops, a double beat and a shine.
struct Attention {
    float lift = 0.0f;
    float brightness = 1.0f;
    bool shine = false;
    float shineAt = 0.0f;  // 0..1 across the label
};

// Places now in the 15 s cycle and sums up what the button does at that moment. The effects have
// their own time windows: hops at the start, the shine from 0.5 to 2.5 s and the beats from 10 to
// 11 s. Hops and shine can overlap, since they set different fields.
Attention attentionOf(float now, int index, int count) {
    Attention at;
    const float c = std::fmod(now, 15.0f);
    // Writes the lift only inside its own 0.4 s window, so a second hop placed right behind the
    // first does not wipe it out.
    auto hop = [&](float start) {
        const float d = c - start;
        if (d >= 0.0f && d < 0.4f) at.lift = 4.0f * std::sin(kPi * d / 0.4f);
    };
    if (c < 8.0f) {
        // A lone button hops twice in a row. Among several, the delay follows the position: index
        // 2 hops from 0.2 s to 0.6 s.
        if (count == 1) {
            hop(0.0f);
            hop(0.4f);
        } else {
            hop(0.1f * static_cast<float>(index));
        }
    }
    if (c >= 10.0f && c < 11.0f) {
        // Two beats, one in each half second: up, down, a smaller rise, down.
        const float d = std::fmod(c - 10.0f, 0.5f);
        float p = 0.0f;
        if (d < 0.1f)
            p = d / 0.1f;
        else if (d < 0.15f)
            p = 1.0f - (d - 0.1f) / 0.05f;
        else if (d < 0.25f)
            p = 0.6f * (d - 0.15f) / 0.1f;
        else if (d < 0.35f)
            p = 0.6f * (1.0f - (d - 0.25f) / 0.1f);
        // p runs from 0 to 1 and drives both effects. At c = 10.05, d is 0.05 and p is 0.5, which
        // gives a brightness of 1.25 and a lift of 1.5.
        at.brightness = 1.0f + 0.5f * p;
        at.lift = 3.0f * p;
    }
    if (c >= 0.5f && c < 2.5f) {
        at.shine = true;
        // Maps the two seconds onto the label's width: c = 1.5 gives 0.5, the middle.
        at.shineAt = (c - 0.5f) / 2.0f;
    }
    return at;
}

// Two quads meet at cx, where the alpha is 0.35, and fade to 0 six units to either side, as OpenGL
// blends colours between vertices. The glColor4f calls must therefore stay in step with the vertex
// order. At either end of its run the band reaches 6 units past the label.
void drawShine(float x, float baseline, float width, float at) {
    const float cx = x + width * at;
    shapeState();
    glBegin(GL_QUADS);
    glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
    glVertex2f(cx - 6.0f, baseline - 2.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 0.35f);
    glVertex2f(cx, baseline - 2.0f);
    glVertex2f(cx, baseline + 13.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
    glVertex2f(cx - 6.0f, baseline + 13.0f);
    glEnd();
    glBegin(GL_QUADS);
    glColor4f(1.0f, 1.0f, 1.0f, 0.35f);
    glVertex2f(cx, baseline - 2.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
    glVertex2f(cx + 6.0f, baseline - 2.0f);
    glVertex2f(cx + 6.0f, baseline + 13.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 0.35f);
    glVertex2f(cx, baseline + 13.0f);
    glEnd();
}

// The request buttons of the action entry, left to right from the line's start,
// separated by "/ ".
void drawActionButtons(const DialogueEntry& e, const BoxFrame& frame, float x, float baseline, float now, bool focused,
                       int font) {
    // Removes only this entry's kind of rectangle, so readback buttons added earlier in the same
    // pass stay clickable.
    dropActionHits();
    if (radioBoxDefaultIndex >= e.buttonCount) radioBoxDefaultIndex = 0;
    const float age = now - e.timeAdded;
    // Up to an age of 2.6 s the alpha swings between 0.5 and 1.0, then stays at 1. As the buttons
    // first appear at 1.5 s, about 1.1 s of the swing is seen.
    const float alpha = age < 2.6f ? 0.75f + 0.25f * std::sin(12.0f * (age - 0.6f)) : 1.0f;
    const RadioBoxLabelWidths& widths = RadioBox_LabelWidths(font);
    const float separatorWidth = widths.separator;
    const float spaceWidth = widths.space;
    const int count = std::min(e.buttonCount, 8);
    for (int i = 0; i < count; ++i) {
        const DialogueButton& b = e.buttons[i];
        if (i > 0) {
            DrawStringHUD(kGrey, static_cast<int>(x), static_cast<int>(baseline), "/ ", alpha);
            x += separatorWidth;
        }
        const ButtonLabel& cached = buttonLabelFor(i, b, font);
        const std::string& label = cached.text;
        const float width = cached.width;
        float colour[4];
        float lift = 0.0f;
        if (i == radioBoxDefaultIndex) {
            const Attention at = attentionOf(now, i, count);
            // Losing focus dims the button to 0.75, but the beat still multiplies that value, so
            // it shows without focus too.
            accentTimes((focused ? 1.0f : 0.75f) * at.brightness, alpha, colour);
            lift = at.lift;
            DrawStringHUD(colour, static_cast<int>(x), static_cast<int>(baseline + lift), label.c_str(), alpha);
            if (focused) underline(x, x + width, baseline + lift - 2.0f, colour);
            // Drawn after the label so that the band passes over the letters.
            if (at.shine) drawShine(x, baseline + lift, width, at.shineAt);
        } else {
            accentTimes(0.85f, alpha, colour);
            DrawStringHUD(colour, static_cast<int>(x), static_cast<int>(baseline), label.c_str(), alpha);
        }
        addHit(frame, x, baseline, width, b.tag);
        x += width + spaceWidth;
    }
}

// The figure that says the controller is about to answer: eight looping styles.
void drawTypingDots(float x, float baseline, float now) {
    static const float kPeriods[8] = {0.7f, 0.9f, 1.0f, 1.2f, 1.4f, 1.6f, 1.9f, 2.2f};
    // The double remainder keeps a negative index in range: -1 becomes 7.
    const int style = ((selectedAnimIndex % 8) + 8) % 8;
    const float phase = std::fmod(now, kPeriods[style]) / kPeriods[style];  // 0..1
    shapeState();
    const float cy = baseline + 4.0f;
    for (int i = 0; i < 3; ++i) {
        const float cx = x + 3.0f + 7.0f * static_cast<float>(i);
        // Each dot lags the one before it by a fifth of the cycle; styles that use wave get their
        // running effect from this.
        const float local = phase - 0.2f * static_cast<float>(i);
        const float wave = std::sin(2.0f * kPi * local);
        float lift = 0.0f, half = 1.5f, alpha = 1.0f;
        switch (style) {
            case 0:  // bouncing
                lift = std::max(0.0f, wave) * 4.0f;
                break;
            case 1:  // fading in turn
                alpha = 0.35f + 0.65f * (0.5f + 0.5f * wave);
                break;
            case 2:  // growing in turn
                half = 1.0f + 1.2f * (0.5f + 0.5f * wave);
                break;
            case 3:  // a travelling wave
                lift = 2.5f * wave;
                break;
            case 4:  // appearing one after another
                // At phase 0.5 the product is 1.5, so dots 0 and 1 are lit and dot 2 is still
                // faint.
                alpha = phase * 3.0f > static_cast<float>(i) ? 1.0f : 0.15f;
                break;
            case 5:  // one lit dot running along
                // Truncation picks exactly one dot, as phase stays below 1 while now is not
                // negative: phase 0.5 gives 1, the middle dot.
                alpha = static_cast<int>(phase * 3.0f) == i ? 1.0f : 0.3f;
                break;
            case 6:  // all three breathing together
                alpha = 0.4f + 0.6f * (0.5f + 0.5f * std::sin(2.0f * kPi * phase));
                break;
            default:  // a bar filling up
                half = 1.5f;
                lift = 0.0f;
                alpha = phase * 3.0f - static_cast<float>(i) > 0.0f ? 1.0f : 0.2f;
                break;
        }
        square(cx, cy + lift, half, themeAccent, alpha);
    }
    if (developerDEBUG) {
        char index[16];
        std::snprintf(index, sizeof index, "(%d)", selectedAnimIndex);
        const float colour[4] = {themeAccent[0], themeAccent[1], themeAccent[2], 1.0f};
        DrawStringHUD(colour, static_cast<int>(x + 24.0f), static_cast<int>(baseline), index, 1.0f);
    }
}

// The expand triangle at the top right, below the frequency band.
void drawExpandTriangle(const BoxFrame& frame, float progress, float dropUnits) {
    const float widthUnits = static_cast<float>(uiRight - uiLeft) / frame.scale;
    // The gap to the right edge is 10 pixels at every scale, while the triangle itself grows with
    // the text. A box 600 pixels wide at scale 2 is 300 units, so r = 295 and l = 275.
    const float r = widthUnits - 10.0f / frame.scale;
    const float l = r - 20.0f;
    const float t = -4.0f - bandUnits() - dropUnits;
    const float b = t - 20.0f;
    shapeState();
    glColor4f(themeAccent[0], themeAccent[1], themeAccent[2], 0.8f * std::clamp(progress, 0.0f, 1.0f));
    glBegin(GL_TRIANGLES);
    if (radioBoxExpanded) {  // pointing down
        glVertex2f(l, t);
        glVertex2f(r, t);
        glVertex2f((l + r) / 2.0f, b);
    } else {
        glVertex2f(l, b);
        glVertex2f(r, b);
        glVertex2f((l + r) / 2.0f, t);
    }
    glEnd();
    // The corners pass through the frame, so the clickable area follows the slide's sideways shift
    // as well.
    radioBoxExpandBtnLeft = frame.x(l);
    radioBoxExpandBtnRight = frame.x(r);
    radioBoxExpandBtnTop = frame.y(t);
    radioBoxExpandBtnBottom = frame.y(b);
}

// Edges count as inside. Equal left and right mean that the rectangle is not shown.
bool inside(int x, int y, int l, int t, int r, int b) { return l != r && x >= l && x <= r && y >= b && y <= t; }

// The pilot's answer through a readback button (tags below 400).
void pressReadbackButton(int tag) {
    // Runs before the tag is looked at, so the buttons are cleared for a tag without a case below
    // too.
    RadioLog_ClearReadbackButtons(false);
    switch (tag) {
        case 300:
            pipeline.onUserConfirm();
            break;
        case 301:
            pipeline.onSayAgain();
            break;
        case 303:
            RadioBox_SkipFix();
            break;
        default:
            break;
    }
}

// A frequency-selector button: 820 closes the selector, the others tune COM1.
void pressFrequencyButton(int index) {
    const int type = freqBoxButtons[index].type;
    const float now = XPLMGetElapsedTime();
    if (type == kFreqClose) {
        FinestraFrequenzeAperta = 0;
        gHandoffFocus = 0;
        radioBoxPulseStart = now;
        return;
    }
    // The comparison relies on the tunable types being numbered without gaps from kFreqTower to
    // kFreqCenter; anything else is ignored.
    if (type < kFreqTower || type > kFreqCenter) return;
    freqBoxDefaultIndex = index;
    const double khz = FrequencyBox_FrequencyOf(type);
    // A frequency of 0 writes nothing to the radio, although the button has already become the
    // default.
    if (khz != 0.0) DataRefs_WriteInt(actualFrequencyRef, static_cast<int>(khz));
}

// The focus follows the click: the frequency band, the radio box or an open dialog.
void focusByPosition(int x, int y, bool inFreq, bool inRadio) {
    const float now = XPLMGetElapsedTime();
    // The pulse starts only when the focus arrives here; further clicks in the same place do not
    // restart it.
    if (inFreq) {
        if (gHandoffFocus != 1) freqBoxPulseStart = now;
        gHandoffFocus = 1;
    } else if (inRadio) {
        if (gHandoffFocus != 2) radioBoxPulseStart = now;
        gHandoffFocus = 2;
    } else {
        // The click's position is not compared with the dialogs: any click outside both boxes
        // gives the focus to the first open one in this order. With none open the focus stays as
        // it was.
        MUI_Window* const order[] = {&muiDepRunwayWin, &muiArrRunwayWin, &muiChooseRunwayWin, &muiFileFlightPlanWin};
        for (MUI_Window* w : order) {
            if (!w->isOpen) continue;
            if (gHandoffFocus != 3) w->pulseStart = now;
            gHandoffFocus = 3;
            break;
        }
    }
    if (developerDEBUG)
        LogDebug(kTag, "click at (%d,%d) freq=[%d..%d,%d..%d] radio=[%d..%d,%d..%d] hitF=%d hitR=%d \u2192 focus=%d", x,
                 y, gFreqBoxRectL, gFreqBoxRectR, gFreqBoxRectB, gFreqBoxRectT, gRadioBoxRectL, gRadioBoxRectR,
                 gRadioBoxRectB, gRadioBoxRectT, inFreq ? 1 : 0, inRadio ? 1 : 0, gHandoffFocus);
}

// Returns 1 when the click is used up and 0 when it is not. The tests run from the most specific
// target to the drag strip, so a button lying in that strip wins over a drag. The focus is settled
// first and changes even if nothing below takes the click.
int mouseDown(int x, int y) {
    const bool inFreq = inside(x, y, gFreqBoxRectL, gFreqBoxRectT, gFreqBoxRectR, gFreqBoxRectB);
    const bool inRadio = inside(x, y, gRadioBoxRectL, gRadioBoxRectT, gRadioBoxRectR, gRadioBoxRectB);
    focusByPosition(x, y, inFreq, inRadio);

    // The triangle's stored rectangle outlives the slide-out, so the progress must confirm that
    // the log is showing.
    if (radioLogAnimProgress > 0.01f &&
        inside(x, y, radioBoxExpandBtnLeft, radioBoxExpandBtnTop, radioBoxExpandBtnRight, radioBoxExpandBtnBottom)) {
        radioBoxExpanded = !radioBoxExpanded;
        if (!radioBoxExpanded) radioBoxScrollY = 0.0f;
        return 1;
    }

    bool pressed = false;
    // Scrolled lines can lie partly beyond the window's edge with their rectangles still stored. A
    // click out there must not press them.
    const bool withinWindow = !radioBoxExpanded || (y >= uiBottom && y <= uiTop);
    for (int i = 0; i < radioBoxButtonCount && withinWindow; ++i) {
        const RadioBoxButton& b = radioBoxButtons[i];
        if (!inside(x, y, b.left, b.top, b.right, b.bottom)) continue;
        // Copied out, so that nothing after the handler depends on the list entry b refers to.
        const int tag = b.tag;
        if (developerDEBUG) LogDebug(kTag, "RadioBox button clicked: tag=%d", tag);
        if (tag < kFirstActionTag)
            pressReadbackButton(tag);
        else
            DialogControl_HandleTag(tag);
        pressed = true;
        break;
    }
    // With the selector open, a press on a log button is still offered to the selector's buttons
    // below before it is used up.
    if (pressed && !FinestraFrequenzeAperta) return 1;

    if (FinestraFrequenzeAperta) {
        for (int i = 0; i < freqBoxButtonCount; ++i) {
            const FreqBoxButton& b = freqBoxButtons[i];
            if (!inside(x, y, b.left, b.top, b.right, b.bottom)) continue;
            pressFrequencyButton(i);
            return 1;
        }
        if (pressed) return 1;
    }

    const int width = uiRight - uiLeft;
    const int rx = x - uiLeft, ry = y - uiBottom;
    // With the log slid away and the anchor showing, a square near the bottom right corner brings
    // the log back. For a width of 600 it spans rx 541 to 579. The auto-hide counter and the
    // animation start from the same moment.
    if (radioLogAnimProgress < 0.01f && radioLogShowAnchor && rx >= width - 59 && rx <= width - 21 && ry >= 16 &&
        ry <= 54) {
        radioLogAutoHideCounter = XPLMGetElapsedTime();
        radioLogAnimDir = 1;
        radioLogAnimStart = radioLogAutoHideCounter;
        return 1;
    }

    if (x >= uiLeft && x <= uiRight && y <= uiTop && y >= uiTop - 15) {
        dragging = true;
        dragX = x;
        dragY = y;
        return 1;
    }
    return 0;
}

}  // namespace

// Works out how far the lines must rise for the newest to clear the bottom edge. With s = 1, a
// window 200 high, no band and 20 entries, c is 4, newest is -17 - 19 * 17 = -340 and the limit is
// -200 + 4 + 2 + 340 = 146. Collapsed or empty, the limit is 0 and the clamp resets the scroll.
float RadioBox_ClampScroll() {
    float maxScroll = 0.0f;
    if (radioBoxExpanded && !outputDialogues.empty()) {
        const float s = RadioBox_Scale();
        const float c = s < 0.25f ? 16.0f : static_cast<float>(static_cast<int>(4.0f / s));
        const float top = 0.0f;
        const float bottom = -static_cast<float>(uiTop - uiBottom) / s;
        // The newest entry's baseline without scrolling. It has to follow the same layout as
        // firstBaseline in RadioLog_Draw.
        const float newest = top - c - 13.0f - bandUnits() - static_cast<float>(outputDialogues.size() - 1) * kLineStep;
        maxScroll = std::max(0.0f, bottom + c + 2.0f - newest);
    }
    radioBoxScrollY = std::clamp(radioBoxScrollY, 0.0f, maxScroll);
    return maxScroll;
}

void ShowDialogMessages() {
    if (!outputDialogues.empty()) RadioLog_Draw();
}

void RadioLog_Draw() {
    const float now = XPLMGetElapsedTime();
    const float s = RadioBox_Scale();
    const float progress = radioLogAnimProgress;
    float shift = 0.0f;
    // Only the slide-out moves sideways. Squaring k makes it start gently: at progress 0.5 and a
    // width of 600 the box is 0.25 * 600 * 0.6 = 90 pixels to the left.
    if (animationEnabled && radioLogAnimDir == -1) {
        const float k = 1.0f - std::clamp(progress, 0.0f, 1.0f);
        shift = -k * k * static_cast<float>(uiRight - uiLeft) * 0.6f;
    }
    const BoxFrame frame{static_cast<float>(uiLeft) + shift, static_cast<float>(uiTop), s};
    const bool focused = ResolveHandoffFocus() == 2;

    glPushMatrix();
    glTranslatef(frame.left, frame.top, 0.0f);
    glScalef(s, s, 1.0f);

    const size_t total = outputDialogues.size();
    size_t first = 0;
    float raise = 0.0f;
    if (radioBoxExpanded) {
        RadioBox_ClampScroll();
        raise = radioBoxScrollY;
    } else {
        radioBoxScrollY = 0.0f;
        // Collapsed, only the newest 1 to 8 lines are shown: 12 entries with a limit of 3 start at
        // index 9.
        const size_t shown = static_cast<size_t>(std::clamp(radioLogMaxLines, 1, 8));
        first = total > shown ? total - shown : 0;
    }
    // The drop is kept in pixels and converted here. The large value used while hidden pushes the
    // lines off the box, where the loop below also removes their buttons.
    const float dropUnits = radioBoxDropY / s;
    const float x0 = static_cast<float>(static_cast<int>(5.0f / s));
    const float firstBaseline =
        -(static_cast<float>(static_cast<int>(4.0f / s) + 13) + bandUnits()) - dropUnits + raise;
    const float bottom = -static_cast<float>(uiTop - uiBottom) / s;
    const float lineRoom = RadioBox_TextRoomFor(static_cast<float>(uiRight - uiLeft), s);
    const int font = RadioBox_FontKey();
    const RadioBoxLabelWidths& widths = RadioBox_LabelWidths(font);

    bool anyDrawn = false;
    float lastEnd = 0.0f, lastBaseline = 0.0f;
    for (size_t i = first; i < total; ++i) {
        const DialogueEntry& e = outputDialogues[i];
        float baseline = firstBaseline - static_cast<float>(i - first) * kLineStep;
        // Lines up to two steps below the bottom edge are still processed.
        if (baseline > 0.0f || baseline < bottom - 34.0f) {
            // Off the box: its buttons cannot be pressed either.
            if (e.hasReadbackButtons) radioBoxButtonCount = 0;
            if (e.isActionEntry) dropActionHits();
            continue;
        }
        const float age = now - e.timeAdded;
        if (animationEnabled && age >= 0.0f && age < kNewLineSeconds) {
            const float b = age / kNewLineSeconds;
            // A new line starts one step low, overshoots and settles. Halfway through its 0.35 s
            // the term is 0.25 * -0.707 * 17, about -3, so it sits 3 units too high.
            baseline -= (1.0f - b) * (1.0f - b) * std::cos(1.5f * kPi * b) * kLineStep;
        }
        const bool answers = e.hasReadbackButtons && now >= frequencyBusyUntil;
        // Room for the answers is taken off before the text is fitted, so the buttons that follow
        // it still have space in the box.
        const float room =
            lineRoom -
            (answers ? RadioBox_AnswerWidth(RadioBox_AnswerCount(developerDEBUG && e.hasSkipFixButton), widths.answers)
                     : 0.0f);
        const float end = e.text.empty() ? x0 : drawLineText(e, x0, baseline, room, font);
        if (!e.text.empty()) {
            anyDrawn = true;
            lastEnd = end;
            lastBaseline = baseline;
        }
        if (answers) drawReadbackButtons(e, frame, end, baseline, now, focused, widths);
        if (e.isActionEntry && e.buttonCount >= 1 && now >= frequencyBusyUntil && age >= kActionDelaySeconds)
            drawActionButtons(e, frame, x0, baseline, now, focused, font);
    }

    // The dots hang after the last line drawn, so they need one. They wait for the pilot's speech
    // to end and stop 2 s after the frequency becomes free.
    const bool dotsDue = atcIsResponding && anyDrawn && now >= pilotSpeechEndTime && now < frequencyBusyUntil + 2.0f;
    if (dotsDue) drawTypingDots(lastEnd + 8.0f, lastBaseline, now);
    if (developerDEBUG && atcIsResponding)
        LogDebugThrottled("RadioBox.typingDots", kTag, "typing dots %s: lines=%d now=%.1f pilotEnd=%.1f busyUntil=%.1f",
                          dotsDue ? "shown" : "held", anyDrawn ? 1 : 0, now, pilotSpeechEndTime, frequencyBusyUntil);

    drawExpandTriangle(frame, progress, dropUnits);
    glPopMatrix();
}

int MyHandleMouseClickCallback(XPLMWindowID window, int x, int y, XPLMMouseStatus status, void*) {
    switch (status) {
        case xplm_MouseDown:
            return mouseDown(x, y);
        case xplm_MouseDrag:
            // Only a drag begun in the top strip moves the window; other drags are not used up.
            if (!dragging) return 0;
            if (window && !XPLMWindowIsInVR(window)) {  // in VR the simulator moves the window
                int l = 0, t = 0, r = 0, b = 0;
                XPLMGetWindowGeometry(window, &l, &t, &r, &b);
                // All four edges move by the same amount, which keeps the window's size.
                XPLMSetWindowGeometry(window, l + x - dragX, t + y - dragY, r + x - dragX, b + y - dragY);
            }
            dragX = x;
            dragY = y;
            return 1;
        case xplm_MouseUp:
            if (!dragging) return 0;
            dragging = false;
            return 1;
        default:
            return 0;
    }
}

int MainWindowWheelCallback(XPLMWindowID, int, int, int, int clicks, void*) {
    if (!radioBoxExpanded) return 0;
    // One wheel click moves the log by 30 units, nearly two lines. Positive clicks go back towards
    // the oldest entry, and the clamp stops at both ends.
    radioBoxScrollY -= 30.0f * static_cast<float>(clicks);
    RadioBox_ClampScroll();
    return 1;
}

void RadioBox_SkipFix() {
    if (AutoFly_UserSkipAheadOrFix(&pilotObj)) return;
    pilotObj.switchToNextPointFromUser = true;
    pilotObj.switchToNextPoint = 1;
    pilotObj.isRadioBusy = 0;
}
