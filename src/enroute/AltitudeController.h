// The altitude controller: AltitudeController_Update watches the aircraft against the
// cleared level on each navigation run and asks ATC's altitude instruction
// (atc/AltitudeInstruction.h) for corrections, the climb to the cruise level once the SID
// is flown and the SID's step climbs.
//
// Main thread only.
#pragma once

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

// Leg order 0 and 1 DEPARTURE, 2 ENROUTE, 3 ARRIVAL, 4 APPROACH, 5 FINAL, anything else HANDOFF.
AutoFlyAltitudeMonitorPhase AltitudeController_ClassifyPhase(int legOrder);
// "DEPARTURE" ... "HANDOFF"; "UNKNOWN" for any other value.
const char* AltitudeController_PhaseName(int phase);
// The constant row of a phase; any value above HANDOFF (tested unsigned) gives the HANDOFF row.
const AutoFlyAltitudeMonitorProfile* AltitudeController_GetProfile(int phase);
// The per-run watch of the cleared level (navigation check).
void AltitudeController_Update(pilot* flight);
