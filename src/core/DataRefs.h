// Handles of the simulator datarefs the plugin reads, found at start-up. A handle stays
// null when the simulator does not publish the dataref.
#pragma once

#include "XPLMDataAccess.h"

// "sim/time/paused"
extern XPLMDataRef simulatorPauseDataRef;
