// The target provider's landing: the final into the arrival runway with its runway lock and
// the touchdown capture, the rollout and the vacate targets on the runway, and the temporary
// runway-exit guide laid once the landing is reported. Called from AutoFlyProvider_Update
// at its places in the frame. Main thread only.
#pragma once

#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyLifecycle.h"

// The runway-exit guide of a landed aircraft: on the ground in the landing or arrival phase,
// cleared to land, landed and not yet off the runway. A taxi guide of two points or more is
// the exit guide; without one, when the arrival airport has taxi nodes, the route off the
// runway is asked for at most every 2 s (now: simulator seconds). True while an exit guide
// is active.
bool AutoFlyProvider_RunwayExitGuide(bool onGround, float now);

// The landing rollout (vacate false) or the turn off the runway toward a taxi node (vacate
// true). Without the arrival runway's position, or when no target can be built, the target
// holds where the aircraft stands.
void AutoFlyProvider_BuildLandingRolloutTarget(AutoFlyTarget* target, bool vacate);

// Whether this frame flies the final landing: in the air (the frame's ground decision), in
// the landing phase, not landed, the runway not vacated, no missed-approach cycle, and
// cleared to land or the touchdown lock set; cleared to land short of the final course, while
// the plan still leads to the final's intercept, not before the final is established (the
// touchdown lock set: always).
bool AutoFlyProvider_FinalLandingDue(bool onGround);
// The final landing's target: the approach into the arrival runway, and the touchdown once
// the aircraft is down on it (or flaring onto it from before the threshold), which locks the
// flight on the ground. now: simulator seconds.
void AutoFlyProvider_FinalLanding(AutoFlyTarget* target, const AutoFlyLifecycleGuidanceChoice& choice, float now);

// Forgets the landing's latches, timers and logged points, as at load (the tests' start).
void AutoFlyProviderLanding_ResetForTest();
