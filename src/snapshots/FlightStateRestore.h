// Flight-state snapshots: what the plugin's top needs to know of a restore.
#pragma once

// Set while a snapshot is being applied.
extern bool flightStateRestoreInProgress;

// Applies a snapshot restore armed earlier; once a frame from the main tick.
void FlightState_ProcessPendingRestore();

// Opens the "Flight Snapshots" window.
void FlightState_OpenManagerDialog();
