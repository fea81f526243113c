// The automated flight's traffic holds, through the provider's frame as the flight loop
// calls it, with TCAS targets placed in the simulator: a taxi leader on the guide, traffic
// on a runway held short of or taken off from, spacing on final, an airborne alert, and the
// traffic context's hold, cap and bypasses on the runway. Near Bratislava, runway 31.
#include "AutoFlyLogFile.h"
#include "FreshFlight.h"

#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyProvider.h"
#include "autofly/AutoFlyProviderTraffic.h"
#include "base/AutoFlyLink.h"
#include "base/DataRefs.h"
#include "base/DeveloperMode.h"
#include "base/Pilot.h"
#include "taxi/TaxiRoute.h"
#include "traffic/LiveTraffic.h"
#include "xpsim/Scenario.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace file_AutoFlyProviderTrafficTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kThrLat = 48.1600, kThrLon = 17.2200;  // runway 31's threshold
constexpr float kRwyHeading = 310.0f;
constexpr double kMetresPerDeg = 1852.0 * 60.0;
constexpr float kKnotsPerMs = 1.94384f;
constexpr double kElevM = 130.0;

struct Point {
    double lat, lon;
};

// A point `northM` and `eastM` from (lat, lon).
Point offset(double lat, double lon, double northM, double eastM) {
    return {lat + northM / kMetresPerDeg, lon + eastM / (kMetresPerDeg * std::cos(lat * kPi / 180.0))};
}

// A point `alongM` down runway 31 from its threshold and `rightM` to the right of it.
Point onRunway(double alongM, double rightM) {
    const double h = kRwyHeading * kPi / 180.0;
    return offset(kThrLat, kThrLon, alongM * std::cos(h) - rightM * std::sin(h),
                  alongM * std::sin(h) + rightM * std::cos(h));
}

// The taxi area 2 km north of the threshold: a guide line due north from it.
const Point kTaxiOrigin = offset(kThrLat, kThrLon, 2000.0, 0.0);
Point onTaxiway(double northM, double eastM = 0.0) { return offset(kTaxiOrigin.lat, kTaxiOrigin.lon, northM, eastM); }

class AutoFlyProviderTrafficTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        xpsim::setTerrainFlat(kElevM);
        DataRefs_FindAttitude();
        DataRefs_FindRemaining(12000);
        AutoFly_SetSpeed(1.0f);
        afLog_.open("aftfc");
        freshCase();
    }
    // The flight as at load with runway 31 to depart from, the provider's state with it,
    // and traffic-provider support on (as the test build's developer mode leaves it).
    static void freshCase() {
        testsupport::resetFlight();
        AutoFlyProvider_ResetForTest();
        AutoFlyProvider_ResetTrafficForTest();
        developerDEBUG = true;
        gEnableTrafficProviderSupport = true;
        pilot& p = pilotObj;
        p.aircraftMassKg = 60000.0f;
        std::strcpy(p.RunwayDeparture.name, "31");
        p.RunwayDeparture.lat = static_cast<float>(kThrLat);
        p.RunwayDeparture.lon = static_cast<float>(kThrLon);
        p.RunwayDeparture.heading = kRwyHeading;
        p.RunwayDeparture.thresholdMeters = 2900.0f;
    }
    void TearDown() override {
        AutoFly_SetSpeed(1.0f);
        afLog_.close();
        AutoFlyProvider_ResetForTest();
        AutoFlyProvider_ResetTrafficForTest();
        FreshFlightTest::TearDown();
    }

    // The aircraft at a point, on the ground or `altFt` up, in the simulator and in the
    // flight object.
    static void place(Point at, float heading, float knots, bool onGround, float altFt = 0.0f) {
        const double elevM = onGround ? kElevM : altFt * 0.3048;
        xpsim::placeAircraft(at.lat, at.lon, heading, elevM, onGround);
        xpsim::runFrames(1);
        pilot& p = pilotObj;
        p.lat = at.lat;
        p.lon = at.lon;
        p.heading = heading;
        p.speed = knots / kKnotsPerMs;
        p.onGround = onGround ? 1 : 0;
        p.alt = onGround ? static_cast<float>(kElevM * 3.28084) : altFt;
        p.agl = onGround ? 0.0f : static_cast<float>(elevM - kElevM);
    }

    // Taxiing north along the guide at 10 kt, from its start, cleared to taxi.
    static void taxiing() {
        pilot& p = pilotObj;
        p.isPBApproved = p.isEngStartApproved = p.isTaxiingApproved = 1;
        taxiGuide.clear();
        for (int i = 0; i < 30; ++i) {
            const Point g = onTaxiway(-20.0 + 20.0 * i);
            pilot::linePoint lp;
            lp.lat = g.lat;
            lp.lon = g.lon;
            taxiGuide.push_back(lp);
        }
        place(onTaxiway(0.0), 0.0f, 10.0f, true);
    }

    static void scenario(const std::string& text) {
        xpsim::Scenario s;
        std::string error;
        ASSERT_TRUE(xpsim::parseScenarioText(text, "t.scn", &s, &error)) << error;
        ASSERT_TRUE(xpsim::runScenario(s, &error)) << error;
    }
    // A TCAS target: on the ground, or `altFt` up.
    static void traffic(int slot, const char* callsign, Point at, float heading, float knots, bool onGround,
                        float altFt = 0.0f) {
        char line[200];
        std::snprintf(line, sizeof line, "traffic %d %s %.8f %.8f %.0f %.1f %.1f%s\n", slot, callsign, at.lat, at.lon,
                      altFt, heading, knots, onGround ? " ground" : "");
        scenario(line);
    }

    static AutoFlyTarget frame() {
        AutoFlyTarget t;
        AutoFlyProvider_Update(&t, nullptr);
        return t;
    }
    // A traffic hold: the present point, at the 0.1 kt the speed cap keeps.
    static bool heldHere(const AutoFlyTarget& t) {
        return t.targetLat == t.presentLat && t.targetLon == t.presentLon && t.targetSpeedKt > 0.0f &&
               t.targetSpeedKt <= 0.11f;
    }

    // Occurrences in the log written since the last mark().
    int logCount(const std::string& part) const { return afLog_.count(part); }
    std::string log() const { return afLog_.text(); }
    void mark() { afLog_.mark(); }

    testsupport::AutoFlyLogFile afLog_;
};

}  // namespace

// Taxiing north on the guide at 10 kt, a target on the ground ahead. It is turning off at
// 50 degrees, which keeps the traffic context's leader rule (same direction only) out of
// the way: what is seen is the synthetic context alone. A leader at 10 kt 0.05 nm ahead caps
// the speed at 6 kt, whatever the magnetic variation (ahead is along the true heading); 30 m
// ahead it stops the aircraft; beside the guide it is no leader; with traffic-provider
// support off nothing is read and nothing holds.
TEST_F(AutoFlyProviderTrafficTest, ALeaderOnTheTaxiGuideSlowsThenStopsTheAircraft) {
    struct Case {
        const char* what;
        double northM, eastM;
        bool support;
        float variation;   // the magnetic variation: the flight object's heading is magnetic
        const char* line;  // the context line written, or null for none
        bool stop;
        float capKt;  // 0: none
    };
    const Case cases[] = {
        {"10 kt, 0.05 nm ahead", 92.6, 0.0, true, 0.0f,
         "reason=TAXI_LEADER rwy=- leader=LDR1 distNm=0.05 speedCap=6kt stop=0", false, 6.0f},
        {"30 m ahead", 30.0, 0.0, true, 0.0f, "reason=TAXI_LEADER rwy=- leader=LDR1 distNm=0.02 speedCap=0kt stop=1",
         true, 0.0f},
        {"20 m beside the guide", 92.6, 20.0, true, 0.0f, nullptr, false, 0.0f},
        {"10 kt, 0.05 nm ahead, 16 degrees of variation", 92.6, 0.0, true, -16.0f,
         "reason=TAXI_LEADER rwy=- leader=LDR1 distNm=0.05 speedCap=6kt stop=0", false, 6.0f},
        {"0.05 nm ahead, support off", 92.6, 0.0, false, 0.0f, nullptr, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshCase();
        gEnableTrafficProviderSupport = c.support;
        taxiing();
        pilotObj.magneticVariation = c.variation;
        pilotObj.heading = std::fmod(360.0f + c.variation, 360.0f);  // true north
        const AutoFlyTarget free = frame();
        ASSERT_FALSE(heldHere(free)) << "without traffic the aircraft taxies on";
        ASSERT_GT(free.targetSpeedKt <= 0.0f ? 12.0f : free.targetSpeedKt, 6.5f);

        AutoFlyProvider_ResetTrafficForTest();
        mark();
        traffic(1, "LDR1", onTaxiway(c.northM, c.eastM), 50.0f, 10.0f, true);
        const AutoFlyTarget t = frame();
        if (c.line) {
            EXPECT_EQ(logCount(c.line), 1) << log();
        } else {
            EXPECT_EQ(logCount("TFC_CONTEXT"), 0) << log();
        }
        EXPECT_EQ(heldHere(t), c.stop);
        if (c.capKt > 0.0f) {
            EXPECT_NEAR(t.targetSpeedKt, c.capKt, 0.01f);
            EXPECT_LE(t.climbCruiseSpeedCapKt, c.capKt);
        } else if (!c.stop) {
            EXPECT_TRUE(t.targetSpeedKt <= 0.0f || t.targetSpeedKt > 6.5f) << t.targetSpeedKt;
        }
        scenario("traffic-clear 1\n");
    }
}

// A leader in the same direction is also the traffic context's: under 110 m it holds
// (reason 1, logged once however many frames), further on it caps the speed below the
// synthetic cap. Once the leader is gone the aircraft taxies on.
TEST_F(AutoFlyProviderTrafficTest, TheTrafficContextHoldsOrCapsBehindALeaderGoingTheSameWay) {
    taxiing();
    traffic(1, "LDR1", onTaxiway(92.6), 0.0f, 10.0f, true);
    AutoFlyTarget t = frame();
    EXPECT_TRUE(heldHere(t));
    frame();
    EXPECT_EQ(logCount("[TC2] mustHold reason=1"), 1);

    AutoFlyProvider_ResetTrafficForTest();
    traffic(1, "LDR1", onTaxiway(200.0), 0.0f, 10.0f, true);
    t = frame();
    EXPECT_FALSE(heldHere(t));
    EXPECT_NEAR(t.targetSpeedKt, 5.0f, 0.01f) << "0.55 x 10 kt, at most 5 kt beyond 180 m";
    EXPECT_EQ(logCount("[TC2] cap=5.0kt reason=1"), 1);

    scenario("traffic-clear 1\n");
    AutoFlyProvider_ResetTrafficForTest();
    t = frame();
    EXPECT_FALSE(heldHere(t));
    EXPECT_TRUE(t.targetSpeedKt <= 0.0f || t.targetSpeedKt > 6.5f) << t.targetSpeedKt;
}

// Ground traffic on runway 31, 0.5 nm beyond the threshold, stationary. Held short of it
// (at the holding point, or taxiing toward a crossing of it whose bar is within 120 m) a
// target 20 m off the centre line stops the aircraft and 50 m off does not; a crossing bar
// still 200 m away does not look yet. Cleared for take-off, the take-off waits for the
// runway: the target is a hold without the take-off permission.
TEST_F(AutoFlyProviderTrafficTest, TrafficOnTheRunwayHoldsTheAircraftShortOfItOrOnIt) {
    enum Where { kHoldingPoint, kCrossingBar100m, kCrossingBar200m, kCleared };
    struct Case {
        const char* what;
        Where where;
        double rightM;
        const char* line;  // null: no stop
    };
    const Case cases[] = {
        {"at the holding point, 20 m off", kHoldingPoint, 20.0,
         "reason=HOLD_SHORT_TFC rwy=31 leader=RWY1 distNm=0.50 speedCap=0kt stop=1"},
        {"at the holding point, 50 m off", kHoldingPoint, 50.0, nullptr},
        {"crossing bar 100 m ahead, 20 m off", kCrossingBar100m, 20.0,
         "reason=HOLD_SHORT_TFC rwy=31 leader=RWY1 distNm=0.50 speedCap=0kt stop=1"},
        {"crossing bar 100 m ahead, 50 m off", kCrossingBar100m, 50.0, nullptr},
        {"crossing bar 200 m ahead, 20 m off", kCrossingBar200m, 20.0, nullptr},
        {"cleared for take-off on the runway, on the centre line", kCleared, 0.0,
         "reason=TAKEOFF_QUEUE rwy=31 leader=RWY1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshCase();
        mark();
        pilot& p = pilotObj;
        p.isPBApproved = p.isEngStartApproved = p.isTaxiingApproved = 1;
        if (c.where == kHoldingPoint) {
            p.isOnHoldingPoint = 1;
            place(onRunway(0.0, -90.0), 40.0f, 0.0f, true);
        } else if (c.where == kCleared) {
            p.clearedToTakeOff = 1;
            place(onRunway(30.0, 0.0), kRwyHeading, 0.0f, true);
        } else {
            // Taxiing north on the guide; the crossing of runway 31 has its bar at a guide
            // point ahead (guide points lie 20 m apart from 20 m behind the aircraft).
            taxiing();
            pilot::runwayCrossing x;
            x.name = "31";
            x.centerLat = static_cast<float>(kThrLat);
            x.centerLon = static_cast<float>(kThrLon);
            x.runwayHeading = kRwyHeading;
            x.guideIndex = c.where == kCrossingBar100m ? 6 : 11;
            p.runwayCrossings.push_back(x);
            p.currentCrossingIndex = 0;
        }
        traffic(1, "RWY1", onRunway(926.0, c.rightM), kRwyHeading, 0.0f, true);
        const AutoFlyTarget t = frame();
        if (c.line) {
            EXPECT_EQ(logCount(c.line), 1) << log();
            EXPECT_TRUE(heldHere(t));
            EXPECT_FALSE(t.takeoffCleared);
            EXPECT_EQ(t.flightPhase, 0);
        } else {
            EXPECT_EQ(logCount("stop=1"), 0) << log();
            if (c.where != kHoldingPoint) {
                EXPECT_FALSE(heldHere(t));
            }
        }
        scenario("traffic-clear 1\n");
    }
}

// On final to runway 31, 5 nm before the threshold at 1600 ft and 150 kt, traffic 1.5 nm
// ahead on the same final inside the lateral and vertical windows: at 140 kt the speed is
// capped at 126 kt, at 40 kt at 70 kt. The arrival runway counts as known by its name or
// position, so a field at sea level (elevation 0) spaces too; traffic 2.5 nm ahead, or
// 1000 ft above, is no reason to slow down.
TEST_F(AutoFlyProviderTrafficTest, TrafficAheadOnFinalCapsTheSpeed) {
    struct Case {
        const char* what;
        double aheadNm;
        float knots, altFt, runwayElevationFt;
        float capKt;  // 0: none
    };
    const Case cases[] = {
        {"140 kt 1.5 nm ahead", 1.5, 140.0f, 1300.0f, 427.0f, 126.0f},
        {"40 kt 1.5 nm ahead", 1.5, 40.0f, 1300.0f, 427.0f, 70.0f},
        {"140 kt 1.5 nm ahead, runway at sea level", 1.5, 140.0f, 1300.0f, 0.0f, 126.0f},
        {"140 kt 2.5 nm ahead", 2.5, 140.0f, 1300.0f, 427.0f, 0.0f},
        {"140 kt 1.5 nm ahead, 1000 ft above", 1.5, 140.0f, 2600.0f, 427.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshCase();
        mark();
        pilot& p = pilotObj;
        p.flightPhase = FlightPhase::Landing;
        std::strcpy(p.RunwayArrival.name, "31");
        p.RunwayArrival.lat = static_cast<float>(kThrLat);
        p.RunwayArrival.lon = static_cast<float>(kThrLon);
        p.RunwayArrival.heading = kRwyHeading;
        p.RunwayArrival.heightft = c.runwayElevationFt;
        place(onRunway(-5.0 * 1852.0, 0.0), kRwyHeading, 150.0f, false, 1600.0f);
        traffic(1, "FIN1", onRunway(-(5.0 - c.aheadNm) * 1852.0, 0.0), kRwyHeading, c.knots, false, c.altFt);
        const AutoFlyTarget t = frame();
        if (c.capKt > 0.0f) {
            char line[120];
            std::snprintf(line, sizeof line,
                          "reason=FINAL_SPACING rwy=31 leader=FIN1 distNm=%.2f speedCap=%.0fkt stop=0", c.aheadNm,
                          c.capKt);
            EXPECT_EQ(logCount(line), 1) << log();
            EXPECT_NEAR(t.targetSpeedKt, c.capKt, 0.01f);
            EXPECT_NEAR(t.approachSpeedCapKt, c.capKt, 0.01f);
        } else {
            EXPECT_EQ(logCount("FINAL_SPACING"), 0) << log();
            EXPECT_TRUE(t.targetSpeedKt <= 0.0f || t.targetSpeedKt > 126.5f) << t.targetSpeedKt;
        }
        EXPECT_FALSE(heldHere(t)) << "no hold in the air";
        scenario("traffic-clear 1\n");
    }
}

// En route at 5000 ft heading north at 250 kt, a target 2 nm ahead and 1 nm east coming
// south at 110 kt: closest approach 1 nm in 20 s. One alert line opens and stays the only
// one while the target still converges a second later; the traffic context's airborne
// conflict writes its advisory once and holds nothing in flight. Moved away behind the
// aircraft, the target no longer qualifies: one clear line.
TEST_F(AutoFlyProviderTrafficTest, AConvergingTargetInTheAirOpensOneAlertAndOneClear) {
    pilot& p = pilotObj;
    p.flightPhase = FlightPhase::Enroute;
    const Point own = offset(kThrLat, kThrLon, 20000.0, 0.0);
    place(own, 0.0f, 250.0f, false, 5000.0f);
    const Point ahead = offset(own.lat, own.lon, 2.0 * 1852.0, 1852.0);
    traffic(1, "ALRT", ahead, 180.0f, 110.0f, false, 5000.0f);
    AutoFlyTarget t = frame();
    EXPECT_EQ(logCount("TFC_AIRBORNE_ALERT_OPEN"), 1) << log();
    EXPECT_EQ(logCount("leader=ALRT minRangeNm=1.00 tCpaSec=20"), 1) << log();
    EXPECT_FALSE(heldHere(t));

    scenario("seconds 1.1\n");
    traffic(1, "ALRT", offset(own.lat, own.lon, 1.8 * 1852.0, 1852.0), 180.0f, 110.0f, false, 5000.0f);
    t = frame();
    EXPECT_EQ(logCount("TFC_AIRBORNE_ALERT_OPEN"), 1) << "the same leader opens no second alert";
    EXPECT_EQ(logCount("airborne conflict advisory only; not commanding in-flight hold"), 1);
    EXPECT_FALSE(heldHere(t));
    EXPECT_EQ(logCount("TFC_AIRBORNE_ALERT_CLEAR"), 0);

    scenario("seconds 1.1\n");
    traffic(1, "ALRT", offset(own.lat, own.lon, -3.0 * 1852.0, 1852.0), 180.0f, 110.0f, false, 5000.0f);
    frame();
    scenario("seconds 1.1\n");
    frame();
    EXPECT_EQ(logCount("TFC_AIRBORNE_ALERT_CLEAR] [agent=USER] leader=ALRT"), 1) << log();
    EXPECT_EQ(logCount("TFC_AIRBORNE_ALERT_OPEN"), 1);
}

// The traffic context's bypasses on the runway: lined up and waiting without the take-off
// clearance, a leader 50 m ahead (reason 1) does not hold the aircraft; after a start on the
// runway, cleared for take-off, traffic in the path (reason 3) neither, and the synthetic
// runway queue is bypassed too. Each bypass line is written once over many frames.
TEST_F(AutoFlyProviderTrafficTest, LineUpAndWaitAndARunwayStartBypassTheHoldOnce) {
    struct Case {
        const char* what;
        bool lineUpWait, runwayStart;
        const char* lines[2];
    };
    const Case cases[] = {
        {"line-up and wait", true, false, {"line-up-and-wait: bypassing portable ground hold reason=1", nullptr}},
        {"runway start, cleared",
         false,
         true,
         {"runway-start takeoff: bypassing portable traffic hold reason=3",
          "runway-start takeoff: bypassing synthetic runway queue hold"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshCase();
        mark();
        pilot& p = pilotObj;
        p.isPBApproved = p.isEngStartApproved = p.isTaxiingApproved = p.isOnHoldingPoint = 1;
        p.lineUpAndWaitActive = c.lineUpWait;
        p.startedOnRunway = c.runwayStart;
        p.clearedToTakeOff = c.runwayStart ? 1 : 0;
        place(onRunway(30.0, 0.0), kRwyHeading, 0.0f, true);
        traffic(1, "RWY1", onRunway(80.0, 0.0), kRwyHeading, 5.0f, true);
        for (int i = 0; i < 3; ++i) {
            const AutoFlyTarget t = frame();
            EXPECT_FALSE(heldHere(t)) << "frame " << i;
        }
        for (const char* line : c.lines) {
            if (line) {
                EXPECT_EQ(logCount(line), 1) << log();
            }
        }
        EXPECT_EQ(logCount("[TC2] mustHold"), 0);
        EXPECT_EQ(logCount("stop=1"), 0);
        scenario("traffic-clear 1\n");
    }
}

}  // namespace file_AutoFlyProviderTrafficTest
