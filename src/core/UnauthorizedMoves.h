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

class pilot;

// airborne: seconds in the air this frame (0 on the ground).
void UnauthorizedTakeoff_Check(pilot* flight, float airborne);
void UnauthorizedCrossing_Check(pilot* flight);
// The controller's call on an uncleared take-off, once per flight (unauthorizedTakeoffDetected):
// nothing when it was already made.
void UnauthorizedTakeoff_Call(pilot* flight);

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
