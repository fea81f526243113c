// The nav display's window, its state and its input: creating, showing, hiding and
// destroying the window with its remembered position, the tab chosen from the flight
// phase, the mouse (map drag, tabs, "direct to" on a list row), the wheel (list scroll,
// zoom about the pointer), the cursor, and the banners other areas post.
#include "display/NavDisplay.h"
#include "ui/MuiWindow.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "XPLMNavigation.h"
#include "XPLMProcessing.h"
#include "airport/FmsProgramming.h"
#include "airport/RouteGeometry.h"
#include "base/CheckedNumbers.h"
#include "base/DeveloperMode.h"
#include "base/EntryGuard.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "display/NavDisplayMap.h"
#include "display/NavDisplayRadar.h"
#include "display/NavDisplayState.h"
#include "enroute/NavDisplayNotices.h"
#include "radio/RadioBoxMetrics.h"
#include "ui/Monitors.h"
#include "ui/VrWindows.h"

XPLMWindowID navDisplayWindow = nullptr;
bool navDisplayVisible = false;
int navDisplayMode = kNavModeRoute;
float navDisplayZoom = 1.0f;
float navDisplayPanLat = 0.0f;
float navDisplayPanLon = 0.0f;
float navDisplayModeZoom[kNavModeCount] = {1.0f, 1.0f, 1.0f, 1.0f};
float navDisplayModePanLat[kNavModeCount] = {};
float navDisplayModePanLon[kNavModeCount] = {};
bool navDisplayModeSaved[kNavModeCount] = {};
int navDisplayScrollOff = 0;
int navDisplayListRows = 20;
bool navDisplayMapValid = false;
float navDisplayMapCenterX = 0.0f, navDisplayMapCenterY = 0.0f;
float navDisplayBaseScale = 1.0f;
float navDisplayCosLat = 1.0f;
int navDisplayTabBottom = 0, navDisplayTabTop = 0;
int navDisplayTabLeft[kNavModeCount] = {}, navDisplayTabRight[kNavModeCount] = {};
int navDisplayMouseX = 0, navDisplayMouseY = 0;
bool navDisplayDragging = false;
int navDisplayDragLastX = 0, navDisplayDragLastY = 0;
bool navDisplayHasSavedPos = false;
int navDisplaySavedLeft = 0, navDisplaySavedTop = 0;

const char* const kNavTabLabels[kNavModeCount] = {"Departure", "Route", "Arrival", "Route debug"};

namespace {

std::vector<NavPreviewPoint> previewPoints;

constexpr int kMinWidth = 700, kMinHeight = 480, kMaxWidth = 1800, kMaxHeight = 1200;
constexpr int kScreenMargin = 10;
constexpr int kTopMargin = 60;
constexpr float kZoomInStep = 1.15f, kZoomOutStep = 0.87f;
constexpr float kMinZoom = kNavMinZoom, kMinDebugZoom = 0.5f, kMaxZoom = kNavMaxZoom;
constexpr float kDirectToDistanceReset = 100.0f;

float now() { return XPLMGetElapsedTime(); }

void saveViewIntoMode() {
    if (navDisplayMode < 0 || navDisplayMode >= kNavModeCount) return;
    navDisplayModeZoom[navDisplayMode] = navDisplayZoom;
    navDisplayModePanLat[navDisplayMode] = navDisplayPanLat;
    navDisplayModePanLon[navDisplayMode] = navDisplayPanLon;
}

void rememberWindowPosition() {
    if (VrWindows_InVr(navDisplayWindow)) return;  // no place on the monitors: the one remembered stays
    int left = 0, top = 0;
    XPLMGetWindowGeometry(navDisplayWindow, &left, &top, nullptr, nullptr);
    navDisplaySavedLeft = left;
    navDisplaySavedTop = top;
    navDisplayHasSavedPos = true;
}

// The tab the flight phase calls for.
int modeForPhase(const pilot& flight) {
    const int phase = static_cast<int>(flight.flightPhase);
    if (phase <= 0) return kNavModeDeparture;
    if (phase >= 4) return kNavModeArrival;
    const int index = flight.actualFlightPlanIndex;
    if (index < 0 || index >= static_cast<int>(flight.FlightPlan.size())) return kNavModeRoute;
    const int order = flight.FlightPlan[static_cast<size_t>(index)].order;
    if (order <= 1) return kNavModeDeparture;
    if (order == 2) return kNavModeRoute;
    return kNavModeArrival;
}

// The tab's remembered view, or its first one: framed round the active part of the route
// (the whole route at the default zoom is too far out to read in cruise), else the
// default zoom over everything the tab shows.
void restoreModeView(int mode, float defaultZoom) {
    if (navDisplayModeSaved[mode]) {
        navDisplayZoom = navDisplayModeZoom[mode];
        navDisplayPanLat = navDisplayModePanLat[mode];
        navDisplayPanLon = navDisplayModePanLon[mode];
        return;
    }
    navDisplayZoom = defaultZoom;
    navDisplayPanLat = navDisplayPanLon = 0.0f;
    if (mode == kNavModeRouteDebug || !navDisplayWindow) return;
    int left = 0, top = 0, right = 0, bottom = 0;
    XPLMGetWindowGeometry(navDisplayWindow, &left, &top, &right, &bottom);
    float zoom = 0.0f, panLat = 0.0f, panLon = 0.0f;
    if (NavDisplay_ActivePartView(pilotObj, mode, NavDisplay_MapFrame(left, top, right, bottom), kMinZoom, kMaxZoom,
                                  &zoom, &panLat, &panLon)) {
        navDisplayZoom = zoom;
        navDisplayPanLat = panLat;
        navDisplayPanLon = panLon;
    }
}

void selectTab(int mode) {
    navDisplayMode = mode;
    navDisplayScrollOff = 0;
    restoreModeView(mode, mode == kNavModeRouteDebug ? kNavDebugDefaultZoom : kNavDefaultZoom);
}

// Makes plan entry k the active one at the user's request.
void directTo(pilot* flight, int k, int filteredIndex, int mouseX, int setThreshold) {
    for (pilot::flightPlanLoc& e : flight->FlightPlan) e.forced = false;
    SetFlightPlanIndex(flight, k, "NavDisplay click (direct-to user action)");
    pilot::flightPlanLoc& entry = flight->FlightPlan[static_cast<size_t>(k)];
    entry.forced = true;
    flight->switchToNextPoint = 0;
    flight->switchToNextPointFromUser = false;
    flight->prossimoFixTrigged = false;
    flight->siAllontanaDalFix = false;
    flight->distanzaMinimaWaypoint = 0.0f;
    flight->ultimaVoltaInDirContraria = 0.0f;
    flight->lastDistanceToActWP = kDirectToDistanceReset;
    flight->lastFixSwitchTime = now();
    calcolaDistanzaRimanente(flight);
    // The FMS entry holding that fix (after the departure airport, and past any waypoint
    // only the plan has).
    if (enableFmcProgramming) FmsDirectTo(flight, FmsEntryForPlanIndex(flight, k));
    char line[128];
    std::snprintf(line, sizeof line, "Direct to %s", entry.name.c_str());
    StampaLineaSchermo(line);
    if (developerDEBUG)
        LogRaw(
            "Vorlane:NavDisplay SET \xE2\x80\x94 realIdx=%d name=%s forced=1 pendingSwitch=0 (filtIdx=%d mx=%d "
            "setThreshold=%d)\n",
            k, entry.name.c_str(), filteredIndex, mouseX, setThreshold);
}

// A press outside the map: a tab, or a list row.
void pressOutsideMap(int x, int y, int left, int top, int bottom) {
    if (developerDEBUG)
        LogRaw("Vorlane:NavDisplay CLICK mouseDown mx=%d my=%d wL=%d wT=%d wB=%d listW=%d onMap=%d\n", x, y, left, top,
               bottom, kNavListRight + 1, 0);
    if (y >= navDisplayTabBottom && y <= navDisplayTabTop) {
        for (int tab = 0; tab < NavDisplay_TabCount(); ++tab) {
            if (x >= navDisplayTabLeft[tab] && x <= navDisplayTabRight[tab]) {
                selectTab(tab);
                return;
            }
        }
    }
    if (pilotObj.FlightPlan.empty() || x <= left || x > left + kNavListRight) return;
    const std::vector<int> listed = NavDisplay_FilteredIndexes(pilotObj, navDisplayMode);
    const int row = NavDisplay_ListRowAt(top, y);
    const int filtered = navDisplayScrollOff + row;
    const int setThreshold = left + kNavDirectToLeft;
    if (filtered < 0 || filtered >= static_cast<int>(listed.size())) {
        if (developerDEBUG)
            LogRaw("Vorlane:NavDisplay click OUT OF RANGE \xE2\x80\x94 filtIdx=%d filtSize=%d\n", filtered,
                   static_cast<int>(listed.size()));
        return;
    }
    const int k = listed[static_cast<size_t>(filtered)];
    if (x > setThreshold) {
        directTo(&pilotObj, k, filtered, x, setThreshold);
    } else if (developerDEBUG) {
        LogRaw("Vorlane:NavDisplay MISS SET \xE2\x80\x94 realIdx=%d mx=%d < setThreshold=%d (need %dpx more right)\n",
               k, x, setThreshold, setThreshold - x + 1);
    }
}

// The simulator's close box hides the window behind the plugin's back.
bool hiddenBySimulator(XPLMWindowID window) {
    if (XPLMGetWindowIsVisible(window)) return false;
    navDisplayVisible = false;
    NavDisplay_StopRadar();
    return true;
}

}  // namespace

bool NavDisplay_PassesFilter(int mode, int order) {
    switch (mode) {
        case kNavModeDeparture:
            return order == 1;
        case kNavModeArrival:
            return order >= 3;
        default:
            return true;
    }
}

std::vector<int> NavDisplay_FilteredIndexes(const pilot& flight, int mode) {
    std::vector<int> out;
    for (size_t i = 0; i < flight.FlightPlan.size(); ++i)
        if (NavDisplay_PassesFilter(mode, flight.FlightPlan[i].order)) out.push_back(static_cast<int>(i));
    return out;
}

int NavDisplay_TabCount() { return developerDEBUG ? 4 : 3; }

void NavDisplay_Create() {
    static constexpr const char* kTag = "NavDisplay_Create";
    PrintDebug(kTag, "Entering NavDisplay_Create");
    if (navDisplayWindow) {
        PrintDebug(kTag, "Window already exists, returning early");
        return;
    }
    int l = 0, t = 0, r = 0, b = 0;
    MUI_GetUIBounds(&l, &t, &r, &b);
    // The window stands between the radio box and the top margin: on a monitor too short
    // for its whole height (under about 1,200 px) it shrinks to that room, so its title bar,
    // tabs and scale bar all show and the box stays free.
    const int floor = b + kScreenMargin + RadioBox_ReservedHeight();
    const int width = std::max(std::min(kNavWindowWidth, r - l - 2 * kScreenMargin), 1);
    const int height = std::max(std::min(kNavWindowHeight, t - kTopMargin - floor), 1);
    int left, top;
    if (navDisplayHasSavedPos && navDisplaySavedLeft != 0) {
        left = navDisplaySavedLeft;
        top = navDisplaySavedTop;
    } else {
        left = l + (r - l - width) / 2;
        top = t - (t - b - height) / 3;
    }
    // Kept on the monitor, the bottom edge above the radio box last.
    if (left + width - 1 >= r - kScreenMargin) left = r - width - kScreenMargin;
    if (left < l + kScreenMargin) left = l + kScreenMargin;
    if (top > t - kTopMargin) top = t - kTopMargin;
    if (top - (height - 1) <= floor) top = floor + height;

    navDisplayWindow =
        MUI_CreatePlainWindow(left, top, left + width, top - height,
                              {VORLANE_GUARDED(NavDisplay_DrawCB), VORLANE_GUARDED(NavDisplay_MouseCB),
                               VORLANE_GUARDED(NavDisplay_KeyCB), VORLANE_GUARDED(NavDisplay_CursorCB),
                               VORLANE_GUARDED(NavDisplay_WheelCB), VORLANE_GUARDED(NavDisplay_RightClickCB)});
    if (!navDisplayWindow) {
        PrintDebug(kTag, "ERROR: XPLMCreateWindowEx returned NULL!");
        return;
    }
    XPLMSetWindowPositioningMode(navDisplayWindow, xplm_WindowPositionFree, -1);
    XPLMSetWindowResizingLimits(navDisplayWindow, std::min(kMinWidth, width), std::min(kMinHeight, height), kMaxWidth,
                                kMaxHeight);
    XPLMSetWindowTitle(navDisplayWindow, "Nav Display");
    VrWindows_Follow(navDisplayWindow);
    LogDebug(kTag, "Window created OK, pos=(%d,%d) size=%dx%d", left, top, width, height);
}

void NavDisplay_Show() {
    static constexpr const char* kTag = "NavDisplay_Show";
    LogDebug(kTag, "Entering NavDisplay_Show, window=%s", navDisplayWindow ? "exists" : "NULL");
    NavDisplay_Create();
    if (!navDisplayWindow) return;
    XPLMSetWindowIsVisible(navDisplayWindow, 1);
    navDisplayVisible = true;
    navDisplayScrollOff = 0;
    navDisplayMode = modeForPhase(pilotObj);
    restoreModeView(navDisplayMode, kNavDefaultZoom);
    LogDebug(kTag, "Auto-tab: flightPhase=%d fpIdx=%d \xE2\x86\x92 mode=%d (%s), zoom=%.2f",
             static_cast<int>(pilotObj.flightPhase), pilotObj.actualFlightPlanIndex, navDisplayMode,
             kNavTabLabels[navDisplayMode], static_cast<double>(navDisplayZoom));
}

void NavDisplay_Hide() {
    static constexpr const char* kTag = "NavDisplay_Hide";
    if (!navDisplayWindow) {
        PrintDebug(kTag, "No window to hide");
        return;
    }
    PrintDebug(kTag, "Hiding window");
    rememberWindowPosition();
    saveViewIntoMode();
    navDisplayVisible = false;
    XPLMSetWindowIsVisible(navDisplayWindow, 0);
    NavDisplay_StopRadar();
}

void NavDisplay_Toggle() {
    int simVisible = -1;
    if (navDisplayWindow) {
        simVisible = XPLMGetWindowIsVisible(navDisplayWindow);
        navDisplayVisible = simVisible != 0;
    }
    LogDebug("NavDisplay_Toggle",
             "NavDisplay_Toggle: window=%s xplmVisible=%d navDisplayVisible=%d \xE2\x86\x92 will %s",
             navDisplayWindow ? "exists" : "NULL", simVisible, navDisplayVisible ? 1 : 0,
             navDisplayVisible ? "HIDE" : "SHOW");
    if (navDisplayVisible)
        NavDisplay_Hide();
    else
        NavDisplay_Show();
}

void NavDisplay_Destroy() {
    if (!navDisplayWindow) return;
    NavDisplay_StopRadar();
    NavDisplay_ResetRadar();  // the plugin is being unloaded: nothing looked up survives it
    rememberWindowPosition();
    VrWindows_Forget(navDisplayWindow);
    XPLMDestroyWindow(navDisplayWindow);
    navDisplayVisible = false;
    navDisplayWindow = nullptr;
}

bool NavDisplay_IsVisible() { return navDisplayVisible; }

void NavDisplay_ForgetSavedPosition() {
    navDisplayHasSavedPos = false;
    navDisplaySavedLeft = navDisplaySavedTop = 0;
}

void NavDisplay_LoadPosition(const char* key, const char* value) {
    if (!key || !value) return;
    const bool isLeft = std::strcmp(key, "navDisplayPosLeft") == 0;
    if (!isLeft && std::strcmp(key, "navDisplayPosTop") != 0) return;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(value, &end, 10);
    if (end == value || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) {
        LogError("NavDisplay", "%s=%s is not a whole number; the nav display's position is left as it was", key, value);
        return;
    }
    if (!PlausibleScreenCoordinate(parsed)) {
        LogError("NavDisplay", "%s=%s lies off any screen; the nav display's position is left as it was", key, value);
        return;
    }
    (isLeft ? navDisplaySavedLeft : navDisplaySavedTop) = static_cast<int>(parsed);
    navDisplayHasSavedPos = true;
}

void NavDisplay_GetSavedPosition(int& left, int& top, bool& saved) {
    left = navDisplaySavedLeft;
    top = navDisplaySavedTop;
    saved = navDisplayHasSavedPos;
}

void NavDisplay_SavePosition(FILE* file) {
    if (!file) return;
    std::fprintf(file, "navDisplayPosLeft=%d\n", navDisplaySavedLeft);
    std::fprintf(file, "navDisplayPosTop=%d\n", navDisplaySavedTop);
}

// x and y are global boxels, as for every window made with XPLMCreateWindowEx.
int NavDisplay_MouseCB(XPLMWindowID window, int x, int y, XPLMMouseStatus status, void*) {
    if (hiddenBySimulator(window)) return 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    XPLMGetWindowGeometry(window, &left, &top, &right, &bottom);
    const bool onMap = x > left + kNavMapLeft && x <= right && y >= bottom && y < top - kNavMapTopMargin;

    if (status == xplm_MouseDown && onMap) {
        navDisplayDragging = true;
        navDisplayDragLastX = x;
        navDisplayDragLastY = y;
    } else if (status == xplm_MouseDrag && navDisplayDragging) {
        if (navDisplayMapValid) {
            const float dx = static_cast<float>(x - navDisplayDragLastX);
            const float dy = static_cast<float>(y - navDisplayDragLastY);
            navDisplayPanLat -= dy / (navDisplayZoom * navDisplayBaseScale);
            navDisplayPanLon -= dx / (navDisplayZoom * navDisplayBaseScale * navDisplayCosLat);
        }
        saveViewIntoMode();
        navDisplayModeSaved[navDisplayMode] = true;
        navDisplayDragLastX = x;
        navDisplayDragLastY = y;
    } else if (status == xplm_MouseUp) {
        navDisplayDragging = false;
    } else if (status == xplm_MouseDown) {
        pressOutsideMap(x, y, left, top, bottom);
    }
    return 1;
}

void NavDisplay_KeyCB(XPLMWindowID, char, XPLMKeyFlags, char, void*, int) {}

XPLMCursorStatus NavDisplay_CursorCB(XPLMWindowID window, int x, int y, void*) {
    if (hiddenBySimulator(window)) return xplm_CursorDefault;
    navDisplayMouseX = x;
    navDisplayMouseY = y;
    int left = 0;
    XPLMGetWindowGeometry(window, &left, nullptr, nullptr, nullptr);
    if (y >= navDisplayTabBottom && y <= navDisplayTabTop)
        for (int tab = 0; tab < NavDisplay_TabCount(); ++tab)
            if (x >= navDisplayTabLeft[tab] && x <= navDisplayTabRight[tab]) return xplm_CursorArrow;
    if (x > left + kNavDirectToLeft && x <= left + kNavListRight) return xplm_CursorArrow;
    return xplm_CursorDefault;
}

int NavDisplay_RightClickCB(XPLMWindowID window, int, int, XPLMMouseStatus, void*) {
    return hiddenBySimulator(window) ? 0 : 1;
}

int NavDisplay_WheelCB(XPLMWindowID window, int x, int y, int, int clicks, void*) {
    if (hiddenBySimulator(window)) return 0;
    int left = 0;
    XPLMGetWindowGeometry(window, &left, nullptr, nullptr, nullptr);
    if (x <= left + kNavListRight) {
        navDisplayScrollOff -= clicks;
        if (navDisplayScrollOff < 0) {
            navDisplayScrollOff = 0;
        } else {
            const int listed = static_cast<int>(NavDisplay_FilteredIndexes(pilotObj, navDisplayMode).size());
            const int last = listed - navDisplayListRows;
            if (navDisplayScrollOff > last) navDisplayScrollOff = last < 0 ? 0 : last;
        }
    } else if (x > left + kNavMapLeft) {
        const float oldZoom = navDisplayZoom;
        float zoom = oldZoom * (clicks >= 1 ? kZoomInStep : kZoomOutStep);
        const float lowest = navDisplayMode == kNavModeRouteDebug ? kMinDebugZoom : kMinZoom;
        if (zoom < lowest) zoom = lowest;
        if (zoom > kMaxZoom) zoom = kMaxZoom;
        navDisplayZoom = zoom;
        if (navDisplayMapValid && zoom != oldZoom) {
            // The point under the pointer stays where it is.
            const float k = 1.0f / oldZoom - 1.0f / zoom;
            navDisplayPanLat += (static_cast<float>(y) - navDisplayMapCenterY) / navDisplayBaseScale * k;
            navDisplayPanLon +=
                (static_cast<float>(x) - navDisplayMapCenterX) / (navDisplayBaseScale * navDisplayCosLat) * k;
        }
        saveViewIntoMode();
        navDisplayModeSaved[navDisplayMode] = true;
    }
    return 1;
}

void NavDisplay_ResetState() {
    navDisplayWindow = nullptr;
    navDisplayVisible = false;
    navDisplayMode = kNavModeRoute;
    navDisplayZoom = 1.0f;
    navDisplayPanLat = navDisplayPanLon = 0.0f;
    for (int m = 0; m < kNavModeCount; ++m) {
        navDisplayModeZoom[m] = 1.0f;
        navDisplayModePanLat[m] = navDisplayModePanLon[m] = 0.0f;
        navDisplayModeSaved[m] = false;
        navDisplayTabLeft[m] = navDisplayTabRight[m] = 0;
    }
    navDisplayScrollOff = 0;
    navDisplayListRows = 20;
    navDisplayMapValid = false;
    navDisplayMapCenterX = navDisplayMapCenterY = 0.0f;
    navDisplayBaseScale = navDisplayCosLat = 1.0f;
    navDisplayTabBottom = navDisplayTabTop = 0;
    navDisplayMouseX = navDisplayMouseY = 0;
    navDisplayDragging = false;
    navDisplayDragLastX = navDisplayDragLastY = 0;
    NavDisplay_ForgetSavedPosition();
    NavDisplay_ResetNotices();
    previewPoints.clear();
    NavDisplay_ResetRadar();
    NavDisplay_ResetAirportRefs();
}

void NavDisplay_ShowPreview(const std::vector<NavPreviewPoint>& points) { previewPoints = points; }
void NavDisplay_HidePreview() { previewPoints.clear(); }
const std::vector<NavPreviewPoint>& NavDisplay_PreviewPoints() { return previewPoints; }
