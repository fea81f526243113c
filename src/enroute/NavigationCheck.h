// The navigation check: the part of the ATC that speaks without being asked, and the
// holding-point checks before departure. It runs the exchanges of atc/ and the en-route
// controllers beside this file.
#pragma once

#include <cstddef>

class pilot;

// The screens' share of a navigation run, which lives above the ATC (display/, windows/):
// the flight-information and debug panels emptied and refilled after the dialog reconciler
// and the hand-off reminder, and the procedure searches the runway dialogs left, served in
// the set-up. Start-up connects both (plugin/Hooks.cpp); each is skipped while unconnected.
struct NavigationCheckScreens {
    void (*refreshPanels)(pilot* flight) = nullptr;
    void (*serveDialogSearches)(pilot* flight) = nullptr;
};
void NaviCheck_SetScreens(const NavigationCheckScreens& screens);

// At most every 0.2 s: the dialog reconciler, the hand-off reminder, the set-up and the
// published radio datarefs, the frequency hand-offs, the fast unauthorized take-off, the
// landing detection, the approach sequence, the controllers and the waypoints.
void NaviCheck_CheckNavigation(pilot* flight);
// The set-up of a run: plan index clamp, datarefs, published values, max TAS.
void NaviCheck_Setup(pilot* flight);
// True when a hand-off was started (the rest of the run is skipped).
bool NaviCheck_FrequencyHandoffs(pilot* flight);
// True when the arrival path was just built (the rest of the run is skipped).
bool NaviCheck_ApproachSequence(pilot* flight);
// Once a second: whether the aircraft reached the holding point; there, the tower hand-off.
void CheckIsOnHoldingPoint(pilot* flight);
// Once a second at a holding point: the hand-off from ground to the tower.
void CheckHoldingPointTowerHandoff(pilot* flight);
// The action entry, the readback prompt, the File Flight Plan form or a runway window is open.
bool NaviCheck_AnyDialogOpen();
// Replaces buffer's text by cause (cut to size).
void NaviCheck_SetSwitchCause(char* buffer, std::size_t size, const char* cause);

// The published radio_facility_id of a facility name: DELIVERY 1, GROUND 2, TOWER 3,
// DEPARTURE 4, CENTER 5, APPROACH 6, ATIS 8, anything else 0.
int NaviCheck_FacilityId(const char* facility);
// The published radio_in_use at host time now.
int NaviCheck_RadioInUse(const pilot* flight, float now);
// Values of the published datarefs radio_in_use (Data1) and radio_facility_id (Data3): 8
// until the first navigation check, which sets them on every run; other plugins may write
// them through the datarefs (plugin/PublishedDatarefs.cpp).
extern int Data1;
extern int Data3;

// Forgets the time of the last run, so the next call runs, and the times of its looks (a new
// flight: the plugin's reset calls it).
void NaviCheck_Reset();
