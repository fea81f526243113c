#include "snapshots/FlightStateRestore.h"

#include "base/Log.h"

bool flightStateRestoreInProgress = false;

// Restoring is not built yet: the request is only logged, and no restore is ever armed.
void FlightState_Restore(int slot) { LogInfo("FlightState", "Restore of slot %d is not available yet", slot); }

void FlightState_ProcessPendingRestore() {}
