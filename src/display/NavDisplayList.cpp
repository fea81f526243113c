// The nav display's draw callback: its entry checks and the order of the layers, the
// window background and left panel, the tab row and the waypoint list (with its developer
// "Route debug" variant). The map layers are in NavDisplayMap.cpp.
#include <cstdio>
#include <cstring>
#include <vector>

#include "XPLMDisplay.h"
#include "ui/MuiWindow.h"
#include "XPLMGraphics.h"
#include "XPLMProcessing.h"
#include "base/DeveloperMode.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "display/NavDisplayMap.h"
#include "display/NavDisplayBatch.h"
#include "display/NavDisplayState.h"
#include "enroute/NavDisplayNotices.h"
#include "flightplan/FlightPlanList.h"
#include "ui/Theme.h"

#include "base/OpenGL.h"

namespace {

constexpr const char* kTag = "NavDisplay_DrawCB";
constexpr float kPink[3] = {1.0f, 0.7f, 0.82f};
constexpr float kHeaderGrey = 0.78f;
constexpr float kFixPassedSeconds = 6.0f;
constexpr float kNameRoom = 84.0f, kShortNameRoom = 78.0f;

// The developer log of the window's popped-out state: the first frame, then each change.
bool firstFrame = true;
int lastPopped = 0;

struct Geometry {
    int l, t, r, b;
};

void gradientQuad(float left, float bottom, float right, float top, const float rgb[3], float leftAlpha,
                  float rightAlpha) {
    NavDisplay_SetShapeState();
    NavBatch_Begin(GL_QUADS);
    NavBatch_Color4f(rgb[0], rgb[1], rgb[2], leftAlpha);
    NavBatch_Vertex2f(left, bottom);
    NavBatch_Color4f(rgb[0], rgb[1], rgb[2], rightAlpha);
    NavBatch_Vertex2f(right, bottom);
    NavBatch_Vertex2f(right, top);
    NavBatch_Color4f(rgb[0], rgb[1], rgb[2], leftAlpha);
    NavBatch_Vertex2f(left, top);
    NavBatch_End();
}

void line(float x0, float y0, float x1, float y1, float r, float g, float b, float a) {
    NavDisplay_SetShapeState();
    NavBatch_LineWidth(1.0f);
    NavBatch_Color4f(r, g, b, a);
    NavBatch_Begin(GL_LINES);
    NavBatch_Vertex2f(x0, y0);
    NavBatch_Vertex2f(x1, y1);
    NavBatch_End();
}

float measure(const char* text) {
    return XPLMMeasureString(xplmFont_Proportional, text, static_cast<int>(std::strlen(text)));
}

void logPopState(XPLMWindowID window, int popped, const Geometry& g) {
    if (!developerDEBUG || (!firstFrame && popped == lastPopped)) return;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLfloat projection[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // The OS geometry means something only for a popped-out window.
    int ol = 0, ot = 0, orr = 0, ob = 0;
    if (popped) XPLMGetWindowGeometryOS(window, &ol, &ot, &orr, &ob);
    LogDebug(kTag,
             "NavDisplay_DrawCB POP-STATE popped=%d vp=[%d,%d,%d,%d] winGeom=[L%d T%d R%d B%d W%d H%d] "
             "osGeom=[L%d T%d R%d B%d W%d H%d] proj.s=[%.3f,%.3f,%.3f,%.3f]",
             popped, viewport[0], viewport[1], viewport[2], viewport[3], g.l, g.t, g.r, g.b, g.r - g.l, g.t - g.b, ol,
             ot, orr, ob, orr - ol, ot - ob, static_cast<double>(projection[0]), static_cast<double>(projection[5]),
             static_cast<double>(projection[12]), static_cast<double>(projection[13]));
    LogDebug(kTag, "NavDisplay_DrawCB POP-STATE using wL=%d wT=%d wR=%d wB=%d winW=%d winH=%d", g.l, g.t, g.r, g.b,
             g.r - g.l, g.t - g.b);
    lastPopped = popped;
    firstFrame = false;
}

void drawBackground(const Geometry& g) {
    const float L = static_cast<float>(g.l), T = static_cast<float>(g.t);
    const float R = static_cast<float>(g.r), B = static_cast<float>(g.b);
    NavDisplay_FillRect(L, B, R, T, 0.08f, 0.10f, 0.14f, 0.92f);
    NavDisplay_FillRect(L, B, L + 490, T - 28, 0.04f, 0.05f, 0.08f, 0.6f);
    NavDisplay_FillRect(L + 487, B + 12, L + 490, T - 28, themeAccent[0], themeAccent[1], themeAccent[2], 0.06f);
    line(L + 490, T - 28, L + 490, B + 12, 0.0f, 0.0f, 0.0f, 0.5f);
    line(L + 491, T - 28, L + 491, B + 12, 0.4f, 0.4f, 0.45f, 0.2f);
}

void drawTabs(const Geometry& g) {
    const int n = NavDisplay_TabCount();
    const int w = 466 / n;
    const float T = static_cast<float>(g.t);
    NavDisplay_FillRect(static_cast<float>(g.l + 12), T - 30, static_cast<float>(g.l + 478), T - 12, 0.18f, 0.2f, 0.22f,
                        1.0f);
    navDisplayTabBottom = g.t - 30;
    navDisplayTabTop = g.t - 12;
    for (int i = 0; i < n; ++i) {
        const int x0 = g.l + 12 + i * w;
        const int x1 = i == n - 1 ? g.l + 478 : x0 + w;
        navDisplayTabLeft[i] = x0;
        navDisplayTabRight[i] = x1;
        const char* label = kNavTabLabels[i];
        const int labelX = x0 + static_cast<int>((static_cast<float>(x1 - x0) - measure(label)) / 2.0f);
        if (i == navDisplayMode) {
            NavDisplay_FillRect(static_cast<float>(x0), T - 30, static_cast<float>(x1), T - 12, 0.25f, 0.28f, 0.32f,
                                1.0f);
            NavDisplay_FillRect(static_cast<float>(x0 + 2), T - 30, static_cast<float>(x1 - 2), T - 28, themeAccent[0],
                                themeAccent[1], themeAccent[2], 1.0f);
            NavDisplay_DrawText(1.0f, 1.0f, 1.0f, labelX, g.t - 26, label);
        } else {
            NavDisplay_DrawText(kHeaderGrey, kHeaderGrey, kHeaderGrey, labelX, g.t - 26, label);
        }
        if (i < n - 1) line(static_cast<float>(x1), T - 27, static_cast<float>(x1), T - 15, 0.35f, 0.38f, 0.42f, 1.0f);
    }
}

// The row's look by whether its fix is passed, active or ahead.
struct RowStyle {
    float dot[4];
    float dotSize;
    float k;     // text brightness
    float p[8];  // palette p1..p7 at p[1]..p[7]
};
const RowStyle kPassed = {{0.4f, 0.4f, 0.4f, 0.6f}, 4.0f, 0.4f, {0, 0.08f, 0.16f, 0.2f, 0.32f, 0.24f, 0.12f, 0.28f}};
const RowStyle kActive = {{1.0f, 0.7f, 0.82f, 1.0f}, 7.0f, 1.0f, {0, 0.2f, 0.4f, 0.5f, 0.8f, 0.6f, 0.3f, 0.7f}};
const RowStyle kAhead = {{1.0f, 1.0f, 1.0f, 0.5f}, 4.0f, 1.0f, {0, 0.2f, 0.4f, 0.5f, 0.8f, 0.6f, 0.3f, 0.7f}};

void badge(int order, const RowStyle& s, float out[4], const char** label) {
    const float* p = s.p;
    auto set = [&](float r, float g, float b, float a, const char* text) {
        out[0] = r;
        out[1] = g;
        out[2] = b;
        out[3] = a;
        *label = text;
    };
    switch (order) {
        case 0:
            set(p[2], p[2], p[2], p[6], "DEP");
            break;
        case 1:
            set(p[1], p[3], p[4], p[3], "SID");
            break;
        case 2:
            set(themeAccent[0] * s.k, themeAccent[1] * s.k, themeAccent[2] * s.k, p[6], "FPL");
            break;
        case 3:
            set(p[5], p[6], p[7], p[3], "STAR");
            break;
        case 4:
            set(p[7], p[3], p[1], p[2], "APX");
            break;
        case 5:
            set(p[7], p[3], p[1], p[2], "ILS");
            break;
        case 6:
            set(p[2], p[2], p[2], p[6], "ARR");
            break;
        default:
            set(p[2], p[2], p[2], p[6], "???");
            break;
    }
}

// The name cut to what fits the FIX column, with ".." after it when cut.
void fitName(char* name, size_t size) {
    if (measure(name) <= kNameRoom) return;
    size_t length = std::strlen(name);
    while (length > 1) {
        // One whole character off the end.
        do {
            --length;
        } while (length > 1 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80);
        name[length] = '\0';
        if (measure(name) <= kShortNameRoom) break;
    }
    if (length + 3 <= size) std::strcat(name, "..");
}

void drawRow(const Geometry& g, const pilot& f, int index, int y, bool ceilingMode, int* ceiling) {
    const pilot::flightPlanLoc& e = f.FlightPlan[static_cast<size_t>(index)];
    const int current = f.actualFlightPlanIndex;
    const bool passed = index < current, active = index == current;
    const RowStyle& s = passed ? kPassed : active ? kActive : kAhead;
    const float k = s.k;
    const float fy = static_cast<float>(y);
    const float L = static_cast<float>(g.l);
    const bool debugTab = navDisplayMode == kNavModeRouteDebug;

    if (active) {
        gradientQuad(L + 2, fy - 8, L + 488, fy + 8, kPink, 0.2f, 0.0f);
        NavDisplay_GlowDisc(L + 18, fy, 8.0f, 12, kPink[0], kPink[1], kPink[2], 0.2f);
    }
    NavDisplay_SetShapeState();
    NavBatch_Enable(GL_POINT_SMOOTH);
    NavBatch_PointSize(s.dotSize);
    NavBatch_Color4f(s.dot[0], s.dot[1], s.dot[2], s.dot[3]);
    NavBatch_Begin(GL_POINTS);
    NavBatch_Vertex2f(L + 18, fy);
    NavBatch_End();
    NavBatch_PointSize(1.0f);
    NavBatch_Disable(GL_POINT_SMOOTH);

    if (!debugTab) {
        float colour[4];
        const char* label = nullptr;
        badge(e.order, s, colour, &label);
        NavDisplay_FillRect(L + 27, fy - 7, L + 58, fy + 6, colour[0], colour[1], colour[2], colour[3]);
        NavDisplay_DrawText(k, k, k, g.l + 31, y - 5, label);
    }

    char name[64];
    std::snprintf(name, sizeof name, "%s", e.name.c_str());
    fitName(name, sizeof name);
    const int nameX = g.l + (debugTab ? 28 : 64);
    if (active)
        NavDisplay_DrawText(kPink[0], kPink[1], kPink[2], nameX, y - 6, name);
    else
        NavDisplay_DrawText(k, k, k, nameX, y - 6, name);

    int level = e.fl;
    bool raised = false;
    if (active && f.clearedFL > level) {
        level = f.clearedFL;
        raised = true;
    }
    // Below the cleared level the list holds each fix up to the highest level seen so far,
    // but for an at-or-below restriction.
    if (ceilingMode && level > 0 && e.restT != '-') {
        if (*ceiling > level) {
            level = *ceiling;
            raised = true;
        } else {
            *ceiling = level;
        }
    }
    if (level > 0) {
        char fl[32];
        std::snprintf(fl, sizeof fl, "FL%d", level);
        const int flX = g.l + (debugTab ? 112 : 147);
        if (raised)
            NavDisplay_DrawText(s.p[6], 0.85f * k, k, flX, y - 6, fl);
        else
            NavDisplay_DrawText(themeAccent[0] * k, themeAccent[1] * k, themeAccent[2] * k, flX, y - 6, fl);
    }

    if (debugTab) {
        NavDisplay_DrawText(0.85f * k, 0.85f * k, 0.85f * k, g.l + 172, y - 6, FlightLevelSourceLabel(e.flSrc));
        return;
    }
    if (e.rest > 0) {
        const char* prefix = e.restT == '+'   ? "above "
                             : e.restT == '-' ? "below "
                             : e.restT == 'B' ? "between "
                                              : "at ";
        char text[48];
        std::snprintf(text, sizeof text, "%sFL%d", prefix, e.rest);
        NavDisplay_DrawText(0.85f * k, 0.85f * k, 0.85f * k, g.l + 242, y - 6, text);
    }
    if (e.spd > 0) {
        const char* prefix = e.spdT == '-' ? "blw " : e.spdT == '+' ? "abv " : "at ";
        char text[32];
        std::snprintf(text, sizeof text, "%s%dkt", prefix, e.spd);
        NavDisplay_DrawText(s.p[5], s.p[5], s.p[5], g.l + 377, y - 6, text);
    }
    if (passed && navDisplayFixPassedName[0] != '\0' && e.name == navDisplayFixPassedName &&
        XPLMGetElapsedTime() - navDisplayFixPassedTime < kFixPassedSeconds)
        NavDisplay_DrawText(0.3f, 0.9f, 0.4f, g.l + 455, y - 6, "\xE2\x9C\x93");
    if (!active) {
        const bool hover = navDisplayMouseX >= g.l + 451 && navDisplayMouseX <= g.l + 485 &&
                           NavDisplay_ListRowAt(g.t, navDisplayMouseY) == NavDisplay_ListRowAt(g.t, y);
        if (hover)
            NavDisplay_DrawText(themeAccent[0], themeAccent[1], themeAccent[2], g.l + 455, y - 6, "SET");
        else
            NavDisplay_DrawText(k, k, k, g.l + 455, y - 6, "SET");
    }
}

void drawList(const Geometry& g, const pilot& f) {
    if (f.FlightPlan.empty()) {
        NavDisplay_DrawText(1.0f, 1.0f, 1.0f, g.l + 12, g.t - 68, "No flight plan filed");
        return;
    }
    const std::vector<int> listed = NavDisplay_FilteredIndexes(f, navDisplayMode);
    if (listed.empty()) {
        NavDisplay_DrawText(1.0f, 1.0f, 1.0f, g.l + 12, g.t - 68,
                            navDisplayMode == kNavModeDeparture ? "No departure fixes yet" : "No arrival fixes yet");
        return;
    }
    char title[32];
    std::snprintf(title, sizeof title, "Waypoints \xE2\x80\x94 %s", kNavTabLabels[navDisplayMode]);
    NavDisplay_DrawText(kPink[0], kPink[1], kPink[2], g.l + 12, g.t - 54, title);
    const float L = static_cast<float>(g.l), T = static_cast<float>(g.t);
    NavDisplay_SetShapeState();
    NavBatch_LineWidth(1.0f);
    NavBatch_Begin(GL_LINES);
    NavBatch_Color4f(themeAccent[0], themeAccent[1], themeAccent[2], 0.5f);
    NavBatch_Vertex2f(L + 12, T - 58);
    NavBatch_Color4f(themeAccent[0], themeAccent[1], themeAccent[2], 0.0f);
    NavBatch_Vertex2f(L + 478, T - 58);
    NavBatch_End();

    const float h = kHeaderGrey;
    if (navDisplayMode == kNavModeRouteDebug) {
        NavDisplay_DrawText(h, h, h, g.l + 28, g.t - 74, "FIX");
        NavDisplay_DrawText(h, h, h, g.l + 112, g.t - 74, "FL");
        NavDisplay_DrawText(h, h, h, g.l + 172, g.t - 74, "REASON");
    } else {
        NavDisplay_DrawText(h, h, h, g.l + 28, g.t - 74, "TYPE");
        NavDisplay_DrawText(h, h, h, g.l + 64, g.t - 74, "FIX");
        NavDisplay_DrawText(h, h, h, g.l + 177, g.t - 74, "FL");
        NavDisplay_DrawText(h, h, h, g.l + 242, g.t - 74, "ALT RESTR");
        NavDisplay_DrawText(h, h, h, g.l + 377, g.t - 74, "SPD RESTR");
    }

    const int height = (g.t - 90) - (g.b + 12);
    const int rows = height > 79 ? height / kNavRowHeight : 5;
    navDisplayListRows = rows;
    const int count = static_cast<int>(listed.size());
    if (navDisplayScrollOff > count - rows) navDisplayScrollOff = count - rows;
    if (navDisplayScrollOff < 0) navDisplayScrollOff = 0;
    // The list follows the active fix.
    for (int p = 0; p < count; ++p) {
        if (listed[static_cast<size_t>(p)] != f.actualFlightPlanIndex) continue;
        if (p < navDisplayScrollOff)
            navDisplayScrollOff = p;
        else if (p >= navDisplayScrollOff + rows)
            navDisplayScrollOff = p - rows + 1;
        break;
    }
    const int first = navDisplayScrollOff;
    const int end = count < first + rows ? count : first + rows;
    const int shown = end - first;

    line(L + 18, T - 82, L + 18, static_cast<float>((g.t - 90) - 16 * (shown - 1) + 8), themeAccent[0], themeAccent[1],
         themeAccent[2], 0.12f);

    const bool ceilingMode = f.todReached == 0 && static_cast<int>(f.flightPhase) < 3 && f.clearedFL >= 1;
    int ceiling = f.clearedFL;
    for (int row = 0; row < shown; ++row)
        drawRow(g, f, listed[static_cast<size_t>(first + row)], g.t - 84 - kNavRowHeight * row, ceilingMode, &ceiling);

    if (first > 0) NavDisplay_DrawText(0.5f, 0.5f, 0.5f, g.l + 240, g.t - 54, "\xE2\x96\xB2");
    if (end < count) NavDisplay_DrawText(0.5f, 0.5f, 0.5f, g.l + 240, g.b + 12, "\xE2\x96\xBC");
}

}  // namespace

void NavDisplay_DrawCB(XPLMWindowID window, void*) {
    MUI_RaiseIfAsked(window);
    if (!XPLMGetWindowIsVisible(window)) {
        if (navDisplayVisible && developerDEBUG)
            PrintDebug(kTag, "window flagged visible but XPLM reports hidden \xE2\x80\x94 syncing off");
        navDisplayVisible = false;
        return;
    }
    if (!navDisplayVisible) return;
    const int popped = XPLMWindowIsPoppedOut(window);
    Geometry g{};
    XPLMGetWindowGeometry(window, &g.l, &g.t, &g.r, &g.b);
    logPopState(window, popped, g);

    const pilot& f = pilotObj;
    const float elapsed = XPLMGetElapsedTime();
    NavDisplay_SetShapeState();
    // Each layer's shapes are drawn together at its end, then its labels (NavDisplayBatch.h).
    NavBatch_BeginLayer();
    drawBackground(g);
    drawTabs(g);
    drawList(g, f);
    NavBatch_EndLayer();

    NavDisplayMapView view = NavDisplay_MapFrame(g.l, g.t, g.r, g.b);
    NavBatch_BeginLayer();
    NavDisplay_DrawMapFrame(view);
    NavBatch_EndLayer();
    // Until the user zooms or drags the tab's map, it keeps the active part of the route
    // framed as the flight moves along it (and as the plan fills in after the map opened).
    if (navDisplayMode != kNavModeRouteDebug && !navDisplayModeSaved[navDisplayMode] && !navDisplayDragging) {
        float zoom = 0.0f, panLat = 0.0f, panLon = 0.0f;
        if (NavDisplay_ActivePartView(f, navDisplayMode, view, kNavMinZoom, kNavMaxZoom, &zoom, &panLat, &panLon)) {
            navDisplayZoom = zoom;
            navDisplayPanLat = panLat;
            navDisplayPanLon = panLon;
        }
    }
    float baseScale = 1.0f;
    if (NavDisplay_FitView(f, navDisplayMode, navDisplayZoom, navDisplayPanLat, navDisplayPanLon, &view, &baseScale) !=
        NavMapExtent::Placed) {
        NavBatch_BeginLayer();
        NavDisplay_DrawNoRouteData(view);
        NavBatch_EndLayer();
        NavBatch_Disable(GL_LINE_SMOOTH);
        return;
    }
    navDisplayBaseScale = baseScale;
    navDisplayCosLat = view.cosLat;
    navDisplayMapCenterX = view.centerX;
    navDisplayMapCenterY = view.centerY;
    navDisplayMapValid = true;

    // The labels take their places by their worth before any is drawn, round the scale bar
    // and north marker: the own aircraft's, the route's fixes, the departure and arrival
    // labels, the flow badges and runway names; the lesser labels keep clear of them.
    NavDisplay_ClearMapLabels(view);
    NavDisplay_ClaimScaleAndNorth(view);
    NavDisplay_ClaimOwnAircraftLabel(view);
    NavDisplay_PlaceFixLabels(view, f, navDisplayMode);
    NavDisplay_PlaceAirportMarkerLabels(view, f, navDisplayMode);
    NavDisplay_PlaceAirportLabels(view);
    auto layer = [](auto&& draw) {
        NavBatch_BeginLayer();
        draw();
        NavBatch_EndLayer();
    };
    const int mode = navDisplayMode;
    if (mode != kNavModeRouteDebug) {
        NavDisplay_DrawWeatherRadar(view);  // draws its picture itself
        layer([&] { NavDisplay_DrawNearbyAirports(view); });
    }
    layer([&] { NavDisplay_DrawRouteLegs(view, f, mode); });
    layer([&] { NavDisplay_DrawTaxiGuide(view, f, mode); });
    layer([&] { NavDisplay_DrawNextLegMarker(view, f, elapsed); });
    layer([&] { NavDisplay_DrawFixes(view, f, mode, elapsed); });
    NavDisplay_DrawVfrPattern(view, f, mode);  // dashed: drawn as it goes
    layer([&] { NavDisplay_DrawAirportMarkers(view, f, mode); });
    layer([&] { NavDisplay_DrawAirportLayouts(view); });
    layer([&] { NavDisplay_DrawLiveTraffic(view); });
    layer([&] { NavDisplay_DrawOwnAircraft(view); });
    layer([&] { NavDisplay_DrawTrafficHover(view); });
    // The simulator's own drawing after this window does not expect smoothed lines; the
    // scale bar and north marker, axis-aligned and short, need none either (and labels
    // drawn last after smoothed lines leave Mesa's software renderer, as xpsim uses it,
    // filling no untextured polygon in the frames after).
    NavBatch_Disable(GL_LINE_SMOOTH);
    layer([&] { NavDisplay_DrawScaleAndNorth(view); });
    layer([&] { NavDisplay_DrawBanners(view); });
}
