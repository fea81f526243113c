// The automated flight's guidance targets: the taxi rail's passing, capture and end hold, the
// line-up and take-off roll, the landing rollout and the runway vacate with and without a
// taxi node, the approach without a lateral solution, and the dispatcher's fallbacks. Real
// runways north and south of the equator (LZIB 31 from tests/fixtures/apt/LZIB.dat, SCTE 17
// from the shared X-Plane data), so that a sign slip in the flat-earth frame shows.
#include <gtest/gtest.h>

#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyGuidance.h"
#include "base/AircraftProfile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace file_AutoFlyGuidanceTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;

struct Runway {
    const char* name;
    double lat, lon, endLat, endLon;
    float elevationFt;
};
const Runway kLzib31{"31", 48.15727749, 17.23256243, 48.17573051, 17.20394636, 436.0f};
const Runway kScte17{"17", -41.42707678, -73.09616792, -41.45069218, -73.09174069, 294.0f};

float courseOf(const Runway& r) {
    const double b = std::atan2((r.endLon - r.lon) * std::cos(r.lat * kDegToRad), r.endLat - r.lat) / kDegToRad;
    return static_cast<float>(b < 0 ? b + 360.0 : b);
}

AutoFlyOperationalRunway opRunway(const Runway& r) {
    return AutoFlyOperationalRunway_Make(r.name, r.lat, r.lon, courseOf(r), r.elevationFt);
}

// The point at along and cross (metres, right positive) from (lat, lon) along a course.
void offset(double lat, double lon, float course, double alongM, double crossM, double* outLat, double* outLon) {
    const double c = course * kDegToRad;
    *outLat = lat + (std::cos(c) * alongM - std::sin(c) * crossM) / 111120.0;
    *outLon = lon + (std::sin(c) * alongM + std::cos(c) * crossM) / 111120.0 / std::cos(lat * kDegToRad);
}

// Along and cross in metres of a point from (lat, lon) along a course.
void alongCrossM(double lat, double lon, float course, double pLat, double pLon, double* along, double* cross) {
    const double c = course * kDegToRad;
    const double dN = (pLat - lat) * 111120.0;
    const double dE = (pLon - lon) * 111120.0 * std::cos(lat * kDegToRad);
    *along = std::cos(c) * dN + std::sin(c) * dE;
    *cross = std::cos(c) * dE - std::sin(c) * dN;
}

AutoFlyOperationalAircraftPose poseAt(const Runway& r, double alongM, double crossM, float heading, float speedKt,
                                      bool onGround, float altitudeFt) {
    double lat, lon;
    offset(r.lat, r.lon, courseOf(r), alongM, crossM, &lat, &lon);
    return AutoFlyOperationalPose_Make(lat, lon, altitudeFt, heading, speedKt, onGround);
}

// A straight rail of points along a course, at the given along distances (metres) from an
// origin.
struct Rail {
    double points[2 * 8];
    int count;
};
Rail straightRail(double lat, double lon, float course, std::initializer_list<double> alongs) {
    Rail r{};
    for (double a : alongs) {
        offset(lat, lon, course, a, 0.0, &r.points[2 * r.count], &r.points[2 * r.count + 1]);
        ++r.count;
    }
    return r;
}

}  // namespace

// A rail point close behind a taxiing aircraft is passed (no stopping to turn back for it),
// but not when the aircraft crawls, nor when the point lies ahead.
TEST(AutoFlyGuidanceRail, APointCloseBehindAMovingAircraftIsPassed) {
    struct Case {
        const char* what;
        double pointAlongM;  // the rail's first point from the aircraft, along its heading
        float speedKt;
        int expectedIndex;
        double targetAlongM;  // the look-ahead point, 15 m on from the aircraft's place on the rail
    } cases[] = {
        {"30 m behind at 10 kt: passed", -30.0, 10.0f, 1, 15.0},
        {"30 m behind at 2 kt: kept", -30.0, 2.0f, 0, -15.0},
        {"45 m behind at 10 kt: kept (too far)", -45.0, 10.0f, 0, -15.0},
        {"30 m ahead at 10 kt: kept", 30.0, 10.0f, 0, 15.0},
        {"4 m ahead at 2 kt: reached", 4.0, 2.0f, 1, 19.0},
    };
    const double lat = 48.16, lon = 17.21;
    const float heading = 40.0f;
    for (const Case& c : cases) {
        const Rail rail = straightRail(lat, lon, heading, {c.pointAlongM, 100.0, 200.0});
        AutoFlyTaxiRailInputs in = AutoFlyTaxiRailInputs_MakeStandard(rail.points, rail.count, 0, lat, lon, heading,
                                                                      c.speedKt, rail.points[4], rail.points[5], true);
        AutoFlyTarget t;
        AutoFlyTaxiRailResult res;
        ASSERT_TRUE(AutoFly_BuildTaxiRailTarget(in, &t, &res)) << c.what;
        EXPECT_EQ(res.railIndex, c.expectedIndex) << c.what;
        double along, cross;
        alongCrossM(lat, lon, heading, t.targetLat, t.targetLon, &along, &cross);
        EXPECT_NEAR(along, c.targetAlongM, 0.5) << c.what;
        if (c.expectedIndex == 1) {
            EXPECT_EQ(t.railPoints, rail.points) << c.what;
            EXPECT_EQ(t.railPointCount, rail.count) << c.what;
        }
        EXPECT_NEAR(cross, 0.0, 0.5) << c.what;
        EXPECT_FALSE(res.atEnd) << c.what;
    }
}

// Away from the rail the aircraft first drives onto it without the rail; inside the capture
// radius the rail is handed over.
TEST(AutoFlyGuidanceRail, TheRailIsHandedOverOnlyWithinTheCaptureRadius) {
    const double lat = -41.43, lon = -73.09;
    const float course = 170.0f;
    struct Case {
        double startAheadM;  // the rail's first point ahead of the aircraft
        bool attached;
        double targetAlongM;  // the look-ahead point from the aircraft
    } cases[] = {{20.0, false, 15.0}, {6.5, true, 15.0}, {7.5, false, 15.0}};
    for (const Case& c : cases) {
        const Rail rail = straightRail(lat, lon, course, {c.startAheadM, c.startAheadM + 60.0, c.startAheadM + 120.0});
        const AutoFlyTaxiRailInputs in = AutoFlyTaxiRailInputs_MakeStandard(
            rail.points, rail.count, 0, lat, lon, course, 5.0f, rail.points[4], rail.points[5], true);
        AutoFlyTarget t;
        AutoFlyTaxiRailResult res;
        ASSERT_TRUE(AutoFly_BuildTaxiRailTarget(in, &t, &res));
        EXPECT_EQ(res.railIndex, 0) << c.startAheadM;
        EXPECT_EQ(res.railAttached, c.attached) << c.startAheadM;
        EXPECT_EQ(t.railPoints != nullptr, c.attached) << c.startAheadM;
        EXPECT_NEAR(res.distanceToFirstM, c.startAheadM, 0.3);
        double along, cross;
        alongCrossM(lat, lon, course, t.targetLat, t.targetLon, &along, &cross);
        EXPECT_NEAR(along, c.targetAlongM, 0.5) << c.startAheadM;
        EXPECT_NEAR(cross, 0.0, 0.5);
    }
}

// At the rail's end with stop-at-end: inside 6 m the aircraft holds where it is, without a
// rail; farther out it drives to the end point; without stop-at-end it never holds.
TEST(AutoFlyGuidanceRail, AtTheEndTheAircraftHoldsInsideTheEndRadius) {
    const double lat = 48.16, lon = 17.21;
    const float course = 310.0f;
    struct Case {
        double endAheadM;
        bool stopAtEnd;
        bool holding;
    } cases[] = {{4.0, true, true}, {5.9, true, true}, {10.0, true, false}, {4.0, false, false}};
    for (const Case& c : cases) {
        const Rail rail = straightRail(lat, lon, course, {-80.0, -40.0, c.endAheadM});
        const AutoFlyTaxiRailInputs in = AutoFlyTaxiRailInputs_MakeStandard(
            rail.points, rail.count, 2, lat, lon, course, 3.0f, rail.points[4], rail.points[5], c.stopAtEnd);
        AutoFlyTarget t;
        AutoFlyTaxiRailResult res;
        ASSERT_TRUE(AutoFly_BuildTaxiRailTarget(in, &t, &res));
        EXPECT_TRUE(res.atEnd);
        EXPECT_EQ(res.holdingAtEnd, c.holding) << c.endAheadM;
        if (c.holding) {
            EXPECT_DOUBLE_EQ(t.targetLat, lat);
            EXPECT_DOUBLE_EQ(t.targetLon, lon);
            EXPECT_EQ(t.railPoints, nullptr);
        } else {
            EXPECT_DOUBLE_EQ(t.targetLat, rail.points[4]);
            EXPECT_DOUBLE_EQ(t.targetLon, rail.points[5]);
            EXPECT_EQ(t.railPoints, rail.points) << "past the first point the rail stays handed over";
        }
    }
}

// Bad rails: false, and the target keeps what the caller prepared.
TEST(AutoFlyGuidanceRail, AnEmptyRailIsRefusedAndLeavesTheTarget) {
    const double one[2] = {48.16, 17.21};
    AutoFlyTarget t;
    t.targetLat = 1.0;
    t.targetLon = 2.0;
    AutoFlyTaxiRailInputs in = AutoFlyTaxiRailInputs_MakeStandard(nullptr, 3, 0, 48.0, 17.0, 0, 0, 0, 0, false);
    EXPECT_FALSE(AutoFly_BuildTaxiRailTarget(in, &t, nullptr));
    in.points = one;
    in.count = 0;
    EXPECT_FALSE(AutoFly_BuildTaxiRailTarget(in, &t, nullptr));
    EXPECT_EQ(t.targetLat, 1.0);
    EXPECT_EQ(t.targetLon, 2.0);
    in.count = 1;  // one point: the end
    EXPECT_FALSE(AutoFly_BuildTaxiRailTarget(in, nullptr, nullptr)) << "no target";

    // Through the dispatcher a refused rail falls back to the point, or the present position.
    AutoFlyOperationalTargetInputs d;
    AutoFlyOperationalTargetInputs_Begin(&d, 9, AutoFlyOperationalPose_Make(48.1, 17.1, 400.0f, 90.0f, 5.0f, true));
    d.hasTaxiRail = true;  // with no points
    d.targetAltFt = 9000.0f;
    ASSERT_TRUE(AutoFly_BuildGuidanceTarget(d, &t, nullptr));
    EXPECT_EQ(t.targetLat, 48.1);
    EXPECT_EQ(t.targetLon, 17.1);
    EXPECT_EQ(t.targetAltFt, 400.0f) << "taxiing stays at the present altitude";
    EXPECT_EQ(t.flightPhase, 0);
    d.targetLat = 48.2;
    d.targetLon = 17.3;
    ASSERT_TRUE(AutoFly_BuildGuidanceTarget(d, &t, nullptr));
    EXPECT_EQ(t.targetLat, 48.2);
    EXPECT_EQ(t.targetLon, 17.3);
}

// The line-up: not aligned, at most 8 kt toward the runway; aligned, stopped on the centreline
// (lined up and waiting); aligned with the roll, 1 nm down the centreline, cleared.
TEST(AutoFlyGuidanceTakeoff, LineUpIsSlowThenWaitsThenRollsOneMileAhead) {
    for (const Runway& r : {kLzib31, kScte17}) {
        const float course = courseOf(r);
        const AutoFlyOperationalRunway rwy = opRunway(r);
        double buffer[16] = {};
        AutoFlyTarget t;
        AutoFlyOperationalTargetResult res;

        // 60 m to the side of the threshold, facing across the runway.
        const AutoFlyOperationalAircraftPose side = poseAt(r, 50.0, 60.0, course - 90.0f, 6.0f, true, r.elevationFt);
        for (float preset : {0.0f, 5.0f, 20.0f}) {
            t = AutoFlyTarget{};
            t.targetSpeedKt = preset;
            AutoFlyOperationalTargetInputs in;
            AutoFlyOperationalTargetInputs_Begin(&in, 2, side);
            in.takeoffRunway = rwy;
            in.category = MEDIUM;
            in.lineupBuffer = buffer;
            ASSERT_TRUE(AutoFly_BuildGuidanceTarget(in, &t, &res)) << r.name;
            EXPECT_FALSE(res.lineup.aligned);
            EXPECT_GT(t.targetSpeedKt, 0.0f);
            EXPECT_LE(t.targetSpeedKt, 8.0f) << preset;
            if (preset == 5.0f) {
                EXPECT_EQ(t.targetSpeedKt, 5.0f) << "a lower cap stands";
            }
            EXPECT_FALSE(t.takeoffCleared);
            EXPECT_EQ(t.flightPhase, 1);
            EXPECT_EQ(t.targetAltFt, r.elevationFt);
        }

        // On the centreline 200 m in, on the runway heading.
        const AutoFlyOperationalAircraftPose lined = poseAt(r, 200.0, 0.0, course, 0.0f, true, r.elevationFt);
        ASSERT_TRUE(
            AutoFly_BuildTakeoffGuidanceTarget(lined, rwy, MEDIUM, buffer, nullptr, 0, false, 3000.0f, &t, &res));
        EXPECT_TRUE(res.lineup.aligned);
        EXPECT_DOUBLE_EQ(t.targetLat, lined.lat);
        EXPECT_DOUBLE_EQ(t.targetLon, lined.lon);
        EXPECT_FALSE(t.takeoffCleared);
        EXPECT_EQ(res.takeoffRollStarted, 0);
        EXPECT_EQ(t.targetAltFt, 3000.0f);

        ASSERT_TRUE(
            AutoFly_BuildTakeoffGuidanceTarget(lined, rwy, MEDIUM, buffer, nullptr, 0, true, 3000.0f, &t, &res));
        EXPECT_TRUE(t.takeoffCleared);
        EXPECT_EQ(res.takeoffRollStarted, 1);
        EXPECT_TRUE(res.takeoffRollRequested);
        EXPECT_EQ(t.railPoints, nullptr);
        double along, cross;
        alongCrossM(r.lat, r.lon, course, t.targetLat, t.targetLon, &along, &cross);
        EXPECT_NEAR(along, 200.0 + 1852.0, 2.0) << r.name;
        EXPECT_NEAR(cross, 0.0, 1.0) << r.name;
        EXPECT_EQ(t.targetHeading, course);

        // Before the threshold the roll aims 1 nm past the threshold.
        const AutoFlyOperationalAircraftPose behind = poseAt(r, -30.0, 0.0, course, 0.0f, true, r.elevationFt);
        ASSERT_TRUE(AutoFly_BuildTakeoffGuidanceTarget(behind, rwy, MEDIUM, buffer, nullptr, 0, true, 0.0f, &t, &res));
        alongCrossM(r.lat, r.lon, course, t.targetLat, t.targetLon, &along, &cross);
        EXPECT_NEAR(along, 1852.0, 2.0) << r.name;
        EXPECT_EQ(t.targetAltFt, r.elevationFt) << "no altitude given: the present one";
    }
}

TEST(AutoFlyGuidanceTakeoff, NoRunwayOrNoBufferIsRefused) {
    double buffer[16];
    AutoFlyTarget t;
    t.targetLat = 7.0;
    const AutoFlyOperationalAircraftPose pose = AutoFlyOperationalPose_Make(48.1, 17.1, 400.0f, 0.0f, 0.0f, true);
    const AutoFlyOperationalRunway none = AutoFlyOperationalRunway_Make("31", 0.0, 0.0, 310.0f, 436.0f);
    EXPECT_FALSE(AutoFly_BuildTakeoffGuidanceTarget(pose, none, MEDIUM, buffer, nullptr, 0, true, 0.0f, &t, nullptr));
    EXPECT_FALSE(AutoFly_BuildTakeoffGuidanceTarget(pose, opRunway(kLzib31), MEDIUM, nullptr, nullptr, 0, true, 0.0f,
                                                    &t, nullptr));
    EXPECT_EQ(t.targetLat, 7.0);
}

// After landing: the rollout goes on 0.35 nm at 45 kt; the vacate steers to a taxi node off
// the runway at 8 kt, on the aircraft's side; with no node at all it nudges 0.04 nm (74 m) to
// the aircraft's own side at 6 kt.
TEST(AutoFlyGuidanceLanding, RolloutVacateToANodeOrNudgeToTheOwnSide) {
    for (const Runway& r : {kLzib31, kScte17}) {
        const float course = courseOf(r);
        const AutoFlyOperationalRunway rwy = opRunway(r);
        struct Case {
            const char* what;
            double crossM;  // the aircraft's offset from the centreline
            bool vacate;
            bool withNode;
            double nodeCrossM;
            int mode;
            float speed;
            double targetAlongM, targetCrossM;  // from the aircraft's along
        } cases[] = {
            {"rollout", 0.0, false, false, 0, 1, 45.0f, 0.35 * 1852.0, 0.0},
            {"no node, left of the centreline", -10.0, true, false, 0, 3, 6.0f, 0.08 * 1852.0, -74.08},
            {"no node, on the centreline", 0.0, true, false, 0, 3, 6.0f, 0.08 * 1852.0, 74.08},
            {"node 150 m right", 0.0, true, true, 150.0, 2, 8.0f, 400.0, 150.0},
            {"node on the far side, aircraft 10 m left", -10.0, true, true, 150.0, 2, 8.0f, 400.0, -150.0},
        };
        for (const Case& c : cases) {
            const double acAlongM = 900.0;
            AutoFlyOperationalTaxiNode node;
            offset(r.lat, r.lon, course, acAlongM + 400.0, c.nodeCrossM, &node.lat, &node.lon);
            node.connected = true;
            node.name = "B";
            const AutoFlyOperationalAircraftPose pose = poseAt(r, acAlongM, c.crossM, course, 40.0f, true, 500.0f);
            AutoFlyTarget t;
            AutoFlyOperationalTargetResult res;
            ASSERT_TRUE(AutoFly_BuildLandingGuidanceTarget(pose, rwy, c.withNode ? &node : nullptr, c.withNode ? 1 : 0,
                                                           c.vacate, &t, &res))
                << c.what;
            EXPECT_EQ(res.landing.mode, c.mode) << r.name << " " << c.what;
            EXPECT_EQ(res.landing.speedCapKt, c.speed) << c.what;
            EXPECT_EQ(t.targetSpeedKt, c.speed) << c.what;
            EXPECT_EQ(t.targetAltFt, r.elevationFt) << c.what;
            EXPECT_FALSE(t.takeoffCleared);
            double along, cross;
            alongCrossM(r.lat, r.lon, course, t.targetLat, t.targetLon, &along, &cross);
            EXPECT_NEAR(along - acAlongM, c.targetAlongM, 2.0) << r.name << " " << c.what;
            EXPECT_NEAR(cross, c.targetCrossM, 1.5) << r.name << " " << c.what;
            if (c.mode == 3) {
                EXPECT_EQ(res.landing.side, c.targetCrossM < 0 ? -1.0 : 1.0) << c.what;
            }
            if (c.mode == 2) {
                EXPECT_STREQ(res.landing.targetName, "B");
            }
        }
    }
}

TEST(AutoFlyGuidanceLanding, WithoutARunwayTheDispatcherHoldsAndTheBuilderRefuses) {
    const AutoFlyOperationalAircraftPose pose = AutoFlyOperationalPose_Make(48.1, 17.1, 500.0f, 300.0f, 40.0f, true);
    const AutoFlyOperationalRunway none = AutoFlyOperationalRunway_Make("31", 0.0, 0.0, 310.0f, 436.0f);
    AutoFlyTarget t;
    ASSERT_TRUE(AutoFly_BuildLandingGuidanceTarget(pose, none, nullptr, 0, true, &t, nullptr));
    EXPECT_EQ(t.flightPhase, 4);
    EXPECT_EQ(t.targetLat, 48.1);
    EXPECT_EQ(t.targetAltFt, 500.0f);
    t.targetLat = 3.0;
    EXPECT_FALSE(AutoFly_BuildLandingRolloutOrVacateTarget(none, nullptr, 0, true, &t, nullptr));
    EXPECT_EQ(t.targetLat, 3.0);
}

// An approach without a lateral solution aims 5000 m past the threshold on the runway heading;
// with one it aims where the approach geometry says.
TEST(AutoFlyGuidanceApproach, NoLateralSolutionAimsFiveKilometresPastTheThreshold) {
    for (const Runway& r : {kLzib31, kScte17}) {
        const float course = courseOf(r);
        const AutoFlyOperationalAircraftPose pose = poseAt(r, -6.0 * 1852.0, 300.0, course, 150.0f, false, 2500.0f);
        AutoFlyTarget t;
        AutoFlyOperationalTargetResult res;
        ASSERT_TRUE(AutoFly_BuildApproachGuidanceTarget(pose, opRunway(r), MEDIUM, 3000, false, false, &t, &res));
        EXPECT_FALSE(res.approachLateral.ok);
        double along, cross;
        alongCrossM(r.lat, r.lon, course, t.targetLat, t.targetLon, &along, &cross);
        EXPECT_NEAR(along, 5000.0, 5.0) << r.name;
        EXPECT_NEAR(cross, 0.0, 2.0) << r.name;
        EXPECT_EQ(t.targetHeading, course);

        ASSERT_TRUE(AutoFly_BuildApproachGuidanceTarget(pose, opRunway(r), MEDIUM, 3000, true, false, &t, &res));
        EXPECT_TRUE(res.approachLateral.ok);
        EXPECT_DOUBLE_EQ(t.targetLat, res.approachLateral.aimLat);
        EXPECT_DOUBLE_EQ(t.targetLon, res.approachLateral.aimLon);
        EXPECT_LT(t.targetAltFt, 2500.0f) << "on the glide path below the aircraft";
        EXPECT_GT(t.targetAltFt, r.elevationFt);
    }
}

// An offset localizer (a course 21 degrees off the runway's, and one 12 degrees the other way):
// flown by the integrator from 6 nm out on the approach's own course, the aircraft keeps to
// that course up to its decision point, then turns onto the runway's centre line and crosses
// the threshold on it, lined up, without a missed approach on the way. Aimed along the runway
// from the start it could turn in by 18 degrees at most and went around off the axis.
TEST(AutoFlyGuidanceApproach, AnOffsetApproachIsFlownOnItsCourseThenAlignedWithTheRunway) {
    for (const Runway& r : {kLzib31, kScte17}) {
        for (const float offsetDeg : {-21.2f, 12.0f}) {
            SCOPED_TRACE(std::string(r.name) + " offset " + std::to_string(offsetDeg));
            const float runwayCourse = courseOf(r);
            float approachCourse = std::fmod(runwayCourse + offsetDeg + 360.0f, 360.0f);
            AutoFlyOperationalRunway runway = opRunway(r);
            runway.approachCourse = approachCourse;
            double lat, lon;
            offset(r.lat, r.lon, approachCourse, -6.0 * 1852.0, 0.0, &lat, &lon);
            float altFt = r.elevationFt + 6.0f * 318.4f;
            AutoFlyState state;
            AutoFlyState_Init(&state, lat, lon, altFt, approachCourse);
            state.speedKt = 125.0f;
            double crossAtThresholdM = 1e9, worstOnCourseM = 0.0;
            float headingAtThreshold = 0.0f;
            for (int i = 0; i < 4000; ++i) {
                double along, cross, ownAlong, ownCross;
                alongCrossM(r.lat, r.lon, runwayCourse, lat, lon, &along, &cross);
                alongCrossM(r.lat, r.lon, approachCourse, lat, lon, &ownAlong, &ownCross);
                if (-ownAlong > 3.3 * 1852.0) worstOnCourseM = std::max(worstOnCourseM, std::fabs(ownCross));
                ApproachInputs check;
                check.valid = true;
                check.lat = lat;
                check.lon = lon;
                check.altitudeFt = altFt;
                check.heading = state.heading;
                check.groundSpeedKt = state.speedKt;
                check.thresholdLat = r.lat;
                check.thresholdLon = r.lon;
                check.thresholdElevationFt = r.elevationFt;
                check.finalCourse = runwayCourse;
                check.category = MEDIUM;
                const ApproachMissCheck miss = AutoFly_CheckMissedApproach(check);
                ASSERT_FALSE(miss.missed) << AutoFly_MissedApproachReasonName(miss.reason) << " at " << along / 1852.0
                                          << " nm, " << cross << " m off";
                if (along >= 0.0) {
                    crossAtThresholdM = std::fabs(cross);
                    headingAtThreshold = state.heading;
                    break;
                }
                const AutoFlyOperationalAircraftPose pose =
                    AutoFlyOperationalPose_Make(lat, lon, altFt, state.heading, state.speedKt, false);
                AutoFlyTarget t;
                ASSERT_TRUE(AutoFly_BuildApproachGuidanceTarget(pose, runway, MEDIUM, 0, true, true, &t, nullptr));
                AutoFly_ApplyKinematicsForCategory(&t, MEDIUM);
                if (t.flightPhase < 4) t.flightPhase = 4;
                const AutoFlyStepResult step = AutoFly_StepFor(&state, t, 0.1f);
                lat = step.lat;
                lon = step.lon;
                altFt = step.altitudeFt;
            }
            EXPECT_LT(worstOnCourseM, 150.0) << "on the approach's own course before its decision point";
            EXPECT_LT(crossAtThresholdM, 30.0) << "over the threshold on the centre line";
            float headingError = headingAtThreshold - runwayCourse;
            while (headingError > 180.0f) headingError -= 360.0f;
            while (headingError < -180.0f) headingError += 360.0f;
            EXPECT_LT(std::fabs(headingError), 5.0f) << "lined up";
        }
    }
}

// The dispatcher: what each phase fills in, and the phases it refuses.
TEST(AutoFlyGuidanceDispatch, EachPhaseFillsItsTargetAndUnknownPhasesAreRefused) {
    const AutoFlyOperationalAircraftPose pose = AutoFlyOperationalPose_Make(48.1, 17.1, 5000.0f, 300.0f, 250.0f, false);
    AutoFlyTarget t;
    for (int phase : {10, 11, -1}) {
        AutoFlyOperationalTargetInputs in;
        AutoFlyOperationalTargetInputs_Begin(&in, phase, pose);
        EXPECT_FALSE(AutoFly_BuildGuidanceTarget(in, &t, nullptr)) << phase;
    }
    EXPECT_FALSE(AutoFly_BuildHoldGuidanceTarget(pose, 100.0f, nullptr));

    ASSERT_TRUE(AutoFly_BuildHoldGuidanceTarget(pose, 4200.0f, &t));
    EXPECT_EQ(t.targetLat, 48.1);
    EXPECT_EQ(t.targetAltFt, 4200.0f);
    EXPECT_EQ(t.flightPhase, 0);

    const AutoFlyOperationalRunway rwy = opRunway(kLzib31);
    for (int phase : {4, 5, 6}) {
        ASSERT_TRUE(AutoFly_BuildGenericGuidanceTarget(pose, phase, 48.3, 17.4, 9000.0f, &rwy, &t, nullptr));
        EXPECT_EQ(t.targetLat, 48.3);
        EXPECT_EQ(t.targetLon, 17.4);
        EXPECT_EQ(t.targetAltFt, 9000.0f);
        EXPECT_EQ(t.targetHeading, rwy.heading);
        EXPECT_EQ(t.presentAltFt, 5000.0f);
        EXPECT_FALSE(t.onGround);
    }
    // Without a runway the heading is left as the target had it.
    t.targetHeading = 12.0f;
    ASSERT_TRUE(AutoFly_BuildPointGuidanceTarget(pose, 5, 48.3, 17.4, 9000.0f, &t));
    EXPECT_EQ(t.targetHeading, 12.0f);
}

}  // namespace file_AutoFlyGuidanceTest
