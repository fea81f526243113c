#include "enroute/WeatherDeviation.h"

void WeatherDeviation_OnFlightPlanIndexChanged(pilot* /*flight*/, int /*oldIndex*/, int /*newIndex*/) {
    // No weather deviation is flown yet, so there is nothing to end.
}
