#include "flightplan/FlightPlanWindows.h"

MUI_Window muiFileFlightPlanWin;
MUI_Window muiChooseRunwayWin;
MUI_Window muiDepRunwayWin;
MUI_Window muiArrRunwayWin;
MUI_Window muiJumpToWaypointWin;

int fileFlightPlanWinIsOpen = 0;

void FileFlightPlan_Destroy() {
    MUI_DestroyWindow(&muiFileFlightPlanWin);
    fileFlightPlanWinIsOpen = 0;
}

bool RunwayDialogs_ChooseRunwayShown() { return muiChooseRunwayWin.isOpen != 0; }

bool RunwayDialogs_AnyShown() {
    return muiDepRunwayWin.isOpen != 0 || muiArrRunwayWin.isOpen != 0 || muiChooseRunwayWin.isOpen != 0;
}

Parser tmpParser;
