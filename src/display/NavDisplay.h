// Nav display window: the flight plan's waypoint list beside a north-up moving map of the
// route, with its own tabs (Departure, Route, Arrival; Route debug in developer mode), zoom
// and pan per tab, and the short notices other areas post onto it.
//
// The window is created on the first show and lives until NavDisplay_Destroy at shutdown;
// hiding keeps it. Its state (the tab, zoom, pan, scroll, banners) lives in
// display/NavDisplayState.h; the drawing is in NavDisplayList.cpp (frame, tabs, list) and
// NavDisplayMap.cpp (map). Main thread only.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "XPLMDisplay.h"

// Creates the window unless one exists (only NavDisplay_Show calls it).
void NavDisplay_Create();
// Creates the window when needed (gives up silently when it cannot), shows it, scrolls the
// list to the top and picks the tab from the flight phase, with that tab's zoom and pan.
void NavDisplay_Show();
// Remembers the window's position and the tab's view, and hides it.
void NavDisplay_Hide();
// Hides the nav display when it is visible, else shows it.
void NavDisplay_Toggle();
// Remembers its position and destroys it.
void NavDisplay_Destroy();
bool NavDisplay_IsVisible();

// For "navDisplayPosLeft" or "navDisplayPosTop": the value (base-10 integer) becomes the
// remembered left or top and the position counts as saved; other keys are ignored.
void NavDisplay_LoadPosition(const char* key, const char* value);
// The remembered position and whether one is saved.
void NavDisplay_GetSavedPosition(int& left, int& top, bool& saved);
// The saved position forgotten, as before any was read or remembered.
void NavDisplay_ForgetSavedPosition();
// Writes the two [Positions] lines of the remembered position to an open file.
void NavDisplay_SavePosition(FILE* file);

// The banners other areas post: enroute/NavDisplayNotices.h.

// The window's callbacks (registered through the entry guard).
void NavDisplay_DrawCB(XPLMWindowID window, void* refcon);
int NavDisplay_MouseCB(XPLMWindowID window, int x, int y, XPLMMouseStatus status, void* refcon);
void NavDisplay_KeyCB(XPLMWindowID window, char key, XPLMKeyFlags flags, char virtualKey, void* refcon,
                      int losingFocus);
XPLMCursorStatus NavDisplay_CursorCB(XPLMWindowID window, int x, int y, void* refcon);
int NavDisplay_WheelCB(XPLMWindowID window, int x, int y, int wheel, int clicks, void* refcon);
// The display has no right-click action: the click is taken, so it reaches nothing behind.
int NavDisplay_RightClickCB(XPLMWindowID window, int x, int y, XPLMMouseStatus status, void* refcon);

// One point of a procedure preview. Kinds: 0 departure runway end, 1 SID fix, 3 STAR fix
// or last route fix, 6 arrival runway end, 7 approximation or pattern point, 8 final point.
struct NavPreviewPoint {
    float latitude = 0.0f;
    float longitude = 0.0f;
    std::string label;
    int kind = 0;
};

// Keeps a copy of the points as the procedure preview and shows it.
void NavDisplay_ShowPreview(const std::vector<NavPreviewPoint>& points);
// Hides the preview and drops its points.
void NavDisplay_HidePreview();
// The preview's points, empty while it is hidden.
const std::vector<NavPreviewPoint>& NavDisplay_PreviewPoints();
// Draws a preview fitted into the rectangle at the zoom (the stored one without points);
// NavDisplayPreview.cpp.
void NavDisplay_DrawPreviewOverlay(int left, int top, int right, int bottom, const std::vector<NavPreviewPoint>* points,
                                   float zoom);
