// The "Taxi Network Visualizer": a developer window that draws the taxi network of the
// departure or the arrival airport model (runways, two-way and one-way edges, nodes,
// parkings, hold-short points) with the flight's taxi route, its runway crossings and the
// aircraft; a click on a runway button recomputes the flight's real taxi route for that
// runway, and +/- buttons tune the three cost constants of the local taxi search while the
// route is recomputed live. A developer tool: a recomputation writes the flight's state.
//
// The view mode, the last runway and the result text live from load to unload. Main
// thread only.
#pragma once

#include <string>

// Shows the window with a fresh view (zoom 1, no pan), making it on first use, or hides it.
void TaxiVizDebug_Toggle();
// Remembers the window's position and releases it (plugin stop and reset).
void TaxiVizDebug_Destroy();
bool TaxiVizDebug_IsVisible();
// Recomputes the shown airport's taxi route for one of its runway entries (index into
// its runway ends); an index outside them does nothing.
void TaxiVizDebug_Recalc(int runwayIndex);

// The view and the last recomputation, for the tests and the benchmark.
int TaxiVizDebug_ViewMode();
float TaxiVizDebug_Zoom();
double TaxiVizDebug_PanLat();
double TaxiVizDebug_PanLon();
int TaxiVizDebug_LastRunway();
std::string TaxiVizDebug_ResultText();
int TaxiVizDebug_RunwayButtonCount();
// The last frame's counts of two-way and one-way edges and direction arrows drawn.
struct TaxiVizEdgeCounts {
    int twoWay = 0;
    int oneWay = 0;
    int arrows = 0;
};
TaxiVizEdgeCounts TaxiVizDebug_LastEdges();
// Global pixels of a position in the last frame's projection; false before one.
bool TaxiVizDebug_Project(double lat, double lon, int* x, int* y);
// Back to the state at load (window destroyed, view, last runway and result forgotten).
void TaxiVizDebug_ResetForTests();
