// The full-screen HUD layer: flash messages, the heading-deviation bar and the radio-log
// corner.
#include "base/EntryGuard.h"
#include "base/Settings.h"
#include "display/Overlay.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"
#include "ui/HudText.h"
#include "ui/Monitors.h"
#include "ui/MuiShapes.h"
#include "ui/Theme.h"
#include "ui/VrWindows.h"

#include "XPLMGraphics.h"
#include "XPLMProcessing.h"

#include "base/OpenGL.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Draws short timed messages and a heading-deviation bar over the whole simulator window, and
// opens the radio log when the mouse rests in a corner. Callers only store state in an OSD_HUD
// through the Flash and SetHeading functions; the window's draw callback hands that struct to
// OSD_HUD_Draw, which turns it into pixels frame by frame. Timing runs on the simulator's elapsed
// time, so a message ends when a draw finds its duration used up. The message is drawn before the
// bar because it lowers the shared vertical position c that the bar starts from. OSD_HUD_Create
// must come before the window can draw, and it wipes whatever the struct held.
constexpr float kShortAutoFlySeconds = 1.3f;
constexpr const char* kAutoFlyPrefix = "AUTOFLY ";
constexpr float kSlideInSeconds = 0.4f;
constexpr float kSlideOutSeconds = 0.6f;
constexpr int kVrPanelWidth = 900, kVrPanelHeight = 90;  // boxels, the messages' panel in VR
constexpr float kLabelSeconds = 10.0f;                   // "Vorlane:" beside a newly shown bar
constexpr int kBarHalfWidth = 85;
// Deviations are drawn up to this many degrees on each side; with 85 pixels per half, one degree
// is about 1.9 pixels.
constexpr float kBarRangeDeg = 45.0f;
constexpr int kCornerWidth = 120, kCornerHeight = 60;  // the radio-log corner, pixels

// The last flash message drawn, for the radio-log guide; and the guide's deadline, which
// nothing sets, so the guide never runs.
struct LastFlash {
    int x = 0, y = 0, width = 0;
} lastFlash;
float radioLogTipUntil = 0.0f;

// The limit is inclusive, so exactly 1.3 s still counts as short. The prefix must match in case
// and include its trailing space.
bool isShortAutoFly(const char* msg, float seconds) {
    return seconds <= kShortAutoFlySeconds && std::strncmp(msg, kAutoFlyPrefix, std::strlen(kAutoFlyPrefix)) == 0;
}

// False when a short "AUTOFLY " message would replace a running message that is longer or
// is not itself one.
bool mayReplace(const OSD_HUD* hud, const char* msg, float seconds, float now) {
    // An empty buffer means nothing is on screen: drawFlash empties it when a message expires.
    if (!isShortAutoFly(msg, seconds) || hud->message[0] == '\0') return true;
    // The time is tested as well because an expired text stays in the buffer until the next draw.
    // A 4 s message started at 100 is still running at 103 (4 > 3) but not at 104.
    const bool running = hud->duration > now - hud->startTime;
    if (!running) return true;
    return isShortAutoFly(hud->message, hud->duration);
}

void store(OSD_HUD* hud, const char* msg, float seconds) {
    // The text passes through "%s", so percent signs in a message are printed as they are; a text
    // too long for the buffer is cut and still terminated.
    std::snprintf(hud->message, sizeof hud->message, "%s", msg);
    // Storing the same text again restarts its countdown and its slide-in.
    hud->startTime = XPLMGetElapsedTime();
    hud->duration = seconds;
}

// No textures, alpha blending on, no depth test or depth writing. It is set again before each
// shape because drawing text changes the graphics state, and without blending the alpha values
// would have no effect.
void shapeState() { XPLMSetGraphicsState(0, 0, 0, 0, 1, 0, 0); }

void fillBox(float l, float b, float r, float t, const float rgb[3], float alpha) {
    shapeState();
    glColor4f(rgb[0], rgb[1], rgb[2], alpha);
    glBegin(GL_QUADS);
    glVertex2f(l, b);
    glVertex2f(r, b);
    glVertex2f(r, t);
    glVertex2f(l, t);
    glEnd();
}

// The corners run in order around the shape (top, right, bottom, left), so the same four points
// serve as a filled quad or as a closed outline, depending on mode.
void diamond(float cx, float cy, float half, const float rgb[3], float alpha, GLenum mode) {
    shapeState();
    glColor4f(rgb[0], rgb[1], rgb[2], alpha);
    glBegin(mode);
    glVertex2f(cx, cy + half);
    glVertex2f(cx + half, cy);
    glVertex2f(cx, cy - half);
    glVertex2f(cx - half, cy);
    glEnd();
}

void text(const float rgb[3], float alpha, int x, int y, const char* s) {
    const float rgba[4] = {rgb[0], rgb[1], rgb[2], alpha};
    DrawStringHUD(rgba, x, y, s, alpha);
}

// Step 3 of the frame: the flash message; c moves down below it.
void drawFlash(OSD_HUD* hud, int left, int right, int* c, float now) {
    const float e = now - hud->startTime;
    // Emptying the buffer ends the message for the drawing code and for mayReplace. The early
    // return also guarantees a duration above zero for the division in the dot count.
    if (e >= hud->duration) {
        hud->message[0] = '\0';
        return;
    }
    float fade = 1.0f;
    int offset = 0;
    if (animationEnabled) {
        if (e < kSlideInSeconds) {
            const float p = e / kSlideInSeconds;
            fade = p * p;
            // The text starts 40 pixels to the left, swings slightly past its place and settles at
            // 0. Halfway, at 0.2 s, p is 0.5: the offset is -40 * 0.25 * cos(0.75 pi), about +7
            // pixels, and the fade is 0.25.
            offset = static_cast<int>(-40.0f * (1.0f - p) * (1.0f - p) * std::cos(1.5f * 3.14159f * p));
        } else if (e > hud->duration - kSlideOutSeconds) {
            // q falls from 1 to 0 over the last 0.6 s, moving the text left by up to half the
            // window width. With 0.3 s left in a window 1920 wide, q is 0.5 and the offset is
            // -480.
            const float q = (hud->duration - e) / kSlideOutSeconds;
            fade = q;
            offset = static_cast<int>(static_cast<float>(right - left) * -(1.0f - q) * 0.5f);
        }
    }
    // One dot goes with each fifth of the duration. A 5 s message at 2.3 s shows 5 - 2 = 3 dots,
    // and its last second shows one.
    const int dots = std::clamp(5 - static_cast<int>(e / (hud->duration / 5.0f)), 0, 5);
    char shown[300];
    // The countdown dots stand apart from the message's last word.
    std::snprintf(shown, sizeof shown, "%s%s%.*s", hud->message, dots > 0 ? " " : "", dots, ".....");
    const int height = hud->large ? 18 : 12;
    const float scale = hud->large ? 1.5f : 1.0f;
    // The font is measured at its normal size, so the width is multiplied by the scale that the
    // matrix applies to large text; otherwise the background box would be too short.
    const int width =
        static_cast<int>(XPLMMeasureString(xplmFont_Proportional, shown, static_cast<int>(std::strlen(shown))) * scale);
    const int x = left + 5 + offset;
    const int y = *c - height - hud->yOffset;
    float rgb[3] = {themeAccent[0], themeAccent[1], themeAccent[2]};
    if (hud->customColor) {
        rgb[0] = hud->r;
        rgb[1] = hud->g;
        rgb[2] = hud->b;
    }
    // The cycle repeats 1.5 times a second, bright for the first half and at 15 % for the second.
    // The box behind the text dims too, since it is drawn with the same fade.
    if (hud->blink && std::fmod(e * 1.5f, 1.0f) > 0.5f) fade *= 0.15f;
    fillBox(static_cast<float>(x - 2), static_cast<float>(y - 3), static_cast<float>(x + 4 + width),
            static_cast<float>(y + height + 2), rgb, fade * 0.35f);
    if (hud->large) {
        glPushMatrix();
        // Moving the origin to the text, scaling, then moving back keeps the point (x, y) fixed,
        // so the text grows from its own lower left corner. The pushed matrix is restored
        // afterwards so that later drawing is not enlarged.
        glTranslatef(static_cast<float>(x), static_cast<float>(y), 0.0f);
        glScalef(scale, scale, 1.0f);
        glTranslatef(static_cast<float>(-x), static_cast<float>(-y), 0.0f);
        text(rgb, fade, x, y, shown);
        glPopMatrix();
    } else {
        text(rgb, fade, x, y, shown);
    }
    lastFlash = {x, y, width};
    *c -= height + 4;
}

// Step 4: the heading-deviation bar below the message.
void drawHeadingBar(OSD_HUD* hud, int left, int c, float now) {
    // The first frame that draws the bar records the time the label counts from.
    // OSD_HUD_ClearHeading resets the flag, so a bar that returns after clearing shows its label
    // again.
    if (!hud->headingShown) {
        hud->headingShown = 1;
        hud->headingShownTime = now;
    }
    const float sinceShown = now - hud->headingShownTime;
    int x0 = left + 14;
    if (sinceShown < kLabelSeconds) {
        // The label is opaque for nine seconds and fades during the tenth: at 9.6 s alpha is 0.4.
        // Once it is gone, x0 is no longer moved by 70 and the bar takes the label's place.
        const float alpha = sinceShown > kLabelSeconds - 1.0f ? kLabelSeconds - sinceShown : 1.0f;
        text(themeAccent, alpha, left + 5, c - 14, "Vorlane:");
        x0 += 70;
    }
    static const float kFill[3] = {0.08f, 0.08f, 0.14f};
    static const float kFrame[3] = {0.25f, 0.45f, 0.65f};
    static const float kWhite[3] = {1.0f, 1.0f, 1.0f};
    static const float kGrey[3] = {0.7f, 0.7f, 0.7f};
    const float top = static_cast<float>(c - 4), bottom = static_cast<float>(c - 14);
    fillBox(static_cast<float>(x0), bottom, static_cast<float>(x0 + 170), top, kFill, 0.9f);
    shapeState();
    MUI_OutlineRect(static_cast<float>(x0), bottom, static_cast<float>(x0 + 170), top, kFrame[0], kFrame[1], kFrame[2],
                    0.4f);
    // The bar is 170 wide, twice kBarHalfWidth, and spans c - 14 to c - 4, so this is its centre.
    const int cx = x0 + kBarHalfWidth, cy = c - 9;
    fillBox(static_cast<float>(cx - 1), static_cast<float>(c - 12), static_cast<float>(cx + 1),
            static_cast<float>(c - 6), kWhite, 0.6f);
    for (int d = 10; d <= 40; d += 10) {
        // The ticks use the same scale as the marker: 10 degrees falls 18 pixels from the centre
        // and 40 degrees 75.
        const int dx = static_cast<int>(static_cast<float>(d) / kBarRangeDeg * kBarHalfWidth);
        const float alpha = d <= 20 ? 0.35f : 0.2f;
        // The ticks at 20 and 40 degrees are taller than those at 10 and 30.
        const int reach = d % 20 == 0 ? 2 : 1;
        for (int sign : {-1, 1}) {
            shapeState();
            glColor4f(kGrey[0], kGrey[1], kGrey[2], alpha);
            glBegin(GL_LINES);
            glVertex2f(static_cast<float>(cx + sign * dx), static_cast<float>(cy - reach));
            glVertex2f(static_cast<float>(cx + sign * dx), static_cast<float>(cy + reach));
            glEnd();
        }
    }
    // The direction comes from side, not from the sign, so a negative deviation is drawn at the
    // centre. Beyond 45 degrees the marker stays at the bar's end while the number beside it keeps
    // the full value.
    const float limited = std::clamp(hud->deviation, 0.0f, kBarRangeDeg);
    int offset = static_cast<int>(limited / kBarRangeDeg * kBarHalfWidth);
    int markerX = cx;
    // Side 1 is right and 2 is left; with another value the marker stays in the middle and the
    // number gets no letter.
    if (hud->side == 1) markerX = cx + offset;
    if (hud->side == 2) markerX = cx - offset;
    float rgb[3];
    OSD_HUD_MarkerColor(limited, hud->centered, rgb);
    diamond(static_cast<float>(markerX), static_cast<float>(cy), 4.0f, rgb, 0.95f, GL_QUADS);
    diamond(static_cast<float>(markerX), static_cast<float>(cy), 4.0f, rgb, 1.0f, GL_LINE_LOOP);
    char value[32];
    // The number is cut, not rounded: a deviation of 7.9 to the right reads "7R".
    if (hud->centered)
        std::snprintf(value, sizeof value, "---");
    else
        std::snprintf(value, sizeof value, "%d%s", static_cast<int>(hud->deviation),
                      hud->side == 1   ? "R"
                      : hud->side == 2 ? "L"
                                       : "");
    text(rgb, 1.0f, x0 + 176, cy - 4, value);
    // The distance and the ground speed follow on the bar's own row: a row below it would
    // lie under the title bar of a panel opened at the top left.
    int x = x0 + 176 +
            static_cast<int>(XPLMMeasureString(xplmFont_Proportional, value, static_cast<int>(std::strlen(value))));
    // A distance of zero or less is left out. x advances only when it is drawn, so the ground
    // speed closes up to the deviation.
    if (hud->distanceNm > 0.0f) {
        std::snprintf(value, sizeof value, "%.1f NM", static_cast<double>(hud->distanceNm));
        x += 12;
        text(kGrey, 0.8f, x, cy - 4, value);
        x += static_cast<int>(XPLMMeasureString(xplmFont_Proportional, value, static_cast<int>(std::strlen(value))));
    }
    if (hud->groundSpeed > 0.0f) {
        std::snprintf(value, sizeof value, "GS %d", static_cast<int>(hud->groundSpeed));
        text(kGrey, 0.8f, x + 12, cy - 4, value);
    }
}

// Step 6: the mouse resting in the bottom-left corner opens the hidden radio log.
void radioLogCorner(int uiLeft, int uiBottom, float now) {
    // The last test keeps the corner from acting on a log that is already open or opening.
    if (!radioLogEnabled || !radioLogShowAnchor || !RadioLog_HasMessages() || radioLogAnimProgress >= 0.05f) return;
    int mx = 0, my = 0;
    XPLMGetMouseLocationGlobal(&mx, &my);
    if (mx < uiLeft || mx > uiLeft + kCornerWidth || my < uiBottom || my > uiBottom + kCornerHeight) return;
    radioLogAutoHideCounter = now + 3.0f;
    radioLogAnimDir = 1;
    radioLogAnimStart = now - 0.1f;
    // Only a progress below 0.05 gets this far, so this sets 0.5. That value blocks the test at
    // the top on the following frames, until the progress has dropped again.
    radioLogAnimProgress = std::max(radioLogAnimProgress, 0.5f);
}

void hudDrawCallback(XPLMWindowID, void* refcon) {
    if (refcon) OSD_HUD_Draw(static_cast<OSD_HUD*>(refcon));
}
// Returning 0 leaves the click unconsumed. The window covers the whole interface, so consuming
// clicks here would block everything beneath it. The wheel callback returns 0 for the same reason.
int hudClickCallback(XPLMWindowID, int, int, XPLMMouseStatus, void*) { return 0; }
void hudKeyCallback(XPLMWindowID, char, XPLMKeyFlags, char, void*, int) {}
XPLMCursorStatus hudCursorCallback(XPLMWindowID, int, int, void*) { return xplm_CursorDefault; }
int hudWheelCallback(XPLMWindowID, int, int, int, int, void*) { return 0; }

}  // namespace

// Does nothing if a window already exists, so calling it twice is harmless. The window field is
// read before the struct is cleared, so a new struct must come in with it null.
void OSD_HUD_Create(OSD_HUD* hud) {
    if (!hud || hud->window) return;
    std::memset(static_cast<void*>(hud), 0, sizeof *hud);
    int uiLeft = 0, uiTop = 0, uiRight = 0, uiBottom = 0;
    MUI_GetUIBounds(&uiLeft, &uiTop, &uiRight, &uiBottom);
    XPLMCreateWindow_t params{};
    params.structSize = sizeof params;
    // This rectangle is only a start: outside VR, OSD_HUD_Draw stretches the window to the full
    // interface bounds.
    params.left = uiLeft + 10;
    params.top = uiTop - 10;
    params.right = uiLeft + 360;
    params.bottom = uiTop - 60;
    params.visible = 1;
    params.drawWindowFunc = VORLANE_GUARDED(hudDrawCallback);
    params.handleMouseClickFunc = VORLANE_GUARDED(hudClickCallback);
    params.handleKeyFunc = VORLANE_GUARDED(hudKeyCallback);
    params.handleCursorFunc = VORLANE_GUARDED(hudCursorCallback);
    params.handleMouseWheelFunc = VORLANE_GUARDED(hudWheelCallback);
    params.handleRightClickFunc = VORLANE_GUARDED(hudClickCallback);
    params.refcon = hud;
    params.decorateAsFloatingWindow = xplm_WindowDecorationNone;
    params.layer = xplm_WindowLayerFloatingWindows;
    hud->window = XPLMCreateWindowEx(&params);
    VrWindows_Follow(hud->window);
    hud->visible = 1;
}

// The VR tracking is dropped while the handle still exists, before the window is destroyed.
// Clearing the pointer lets OSD_HUD_Create run again and makes a second call harmless.
void OSD_HUD_Destroy(OSD_HUD* hud) {
    if (!hud) return;
    if (hud->window) {
        VrWindows_Forget(hud->window);
        XPLMDestroyWindow(hud->window);
    }
    hud->window = nullptr;
    hud->visible = 0;
}

void OSD_HUD_Show(OSD_HUD* hud) {
    if (!hud || !hud->window) return;
    XPLMSetWindowIsVisible(hud->window, 1);
    hud->visible = 1;
}

// A hidden window gets no draw calls, but the message's time runs on, so a message can expire
// unseen.
void OSD_HUD_Hide(OSD_HUD* hud) {
    if (!hud || !hud->window) return;
    XPLMSetWindowIsVisible(hud->window, 0);
    hud->visible = 0;
}

// Dropped when on-screen warnings are off or when mayReplace protects the running message. The
// style fields are reset so that a preceding OSD_HUD_FlashColor does not lend this message its
// colour, blinking, size or offset.
void OSD_HUD_Flash(OSD_HUD* hud, const char* msg, float seconds) {
    if (!hud || !msg || !onScreenWarnings) return;
    if (!mayReplace(hud, msg, seconds, XPLMGetElapsedTime())) return;
    store(hud, msg, seconds);
    hud->customColor = hud->blink = hud->large = false;
    hud->yOffset = 0;
}

// Unlike OSD_HUD_Flash, this does not consult onScreenWarnings; the rule for replacing a running
// message is the same.
void OSD_HUD_FlashColor(OSD_HUD* hud, const char* msg, float seconds, float r, float g, float b, bool blink, bool large,
                        int yOffset) {
    if (!hud || !msg) return;
    if (!mayReplace(hud, msg, seconds, XPLMGetElapsedTime())) return;
    store(hud, msg, seconds);
    hud->customColor = true;
    hud->r = r;
    hud->g = g;
    hud->b = b;
    hud->blink = blink;
    hud->large = large;
    hud->yOffset = yOffset;
}

// The values stay on display until the next call or OSD_HUD_ClearHeading. headingShown is left
// alone, so updating a visible bar does not restart its label.
void OSD_HUD_SetHeading(OSD_HUD* hud, float deviation, int side, int centered, float distanceNm, float groundSpeed) {
    if (!hud) return;
    hud->headingActive = 1;
    hud->deviation = deviation;
    hud->side = side;
    hud->centered = centered;
    hud->distanceNm = distanceNm;
    hud->groundSpeed = groundSpeed;
}

void OSD_HUD_ClearHeading(OSD_HUD* hud) {
    if (!hud) return;
    hud->headingActive = 0;
    hud->headingShown = 0;
}

// Blends from green through yellow and orange to red, with the pieces meeting at 5, 10 and 20
// degrees so the colour does not jump. At 7.5, t is 0.5 and the result is (0.575, 0.85, 0.175); at
// 15 green is 0.6. The centred state has its own blue, whatever the deviation.
void OSD_HUD_MarkerColor(float d, int centered, float rgb[3]) {
    if (centered) {
        rgb[0] = 0.3f, rgb[1] = 0.55f, rgb[2] = 0.9f;
    } else if (d < 5.0f) {
        rgb[0] = 0.15f, rgb[1] = 0.9f, rgb[2] = 0.3f;
    } else if (d < 10.0f) {
        const float t = (d - 5.0f) / 5.0f;
        rgb[0] = 0.15f + 0.85f * t, rgb[1] = 0.9f - 0.1f * t, rgb[2] = 0.3f - 0.25f * t;
    } else if (d < 20.0f) {
        rgb[0] = 1.0f, rgb[1] = 0.8f - 0.4f * (d - 10.0f) / 10.0f, rgb[2] = 0.05f;
    } else {
        // The limit keeps t at 1 or below, so a larger d gives the same red as 45 degrees.
        const float t = (std::min(d, kBarRangeDeg) - 20.0f) / 25.0f;
        rgb[0] = 1.0f, rgb[1] = 0.4f - 0.35f * t, rgb[2] = 0.05f - 0.05f * t;
    }
}

void OSD_HUD_Draw(OSD_HUD* hud) {
    if (!hud) return;
    const float now = XPLMGetElapsedTime();
    int left = 0, top = 0, right = 0, bottom = 0;
    int uiLeft = 0, uiTop = 0, uiRight = 0, uiBottom = 0;
    MUI_GetUIBounds(&uiLeft, &uiTop, &uiRight, &uiBottom);
    if (hud->window && VrWindows_InVr(hud->window)) {
        // In the headset the messages and the heading bar stand on a panel of their own
        // (there is no screen to overlay), drawn in the frame the simulator gives it.
        VrWindows_SetGeometry(hud->window, 0, kVrPanelHeight, kVrPanelWidth, 0);
        // The geometry is read back so that drawing uses the frame the window really has.
        XPLMGetWindowGeometry(hud->window, &left, &top, &right, &bottom);
        int c = top - 10;
        if (hud->message[0] != '\0') drawFlash(hud, left, right, &c, now);
        if (hud->headingActive) drawHeadingBar(hud, left, c, now);
        // The radio-log corner is a screen position for the mouse, so it is not checked in the
        // headset.
        return;
    }
    if (hud->window) {
        XPLMGetWindowGeometry(hud->window, &left, &top, &right, &bottom);
        // Follows a resized simulator window, setting the geometry only when it differs. The local
        // copies are updated too, so this frame already draws at the new place.
        if (left != uiLeft || top != uiTop || right != uiRight || bottom != uiBottom) {
            XPLMSetWindowGeometry(hud->window, uiLeft, uiTop, uiRight, uiBottom);
            left = uiLeft, top = uiTop, right = uiRight, bottom = uiBottom;
        }
    } else {
        left = uiLeft, top = uiTop, right = uiRight, bottom = uiBottom;
    }
    // Without a message the bar starts from here; a message of normal size first lowers c by 12 +
    // 4 = 16 pixels.
    int c = top - 35;
    if (hud->message[0] != '\0') drawFlash(hud, left, right, &c, now);
    if (hud->headingActive) drawHeadingBar(hud, left, c, now);
    if (radioLogTipUntil != 0.0f && now >= radioLogTipUntil) radioLogTipUntil = 0.0f;
    radioLogCorner(uiLeft, uiBottom, now);
}
