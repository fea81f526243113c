// The automated flight's target provider: once a frame, while the automated flight is
// engaged, it turns the flight object's state (clearances, runway slots, plan, crossings,
// taxi guide) into the one target the integrator follows, and keeps the flight object's
// ground flags in step with what the automated flight does. Main thread only.
#pragma once

#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyLifecycle.h"
#include "base/Pilot.h"

// Fills the target for this frame; userData is not used.
void AutoFlyProvider_Update(AutoFlyTarget* target, void* userData);

// A taxi-out point target toward (lat, lon) at the given altitude, from the target's own
// present position, altitude and heading.
void AutoFlyProvider_BuildPointTarget(AutoFlyTarget* target, double lat, double lon, float altitudeFt);
// Lowers the target speed to knots divided by the speed multiplier (not divided below a
// multiplier of 0.1), never below 0.1 kt; a target speed of 0 or below counts as no cap.
void AutoFlyProvider_CapTargetSpeed(AutoFlyTarget* target, float knots);
// Flat-earth distance in nautical miles (longitude scaled by the cosine of the mean latitude).
float AutoFlyProvider_DistanceNm(double lat1, double lon1, double lat2, double lon2);

// Whether the taxi out goes on from the holding point toward the current crossing: when the
// crossing is cleared and not yet crossed, or when it is an entry onto the take-off runway
// that is asked for at its own hold-short line and the aircraft has not reached that line
// (the holding point can lie short of it: Anchorage's 07R, 77 m before its bar).
bool AutoFlyProvider_TaxiOnAtHoldingPoint(pilot* flight, const pilot::runwayCrossing* crossing);

// What the guidance overrides are decided from, beside the flight object.
struct AutoFlyProviderOverrideInputs {
    bool onGround = false;             // the frame's ground decision
    bool arrivalTaxi = false;          // the arrival lock, or a runway-exit guide
    bool exitGuide = false;            // a runway-exit guide is active
    bool landingWithoutGuide = false;  // landed, cleared, not vacated, no exit guide
    bool parkingReached = false;       // the inbound rail reached its end
    bool crossingOpen = false;         // the current crossing may be crossed now
    AutoFlyOperationalPhase phase = AutoFlyOperationalPhase::PREFLIGHT;
};
// Every fact but the forced hold overridden: on the ground from the clearances and the phase,
// in the air only the approach and airborne facts may hold.
AutoFlyLifecycleGuidanceOverrides AutoFlyProvider_GuidanceOverrides(const AutoFlyProviderOverrideInputs& inputs);

// Forgets the line-up speed guard (not armed, not released); part of the taxi state reset.
void AutoFlyProvider_ResetLineupSpeedGuard();

// The aircraft's category (an AircraftCategory) by its mass, the flight object's or else the
// simulator's (kept in the flight object); medium while neither is known.
int AutoFlyProvider_AircraftCategory();

// The last target produced, and whether there is one.
bool AutoFlyProvider_LastTarget(AutoFlyTarget* out);

// Forgets every latch, timer and record of the provider, as at load (the tests' start).
void AutoFlyProvider_ResetForTest();
