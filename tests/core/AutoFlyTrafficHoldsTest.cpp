// The automated flight's synthetic traffic scans: a taxi leader on the guide line, traffic
// on a runway the aircraft holds short of or takes off from, spacing on final and an
// airborne target converging. Flat earth round 47N 122W.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "autofly/AutoFlyTrafficHolds.h"

namespace file_AutoFlyTrafficHoldsTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kLat = 47.0, kLon = -122.0;
constexpr double kMPerDeg = 111120.0;
const double kMPerDegLon = kMPerDeg * std::cos(kLat * 3.14159265358979323846 / 180.0);

// A target metres north and east of 47N 122W.
LiveFlight at(const char* callsign, double north, double east, float kt, float heading, bool onGround,
              float altFt = 0.0f) {
    LiveFlight f;
    f.callsign = callsign;
    f.lat = kLat + north / kMPerDeg;
    f.lon = kLon + east / kMPerDegLon;
    f.groundSpeedKt = kt;
    f.heading = heading;
    f.onGround = onGround;
    f.altitudeFt = altFt;
    return f;
}

AutoFlyTrafficOwn own(double north, double east, float heading, float kt, float altFt = 0.0f) {
    AutoFlyTrafficOwn o;
    o.lat = kLat + north / kMPerDeg;
    o.lon = kLon + east / kMPerDegLon;
    o.heading = heading;
    o.groundSpeedKt = kt;
    o.altitudeFt = altFt;
    return o;
}

}  // namespace

// The aircraft at the origin taxiing north along a guide line due north.
TEST(AutoFlyTrafficHolds, TaxiLeaderOnTheGuideCapsOrStops) {
    const std::vector<AutoFlyTrafficGuidePoint> guide = {{kLat - 0.001, kLon}, {kLat + 0.01, kLon}};
    struct Case {
        const char* what;
        std::vector<LiveFlight> traffic;
        bool found, stop;
        float capKt;
    };
    const Case cases[] = {
        {"10 kt 0.05 nm ahead: 6 kt", {at("LDR", 92.6, 0, 10, 0, true)}, true, false, 6.0f},
        {"30 m ahead: stop", {at("LDR", 30, 0, 10, 0, true)}, true, true, 0.0f},
        {"creeping at 1 kt: 3 kt", {at("LDR", 92.6, 0, 1, 0, true)}, true, false, 3.0f},
        {"at 20 kt: at most 8 kt", {at("LDR", 92.6, 0, 20, 0, true)}, true, false, 8.0f},
        {"the nearer of two", {at("FAR", 200, 0, 20, 0, true), at("NEAR", 92.6, 0, 10, 0, true)}, true, false, 6.0f},
        {"20 m beside the guide: not a leader", {at("LDR", 92.6, 20, 10, 0, true)}, false, false, 0.0f},
        {"behind", {at("LDR", -60, 0, 10, 0, true)}, false, false, 0.0f},
        {"past 0.12 nm", {at("LDR", 240, 0, 10, 0, true)}, false, false, 0.0f},
        {"airborne", {at("LDR", 92.6, 0, 10, 0, false, 500)}, false, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AutoFlyTrafficOutcome out;
        ASSERT_EQ(AutoFlyTraffic_TaxiLeader(c.traffic, own(0, 0, 0, 12), guide, &out), c.found);
        if (!c.found) continue;
        EXPECT_EQ(out.stop, c.stop);
        EXPECT_NEAR(out.speedCapKt, c.capKt, 0.01);
        EXPECT_EQ(out.reason, kTrafficReasonTaxiLeader);
        EXPECT_STREQ(AutoFlyTraffic_ReasonName(out.reason), "TAXI_LEADER");
    }
    AutoFlyTrafficOutcome out;
    EXPECT_FALSE(AutoFlyTraffic_TaxiLeader({at("LDR", 92.6, 0, 10, 0, true)}, own(0, 0, 0, 12), {}, &out))
        << "no guide line, no leader on it";
}

// Runway 09 with its threshold at the origin; the aircraft at its holding point 100 m
// south of it.
TEST(AutoFlyTrafficHolds, RunwayTrafficStopsTheAircraft) {
    const AutoFlyTrafficRunway rwy09{kLat, kLon, 90.0f};
    const AutoFlyTrafficOwn holding = own(-100, 0, 0, 0);
    struct Case {
        const char* what;
        LiveFlight target;
        bool cleared, stop;
    };
    const Case cases[] = {
        {"0.5 nm in, 20 m off the centre line", at("RWY", 20, 926, 30, 90, true), false, true},
        {"0.5 nm in, 50 m off the centre line", at("RWY", 50, 926, 30, 90, true), false, false},
        {"just before the threshold", at("RWY", 0, -100, 0, 90, true), false, true},
        {"past 1.2 nm", at("RWY", 0, 2400, 30, 90, true), false, false},
        {"airborne over it", at("RWY", 0, 926, 140, 90, false), false, false},
        {"crossing 60 m off, close, cleared", at("XNG", 60, 80, 5, 0, true), true, true},
        {"crossing 60 m off, close, not cleared", at("XNG", 60, 80, 5, 0, true), false, false},
        {"aligned 60 m off and stopped 150 m away, cleared", at("PRK", 60, 80, 0, 90, true), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AutoFlyTrafficOutcome out;
        ASSERT_EQ(
            AutoFlyTraffic_RunwayScan({c.target}, holding, rwy09, c.cleared, kTrafficReasonHoldShortTraffic, &out),
            c.stop);
        if (c.stop) {
            EXPECT_EQ(out.reason, kTrafficReasonHoldShortTraffic);
        }
    }
    AutoFlyTrafficOutcome out;
    ASSERT_TRUE(AutoFlyTraffic_RunwayScan({at("RWY", 20, 926, 30, 90, true)}, holding, rwy09, false,
                                          kTrafficReasonHoldShortTraffic, &out));
    EXPECT_NEAR(out.distanceNm, 0.5, 0.01) << "held short: its distance along the runway";
    EXPECT_EQ(out.leader, "RWY");
}

// Runway 09's threshold at the origin; the aircraft 5 nm out on final at 1500 ft.
TEST(AutoFlyTrafficHolds, FinalSpacingCapsBehindSlowerTraffic) {
    const AutoFlyTrafficRunway rwy09{kLat, kLon, 90.0f};
    const AutoFlyTrafficOwn onFinal = own(0, -5 * 1852.0, 90, 150, 1500);
    struct Case {
        const char* what;
        LiveFlight target;
        bool found;
        float capKt;
    };
    const Case cases[] = {
        {"1.5 nm ahead at 140 kt: 126 kt", at("FIN", 0, -3.5 * 1852, 140, 90, false, 1000), true, 126.0f},
        {"1.5 nm ahead at 40 kt: 70 kt", at("FIN", 0, -3.5 * 1852, 40, 90, false, 1000), true, 70.0f},
        {"2.5 nm ahead", at("FIN", 0, -2.5 * 1852, 140, 90, false, 1000), false, 0.0f},
        {"900 ft apart", at("FIN", 0, -3.5 * 1852, 140, 90, false, 2400), false, 0.0f},
        {"1000 m beside the final", at("FIN", 1000, -3.5 * 1852, 140, 90, false, 1000), false, 0.0f},
        {"behind the aircraft", at("FIN", 0, -6 * 1852, 140, 90, false, 1500), false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AutoFlyTrafficOutcome out;
        ASSERT_EQ(AutoFlyTraffic_FinalSpacing({c.target}, onFinal, rwy09, &out), c.found);
        if (!c.found) continue;
        EXPECT_NEAR(out.speedCapKt, c.capKt, 0.01);
        EXPECT_NEAR(out.distanceNm, 1.5, 0.01);
        EXPECT_FALSE(out.stop);
    }
}

// The aircraft heading north at 200 kt and 5000 ft; a target closing from the east at a
// relative 200 kt, 1 nm north of the aircraft's line: closest in 20 s at 1 nm.
TEST(AutoFlyTrafficHolds, AirborneConflictWithin30sAnd2nm) {
    const AutoFlyTrafficOwn o = own(0, 0, 0, 200, 5000);
    const float speed = static_cast<float>(200.0 * std::sqrt(2.0));
    const double east = 200.0 * 20.0 / 3600.0 * 1852.0;
    struct Case {
        const char* what;
        LiveFlight target;
        int found;
    };
    const Case cases[] = {
        {"converging", at("CNV", 1852, east, speed, 315, false, 5500), 0},
        {"1500 ft above", at("CNV", 1852, east, speed, 315, false, 6500), -1},
        {"passing 2.5 nm away", at("CNV", 2.5 * 1852, east, speed, 315, false, 5000), -1},
        {"moving apart", at("CNV", 1852, -east, speed, 315, false, 5000), -1},
        {"same velocity", at("CNV", 1852, east, 200, 0, false, 5000), -1},
        {"closest in 45 s", at("CNV", 1852, east * 45 / 20, speed, 315, false, 5000), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double range = -1, t = -1;
        ASSERT_EQ(AutoFlyTraffic_AirborneConflict({c.target}, o, &range, &t), c.found);
        if (c.found < 0) continue;
        EXPECT_NEAR(range, 1.0, 0.01);
        EXPECT_NEAR(t, 20.0, 0.2);
    }
}

}  // namespace file_AutoFlyTrafficHoldsTest
