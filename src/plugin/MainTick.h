// The per-frame main tick, run by a flight loop after the flight model, and the main
// window's draw callback, which only draws the radio-box strip.
//
// X-Plane promises nothing about how often a window's draw callback runs: not at all for a
// hidden window or one VR does not show, more than once in a frame on some set-ups. So the
// ATC runs in the flight loop, once a frame whatever is shown, and the strip's draw callback
// draws what the tick left (the strip's geometry and slide, the radio log's lines).
#pragma once

#include "XPLMDisplay.h"

// The main window's draw callback: the strip and the radio log; no flight logic.
void MyDrawWindowCallback(XPLMWindowID window, void* refcon);

// The main tick, once a frame, after the flight model (the aircraft's state of the frame,
// as a draw sees it). The weather deviation's changes to the simulator's weather wait for
// the weather-changes flight loop (plugin/FlightLoops.h), before the next flight model.
void MainTick_Frame();
// Its flight loop: the tick, then the next frame.
float MainTickFlightLoop(float sinceLastCall, float sinceLastLoop, int counter, void* refcon);

// Starts the periodic steps afresh (wind first read once 2 s of simulator time have
// passed, magnetic variation on the first frame); once per load, at start-up.
void MainTick_Init();
