// The controller's calls after a take-off or a runway crossing made without clearance.
//
//   - Unauthorized take-off: 10 s in the air without take-off clearance, with a filed plan,
//     while still on the departure airport's tower, delivery or ground frequency and with
//     the radio quiet. Once per flight (unauthorizedTakeoffDetected). The pilot is sent to
//     the arrival's approach when the destination is near, else to the Center.
//   - Unauthorized crossing: on the ground, tuned to ground (or to tower where the airport
//     has no ground frequency), a crossing of the taxi route that the crossing tracking saw
//     vacated without clearance. Each crossing is reported once (vacatedReported); the
//     next crossing, if any, starts again from the hold-short state.
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "base/Pilot.h"

// airborne: seconds in the air this frame (0 on the ground).
void UnauthorizedTakeoff_Check(pilot* flight, float airborne);
void UnauthorizedCrossing_Check(pilot* flight);
// The controller's call on an uncleared take-off, once per flight (unauthorizedTakeoffDetected):
// nothing when it was already made.
void UnauthorizedTakeoff_Call(pilot* flight);
// Whether that call is still owed: not made yet, a filed plan, no take-off clearance, and
// tuned to the departure airport's tower, delivery or ground. Whatever would treat an
// uncleared aircraft in the air as cleared (the in-flight filing) waits while it is owed.
bool UnauthorizedTakeoff_Due(const pilot* flight);

// One call as it goes on the radio.
struct UnauthorizedCall {
    int id = 0;            // 890 take-off, 889 crossing
    std::string facility;  // "ALL" or "GROUND"
    std::string text;      // with the spoken-text markup (#frequency#, *runway*)
    std::string readback;  // the pilot's expected readback
    int busySeconds = 0;
};

// The transmissions of the two calls: each marks the flight's radio busy and dispatches the
// call as a controller message held for the pilot's readback. The take-off call first
// clears whatever was under way on the radio (dialog, readback prompt, queue).
void UnauthorizedTakeoff_Transmit(pilot* flight, const UnauthorizedCall& call);
void UnauthorizedCrossing_Transmit(pilot* flight, const UnauthorizedCall& call);

// Whom the pilot of an uncleared departure is sent to: the arrival's approach (approach
// true) when the destination is within the approach hand-off distance and has its own
// approach frequency, else the Center; an empty name when no frequency is known. Reads
// the arrival airport first when its model has no runways yet.
struct UnauthorizedTakeoffContact {
    std::string name;
    double frequency = 0.0;
    bool approach = false;
};
UnauthorizedTakeoffContact UnauthorizedTakeoff_Contact(pilot* flight);
// The take-off call (890) with its readback, sending the pilot to that contact.
UnauthorizedCall UnauthorizedTakeoff_BuildCall(pilot* flight);
// The crossing call (889) for the crossed runway: on to the next crossing's bar when one is
// given, else to parking (after the landing hand-off) or to the departure runway. With
// allowShortForm and non-standard phraseology, one time in three the short form.
UnauthorizedCall UnauthorizedCrossing_BuildCall(const pilot* flight, const std::string& runway,
                                                const pilot::runwayCrossing* next, bool allowShortForm);
