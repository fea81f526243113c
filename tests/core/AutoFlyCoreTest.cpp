// The automated flight's engine: the integrator's rules (pause, time step, stop ramp, the
// multiplier's caps, the turn slow-down, the rail's progress, rotation), the attitude
// quaternion, the flight loop's hold on the simulator (the aircraft moved through its local
// coordinates, the ground height over a terrain peak, the pause), and the AutoFly log with
// its telemetry lines.
#include "FreshFlight.h"

#include "autofly/AutoFlyAngles.h"
#include "autofly/AutoFlyCommands.h"
#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyGuidance.h"
#include "autofly/AutoFlyProvider.h"
#include "base/AircraftProfile.h"
#include "base/AutoFlyLog.h"
#include "base/DeveloperMode.h"
#include "base/GeoUtils.h"
#include "base/Pilot.h"

#include "XPLMDataAccess.h"
#include "XPLMGraphics.h"
#include "XPLMScenery.h"
#include "XPLMUtilities.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace file_AutoFlyCoreTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

PLUGIN_API void XPluginDisable(void);

namespace {

constexpr double kLat = 47.45, kLon = -122.30;
constexpr double kNmDeg = 1.0 / 60.0;  // a nautical mile of latitude, in degrees

// A target on the ground at (kLat, kLon) heading north toward a point dNorthNm, dEastNm away.
AutoFlyTarget groundTarget(double dNorthNm, double dEastNm) {
    AutoFlyTarget t;
    t.presentLat = kLat;
    t.presentLon = kLon;
    t.targetLat = kLat + dNorthNm * kNmDeg;
    t.targetLon = kLon + dEastNm * kNmDeg / std::cos(kLat * 3.14159265358979323846 / 180.0);
    t.onGround = true;
    t.flightPhase = 0;
    return t;
}

AutoFlyTarget airTarget(int phase, float speedKt, float altFt, float targetAltFt) {
    AutoFlyTarget t = groundTarget(20.0, 0.0);
    t.onGround = false;
    t.flightPhase = phase;
    t.targetSpeedKt = speedKt;
    t.presentAltFt = altFt;
    t.targetAltFt = targetAltFt;
    return t;
}

AutoFlyState stateAt(float heading, float speedKt) {
    AutoFlyState s;
    AutoFlyState_Init(&s, kLat, kLon, 0.0f, heading);
    s.speedKt = speedKt;
    return s;
}

// Runs n steps of dt toward the same target (the present position stays where it is).
AutoFlyStepResult steps(AutoFlyState* s, const AutoFlyTarget& t, int n, float dt) {
    AutoFlyStepResult r;
    for (int i = 0; i < n; ++i) r = AutoFly_StepFor(s, t, dt);
    return r;
}

class AutoFlyCoreTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        AutoFly_SetSpeed(1.0f);
    }
    void TearDown() override {
        AutoFly_Shutdown();
        AutoFly_SetSpeed(1.0f);
        AutoFly_SetLogEnabled(false);
        AutoFly_SetLogFile(nullptr, nullptr);
        FreshFlightTest::TearDown();
    }
    // The AutoFly log into a file of the test's own; its path.
    std::string logToFile() {
        const std::string dir = testsupport::makeTempDir("aflog");
        AutoFly_SetLogEnabled(true);
        AutoFly_SetLogFile(dir.c_str(), "af.log");
        return dir + "/af.log";
    }
    static int count(const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
    static double dref(const char* name) {
        std::vector<double> v;
        xpsim::getDatarefValues(name, &v, nullptr);
        return v.empty() ? NAN : v[0];
    }
};

}  // namespace

TEST_F(AutoFlyCoreTest, ATimeStepOutsideItsRangeIsIntegratedAsTwentyMilliseconds) {
    const AutoFlyTarget t = groundTarget(0.1, 0.02);
    AutoFlyState ref = stateAt(10.0f, 5.0f);
    const AutoFlyStepResult want = AutoFly_StepFor(&ref, t, 0.02f);
    for (float dt : {0.0f, -1.0f, 0.51f, 3.0f, NAN}) {
        AutoFlyState s = stateAt(10.0f, 5.0f);
        const AutoFlyStepResult got = AutoFly_StepFor(&s, t, dt);
        EXPECT_EQ(got.speedKt, want.speedKt) << dt;
        EXPECT_EQ(got.heading, want.heading) << dt;
        EXPECT_EQ(got.lat, want.lat) << dt;
    }
}

// At the point the aircraft slows on a ramp that starts gently and firms up, never at once.
TEST_F(AutoFlyCoreTest, AtTheTargetPointTheTaxiStopsOnARamp) {
    const AutoFlyTarget t = groundTarget(0.0002, 0.0);  // inside 0.0005 nm: at the point
    AutoFlyState s = stateAt(0.0f, 10.0f);
    const AutoFlyStepResult first = AutoFly_StepFor(&s, t, 0.1f);
    EXPECT_NEAR(first.speedKt, 10.0f - 0.16f, 1e-4f) << "1.6 kt/s at the start of the ramp";
    EXPECT_TRUE(s.stopRampArmed);
    float last = first.speedKt, lastDrop = 0.16f;
    int stepsToStop = 1;
    while (s.speedKt > 0.0f && stepsToStop < 200) {
        const AutoFlyStepResult r = AutoFly_StepFor(&s, t, 0.1f);
        EXPECT_LE(r.speedKt, last);
        if (r.speedKt > 0.0f) {
            EXPECT_GE(last - r.speedKt, lastDrop - 1e-4f) << "the ramp only firms up";
            lastDrop = last - r.speedKt;
        }
        last = r.speedKt;
        ++stepsToStop;
    }
    EXPECT_EQ(s.speedKt, 0.0f);
    EXPECT_GT(stepsToStop, 25) << "not a jump to a stand-still";
    EXPECT_LT(stepsToStop, 70);
}

TEST_F(AutoFlyCoreTest, APointCloserThanAStepIsReachedExactlyButATakeoffRollRunsThroughIt) {
    AutoFlyTarget t = groundTarget(0.001, 0.0);
    t.targetSpeedKt = 12.0f;
    AutoFlyState taxi = stateAt(0.0f, 12.0f);
    const AutoFlyStepResult stop = AutoFly_StepFor(&taxi, t, 0.5f);  // a step of 0.0017 nm
    EXPECT_NEAR(stop.lat, t.targetLat, 1e-12);
    EXPECT_NEAR(stop.lon, t.targetLon, 1e-12);

    t.takeoffCleared = true;
    t.targetHeading = 0.0f;
    AutoFlyState roll = stateAt(0.0f, 12.0f);
    const AutoFlyStepResult through = AutoFly_StepFor(&roll, t, 0.5f);
    EXPECT_GT(through.lat, t.targetLat + 0.0005 * kNmDeg);
}

// Fiji straddles the date line: a point across it lies a few miles east or west, never the
// rest of the world away. In the air the aircraft, already pointing at it, holds its heading
// and comes nearer; on the ground a point closer than a step is reached exactly.
TEST_F(AutoFlyCoreTest, APointAcrossTheDateLineIsFlownTheShortWay) {
    const struct {
        double lat, lon, targetLat, targetLon;
        float bearing, distanceNm;
    } cases[] = {
        {-16.80, 179.95, -16.80, -179.95, 90.0f, 5.75f},    // due east across the line
        {-16.80, -179.95, -16.80, 179.95, 270.0f, 5.75f},   // due west across it
        {-16.75, 179.98, -16.85, -179.98, 159.0f, 6.42f},   // south-east
        {-16.75, -179.90, -16.65, 179.90, 297.6f, 12.97f},  // north-west
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lon) + " to " + std::to_string(c.targetLon));
        EXPECT_NEAR(AutoFlyProvider_DistanceNm(c.lat, c.lon, c.targetLat, c.targetLon), c.distanceNm, 0.05f);
        AutoFlyTarget t = airTarget(2, 200.0f, 5000.0f, 5000.0f);
        t.presentLat = c.lat;
        t.presentLon = c.lon;
        t.targetLat = c.targetLat;
        t.targetLon = c.targetLon;
        AutoFlyState s;
        AutoFlyState_Init(&s, c.lat, c.lon, 5000.0f, c.bearing);
        s.speedKt = 200.0f;
        const AutoFlyStepResult r = steps(&s, t, 50, 0.1f);
        EXPECT_NEAR(r.heading, c.bearing, 1.0f);
        EXPECT_LT(AutoFlyProvider_DistanceNm(r.lat, r.lon, c.targetLat, c.targetLon),
                  AutoFlyProvider_DistanceNm(c.lat, c.lon, c.targetLat, c.targetLon));
    }

    AutoFlyTarget ground = groundTarget(0.0, 0.0);
    ground.presentLat = ground.targetLat = -16.8;
    ground.presentLon = 179.99999;
    ground.targetLon = -179.99999;  // 0.0011 nm east
    ground.targetSpeedKt = 12.0f;
    AutoFlyState taxi;
    AutoFlyState_Init(&taxi, ground.presentLat, ground.presentLon, 0.0f, 90.0f);
    taxi.speedKt = 12.0f;
    const AutoFlyStepResult stop = AutoFly_StepFor(&taxi, ground, 0.5f);
    EXPECT_NEAR(stop.lat, ground.targetLat, 1e-12);
    EXPECT_NEAR(WrapLongitudeDelta(stop.lon, ground.targetLon), 0.0, 1e-9);
}

// The speed multiplier at 4: what it speeds up and what it leaves alone.
TEST_F(AutoFlyCoreTest, AtFourTimesTheCapsAndRatesFollowThePhase) {
    struct Case {
        const char* name;
        AutoFlyTarget target;
        float speed, heading;
        int steps;
        float dt;
        std::function<float(const AutoFlyState&, const AutoFlyStepResult&)> value;
        float want, tolerance;
    };
    const auto speed = [](const AutoFlyState& s, const AutoFlyStepResult&) { return s.speedKt; };
    const auto vs = [](const AutoFlyState& s, const AutoFlyStepResult&) { return s.verticalSpeedFpm; };
    const auto heading = [](const AutoFlyState&, const AutoFlyStepResult& r) { return r.heading; };
    AutoFlyTarget taxi = groundTarget(0.05, 0.0);
    AutoFlyTarget roll = groundTarget(1.0, 0.0);
    roll.takeoffCleared = true;
    AutoFlyTarget climbOut = airTarget(0, 0.0f, 1000.0f, 9000.0f);
    climbOut.takeoffCleared = true;
    climbOut.climbRateFpm = 1800.0f;
    AutoFlyTarget enroute = airTarget(2, 250.0f, 10000.0f, 20000.0f);
    enroute.climbRateFpm = 1800.0f;
    AutoFlyTarget turn = groundTarget(0.0, 0.05);  // due east
    const Case cases[] = {
        {"taxi capped at 24 kt", taxi, 0.0f, 0.0f, 2000, 0.02f, speed, 24.0f, 1e-3f},
        {"takeoff roll accelerates at 4.5 kt/s", roll, 0.0f, 0.0f, 1, 0.1f, speed, 0.45f, 1e-4f},
        {"enroute speed times 4", airTarget(2, 200.0f, 10000.0f, 10000.0f), 200.0f, 0.0f, 2000, 0.1f, speed, 800.0f,
         1e-2f},
        {"approach speed not", airTarget(3, 200.0f, 3000.0f, 3000.0f), 150.0f, 0.0f, 500, 0.1f, speed, 200.0f, 1e-2f},
        {"final speed capped, not multiplied", airTarget(4, 200.0f, 1000.0f, 1000.0f), 120.0f, 0.0f, 500, 0.1f, speed,
         150.0f, 1e-2f},
        {"enroute climb rate times 4", enroute, 250.0f, 0.0f, 200, 0.1f, vs, 7200.0f, 1.0f},
        {"climb after takeoff clearance not", climbOut, 160.0f, 0.0f, 200, 0.1f, vs, 1800.0f, 1.0f},
        {"ground turn at most 45 deg/s", turn, 24.0f, 0.0f, 1, 0.1f, heading, 4.5f, 1e-3f},
    };
    for (const Case& c : cases) {
        AutoFly_SetSpeed(4.0f);
        AutoFlyState s = stateAt(c.heading, c.speed);
        const AutoFlyStepResult r = steps(&s, c.target, c.steps, c.dt);
        EXPECT_NEAR(c.value(s, r), c.want, c.tolerance) << c.name;
    }
}

// A turn away from the point on the ground slows the taxi, but never below 4 kt (5 kt on
// a rail); the rail's own look-ahead may slow the step further without touching the speed
// the acceleration limits act on.
TEST_F(AutoFlyCoreTest, ATurnOnTheGroundSlowsTheTaxiDownToAFloor) {
    struct Case {
        const char* name;
        double north, east;
        bool rail;
        float want;
    };
    const Case cases[] = {
        {"30 deg off", std::cos(30.0 * 3.14159265358979323846 / 180.0) * 0.01,
         std::sin(30.0 * 3.14159265358979323846 / 180.0) * 0.01, false, 12.0f * (1.0f - 15.0f / 60.0f * 0.75f)},
        {"90 deg off", 0.0, 0.01, false, 4.0f},
        {"90 deg off on a rail", 0.0, 0.01, true, 5.0f},
    };
    for (const Case& c : cases) {
        AutoFlyTarget t = groundTarget(c.north, c.east);
        t.targetSpeedKt = 12.0f;
        const double rail[] = {kLat, kLon, t.targetLat, t.targetLon};
        if (c.rail) {
            t.railPoints = rail;
            t.railPointCount = 2;
        }
        AutoFlyState s = stateAt(0.0f, 12.0f);
        for (int i = 0; i < 300; ++i) {
            s.heading = s.smoothedHeading = 0.0f;  // the aircraft still faces north
            AutoFly_StepFor(&s, t, 0.1f);
        }
        EXPECT_NEAR(s.speedKt, c.want, 1e-3f) << c.name;
    }
}

// A point that lies inside the aircraft's turning circle (abeam and close, or the end of a
// taxi rail overrun at speed) is still reached: the aircraft runs on until it can turn onto
// the point, and stops there, instead of circling it for ever. The taxi is flown frame by
// frame as the flight loop moves the aircraft (holding it within 0.0002 nm of the point),
// at the frame rates and speed multipliers a user picks; on a rail the target is the one the
// provider's rail builder gives each frame (a departure rail: no stop at its end).
TEST_F(AutoFlyCoreTest, APointInsideTheTurningCircleIsReachedNotCircled) {
    struct Case {
        const char* name;
        int category;
        float mult, dt;
        double endEastM, endNorthM;  // the point, from the aircraft facing north
        bool rail;                   // a rail due north 80 m, then on to the point
    };
    const Case cases[] = {
        {"LIGHT, a point 15 m abeam, 1x", LIGHT, 1.0f, 0.05f, 15.0, 0.0, false},
        {"MEDIUM, a point 10 m abeam, 2x", MEDIUM, 2.0f, 0.1f, 10.0, 0.0, false},
        {"SUPER, a point 30 m to the right and 10 m back, 1.5x", SUPER, 1.5f, 0.1f, 30.0, -10.0, false},
        {"MEDIUM, the end of a straight rail, 2x", MEDIUM, 2.0f, 0.1f, 0.0, 90.0, true},
        {"LIGHT, the end of a straight rail, 5x", LIGHT, 5.0f, 0.1f, 0.0, 100.0, true},
        {"HEAVY, a rail ending 10 m round a right angle, 1x", HEAVY, 1.0f, 0.05f, 10.0, 80.0, true},
    };
    const double c = std::cos(kLat * 3.14159265358979323846 / 180.0);
    const auto latOf = [](double northM) { return kLat + northM / 111120.0; };
    const auto lonOf = [c](double eastM) { return kLon + eastM / 111120.0 / c; };
    for (const Case& k : cases) {
        AutoFly_SetSpeed(k.mult);
        const double endLat = latOf(k.endNorthM), endLon = lonOf(k.endEastM);
        const double rail[] = {kLat, kLon, latOf(40.0), kLon, latOf(80.0), kLon, endLat, endLon};
        AutoFlyState s = stateAt(0.0f, 0.0f);
        double lat = kLat, lon = kLon;
        int railIndex = 0;
        double reachedAt = -1.0;
        for (double time = 0.0; time < 300.0 && reachedAt < 0.0; time += k.dt) {
            AutoFlyTarget t = groundTarget(0.0, 0.0);
            t.presentLat = lat;
            t.presentLon = lon;
            t.targetLat = endLat;
            t.targetLon = endLon;
            AutoFly_ApplyKinematicsForCategory(&t, k.category);
            if (k.rail) {
                AutoFlyTaxiRailResult railResult;
                const AutoFlyTaxiRailInputs in = AutoFlyTaxiRailInputs_MakeStandard(
                    rail, 4, railIndex, lat, lon, s.heading, s.speedKt, endLat, endLon, false);
                ASSERT_TRUE(AutoFly_BuildTaxiRailTarget(in, &t, &railResult)) << k.name;
                railIndex = railResult.railIndex;
            }
            const double toTarget = std::hypot(t.targetLat - lat, (t.targetLon - lon) * c) * 60.0;
            const AutoFlyStepResult r = AutoFly_StepFor(&s, t, k.dt);
            if (toTarget >= 0.0002) {  // the flight loop holds the aircraft closer than that
                lat = r.lat;
                lon = r.lon;
            }
            const double toEnd = std::hypot(endLat - lat, (endLon - lon) * c) * 60.0;
            if (toEnd < 0.0002 || (toEnd < 0.0005 && s.speedKt < 0.05f)) reachedAt = time;
        }
        EXPECT_GE(reachedAt, 0.0) << k.name << ": still " << std::hypot(endLat - lat, (endLon - lon) * c) * 111120.0
                                  << " m from the point at " << s.speedKt << " kt";
    }
}

// Above the rotation speed with takeoff clearance the integrator climbs; a one-point rail is
// no rail. (With a usable rail the flight loop keeps the aircraft on the ground: below.)
TEST_F(AutoFlyCoreTest, AboveTheRotationSpeedATakeoffRollClimbs) {
    struct Case {
        const char* name;
        int railPoints;
        float speed;
        bool climbs;
    };
    for (const Case c : {Case{"no rail", 0, 150.0f, true}, Case{"one point", 1, 150.0f, true},
                         Case{"below rotation", 0, 100.0f, false}}) {
        AutoFlyTarget t = groundTarget(1.0, 0.0);
        t.takeoffCleared = true;
        t.targetSpeedKt = 160.0f;
        t.rotationSpeedKt = 130.0f;
        t.presentAltFt = 400.0f;
        t.targetAltFt = 3000.0f;
        const double rail[] = {kLat, kLon, kLat + 0.5 * kNmDeg, kLon, kLat + kNmDeg, kLon};
        if (c.railPoints > 0) {
            t.railPoints = rail;
            t.railPointCount = c.railPoints;
        }
        AutoFlyState s = stateAt(0.0f, c.speed);
        const AutoFlyStepResult r = AutoFly_StepFor(&s, t, 0.1f);
        EXPECT_EQ(r.altitudeFt > 400.0f, c.climbs) << c.name << ": " << r.altitudeFt;
    }
}

// The provider hands the same rail again with its first point moved a few metres and a
// point more while the aircraft sits at its start with takeoff clearance: the progress goes
// on. A rail at another address is a new rail: projected afresh, with a RAIL_CHANGE line.
TEST_F(AutoFlyCoreTest, ARailNudgedAtItsStartKeepsItsProgressAndANewRailIsProjected) {
    const std::string log = logToFile();
    double rail[8] = {kLat, kLon, kLat + 0.1 * kNmDeg, kLon, kLat + 0.2 * kNmDeg, kLon, 0.0, 0.0};
    AutoFlyTarget t = groundTarget(0.3, 0.0);
    t.takeoffCleared = true;
    t.flightPhase = 0;
    t.targetSpeedKt = 10.0f;
    t.railPoints = rail;
    t.railPointCount = 3;
    AutoFlyState s = stateAt(0.0f, 10.0f);
    steps(&s, t, 20, 0.1f);
    const double before = s.railSegment + s.railFraction;
    ASSERT_GT(before, 0.02) << "the progress moved along the first segment";
    EXPECT_EQ(count(testsupport::readFile(log), "RAIL_CHANGE"), 1);

    rail[0] = kLat + 3.0 / 1852.0 * kNmDeg;  // 3 m north: the aircraft is still at the start
    rail[6] = kLat + 0.3 * kNmDeg;
    rail[7] = kLon;
    t.railPointCount = 4;
    AutoFly_StepFor(&s, t, 0.1f);
    EXPECT_GT(s.railSegment + s.railFraction, before) << "carried over";
    EXPECT_EQ(count(testsupport::readFile(log), "RAIL_CHANGE"), 1);

    const double copy[8] = {rail[0], rail[1], rail[2], rail[3], rail[4], rail[5], rail[6], rail[7]};
    t.railPoints = copy;
    AutoFly_StepFor(&s, t, 0.1f);
    EXPECT_LT(s.railSegment + s.railFraction, before) << "projected from the aircraft at the start";
    const std::string text = testsupport::readFile(log);
    EXPECT_EQ(count(text, "RAIL_CHANGE"), 2) << text;
    EXPECT_NE(text.find("RAIL_CHANGE count=4 firstMoved=0"), std::string::npos) << text;
}

// X-Plane's order: the scalar part, then roll, pitch and heading; turned back into angles
// the quaternion gives what psi, theta and phi say.
TEST_F(AutoFlyCoreTest, TheQuaternionTurnsBackIntoTheSameAngles) {
    struct Angles {
        float heading, pitch, roll;
    };
    for (const Angles a :
         {Angles{0, 0, 0}, Angles{90, 10, -20}, Angles{270, -5, 30}, Angles{359, 3, 45}, Angles{135, 15, 7}}) {
        float q[4];
        AutoFly_AttitudeQuaternion(a.heading, a.pitch, a.roll, q);
        const double w = q[0], x = q[1], y = q[2], z = q[3];
        EXPECT_NEAR(w * w + x * x + y * y + z * z, 1.0, 1e-5);
        const double toDeg = 180.0 / 3.14159265358979323846;
        const double roll = std::atan2(2 * (w * x + y * z), 1 - 2 * (x * x + y * y)) * toDeg;
        const double pitch = std::asin(2 * (w * y - z * x)) * toDeg;
        double heading = std::atan2(2 * (w * z + x * y), 1 - 2 * (y * y + z * z)) * toDeg;
        if (heading < 0) heading += 360.0;
        EXPECT_NEAR(roll, a.roll, 1e-3) << a.heading << "/" << a.pitch << "/" << a.roll;
        EXPECT_NEAR(pitch, a.pitch, 1e-3) << a.heading << "/" << a.pitch << "/" << a.roll;
        EXPECT_NEAR(heading, a.heading, 1e-3) << a.heading << "/" << a.pitch << "/" << a.roll;
    }
}

TEST_F(AutoFlyCoreTest, TheSpeedMultiplierRefusesValuesNotAboveZeroAndCyclesInItsSteps) {
    for (float bad : {0.0f, -2.0f, NAN}) {
        AutoFly_SetSpeed(3.0f);
        AutoFly_SetSpeed(bad);
        EXPECT_EQ(AutoFly_GetSpeed(), 1.0f) << bad;
    }
    struct Step {
        float from, to;
    };
    for (const Step s : {Step{0.5f, 1.0f}, Step{1.0f, 1.5f}, Step{1.5f, 2.0f}, Step{2.0f, 5.0f}, Step{5.0f, 0.5f},
                         Step{0.74f, 1.0f}, Step{2.99f, 5.0f}, Step{3.0f, 0.5f}})
        EXPECT_EQ(AutoFly_NextSpeedMultiplier(s.from), s.to) << s.from;
}

// The procedure's timer holds seconds: a frame's fraction adds up.
TEST_F(AutoFlyCoreTest, TheProcedureTimerAddsUpFractionsOfASecond) {
    pilotObj.autoFlyOpsTimer = 0;
    for (int i = 0; i < 50; ++i) pilotObj.autoFlyOpsTimer += 0.02f;
    EXPECT_NEAR(pilotObj.autoFlyOpsTimer, 1.0f, 1e-4f);
}

// ---- the log and the telemetry ------------------------------------------------------------

TEST_F(AutoFlyCoreTest, TelemetryLinesKeepTheirFormatAndStatusIsThrottledPerAgent) {
    const std::string log = logToFile();
    developerDEBUG = true;
    Telemetry_Event("USER", "AUTOSTART_FP_FILED", "icao=%s vfr=%d", "KSEA", 1);
    Telemetry_Warn(nullptr, "AUTOSTART_FP_FAIL", nullptr);
    Telemetry_Flow("USER", "DIALOG", "None", "GroundTaxi", "label=Ground btnSig=1f");
    Telemetry_Flow("USER", "PHASE", "2", "3", "");
    Telemetry_Status("ROBOT", "phase=%d", 1);
    Telemetry_Status("ROBOT", "phase=%d", 2);  // the same agent within 1 s: dropped
    Telemetry_Status("USER", "idle");
    xpsim::runSeconds(1.1);
    Telemetry_Status("ROBOT", "phase=%d", 3);
    Telemetry_Event("USER", std::string(200, 'E').c_str(), "%s", std::string(900, 'x').c_str());
    AutoFly_Log("%s", std::string(2000, 'y').c_str());
    developerDEBUG = false;
    Telemetry_Event("USER", "SILENT", "outside developer mode");

    std::istringstream in(testsupport::readFile(log));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 10u) << testsupport::readFile(log);
    EXPECT_EQ(lines[0], "---- AutoFly log session start ----");
    EXPECT_EQ(lines[1], "[EVENT=AUTOSTART_FP_FILED] [agent=USER] icao=KSEA vfr=1");
    EXPECT_EQ(lines[2], "[WARN=AUTOSTART_FP_FAIL] [agent=?] ");
    EXPECT_EQ(lines[3], "[FLOW=DIALOG] [agent=USER] None \xE2\x86\x92 GroundTaxi (label=Ground btnSig=1f)");
    EXPECT_EQ(lines[4], "[FLOW=PHASE] [agent=USER] 2 \xE2\x86\x92 3");
    EXPECT_EQ(lines[5], "[STATUS] [agent=ROBOT] phase=1");
    EXPECT_EQ(lines[6], "[STATUS] [agent=USER] idle");
    EXPECT_EQ(lines[7], "[STATUS] [agent=ROBOT] phase=3");
    EXPECT_EQ(lines[8], "[EVENT=" + std::string(127, 'E') + "] [agent=USER] " + std::string(767, 'x'));
    EXPECT_EQ(lines[9], std::string(1021, 'y')) << "a line holds at most 1021 characters";
}

TEST_F(AutoFlyCoreTest, ALogFileThatCannotBeOpenedSendsItsLinesToTheSimulatorLog) {
    AutoFly_SetLogEnabled(true);
    AutoFly_SetLogFile("/nonexistent-folder-w", "af.log");
    AutoFly_Log("ON (mult=%.1fx)", 1.0);
    EXPECT_TRUE(logHas("ON (mult=1.0x)"));
    AutoFly_SetLogEnabled(false);
    AutoFly_Log("never written");
    EXPECT_FALSE(logHas("never written"));
}

// ---- the flight loop in the simulator -----------------------------------------------------

namespace {

// A provider scripted by the test: on the ground to a point, or in the air to a point and
// an altitude; the present position read from the simulator as a provider reads it.
struct Script {
    bool air = false;
    bool takeoff = false;
    float railFromKt = 0.0f;  // with takeoff: a rail ahead from this speed on (0: never)
    bool taxiRail = false;    // on the ground without takeoff: the rail followed from the start
    double rail[4] = {};
    double lat = 0.0, lon = 0.0;
    float altFt = 0.0f, speedKt = 10.0f;
    int category = MEDIUM;
    int ticks = 0;
    std::function<void(AutoFlyTarget*)> spoil;  // changes the target after it is built
};
Script script;

double readD(const char* name) {
    XPLMDataRef r = XPLMFindDataRef(name);
    return r ? XPLMGetDatad(r) : 0.0;
}

void scriptedUpdate(AutoFlyTarget* t, void*) {
    t->presentLat = readD("sim/flightmodel/position/latitude");
    t->presentLon = readD("sim/flightmodel/position/longitude");
    t->presentAltFt = static_cast<float>(readD("sim/flightmodel/position/elevation") / 0.3048);
    t->presentHeading = XPLMGetDataf(XPLMFindDataRef("sim/flightmodel/position/psi"));
    t->targetLat = script.lat;
    t->targetLon = script.lon;
    t->targetAltFt = script.air ? script.altFt : t->presentAltFt;
    t->onGround = !script.air;
    t->flightPhase = script.air ? 2 : 0;
    t->targetSpeedKt = script.speedKt;
    AutoFly_ApplyKinematicsForCategory(t, script.category);
    if (script.taxiRail && !script.air && !script.takeoff) {
        t->railPoints = script.rail;
        t->railPointCount = 2;
    }
    if (script.takeoff) {
        t->takeoffCleared = true;
        t->targetHeading = 0.0f;
        t->targetAltFt = script.altFt;
        if (script.railFromKt > 0.0f && AutoFly_State().speedKt >= script.railFromKt) {
            t->railPoints = script.rail;
            t->railPointCount = 2;
        }
    }
}

void scriptedTick(void*) { ++script.ticks; }

void spoiledUpdate(AutoFlyTarget* t, void* user) {
    scriptedUpdate(t, user);
    if (script.spoil) script.spoil(t);
}

// The terrain's height under the aircraft, as a probe sees it.
double terrainUnderAircraft() {
    XPLMProbeRef probe = XPLMCreateProbe(xplm_ProbeY);
    XPLMProbeInfo_t info{};
    info.structSize = sizeof info;
    const double x = readD("sim/flightmodel/position/local_x"), z = readD("sim/flightmodel/position/local_z");
    XPLMProbeTerrainXYZ(probe, static_cast<float>(x), 10000.0f, static_cast<float>(z), &info);
    XPLMDestroyProbe(probe);
    double lat, lon, elev;
    XPLMLocalToWorld(x, info.locationY, z, &lat, &lon, &elev);
    return elev;
}

}  // namespace

// The aircraft taxis to a point, stops and holds there, then climbs away; the simulator
// follows the local coordinates AutoFly writes (its latitude, longitude and elevation are
// not written: the simulator does not let them be). Switching off pauses the simulator
// through its pause command, and only when it is not paused already.
TEST_F(AutoFlyCoreTest, TheSimulatorFollowsTheLocalCoordinatesToAPointOnTheGroundAndUpAway) {
    xpsim::setTerrainFlat(100.0);
    xpsim::placeAircraft(kLat, kLon, 0.0, 100.0, true);
    script = Script{};
    script.lat = kLat + 0.02 * kNmDeg;
    script.lon = kLon;
    AutoFly_SetUseOverride(true);
    AutoFly_Init(scriptedUpdate, scriptedTick, nullptr, "");
    AutoFly_Toggle();
    ASSERT_TRUE(AutoFly_IsActive());
    EXPECT_EQ(dref("sim/operation/override/override_planepath"), 1.0);

    xpsim::runSeconds(30.0);
    EXPECT_NEAR((dref("sim/flightmodel/position/latitude") - script.lat) * 60.0 * 1852.0, 0.0, 1.5)
        << "at the point, 37 m north";
    EXPECT_NEAR(dref("sim/flightmodel/position/longitude"), kLon, 1e-6);
    EXPECT_NEAR(AutoFly_State().speedKt, 0.0f, 1e-3f);
    const double heldLat = dref("sim/flightmodel/position/latitude");
    xpsim::runSeconds(3.0);
    EXPECT_NEAR(dref("sim/flightmodel/position/latitude"), heldLat, 1e-8) << "holds where it stopped";
    EXPECT_GT(script.ticks, 0);

    script.air = true;
    script.lat = kLat + 5.0 * kNmDeg;
    script.altFt = 100.0f / 0.3048f + 3000.0f;
    script.speedKt = 160.0f;
    xpsim::runSeconds(30.0);
    EXPECT_GT(dref("sim/flightmodel/position/elevation"), 100.0 + 100.0) << "climbing";
    EXPECT_GT(dref("sim/flightmodel/position/latitude"), heldLat + 0.2 * kNmDeg) << "and flying north";
    EXPECT_GT(dref("sim/flightmodel/position/theta"), 2.0) << "nose up";
    EXPECT_FALSE(logHas("read-only dataref")) << "nothing written that the simulator refuses";

    AutoFly_Toggle();
    EXPECT_FALSE(AutoFly_IsActive());
    EXPECT_EQ(dref("sim/time/paused"), 1.0);
    EXPECT_EQ(dref("sim/operation/override/override_planepath"), 0.0);
    AutoFly_Toggle();
    AutoFly_Toggle();  // off again while paused: stays paused
    EXPECT_EQ(dref("sim/time/paused"), 1.0);
    EXPECT_FALSE(logHas("read-only dataref"));
}

// A pose that is not a number, from the simulator or in the target: AutoFly stops with a
// log line that says so, and the aircraft stays where it was.
TEST_F(AutoFlyCoreTest, APoseThatIsNotANumberStopsAutoFlyWithALogLine) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::pair<const char*, std::function<void(AutoFlyTarget*)>>> cases = {
        {"latitude", [nan](AutoFlyTarget* t) { t->presentLat = nan; }},
        {"heading", [](AutoFlyTarget* t) { t->presentHeading = std::numeric_limits<float>::quiet_NaN(); }},
        {"altitude", [](AutoFlyTarget* t) { t->presentAltFt = std::numeric_limits<float>::infinity(); }},
        {"target", [nan](AutoFlyTarget* t) { t->targetLon = nan; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        xpsim::setTerrainFlat(100.0);
        xpsim::placeAircraft(kLat, kLon, 0.0, 100.0, true);
        script = Script{};
        script.lat = kLat + 0.02 * kNmDeg;
        script.lon = kLon;
        AutoFly_SetUseOverride(true);
        AutoFly_Init(spoiledUpdate, scriptedTick, nullptr, nullptr);
        AutoFly_Toggle();
        xpsim::runSeconds(1.0);
        ASSERT_TRUE(AutoFly_IsActive());
        const std::size_t mark = xpsim::logLines().size();
        script.spoil = c.second;
        xpsim::runFrames(2);
        EXPECT_FALSE(AutoFly_IsActive());
        bool told = false;
        for (std::size_t i = mark; i < xpsim::logLines().size(); ++i)
            told = told || xpsim::logLines()[i].find("AutoFly stopped: the aircraft's pose or its target is not a "
                                                     "number") != std::string::npos;
        EXPECT_TRUE(told);
        EXPECT_TRUE(std::isfinite(dref("sim/flightmodel/position/latitude")));
        if (AutoFly_IsActive()) AutoFly_Toggle();
        if (dref("sim/time/paused") == 1.0) xpsim::commandOnce("sim/operation/pause_toggle");
        AutoFly_Shutdown();
    }
}

// While the simulator is paused nothing moves and the vertical speed is 0; the first frame
// after the pause integrates a normal frame, not the whole pause.
TEST_F(AutoFlyCoreTest, NothingMovesWhileThePauseLasts) {
    xpsim::setTerrainFlat(0.0);
    xpsim::placeAircraft(kLat, kLon, 0.0, 1000.0, false);
    script = Script{};
    script.air = true;
    script.lat = kLat + 5.0 * kNmDeg;
    script.lon = kLon;
    script.altFt = 6000.0f;
    script.speedKt = 150.0f;
    AutoFly_Init(scriptedUpdate, scriptedTick, nullptr, nullptr);
    AutoFly_Toggle();
    xpsim::runSeconds(5.0);
    ASSERT_GT(AutoFly_State().verticalSpeedFpm, 100.0f);
    xpsim::commandOnce("sim/operation/pause_toggle");
    xpsim::runFrames(1);
    const double lat = dref("sim/flightmodel/position/latitude"), elev = dref("sim/flightmodel/position/elevation");
    xpsim::runSeconds(10.0);
    EXPECT_EQ(dref("sim/flightmodel/position/latitude"), lat);
    EXPECT_EQ(dref("sim/flightmodel/position/elevation"), elev);
    EXPECT_EQ(AutoFly_State().verticalSpeedFpm, 0.0f);
    xpsim::commandOnce("sim/operation/pause_toggle");
    xpsim::runFrames(1);
    const double movedNm = (dref("sim/flightmodel/position/latitude") - lat) * 60.0;
    EXPECT_GT(movedNm, 0.0);
    EXPECT_LT(movedNm, 150.0 / 3600.0 * 0.1) << "one frame's way, not ten seconds'";
}

// Taxiing and holding, AutoFly keeps the aircraft where it stood on its gear (its reference
// point acf_h_eqlbm above the terrain, as the simulator placed it), whatever its category's
// ground offset (the heaviest one's lies above a jumbo's resting height): the simulator sees
// the gear on the ground all the while,
// as X-Plane does (its gear touches until the reference point is more than half a metre
// above its resting height).
TEST_F(AutoFlyCoreTest, AnAircraftHeldOnTheGroundReadsOnTheGroundInTheSimulator) {
    struct Case {
        const char* name;
        double restingM;  // the aircraft's acf_h_eqlbm
        int category;
    };
    const Case cases[] = {
        {"an airliner", 3.0, HEAVY},
        {"a light aircraft", 1.2, LIGHT},
        {"a regional jet resting below its category's offset", 1.2, MEDIUM},
        {"a jumbo resting below the heaviest category's offset", 3.0, SUPER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(xpsim::setDatarefValues("sim/aircraft/gear/acf_h_eqlbm", {c.restingM}, nullptr));
        xpsim::setTerrainFlat(100.0);
        xpsim::placeAircraft(kLat, kLon, 0.0, 100.0, true);
        script = Script{};
        script.lat = kLat + 0.02 * kNmDeg;
        script.lon = kLon;
        script.category = c.category;
        AutoFly_Init(scriptedUpdate, scriptedTick, nullptr, nullptr);
        AutoFly_Toggle();
        const double held = c.restingM;
        const double start = xpsim::simTime();
        while (xpsim::simTime() < start + 25.0) {  // to the point 37 m ahead, and holding there
            xpsim::runFrames(1);
            ASSERT_EQ(dref("sim/flightmodel/failures/onground_any"), 1.0) << "at " << xpsim::simTime() - start << " s";
            // The simulator shows AutoFly's first write on the frame after it.
            if (xpsim::simTime() - start > 0.1) {
                ASSERT_NEAR(dref("sim/flightmodel/position/y_agl"), held, 0.01)
                    << "at " << xpsim::simTime() - start << " s";
            }
        }
        EXPECT_NEAR(AutoFly_State().speedKt, 0.0f, 1e-3f) << "stopped at the point";
        AutoFly_Shutdown();
    }
}

// Up the slope of a terrain peak the aircraft keeps its ground offset above the terrain
// (smoothed within a few centimetres): the height it stood at on its gear, above the
// category's offset; after a forced pose the next ground frame snaps to the terrain without
// smoothing.
TEST_F(AutoFlyCoreTest, OnASlopeTheGroundHeightFollowsTheTerrainAndSnapsAfterAForcedPose) {
    xpsim::setTerrainFlat(100.0);
    xpsim::addTerrainPeak(kLat + 0.006, kLon, 160.0, 1852.0);
    xpsim::placeAircraft(kLat, kLon, 0.0, 100.0, true);
    const double offset = dref("sim/aircraft/gear/acf_h_eqlbm");
    ASSERT_GT(offset, AutoFly_GroundVisualOffsetM(MEDIUM));
    script = Script{};
    script.lat = kLat + 0.3 * kNmDeg;
    script.lon = kLon;
    script.speedKt = 12.0f;
    AutoFly_Init(scriptedUpdate, scriptedTick, nullptr, nullptr);
    AutoFly_Toggle();
    double startTerrain = terrainUnderAircraft();
    for (int i = 0; i < 600; ++i) {
        xpsim::runFrames(1);
        if (i < 3) continue;  // the first frames settle onto the offset
        const double above = dref("sim/flightmodel/position/elevation") - terrainUnderAircraft();
        ASSERT_GE(above, offset - 0.05 - 1e-3) << "frame " << i;
        ASSERT_LE(above, offset + 0.2 + 1e-3) << "frame " << i;
    }
    EXPECT_GT(terrainUnderAircraft(), startTerrain + 3.0) << "went up the slope";

    const double upLat = kLat + 0.004;
    AutoFly_ForcePose(upLat, kLon, 500.0f, 0.0f);  // well above: the next frame finds the ground
    xpsim::runFrames(1);
    EXPECT_NEAR(dref("sim/flightmodel/position/elevation") - terrainUnderAircraft(), offset, 0.02);
}

// A placement while AutoFly flies (the developer's skip) holds: the aircraft goes on from
// where it was placed, in the air and taxiing on a rail, although the simulator still shows
// the old latitude and longitude when AutoFly's next frame begins.
TEST_F(AutoFlyCoreTest, APlacementWhileEngagedIsWhereTheAircraftGoesOnFrom) {
    const struct {
        const char* what;
        bool air;
        double placedNorthNm;  // along the way to the target, which lies north
    } rows[] = {
        {"in the air", true, 3.0},
        {"taxiing on a rail", false, 0.1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        xpsim::setTerrainFlat(100.0);
        xpsim::placeAircraft(kLat, kLon, 0.0, row.air ? 1500.0 : 100.0, !row.air);
        script = Script{};
        script.air = row.air;
        script.lat = kLat + (row.air ? 10.0 : 0.3) * kNmDeg;
        script.lon = kLon;
        script.altFt = 1500.0f / 0.3048f;
        script.speedKt = row.air ? 150.0f : 10.0f;
        script.taxiRail = !row.air;
        script.rail[0] = kLat;
        script.rail[1] = kLon;
        script.rail[2] = script.lat;
        script.rail[3] = kLon;
        AutoFly_Init(scriptedUpdate, scriptedTick, nullptr, nullptr);
        AutoFly_Toggle();
        xpsim::runSeconds(2.0);
        const double placedLat = kLat + row.placedNorthNm * kNmDeg;
        const float altFt = static_cast<float>(dref("sim/flightmodel/position/elevation") / 0.3048);
        AutoFly_PlaceAircraft(placedLat, kLon, altFt, 0.0f, !row.air);
        xpsim::runSeconds(2.0);
        const double northNm = (dref("sim/flightmodel/position/latitude") - kLat) * 60.0;
        EXPECT_GT(northNm, row.placedNorthNm) << "on from the placement";
        EXPECT_LT(northNm, row.placedNorthNm + (row.air ? 0.2 : 0.02)) << "two seconds' way past it";
        EXPECT_NEAR(dref("sim/flightmodel/position/longitude"), kLon, 1e-6);
        AutoFly_Shutdown();
    }
}

// A landing is taken on the ground a few feet above the runway (the flare is caught with the
// gear up to 6 ft high), or the aircraft is put down a little above the terrain: on the next
// ground frames it settles onto its gear, and the simulator sees the gear on the ground, for
// the ground flow that follows (the vacate report, the taxi in).
TEST_F(AutoFlyCoreTest, PutOnTheGroundAboveItsGearTheAircraftSettlesOntoIt) {
    struct Case {
        const char* name;
        bool fromTheAir;  // descends from 60 m and is then held on the ground; else a forced pose
    };
    const Case cases[] = {{"touching down from a descent", true}, {"a pose put down above the terrain", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xpsim::setTerrainFlat(100.0);
        const double resting = dref("sim/aircraft/gear/acf_h_eqlbm");
        ASSERT_GT(resting, AutoFly_GroundVisualOffsetM(MEDIUM));
        const double aboveGearM = 1.7;  // the gear 5.6 ft above the ground
        const float downFt = static_cast<float>((100.0 + resting + aboveGearM) / 0.3048);
        script = Script{};
        script.lat = kLat + 1.0 * kNmDeg;
        script.lon = kLon;
        if (c.fromTheAir) {
            // Engaged in the air far above (where it was engaged says nothing of the ground
            // here), then down to the flare's height.
            xpsim::placeAircraft(kLat, kLon, 0.0, 160.0, false);
            script.air = true;
            script.altFt = downFt;
            script.speedKt = 120.0f;
            AutoFly_Init(scriptedUpdate, scriptedTick, nullptr, nullptr);
            AutoFly_Toggle();
            xpsim::runFrames(2);
            xpsim::placeAircraft(kLat, kLon, 0.0, 100.0 + resting + aboveGearM, false);
            xpsim::runFrames(1);
            ASSERT_NEAR(dref("sim/flightmodel/position/y_agl"), resting + aboveGearM, 0.3) << "at the flare";
        } else {
            xpsim::placeAircraft(kLat, kLon, 0.0, 100.0, true);
            AutoFly_Init(scriptedUpdate, scriptedTick, nullptr, nullptr);
            AutoFly_Toggle();
            AutoFly_ForcePose(kLat, kLon, downFt, 0.0f);
        }
        script.air = false;
        script.speedKt = 10.0f;
        xpsim::runSeconds(3.0);
        EXPECT_NEAR(dref("sim/flightmodel/position/y_agl"), resting, 0.01) << "on its gear";
        EXPECT_EQ(dref("sim/flightmodel/failures/onground_any"), 1.0);
        AutoFly_Shutdown();
    }
}

// A takeoff roll without a rail rotates past the rotation speed and climbs; one that is
// handed a rail stays on the ground whatever its speed.
TEST_F(AutoFlyCoreTest, OnlyATakeoffRollWithoutARailLeavesTheGround) {
    for (const bool rail : {false, true}) {
        xpsim::setTerrainFlat(100.0);
        xpsim::placeAircraft(kLat, kLon, 0.0, 100.0, true);
        script = Script{};
        script.takeoff = true;
        script.lat = kLat + 3.0 * kNmDeg;
        script.lon = kLon;
        script.altFt = 100.0f / 0.3048f + 3000.0f;
        script.speedKt = 160.0f;
        script.railFromKt = rail ? 122.0f : 0.0f;  // MEDIUM rotates at 120 kt
        script.rail[0] = kLat;
        script.rail[1] = kLon;
        script.rail[2] = kLat + 3.0 * kNmDeg;
        script.rail[3] = kLon;
        AutoFly_SetSpeed(2.0f);  // the roll at 1.5 times: 4.5 kt/s
        AutoFly_Init(scriptedUpdate, scriptedTick, nullptr, nullptr);
        AutoFly_Toggle();
        xpsim::runSeconds(40.0);
        const double above = dref("sim/flightmodel/position/elevation") - terrainUnderAircraft();
        // Past the rotation speed for a moment before the rail came, the aircraft keeps what
        // it lifted as its ground offset (at most 12 m), no more.
        if (rail)
            EXPECT_LT(above, 12.0) << "held on the ground by the rail";
        else
            EXPECT_GT(above, 50.0) << "rotated and climbing";
        AutoFly_Shutdown();
    }
}

// The plugin's stop releases only the overrides AutoFly holds: the AI aircraft another
// plugin took over (their plane-path elements) and a joystick override another plugin set
// stay as they were, whether AutoFly was never switched on, was switched off, or is on.
TEST_F(AutoFlyCoreTest, StoppingReleasesOnlyTheOverridesAutoFlyHolds) {
    const auto values = [](const char* name) {
        std::vector<double> v;
        xpsim::getDatarefValues(name, &v, nullptr);
        return v;
    };
    for (const int toggles : {0, 1, 2}) {
        SCOPED_TRACE(toggles);
        xpsim::setTerrainFlat(100.0);
        xpsim::placeAircraft(kLat, kLon, 0.0, 100.0, true);
        std::vector<double> others(20, 0.0);
        others[3] = others[7] = 1.0;  // two AI aircraft flown by another plugin
        ASSERT_TRUE(xpsim::setDatarefValues("sim/operation/override/override_planepath", others, nullptr));
        script = Script{};
        script.lat = kLat;
        script.lon = kLon;
        AutoFly_SetUseOverride(true);
        AutoFly_Init(scriptedUpdate, scriptedTick, nullptr, nullptr);
        for (int i = 0; i < toggles; ++i) AutoFly_Toggle();
        xpsim::runFrames(2);
        // Set by another plugin after AutoFly's last toggle.
        if (toggles != 1) {
            ASSERT_TRUE(xpsim::setDatarefValues("sim/operation/override/override_joystick", {1.0}, nullptr));
        }
        AutoFly_Shutdown();
        const std::vector<double> path = values("sim/operation/override/override_planepath");
        ASSERT_EQ(path.size(), 20u);
        EXPECT_EQ(path[0], 0.0) << "the user's aircraft is handed back";
        EXPECT_EQ(path[3], 1.0);
        EXPECT_EQ(path[7], 1.0);
        EXPECT_EQ(dref("sim/operation/override/override_joystick"), toggles == 1 ? 0.0 : 1.0);
        ASSERT_TRUE(xpsim::setDatarefValues("sim/operation/override/override_joystick", {0.0}, nullptr));
        if (dref("sim/time/paused") != 0.0) xpsim::commandOnce("sim/operation/pause_toggle");
    }
}

// AutoFly takes the user's plane path, forces and joystick while it flies and gives each back
// what it had before, whether it is switched off, the plugin is disabled while it flies (its
// flight loop then no longer runs: a plane path left overridden would freeze the aircraft)
// or the plugin stops.
TEST_F(AutoFlyCoreTest, TheOverridesGoBackToWhatTheyWereBefore) {
    enum class End { SwitchOff, Disable, Stop };
    const struct {
        End end;
        double planepath, forces, joystick;
    } cases[] = {{End::SwitchOff, 0, 0, 0}, {End::SwitchOff, 0, 1, 1}, {End::Disable, 0, 0, 0},
                 {End::Disable, 1, 0, 1},   {End::Stop, 0, 1, 0},      {End::Stop, 0, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "end " << static_cast<int>(c.end) << " before " << c.planepath << c.forces
                                        << c.joystick);
        xpsim::setTerrainFlat(100.0);
        xpsim::placeAircraft(kLat, kLon, 0.0, 100.0, true);
        std::vector<double> path(20, 0.0);
        path[0] = c.planepath;
        path[5] = 1.0;  // an AI aircraft another plugin flies
        ASSERT_TRUE(xpsim::setDatarefValues("sim/operation/override/override_planepath", path, nullptr));
        ASSERT_TRUE(xpsim::setDatarefValues("sim/operation/override/override_forces", {c.forces}, nullptr));
        ASSERT_TRUE(xpsim::setDatarefValues("sim/operation/override/override_joystick", {c.joystick}, nullptr));
        script = Script{};
        script.lat = kLat + 0.01;
        script.lon = kLon;
        script.speedKt = 10.0f;
        AutoFly_SetUseOverride(true);
        AutoFly_Init(scriptedUpdate, scriptedTick, nullptr, nullptr);
        AutoFly_Toggle();
        xpsim::runFrames(3);
        EXPECT_EQ(dref("sim/operation/override/override_planepath"), 1.0);
        EXPECT_EQ(dref("sim/operation/override/override_forces"), 1.0);
        EXPECT_EQ(dref("sim/operation/override/override_joystick"), 1.0);
        switch (c.end) {
            case End::SwitchOff: AutoFly_Toggle(); break;
            case End::Disable: XPluginDisable(); break;
            case End::Stop: AutoFly_Shutdown(); break;
        }
        EXPECT_FALSE(AutoFlyCore_IsActive());
        std::vector<double> after;
        xpsim::getDatarefValues("sim/operation/override/override_planepath", &after, nullptr);
        ASSERT_EQ(after.size(), 20u);
        EXPECT_EQ(after[0], c.planepath);
        EXPECT_EQ(after[5], 1.0);
        EXPECT_EQ(dref("sim/operation/override/override_forces"), c.forces);
        EXPECT_EQ(dref("sim/operation/override/override_joystick"), c.joystick);
        // Handed back, the aircraft moves under the simulator's flight model again.
        if (c.planepath == 0.0) {
            if (dref("sim/time/paused") != 0.0) xpsim::commandOnce("sim/operation/pause_toggle");
            ASSERT_TRUE(xpsim::setDatarefValues("sim/flightmodel/position/groundspeed", {20.0}, nullptr));
            const double lat = dref("sim/flightmodel/position/latitude");
            xpsim::runFrames(10);
            EXPECT_NE(dref("sim/flightmodel/position/latitude"), lat);
            ASSERT_TRUE(xpsim::setDatarefValues("sim/flightmodel/position/groundspeed", {0.0}, nullptr));
        }
        AutoFly_Shutdown();
        ASSERT_TRUE(xpsim::setDatarefValues("sim/operation/override/override_planepath", std::vector<double>(20, 0.0),
                                            nullptr));
        ASSERT_TRUE(xpsim::setDatarefValues("sim/operation/override/override_forces", {0.0}, nullptr));
        ASSERT_TRUE(xpsim::setDatarefValues("sim/operation/override/override_joystick", {0.0}, nullptr));
        if (dref("sim/time/paused") != 0.0) xpsim::commandOnce("sim/operation/pause_toggle");
    }
}

// X-Plane does not promise that y_agl and onground_any follow an aircraft whose plane path a
// plugin holds (xpsim's frozenGroundUnderOverride keeps them still): AutoFly's own height
// above the terrain tells the gear on the runway during the roll and well above it once
// rotated, whether or not the simulator's datarefs follow.
TEST_F(AutoFlyCoreTest, TheGearHeightComesFromAutoFlysOwnProbeWhateverTheDatarefsDo) {
    for (const bool frozen : {false, true}) {
        SCOPED_TRACE(frozen ? "frozen datarefs" : "datarefs follow");
        xpsim::stop();
        xpsim::Options o;
        o.simRoot = testsupport::makeTempDir("frozen");
        o.frozenGroundUnderOverride = frozen;
        std::string error;
        ASSERT_TRUE(xpsim::start(o, &error)) << error;
        xpsim::setTerrainFlat(100.0);
        xpsim::placeAircraft(kLat, kLon, 0.0, 100.0, true);
        xpsim::runFrame();
        script = Script{};
        script.takeoff = true;
        script.lat = kLat + 3.0 * kNmDeg;
        script.lon = kLon;
        script.altFt = 100.0f / 0.3048f + 3000.0f;
        script.speedKt = 160.0f;
        AutoFly_SetSpeed(2.0f);
        AutoFly_SetUseOverride(true);
        AutoFly_Init(scriptedUpdate, scriptedTick, nullptr, nullptr);
        float gear = -1.0f;
        EXPECT_FALSE(AutoFly_OwnGearHeightM(&gear)) << "off: no height of its own";
        AutoFly_Toggle();
        xpsim::runFrames(5);
        ASSERT_TRUE(AutoFly_OwnGearHeightM(&gear));
        EXPECT_LE(gear, kAutoFlyGearContactM) << "rolling on the runway";
        xpsim::runSeconds(40.0);
        ASSERT_TRUE(AutoFly_OwnGearHeightM(&gear));
        const double above = dref("sim/flightmodel/position/elevation") - terrainUnderAircraft();
        EXPECT_GT(gear, 50.0f) << "rotated and climbing";
        EXPECT_NEAR(gear, above - dref("sim/aircraft/gear/acf_h_eqlbm"), 1.0);
        EXPECT_EQ(dref("sim/flightmodel/failures/onground_any"), frozen ? 1.0 : 0.0);
        EXPECT_EQ(dref("sim/flightmodel/position/y_agl") < 10.0, frozen);
        AutoFly_Shutdown();
        EXPECT_FALSE(AutoFly_OwnGearHeightM(&gear));
        if (dref("sim/time/paused") != 0.0) xpsim::commandOnce("sim/operation/pause_toggle");
    }
}

// An aircraft in the air never stops over a point it flies to: one that is a step away or
// that it is right over (a fix the approach ends at, reached as its phase changes) is flown
// through at speed, and the aircraft turns back to it afterwards. Held over the point it
// would hover there, and so sit on an arrival threshold at altitude: its distance 0, never
// heading for the runway, never cleared to land, and brought down onto it on the spot. Flown
// frame by frame, each frame starting where the last one ended.
TEST_F(AutoFlyCoreTest, InTheAirAPointIsFlownThroughNeverHoveredOver) {
    const struct {
        const char* name;
        int phase;
        float speedKt;
        double aheadNm;  // the point due north, this far ahead of the aircraft
    } cases[] = {
        {"cruise, a step away", 2, 250.0f, 0.004},
        {"approach, right over it", 3, 200.0f, 0.0},
        {"approach, a step away", 3, 200.0f, 0.003},
        {"final, right over it", 4, 140.0f, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AutoFlyTarget t = airTarget(c.phase, c.speedKt, 3000.0f, 3000.0f);
        t.targetLat = kLat + c.aheadNm * kNmDeg;
        t.targetLon = kLon;
        AutoFlyState s;
        AutoFlyState_Init(&s, kLat, kLon, 3000.0f, 0.0f);
        s.speedKt = c.speedKt;
        const double stepNm = c.speedKt / 3600.0 * 0.1;
        double farthest = 0.0;
        float turned = 0.0f;
        for (int frame = 0; frame < 600; ++frame) {
            const AutoFlyStepResult r = AutoFly_StepFor(&s, t, 0.1f);
            const double moved = AutoFlyProvider_DistanceNm(t.presentLat, t.presentLon, r.lat, r.lon);
            if (moved < 0.5 * stepNm) {
                ADD_FAILURE() << "stood still at frame " << frame << ", " << 1852.0 * moved << " m moved";
                break;
            }
            t.presentLat = r.lat;
            t.presentLon = r.lon;
            t.presentAltFt = r.altitudeFt;
            farthest = std::max(
                farthest, static_cast<double>(AutoFlyProvider_DistanceNm(r.lat, r.lon, t.targetLat, t.targetLon)));
            turned = std::max(turned, std::fabs(AutoFly_HeadingDiff(r.heading - 0.0f)));
        }
        EXPECT_GT(farthest, 0.1) << "flew on past the point";
        EXPECT_GT(turned, 150.0f) << "turned back toward it";
    }
}

}  // namespace file_AutoFlyCoreTest
