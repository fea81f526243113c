// Restoring a saved flight snapshot, and what the plugin's top needs to know of a restore.
//
// The window only arms a slot (FlightState_Restore); the main tick's first step of the next
// frame reads it (over frames when the file is large) and applies it at the start of the
// frame after the read ends (FlightState_ProcessPendingRestore), within that one call: the
// slot is checked before anything changes (its values in their ranges, its departure
// airport in the scenery), then the plugin is reset, both airports are read again (an
// oversized one off the frame, the departure first, AptDat_ReadOrWait), every
// saved section is loaded (the weather deviation under way with them), the SID and STAR are
// found again by name, the aircraft is moved to the saved place (true heading, metres
// above mean sea level), COM1 is tuned, the plan's progress is recomputed, the radio log
// comes back and the dialog reconciler decides the pilot's requests anew.
//
// The move makes the simulator load the aircraft and the airport again, inside the call or
// on later frames. Those load messages belong to the restore (FlightState_TakeLoadMessage):
// they neither reset the restored flight nor start a first-frame wait, and the engines a
// snapshot saved stopped are stopped again after the load (the simulator starts them when
// it places the aircraft). Main thread only.
#pragma once

#include <cstddef>
#include <vector>

#include "base/Pilot.h"
#include "snapshots/FlightStateFile.h"

// Set while a snapshot is being applied.
extern bool flightStateRestoreInProgress;
// The slot armed for the next frame; -1 for none.
extern int pendingRestoreSlot;

// A flight plan read from a snapshot keeps at most this many entries.
constexpr std::size_t kFlightStateMaxPlanEntries = 500;
// How long after its teleport a restore takes the simulator's load messages as its own
// (simulator seconds), unless the airport-loaded message ends it sooner.
constexpr float kFlightStateLoadWindowSeconds = 5.0f;

// The plugin reset a restore starts with (the plugin's start-up connects it); nothing
// while unconnected.
void FlightState_SetResetHook(void (*reset)());
// The menu's enabled items set again from the restored "plugin started" state (the
// plugin's start-up connects it); nothing while unconnected.
void FlightState_SetMenuHook(void (*refresh)());

// Arms the restore of a slot (0..9) for the next frame: "Restoring state on next frame...",
// or "No saved state found" when the file does not hold the slot (said once the file is
// read: at once for a small file).
void FlightState_Restore(int slot);

// Once a frame, first thing, from the main tick: a slot whose read ended on an earlier
// frame is checked (a slot with a value out of its range, or whose departure airport the
// scenery lacks, is refused with a message before anything changes) and applied, and the
// frame does nothing more here; otherwise the frame's work on the snapshot file
// (FlightState_RunFileWork) and the read of the slot armed earlier (over frames when the
// file is large) are started.
void FlightState_ProcessPendingRestore();

// Whether a load message of the simulator (XPLM_MSG_PLANE_LOADED for the user's plane,
// XPLM_MSG_AIRPORT_LOADED) comes from the move of a finished restore and is taken here
// (the engines stopped again when the snapshot's were off). A load while the restore runs
// is the caller's to leave alone (flightStateRestoreInProgress).
bool FlightState_TakeLoadMessage(int message);

// Nothing armed, no load of a restore's move awaited and no work on the snapshot file
// queued: the state of a fresh load of the plugin (its start-up calls it).
void FlightState_ForgetRestore();

// One runway slot from its section (name cut to 4 characters; missing values 0).
void FlightState_ReadRunway(const FlightStateIni& ini, const char* section, pilot::runwayInfo& runway);
// A plan from its section: the entries count names that the section holds, at most
// kFlightStateMaxPlanEntries (missing values 0, empty name, not forced).
void FlightState_ReadPlan(const FlightStateIni& ini, const char* section, std::vector<pilot::flightPlanLoc>& plan);
