/*
 * Keeps a sorted copy of the simulator's monitor rectangles and answers lookups in it by simulator
 * index or by position. The plain getters read the list as last refreshed and find nothing before
 * the first refresh, while MUI_GetUIBounds and MUI_ValidateMonitorIndex refresh it themselves.
 */
#include "ui/Monitors.h"

#include "base/Log.h"
#include "base/Settings.h"

#include "XPLMDisplay.h"
#include "XPLMUtilities.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

std::vector<MUI_MonitorEntry> monitors;

void MUI_AddMonitorEntry(int index, int left, int top, int right, int bottom, void*) {
    monitors.push_back(MUI_MonitorEntry{index, left, top, right, bottom});
}

// The result points into monitors, and the next refresh invalidates it, so callers copy the values
// out at once.
const MUI_MonitorEntry* byIndex(int xplmIndex) {
    for (const MUI_MonitorEntry& m : monitors)
        if (m.xplmIndex == xplmIndex) return &m;
    return nullptr;
}

void output(const MUI_MonitorEntry& m, int* left, int* top, int* right, int* bottom) {
    if (left) *left = m.left;
    if (top) *top = m.top;
    if (right) *right = m.right;
    if (bottom) *bottom = m.bottom;
}

}  // namespace

void MUI_RefreshMonitorList() {
    monitors.clear();
    XPLMGetAllMonitorBoundsGlobal(MUI_AddMonitorEntry, nullptr);
    // Of two monitors with left 0 and tops 1080 and 2160, the second comes first; equal corners
    // keep the simulator's order.
    std::stable_sort(monitors.begin(), monitors.end(), [](const MUI_MonitorEntry& a, const MUI_MonitorEntry& b) {
        return a.left != b.left ? a.left < b.left : a.top > b.top;
    });
}

int MUI_GetMonitorCount() { return static_cast<int>(monitors.size()); }

bool MUI_GetMonitorBoundsByIndex(int xplmIndex, int* left, int* top, int* right, int* bottom) {
    const MUI_MonitorEntry* m = byIndex(xplmIndex);
    if (!m) return false;
    output(*m, left, top, right, bottom);
    return true;
}

bool MUI_GetMonitorAt(int position, int* xplmIndex, int* left, int* top, int* right, int* bottom) {
    if (position < 0 || position >= MUI_GetMonitorCount()) return false;
    const MUI_MonitorEntry& m = monitors[static_cast<size_t>(position)];
    if (xplmIndex) *xplmIndex = m.xplmIndex;
    output(m, left, top, right, bottom);
    return true;
}

void MUI_GetUIBounds(int* left, int* top, int* right, int* bottom) {
    MUI_RefreshMonitorList();
    // A negative index means that no monitor is chosen; a chosen one that is gone takes the same
    // fallbacks.
    const MUI_MonitorEntry* m = uiMonitorIndex >= 0 ? byIndex(uiMonitorIndex) : nullptr;
    if (!m) m = byIndex(0);
    if (!m && !monitors.empty()) m = &monitors.front();
    if (m) {
        output(*m, left, top, right, bottom);
        return;
    }
    // The list is empty when the simulator fills no monitor, as when it runs in a window.
    XPLMGetScreenBoundsGlobal(left, top, right, bottom);
}

void MUI_ValidateMonitorIndex() {
    MUI_RefreshMonitorList();
    int l = 0, t = 0, r = 0, b = 0;
    XPLMGetScreenBoundsGlobal(&l, &t, &r, &b);
    LogRaw("Vorlane:monitor topology: count=%d, screenBoundsGlobal=[%d,%d,%d,%d] (W=%d H=%d), uiMonitorIndex=%d\n",
           MUI_GetMonitorCount(), l, t, r, b, r - l, t - b, uiMonitorIndex);
    for (size_t i = 0; i < monitors.size(); ++i) {
        const MUI_MonitorEntry& m = monitors[i];
        LogRaw("Vorlane:  monitor[%d] xplmIdx=%d bounds=[%d,%d,%d,%d] W=%d H=%d\n", static_cast<int>(i), m.xplmIndex,
               m.left, m.top, m.right, m.bottom, m.right - m.left, m.top - m.bottom);
    }
    if (uiMonitorIndex >= 0 && !byIndex(uiMonitorIndex)) {
        LogRaw("Vorlane:uiMonitorIndex=%d not present (count=%d), fallback to -1\n", uiMonitorIndex,
               MUI_GetMonitorCount());
        // The -1 is written to the settings too, so the dropped choice does not return by itself
        // when the monitor does.
        uiMonitorIndex = -1;
        writeSettings();
    }
}
