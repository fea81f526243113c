// State the per-frame main tick publishes to the rest of the plugin.
#pragma once

// Last value read from "sim/time/paused" (0 running, 1 paused).
extern int simulatorPause;

// The wind at the aircraft, refreshed by the main tick every 2 s from the wind datarefs
// chosen at start-up: degrees true the wind blows from, and knots (truncated).
extern int cachedWindHeading;
extern int cachedWindSpeed;

// The simulator's elapsed seconds, cached once a frame: the time base of message stamps,
// radio timers and every "now" of the dialogue.
extern float cachedElapsedTime;

// Simulator time the aircraft left the ground; 0 while on the ground.
extern float airborneStart;

// Tuned COM1 in kHz, as the flight object's actualFrequency; 0 while COM1 is not bound.
extern double actualFrequency;
