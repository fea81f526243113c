// Weather deviation: the monitor that steers the flight round storm cells and back onto
// the flight plan.
#pragma once

class pilot;

// Told whenever the active flight-plan index changes; may queue the controller's call
// that ends a weather deviation.
void WeatherDeviation_OnFlightPlanIndexChanged(pilot* flight, int oldIndex, int newIndex);

// The new-flight reset of the weather deviation.
void WeatherDeviation_ResetState(pilot* flight);
