// What the flight-planning windows (windows/) share with the layers below them: their toolkit
// records, which the play-out, the ATC and the navigation check read to tell whether one is
// open; the File Flight Plan form's open flag; and the runway dialogs' scratch airport, which
// the nav display draws too.
#pragma once

#include "base/AirportModel.h"
#include "ui/MuiWindow.h"

extern MUI_Window muiFileFlightPlanWin;  // "File Flight Plan"
extern MUI_Window muiChooseRunwayWin;    // "Choose runway"
extern MUI_Window muiDepRunwayWin;       // "Departure Runway"
extern MUI_Window muiArrRunwayWin;       // "Arrival Runway"
extern MUI_Window muiJumpToWaypointWin;  // "Jump to Waypoint"

// 1 while the File Flight Plan form is open.
extern int fileFlightPlanWinIsOpen;
// Releases the form's window when one exists (its position is remembered).
void FileFlightPlan_Destroy();

// True while the Choose Runway window is shown.
bool RunwayDialogs_ChooseRunwayShown();
// True while the Choose Runway, Departure Runway or Arrival Runway window is shown.
bool RunwayDialogs_AnyShown();

// The runway dialogs' scratch airport model: the airport a runway dialog lists.
extern Parser tmpParser;
