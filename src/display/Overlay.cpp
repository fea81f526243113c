/*
 * Lays out and draws the text panels, each in its own floating X-Plane window, and handles their
 * mouse. Callers fill an OSD_Overlay with lines and keyed sections, which stay there until they
 * are cleared. The window's draw callback hands the overlay to OSD_DrawPanel, which has
 * OSD_LayoutPanel arrange that content in columns in frameLayout, fits the scale and the window to
 * the screen and draws from the result. Drawing also leaves markerBox behind for
 * OSD_HandlePanelMouse, so a click is judged against the last frame drawn. OSD_Create has to come
 * first: showing, hiding and mouse handling do nothing without a window.
 */
#include "display/Overlay.h"

#include "base/DeveloperMode.h"
#include "base/EntryGuard.h"
#include "base/FixedText.h"
#include "base/Log.h"
#include "base/Settings.h"
#include "radio/RadioBoxMetrics.h"
#include "ui/HudText.h"
#include "ui/Monitors.h"
#include "ui/Theme.h"

#include "XPLMGraphics.h"
#include "XPLMProcessing.h"

#include "base/OpenGL.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// The addresses of these two objects tell the panels apart: the title, the placing beside the
// other panel and the clickable marker line depend on comparing against them, so a copy would get
// none of these.
OSD_Overlay flightInfoOSD = {};
OSD_Overlay debugInfoOSD = {};
OSD_HUD hudOSD = {};

namespace {

constexpr float kHighlight[3] = {0.95f, 0.68f, 0.18f};
constexpr float kRule[4] = {0.5f, 0.45f, 0.2f, 0.7f};
constexpr int kLabelColonLimit = 60;   // a colon at this index or later makes a plain line
constexpr int kLabelMaxLength = 127;   // characters of a label, its colon included
constexpr int kMinRowsPerColumn = 20;  // rows of a column at the least
constexpr int kMinColumnWidth = 200;
constexpr int kNarrowColumnWidth = 100;  // a column's least width on a screen too narrow for the panel
constexpr int kScreenMargin = 10;        // pixels kept free at the screen's edges and above the radio box
constexpr int kColumnGap = 20;
constexpr int kClickSlopSquared = 15;            // press-to-release distance of a click, pixels squared
constexpr const char* kMarker = "\xE2\x96\xB6";  // "▶"

// The debug panel's marker line as the last frame drew it.
struct MarkerHitBox {
    bool valid = false;
    // Screen pixels with y growing upward: y1 is the lower edge and y2 the upper, and the edges
    // themselves count as inside.
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
MarkerHitBox markerBox;

// The frame being laid out: one at a time, on the main thread, kept off the stack.
OSD_PanelLayout frameLayout;

const char* titleOf(const OSD_Overlay* overlay) {
    if (overlay == &flightInfoOSD) return "Flight Information";
    if (overlay == &debugInfoOSD) return "Developer Debug Information";
    return "";
}

void appendLine(OSD_Overlay* overlay, const char* text, const float rgb[3], int column, int flags) {
    // A line beyond the capacity is dropped silently. Null text still takes up a row, as an empty
    // line, and a null colour means white.
    if (!overlay || overlay->lineCount >= OSD_MAX_LINES) return;
    OSD_Line& line = overlay->lines[overlay->lineCount++];
    CopyText(line.text, sizeof line.text, text ? text : "");
    line.r = rgb ? rgb[0] : 1.0f;
    line.g = rgb ? rgb[1] : 1.0f;
    line.b = rgb ? rgb[2] : 1.0f;
    line.column = column;
    line.flags = flags;
}

void rememberPosition(OSD_Overlay* overlay) {
    // The callers check that the window exists. hasSavedPosition is left alone here, so hiding a
    // panel does not count as the user having placed it.
    int left = 0, top = 0;
    XPLMGetWindowGeometry(overlay->window, &left, &top, nullptr, nullptr);
    overlay->savedLeft = left;
    overlay->savedTop = top;
}

// The index of the first ':' when it stands within the first 60 characters, else -1.
int labelColon(const char* text) {
    // The loop stops at index 59, so a colon further along, say in a long sentence, does not split
    // the line into label and value.
    for (int i = 0; i < kLabelColonLimit && text[i]; ++i)
        if (text[i] == ':') return i;
    return -1;
}

bool isHeader(const char* text) {
    // A header starts with a capital A to Z and has no colon or equals sign anywhere: "Route" is
    // one, "Speed=250" is not. A colon too late to make a label still rules a header out, which
    // leaves the line plain.
    return text[0] >= 'A' && text[0] <= 'Z' && !std::strchr(text, ':') && !std::strchr(text, '=');
}

float measure(const char* text, int length) { return XPLMMeasureString(xplmFont_Proportional, text, length); }
float measure(const char* text) { return measure(text, static_cast<int>(std::strlen(text))); }

void drawText(const float rgb[3], int x, int y, const char* text) {
    const float rgba[4] = {rgb[0], rgb[1], rgb[2], 1.0f};
    DrawStringHUD(rgba, x, y, text, 1.0f);
}

void drawLine(float x1, float y1, float x2, float y2, const float rgb[3], float alpha) {
    // Texturing, depth testing and depth writing off, blending on: without blending the alpha
    // given below would have no effect, and text drawn before may have left another state.
    XPLMSetGraphicsState(0, 0, 0, 0, 1, 0, 0);
    glColor4f(rgb[0], rgb[1], rgb[2], alpha);
    glBegin(GL_LINES);
    glVertex2f(x1, y1);
    glVertex2f(x2, y2);
    glEnd();
}

// The refcon is the overlay pointer given to OSD_Create, so the overlay must stay at its address
// for as long as the window exists.
void panelDrawCallback(XPLMWindowID, void* refcon) { OSD_DrawPanel(static_cast<OSD_Overlay*>(refcon)); }

int panelClickCallback(XPLMWindowID, int x, int y, XPLMMouseStatus status, void* refcon) {
    return OSD_HandlePanelMouse(static_cast<OSD_Overlay*>(refcon), x, y, status);
}

void panelKeyCallback(XPLMWindowID, char, XPLMKeyFlags, char, void*, int) {}
XPLMCursorStatus panelCursorCallback(XPLMWindowID, int, int, void*) { return xplm_CursorDefault; }
// Returning 0 leaves the event unconsumed, so the wheel and the right button still reach whatever
// lies under the panel.
int panelWheelCallback(XPLMWindowID, int, int, int, int, void*) { return 0; }
int panelRightClickCallback(XPLMWindowID, int, int, XPLMMouseStatus, void*) { return 0; }

// Either hook may be unset. Each is tested before its call: OSD_OptionsWindowOpen then answers 0,
// and a click on the marker line opens nothing.
OverlayWindowHooks windowHooks;

}  // namespace

void OSD_SetWindowHooks(const OverlayWindowHooks& hooks) { windowHooks = hooks; }

int OSD_OptionsWindowOpen() { return windowHooks.optionsOpen ? windowHooks.optionsOpen() : 0; }

// ---- panel windows -----------------------------------------------------------------------

void OSD_Create(OSD_Overlay* overlay, int width) {
    if (!overlay) return;
    // Wipes the whole overlay, including its lines, sections, saved position and text scale. An
    // overlay that still has a window must go through OSD_Destroy first, or the handle is lost
    // while the window lives on.
    std::memset(static_cast<void*>(overlay), 0, sizeof *overlay);
    overlay->width = width;
    int uiLeft = 0, uiTop = 0, uiRight = 0, uiBottom = 0;
    MUI_GetUIBounds(&uiLeft, &uiTop, &uiRight, &uiBottom);
    XPLMCreateWindow_t params{};
    params.structSize = sizeof params;
    params.left = uiLeft + 10;
    params.top = uiTop - 80;
    params.right = params.left + width;
    // The height of 100 is provisional: the first frame with content sizes the window to its
    // layout.
    params.bottom = params.top - 100;
    params.visible = 1;
    params.drawWindowFunc = VORLANE_GUARDED(panelDrawCallback);
    params.handleMouseClickFunc = VORLANE_GUARDED(panelClickCallback);
    params.handleKeyFunc = VORLANE_GUARDED(panelKeyCallback);
    params.handleCursorFunc = VORLANE_GUARDED(panelCursorCallback);
    params.handleMouseWheelFunc = VORLANE_GUARDED(panelWheelCallback);
    params.handleRightClickFunc = VORLANE_GUARDED(panelRightClickCallback);
    params.refcon = overlay;
    params.decorateAsFloatingWindow = xplm_WindowDecorationRoundRectangle;
    params.layer = xplm_WindowLayerFloatingWindows;
    overlay->window = XPLMCreateWindowEx(&params);
    if (overlay->window) {
        XPLMSetWindowPositioningMode(overlay->window, xplm_WindowPositionFree, -1);
        XPLMSetWindowTitle(overlay->window, titleOf(overlay));
    }
    overlay->visible = 1;
    if (developerDEBUG) LogRaw("Vorlane:OSD: Created overlay window %dx at (%d,%d)\n", width, params.left, params.top);
}

void OSD_Destroy(OSD_Overlay* overlay) {
    if (!overlay) return;
    if (overlay->window) {
        // The position has to be read before the window is destroyed, as the geometry comes from
        // the window itself.
        rememberPosition(overlay);
        XPLMDestroyWindow(overlay->window);
        overlay->window = nullptr;
    }
    overlay->visible = 0;
}

void OSD_Show(OSD_Overlay* overlay) {
    if (!overlay || !overlay->window) return;
    XPLMSetWindowIsVisible(overlay->window, 1);
    overlay->visible = 1;
}

void OSD_Hide(OSD_Overlay* overlay) {
    if (!overlay || !overlay->window) return;
    rememberPosition(overlay);
    XPLMSetWindowIsVisible(overlay->window, 0);
    overlay->visible = 0;
}

// ---- content -----------------------------------------------------------------------------

void OSD_ClearLines(OSD_Overlay* overlay) {
    if (!overlay) return;
    overlay->lineCount = 0;
    // The heading indicator goes with the lines, so it must be set again after each clear.
    // Sections are kept and have their own clearing function.
    overlay->headingIndicator.active = 0;
}

void OSD_ClearSections(OSD_Overlay* overlay) {
    if (overlay) overlay->sectionCount = 0;
}

void OSD_AddLine(OSD_Overlay* overlay, const char* text, float rgb[3], int column) {
    appendLine(overlay, text, rgb, column, 0);
}

void OSD_AddLineFlashing(OSD_Overlay* overlay, const char* text, float rgb[3], int column) {
    // With on-screen warnings switched off the line is not added at all, so it leaves no gap in
    // the panel.
    if (!onScreenWarnings) return;
    appendLine(overlay, text, rgb, column, OSD_FLAG_BLINK);
}

void OSD_AddLineFlashValue(OSD_Overlay* overlay, const char* text, float rgb[3], int column) {
    appendLine(overlay, text, rgb, column, OSD_FLAG_BLINK_VALUE);
}

void OSD_AddToSection(OSD_Overlay* overlay, const char* section, const char* text, int key, int flags) {
    if (!overlay) return;
    const char* name = section ? section : "";
    char cut[32];
    // The stored name is cut to its field, so the search compares the cut form. Comparing the full
    // text would never match an overlong name and would open a new section on each call.
    CopyText(cut, sizeof cut, name);
    OSD_Section* found = nullptr;
    for (int i = 0; i < overlay->sectionCount && !found; ++i)
        if (overlay->sections[i].key == key && std::strcmp(overlay->sections[i].name, cut) == 0)
            found = &overlay->sections[i];
    if (!found) {
        if (overlay->sectionCount >= OSD_MAX_SECTIONS) return;
        found = &overlay->sections[overlay->sectionCount++];
        CopyText(found->name, sizeof found->name, cut);
        // Clearing the sections only resets their count, so a reused slot still holds the items of
        // its former section until this.
        found->itemCount = 0;
        found->key = key;
    }
    // Replacing empties the section first, so the new item is the only one left and a full section
    // can take it. Without the flag an item for a full section is dropped.
    if (flags & OSD_FLAG_REPLACE) {
        found->itemCount = 0;
    } else if (found->itemCount >= OSD_MAX_SECTION_ITEMS) {
        return;
    }
    OSD_SectionItem& item = found->items[found->itemCount++];
    CopyText(item.text, sizeof item.text, text ? text : "");
    item.flags = flags;
    item.key = key;
}

void OSD_SetHeadingIndicator(OSD_Overlay* overlay, float deviation, int side, int centered) {
    if (!overlay) return;
    overlay->headingIndicator.active = 1;
    overlay->headingIndicator.deviation = deviation;
    overlay->headingIndicator.side = side;
    overlay->headingIndicator.centered = centered;
}

void OSD_ClearHeadingIndicator(OSD_Overlay* overlay) {
    if (overlay) overlay->headingIndicator.active = 0;
}

// ---- layout ------------------------------------------------------------------------------

bool OSD_LayoutPanel(const OSD_Overlay* overlay, int left, int top, int windowRight, int uiHeight, float elapsed,
                     OSD_PanelLayout* out, int roomHeight, int minColumnWidth) {
    if (!overlay || !out) return false;
    // The lines, then every section as a white name line and its items, while room lasts.
    static const float kWhite[3] = {1.0f, 1.0f, 1.0f};
    // The clamp bounds the copy below. The layout works on its own copy of the lines, so the
    // overlay stays untouched while columns are assigned.
    int count = std::clamp(overlay->lineCount, 0, OSD_MAX_LINES);
    std::memcpy(out->lines, overlay->lines, sizeof(OSD_Line) * static_cast<size_t>(count));
    const auto add = [&](const char* text, int flags) {
        if (count >= OSD_MAX_LINES) return;
        OSD_Line& l = out->lines[count++];
        CopyText(l.text, sizeof l.text, text);
        l.r = kWhite[0];
        l.g = kWhite[1];
        l.b = kWhite[2];
        l.column = 0;
        l.flags = flags;
    };
    for (int s = 0; s < overlay->sectionCount && s < OSD_MAX_SECTIONS && count < OSD_MAX_LINES; ++s) {
        const OSD_Section& section = overlay->sections[s];
        // Section name lines go through the same header test as other text, so a name such as
        // "Weather" is drawn as a header in the accent colour rather than in white.
        add(section.name, 0);
        for (int i = 0; i < section.itemCount && i < OSD_MAX_SECTION_ITEMS; ++i)
            add(section.items[i].text, section.items[i].flags);
    }
    out->lineCount = count;
    if (count == 0) return false;

    int charHeight = 0;
    XPLMGetFontDimensions(xplmFont_Proportional, nullptr, &charHeight, nullptr);
    const int lineHeight = charHeight + 4;
    out->charHeight = charHeight;
    out->lineHeight = lineHeight;
    // Three quarters of the screen height, but at least 20 rows, then cut to the available room
    // even if that gives fewer. With a line height of 18, a screen of 1080 gives 810 / 18 = 45
    // rows; a room of 600 allows (600 - 42) / 18 = 31, so 31 is used. The 42 is the same allowance
    // as in the height below.
    int rows = std::min(std::max(kMinRowsPerColumn, static_cast<int>(std::floor(0.75 * uiHeight)) / lineHeight),
                        std::max(1, (roomHeight - 42) / lineHeight));

    int lines[OSD_MAX_COLUMNS] = {}, headers[OSD_MAX_COLUMNS] = {}, widths[OSD_MAX_COLUMNS] = {};
    int columns = 0;
    // A column's headers stand a little apart from the lines above them: a column that
    // then runs past the room takes a row less.
    for (;;) {
        for (int c = 0; c < OSD_MAX_COLUMNS; ++c) {
            widths[c] = minColumnWidth;
            lines[c] = headers[c] = 0;
        }
        columns = 0;
        for (int i = 0; i < count; ++i) {
            OSD_Line& l = out->lines[i];
            l.column = i / rows;
            const int c = std::min(l.column, OSD_MAX_COLUMNS - 1);
            columns = std::max(columns, c + 1);
            // A header that opens a column has nothing above it to stand apart from, so it adds no
            // extra height.
            if (isHeader(l.text) && lines[c] > 0) ++headers[c];
            ++lines[c];
            widths[c] = std::max(widths[c], static_cast<int>(measure(l.text)) + 30);
        }
        int mostLines = 0, mostHeaders = 0, width = 20;
        for (int c = 0; c < columns; ++c) {
            mostLines = std::max(mostLines, lines[c]);
            mostHeaders = std::max(mostHeaders, headers[c]);
            // Column widths of 200 and 260 give 20 + 200 + 20 + 260 = 500; the 20 at the front
            // matches the first column's indent below. The 30 added to each text width leaves
            // space to its right.
            width += widths[c] + (c > 0 ? kColumnGap : 0);
        }
        out->columns = columns;
        // The tallest column and the largest header count may come from different columns, so this
        // can be more than any one column needs.
        out->height = std::max(60, mostLines * lineHeight + 6 * mostHeaders + 42);
        out->width = std::max(minColumnWidth, width);
        // With a line height of 18 and a room of 410, 20 lines and 3 counted headers need 360 + 18
        // + 42 = 420, so a row is taken off; 19 lines with the same headers need 402 and fit. The
        // loop ends because rows falls to 1 or the columns reach their maximum; in those cases the
        // panel may stay taller than the room.
        if (out->height <= roomHeight || rows <= 1 || columns >= OSD_MAX_COLUMNS) break;
        --rows;
    }

    int columnX[OSD_MAX_COLUMNS] = {}, penY[OSD_MAX_COLUMNS] = {};
    for (int c = 0; c < OSD_MAX_COLUMNS; ++c) {
        columnX[c] = c == 0 ? left + 20 : columnX[c - 1] + widths[c - 1] + kColumnGap;
        penY[c] = top - 30;
    }
    // Off for the first half of each second and on for the second half: at 3.7 s, 7.4 becomes 7,
    // which is odd, so blinking text shows. A hidden line keeps its row, so nothing jumps.
    const bool blinkOn = static_cast<int>(2.0f * elapsed) % 2 != 0;
    for (int i = 0; i < count; ++i) {
        const OSD_Line& l = out->lines[i];
        OSD_LineLayout& o = out->layout[i];
        const int c = std::min(l.column, OSD_MAX_COLUMNS - 1);
        o.column = c;
        o.x = columnX[c];
        const bool last = c == OSD_MAX_COLUMNS - 1 || c == columns - 1;
        // windowRight is the edge before this frame's resize, so OSD_DrawPanel sets the last
        // column's limit again after resizing.
        o.rightLimit = last ? windowRight - 20 : columnX[c + 1] - 10;
        o.highlight = (l.flags & OSD_FLAG_HIGHLIGHT) != 0;
        o.shown = !(l.flags & OSD_FLAG_BLINK) || blinkOn;
        o.valueShown = !(l.flags & OSD_FLAG_BLINK_VALUE) || blinkOn;
        o.labelLength = o.valueStart = 0;
        const int colon = labelColon(l.text);
        if (colon >= 0) {
            o.style = OSD_LineStyle::LabelValue;
            // For "ALT: 5000" the label is 4 characters long with its colon and the value starts
            // at index 5. The cap protects the fixed label buffer in OSD_DrawPanel.
            o.labelLength = std::min(colon + 1, kLabelMaxLength);
            int v = colon + 1;
            while (l.text[v] == ' ' || l.text[v] == '\t') ++v;
            o.valueStart = v;
        } else if (isHeader(l.text)) {
            o.style = OSD_LineStyle::Header;
            if (c <= 1 && lines[c] > 1) penY[c] -= 6;
        } else {
            o.style = OSD_LineStyle::Plain;
        }
        o.baseline = penY[c] - charHeight;
        penY[c] -= lineHeight;
    }
    return true;
}

// ---- panel frame -------------------------------------------------------------------------

void OSD_DrawPanel(OSD_Overlay* overlay) {
    if (!overlay || !overlay->visible) return;
    const bool debugPanel = overlay == &debugInfoOSD;
    // Cleared before anything is laid out, so a frame that draws no marker line leaves nothing to
    // click.
    if (debugPanel) markerBox.valid = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    if (overlay->window) XPLMGetWindowGeometry(overlay->window, &left, &top, &right, &bottom);
    // Both panels open at the same corner: until the user places the debug panel, it stands
    // beside the flight information panel rather than over its title.
    if (debugPanel && overlay->window && !overlay->hasSavedPosition && !overlay->dragging && flightInfoOSD.visible &&
        flightInfoOSD.window) {
        int infoRight = 0, infoTop = 0;
        XPLMGetWindowGeometry(flightInfoOSD.window, nullptr, &infoTop, &infoRight, nullptr);
        const int wantLeft = infoRight + kColumnGap;
        if (left != wantLeft || top != infoTop) {
            // Both edges move by the same amount as the corner, which keeps the window's size.
            // This repeats each frame, so the debug panel follows the other one until it is placed
            // or dragged.
            right += wantLeft - left;
            bottom += infoTop - top;
            left = wantLeft;
            top = infoTop;
            XPLMSetWindowGeometry(overlay->window, left, top, right, bottom);
        }
    }
    int uiLeft = 0, uiTop = 0, uiRight = 0, uiBottom = 0;
    MUI_GetUIBounds(&uiLeft, &uiTop, &uiRight, &uiBottom);
    // The panel is laid out in its own units and drawn scaled by the text scale about its
    // top-left corner; its columns stop above the radio box.
    float scale = overlay->textScale > 0.0f ? overlay->textScale : 1.0f;
    const auto units = [&scale](int pixels) { return static_cast<int>(static_cast<float>(pixels) / scale); };
    const auto pixels = [&scale](int units) {
        return static_cast<int>(std::lround(static_cast<float>(units) * scale));
    };
    const float elapsed = XPLMGetElapsedTime();
    OSD_PanelLayout& frame = frameLayout;
    const auto layOut = [&](int minColumnWidth) {
        // The room reaches from the panel's top down to the margin above the radio box, in layout
        // units: 900 pixels at scale 1.5 are 600 units.
        const int room = units(top - (uiBottom + RadioBox_ReservedHeight() + kScreenMargin));
        return OSD_LayoutPanel(overlay, left, top, left + units(right - left), units(uiTop - uiBottom), elapsed, &frame,
                               room, minColumnWidth);
    };
    int minColumnWidth = kMinColumnWidth;
    // With no content the window keeps its size and nothing is drawn.
    if (!layOut(minColumnWidth)) return;
    // The whole panel stays on the screen: columns too wide for it first give up their
    // minimum width, then the text is drawn smaller until the columns fit side by side.
    const int screenWidth = std::max(uiRight - uiLeft - 2 * kScreenMargin, 1);
    if (pixels(frame.width) > screenWidth) {
        minColumnWidth = kNarrowColumnWidth;
        layOut(minColumnWidth);
        if (pixels(frame.width) > screenWidth) {
            // The largest scale that fits, to within 1 %: a smaller scale gives the columns
            // more rows, so fewer of them stand side by side.
            const float wanted = scale;
            // A first guess from the proportion: 1900 pixels of screen for a panel of 2375 at
            // scale 1 gives 0.8. The search then halves the span from 0.8 to 1.0 until it is
            // within 0.01, which takes five steps here.
            float fits = wanted * static_cast<float>(screenWidth) / static_cast<float>(pixels(frame.width));
            float tooWide = wanted;
            for (int step = 0; step < 12 && tooWide - fits > 0.01f * wanted; ++step) {
                scale = (fits + tooWide) / 2.0f;
                layOut(minColumnWidth);
                (pixels(frame.width) > screenWidth ? tooWide : fits) = scale;
            }
            scale = fits;
            // The last trial may have been one that was too wide, so the frame has to be laid out
            // again at the chosen scale. The first guess may never have been tried itself, hence
            // the few extra reductions below.
            layOut(minColumnWidth);
            for (int step = 0; step < 4 && pixels(frame.width) > screenWidth; ++step) {
                scale *= 0.98f * static_cast<float>(screenWidth) / static_cast<float>(pixels(frame.width));
                layOut(minColumnWidth);
            }
        }
    }
    // A panel running past the screen's right edge moves left until it ends on the screen
    // (one the user put on another monitor stays there).
    const int wantLeft =
        std::max(uiLeft + kScreenMargin, std::min(left, uiRight - kScreenMargin - pixels(frame.width)));
    bool moved = false;
    if (overlay->window && wantLeft != left && left >= uiLeft && left < uiRight) {
        right += wantLeft - left;
        left = wantLeft;
        moved = true;
        // Line positions are absolute and were computed from the old left edge, so they must be
        // worked out again.
        layOut(minColumnWidth);
    }
    // The window is resized only when something differs, and compared in pixels, since the layout
    // is in unscaled units.
    if (overlay->window && (moved || right - left != pixels(frame.width) || top - bottom != pixels(frame.height))) {
        right = left + pixels(frame.width);
        XPLMSetWindowGeometry(overlay->window, left, top, right, top - pixels(frame.height));
        // The last column's limit follows the new right edge.
        for (int i = 0; i < frame.lineCount; ++i) {
            OSD_LineLayout& o = frame.layout[i];
            if (o.column == OSD_MAX_COLUMNS - 1 || o.column == frame.columns - 1)
                o.rightLimit = left + frame.width - 20;
        }
    }
    glPushMatrix();
    // Scales about the top-left corner: with left at 100 and scale 0.5, a point at x 120 lands at
    // 110. The marker's hit box repeats this sum.
    glTranslatef(static_cast<float>(left), static_cast<float>(top), 0.0f);
    glScalef(scale, scale, 1.0f);
    glTranslatef(static_cast<float>(-left), static_cast<float>(-top), 0.0f);

    const float* accent = themeAccent;
    static const float kWhite[3] = {1.0f, 1.0f, 1.0f};
    for (int i = 0; i < frame.lineCount; ++i) {
        const OSD_Line& l = frame.lines[i];
        const OSD_LineLayout& o = frame.layout[i];
        // A line in the dark half of its blink is skipped entirely, so it leaves no marker box
        // either.
        if (!o.shown) continue;
        const float own[3] = {l.r, l.g, l.b};
        switch (o.style) {
            case OSD_LineStyle::LabelValue: {
                char label[kLabelMaxLength + 1];
                std::memcpy(label, l.text, static_cast<size_t>(o.labelLength));
                label[o.labelLength] = '\0';
                drawText(o.highlight ? kHighlight : kWhite, o.x, o.baseline, label);
                if (o.valueShown) {
                    // One byte more than the line's text, for the space put in front of the value.
                    char value[sizeof l.text + 1];
                    const char* rest = l.text + o.valueStart;
                    if (*rest)
                        std::snprintf(value, sizeof value, " %s", rest);
                    else
                        std::snprintf(value, sizeof value, " n/a");
                    // The value follows the label directly instead of lining up with the other
                    // values. A hidden value leaves its label standing.
                    const int x = o.x + static_cast<int>(measure(label));
                    drawText(o.highlight ? kHighlight : accent, x, o.baseline, value);
                }
                break;
            }
            case OSD_LineStyle::Header: {
                drawText(o.highlight ? kHighlight : accent, o.x, o.baseline, l.text);
                const int end = o.x + static_cast<int>(measure(l.text));
                // The rule starts 10 units after the text, so this check keeps it from running
                // backwards when a long header nearly fills the column.
                if (end < o.rightLimit - 10) {
                    const float y = static_cast<float>(o.baseline) + static_cast<float>(frame.charHeight) / 2.0f;
                    drawLine(static_cast<float>(end + 10), y, static_cast<float>(o.rightLimit), y, kRule, kRule[3]);
                }
                break;
            }
            case OSD_LineStyle::Plain: {
                drawText(o.highlight ? kHighlight : own, o.x, o.baseline, l.text);
                // If several lines hold the marker, each is underlined but the last one drawn owns
                // the hit box.
                if (debugPanel && std::strstr(l.text, kMarker)) {
                    const int w = static_cast<int>(measure(l.text));
                    const float y = static_cast<float>(o.baseline - 1);
                    drawLine(static_cast<float>(o.x), y, static_cast<float>(o.x + w), y, own, 0.5f);
                    // The hit box is kept in screen pixels, where the clicks arrive.
                    const auto sx = [&](int x) { return left + pixels(x - left); };
                    const auto sy = [&](int y) { return top - pixels(top - y); };
                    markerBox.valid = true;
                    markerBox.x1 = sx(o.x);
                    markerBox.x2 = sx(o.x + w);
                    markerBox.y1 = sy(o.baseline - 2);
                    markerBox.y2 = sy(o.baseline + frame.charHeight + 2);
                }
                break;
            }
        }
    }
    glPopMatrix();
}

// ---- panel mouse -------------------------------------------------------------------------

int OSD_HandlePanelMouse(OSD_Overlay* overlay, int x, int y, XPLMMouseStatus status) {
    if (!overlay || !overlay->window) return 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    XPLMGetWindowGeometry(overlay->window, &left, &top, &right, &bottom);
    switch (status) {
        case xplm_MouseDown:
            // The grab point relative to the top-left corner. With the corner at (10, 1000), a
            // press at (50, 980) stores 40 and 20; dragging to (80, 970) puts the corner at (40,
            // 990), so the panel does not jump to the cursor.
            overlay->dragOffsetX = x - left;
            overlay->dragOffsetY = top - y;
            overlay->dragging = 1;
            overlay->pressX = x;
            overlay->pressY = y;
            return 1;
        case xplm_MouseDrag: {
            if (!overlay->dragging) return 0;
            const int newLeft = x - overlay->dragOffsetX;
            const int newTop = y + overlay->dragOffsetY;
            XPLMSetWindowGeometry(overlay->window, newLeft, newTop, newLeft + (right - left), newTop - (top - bottom));
            return 1;
        }
        case xplm_MouseUp: {
            overlay->dragging = 0;
            // Read again because the drag has moved the window since the press.
            XPLMGetWindowGeometry(overlay->window, &left, &top, nullptr, nullptr);
            overlay->savedLeft = left;
            overlay->savedTop = top;
            // Set on any release, even after a plain click, and from then on the debug panel no
            // longer follows the flight information panel.
            overlay->hasSavedPosition = 1;
            const int dx = x - overlay->pressX, dy = y - overlay->pressY;
            // Moving by 3 and 2 pixels gives 13 and is still a click; 4 straight across gives 16
            // and is a drag. The marker test uses the release point, not the press.
            if (dx * dx + dy * dy <= kClickSlopSquared && overlay == &debugInfoOSD && markerBox.valid &&
                x >= markerBox.x1 && x <= markerBox.x2 && y >= markerBox.y1 && y <= markerBox.y2)
                if (windowHooks.openLiveTraffic) windowHooks.openLiveTraffic();
            return 1;
        }
        default:
            return 0;
    }
}

// Does nothing, since OSD_LayoutPanel assigns the columns afresh on each call.
void OSD_ResetDebugColumns() {}
