// State the per-frame main tick publishes to the rest of the plugin.
#pragma once

// Last value read from "sim/time/paused" (0 running, 1 paused).
extern int simulatorPause;

// The wind at the aircraft, refreshed by the main tick every 2 s from the wind datarefs
// chosen at start-up: degrees true the wind blows from, and knots (truncated).
extern int cachedWindHeading;
extern int cachedWindSpeed;
