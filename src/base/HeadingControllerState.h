// HeadingControllerState: the heading controller's working block inside the flight
// object. All zero in a new record.
#pragma once

#include "base/AutoFlyVectoringPhase.h"

struct HeadingControllerState {
    AutoFlyVectoringPhase vectoringPhase = AutoFlyVectoringPhase::DEPARTURE;

    float errorRing[5] = {};  // last five route errors, degrees
    int errorRingIndex = 0;   // next slot
    float lastRingSampleTime = 0.0f;
    float errorTrend = 0.0f;  // degrees per second
    bool converging = false;

    bool observationActive = false;
    float observationStart = 0.0f;
    float observationSamples[3] = {};
    int observationSampleCount = 0;
    float lastObservationSample = 0.0f;
    int observationFixIndex = 0;

    float lastVectorTime = 0.0f;  // cooldown base
    bool vectorIssued = false;
    bool halfThresholdReached = false;

    float prevBearing = 0.0f;
    float prevBearingTime = 0.0f;
    float bearingRate = 0.0f;  // degrees per second

    bool flyBySuppressed = false;
    char flyByCheckText[256] = {};
    bool callNow = false;

    char decisionReasonText[512] = {};
    const char* decisionReason = nullptr;  // points into decisionReasonText, or null
};
