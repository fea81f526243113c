// The automated flight's target provider in the air: the final approach with its automatic
// missed approach and re-arm, the target altitude and where it comes from, the terrain clamp
// with its cached scan ahead, and the en-route target toward the active fix with the turn
// cut. Called from AutoFlyProvider_Update at their places in the frame. Main thread only.
#pragma once

#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyLifecycle.h"

// What the frame decided before the altitude steps.
struct AutoFlyProviderAirFrame {
    bool onGround = false;          // the frame's ground decision
    bool preClearanceLock = false;  // on the ground in the Departure phase without take-off clearance
    float now = 0.0f;               // simulator seconds
};

// The final approach (guidance toward the arrival runway, the automatic missed approach and
// its re-arm after a new landing clearance), then, unless the approach set it, the target
// altitude from its sources and the terrain clamp over it; logs a changed target altitude.
void AutoFlyProviderAir_TargetAltitude(AutoFlyTarget* target, const AutoFlyProviderAirFrame& frame);

// The en-route target in the air: toward the active flight-plan entry (else the arrival
// runway, else the destination), cut to the next entry near a turn when the category leads
// turns off, at the target altitude already set. An APPROACH choice is flown as DESCENT.
void AutoFlyProviderAir_EnRouteTarget(AutoFlyTarget* target, const AutoFlyLifecycleGuidanceChoice& choice);

// True when this frame's final approach held the intercept's altitude, the aircraft not yet
// established on the final course, while the plan's active entry is the final's intercept:
// the plan's way there is flown until the final is established.
bool AutoFlyProviderAir_HoldingForIntercept();

// True while the final-approach monitor may go around (armed at load).
bool AutoFlyProviderAir_FinalMonitorArmed();

// Forgets the monitor, the logs and the terrain scan cache, as at load (the tests' start).
void AutoFlyProviderAir_ResetForTest();
