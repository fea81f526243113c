// The automated flight's lifecycle read from the flight object: the facts of the flight now,
// the operational phase they amount to, and whether a line-up onto the departure runway
// reports ready. Main thread; reads the flight object and changes nothing.
#pragma once

#include "autofly/AutoFlyLifecycle.h"

// The aircraft's true heading: the flight object keeps the magnetic one.
float AutoFlyProvider_TrueHeading();
// The arrival runway slot as the approach and the landing fly it, with the course of its
// localizer when that is an offset one's.
AutoFlyOperationalRunway AutoFlyProvider_ArrivalRunway();
// Clears the snapshot and fills it from the flight object.
void AutoFlyProvider_FillOperationalSnapshot(AutoFlyOperationalSnapshot* snapshot);
// The operational phase of the flight: seeded from the flight phase and clearances, then
// advanced (at most three times) by the lifecycle's rules.
AutoFlyOperationalPhase AutoFlyProvider_DeriveOperationalPhase(const AutoFlyOperationalSnapshot& snapshot,
                                                               bool onGround, float altitudeFt);
// Whether a line-up target toward the departure runway, built for the aircraft at the given
// altitude (and the captured entry rail for that runway, when fresh), reports the aircraft
// aligned; false without a departure runway.
bool AutoFlyProvider_LineupTargetReady(float altitudeFt);
