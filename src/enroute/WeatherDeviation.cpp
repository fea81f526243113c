#include "enroute/WeatherDeviation.h"

void WeatherDeviation_OnFlightPlanIndexChanged(pilot* /*flight*/, int /*oldIndex*/, int /*newIndex*/) {
    // No weather deviation is flown yet, so there is nothing to end.
}

void WeatherDeviation_ResetState(pilot*) {
    // No cell is ever injected yet; the flight object's record is cleared with the flight.
}
