// The toolkit windows of flight planning.
#pragma once

#include "ui/MuiWindow.h"

extern MUI_Window muiFileFlightPlanWin;  // "File Flight Plan"
extern MUI_Window muiChooseRunwayWin;    // "Choose runway"
extern MUI_Window muiDepRunwayWin;       // "Departure Runway"
extern MUI_Window muiArrRunwayWin;       // "Arrival Runway"
extern MUI_Window muiJumpToWaypointWin;  // "Jump to Waypoint"
