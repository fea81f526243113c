// The simulator's monitors and the rectangle that holds the plugin's windows.
#pragma once

struct MUI_MonitorEntry {
    int xplmIndex;
    int left, top, right, bottom;  // global desktop pixels, y up
};

// Rebuilds the monitor list from the simulator, sorted by left edge, then higher first.
void MUI_RefreshMonitorList();
int MUI_GetMonitorCount();
bool MUI_GetMonitorBoundsByIndex(int xplmIndex, int* left, int* top, int* right, int* bottom);
bool MUI_GetMonitorAt(int position, int* xplmIndex, int* left, int* top, int* right, int* bottom);
// The bounds of the chosen UI monitor, else monitor 0, else the first listed, else the
// whole screen.
void MUI_GetUIBounds(int* left, int* top, int* right, int* bottom);
// Start-up check of the chosen UI monitor: logs the topology and drops a choice that is
// not present.
void MUI_ValidateMonitorIndex();
