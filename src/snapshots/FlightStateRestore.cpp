#include "snapshots/FlightStateRestore.h"

bool flightStateRestoreInProgress = false;
