// The controller's look at the runway before a crossing or take-off clearance, fed with
// injected traffic at a small two-ended runway: every conflict rule with its reason and
// range, the opposite end, the rolling departure with its intent, the callsign compare
// and the own aircraft's occupancy times.
#include <cmath>
#include <string>
#include <vector>

#include "InjectedTraffic.h"
#include "atc/RunwayCrossingExchange.h"
#include "taxi/TaxiRoute.h"

namespace file_RunwayTrafficTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

using namespace injected;
using RunwayTrafficTest = InjectedTrafficTest;

// One row per rule: what the controller makes of the traffic it is shown.
TEST_F(RunwayTrafficTest, EvaluationAppliesEveryRuleToTheTrafficItIsShown) {
    // Every row is evaluated for runway 09. The seconds in own, plus a margin, make the time
    // window an arrival must fall into to count. The margin is 30 s normally and 15 s with hold
    // set: 2.9 nm at 120 kt is 87 s, a conflict within 60 + 30 but none within 60 + 15.
    struct Case {
        const char* what;
        std::vector<LiveFlight> traffic;
        bool hold;
        float own;
        const char* callsign;  // empty: no conflict
        const char* reason;
        float range;
    };
    // The second value of at() is nm before the 09 threshold, negative once past it, and the third
    // is metres aside. The far-end row therefore adds 1 nm to the runway's 2.045 nm length and
    // expects the range from the 27 threshold. The slow row needs its 30 kt floor: 2.5 nm takes
    // 300 s at 30 kt, inside 300 + 30, but 900 s at the real 10 kt. At 10.5 nm and 300 kt the
    // arrival is 126 s out, well inside 600 + 30, so distance alone rules it out. In both
    // two-aircraft rows the winner is listed second, so list order can't decide.
    const Case cases[] = {
        {"empty list", {}, false, 60, "", "", 0},
        {"on the runway at 10 kt",
         {at("DAL12", -0.5, 20, kField, 10, 0, true)},
         false,
         60,
         "DAL12",
         "runway-occupied",
         0},
        {"rolling on it at 40 kt", {at("DAL12", -0.5, 20, kField, 40, 0, true)}, false, 60, "DAL12", "landing-roll", 0},
        {"on the ground 80 m aside", {at("DAL12", -0.5, 80, kField, 10, 0, true)}, false, 60, "", "", 0},
        {"on the ground before the threshold", {at("DAL12", 0.3, 0, kField, 10, 0, true)}, false, 60, "", "", 0},
        {"1.2 nm out at 800 ft",
         {at("ASA3", 1.2, 0, kField + 800, 140, -700, false)},
         false,
         60,
         "ASA3",
         "go-around-risk",
         1.2f},
        {"1.8 nm out at 2500 ft",
         {at("ASA3", 1.8, 0, kField + 2500, 140, -700, false)},
         false,
         60,
         "ASA3",
         "short-final",
         1.8f},
        {"6 nm at 120 kt: 180 s, beyond 60 + 30",
         {at("UAL9", 6, 0, kField + 1900, 120, -700, false)},
         false,
         60,
         "",
         "",
         0},
        {"2.9 nm at 120 kt: 87 s",
         {at("UAL9", 2.9, 0, kField + 1000, 120, -700, false)},
         false,
         60,
         "UAL9",
         "eta-conflict",
         2.9f},
        {"2.9 nm while a hold resumes: 87 s beyond 60 + 15",
         {at("UAL9", 2.9, 0, kField + 1000, 120, -700, false)},
         true,
         60,
         "",
         "",
         0},
        {"2.4 nm while a hold resumes: 72 s",
         {at("UAL9", 2.4, 0, kField + 1000, 120, -700, false)},
         true,
         60,
         "UAL9",
         "hold-resume-final",
         2.4f},
        {"3 nm level: not arriving", {at("UAL9", 3, 0, kField + 1000, 120, 0, false)}, false, 60, "", "", 0},
        {"slow traffic counts as 30 kt",
         {at("C172", 2.5, 0, kField + 900, 10, -300, false)},
         false,
         300,
         "C172",
         "eta-conflict",
         2.5f},
        {"climbing out over the runway",
         {at("SWA1", -1.0, 0, kField + 600, 150, 1500, false)},
         false,
         60,
         "SWA1",
         "go-around-risk",
         0},
        {"1 nm before the far end (27)",
         {at("ASA3", -(2.045 + 1.0), 0, kField + 500, 140, -700, false)},
         false,
         60,
         "ASA3",
         "go-around-risk",
         1.0f},
        {"400 m aside on final", {at("ASA3", 1.2, 400, kField + 800, 140, -700, false)}, false, 60, "", "", 0},
        {"over 5000 ft above the field", {at("ASA3", 1.0, 0, kField + 5200, 140, -700, false)}, false, 60, "", "", 0},
        {"beyond 10 nm", {at("ASA3", 10.5, 0, kField + 3000, 300, -1500, false)}, false, 600, "", "", 0},
        {"own aircraft", {at("N738VL", -0.5, 0, kField, 10, 0, true)}, false, 60, "", "", 0},
        {"no callsign", {at("", -0.5, 0, kField, 10, 0, true)}, false, 60, "", "", 0},
        {"the nearest in time wins over an arrival by its time",
         {at("UAL9", 2.5, 0, kField + 1000, 120, -700, false), at("ASA3", 1.9, 0, kField + 2500, 140, -700, false)},
         false,
         60,
         "ASA3",
         "short-final",
         1.9f},
        {"traffic on the runway before one on short final",
         {at("ASA3", 1.9, 0, kField + 2500, 140, -700, false), at("DAL12", -0.5, 20, kField, 10, 0, true)},
         false,
         60,
         "DAL12",
         "runway-occupied",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        flights = c.traffic;
        // The outputs start with values no row expects, so a row without conflict passes only if
        // the call itself empties both texts and sets the range to 0.
        char callsign[16] = "x", reason[24] = "x";
        float range = -1.0f;
        const bool conflict = RunwayTraffic_Evaluate(&pilotObj, "09", callsign, &range, c.hold, reason, c.own);
        // An empty expected callsign stands for a false return, so a row can't ask for a conflict
        // without naming the traffic.
        EXPECT_EQ(conflict, c.callsign[0] != '\0');
        EXPECT_STREQ(callsign, c.callsign);
        EXPECT_STREQ(reason, c.reason);
        EXPECT_NEAR(range, c.range, 0.02);
    }
}

// The runway asked about must exist and have an opposite end; the far end is found by
// name or, failing that, by a heading within 5 degrees of the reciprocal.
TEST_F(RunwayTrafficTest, RunwayEndsAndTheirOppositeEnd) {
    // Half a mile past the 09 threshold is also on the runway when it is looked at from 27, so one
    // aircraft serves both directions.
    flights = {at("DAL12", -0.5, 0, kField, 10, 0, true)};
    char callsign[16], reason[24];
    float range = 0;
    EXPECT_TRUE(RunwayTraffic_Evaluate(&pilotObj, "27", callsign, &range, false, reason, 60)) << "from the far end";
    EXPECT_FALSE(RunwayTraffic_Evaluate(&pilotObj, "05", callsign, &range, false, reason, 60)) << "unknown";
    // The buffer is not initialised here, so the empty text has to come from the failed lookup of
    // 05: even then the callsign is written.
    EXPECT_STREQ(callsign, "");

    // A reference to the airport and not a copy: the runway list is rebuilt below and the later
    // lookups must see the change. The result is an index into that list, or -1 for no opposite
    // end.
    const Parser& apt = pilotObj.departureAirport;
    EXPECT_EQ(RunwayTraffic_FindOppositeEnd(apt, "09", 90.0f), 1);
    EXPECT_EQ(RunwayTraffic_FindOppositeEnd(apt, "27", 270.0f), 0);
    pilotObj.departureAirport.runways.clear();
    addEnd("09", kLon09, 90.0f);
    // The reciprocal of 90 is 270, so this end is 3.5 degrees off and within the 5 allowed.
    addEnd("X2", kLon27, 273.5f);  // not the reciprocal by name: found by heading
    EXPECT_EQ(RunwayTraffic_FindOppositeEnd(apt, "09", 90.0f), 1);
    pilotObj.departureAirport.runways[1].heading = 276.0f;  // 6 degrees off: none
    EXPECT_EQ(RunwayTraffic_FindOppositeEnd(apt, "09", 90.0f), -1);
    // 09 itself is still listed, but without a far end there is no strip to place traffic on, so
    // the aircraft standing there is not reported.
    EXPECT_FALSE(RunwayTraffic_Evaluate(&pilotObj, "09", callsign, &range, false, reason, 60)) << "no far end";
    RunwayGeometry g;
    EXPECT_FALSE(RunwayTraffic_BuildGeometry(&pilotObj, "09", g));
    EXPECT_FALSE(RunwayTraffic_BuildGeometry(&pilotObj, "", g));
}

// Seen from 27, threshold and far end swap places compared with 09. The length is in degrees of 60
// nm each, hence the factor 60 before it is compared with the 0.05 degrees of longitude between
// the two ends.
TEST_F(RunwayTrafficTest, GeometryOfTheRunwaySeenFromAnEnd) {
    RunwayGeometry g;
    ASSERT_TRUE(RunwayTraffic_BuildGeometry(&pilotObj, "27", g));
    EXPECT_STREQ(g.designator, "27");
    EXPECT_NEAR(g.thresholdLon, kLon27, 1e-5);
    EXPECT_NEAR(g.farLon, kLon09, 1e-5);
    EXPECT_NEAR(g.length * 60.0, 0.05 * kNmPerDegLon, 0.001) << "flat-earth degrees";
    EXPECT_NEAR(g.fieldElevationFt, kField, 0.01);
    pilotObj.RunwayDeparture.heightft = -600.0f;
    // The geometry is a snapshot, so it has to be built again before the changed elevation shows
    // in it.
    ASSERT_TRUE(RunwayTraffic_BuildGeometry(&pilotObj, "27", g));
    EXPECT_EQ(g.fieldElevationFt, 0.0) << "an elevation below -500 ft is taken as 0";
}

// A departure rolling on the runway: fast enough, with the provider's take-off-roll intent
// for this runway (or none named), heading along it; the fastest is named.
TEST_F(RunwayTrafficTest, RollingDepartureNeedsSpeedIntentAndHeading) {
    // The speed is that of the departure named, and 0 when there is none.
    struct Case {
        const char* what;
        std::vector<LiveFlight> traffic;
        std::vector<VFTIntentSlot> intents;
        const char* callsign;
        float speed;
    };
    // In intent() the rows tell 6 (rolling) from 5 (lining up), and 1 (a departure) from 2 (an
    // arrival). Heading 160 is 70 degrees off the runway's 90. In the last row the slower aircraft
    // comes first, so taking the first match would fail, and the blanks after SWA2 in its intent
    // must not stop it from matching its flight.
    const Case cases[] = {
        {"rolling with its intent",
         {at("SWA1", -0.3, 0, kField, 60, 0, true)},
         {intent("SWA1", 6, 1, "09")},
         "SWA1",
         60},
        {"intent without a runway", {at("SWA1", -0.3, 0, kField, 60, 0, true)}, {intent("SWA1", 6, 1, "")}, "SWA1", 60},
        {"intent for another runway", {at("SWA1", -0.3, 0, kField, 60, 0, true)}, {intent("SWA1", 6, 1, "34")}, "", 0},
        {"lining up, not rolling", {at("SWA1", -0.3, 0, kField, 60, 0, true)}, {intent("SWA1", 5, 1, "09")}, "", 0},
        {"an arrival's intent", {at("SWA1", -0.3, 0, kField, 60, 0, true)}, {intent("SWA1", 6, 2, "09")}, "", 0},
        {"no intent", {at("SWA1", -0.3, 0, kField, 60, 0, true)}, {}, "", 0},
        {"below 15 kt", {at("SWA1", -0.3, 0, kField, 12, 0, true)}, {intent("SWA1", 6, 1, "09")}, "", 0},
        {"heading across the runway",
         {at("SWA1", -0.3, 0, kField, 60, 0, true, 160)},
         {intent("SWA1", 6, 1, "09")},
         "",
         0},
        {"the own aircraft", {at("N738VL", -0.3, 0, kField, 60, 0, true)}, {intent("N738VL", 6, 1, "09")}, "", 0},
        {"the faster of two",
         {at("SWA1", -0.3, 0, kField, 40, 0, true), at("SWA2", -0.8, 0, kField, 90, 0, true)},
         {intent("SWA1", 6, 1, "09"), intent("SWA2  ", 6, 1, "09")},
         "SWA2",
         90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        flights = c.traffic;
        // Flights and intents are matched by callsign, so both are replaced together: an intent
        // left from the row before would turn the "no intent" row into a departure.
        intents = c.intents;
        char callsign[16] = "x";
        float speed = -1;
        EXPECT_EQ(RunwayTraffic_FindRollingDeparture(&pilotObj, "09", callsign, &speed), c.callsign[0] != '\0');
        EXPECT_STREQ(callsign, c.callsign);
        EXPECT_EQ(speed, c.speed);
    }
}

// The last argument of the on-runway test asks for the heading to be checked as well. With it, 145
// against the runway's 90 is 55 degrees off and passes, while 146 fails; without it, an aircraft
// facing 270 still counts.
TEST_F(RunwayTrafficTest, OnRunwayTestAndCallsignCompare) {
    RunwayGeometry g;
    ASSERT_TRUE(RunwayTraffic_BuildGeometry(&pilotObj, "09", g));
    EXPECT_TRUE(RunwayTraffic_IsOnRunway(at("A", -1.0, 40, kField, 0, 0, true), g, true));
    EXPECT_FALSE(RunwayTraffic_IsOnRunway(at("A", -1.0, 60, kField, 0, 0, true), g, false)) << "over 50 m aside";
    EXPECT_FALSE(RunwayTraffic_IsOnRunway(at("A", -1.0, 0, kField + 50, 0, 0, false), g, false)) << "airborne";
    EXPECT_FALSE(RunwayTraffic_IsOnRunway(at("A", 0.1, 0, kField, 0, 0, true), g, false)) << "before the threshold";
    EXPECT_TRUE(RunwayTraffic_IsOnRunway(at("A", -1.0, 0, kField, 0, 0, true, 145), g, true)) << "55 degrees off";
    EXPECT_FALSE(RunwayTraffic_IsOnRunway(at("A", -1.0, 0, kField, 0, 0, true, 146), g, true));
    EXPECT_TRUE(RunwayTraffic_IsOnRunway(at("A", -1.0, 0, kField, 0, 0, true, 270), g, false));

    struct Pair {
        const char *a, *b;
        bool same;
    };
    // Blanks and tabs at the end are ignored, but not at the start. The two long callsigns differ
    // only in their 16th character and still match: 15 characters are what a callsign[16] buffer
    // holds. Two empty callsigns match too, so a match alone does not show that there is a
    // callsign.
    for (const Pair& p : {Pair{"DAL12", "DAL12", true}, Pair{"DAL12 \t", "DAL12", true},
                          Pair{"ABCDEFGHIJKLMNOX", "ABCDEFGHIJKLMNOY", true}, Pair{"DAL12", "DAL123", false},
                          Pair{" DAL12", "DAL12", false}, Pair{"", "", true}}) {
        EXPECT_EQ(RunwayTraffic_SameCallsign(p.a, p.b), p.same) << p.a << " / " << p.b;
    }
}

// The own aircraft's time on the runway: from the rest of the guide line and the ground
// speed for the take-off, from the distance to the intersection for a crossing.
TEST_F(RunwayTrafficTest, OwnOccupancyTimes) {
    pilotObj.lat = kLat;
    pilotObj.lon = kLon09;
    EXPECT_EQ(RunwayTraffic_OwnOccupancySeconds(&pilotObj), 45.0f) << "no guide";
    // The points lie due east along one latitude, so a distance in nm turns into longitude alone.
    auto point = [](double nmEast) {
        pilot::linePoint p;
        p.lat = kLat;
        p.lon = kLon09 + nmEast / kNmPerDegLon;
        return p;
    };
    taxiGuide = {point(0.0), point(0.5), point(1.0)};
    struct Case {
        double along;  // aircraft nm along the guide
        float knots;
        float seconds;
    };
    // Standing still counts as 18 kt; otherwise the ground speed is kept between 16 and 22 kt, so
    // 10 becomes 16, 30 becomes 22 and 20 stays. For example, 0.75 nm at 16 kt is 0.75 * 3600 / 16
    // = 168.75 s. With no guide line left ahead, the result is the same 45 s as with no guide at
    // all.
    for (const Case& c : {Case{0.0, 0, 200.0f},     // 1 nm at 18 kt
                          Case{0.5, 30, 81.8f},     // 0.5 nm at 22 kt
                          Case{0.25, 10, 168.75f},  // 0.75 nm at 16 kt
                          Case{0.25, 20, 135.0f},   // 0.75 nm at 20 kt
                          Case{0.95, 5, 25.0f},     // 0.05 nm: 10 s, raised to 25
                          Case{1.0, 5, 45.0f}}) {   // at the end of the guide
        SCOPED_TRACE(c.along);
        pilotObj.lon = kLon09 + c.along / kNmPerDegLon;
        // The aircraft's speed is held in metres per second, the rows are in knots.
        pilotObj.speed = static_cast<float>(c.knots / 1.9438444);
        EXPECT_NEAR(RunwayTraffic_OwnOccupancySeconds(&pilotObj), c.seconds, 0.5);
    }
    taxiGuide.clear();

    pilot::runwayCrossing x;
    struct Crossing {
        double nmToIntersection;  // < 0: intersection unknown
        float knots;
        float seconds;
    };
    // The expected times are (distance + 0.045 nm) * 3600 / knots + 18 s, kept between 40 and 75
    // s. Here 5 kt is raised to 10 and 30 limited to 16, while standing still counts as 12. For
    // 0.1 nm at 12 kt: 0.145 * 3600 / 12 = 43.5, plus 18 gives 61.5 s.
    for (const Crossing& c : {Crossing{0.2, 5, 75.0f},        // 106.2 s, limited to 75
                              Crossing{-1, 0, 40.0f},         // 31.5 s, raised to 40
                              Crossing{0.1, 12, 61.5f},       // 0.145 nm at 12 kt
                              Crossing{0.1, 30, 50.625f}}) {  // 0.145 nm at 16 kt
        SCOPED_TRACE(c.nmToIntersection);
        pilotObj.lon = kLon09;
        pilotObj.speed = static_cast<float>(c.knots / 1.9438444);
        // Coordinates of 0, 0 mean the intersection is unknown. The distance then counts as none,
        // not as the way to that point: 0.045 nm at 12 kt is 13.5 s, plus 18 gives 31.5.
        x.isectLat = c.nmToIntersection < 0 ? 0.0 : kLat;
        x.isectLon = c.nmToIntersection < 0 ? 0.0 : kLon09 + c.nmToIntersection / kNmPerDegLon;
        EXPECT_NEAR(RunwayCrossing_OccupancySeconds(&pilotObj, x), c.seconds, 0.05);
    }
}

}  // namespace file_RunwayTrafficTest
