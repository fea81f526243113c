#include "windows/MainWindow.h"

#include "base/Log.h"
#include "base/Settings.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"
#include "ui/Monitors.h"
#include "ui/Theme.h"
#include "windows/FrequencySelector.h"
#include "windows/RadioBox.h"

#include "XPLMGraphics.h"
#include "XPLMProcessing.h"

#include "base/OpenGL.h"

#include <algorithm>
#include <cmath>

int uiLeft = 0, uiTop = 0, uiRight = 0, uiBottom = 0;

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr int kMinHeight = 38;
constexpr float kFreqSlideSeconds = 0.35f;
constexpr float kPulseSeconds = 1.3f;

float scaleSetting() { return static_cast<float>(osdTextScalePercent) / 100.0f; }

// Back-eased rise from 0 to 1 that overshoots above 1 before it settles.
float easeOutBack(float t) {
    const float u = t - 1.0f;
    return 1.0f + 2.70158f * u * u * u + 1.70158f * u * u;
}

// Whether the radio log is to be shown this frame. Announces the first automatic hide
// (once, stored in the settings) when it is two seconds away.
bool logWanted(float now) {
    if (!radioLogAutoHide || radioLogAutoHideTimeout == 0) return true;
    const float timeout = static_cast<float>(radioLogAutoHideTimeout);
    const float hideAt = radioLogAutoHideCounter + timeout;
    const bool shown = now < hideAt || now < frequencyBusyUntil || readbackWinIsOpen || dialogIsOpen == 1;
    if (shown && !radioLogFirstHideSeen && radioLogAutoHideTimeout >= 3 && radioLogAnimProgress > 0.9f &&
        hideAt - now > 0.0f && hideAt - now <= 2.0f) {
        radioLogFirstHideSeen = true;
        writeSettings();
    }
    return shown;
}

// The slide of the radio log: a request opposite to a running slide starts a new slide
// from its own beginning.
void slide(bool shown, float now) {
    if (!animationEnabled) {
        radioLogAnimProgress = shown ? 1.0f : 0.0f;
        radioLogAnimDir = 0;
        return;
    }
    const int dir = shown ? 1 : -1;
    if (radioLogAnimDir == 0 && (shown ? radioLogAnimProgress >= 1.0f : radioLogAnimProgress <= 0.0f)) return;
    if (radioLogAnimDir != dir) {
        radioLogAnimDir = dir;
        radioLogAnimStart = now;
    }
    const float t = (now - radioLogAnimStart) / radioLogAnimDuration;
    if (t >= 1.0f || radioLogAnimDuration <= 0.001f) {
        radioLogAnimProgress = shown ? 1.0f : 0.0f;
        radioLogAnimDir = 0;
    } else {
        radioLogAnimProgress = shown ? easeOutBack(t) : 1.0f - t * t;
    }
}

// A quad whose alpha runs from `topAlpha` at its top edge to `bottomAlpha` at its bottom.
void gradient(int l, int b, int r, int t, const float* rgb, float bottomAlpha, float topAlpha) {
    glBegin(GL_QUADS);
    glColor4f(rgb[0], rgb[1], rgb[2], bottomAlpha);
    glVertex2i(l, b);
    glVertex2i(r, b);
    glColor4f(rgb[0], rgb[1], rgb[2], topAlpha);
    glVertex2i(r, t);
    glVertex2i(l, t);
    glEnd();
}

void line(int l, int r, int y, const float* rgb, float alpha) {
    glColor4f(rgb[0], rgb[1], rgb[2], alpha);
    glBegin(GL_LINES);
    glVertex2i(l, y);
    glVertex2i(r, y);
    glEnd();
}

// The accent overlay of the focus pulse: 0.12 x sin(pi x d / 1.3) during 1.3 s.
float pulseAlpha(float now, float start) {
    const float d = now - start;
    if (d < 0.0f || d > kPulseSeconds) return 0.0f;
    return 0.12f * std::sin(kPi * d / kPulseSeconds);
}

void clearRects() {
    gRadioBoxRectL = gRadioBoxRectR = 0;
    gFreqBoxRectL = gFreqBoxRectR = 0;
}

// The translucent boxes, the pulse, the accent lines and the rectangles; the selector's
// contents once its slide passes 0.1.
void drawStrip(float now, float scale) {
    const int band = static_cast<int>(scale * FrequencyBox_BandUnits());
    const float a = std::clamp(radioLogAnimProgress, 0.0f, 1.0f);

    float tf = (now - freqBoxAnimStart) / kFreqSlideSeconds;
    tf = std::clamp(tf, 0.0f, 1.0f);
    const float f = FinestraFrequenzeAperta ? easeOutBack(tf) : (1.0f - tf) * (1.0f - tf);
    const int h = static_cast<int>(static_cast<float>(band) * f);
    if (a <= 0.001f && h <= 0) {
        clearRects();
        return;
    }

    // The boxes drop away as the log slides out, the band after the radio box.
    radioBoxDropY = freqBoxDropY = 0.0f;
    if (animationEnabled && radioLogAnimDir == -1) {
        const float u = 1.0f - a;
        radioBoxDropY = (0.85f * u * u + 0.15f * u) * 200.0f;
        if (u >= 0.5f) {
            const float v = (u - 0.5f) * 2.0f;
            freqBoxDropY = (0.35f * v * v + 0.65f * v * v * v) * 250.0f;
        }
    } else if (animationEnabled && radioLogAnimDir == 1) {
        radioBoxDropY = freqBoxDropY = (1.0f - radioLogAnimProgress) * 40.0f;
    }
    if (a < 0.001f) {
        radioBoxDropY = 9999.0f;
        freqBoxDropY = static_cast<float>(uiTop - uiBottom - band);
    }

    const int radioDrop = static_cast<int>(radioBoxDropY);
    const int rl = uiLeft, rr = uiRight, rb = uiBottom - radioDrop;
    const int rt = (FinestraFrequenzeAperta ? uiTop - band : uiTop) - radioDrop;
    const int base = uiTop - band - static_cast<int>(freqBoxDropY);
    const int ft = h < 0 ? base : base + h;
    const int fb = std::max(base, rt);

    XPLMSetGraphicsState(0, 0, 0, 0, 1, 0, 0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    static const float kBlack[3] = {0.0f, 0.0f, 0.0f};
    if (a > 0.001f) {
        const float k = animationEnabled ? a : 1.0f;
        gradient(rl, rb, rr, rt, kBlack, 0.25f * k, 0.1f * k);
    }
    if (h >= 1) gradient(rl, fb, rr, ft, kBlack, 0.25f, 0.1f);

    const float radioPulse = pulseAlpha(now, radioBoxPulseStart);
    if (a > 0.001f && radioPulse > 0.0f) gradient(rl, rb, rr, rt, themeAccent, radioPulse * a, radioPulse * a);
    const float freqPulse = pulseAlpha(now, freqBoxPulseStart);
    if (h >= 1 && freqPulse > 0.0f) gradient(rl, fb, rr, ft, themeAccent, freqPulse, freqPulse);

    if (a > 0.001f) {
        gRadioBoxRectL = rl, gRadioBoxRectT = rt, gRadioBoxRectR = rr, gRadioBoxRectB = rb;
    } else {
        gRadioBoxRectL = gRadioBoxRectR = 0;
    }
    if (h >= 1) {
        gFreqBoxRectL = rl, gFreqBoxRectT = ft, gFreqBoxRectR = rr, gFreqBoxRectB = fb;
    } else {
        gFreqBoxRectL = gFreqBoxRectR = 0;
    }

    if (h >= 1 && f > 0.1f) {
        ShowFrequencyBox(scale, rl, ft, 0, uiLeft);
        XPLMSetGraphicsState(0, 0, 0, 0, 1, 0, 0);
    }

    if (a > 0.001f) line(rl, rr, rt, themeAccent, animationEnabled ? 0.4f * a : 0.4f);
    if (h >= 1) line(rl, rr, ft, themeAccent, 0.4f);
}

}  // namespace

int MainWindow_StripHeight(int monitorHeight) {
    const float scale = scaleSetting();
    int height = 0;
    if (radioBoxExpanded) {
        height = static_cast<int>(static_cast<float>(monitorHeight) * 5.0f * 0.125f);
    } else {
        const int maxLines = std::clamp(radioLogMaxLines, 1, 8);
        const int n = std::clamp(static_cast<int>(outputDialogues.size()), 1, maxLines);
        height = static_cast<int>(static_cast<float>(n * 17 + 8) * scale) + 4;
    }
    height = std::max(height, kMinHeight);
    if (FinestraFrequenzeAperta) height += static_cast<int>(scale * FrequencyBox_BandUnits());
    return height;
}

void MainWindow_Update(XPLMWindowID window) {
    if (!window) return;
    // The radio log places its expand triangle again when it draws later this frame; a
    // triangle not drawn (an empty or hidden log) takes no click.
    radioBoxExpandBtnLeft = radioBoxExpandBtnRight = radioBoxExpandBtnTop = radioBoxExpandBtnBottom = 0;
    int ml = 0, mt = 0, mr = 0, mb = 0;
    MUI_GetUIBounds(&ml, &mt, &mr, &mb);
    const int height = MainWindow_StripHeight(mt - mb);
    if (XPLMWindowIsInVR(window)) {
        // In the headset the strip is a window of its own, as wide as the UI monitor, drawn
        // in the frame its geometry gives there (which starts where the simulator puts it).
        const int width = mr - ml;
        int vrWidth = 0, vrHeight = 0;
        XPLMGetWindowGeometryVR(window, &vrWidth, &vrHeight);
        if (vrWidth != width || vrHeight != height) XPLMSetWindowGeometryVR(window, width, height);
        XPLMGetWindowGeometry(window, &uiLeft, &uiTop, &uiRight, &uiBottom);
    } else {
        XPLMGetWindowGeometry(window, &uiLeft, &uiTop, &uiRight, &uiBottom);
        const int top = mb + height;
        if (uiLeft != ml || uiTop != top || uiRight != mr || uiBottom != mb) {
            uiLeft = ml, uiTop = top, uiRight = mr, uiBottom = mb;
            XPLMSetWindowGeometry(window, uiLeft, uiTop, uiRight, uiBottom);
        }
    }

    const float now = XPLMGetElapsedTime();
    FrequencyBox_TrackOpening(now);
    if (!radioLogEnabled) {
        clearRects();
        return;
    }
    slide(logWanted(now), now);
    drawStrip(now, scaleSetting());
}
