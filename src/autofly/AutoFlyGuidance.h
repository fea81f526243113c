// The automated flight's guidance targets: what the aircraft should do now (hold, taxi along
// a rail, line up, roll, fly to a point, fly the approach, roll out and vacate) turned into
// the frame's AutoFlyTarget. Pure functions: they keep no state and touch no simulator state;
// the rail and buffer pointers handed to a target belong to the caller and must outlive the
// frame's integration.
#pragma once

#include "autofly/AutoFlyApproach.h"
#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyLineup.h"
#include "autofly/AutoFlyVacate.h"

#include <cstdint>

struct AutoFlyOperationalAircraftPose {
    double lat = 0.0, lon = 0.0;
    float altitudeFt = 0.0f;
    float heading = 0.0f;
    float speedKt = 0.0f;
    bool onGround = false;
};
AutoFlyOperationalAircraftPose AutoFlyOperationalPose_Make(double lat, double lon, float altitudeFt, float heading,
                                                           float speedKt, bool onGround);

// The kind of target: 0 hold, 1 taxi out, 2 line-up, 3 takeoff roll, 4 climb, 5 cruise,
// 6 descent, 7 approach, 8 landing rollout or vacate, 9 taxi in.
using AutoFlyOperationalTargetPhase = int32_t;
constexpr AutoFlyOperationalTargetPhase kAutoFlyTargetPhaseCount = 10;

struct AutoFlyTaxiRailInputs {
    const double* points = nullptr;  // latitude/longitude pairs
    int32_t count = 0;
    int32_t startIndex = 0;  // the rail index reached so far
    double lat = 0.0, lon = 0.0;
    float heading = 0.0f;
    float speedKt = 0.0f;
    double endLat = 0.0, endLon = 0.0;
    bool useEndPoint = false;          // the end is (endLat, endLon) rather than the last point
    bool handOverRail = false;         // the target gets the rail for the integrator to follow
    bool stopAtEnd = false;            // hold once within the end radius
    float captureRadiusM = 0.0f;       // zero or below: 7
    float pointReachedRadiusM = 0.0f;  // zero or below: 5
    float lookAheadM = 0.0f;           // zero or below: 15
    float endRadiusM = 0.0f;           // zero or below: 6
};
// Use end point and hand over rail set, radii 7, 5, 15 and 6 m.
AutoFlyTaxiRailInputs AutoFlyTaxiRailInputs_MakeStandard(const double* points, int32_t count, int32_t startIndex,
                                                         double lat, double lon, float heading, float speedKt,
                                                         double endLat, double endLon, bool stopAtEnd);

struct AutoFlyTaxiRailResult {
    int32_t railIndex = 0;
    bool railAttached = false;
    bool atEnd = false;
    bool holdingAtEnd = false;
    float distanceToFirstM = 0.0f;
    float distanceToRailM = 0.0f;
    float distanceToEndM = 0.0f;
};

struct AutoFlyLandingOpsResult {
    int32_t mode = 0;  // 1 rollout, 2 vacate toward a node, 3 no node: nudge off the runway
    float speedCapKt = 0.0f;
    double aheadNm = 0.0;
    double lateralOffsetM = 0.0;
    double angle = 0.0;
    double side = 0.0;  // -1 left, +1 right (mode 3)
    const char* targetName = nullptr;
};

struct AutoFlyOperationalTargetInputs {
    AutoFlyOperationalTargetPhase phase = 0;
    double lat = 0.0, lon = 0.0;
    float altitudeFt = 0.0f;
    float heading = 0.0f;
    float speedKt = 0.0f;
    bool onGround = false;
    double targetLat = 0.0, targetLon = 0.0;  // (0, 0): none
    float targetAltFt = 0.0f;
    AutoFlyTaxiRailInputs rail;
    bool hasTaxiRail = false;
    AutoFlyOperationalRunway takeoffRunway;
    AutoFlyOperationalRunway landingRunway;
    int32_t category = 0;
    double* lineupBuffer = nullptr;  // 16 doubles at least, the caller's
    const double* entryRail = nullptr;
    int32_t entryRailCount = 0;
    bool takeoffRoll = false;
    int32_t approachAltitudeCapFt = 0;
    bool approachValid = false;
    bool approachEstablished = false;
    const AutoFlyOperationalTaxiNode* landingNodes = nullptr;
    int32_t landingNodeCount = 0;
    bool vacate = false;
};
// Clears the record and sets the phase and the pose.
void AutoFlyOperationalTargetInputs_Begin(AutoFlyOperationalTargetInputs* inputs, AutoFlyOperationalTargetPhase phase,
                                          const AutoFlyOperationalAircraftPose& pose);

struct AutoFlyOperationalTargetResult {
    AutoFlyTaxiRailResult rail;
    AutoFlyLandingOpsResult landing;
    int32_t takeoffRollStarted = 0;  // 1 when the roll target was built
    bool takeoffRollRequested = false;
    LineupOutputs lineup;
    LineupOutputs lineupCopy;  // the same values again
    ApproachLateralTarget approachLateral;
};

// The dispatcher; result may be null. True when a target was written.
bool AutoFly_BuildGuidanceTarget(const AutoFlyOperationalTargetInputs& inputs, AutoFlyTarget* target,
                                 AutoFlyOperationalTargetResult* result);

bool AutoFly_BuildHoldGuidanceTarget(const AutoFlyOperationalAircraftPose& pose, float altitudeFt,
                                     AutoFlyTarget* target);
bool AutoFly_BuildPointGuidanceTarget(const AutoFlyOperationalAircraftPose& pose, AutoFlyOperationalTargetPhase phase,
                                      double lat, double lon, float altitudeFt, AutoFlyTarget* target);
bool AutoFly_BuildGenericGuidanceTarget(const AutoFlyOperationalAircraftPose& pose, AutoFlyOperationalTargetPhase phase,
                                        double lat, double lon, float altitudeFt,
                                        const AutoFlyOperationalRunway* runway, AutoFlyTarget* target,
                                        AutoFlyOperationalTargetResult* result);
bool AutoFly_BuildTaxiRailGuidanceTarget(const AutoFlyOperationalAircraftPose& pose,
                                         AutoFlyOperationalTargetPhase phase, const AutoFlyTaxiRailInputs& rail,
                                         AutoFlyTarget* target, AutoFlyOperationalTargetResult* result);
bool AutoFly_BuildTakeoffGuidanceTarget(const AutoFlyOperationalAircraftPose& pose,
                                        const AutoFlyOperationalRunway& runway, int32_t category, double* buffer,
                                        const double* entryRail, int32_t entryCount, bool roll, float altitudeFt,
                                        AutoFlyTarget* target, AutoFlyOperationalTargetResult* result);
bool AutoFly_BuildApproachGuidanceTarget(const AutoFlyOperationalAircraftPose& pose,
                                         const AutoFlyOperationalRunway& runway, int32_t category,
                                         int32_t altitudeCapFt, bool valid, bool established, AutoFlyTarget* target,
                                         AutoFlyOperationalTargetResult* result);
bool AutoFly_BuildLandingGuidanceTarget(const AutoFlyOperationalAircraftPose& pose,
                                        const AutoFlyOperationalRunway& runway, const AutoFlyOperationalTaxiNode* nodes,
                                        int32_t count, bool vacate, AutoFlyTarget* target,
                                        AutoFlyOperationalTargetResult* result);

// The phase builders the dispatcher uses.
bool AutoFly_BuildTaxiRailTarget(const AutoFlyTaxiRailInputs& rail, AutoFlyTarget* target,
                                 AutoFlyTaxiRailResult* result);
bool AutoFly_BuildTakeoffLineupOrRollTarget(const AutoFlyOperationalTargetInputs& inputs, AutoFlyTarget* target,
                                            AutoFlyOperationalTargetResult* result);
bool AutoFly_BuildLandingRolloutOrVacateTarget(const AutoFlyOperationalRunway& runway,
                                               const AutoFlyOperationalTaxiNode* nodes, int32_t count, bool vacate,
                                               AutoFlyTarget* target, AutoFlyLandingOpsResult* landingResult);
