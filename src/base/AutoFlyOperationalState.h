// AutoFlyOperationalState: the automated flight's radio-procedure progress, embedded in
// the flight object (pilot::autoFlyOps). The done flags are only ever set by the
// procedure; AutoFlyOperationalState_Init clears the whole record.
#pragma once

#include "base/AutoFlyOpsAction.h"

struct AutoFlyOperationalState {
    // Done flags, in procedure order.
    bool clearanceRequested = false;
    bool clearanceReceived = false;
    bool taxiRequested = false;
    bool taxiReceived = false;
    bool takeoffRequested = false;
    bool takeoffClearanceReceived = false;
    bool approachCallMade = false;
    bool clearedToLandReceived = false;
    bool vacatedReported = false;
    bool groundInitialCallMade = false;
    bool taxiToParkingReceived = false;
    bool crossingRequested = false;
    bool crossingCleared = false;
    bool crossingVacatedReported = false;

    float elapsedTime = 0.0f;     // procedure time, seconds
    float nextActionTime = 0.0f;  // seconds
    AutoFlyOpsAction lastAction = AutoFlyOpsAction::NONE;
};

// Clears the whole record (every flag false, times 0, last action NONE).
void AutoFlyOperationalState_Init(AutoFlyOperationalState& state);
