#include "taxi/TaxiRoute.h"

std::vector<pilot::linePoint> taxiGuide;

// No route search yet: the route, the guide line and the crossings stay as they are.
void TracciaTaxiPath(pilot*) {}
void TracciaTaxiGuide(pilot*) {}
void DetectRunwayCrossings(pilot*) {}
void CheckIsOnHoldShortRunway(pilot*) {}
// Without a route there is no take-off runway entry away from a threshold.
bool TaxiPathfinding_TakeoffRunwayEntryReportsReady(pilot*, const pilot::runwayCrossing&) { return false; }
bool TaxiPathfinding_TakeoffRunwayEntryNeedsClearance(pilot*, const pilot::runwayCrossing&) { return false; }

// Without a route there is no take-off runway entry to complete.
bool TaxiPathfinding_HasCompletedTakeoffRunwayEntry(const pilot*) { return false; }
void TaxiPathfinding_CheckTakeoffRunwayEntryReadyPoint(pilot*) {}
