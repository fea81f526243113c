// FlightPhase: the coarse phase of the flight, kept beside the dialogue's detailed phase.
// The values are stored as integers in the flight-state snapshot.
#pragma once

#include <cstdint>

enum class FlightPhase : int32_t {
    Departure = 0,
    Airborne = 1,
    Enroute = 2,
    Approach = 3,
    Landing = 4,
    Arrival = 5,
};
