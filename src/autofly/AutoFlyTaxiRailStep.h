// The taxi rail the provider follows on the ground and the line-up entry rail, as the
// provider uses them. Main thread only.
#pragma once

#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyLifecycle.h"

#include <cstdint>

// The rail step of the taxi modes (rebuild, synchronisation, rail target, advance, parking
// reached). False when no rail target could be built; the provider then holds.
bool AutoFlyProvider_TaxiRailStep(AutoFlyTarget* target, const AutoFlyLifecycleGuidanceChoice& choice, bool arrivalTaxi,
                                  bool crossingOpen);
// The rail index reached so far.
int AutoFlyProvider_TaxiRailIndex();
// Whether the inbound rail has reached its end (the parking).
bool AutoFlyProvider_TaxiParkingReached();
// The captured line-up entry rail when it was taken for this runway less than 600 s ago
// (at most 7 points); else null and 0.
void AutoFlyProvider_LineupEntryRail(const char* runwayName, const double** points, int32_t* count);
// Drops a captured line-up entry rail (the flight has left the departure).
void AutoFlyProvider_DiscardLineupEntryRail();
