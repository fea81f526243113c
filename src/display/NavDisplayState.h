// The nav display's module state, shared by its window and input code (NavDisplay.cpp) and
// its drawing (NavDisplayList.cpp, NavDisplayMap.cpp): the tab, zoom and pan per tab, the
// list scroll, the hit boxes and projection factors the drawing leaves for the input
// handlers, and the banners. Values at load are given beside each; main thread only.
#pragma once

#include <vector>

#include "XPLMDisplay.h"

class pilot;

// Tabs (display modes).
constexpr int kNavModeDeparture = 0;
constexpr int kNavModeRoute = 1;
constexpr int kNavModeArrival = 2;
constexpr int kNavModeRouteDebug = 3;  // developer mode only
constexpr int kNavModeCount = 4;

// Window layout, in pixels from the window's left (L) and top (T).
constexpr int kNavWindowWidth = 1440;
constexpr int kNavWindowHeight = 1030;
constexpr int kNavListRight = 489;     // the list column: L < x <= L + 489
constexpr int kNavDirectToLeft = 445;  // a row's "direct to" zone: L + 445 < x <= L + 489
constexpr int kNavMapLeft = 499;       // the map area for wheel and drag: x > L + 499
constexpr int kNavMapTopMargin = 27;   // ... and y < T - 27
constexpr int kNavFirstRowTop = 76;    // the first row's top edge at T - 76 (its centre line at T - 84)
constexpr int kNavRowHeight = 16;
// The shown list row drawn at height y (0 for the first, negative above it): a row spans
// 8 pixels either side of its centre line, and its top edge belongs to it, so the row a
// click picks is the row its "SET" lights up for.
constexpr int NavDisplay_ListRowAt(int windowTop, int y) {
    const int below = windowTop - kNavFirstRowTop - y;
    return below >= 0 ? below / kNavRowHeight : -1 - (-below - 1) / kNavRowHeight;
}
constexpr float kNavDefaultZoom = 0.16f;  // a tab's first view
constexpr float kNavDebugDefaultZoom = 1.0f;
constexpr float kNavMinZoom = 0.035f, kNavMaxZoom = 80.0f;  // the wheel's limits (Route debug: 0.5 up)

extern XPLMWindowID navDisplayWindow;                     // none until the first show
extern bool navDisplayVisible;                            // false
extern int navDisplayMode;                                // 1 (Route)
extern float navDisplayZoom;                              // 1.0
extern float navDisplayPanLat;                            // 0, degrees
extern float navDisplayPanLon;                            // 0, degrees
extern float navDisplayModeZoom[kNavModeCount];           // 1.0 each
extern float navDisplayModePanLat[kNavModeCount];         // 0 each
extern float navDisplayModePanLon[kNavModeCount];         // 0 each
extern bool navDisplayModeSaved[kNavModeCount];           // false: the tab has no remembered view
extern int navDisplayScrollOff;                           // 0: first shown row of the filtered list
extern int navDisplayListRows;                            // 20: rows the list can show (drawing)
extern bool navDisplayMapValid;                           // false until the drawing has projected once
extern float navDisplayMapCenterX, navDisplayMapCenterY;  // map centre pixel (drawing)
extern float navDisplayBaseScale;                         // 1.0: pixels per degree of latitude at zoom 1
extern float navDisplayCosLat;                            // 1.0: longitude factor
extern int navDisplayTabBottom, navDisplayTabTop;         // the tab row's extent (drawing)
extern int navDisplayTabLeft[kNavModeCount], navDisplayTabRight[kNavModeCount];
extern int navDisplayMouseX, navDisplayMouseY;  // last cursor position
extern bool navDisplayDragging;
extern int navDisplayDragLastX, navDisplayDragLastY;
extern bool navDisplayHasSavedPos;
extern int navDisplaySavedLeft, navDisplaySavedTop;

// The banners' notices the navigation posts (status notices, countdown, fix passed) are in
// enroute/NavDisplayNotices.h.

// The tabs' labels: "Departure", "Route", "Arrival", "Route debug".
extern const char* const kNavTabLabels[kNavModeCount];

// Whether a plan entry of that leg order is listed and mapped in the tab: Departure the SID
// (order 1), Route and Route debug everything, Arrival the STAR onward (order 3 or more).
bool NavDisplay_PassesFilter(int mode, int order);
// The indexes of the flight's plan entries the tab lists, in plan order.
std::vector<int> NavDisplay_FilteredIndexes(const pilot& flight, int mode);
// The number of tabs shown: 3, or 4 in developer mode.
int NavDisplay_TabCount();

// Puts every piece of the module state back to its value at load, destroying no window
// (tests, with the window already destroyed).
void NavDisplay_ResetState();
