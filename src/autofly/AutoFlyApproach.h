// Straight-in approach geometry of the automated flight: where the aircraft stands relative
// to the landing threshold, the aim point that intercepts the final course, the glide-path
// altitude, the descent-rate and flare adjustments of the frame's target, a pose further down
// the final, and the tests that abandon an approach. Pure functions: no simulator state.
//
// Along and cross are measured from the threshold in a flat frame along the final course c:
// with dLat and dLon (scaled by the cosine of the threshold latitude) the differences to the
// threshold, along = cos(c) dLat + sin(c) dLon (negative before the threshold), cross =
// cos(c) dLon - sin(c) dLat (positive right of the course), in degrees (x 60 = nm).
#pragma once

#include "autofly/AutoFlyCore.h"

#include <cstdint>

struct ApproachInputs {
    bool valid = false;
    double lat = 0.0, lon = 0.0;  // the aircraft
    float altitudeFt = 0.0f;
    float heightFt = 0.0f;  // above the runway; zero or below: altitude - threshold elevation (not below 0)
    float heading = 0.0f;
    float groundSpeedKt = 0.0f;                     // below 40 counts as 80
    double thresholdLat = 0.0, thresholdLon = 0.0;  // (0, 0): none
    float thresholdElevationFt = 0.0f;              // -1000 or below: unknown
    float finalCourse = 0.0f;
    int32_t category = 0;       // AircraftCategory, for the ground visual offset
    int32_t altitudeCapFt = 0;  // positive and not established: the glide path never above it
    bool established = false;   // landing phase: within 8 nm the target never asks to climb
    float glideAngle = 0.0f, minGlideAngle = 0.0f, maxGlideAngle = 0.0f;  // not above 0.1: 3, 0.5, 5.5
};

enum ApproachMissReason : int32_t {
    APPROACH_MISS_NONE = 0,
    APPROACH_MISS_TOO_HIGH = 1,
    APPROACH_MISS_PAST_RUNWAY = 2,
    APPROACH_MISS_OFF_AXIS = 3
};

struct ApproachMissCheck {
    bool missed = false;
    ApproachMissReason reason = APPROACH_MISS_NONE;
    double alongNm = 0.0;
    double crossTrackM = 0.0;   // unsigned
    float headingError = 0.0f;  // aircraft heading minus final course
    float heightFt = 0.0f;
};

struct ApproachLateralTarget {
    bool ok = false;
    double aimLat = 0.0, aimLon = 0.0;
    double alongNm = 0.0;
    double crossM = 0.0;       // signed
    double crossTrackM = 0.0;  // unsigned
    double lookAheadNm = 0.0;
    double aimAlongNm = 0.0;
    double aimCrossOffsetM = 0.0;  // signed
};

struct ApproachSkipPose {
    bool ok = false;
    bool insideMinimum = false;
    bool skipTooShort = false;
    double lat = 0.0, lon = 0.0;
    float altitudeFt = 0.0f;
    float heading = 0.0f;
    double presentAlongNm = 0.0, newAlongNm = 0.0, remainingNm = 0.0;
    double presentCrossTrackM = 0.0, newCrossTrackM = 0.0;
    double movedNm = 0.0;
};

// Along and cross in nm; false when the threshold is (0, 0) or its latitude's cosine is below 1e-6.
bool Approach_AlongCrossNm(const ApproachInputs& in, double* alongNm, double* crossNm);
// The cross-track offset (nm, with the sign of cross) of an aim point lookAheadNm further along.
double Approach_InterceptOffsetNm(double crossNm, double alongNm, double lookAheadNm);
// Height a glide path of angleDeg gains per nm from the threshold (feet): 318.4 at 3 degrees.
double AutoFly_GlidePathFtPerNm(double angleDeg);
// The glide-path target altitude distanceNm from the threshold: a high aircraft gets a steeper
// and a low one a shallower path, blended in over 900 ft and 700 ft.
float AutoFly_ComputeApproachTargetAltitudeFt(const ApproachInputs& in, double distanceNm);
ApproachLateralTarget AutoFly_ComputeApproachLateralTarget(const ApproachInputs& in);
// Target altitude, descent-rate limit and, near the runway, the flare into the target; true
// when applied (valid inputs and a target).
bool AutoFly_ApplyApproachTarget(const ApproachInputs& in, AutoFlyTarget* target);
ApproachSkipPose AutoFly_ComputeApproachSkipPose(const ApproachInputs& in, double skipNm, double minToThresholdNm);
ApproachMissCheck AutoFly_CheckMissedApproach(const ApproachInputs& in);
// "NONE", "TOO_HIGH", "PAST_RUNWAY", "OFF_AXIS" ("NONE" for any other value).
const char* AutoFly_MissedApproachReasonName(int reason);
