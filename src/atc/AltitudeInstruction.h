// ATC's altitude instruction.
//
// ControlloAltitudine is the one place where a climb, descend or maintain instruction to
// the user's aircraft is worded and queued (with an optional heading part, the first-contact
// preamble, expect levels, the transition-level call and the check-your-altitude
// corrections). It picks the target level from the flight plan and the controllers' state,
// commits it as the cleared level and queues the message for the pilot's readback. The
// Center and Approach answer initial calls with it; the altitude, climb and descent
// controllers (enroute/) give their instructions through it.
//
// Main thread only.
#pragma once

#include <cstdint>

class pilot;

// Repeated check-your-altitude corrections; from 5 on climbs and descents are "expedite".
extern int16_t expedite;
// The user asked for a new cruise level (ATC dialog); read and cleared by ControlloAltitudine.
extern bool requestedFLChange;

// Stamps the time of the last altitude instruction (base of the cooldown); nothing for null.
void AltitudeController_ResetCooldown(pilot* flight);
// Builds and queues one altitude instruction, or nothing. withHeading 1 asks for a heading
// part. The cleared level, the cooldown and the radio-busy mark change only when an
// instruction is actually queued.
void ControlloAltitudine(pilot* flight, int withHeading);
// The same with the plan entry at fixIndex taken as the active fix (a SID step climb); a
// controllerCorrection is the altitude controller's check-your-altitude correction.
void ControlloAltitudineAt(pilot* flight, int withHeading, int fixIndex, bool controllerCorrection);
// A descent cleared to targetFt takes the levels of the arrival fixes ahead (STAR, approach,
// final; from the active one) that lie above it down to it, in the plan and in the FMS
// entries ProgramFMS wrote (enableFmcProgramming): an aircraft flying the FMS's vertical path
// then descends when it is told, not at the levels the arrival was planned with (a descent
// ATC gives replaces the procedure's levels above it). An at-or-above restriction of a fix
// stays its floor; levels at or below targetFt are left as they are.
void AltitudeInstruction_LowerLevelsAhead(pilot* flight, int targetFt);
// A climb cleared to targetFt: the departure and en-route fixes from the active one on whose
// level lies below it (a level the plan picked for the climb, a SID's "at or above" level)
// take the cleared level, and so do their FMS entries, so that an autopilot flying the FMS
// does not level off below the clearance; an "at or below" restriction stays a ceiling.
void AltitudeInstruction_RaiseLevelsAhead(pilot* flight, int targetFt);
// The level in feet the plan entry at index gives to fly at (0 for none, no entry or no
// flight). The arrival runway's point gives none: its level is the field's own elevation,
// where the aircraft lands, never a level ATC assigns or a pilot reports descending to.
int AltitudeInstruction_FixLevelFt(const pilot* flight, int index);
// The level in feet the next altitude instruction for the active fix would give (0 for none),
// by the same rules; nothing changes.
int AltitudeInstruction_TargetFt(pilot* flight);
