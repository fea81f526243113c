// ATC's heading vectors: how well the aircraft tracks towards the active flight-plan fix,
// when a vector is due, and the instruction itself.
//
// CalcolaHeadingError measures, on every navigation run, the bearing and the heading to
// fly to the active fix, the route error (ground track against the bearing) and the turn
// direction, into the flight object. The heading controller watches the route error on a
// radar frequency: the first heading on initial contact is given at once; after that a
// route error beyond the phase's threshold is observed for 30 s and a vector is given
// when it does not improve (not during a cooldown, with the radio busy, a hand-off
// pending, outside the Enroute and Approach phases, or while the autopilot flies by a
// fix). CallVectoring words and queues the vector with its readback, BuildHeadingInstruction
// chooses among the four wordings.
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

// The wordings of a heading instruction.
enum HeadingPhraseVariant : int {
    HEADING_VARIANT_TURN = 0,
    HEADING_VARIANT_FLY = 1,
    HEADING_VARIANT_CONTINUE = 2,
    HEADING_VARIANT_DIRECT = 3,
};

// The wording used by the last BuildHeadingInstruction (-1 at load): not drawn twice in a row.
extern int lastHeadingVariant;

// Leg order 0 and 1 DEPARTURE, 2 ENROUTE, 3 ARRIVAL, 4 APPROACH, 5 FINAL, anything else HANDOFF.
AutoFlyVectoringPhase HeadingController_ClassifyPhase(int legOrder);
// "DEPARTURE" ... "HANDOFF"; "UNKNOWN" for any other value.
const char* HeadingController_PhaseName(AutoFlyVectoringPhase phase);
// The constant row of a phase; a value outside the six phases gives the HANDOFF row.
const AutoFlyVectoringProfile* HeadingController_GetProfile(AutoFlyVectoringPhase phase);

// Bearing, heading to fly, route error, turn direction and fix name towards the active fix;
// nothing when the active index lies outside the plan.
void CalcolaHeadingError(pilot* flight);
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

// Queues ATC's heading instruction for heading (rounded to 5 degrees unless preciseHeading)
// on the Center or the arrival's Approach, with its readback; refused outside the Enroute
// and Approach phases, with a hand-off pending or off the radar frequencies. flags unused.
void CallVectoring(pilot* flight, float heading, short flags);
// The instruction into text and the expected readback into readback (128 bytes each).
// direction "left" or "right", headingText three digits, deltaDeg the whole degrees between
// the aircraft's heading and the new one, fixName the active fix or null.
void BuildHeadingInstruction(char* text, char* readback, const char* direction, const char* headingText, int deltaDeg,
                             const char* fixName);
