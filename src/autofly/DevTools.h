// The developer's "Developer Tools" window (developer mode; opened from the plugins menu):
// a column of buttons that trigger, by hand, actions of the other subsystems, and the "FMS
// Waypoints" listing of the simulator's FMS that one of them opens. Main thread only.
#pragma once

#include "base/AirportModel.h"
#include "ui/MuiWindow.h"

// The "FMS Waypoints" listing; the reset leaves it open.
extern MUI_Window muiFmsWaypointsWin;
// The airport the "Show Parking Map" button read itself when neither the arrival nor the
// departure airport of the flight had a taxi network; kept until the next such read.
extern Parser devToolsParkingAirport;

// Builds the window afresh (where it was last) and shows it.
void CreateDevToolsDialog();
// Performs one button's action; a tag outside 901..924 does nothing.
void DevTools_HandleTag(int tag);
// The listing's action callback: tag 99 closes it.
void DevTools_FmsWaypointsAction(MUI_Window* window, int elementIndex, int tag);
