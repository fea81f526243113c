// The developer commands' AutoFly actions (the commands exist in developer mode only).
#pragma once

// Switches AutoFly on or off with its flash; on, the aircraft's profile goes to the AutoFly
// log and the pilot checklist starts again. The toggle command and the AutoFly-on-start
// step of the main tick call it.
void AutoFly_CommandToggle();
// The next speed multiplier: 1 after one below 0.75, 1.5 below 1.25, 2 below 1.75, 5 below
// 3, else 0.5.
float AutoFly_NextSpeedMultiplier(float current);
// Sets the next multiplier with its flash and log line.
void AutoFly_CommandSpeedCycle();
