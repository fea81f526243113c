// The robot user: while the automated flight is engaged it plays the user's part of the
// plugin's own radio conversation each frame, after the pose is written: it confirms the
// readbacks the pipeline waits for, presses the shared default action ("Vorlane/handoff"),
// requests runway crossings and reports them vacated, closes the warning window, keeps out of
// the way while the radio is busy, a traffic hold is active or a window needs the user, skips
// a flight-plan leg now and then in cruise, and traces the flight into the AutoFly log.
// Main thread only.
#pragma once

#include "base/AutoFlyOpsAction.h"
#include "base/Pilot.h"

// The tick the AutoFly core runs every frame while engaged; userData is not used.
void AutoFlyProvider_Tick(void* userData);

// One telemetry event with the given tag: the action's controller and name, the flight phase,
// the tuned frequency and the action's radio line.
void AutoFlyProvider_LogOpsEvent(const char* tag, AutoFlyOpsAction action);

// The distance in metres from the aircraft (the flight object's lat, lon) to the crossing's
// hold point: the nearest of its guide point, its route point and its stored hold-short
// position (that one only within 37 m of the guide point when there is one). Whether it is at
// most 5 m; with none of the three the distance is FLT_MAX and the answer false. distanceM may
// be null.
bool AutoFlyProvider_CrossingHoldDistance(const pilot::runwayCrossing& crossing, float* distanceM);

// Forgets every latch, timer and trace of the robot user, as at load (the tests' start).
void AutoFlyRobotUser_ResetForTest();
