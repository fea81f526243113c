// The "Traffic Taxi Map": a developer window of the runway crossings along the flight's
// taxi route (a state panel: the crossing the ATC flow is at, the dialog and radio flags,
// each crossing's status, flags and live distances) beside a map of the ground situation
// (the taxi network and runways of the nearer airport model, the guide line with its
// passed part dimmed, the crossings' bars and intersections, the aircraft with its next
// target and the way there, and the live traffic with a predicted taxi path for each
// aircraft on the ground). It only reads; it changes nothing in the flight.
//
// The view (zoom, pan, remembered position, last map rectangle and projection) lives at
// file scope from load to unload. The window is made on the first toggle inside the UI
// monitor. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "autofly/DevMapDraw.h"
#include "base/Pilot.h"

struct CDBG_MapPoint {
    double lat = 0.0;
    double lon = 0.0;
};

struct CDBG_ScreenPoint {
    int x = 0;
    int y = 0;
};

// A map target: a hold-short point, runway end, or the aircraft's own next stop.
struct CDBG_Target {
    bool found = false;
    double lat = 0.0;
    double lon = 0.0;
    char kind[32] = {};   // "HS", "RWY", "HOLD", "VAC CL", "NEXT HS" or "NEXT RWY"
    char runway[8] = {};  // runway designator, empty when none
    devmap::Rgba colour;
};

// The nearest point of the guide line to a given point.
struct CDBG_GuideProjection {
    bool found = false;
    int segment = 0;  // joins guide points segment and segment + 1
    double fraction = 0.0;
    double lat = 0.0;
    double lon = 0.0;
    double alongNm = 0.0;     // along the guide from its first point
    double distanceNm = 0.0;  // from the given point
};

// Shows or hides the window, making it on first use.
void CrossingDebug_Toggle();
// Remembers the window's position and releases it (plugin stop and reset).
void CrossingDebug_Destroy();
bool CrossingDebug_IsVisible();

// The pieces of a frame.
// The first crossing at or after currentCrossingIndex not yet cleared, else the index itself.
int CrossingDebug_EffectiveIndex(const pilot& flight);
// A crossing row's status word and its colour.
const char* CrossingDebug_StatusWord(const pilot::runwayCrossing& crossing, int index, int effectiveIndex,
                                     devmap::Rgba* colour);
// The airport model the map shows: the departure or the arrival model; null when both are empty.
const Parser* CrossingDebug_PickAirport();
// The distance (nm) from a point to the model's nearest runway end, hold-short point or
// sampled taxi node; 999999 when it has none.
double CrossingDebug_AirportFeatureDistance(const Parser& model, double lat, double lon);
// The nearest hold-short point (else runway end) of a position; true within 5 nm.
bool CrossingDebug_NearestAirportTarget(const Parser* model, CDBG_Target* out, double lat, double lon);
// The aircraft's own next target from the crossing state.
bool CrossingDebug_OwnTarget(CDBG_Target* out);
bool CrossingDebug_ProjectOnGuide(CDBG_GuideProjection* out, double lat, double lon);
void CrossingDebug_AppendMapPoint(std::vector<CDBG_MapPoint>& points, double lat, double lon);
// The label of a dashed path or line: "%s %.4f nm %ds", or without the seconds at 1 kt or less.
std::string CrossingDebug_DashLabel(const char* label, double distanceNm, double speedKt);
// The "on" pieces of a dashed path (8 pixels on, 8 off, one phase along the whole path),
// as (x0, y0, x1, y1) quadruples.
std::vector<float> CrossingDebug_DashPieces(const std::vector<CDBG_ScreenPoint>& points);
// The runway lines the map draws: each pair of ends, and a last end without a partner
// paired with the point 0.018 degrees along its heading. Quadruples (lat0, lon0, lat1,
// lon1); lonFactor is the cosine of the map's mid-latitude.
std::vector<double> CrossingDebug_RunwayLines(const Parser& model, double lonFactor);
// The window's rectangle for the UI bounds (left, top, right, bottom) and the remembered
// position, when there is one.
void CrossingDebug_PlaceWindow(int l, int t, int r, int b, bool remembered, int rememberedLeft, int rememberedTop,
                               int* left, int* top, int* right, int* bottom);

// What the last frame drew of one traffic aircraft's way to its target.
struct CDBG_TrafficWay {
    std::string callsign;
    bool predicted = false;  // along the route builder's path; false: a straight dashed line
    double distanceNm = 0.0;
    std::string label;
    CDBG_Target target;
};

// The view and the last frame, for the tests and the benchmark.
double CrossingDebug_Zoom();
double CrossingDebug_PanLat();
double CrossingDebug_PanLon();
void CrossingDebug_SetView(double zoom, double panLat, double panLon);
// Global pixels of a position in the last frame's projection; false before one.
bool CrossingDebug_Project(double lat, double lon, int* x, int* y);
const std::vector<CDBG_TrafficWay>& CrossingDebug_LastTrafficWays();
// The route searches the last frame made.
int CrossingDebug_LastRouteSearches();
// Back to the state at load (the window destroyed, the view and position forgotten).
void CrossingDebug_ResetForTests();
