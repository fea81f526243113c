#include "snapshots/FlightStateRestore.h"

bool flightStateRestoreInProgress = false;

// Snapshots are not built yet: no restore is ever armed.
void FlightState_ProcessPendingRestore() {}

void FlightState_OpenManagerDialog() {}
