// The rail step the provider runs in its taxi modes. Main thread only.
#pragma once

#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyLifecycle.h"

// The rail step of the taxi modes (rebuild, synchronisation, rail target, advance, parking
// reached). False when no rail target could be built; the provider then holds.
bool AutoFlyProvider_TaxiRailStep(AutoFlyTarget* target, const AutoFlyLifecycleGuidanceChoice& choice,
                                  bool arrivalTaxi);
// Whether the inbound rail has reached its end (the parking).
bool AutoFlyProvider_TaxiParkingReached();
