// The approach geometry of the automated flight: the missed-approach examples, the glide path
// and its blending, the flare, the skip pose, and approaches flown with the integrator to
// real runways in both hemispheres and on courses near north, so that a sign slip shows.
#include <gtest/gtest.h>

#include "AptDatFixtures.h"
#include "HostFixture.h"

#include "autofly/AutoFlyApproach.h"
#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyLineup.h"
#include "autofly/AutoFlyTraffic.h"
#include "autofly/AutoFlyVacate.h"
#include "base/AircraftProfile.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace file_AutoFlyGeometryTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;

struct Runway {
    const char* name;
    double lat, lon;        // landing threshold
    double endLat, endLon;  // the other end
    float elevationFt;
};

// Thresholds from apt.dat: KSEA from the sample scenery, LZIB from tests/fixtures/apt/LZIB.dat,
// SCTE (Puerto Montt, southern latitude, western longitude) from the shared X-Plane data.
const Runway kKsea16R{"KSEA 16R", 47.46383763, -122.31786263, 47.44053695, -122.31806463, 433.0f};
const Runway kKsea34L{"KSEA 34L", 47.44053695, -122.31806463, 47.46383763, -122.31786263, 433.0f};
const Runway kLzib31{"LZIB 31", 48.15727749, 17.23256243, 48.17573051, 17.20394636, 436.0f};
const Runway kScte17{"SCTE 17", -41.42707678, -73.09616792, -41.45069218, -73.09174069, 294.0f};

float courseOf(const Runway& r) {
    const double b = std::atan2((r.endLon - r.lon) * std::cos(r.lat * kDegToRad), r.endLat - r.lat) / kDegToRad;
    return static_cast<float>(b < 0 ? b + 360.0 : b);
}

// Inputs for an aircraft at (along, cross) nm from the runway's threshold, at a height.
ApproachInputs inputsAt(const Runway& r, double alongNm, double crossNm, float heightFt, float speedKt = 140.0f) {
    ApproachInputs in;
    in.valid = true;
    in.thresholdLat = r.lat;
    in.thresholdLon = r.lon;
    in.thresholdElevationFt = r.elevationFt;
    in.finalCourse = courseOf(r);
    in.category = MEDIUM;
    const double c = in.finalCourse * kDegToRad;
    in.lat = r.lat + (std::cos(c) * alongNm - std::sin(c) * crossNm) / 60.0;
    in.lon = r.lon + (std::sin(c) * alongNm + std::cos(c) * crossNm) / 60.0 / std::cos(r.lat * kDegToRad);
    in.altitudeFt = r.elevationFt + heightFt;
    in.heading = in.finalCourse;
    in.groundSpeedKt = speedKt;
    return in;
}

}  // namespace

TEST(AutoFlyGeometry, AlongAndCrossComeBackWhereTheyWerePutOnEveryRunway) {
    for (const Runway& r : {kKsea16R, kKsea34L, kLzib31, kScte17}) {
        for (const double along : {-6.0, -0.3, 0.0, 0.8}) {
            for (const double cross : {-0.2, 0.0, 0.15}) {
                const ApproachInputs in = inputsAt(r, along, cross, 500.0f);
                double a = 0, x = 0;
                ASSERT_TRUE(Approach_AlongCrossNm(in, &a, &x)) << r.name;
                EXPECT_NEAR(a, along, 1e-9) << r.name;
                EXPECT_NEAR(x, cross, 1e-9) << r.name << " (positive right of the course)";
            }
        }
    }
    // The aim point lies where its along and cross say: ahead of the aircraft, on its side of
    // the course and nearer the centreline.
    for (const Runway& r : {kKsea16R, kKsea34L, kLzib31, kScte17}) {
        for (const double cross : {-0.2, 0.1}) {
            ApproachInputs in = inputsAt(r, -3.0, cross, 950.0f);
            const ApproachLateralTarget t = AutoFly_ComputeApproachLateralTarget(in);
            ASSERT_TRUE(t.ok) << r.name;
            in.lat = t.aimLat;
            in.lon = t.aimLon;
            double a = 0, x = 0;
            ASSERT_TRUE(Approach_AlongCrossNm(in, &a, &x));
            EXPECT_NEAR(a, t.aimAlongNm, 1e-9) << r.name;
            EXPECT_NEAR(x * 1852.0, t.aimCrossOffsetM, 1e-6) << r.name;
            EXPECT_GT(a, -3.0) << r.name;
            EXPECT_GT(x * cross, 0.0) << r.name << ": on the aircraft's side";
            EXPECT_LT(std::fabs(x), std::fabs(cross)) << r.name;
        }
    }
    ApproachInputs none = inputsAt(kKsea16R, -2.0, 0.0, 600.0f);
    none.thresholdLat = none.thresholdLon = 0.0;
    EXPECT_FALSE(Approach_AlongCrossNm(none, nullptr, nullptr));
    ApproachInputs pole = none;
    pole.thresholdLat = 90.0;
    pole.thresholdLon = 10.0;
    EXPECT_FALSE(Approach_AlongCrossNm(pole, nullptr, nullptr));
}

TEST(AutoFlyGeometry, TheMissedApproachExamples) {
    struct Case {
        const char* name;
        double along, crossM;
        float heightFt, speedKt;
        ApproachMissReason want;
    };
    const Case cases[] = {
        {"over the threshold 130 ft up", 0.0, 0.0, 130.0f, 140.0f, APPROACH_MISS_TOO_HIGH},
        {"0.2 nm out 500 ft up at 140 kt", -0.2, 0.0, 500.0f, 140.0f, APPROACH_MISS_TOO_HIGH},
        {"0.2 nm out 150 ft up", -0.2, 0.0, 150.0f, 140.0f, APPROACH_MISS_NONE},
        {"1.5 nm past at 50 ft", 1.5, 0.0, 50.0f, 140.0f, APPROACH_MISS_PAST_RUNWAY},
        {"0.5 nm past 200 m aside at 100 ft", 0.5, 200.0, 100.0f, 140.0f, APPROACH_MISS_OFF_AXIS},
        {"over the threshold 300 m abeam at 100 ft", 0.0, -300.0, 100.0f, 140.0f, APPROACH_MISS_OFF_AXIS},
        {"on the path 3 nm out", -3.0, 0.0, 955.0f, 140.0f, APPROACH_MISS_NONE},
        {"touching down", 0.1, 5.0, 10.0f, 130.0f, APPROACH_MISS_NONE},
    };
    for (const Runway& r : {kKsea16R, kScte17}) {
        for (const Case& c : cases) {
            const ApproachMissCheck m =
                AutoFly_CheckMissedApproach(inputsAt(r, c.along, c.crossM / 1852.0, c.heightFt, c.speedKt));
            EXPECT_EQ(m.reason, c.want) << r.name << ": " << c.name << " gave "
                                        << AutoFly_MissedApproachReasonName(m.reason);
            EXPECT_EQ(m.missed, c.want != APPROACH_MISS_NONE) << c.name;
        }
    }
    ApproachInputs unknown = inputsAt(kKsea16R, 0.0, 0.0, 500.0f);
    unknown.thresholdElevationFt = -1000.0f;
    EXPECT_FALSE(AutoFly_CheckMissedApproach(unknown).missed);
    EXPECT_STREQ(AutoFly_MissedApproachReasonName(7), "NONE");
}

// With no angle set the path is 3 degrees: 318.4 ft a nm above the threshold elevation.
// 600 ft above it 5 nm out the path steepens (blended in over 900 ft) and the descent rate
// rises to catch it, at most 2500 ft/min.
TEST(AutoFlyGeometry, TheGlidePathBlendsTowardAHighAircraftAndTheRateCatchesIt) {
    ApproachInputs on = inputsAt(kKsea16R, -5.0, 0.0, 318.4359f * 5.0f);
    EXPECT_NEAR(AutoFly_ComputeApproachTargetAltitudeFt(on, 5.0), kKsea16R.elevationFt + 318.4359 * 5.0, 0.5);
    const ApproachInputs onAtOne = inputsAt(kKsea16R, -1.0, 0.0, 318.4359f);
    EXPECT_NEAR(AutoFly_ComputeApproachTargetAltitudeFt(onAtOne, 1.0), kKsea16R.elevationFt + 318.4359, 0.5);

    const ApproachInputs high = inputsAt(kKsea16R, -5.0, 0.0, 318.4359f * 5.0f + 600.0f);
    const float steeper = AutoFly_ComputeApproachTargetAltitudeFt(high, 5.0);
    EXPECT_GT(steeper, kKsea16R.elevationFt + 318.4359 * 5.0 + 50.0) << "a steeper path to join";
    EXPECT_LT(steeper, high.altitudeFt) << "still below the aircraft";
    const ApproachInputs veryHigh = inputsAt(kKsea16R, -5.0, 0.0, 318.4359f * 5.0f + 1500.0f);
    EXPECT_LE(AutoFly_ComputeApproachTargetAltitudeFt(veryHigh, 5.0),
              kKsea16R.elevationFt + 6076.12 * std::tan(5.5 * kDegToRad) * 5.0 + 0.5)
        << "never steeper than the maximum angle";
    const ApproachInputs low = inputsAt(kKsea16R, -5.0, 0.0, 318.4359f * 5.0f - 600.0f);
    EXPECT_LT(AutoFly_ComputeApproachTargetAltitudeFt(low, 5.0), kKsea16R.elevationFt + 318.4359 * 5.0 - 50.0)
        << "a shallower path for a low aircraft";

    AutoFlyTarget t;
    ASSERT_TRUE(AutoFly_ApplyApproachTarget(high, &t));
    EXPECT_EQ(t.flightPhase, 2) << "far out: no flare";
    EXPECT_GT(t.descentRateFpm, 600.0f);
    EXPECT_LE(t.descentRateFpm, 2500.0f);
    AutoFlyTarget steep;
    ASSERT_TRUE(AutoFly_ApplyApproachTarget(inputsAt(kKsea16R, -1.0, 0.0, 2000.0f), &steep));
    EXPECT_EQ(steep.descentRateFpm, 2500.0f) << "at most 2500 ft/min";
}

TEST(AutoFlyGeometry, BelowOneHundredTwentyFeetOrShortOfTheThresholdTheTargetFlares) {
    struct Case {
        double along;
        float heightFt, wantRate;
    };
    const float td = kLzib31.elevationFt + AutoFly_GroundVisualOffsetFt(MEDIUM);
    for (const Case c : {Case{-0.3, 100.0f, 760.0f}, Case{-0.3, 60.0f, 620.0f}, Case{-0.2, 30.0f, 440.0f},
                         Case{-0.1, 10.0f, 280.0f}, Case{0.05, 5.0f, 140.0f}, Case{-0.5, 200.0f, 760.0f}}) {
        AutoFlyTarget t;
        ASSERT_TRUE(AutoFly_ApplyApproachTarget(inputsAt(kLzib31, c.along, 0.0, c.heightFt), &t));
        EXPECT_EQ(t.flightPhase, 4) << c.along << " " << c.heightFt;
        EXPECT_EQ(t.descentRateFpm, c.wantRate) << c.along << " " << c.heightFt;
        EXPECT_EQ(t.targetAltFt, td);
    }
    AutoFlyTarget far;
    ASSERT_TRUE(AutoFly_ApplyApproachTarget(inputsAt(kLzib31, -2.0, 0.0, 640.0f), &far));
    EXPECT_EQ(far.flightPhase, 2);
    EXPECT_FALSE(AutoFly_ApplyApproachTarget(inputsAt(kLzib31, -2.0, 0.0, 640.0f), nullptr));
}

// An aircraft below the glide path holds its height until it meets the path: the path for a
// low aircraft never passes below it, so it is not taken lower still, frame after frame,
// toward the runway's height miles out.
TEST(AutoFlyGeometry, BelowThePathTheAircraftIsNeverTakenLower) {
    struct Case {
        double along;
        float heightFt;
    };
    const Case cases[] = {{-17.0, 2980.0f}, {-10.0, 1200.0f}, {-5.0, 600.0f}, {-3.0, 700.0f}};
    for (const bool established : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.along) + " nm, " + std::to_string(c.heightFt) + " ft, established " +
                         std::to_string(established));
            ApproachInputs in = inputsAt(kKsea16R, c.along, 0.0, c.heightFt);
            in.established = established;
            ASSERT_LT(in.altitudeFt, kKsea16R.elevationFt + 318.4359 * -c.along - 120.0) << "below the path";
            EXPECT_GE(AutoFly_ComputeApproachTargetAltitudeFt(in, -c.along), in.altitudeFt - 0.5f);
        }
    }
}

// Far off the final's axis (a base leg miles out, abeam the runway) the glide path counts the
// distance to the threshold, as a glide slope's angle does: the aircraft is never taken down
// toward the runway's height miles from it, nor into the flare abeam the threshold.
TEST(AutoFlyGeometry, OffTheFinalsAxisTheGlidePathCountsTheDistanceToTheThreshold) {
    struct Case {
        const char* name;
        double along, crossNm;
        float heightFt;
    };
    const Case cases[] = {
        {"a base leg 8 nm out, 1 nm before the threshold", -1.0, 8.0, 3000.0f},
        {"abeam the threshold 3 nm out", -0.2, -3.0, 1000.0f},
        {"a wide intercept 6 nm out", -4.0, 4.5, 2000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double toThresholdNm = std::hypot(c.along, c.crossNm);
        AutoFlyTarget t;
        ASSERT_TRUE(AutoFly_ApplyApproachTarget(inputsAt(kKsea16R, c.along, c.crossNm, c.heightFt), &t));
        EXPECT_NE(t.flightPhase, 4) << "no flare away from the threshold";
        EXPECT_GE(t.targetAltFt, kKsea16R.elevationFt + 0.9 * 318.4359 * toThresholdNm)
            << "not below the path for " << toThresholdNm << " nm";
    }
}

TEST(AutoFlyGeometry, TheSkipPoseStopsAtTheMinimumAndRefusesInsideIt) {
    const ApproachInputs in = inputsAt(kScte17, -1.0, 0.05, 320.0f);
    const ApproachSkipPose stop = AutoFly_ComputeApproachSkipPose(in, 5.0, 0.12);
    ASSERT_TRUE(stop.ok);
    EXPECT_NEAR(stop.newAlongNm, -0.12, 1e-9);
    EXPECT_NEAR(stop.remainingNm, 0.12, 1e-9);
    EXPECT_LT(stop.newCrossTrackM, stop.presentCrossTrackM) << "closer to the centreline";
    ApproachInputs there = in;
    there.lat = stop.lat;
    there.lon = stop.lon;
    double along = 0, cross = 0;
    ASSERT_TRUE(Approach_AlongCrossNm(there, &along, &cross));
    EXPECT_NEAR(along, -0.12, 1e-6) << "the pose lies where it says";

    const ApproachSkipPose inside = AutoFly_ComputeApproachSkipPose(inputsAt(kScte17, -0.1, 0.0, 40.0f), 1.0, 0.12);
    EXPECT_FALSE(inside.ok);
    EXPECT_TRUE(inside.insideMinimum);
    const ApproachSkipPose shortSkip = AutoFly_ComputeApproachSkipPose(inputsAt(kScte17, -0.13, 0.0, 40.0f), 1.0, 0.12);
    EXPECT_FALSE(shortSkip.ok);
    EXPECT_TRUE(shortSkip.skipTooShort);
    EXPECT_FALSE(AutoFly_ComputeApproachSkipPose(in, 0.0, 0.12).ok);
    EXPECT_FALSE(AutoFly_ComputeApproachSkipPose(in, 1.0, -0.1).ok);
}

// Approaches flown with the integrator from starts left and right, high and low: each
// reaches the threshold on the centreline, and once stabilised never trips the check.
TEST(AutoFlyGeometry, ApproachesFlownWithTheIntegratorReachTheThresholdOnTheCentreline) {
    struct Start {
        double crossM;
        float heightOffFt;
    };
    const Start starts[] = {{300.0, 0.0f}, {-300.0, 0.0f}, {150.0, 400.0f}, {-150.0, -300.0f}, {0.0, 0.0f}};
    AutoFly_SetSpeed(1.0f);
    for (const Runway& r : {kKsea16R, kKsea34L, kLzib31, kScte17}) {
        for (const Start& s : starts) {
            const std::string name = std::string(r.name) + " cross " + std::to_string(s.crossM) + " m, height " +
                                     std::to_string(s.heightOffFt) + " ft";
            ApproachInputs in = inputsAt(r, -8.0, s.crossM / 1852.0, 318.4359f * 8.0f + s.heightOffFt);
            AutoFlyState st;
            AutoFlyState_Init(&st, in.lat, in.lon, in.altitudeFt, in.finalCourse);
            st.speedKt = 140.0f;
            double along = -8.0, cross = 0.0;
            bool missedStabilised = false;
            for (int i = 0; i < 20000 && along < 0.0; ++i) {
                in.heading = st.heading;
                in.groundSpeedKt = st.speedKt;
                const ApproachLateralTarget lat = AutoFly_ComputeApproachLateralTarget(in);
                ASSERT_TRUE(lat.ok) << name;
                AutoFlyTarget t;
                t.presentLat = in.lat;
                t.presentLon = in.lon;
                t.presentAltFt = in.altitudeFt;
                t.targetLat = lat.aimLat;
                t.targetLon = lat.aimLon;
                t.onGround = false;
                t.flightPhase = 3;
                t.targetSpeedKt = 140.0f;
                AutoFly_ApplyKinematicsForCategory(&t, MEDIUM);
                t.descentRateFpm = 0.0f;
                AutoFly_ApplyApproachTarget(in, &t);
                const AutoFlyStepResult res = AutoFly_StepFor(&st, t, 0.1f);
                in.lat = res.lat;
                in.lon = res.lon;
                in.altitudeFt = res.altitudeFt;
                Approach_AlongCrossNm(in, &along, &cross);
                if (along > -2.0 && along < 0.0 && AutoFly_CheckMissedApproach(in).missed) missedStabilised = true;
            }
            EXPECT_GE(along, 0.0) << name << ": reached the threshold";
            EXPECT_LT(std::fabs(cross) * 1852.0, 15.0) << name << ": on the centreline";
            EXPECT_LT(in.altitudeFt - r.elevationFt, 120.0f) << name << ": low over the threshold";
            EXPECT_FALSE(missedStabilised) << name;
        }
    }
}

// ---- the traffic context ---------------------------------------------------------------

namespace {

PilotSnapshot snapshot(const char* callsign, float heading, float speedKt, int state = 0) {
    PilotSnapshot s;
    std::strncpy(s.callsign, callsign, sizeof s.callsign - 1);
    s.lat = 47.45;
    s.lon = -122.31;
    s.altitudeFt = 400.0f;
    s.heading = heading;
    s.speedKt = speedKt;
    s.onGround = true;
    s.state = state;
    return s;
}

// Another aircraft aheadM ahead of and sideM to the right of the own one, on its heading.
PilotSnapshot placed(const PilotSnapshot& own, const char* callsign, double aheadM, double sideM, float heading,
                     float speedKt, int state = 0) {
    PilotSnapshot o = snapshot(callsign, heading, speedKt, state);
    o.sequence = 1;
    const double h = own.heading * kDegToRad;
    const double north = (std::cos(h) * aheadM - std::sin(h) * sideM) / 1852.0 / 60.0;
    const double east = (std::sin(h) * aheadM + std::cos(h) * sideM) / 1852.0 / 60.0;
    o.lat = own.lat + north;
    o.lon = own.lon + east / std::cos(own.lat * kDegToRad);
    o.altitudeFt = own.altitudeFt;
    o.onGround = own.onGround;
    return o;
}

}  // namespace

TEST(AutoFlyGeometry, TheTrafficContextHoldsOrSlowsForTheFirstConflict) {
    struct Case {
        const char* name;
        PilotSnapshot own, other;
        bool hold;
        float cap;
        int reason;
    };
    const PilotSnapshot own = snapshot("OWN", 10.0f, 12.0f);
    PilotSnapshot stoppedNotFlagged = placed(own, "LEAD", 200.0, 0.0, 10.0f, 0.0f);
    PilotSnapshot stationary = stoppedNotFlagged;
    stationary.stationary = true;
    PilotSnapshot minusOne = placed(own, "AAA", 0.0, 50.0, 100.0f, 8.0f);
    minusOne.sequence = -1;
    PilotSnapshot ownB = own;
    std::strcpy(ownB.callsign, "BBB");
    PilotSnapshot ownA = own;
    std::strcpy(ownA.callsign, "AAA");
    PilotSnapshot otherB = minusOne;
    std::strcpy(otherB.callsign, "BBB");
    const PilotSnapshot onRunway = snapshot("OWN", 160.0f, 20.0f, 1);
    PilotSnapshot crossingStopped = placed(onRunway, "CROSS", 300.0, 0.0, 70.0f, 0.0f);
    crossingStopped.stationary = true;
    PilotSnapshot air = snapshot("OWN", 0.0f, 250.0f, 2);
    air.onGround = false;
    air.altitudeFt = 9000.0f;
    PilotSnapshot headOn3 = placed(air, "HEAD", 3.0 * 1852.0, 200.0, 180.0f, 250.0f, 2);
    PilotSnapshot headOn6 = placed(air, "HEAD", 6.0 * 1852.0, 200.0, 180.0f, 250.0f, 2);
    const Case cases[] = {
        {"a leader 100 m ahead", own, placed(own, "LEAD", 100.0, 5.0, 12.0f, 8.0f), true, 0.0f, 1},
        {"a leader 200 m ahead at 10 kt", own, placed(own, "LEAD", 200.0, -5.0, 8.0f, 10.0f), false, 5.0f, 1},
        {"a leader 200 m ahead stopped", own, stoppedNotFlagged, false, 2.0f, 1},
        {"a leader stationary", own, stationary, false, FLT_MAX, 0},
        {"the own aircraft in the list", own, own, false, FLT_MAX, 0},
        {"-1 meets -1: the higher callsign yields", ownB, minusOne, true, 0.0f, 6},
        {"-1 meets -1: the lower one goes", ownA, otherB, false, FLT_MAX, 0},
        {"crossing 300 m ahead of the runway", onRunway, placed(onRunway, "CROSS", 300.0, 0.0, 70.0f, 8.0f), true, 0.0f,
         3},
        {"the same aircraft stationary", onRunway, crossingStopped, false, FLT_MAX, 0},
        {"head on in the air 3 nm out", air, headOn3, true, 0.0f, 4},
        {"head on in the air 6 nm out", air, headOn6, false, FLT_MAX, 0},
        {"opposite direction 120 m ahead", own, placed(own, "OPPO", 120.0, 10.0, 190.0f, 10.0f), true, 0.0f, 5},
    };
    for (const Case& c : cases) {
        const TrafficContext t = TrafficContext_Compute(c.own, &c.other, 1);
        EXPECT_EQ(t.mustHold, c.hold) << c.name;
        EXPECT_EQ(t.speedCapKt, c.cap) << c.name;
        EXPECT_EQ(t.reason, c.reason) << c.name;
    }
    EXPECT_EQ(TrafficContext_Compute(own, nullptr, 3).reason, 0);
}

// ---- the line-up -------------------------------------------------------------------------

namespace {

// Line-up inputs at KSEA 16R for an aircraft aheadM along the runway and sideM right of it.
LineupInputs lineupAt(const Runway& r, double aheadM, double sideM, float headingOff) {
    LineupInputs in;
    in.lineupLat = r.lat;
    in.lineupLon = r.lon;
    in.runwayHeading = courseOf(r);
    in.category = MEDIUM;
    const double c = in.runwayHeading * kDegToRad;
    in.lat = r.lat + (std::cos(c) * aheadM - std::sin(c) * sideM) / 1852.0 / 60.0;
    in.lon = r.lon + (std::sin(c) * aheadM + std::cos(c) * sideM) / 1852.0 / 60.0 / std::cos(r.lat * kDegToRad);
    float h = in.runwayHeading + headingOff;
    in.heading = h >= 360.0f ? h - 360.0f : h < 0.0f ? h + 360.0f : h;
    return in;
}

// Along and signed cross (metres) of a point from the runway's threshold.
void frameOf(const Runway& r, double lat, double lon, double* along, double* cross) {
    ApproachInputs a = inputsAt(r, 0.0, 0.0, 0.0f);
    a.lat = lat;
    a.lon = lon;
    Approach_AlongCrossNm(a, along, cross);
    *along *= 1852.0;
    *cross *= 1852.0;
}

}  // namespace

TEST(AutoFlyGeometry, LiningUpAlignedGoesStraightOnAndFromTheSideCurvesOntoTheCentreline) {
    for (const Runway& r : {kKsea34L, kScte17}) {
        double buffer[16];
        AutoFlyTarget t;
        LineupOutputs out;
        ASSERT_TRUE(AutoFly_BuildLineupTarget(lineupAt(r, 150.0, 3.0, 5.0f), &t, &out, buffer));
        EXPECT_TRUE(out.aligned) << r.name;
        EXPECT_TRUE(out.rolling) << r.name;
        EXPECT_EQ(t.railPoints, nullptr);
        double a = 0, x = 0;
        frameOf(r, t.targetLat, t.targetLon, &a, &x);
        EXPECT_NEAR(a, 150.0 + 1852.0, 0.5) << r.name << ": 1 nm ahead on the centreline";
        EXPECT_NEAR(x, 0.0, 0.5);

        // Parked 60 m to the side at right angles: an 8-point curve ending on the centreline.
        ASSERT_TRUE(AutoFly_BuildLineupTarget(lineupAt(r, 20.0, -60.0, 90.0f), &t, &out, buffer));
        EXPECT_FALSE(out.aligned);
        ASSERT_EQ(t.railPointCount, 8) << r.name;
        EXPECT_EQ(t.railPoints, buffer);
        frameOf(r, buffer[0], buffer[1], &a, &x);
        EXPECT_NEAR(x, -60.0, 0.5) << "it starts at the aircraft";
        frameOf(r, buffer[14], buffer[15], &a, &x);
        EXPECT_NEAR(x, 0.0, 0.5) << r.name << ": it ends on the centreline";
        EXPECT_NEAR(a, 20.0 + 135.0, 0.5);
        double previousAlong = -1e9;
        for (int i = 0; i < 8; ++i) {
            frameOf(r, buffer[2 * i], buffer[2 * i + 1], &a, &x);
            EXPECT_GE(x, -60.5) << "never farther out than the start";
            EXPECT_LE(x, 0.5) << "never across the centreline";
            EXPECT_GE(a, previousAlong - 0.5) << "always forward";
            previousAlong = a;
        }
        frameOf(r, t.targetLat, t.targetLon, &a, &x);
        EXPECT_NEAR(a, 0.5 * 1852.0, 0.5) << "the target 0.5 nm past the line-up point";

        // An entry rail beyond 650 m is no help: the curve again. One near: followed, then
        // joined to the centreline.
        LineupInputs withRail = lineupAt(r, 20.0, -60.0, 90.0f);
        const LineupInputs far = lineupAt(r, 900.0, -40.0, 0.0f);
        const double farRail[] = {far.lat, far.lon};
        withRail.entryRail = farRail;
        withRail.entryRailCount = 1;
        ASSERT_TRUE(AutoFly_BuildLineupTarget(withRail, &t, &out, buffer));
        EXPECT_EQ(out.railCount, 8) << r.name;
        const LineupInputs e1 = lineupAt(r, 30.0, -35.0, 0.0f), e2 = lineupAt(r, 45.0, -12.0, 0.0f);
        const double nearRail[] = {e1.lat, e1.lon, e2.lat, e2.lon};
        withRail.entryRail = nearRail;
        withRail.entryRailCount = 2;
        ASSERT_TRUE(AutoFly_BuildLineupTarget(withRail, &t, &out, buffer));
        ASSERT_EQ(out.railCount, 4) << r.name << ": the aircraft, two entry points, the join";
        frameOf(r, t.targetLat, t.targetLon, &a, &x);
        EXPECT_NEAR(x, 0.0, 0.5);
        EXPECT_NEAR(a, 45.0 + 120.0, 0.5) << "120 m past the last entry point";
    }
    AutoFlyTarget t;
    double buffer[16];
    EXPECT_FALSE(AutoFly_BuildLineupTarget(lineupAt(kKsea34L, 0, 0, 0), nullptr, nullptr, buffer));
    EXPECT_FALSE(AutoFly_BuildLineupTarget(lineupAt(kKsea34L, 0, 0, 0), &t, nullptr, nullptr));
}

// An aircraft that enters the runway far down it (an intersection departure) turns to the
// runway heading toward a point ahead of it: a target 0.5 nm past the threshold lay behind it,
// so it taxied back along the runway facing the wrong way and stopped there for good (Nairobi's
// 24 entered 0.57 nm down, Yarmouth's 06 0.67 nm down).
TEST(AutoFlyGeometry, LiningUpFarDownTheRunwayAimsAheadOfTheAircraft) {
    struct Case {
        const char* what;
        double aheadM, sideM;
        float headingOff;
        double targetAlongM;  // < 0: at least a quarter of a mile ahead of the aircraft
    };
    const Case cases[] = {
        {"near the threshold, from the side", 100.0, -20.0, 90.0f, 0.5 * 1852.0},
        {"near the threshold, facing back", 100.0, 0.0, 178.0f, 0.5 * 1852.0},
        {"0.57 nm down, on the centreline, 137 degrees off", 1054.0, 8.0, 137.0f, -1.0},
        {"0.57 nm down, facing back", 1054.0, 0.0, 178.0f, -1.0},
        {"0.67 nm down, from the side", 1239.0, -18.0, -90.0f, -1.0},
        {"1.1 nm down, from the other side", 2000.0, 40.0, 100.0f, -1.0},
    };
    for (const Runway& r : {kKsea34L, kScte17}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(r.name) + ": " + c.what);
            double buffer[16];
            AutoFlyTarget t;
            LineupOutputs out;
            ASSERT_TRUE(AutoFly_BuildLineupTarget(lineupAt(r, c.aheadM, c.sideM, c.headingOff), &t, &out, buffer));
            EXPECT_FALSE(out.aligned);
            double a = 0, x = 0;
            frameOf(r, t.targetLat, t.targetLon, &a, &x);
            EXPECT_NEAR(x, 0.0, 0.5) << "on the centreline";
            if (c.targetAlongM >= 0.0)
                EXPECT_NEAR(a, c.targetAlongM, 0.5);
            else
                EXPECT_GE(a, c.aheadM + 0.25 * 1852.0 - 0.5) << "ahead of the aircraft";
            for (int i = 0; i < t.railPointCount; ++i) {
                frameOf(r, t.railPoints[2 * i], t.railPoints[2 * i + 1], &a, &x);
                EXPECT_GE(a, c.aheadM - 0.5) << "the curve never runs back along the runway";
            }
        }
    }
}

TEST(AutoFlyGeometry, AnEntryRailIsCutAtItsRangeAndThinnedToItsSpacing) {
    double points[20];
    for (int i = 0; i < 10; ++i) {
        points[2 * i] = 47.45 + i * 10.0 / 1852.0 / 60.0;  // every 10 m north
        points[2 * i + 1] = -122.31;
    }
    double dst[14];
    EXPECT_EQ(AutoFly_BuildLineupEntryRail(47.45, -122.31, points, 10, 0, 35.0 / 1852.0, 0.0, dst), 4)
        << "0, 10, 20 and 30 m; 40 m is out of range";
    EXPECT_EQ(AutoFly_BuildLineupEntryRail(47.45, -122.31, points, 10, 0, 1.0, 25.0, dst), 4) << "0, 30, 60, 90 m";
    EXPECT_NEAR((dst[2] - 47.45) * 60.0 * 1852.0, 30.0, 1e-6);
    EXPECT_EQ(AutoFly_BuildLineupEntryRail(47.45, -122.31, points, 10, 2, 1.0, 0.0, dst), 7) << "at most 7";
    EXPECT_EQ(AutoFly_BuildLineupEntryRail(47.45, -122.31, points, 10, 99, 1.0, 0.0, dst), 1) << "the last point";
    EXPECT_EQ(AutoFly_BuildLineupEntryRail(47.45, -122.31, nullptr, 10, 0, 1.0, 0.0, dst), 0);
    EXPECT_EQ(AutoFly_BuildLineupEntryRail(47.45, -122.31, points, 10, 0, 0.0, 0.0, dst), 0);
}

// ---- the vacate node ----------------------------------------------------------------------

namespace {

AutoFlyOperationalTaxiNode nodeAt(const Runway& r, double alongNm, double crossNm, const char* name, int sequence = -1,
                                  bool onRunway = false) {
    const ApproachInputs at = inputsAt(r, alongNm, crossNm, 0.0f);
    AutoFlyOperationalTaxiNode n;
    n.lat = at.lat;
    n.lon = at.lon;
    n.onRunway = onRunway;
    n.connected = true;
    n.name = name;
    n.sequence = sequence;
    return n;
}

}  // namespace

// After a landing roll 0.5 nm down the runway, a little right of the centreline: the exit
// chosen lies ahead, on the aircraft's side, far enough off the runway; a path running back
// down the runway and a node too close to the centreline are not exits.
TEST(AutoFlyGeometry, TheVacateNodeIsAnExitAheadOnTheAircraftsSide) {
    for (const Runway& r : {kKsea16R, kKsea34L, kScte17}) {
        const AutoFlyOperationalRunway rwy =
            AutoFlyOperationalRunway_Make(r.name, r.lat, r.lon, courseOf(r), r.elevationFt);
        const AutoFlyOperationalTaxiNode nodes[] = {
            nodeAt(r, 0.8, 0.0, "on the runway", -1, true),
            nodeAt(r, 0.3, 0.06, "behind"),
            nodeAt(r, 0.7, 0.02, "too close"),
            nodeAt(r, 0.75, 0.05, "back down the runway", 0),
            nodeAt(r, 0.70, 0.01, "back onto the runway", 1, true),
            nodeAt(r, 0.8, -0.06, "left"),
            nodeAt(r, 0.8, 0.06, "right"),
            nodeAt(r, 1.5, 0.06, "too far ahead"),
        };
        const VacateNodeChoice c = AutoFly_ChooseVacateNode(rwy, nodes, 8, 0.5, 0.003, 45.0);
        ASSERT_TRUE(c.found) << r.name;
        EXPECT_STREQ(c.name, "right") << r.name;
        EXPECT_NEAR(c.aheadNm, 0.3, 1e-6);
        EXPECT_NEAR(c.crossTrackM, 0.06 * 1852.0, 1e-3);

        const VacateNodeChoice onlyLeft = AutoFly_ChooseVacateNode(rwy, &nodes[5], 1, 0.5, 0.003, 45.0);
        ASSERT_TRUE(onlyLeft.found) << "the wrong side is a last resort";
        EXPECT_GT(onlyLeft.score, 250000.0);
        EXPECT_FALSE(AutoFly_ChooseVacateNode(rwy, &nodes[3], 2, 0.5, 0.003, 45.0).found)
            << "a path back down the runway is no exit";
    }
    const AutoFlyOperationalRunway rwy = AutoFlyOperationalRunway_Make("X", 47.0, -122.0, 0.0f, 0.0f);
    EXPECT_FALSE(AutoFly_ChooseVacateNode(rwy, nullptr, 3, 0.5, 0.0, 45.0).found);
}

// On the real taxi networks of Seattle-Tacoma 16R (the sample scenery) and Bratislava 31
// (the fixture): 0.6 nm down the runway after a landing roll, a little off the centreline,
// the node chosen (at least 95 m off the runway, else 45 m, as the rollout asks) is a
// taxiway node ahead on the aircraft's side. 16R's exits there all lie east, to its left:
// right of the centreline the best it finds is one across the runway, marked as such.
// The apt.dat reader logs through the simulator.
class AutoFlyGeometryHostTest : public HostTest {};

TEST_F(AutoFlyGeometryHostTest, TheVacateNodeOnRealTaxiNetworksIsAnExitAheadOnTheAircraftsSide) {
    struct Case {
        std::string path;
        const char* ident;
        const Runway& runway;
        bool exitsRight;
    };
    const Case cases[] = {{aptfixture::samplePath(), "KSEA", kKsea16R, false},
                          {aptfixture::fixturePath("LZIB.dat"), "LZIB", kLzib31, true}};
    for (const Case& c : cases) {
        Parser m;
        ASSERT_EQ(m.readAptDat(c.ident, c.path, aptfixture::headerOffset(c.path, c.ident), 0.0f), 1) << c.ident;
        std::vector<AutoFlyOperationalTaxiNode> nodes;
        for (const Parser::linePoint& p : m.puntiTaxi) {
            AutoFlyOperationalTaxiNode n;
            n.lat = p.lat;
            n.lon = p.lon;
            n.onRunway = p.isRunway;
            n.connected = !p.neighbours.empty() || !p.incoming.empty();
            n.name = p.name.c_str();
            nodes.push_back(n);
        }
        ASSERT_GT(nodes.size(), 20u) << c.ident;
        const AutoFlyOperationalRunway rwy = AutoFlyOperationalRunway_Make(c.runway.name, c.runway.lat, c.runway.lon,
                                                                           courseOf(c.runway), c.runway.elevationFt);
        for (const double side : {0.004, -0.004}) {  // 7 m right, then left
            VacateNodeChoice v =
                AutoFly_ChooseVacateNode(rwy, nodes.data(), static_cast<int>(nodes.size()), 0.6, side, 95.0);
            if (!v.found)
                v = AutoFly_ChooseVacateNode(rwy, nodes.data(), static_cast<int>(nodes.size()), 0.6, side, 45.0);
            ASSERT_TRUE(v.found) << c.ident << " side " << side;
            EXPECT_GE(v.aheadNm, -0.06) << c.ident;
            EXPECT_LE(v.aheadNm, 0.85) << c.ident;
            EXPECT_GE(v.crossTrackM, 45.0) << c.ident;
            if (side < 0.0 || c.exitsRight) {
                EXPECT_LT(v.score, 100000.0) << c.ident << ": a preferred exit on the aircraft's side";
                EXPECT_GT(v.crossNm * side, 0.0) << c.ident << " side " << side << ": " << (v.name ? v.name : "");
            } else {
                EXPECT_GT(v.score, 250000.0) << c.ident << ": across the runway, as a last resort";
            }
        }
    }
}

// A wild heading (far beyond any turn, as another plugin's traffic or a broken scenery file
// may give one) is read as the heading it names: every computation returns, and what it
// gives back lies in range. Taking 360 from 1e30 leaves 1e30, so a step-by-step wrap would
// never end.
TEST(AutoFlyGeometry, AWildHeadingIsBroughtIntoRangeAtOnce) {
    for (const float wild : {1e30f, -3e38f, 7.2e9f + 100.0f}) {
        SCOPED_TRACE(wild);
        ApproachInputs approach = inputsAt(kKsea16R, 3.0, 0.0, 1000.0f);
        approach.heading = wild;
        const ApproachMissCheck miss = AutoFly_CheckMissedApproach(approach);
        EXPECT_GT(miss.headingError, -180.0f);
        EXPECT_LE(miss.headingError, 180.0f);

        LineupInputs lineup = lineupAt(kKsea16R, 20.0, 0.0, 0.0f);
        lineup.heading = wild;
        AutoFlyTarget target;
        LineupOutputs out;
        double buffer[16];
        ASSERT_TRUE(AutoFly_BuildLineupTarget(lineup, &target, &out, buffer));
        EXPECT_GT(out.headingError, -180.0f);
        EXPECT_LE(out.headingError, 180.0f);

        AutoFlyState state;
        AutoFlyState_Init(&state, kKsea16R.lat, kKsea16R.lon, 0.0f, 0.0f);
        state.heading = state.smoothedHeading = wild;
        AutoFlyTarget ground;
        ground.presentLat = kKsea16R.lat;
        ground.presentLon = kKsea16R.lon;
        ground.targetLat = kKsea16R.lat + 0.01;
        ground.targetLon = kKsea16R.lon;
        ground.onGround = true;
        const AutoFlyStepResult step = AutoFly_StepFor(&state, ground, 0.02f);
        EXPECT_GE(step.heading, 0.0f);
        EXPECT_LT(step.heading, 360.0f);

        const PilotSnapshot own = snapshot("OWN", 10.0f, 12.0f);
        PilotSnapshot other = placed(own, "LEAD", 100.0, 5.0, 12.0f, 8.0f);
        other.heading = wild;
        EXPECT_GE(TrafficContext_Compute(own, &other, 1).reason, 0);

        const AutoFlyOperationalRunway rwy =
            AutoFlyOperationalRunway_Make("16R", kKsea16R.lat, kKsea16R.lon, wild, kKsea16R.elevationFt);
        const AutoFlyOperationalTaxiNode nodes[] = {nodeAt(kKsea16R, 0.75, 0.05, "a", 0),
                                                    nodeAt(kKsea16R, 0.8, 0.06, "b", 1)};
        EXPECT_LT(AutoFly_ChooseVacateNode(rwy, nodes, 2, 0.5, 0.003, 45.0).aheadNm, 1e9);
    }
}

}  // namespace file_AutoFlyGeometryTest
