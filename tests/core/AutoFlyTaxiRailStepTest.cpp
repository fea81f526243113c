// The automated flight's taxi rail step, run in the provider's taxi modes: the guide identity
// and its rebuild, the synchronisation of the rail index with where the aircraft really is
// (up to the next runway crossing it must stop at), the advance and the parking at the end
// of the inbound rail. On a synthetic guide near Bratislava, points 20 m apart heading east.
#include <gtest/gtest.h>

#include "AutoFlyLogFile.h"
#include "FreshFlight.h"
#include "atc/ArrivalGround.h"
#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyTaxiRail.h"
#include "autofly/AutoFlyTaxiRailStep.h"
#include "base/DeveloperMode.h"
#include "base/Pilot.h"
#include "radio/ATCPipeline.h"
#include "taxi/TaxiRoute.h"

#include <cmath>
#include <string>

namespace file_AutoFlyTaxiRailStepTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kLat0 = 48.16, kLon0 = 17.21;
const double kCos = std::cos(kLat0 * 3.14159265358979323846 / 180.0);

pilot::linePoint at(double eastM, double northM) {
    pilot::linePoint p;
    p.lat = kLat0 + northM / 111120.0;
    p.lon = kLon0 + eastM / 111120.0 / kCos;
    return p;
}

class AutoFlyTaxiRailStep : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        AutoFlyRail_ResetTaxiState(false);
        developerDEBUG = true;  // the rail's lines are developer telemetry
        afLog_.open("afrail");
        guide(20, 0.0);
    }
    void TearDown() override {
        afLog_.close();
        AutoFlyRail_ResetTaxiState(false);
        taxiGuide.clear();
        FreshFlightTest::TearDown();
    }

    static void guide(int points, double northM) {
        taxiGuide.clear();
        for (int i = 0; i < points; ++i) taxiGuide.push_back(at(20.0 * i, northM));
    }
    static AutoFlyLifecycleGuidanceChoice taxiChoice(bool in) {
        AutoFlyLifecycleGuidanceChoice c;
        c.mode = in ? AutoFlyLifecycleGuidanceMode::TAXI_IN : AutoFlyLifecycleGuidanceMode::TAXI_OUT;
        c.targetPhase = in ? 9 : 1;
        c.taxiIn = in;
        return c;
    }
    // One rail step with the aircraft standing east/north metres from the origin, facing east.
    static bool step(double eastM, double northM, bool arrival = false, AutoFlyTarget* out = nullptr) {
        AutoFlyTarget t;
        const pilot::linePoint p = at(eastM, northM);
        t.presentLat = p.lat;
        t.presentLon = p.lon;
        t.presentHeading = 90.0f;
        t.onGround = true;
        const bool ok = AutoFlyProvider_TaxiRailStep(&t, taxiChoice(arrival), arrival);
        if (out) *out = t;
        return ok;
    }
    static void crossingAt(int guideIndex, bool cleared) {
        pilot::runwayCrossing c;
        c.name = "13";
        c.guideIndex = guideIndex;
        c.crossingCleared = cleared;
        pilotObj.runwayCrossings.push_back(c);
    }
    int logCount(const std::string& part) const { return afLog_.count(part); }

    testsupport::AutoFlyLogFile afLog_;
};

}  // namespace

// Standing on the first point passes it; a guide with another first point re-bases the rail
// at 0 with one "TAXI_REBUILD"; the same guide again (or a first identity) writes none.
TEST_F(AutoFlyTaxiRailStep, ANewGuideRebasesTheRail) {
    ASSERT_TRUE(step(0.0, 0.0));
    EXPECT_EQ(AutoFlyProvider_TaxiRailIndex(), 1);
    EXPECT_EQ(logCount("TAXI_REBUILD"), 0) << "the first guide is no rebuild";
    EXPECT_EQ(logCount("TAXI_ADVANCE"), 1);

    ASSERT_TRUE(step(1.0, 0.0));  // the same guide: the index stays where it got to
    EXPECT_EQ(AutoFlyProvider_TaxiRailIndex(), 1);
    EXPECT_EQ(logCount("TAXI_REBUILD"), 0);

    guide(20, 300.0);  // the same count, another first point
    ASSERT_TRUE(step(100.0, 100.0));
    EXPECT_EQ(AutoFlyProvider_TaxiRailIndex(), 0);
    EXPECT_EQ(logCount("TAXI_REBUILD"), 1);
    EXPECT_EQ(logCount("shared rail size 20\u219220, idx reset 1\u21920"), 1);

    guide(12, 300.0);  // the same first point, fewer points
    ASSERT_TRUE(step(100.0, 100.0));
    EXPECT_EQ(logCount("TAXI_REBUILD"), 2) << "another count re-bases as well";
    EXPECT_EQ(AutoFlyProvider_TaxiRailIndex(), 0);
}

// A guide rebuilt with the same count from the same first point (another route out of the
// same place) keeps the rail index, but the rail is the new guide's: the target and the rail
// points handed on follow the new route, not the old one.
TEST_F(AutoFlyTaxiRailStep, AGuideRebuiltFromTheSamePointIsFollowed) {
    AutoFlyTarget t;
    ASSERT_TRUE(step(0.0, 0.0, false, &t));
    ASSERT_EQ(AutoFlyProvider_TaxiRailIndex(), 1);
    EXPECT_GT(t.targetLon, kLon0 + 10.0 / 111120.0 / kCos) << "the first guide heads east";

    taxiGuide.clear();  // 20 points heading north from the same first point
    for (int i = 0; i < 20; ++i) taxiGuide.push_back(at(0.0, 20.0 * i));
    ASSERT_TRUE(step(0.0, 1.0, false, &t));
    EXPECT_EQ(logCount("TAXI_REBUILD"), 0) << "the same identity: no re-base";
    ASSERT_EQ(t.railPointCount, 20);
    ASSERT_NE(t.railPoints, nullptr);
    EXPECT_DOUBLE_EQ(t.railPoints[2], taxiGuide[1].lat);
    EXPECT_DOUBLE_EQ(t.railPoints[3], taxiGuide[1].lon);
    EXPECT_DOUBLE_EQ(t.railPoints[38], taxiGuide[19].lat);
    EXPECT_GT(t.targetLat, kLat0 + 10.0 / 111120.0) << "steers north along the new guide";
    EXPECT_NEAR(t.targetLon, kLon0, 3.0 / 111120.0 / kCos) << "not east along the old one";
}

// Ground lays the way in with its instruction, and the aircraft may roll along it before the
// pilot reads it back. The readback changes no route, so it keeps the rail where it got to:
// sent back to the first point, the rail would refuse the aircraft's real place as a suspect
// jump and steer it round to where it had been (seen at Balmaceda).
TEST_F(AutoFlyTaxiRailStep, TheReadbackOfTheWayInKeepsTheRailWhereTheAircraftIs) {
    pilotObj.arrivalAirport.groundFrequency = 121900.0;
    pilotObj.targetRunwayVacated = 1;
    for (double east = 0.0; east <= 130.0; east += 5.0) ASSERT_TRUE(step(east, 0.0, true));
    const int reached = AutoFlyProvider_TaxiRailIndex();
    ASSERT_GE(reached, 6);

    Ground_InitialCallReadback(&pilotObj);
    pipeline.clear();
    EXPECT_EQ(AutoFlyProvider_TaxiRailIndex(), reached);
    EXPECT_EQ(logCount("TAXI_RESET"), 0);

    ASSERT_TRUE(step(135.0, 0.0, true));
    EXPECT_GE(AutoFlyProvider_TaxiRailIndex(), reached);
    EXPECT_EQ(logCount("TAXI_RAIL_SYNC_REJECT"), 0);
}

// The rail index follows the aircraft forward when it is close to the guide: trusted within
// 2 m up to the next crossing it must stop at, otherwise only for small jumps (8, or 4 when
// taxiing in).
TEST_F(AutoFlyTaxiRailStep, SynchronisationTrustsOnlyCloseJumpsBeforeTheNextCrossing) {
    const struct {
        const char* what;
        double east, north;
        bool arrival;
        int crossing;  // guide index of a runway crossing, -1 none
        bool cleared;
        int index;  // the rail index after the step
        int synced, rejected;
    } rows[] = {
        {"1 m off, 5 points ahead", 110.0, 1.0, false, -1, false, 6, 1, 0},
        {"5 m off, 12 points ahead", 250.0, 5.0, false, -1, false, 1, 0, 1},
        {"5 m off, 5 points ahead (untrusted, small)", 110.0, 5.0, false, -1, false, 6, 1, 0},
        {"1 m off past an uncleared crossing, taxiing in", 110.0, 1.0, true, 4, false, 1, 0, 1},
        {"1 m off past a cleared crossing, taxiing in", 110.0, 1.0, true, 4, true, 6, 1, 0},
        {"9 m off: no synchronisation", 110.0, 9.0, false, -1, false, 1, 0, 0},
    };
    for (const auto& row : rows) {
        AutoFlyRail_ResetTaxiState(false);
        pilotObj.runwayCrossings.clear();
        if (row.crossing >= 0) crossingAt(row.crossing, row.cleared);
        ASSERT_TRUE(step(0.0, 0.0, row.arrival)) << row.what;  // on the first point: index 1
        ASSERT_EQ(AutoFlyProvider_TaxiRailIndex(), 1) << row.what;
        const int synced = logCount("TAXI_RAIL_SYNC]"), rejected = logCount("TAXI_RAIL_SYNC_REJECT]");
        ASSERT_TRUE(step(row.east, row.north, row.arrival)) << row.what;
        EXPECT_EQ(AutoFlyProvider_TaxiRailIndex(), row.index) << row.what;
        EXPECT_EQ(logCount("TAXI_RAIL_SYNC]") - synced, row.synced) << row.what;
        EXPECT_EQ(logCount("TAXI_RAIL_SYNC_REJECT]") - rejected, row.rejected) << row.what;
    }
    EXPECT_EQ(logCount("trusted=1"), 2);
}

// Off the runway by the exit's straight line, the aircraft is handed the runway-exit guide
// 5 m beside its curve, seven points along from the first one on the runway behind it (seen
// at Westover). The target builder passes those first points one a step; none of them was
// ever followed, so the index moving up to the aircraft is no suspect jump: no reject line,
// and the index gets to where the aircraft is. Once there, a jump is judged as before.
TEST_F(AutoFlyTaxiRailStep, PointsPassedOnJoiningPartWayAreNoSuspectJump) {
    taxiGuide.clear();  // points 4 m apart heading east, as a guide's curve is
    for (int i = 0; i < 40; ++i) taxiGuide.push_back(at(4.0 * i, 0.0));
    pilotObj.speed = 6.0f;  // rolling: the builder passes a point close behind
    double east = 26.0;
    for (int k = 0; k < 12; ++k, east += 1.0) ASSERT_TRUE(step(east, 5.0, true));
    EXPECT_EQ(logCount("TAXI_RAIL_SYNC_REJECT"), 0);
    EXPECT_GE(AutoFlyProvider_TaxiRailIndex(), 8);

    ASSERT_TRUE(step(east + 40.0, 5.0, true));  // ten points on, still 5 m off: suspect
    EXPECT_EQ(logCount("TAXI_RAIL_SYNC_REJECT"), 1);
}

// A parking beside the middle of its route: the aircraft meets the guide part-way with the
// rail index still at 0. Close to the guide the index follows it there, and the target lies
// ahead along the guide, not back towards its first point (which the integrator, following
// the rail forward from the aircraft, never reaches: the aircraft crawled round in circles).
TEST_F(AutoFlyTaxiRailStep, AnAircraftJoiningTheGuidePartWayIsSynchronisedFromIndexZero) {
    AutoFlyTarget t;
    ASSERT_TRUE(step(110.0, 1.0, false, &t));
    EXPECT_EQ(AutoFlyProvider_TaxiRailIndex(), 6);
    EXPECT_EQ(logCount("TAXI_RAIL_SYNC] [agent=USER] idx 0\u21926/19 jump=6"), 1);
    EXPECT_GT(t.targetLon, at(110.0, 0.0).lon) << "the target lies ahead, east along the guide";
}

// Standing off the guide (a stand 260 m short of where the guide begins, or beside its
// middle), the aircraft first drives to the guide's nearest point without the rail: handed
// the rail from afar, the integrator followed it from one point while the target pulled
// toward another, and the aircraft slid sideways. Within the capture radius the rail is
// handed on.
TEST_F(AutoFlyTaxiRailStep, FromOffTheGuideTheAircraftDrivesToItsNearestPointFirst) {
    const struct {
        const char* what;
        double east, north;  // where the aircraft stands
        double joinEast;     // the guide's nearest point
        double closeEast, closeNorth;
    } rows[] = {
        {"the guide begins 260 m ahead", -260.0, 0.0, 0.0, -4.0, 0.0},
        {"beside the guide's middle, 30 m off", 110.0, 30.0, 110.0, 110.0, 1.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        AutoFlyRail_ResetTaxiState(false);
        AutoFlyTarget t;
        ASSERT_TRUE(step(row.east, row.north, false, &t));
        EXPECT_EQ(t.railPointCount, 0) << "no rail from afar";
        EXPECT_EQ(t.railPoints, nullptr);
        EXPECT_NEAR(t.targetLat, at(row.joinEast, 0.0).lat, 1e-7);
        EXPECT_NEAR(t.targetLon, at(row.joinEast, 0.0).lon, 1e-7);
        EXPECT_EQ(AutoFlyProvider_TaxiRailIndex(), 0);

        ASSERT_TRUE(step(row.closeEast, row.closeNorth, false, &t));
        EXPECT_EQ(t.railPointCount, 20) << "on the guide: the rail";
        EXPECT_GT(t.targetLon, at(row.closeEast, 0.0).lon) << "ahead, east along the guide";
    }
    EXPECT_EQ(logCount("TAXI_RAIL_SYNC_REJECT"), 0);
}

// Joining the guide from index 0 passes no point the aircraft has followed: a long way in
// (more than 8 points out, 4 in) is no rejected jump. Still a few metres off, the aircraft is
// left to close in without a line; once within 2 m the join is trusted and taken.
TEST_F(AutoFlyTaxiRailStep, AFarJoinFromIndexZeroWaitsWithoutRejectUntilTrusted) {
    const struct {
        const char* what;
        double east, offM;
        bool arrival;
        int index;  // the projection's next index
    } rows[] = {
        {"taxiing out, 12 points in, 5 m off", 230.0, 5.0, false, 12},
        {"taxiing out, 12 points in, 2.5 m off", 230.0, 2.5, false, 12},
        {"taxiing in, 6 points in, 3 m off", 110.0, 3.0, true, 6},
    };
    for (const auto& row : rows) {
        AutoFlyRail_ResetTaxiState(false);
        const int synced = logCount("TAXI_RAIL_SYNC]");
        ASSERT_TRUE(step(row.east, row.offM, row.arrival)) << row.what;
        ASSERT_TRUE(step(row.east + 1.0, row.offM * 0.8, row.arrival)) << row.what;
        EXPECT_EQ(AutoFlyProvider_TaxiRailIndex(), 0) << row.what;
        EXPECT_EQ(logCount("TAXI_RAIL_SYNC]"), synced) << row.what;

        ASSERT_TRUE(step(row.east + 2.0, 1.0, row.arrival)) << row.what;
        EXPECT_EQ(AutoFlyProvider_TaxiRailIndex(), row.index) << row.what;
        EXPECT_EQ(logCount("TAXI_RAIL_SYNC]"), synced + 1) << row.what;
    }
    EXPECT_EQ(logCount("trusted=1"), 3);
    EXPECT_EQ(logCount("TAXI_RAIL_SYNC_REJECT"), 0);
}

// At the end of the inbound rail the parking is reached: the guide is cleared, the target
// holds where the aircraft stands and the lines come once. Outbound, the end is no parking.
TEST_F(AutoFlyTaxiRailStep, TheEndOfTheInboundRailIsTheParking) {
    guide(2, 0.0);
    AutoFlyTarget t;
    ASSERT_TRUE(step(0.0, 0.0, false, &t));
    EXPECT_FALSE(AutoFlyProvider_TaxiParkingReached());
    EXPECT_EQ(taxiGuide.size(), 2u);
    EXPECT_NEAR(t.targetLat, at(20.0, 0.0).lat, 1e-7) << "outbound: steer to the last point";

    AutoFlyRail_ResetTaxiState(false);
    pilotObj.finalParkingName = "A 12";
    ASSERT_TRUE(step(0.0, 0.0, true, &t));
    EXPECT_EQ(AutoFlyProvider_TaxiRailIndex(), 1);
    EXPECT_FALSE(AutoFlyProvider_TaxiParkingReached()) << "the last point is still 20 m ahead";
    EXPECT_NEAR(t.targetLat, at(20.0, 0.0).lat, 1e-7);
    ASSERT_TRUE(step(17.0, 0.0, true, &t));
    EXPECT_TRUE(AutoFlyProvider_TaxiParkingReached());
    EXPECT_TRUE(taxiGuide.empty());
    EXPECT_EQ(AutoFlyProvider_TaxiRailIndex(), 0);
    EXPECT_NEAR(t.targetLat, at(17.0, 0.0).lat, 1e-9) << "holds where it stands";
    EXPECT_NEAR(t.targetLon, at(17.0, 0.0).lon, 1e-9);
    EXPECT_EQ(t.railPointCount, 0);
    EXPECT_EQ(logCount("PARKING_REACHED] [agent=USER] hold at parking=A 12 dist=3.0m"), 1);
    EXPECT_EQ(logCount("TAXI_GUIDE_CLEAR"), 1);

    // No guide left: no rail target (the provider holds), nothing logged again.
    EXPECT_FALSE(step(17.0, 0.0, true));
    EXPECT_EQ(logCount("PARKING_REACHED"), 1);
}

}  // namespace file_AutoFlyTaxiRailStepTest
