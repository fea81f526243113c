// The runways of the user's flight: which runway end the departure or the arrival uses, and
// which runways the active flow of an airport assigns.
//
// The wind is the one the main tick caches (cachedWindHeading, cachedWindSpeed); below
// kRunwaySelectionWindThreshold knots the wind counts as calm. Main thread only.
#pragma once

#include "base/TickState.h"

#include <string>
#include <vector>

class Parser;
class pilot;

constexpr float kRunwaySelectionWindThreshold = 5.0f;  // knots

// The wind the main tick caches every 2 s from the simulator's wind datarefs.

// Chooses the runway end of the departure (isDeparture 1, from departureAirport) or of the
// arrival (0, from arrivalAirport) and writes it into RunwayDeparture or RunwayArrival with
// the airport's elevation; a departure also sets departureRunway and depFullName. Sources,
// first one that gives a runway wins:
//   1. the preferred runway (preferedDepRwyID / preferedArrRwyID, 1-based);
//   2. the active apt.dat flow, in the flow's own order, the runways it gives the aircraft's
//      category (RunwaySelection_GetActiveFlowRunways);
//   3. the outside traffic plugin's published flow (only with traffic-provider support);
//   4. the wind, or the runway length in calm wind (VK::RunwayFlow::SelectRunway), among the
//      runways long enough for the aircraft.
// An arrival model without runway ends clears RunwayArrival. When no runway can be chosen
// (a departure model without runway ends, a preferred runway beyond the list) the slot is
// left as it was.
void SetMatchingRunway(pilot* flight, int isDeparture);

// The active flow of the airport in the cached wind: its name and the designators of the
// runway ends it assigns to departures and to arrivals, each listed once, in the flow's
// order. Every output may be null; the given ones are emptied first. True when a given
// departure list, or else a given arrival list, is not empty; false without a model or
// without an active flow. With an aircraft category (AircraftProfile.h) only the runways the
// flow gives that aircraft are listed (VK::RunwayFlow::SelectActiveFlow).
bool RunwaySelection_GetActiveFlowRunways(const Parser* airport, std::vector<std::string>* departureNames,
                                          std::vector<std::string>* arrivalNames, std::string* flowName,
                                          int category = -1);

// The weight category of the user's aircraft from its mass (the simulator's, else the one
// the flight object last read); -1 (any aircraft) while no mass is known.
int RunwaySelection_AircraftCategory(const pilot* flight);
