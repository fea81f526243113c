// ATC's altitude instructions and the altitude controller.
//
// ControlloAltitudine is the one place where a climb, descend or maintain instruction to
// the user's aircraft is worded and queued (with an optional heading part, the first-contact
// preamble, expect levels, the transition-level call and the check-your-altitude
// corrections). It picks the target level from the flight plan and the controllers' state,
// commits it as the cleared level and queues the message for the pilot's readback.
//
// AltitudeController_Update watches the aircraft against the cleared level on each
// navigation run and asks ControlloAltitudine for corrections, the climb to the cruise
// level once the SID is flown and the SID's step climbs.
//
// Main thread only.
#pragma once

#include <cstdint>

class pilot;

// The altitude monitor's phase, from the leg order of the active flight-plan fix.
enum AutoFlyAltitudeMonitorPhase : int {
    ALT_MON_DEPARTURE = 0,
    ALT_MON_ENROUTE = 1,
    ALT_MON_ARRIVAL = 2,
    ALT_MON_APPROACH = 3,
    ALT_MON_FINAL = 4,
    ALT_MON_HANDOFF = 5,
};

// What the monitor allows in one phase.
struct AutoFlyAltitudeMonitorProfile {
    float toleranceFt;    // off level from this deviation on
    float callIntervalS;  // cooldown between two altitude instructions
    bool monitorActive;   // the phase is watched at all
};

// Repeated check-your-altitude corrections; from 5 on climbs and descents are "expedite".
extern int16_t expedite;
// The user asked for a new cruise level (ATC dialog); read and cleared by ControlloAltitudine.
extern bool requestedFLChange;

// Leg order 0 and 1 DEPARTURE, 2 ENROUTE, 3 ARRIVAL, 4 APPROACH, 5 FINAL, anything else HANDOFF.
AutoFlyAltitudeMonitorPhase AltitudeController_ClassifyPhase(int legOrder);
// "DEPARTURE" ... "HANDOFF"; "UNKNOWN" for any other value.
const char* AltitudeController_PhaseName(int phase);
// The constant row of a phase; any value above HANDOFF (tested unsigned) gives the HANDOFF row.
const AutoFlyAltitudeMonitorProfile* AltitudeController_GetProfile(int phase);
// Stamps the time of the last altitude instruction (base of the cooldown); nothing for null.
void AltitudeController_ResetCooldown(pilot* flight);
// The per-run watch of the cleared level (navigation check).
void AltitudeController_Update(pilot* flight);
// Builds and queues one altitude instruction, or nothing. withHeading 1 asks for a heading
// part. The cleared level, the cooldown and the radio-busy mark change only when an
// instruction is actually queued.
void ControlloAltitudine(pilot* flight, int withHeading);
