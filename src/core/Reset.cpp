// The flight reset clears the radio, dialog and per-flight state of the subsystems
// around the flight object; none of them is built yet, so there is nothing to clear.
#include "core/Reset.h"

void System_ResetPlugin() {}
