// The rail step the provider runs in its taxi modes. Main thread only.
#pragma once

#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyLifecycle.h"

// The rail step of the taxi modes (rebuild, synchronisation, rail target, advance, parking
// reached). False when no rail target could be built; the provider then holds.
bool AutoFlyProvider_TaxiRailStep(AutoFlyTarget* target, const AutoFlyLifecycleGuidanceChoice& choice,
                                  bool arrivalTaxi);
// Whether the inbound rail has reached its end (the parking), or the taxi in ended where the
// aircraft stands (AutoFlyProvider_TaxiInEndsHere).
bool AutoFlyProvider_TaxiParkingReached();
// Ends the taxi in where the aircraft stands, as the end of the inbound rail does, at an
// arrival without a stand to taxi to (`why` says what it lacks): the parking is reached,
// written once until the taxi state is reset or a guide is laid. `parking` names the stand
// ground gave that no route reaches (none: "-"), so that the line tells how far short of it
// the aircraft stopped.
void AutoFlyProvider_TaxiInEndsHere(const char* why, const char* parking = nullptr);
