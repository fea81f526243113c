#include "windows/RunwayDialogs.h"

#include <algorithm>
#include <cstdio>

#include "flightplan/FlightPlanWindows.h"
#include "ui/MuiPlacement.h"
#include "ui/VrWindows.h"

float previewZoom = 1.0f;

// A runway dialog that may not be closed and that its close box hid is shown again. In VR
// the simulator hides every window not moved into the headset: such a window the user
// closed nothing of.
void RunwayDialogs_GuardCloseBox() {
    for (MUI_Window* w : {&muiDepRunwayWin, &muiArrRunwayWin}) {
        if (!w->isOpen || !w->blockClose || !w->windowId || XPLMGetWindowIsVisible(w->windowId)) continue;
        if (VrWindows_HiddenByVr(w->windowId)) continue;
        XPLMSetWindowIsVisible(w->windowId, 1);
    }
}

void RwyDialog_SetChooseLabel(MUI_Window* window, int element, bool enabled, bool isSID, bool noRunway, bool noUse) {
    const char* name = isSID ? "Choose SID" : "Choose STAR";
    const char* word = isSID ? "SID" : "STAR";
    if (enabled) {
        MUI_SetLabel(window, element, name);
        MUI_SetElementEnabled(window, element, 1);
        RwyDialog_FitWindow(window);
        return;
    }
    char caption[96];
    if (noRunway)
        std::snprintf(caption, sizeof caption, "%s (pick a runway first)", name);
    else if (noUse)
        std::snprintf(caption, sizeof caption, "%s (uncheck Don't use %s first)", name, word);
    else
        std::snprintf(caption, sizeof caption, "%s (unavailable)", name);
    MUI_SetLabel(window, element, caption);
    MUI_SetElementEnabled(window, element, 0);
    // The window follows the caption's length (the longest of them runs past 280 boxels).
    RwyDialog_FitWindow(window);
}

void RwyDialog_ShowProcedureRows(MUI_Window* window, int separator, int automaticRow, const int* rows, int count,
                                 bool show) {
    MUI_SetElementVisible(window, separator, show ? 1 : 0);
    MUI_SetElementVisible(window, automaticRow, show ? 1 : 0);
    for (int i = 0; i < kRwyDialogProcedureRows; ++i) MUI_SetElementVisible(window, rows[i], show && i < count ? 1 : 0);
    if (!show) window->gridColumns = 1;
    RwyDialog_FitWindow(window);
}

void RwyDialog_FitWindow(MUI_Window* window) {
    if (!window || !window->windowId || !window->isOpen) return;
    // Wide enough for the procedure columns, and for the longest caption on its row.
    const int width =
        std::max({280, 2 * (65 * std::max(window->gridColumns, 1) + window->padLeft), MUI_WidestCaptionWidth(window)});
    window->width = width;
    int rows = 0;
    for (int i = 0; i < window->elementCount; ++i) {
        const MUI_Element& e = window->elements[i];
        if (e.visible && !e.isInline && e.gridCol == 0) ++rows;
    }
    const int height = window->padTop + rows * window->rowHeight + window->padBottom;
    window->height = height;

    int left = 0, top = 0;
    XPLMGetWindowGeometry(window->windowId, &left, &top, nullptr, nullptr);
    int right = left + width, bottom = top - height;
    const MUI_Bounds ui = MUI_UIBounds();
    if (bottom <= ui.bottom + 9) {
        bottom = ui.bottom + 10;
        top = bottom + height;
        if (top > ui.top - 80) {
            top = ui.top - 80;
            bottom = top - height;
        }
    }
    if (right >= ui.right - 9) {
        right = ui.right - 10;
        left = right - width;
        if (left <= ui.left + 9) {
            left = ui.left + 10;
            right = left + width;
        }
    }
    XPLMSetWindowResizingLimits(window->windowId, width, 100, width, height + 200);
    VrWindows_SetGeometry(window->windowId, left, top, right, bottom);
}
