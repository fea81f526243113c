// The target provider's traffic holds: after the frame's guidance target is built, the
// traffic around the aircraft may stop it or slow it down. Two passes run one after the
// other, only while the traffic reader is available (never with traffic-provider support
// off): the synthetic context, evaluated at most once a second from the TCAS list (runway
// queue, taxi leader, traffic on a runway held short of, airborne alert, spacing on final),
// then the traffic context of TrafficContext_Compute, with its bypasses on the runway.
#pragma once

#include "autofly/AutoFlyCore.h"

// Both passes on the target, when the traffic reader is available; nothing otherwise.
void AutoFlyProvider_ApplyTraffic(AutoFlyTarget* target, bool onGround);

// The synthetic context: evaluates at most once a second and applies its stop or speed cap
// every frame.
void AutoFlyProvider_ApplySyntheticTraffic(AutoFlyTarget* target, bool onGround);
// The traffic context's hold or speed cap, with the line-up-and-wait and runway-start
// bypasses.
void AutoFlyProvider_ApplyTrafficContext(AutoFlyTarget* target, bool onGround);

// Forgets the context, the latches and the open alert, as at load.
void AutoFlyProvider_ResetTrafficForTest();
