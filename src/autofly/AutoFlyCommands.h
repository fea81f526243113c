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
class pilot;
// Places the aircraft (through the local coordinates: latitude, longitude and elevation are
// read-only in the simulator) at the position, altitude (feet) and heading; on the ground at
// the terrain below plus its present height above it (0.25 to 12 m, else 1.2 m).
void AutoFly_PlaceAircraft(double lat, double lon, float altitudeFt, float heading, bool onGround);
// The user's skip: on the ground 0.1 nm further along the taxi guide, never past an uncleared
// runway crossing; in the air on a leg up to the STAR 10 nm toward the active fix, or onto it
// when nearer (presses within 2 s of the last and 5 s of the first lengthen it by
// 1.1 + 0.05 n); each with its flash. True when it handled the request.
bool AutoFlyCommands_UserSkipAheadOrFix(pilot* flight);
// The automated flight's own skip: en route in the air, once the altitude is within 500 ft of
// its target (logged when not), 5 nm toward the active fix when that is a leg up to the STAR
// at least 15 nm away. True when it moved the aircraft.
bool AutoFly_AutoSkipAheadOrFix(pilot* flight);
// The skip commands: the user's skip, else onto the active flight-plan fix heading for the
// next one (or the arrival runway after the last).
void AutoFly_CommandTeleportNextFix();
// Onto the active flight-plan fix at the present altitude, heading for the next fix (or the
// arrival runway after the last); a flash when there is no such fix.
void AutoFly_CommandFixTeleport(pilot* flight);
