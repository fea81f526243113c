// AutoFlyOpsAction: the radio action the automated pilot performs next.
#pragma once

#include <cstdint>

enum class AutoFlyOpsAction : int32_t {
    NONE = 0,
    REQUEST_IFR_CLEARANCE = 1,
    REQUEST_TAXI = 2,
    REQUEST_TAKEOFF = 3,
    APPROACH_INITIAL_CALL = 4,
    CLEARED_TO_LAND = 5,
    REPORT_RUNWAY_VACATED = 6,
    GROUND_INITIAL_CALL = 7,
    TAXI_TO_PARKING = 8,
    REQUEST_RUNWAY_CROSSING = 9,
    CLEARED_RUNWAY_CROSSING = 10,
    REPORT_RUNWAY_CROSSING_VACATED = 11,
};
