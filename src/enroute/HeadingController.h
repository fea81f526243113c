// ATC's heading vectors: how well the aircraft tracks towards the active flight-plan fix and
// when a vector is due.
//
// On every navigation run the bearing and the heading to fly to the active fix, the route
// error (ground track against the bearing) and the turn direction are measured into the
// flight object. The heading controller watches the route error on a
// radar frequency: the first heading on initial contact is given at once; after that a
// route error beyond the phase's threshold is observed for 30 s and a vector is given
// when it does not improve (not during a cooldown, with the radio busy, a hand-off
// pending, outside the Enroute and Approach phases, or while the autopilot flies by a
// fix). The vector itself is ATC's heading instruction (atc/HeadingInstruction.h); the
// bearing and error to the active fix are measured by CalcolaHeadingError
// (airport/RouteGeometry.h).
//
// Main thread only. Times are the simulator's elapsed seconds, angles degrees, distances
// nautical miles.
#pragma once

#include "base/AutoFlyVectoringPhase.h"

class pilot;

// What one vectoring phase allows. The decision reads thresholdDeg and intervalS; the rest
// is shown by the developer display.
struct AutoFlyVectoringProfile {
    float thresholdDeg;          // route error above which a vector is considered
    float intervalS;             // least seconds between two vectors
    float suppressNearFixNm;     // display only
    bool callWithAutopilot;      // display only
    float autopilotOverrideDeg;  // display only
    const char* description;
};

// Leg order 0 and 1 DEPARTURE, 2 ENROUTE, 3 ARRIVAL, 4 APPROACH, 5 FINAL, anything else HANDOFF.
AutoFlyVectoringPhase HeadingController_ClassifyPhase(int legOrder);
// "DEPARTURE" ... "HANDOFF"; "UNKNOWN" for any other value.
const char* HeadingController_PhaseName(AutoFlyVectoringPhase phase);
// The constant row of a phase; a value outside the six phases gives the HANDOFF row.
const AutoFlyVectoringProfile* HeadingController_GetProfile(AutoFlyVectoringPhase phase);

// The phase of the active fix and, every 4 s, the route-error ring and its trend (in the air,
// from the Enroute phase on, with a valid active fix).
void HeadingController_Update(pilot* flight);
// True when a vector is to be given now. Leaves its reason in the controller's
// decisionReasonText.
bool HeadingController_ShouldAnnounce(pilot* flight);
// Gives the vector towards the active fix and starts the cooldown.
void HeadingController_Announce(pilot* flight);
// Developer mode: the "Heading" section of the developer overlay.
void HeadingController_DebugOSD(pilot* flight);
