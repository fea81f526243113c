#include "windows/WindowPositions.h"

#include "flightplan/FlightPlanWindows.h"
#include "radio/RadioWindows.h"
#include "ui/MuiWindow.h"
#include "windows/InfoWindows.h"
#include "windows/OptionsWindow.h"

#include "XPLMDisplay.h"

void MUI_SnapshotAllPositions() {
    MUI_Window* const windows[] = {
        &muiAboutWin,         &muiFrequencySelectorWin, &muiOptionsWin,     &muiWarningWin,
        &muiUpdateWin,        &muiDevToolsWin,          &muiLiveTrafficWin, &muiAllFrequenciesWin,
        &muiDialogControlWin, &muiReadbackWin,          &muiAtcDialogWin,   &muiFileFlightPlanWin,
        &muiChooseRunwayWin,  &muiDepRunwayWin,         &muiArrRunwayWin,   &muiJumpToWaypointWin,
    };
    for (MUI_Window* w : windows) {
        if (!w->isOpen || !w->windowId) continue;
        XPLMGetWindowGeometry(w->windowId, &w->savedLeft, &w->savedTop, nullptr, nullptr);
        w->useSaved = 1;
    }
}
