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

// The tuned COM1 is the Center's frequency, and COM1 in kHz, as of this frame.
extern bool utenteSuCenter;
extern double frequenzaUtente;
// Set once the flight plan was found empty while a selected SID waited to be filed.
extern bool flightPlanEmpty;
// COM1 of the last frame; negative on the first frame after a reset.
extern double previousFrequency;
// Frames counted in the last whole second, for the developer overlay's read-out.
extern int lastFPS;
extern int fpsCount;
extern float lastFPSSecond;
// 1 once a parking was chosen on the arrival parking map.
extern int arrivalParkingMapDone;
