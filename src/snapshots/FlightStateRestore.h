// Flight-state snapshots: restoring a saved slot, and what the plugin's top needs to know
// of a restore.
#pragma once

// Set while a snapshot is being applied.
extern bool flightStateRestoreInProgress;

// Arms the restore of a slot (0..9) for the next frame.
void FlightState_Restore(int slot);

// Applies a snapshot restore armed earlier; once a frame from the main tick.
void FlightState_ProcessPendingRestore();
