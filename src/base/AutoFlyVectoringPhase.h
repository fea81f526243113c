// AutoFlyVectoringPhase: phase of the active fix as the heading controller classifies it
// from the fix's leg order.
#pragma once

#include <cstdint>

enum class AutoFlyVectoringPhase : int32_t {
    DEPARTURE = 0,
    ENROUTE = 1,
    ARRIVAL = 2,
    APPROACH = 3,
    FINAL = 4,
    HANDOFF = 5,
};
