// State the per-frame main tick publishes to the rest of the plugin.
#pragma once

// Last value read from "sim/time/paused" (0 running, 1 paused).
extern int simulatorPause;
