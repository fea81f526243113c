// The flight's departure, arrival and runway-exit taxi routes, written as its taxi points.
#pragma once

#include <vector>

#include "core/Pilot.h"
#include "taxi/TaxiPath.h"

struct DepartureTaxiCandidate {
    double lat = 0.0;
    double lon = 0.0;
};

// Target positions of the departure route: the hold-short bars nearest the departure runway
// end (at most eight, best first), then the runway end itself. Empty without a runway end.
std::vector<DepartureTaxiCandidate> DepartureTaxi_HoldShortCandidates(const pilot* flight);

// Appends the ground targets near the aircraft; the live traffic reader is not part of this
// plugin, so the list stays as it is.
void BuildSharedTaxiTraffic(const pilot* flight, std::vector<VK::TaxiPath::TaxiTrafficAircraft>& traffic);

// The arrival route to the assigned (or nearest) parking position; the taxi points are empty
// when no route of at least two points was found.
void TracciaTaxiPathToParking(pilot* flight);
// The route off the landing runway: true when the taxi points hold at least two points.
bool TracciaTaxiPathToRunwayExit(pilot* flight);
bool BuildRunwayExitRoute(pilot* flight);

// Shared departure-route operations (placeholders in radio/RadioBoxExchanges.cpp until the
// taxi clearance is built): empties the taxi route, crossings and guide; whether the
// aircraft is already at or on the departure runway; and the route cleared with the taxi
// approval withdrawn for a clearance asked before the taxi clearance.
void DepartureTaxi_ClearRoute(pilot* flight, const char* reason);
bool DepartureTaxi_AlreadyAtRunway(pilot* flight);
void DepartureTaxi_ResetBeforeGroundClearance(pilot* flight, const char* reason);
