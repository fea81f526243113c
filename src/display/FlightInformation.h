// The flight-information panel's content, the HUD heading bar, the one-time navigation-data
// warning and the debug panel's content, rebuilt on every navigation run by
// printOnScreenInformations. Main thread only.
#pragma once

#include "XPLMDataAccess.h"

class pilot;

// Rebuilds the debug panel and fills the flight panel (which the caller has emptied), keeps
// the flight-plan index inside a non-empty plan and sets or clears the HUD heading bar.
// Nothing at all while the simulator is paused.
void printOnScreenInformations(pilot* flight);
// The navigation run's refresh of the panels: the flight panel emptied (lines and
// sections), then printOnScreenInformations.
void FlightInformation_Refresh(pilot* flight);

// The estimated time en route in minutes, written on every run that shows the arrival
// block (0 when the true airspeed gives no estimate); nothing reads it.
extern float arrivalTime;
// The Mach number dataref, looked up by name on first use until found.
extern XPLMDataRef machSpeedDataRef;
// Cleared when the debug panel is prepared.
extern bool rotellinaHeaderAdded;

// The steps of the routine, in its order (see FlightInformation.cpp).
void FlightInformation_ClampFlightPlanIndex(pilot* flight);
// The one-time warning when the plugin's navdata versions are not valid (once per plugin
// load, on the first run after 5 s of simulator time).
void FlightInformation_NavDataCheck();
// The heading bar's values for this run, or the bar cleared.
void FlightInformation_HeadingBar(pilot* flight);
// Back to the state at load: the navigation-data check not yet made. The plugin makes it
// once for its lifetime; tests call this between simulators.
void FlightInformation_ResetNavDataCheck();

// The debug panel's parts (DebugPanel.cpp): emptied with its spinner; the developer state
// groups (the distance to the departure runway slot is computed in every mode); the
// user-debug and live-traffic blocks; the developer wind line.
void DebugPanel_Prepare();
void DebugPanel_StateGroups(pilot* flight);
void DebugPanel_UserAndTraffic(pilot* flight);
void DebugPanel_WindLine(pilot* flight);
