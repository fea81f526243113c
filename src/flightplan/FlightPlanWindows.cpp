#include "flightplan/FlightPlanWindows.h"

MUI_Window muiFileFlightPlanWin;
MUI_Window muiChooseRunwayWin;
MUI_Window muiDepRunwayWin;
MUI_Window muiArrRunwayWin;
MUI_Window muiJumpToWaypointWin;
