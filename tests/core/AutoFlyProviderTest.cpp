// The automated flight's target provider on the ground: the pause mirror, the start on the
// departure runway, the ground lock before the take-off clearance, the approach to a hold
// point and the line-up speed guard, each through the provider's frame as the flight loop
// calls it, with the simulator's datarefs.
#include "AptDatFixtures.h"
#include "AutoFlyLogFile.h"
#include "FreshFlight.h"

#include "atc/ArrivalGround.h"
#include "atc/LandingRunwayWatch.h"
#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyProvider.h"
#include "autofly/AutoFlyProviderOperational.h"
#include "autofly/AutoFlyTaxiRail.h"
#include "autofly/AutoFlyTaxiRailStep.h"
#include "base/DataRefs.h"
#include "base/Pilot.h"
#include "base/TickState.h"
#include "radio/ATCPipeline.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiRoute.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace file_AutoFlyProviderTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kPi = 3.14159265358979323846;
// A runway threshold and its heading; the aircraft is placed relative to it.
constexpr double kThrLat = 48.1600, kThrLon = 17.2200;
constexpr float kRwyHeading = 310.0f;
constexpr double kMetresPerDeg = 1852.0 * 60.0;

class AutoFlyProviderTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        xpsim::setTerrainFlat(130.0);
        DataRefs_FindAttitude();
        DataRefs_FindRemaining(12000);
        AutoFlyProvider_ResetForTest();
        AutoFly_SetSpeed(1.0f);
        developerDEBUG = true;  // the provider's lines are developer telemetry
        afLog_.open("afprov");
    }
    void TearDown() override {
        AutoFly_SetSpeed(1.0f);
        afLog_.close();
        AutoFlyProvider_ResetForTest();
        FreshFlightTest::TearDown();
    }

    // A point `alongM` down the runway and `rightM` to its right.
    static void onRunway(double alongM, double rightM, double* lat, double* lon) {
        const double h = kRwyHeading * kPi / 180.0;
        const double north = alongM * std::cos(h) - rightM * std::sin(h);
        const double east = alongM * std::sin(h) + rightM * std::cos(h);
        *lat = kThrLat + north / kMetresPerDeg;
        *lon = kThrLon + east / (kMetresPerDeg * std::cos(kThrLat * kPi / 180.0));
    }

    // The aircraft on the ground at (lat, lon), in the simulator and in the flight object.
    static void place(double lat, double lon, float heading, float speedMs, bool onGround = true) {
        xpsim::placeAircraft(lat, lon, heading, 130.0, onGround);
        xpsim::runFrames(1);
        pilotObj.lat = lat;
        pilotObj.lon = lon;
        pilotObj.heading = heading;
        pilotObj.speed = speedMs;
        pilotObj.onGround = onGround ? 1 : 0;
        pilotObj.alt = 130.0f * 3.28084f;
    }

    // A departure at the gate of this runway with a filed plan.
    static void filedDeparture() {
        pilot& p = pilotObj;
        std::strcpy(p.RunwayDeparture.name, "31");
        p.RunwayDeparture.lat = static_cast<float>(kThrLat);
        p.RunwayDeparture.lon = static_cast<float>(kThrLon);
        p.RunwayDeparture.heading = kRwyHeading;
        p.RunwayDeparture.heightft = 427.0f;
        p.RunwayDeparture.thresholdMeters = 2900.0f;
        p.isFPFiled = 1;
        p.AddToFlightPlan(48.5f, 16.5f, "NIT", 2, 0, 0, 0, 0, 0, 0);
        p.aircraftMassKg = 60000.0f;
    }

    // Landed on runway 31 of this field and off it, the tower's or ground's way in read back.
    static void landedAndClearedIn() {
        pilot& p = pilotObj;
        std::strcpy(p.RunwayArrival.name, "31");
        p.RunwayArrival.lat = static_cast<float>(kThrLat);
        p.RunwayArrival.lon = static_cast<float>(kThrLon);
        p.RunwayArrival.heading = kRwyHeading;
        p.RunwayArrival.heightft = 427.0f;
        p.flightPhase = FlightPhase::Arrival;
        p.landedNotified = true;
        p.clearedToLand = 1;
        p.targetRunwayVacated = 1;
        p.serviceTerminated = true;
        p.isTaxiingApproved = 1;
    }

    static AutoFlyTarget frame() {
        AutoFlyTarget t;
        AutoFlyProvider_Update(&t, nullptr);
        return t;
    }

    int logCount(const std::string& part) const { return afLog_.count(part); }
    std::string log() const { return afLog_.text(); }

    testsupport::AutoFlyLogFile afLog_;
};

}  // namespace

// On the departure runway, aligned either way or standing still, with a filed plan and no
// taxi guide, the engagement skips the taxi: the five flags are set and the line is written
// once. Off the runway, across it while moving, or with a guide, nothing changes.
TEST_F(AutoFlyProviderTest, EngagedOnTheDepartureRunwayTheTaxiIsSkippedOnce) {
    struct Case {
        const char* name;
        double alongM, rightM;
        float heading, speedMs;
        bool guide;
        bool starts;
    };
    const Case cases[] = {
        {"on the centreline, aligned", 300.0, 0.0, kRwyHeading, 0.0f, false, true},
        {"facing the reciprocal, 60 m off", 1500.0, 60.0, 130.0f, 5.0f, false, true},
        {"across the runway, standing still", 800.0, -20.0, 40.0f, 0.5f, false, true},
        {"across the runway, rolling", 800.0, -20.0, 40.0f, 6.0f, false, false},
        {"beside the runway, 100 m off", 800.0, 100.0, kRwyHeading, 0.0f, false, false},
        {"short of the threshold by 0.3 nm", -560.0, 0.0, kRwyHeading, 0.0f, false, false},
        {"with a taxi guide", 300.0, 0.0, kRwyHeading, 0.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetFlight();
        AutoFlyProvider_ResetForTest();
        filedDeparture();
        double lat, lon;
        onRunway(c.alongM, c.rightM, &lat, &lon);
        place(lat, lon, c.heading, c.speedMs);
        if (c.guide) {
            pilot::linePoint a;
            a.lat = lat;
            a.lon = lon;
            taxiGuide.push_back(a);
            taxiGuide.push_back(a);
        }
        const int before = logCount("RUNWAY_START_HOLD");
        frame();
        frame();
        const pilot& p = pilotObj;
        EXPECT_EQ(p.startedOnRunway, c.starts);
        for (int flag : {p.isPBApproved, p.isEngStartApproved, p.isTaxiingApproved, p.isOnHoldingPoint})
            EXPECT_EQ(flag, c.starts ? 1 : 0);
        EXPECT_EQ(logCount("RUNWAY_START_HOLD") - before, c.starts ? 1 : 0);
    }
    EXPECT_NE(log().find("AutoFly engaged from runway 31: taxi skipped, waiting for tower takeoff clearance"),
              std::string::npos);
}

// Paused, the provider mirrors the present position and altitude and changes no flag of the
// flight, even where an unpaused frame would start on the runway and force the ground.
TEST_F(AutoFlyProviderTest, WhilePausedTheTargetIsThePresentPoseAndNoFlagChanges) {
    filedDeparture();
    double lat, lon;
    onRunway(300.0, 0.0, &lat, &lon);
    place(lat, lon, kRwyHeading, 0.0f);
    pilotObj.onGround = 0;  // the simulator's ground flag would force it under the lock
    xpsim::commandOnce("sim/operation/pause_toggle");
    xpsim::runFrames(1);
    const AutoFlyTarget t = frame();
    EXPECT_DOUBLE_EQ(t.targetLat, t.presentLat);
    EXPECT_DOUBLE_EQ(t.targetLon, t.presentLon);
    EXPECT_NEAR(t.presentLat, lat, 1e-7);
    EXPECT_FLOAT_EQ(t.targetAltFt, t.presentAltFt);
    EXPECT_NEAR(t.presentAltFt, 130.0 * 3.28084, 20.0);
    EXPECT_EQ(t.targetHeading, kRwyHeading);
    EXPECT_FALSE(pilotObj.startedOnRunway);
    EXPECT_EQ(pilotObj.isTaxiingApproved, 0);
    EXPECT_EQ(pilotObj.onGround, 0);
    EXPECT_EQ(pilotObj.category, 0) << "the category is not even derived";
    EXPECT_EQ(logCount("RUNWAY_START_HOLD") + logCount("PRECLEARANCE_GROUND_LOCK"), 0);
    xpsim::commandOnce("sim/operation/pause_toggle");
    xpsim::runFrames(1);
    frame();
    EXPECT_TRUE(pilotObj.startedOnRunway) << "the same frame unpaused starts on the runway";
}

// Touching the ground in the departure before the take-off clearance forces the flight's
// ground flag and logs once per episode; the clearance or a line-up-and-wait lifts the lock.
TEST_F(AutoFlyProviderTest, BeforeTheTakeoffClearanceTheSimulatorsGroundFlagLocksTheFlightOnTheGround) {
    struct Case {
        const char* name;
        int cleared;
        bool lineUpWait;
        bool forced;
    };
    const Case cases[] = {
        {"no clearance", 0, false, true},
        {"cleared for take-off", 1, false, false},
        {"line up and wait", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetFlight();
        AutoFlyProvider_ResetForTest();
        filedDeparture();
        double lat, lon;
        onRunway(-2000.0, 400.0, &lat, &lon);  // on the apron, off the runway
        place(lat, lon, 0.0f, 0.0f);
        pilotObj.onGround = 0;
        pilotObj.clearedToTakeOff = c.cleared;
        pilotObj.lineUpAndWaitActive = c.lineUpWait;
        const int before = logCount("PRECLEARANCE_GROUND_LOCK");
        for (int i = 0; i < 3; ++i) {
            const AutoFlyTarget t = frame();
            EXPECT_EQ(t.onGround, c.forced);
        }
        EXPECT_EQ(pilotObj.onGround, c.forced ? 1 : 0);
        EXPECT_EQ(logCount("PRECLEARANCE_GROUND_LOCK") - before, c.forced ? 1 : 0);
    }
}

// Toward an uncleared crossing's hold point the speed steps down with the distance (and is
// divided by the speed multiplier); within 0.0012 nm the aircraft holds where it stands.
TEST_F(AutoFlyProviderTest, TowardAHoldPointTheSpeedStepsDownAndTheAircraftHoldsAtIt) {
    struct Case {
        double distanceM;
        float multiplier;
        float speedKt;
        bool holds;
    };
    const Case cases[] = {
        {120.0, 1.0f, 12.0f, false}, {50.0, 1.0f, 9.0f, false}, {30.0, 1.0f, 6.0f, false},
        {20.0, 1.0f, 4.0f, false},   {10.0, 1.0f, 2.5f, false}, {4.0, 1.0f, 1.2f, false},
        {2.0, 1.0f, 1.2f, true},     {50.0, 2.0f, 4.5f, false}, {50.0, 0.05f, 9.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distanceM << " m at x" << c.multiplier);
        testsupport::resetFlight();
        AutoFlyProvider_ResetForTest();
        filedDeparture();
        AutoFly_SetSpeed(c.multiplier);
        if (c.multiplier < 0.1f) {
            // The multiplier refuses nothing above 0; a tiny one stays, and is not divided by.
            ASSERT_LT(AutoFly_GetSpeed(), 0.1f);
        }
        double lat, lon;
        onRunway(-2000.0, 400.0, &lat, &lon);
        place(lat, lon, 0.0f, 3.0f);
        pilot& p = pilotObj;
        p.isIFRCleared = p.isTaxiingApproved = p.isPBApproved = p.isEngStartApproved = 1;
        pilot::runwayCrossing x;
        x.name = "04";
        x.holdShortReached = true;
        x.holdShortLat = lat + c.distanceM / kMetresPerDeg;
        x.holdShortLon = lon;
        p.runwayCrossings.push_back(x);
        p.currentCrossingIndex = 0;
        const AutoFlyTarget t = frame();
        EXPECT_NEAR(t.targetSpeedKt, c.speedKt, 1e-3);
        if (c.holds) {
            EXPECT_DOUBLE_EQ(t.targetLat, t.presentLat);
            EXPECT_DOUBLE_EQ(t.targetLon, t.presentLon);
        } else {
            EXPECT_NEAR(t.targetLat, x.holdShortLat, 1e-9);
            EXPECT_NEAR(t.targetLon, x.holdShortLon, 1e-9);
        }
        EXPECT_TRUE(t.onGround);
        EXPECT_EQ(t.railPointCount, 0);
    }
}

// A cleared crossing no longer holds the aircraft; an index past the crossings counts as none.
TEST_F(AutoFlyProviderTest, AClearedCrossingOrAnIndexPastTheListHoldsNothing) {
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant == 0 ? "cleared" : "index past the list");
        testsupport::resetFlight();
        AutoFlyProvider_ResetForTest();
        filedDeparture();
        double lat, lon;
        onRunway(-2000.0, 400.0, &lat, &lon);
        place(lat, lon, 0.0f, 3.0f);
        pilot& p = pilotObj;
        p.isIFRCleared = p.isTaxiingApproved = 1;
        pilot::runwayCrossing x;
        x.holdShortReached = true;
        x.crossingCleared = variant == 0;
        x.holdShortLat = lat + 50.0 / kMetresPerDeg;
        x.holdShortLon = lon;
        p.runwayCrossings.push_back(x);
        p.currentCrossingIndex = variant == 0 ? 0 : 1;
        const AutoFlyTarget t = frame();
        EXPECT_NE(t.targetSpeedKt, 9.0f) << "no hold-point cap";
        EXPECT_NE(t.targetLat, x.holdShortLat);
    }
}

// Following the lights toward the bar of a crossing not yet reached, the taxi slows down with
// the distance to the bar as toward any hold point from 120 m out (farther out it keeps its
// own speed), and holds at it, whatever the radio: the
// hold-short monitor marks the bar only a few metres before it, and an aircraft left to it came
// to the bar at taxi speed. A crossing cleared meanwhile, an entry onto the take-off runway
// (a holding point, with its own way of stopping) and a bar already passed slow nothing.
TEST_F(AutoFlyProviderTest, FollowingTheLightsToAnUnclearedBarTheTaxiSlowsDownWhateverTheRadio) {
    struct Case {
        const char* name;
        int barAheadM;  // along the lights; below 0 behind the aircraft
        int radioBusy;
        bool cleared, takeoffEntry;
        float speedKt;  // the cap; 0 for none
        bool holds;
    };
    const Case cases[] = {
        {"150 m short, radio free", 150, 0, false, false, 0.0f, false},
        {"50 m short, radio free", 50, 0, false, false, 9.0f, false},
        {"50 m short, radio busy", 50, 1, false, false, 9.0f, false},
        {"10 m short, radio free", 10, 0, false, false, 2.5f, false},
        {"at the bar, radio free", 2, 0, false, false, 0.0f, true},
        {"cleared while still short", 50, 0, true, false, 0.0f, false},
        {"an entry onto the take-off runway", 50, 0, false, true, 0.0f, false},
        {"30 m past the bar", -30, 0, false, false, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetFlight();
        AutoFlyProvider_ResetForTest();
        AutoFlyRail_ResetTaxiState(false);
        filedDeparture();
        double lat, lon;
        onRunway(-2000.0, 400.0, &lat, &lon);
        place(lat, lon, 0.0f, 5.0f);
        pilot& p = pilotObj;
        p.isIFRCleared = p.isTaxiingApproved = p.isPBApproved = p.isEngStartApproved = 1;
        p.isRadioBusy = c.radioBusy;
        // The lights run north through the aircraft, a point a metre, 100 m behind it to 200 m ahead.
        taxiGuide.clear();
        for (int m = -100; m <= 200; ++m) {
            pilot::linePoint g;
            g.lat = lat + m / kMetresPerDeg;
            g.lon = lon;
            taxiGuide.push_back(g);
        }
        pilot::runwayCrossing x;
        x.name = "04";
        x.approachConf = true;
        x.crossingCleared = c.cleared;
        x.isTakeoffRunwayEntry = c.takeoffEntry;
        x.guideIndex = 100 + c.barAheadM;
        x.holdShortLat = taxiGuide[static_cast<size_t>(x.guideIndex)].lat;
        x.holdShortLon = lon;
        p.runwayCrossings.push_back(x);
        p.currentCrossingIndex = 0;
        const AutoFlyTarget t = frame();
        if (c.holds) {
            EXPECT_DOUBLE_EQ(t.targetLat, t.presentLat);
            EXPECT_DOUBLE_EQ(t.targetLon, t.presentLon);
        } else {
            EXPECT_NEAR(t.targetSpeedKt, c.speedKt, 1e-3);
        }
        taxiGuide.clear();
    }
}

// Lining up, the speed is held to 15 kt until the aircraft rolls 120 m past where the guard
// was armed; the release logs the change to the rolling phase. Leaving the ground forgets it.
TEST_F(AutoFlyProviderTest, TheLineupSpeedGuardHoldsFifteenKnotsUntilTheRollIsUnderWay) {
    filedDeparture();
    pilot& p = pilotObj;
    p.isIFRCleared = p.isTaxiingApproved = p.isPBApproved = p.isEngStartApproved = p.isOnHoldingPoint = 1;
    p.clearedToTakeOff = 1;
    double lat, lon;
    onRunway(300.0, 0.0, &lat, &lon);
    place(lat, lon, kRwyHeading, 2.0f);
    AutoFlyTarget t = frame();
    EXPECT_TRUE(t.onGround);
    EXPECT_LE(t.targetSpeedKt, 15.0f);
    EXPECT_GT(t.targetSpeedKt, 0.0f);
    EXPECT_EQ(logCount("EVENT=LINEUP_SPEED_GUARD] [agent=USER] armed"), 1) << log();
    EXPECT_EQ(logCount("TAKEOFF_TRACE"), 1);

    onRunway(380.0, 0.0, &lat, &lon);  // 80 m on: still guarded
    place(lat, lon, kRwyHeading, 20.0f);
    t = frame();
    EXPECT_LE(t.targetSpeedKt, 15.0f);

    onRunway(450.0, 0.0, &lat, &lon);  // 150 m on: released
    place(lat, lon, kRwyHeading, 30.0f);
    t = frame();
    EXPECT_TRUE(t.targetSpeedKt <= 0.0f || t.targetSpeedKt > 15.0f) << t.targetSpeedKt;
    EXPECT_EQ(logCount("EVENT=LINEUP_SPEED_GUARD] [agent=USER] released"), 1) << log();
    EXPECT_EQ(logCount("EVENT=LINEUP_PHASE] [agent=USER] A(line-up)→B(rolling)"), 1) << log();
    t = frame();
    EXPECT_EQ(logCount("LINEUP_SPEED_GUARD"), 2) << "armed and released once";

    // A fresh line-up after the guard was forgotten arms it again.
    AutoFlyProvider_ResetLineupSpeedGuard();
    frame();
    EXPECT_EQ(logCount("EVENT=LINEUP_SPEED_GUARD] [agent=USER] armed"), 2);
}

// The category follows the aircraft's mass; a mass at or below zero gives MEDIUM.
// Back on the runway before the landing is captured, an aircraft standing on its gear is on
// the ground: its altitude is its reference point's, which rests 3 m (10 ft) above the
// runway, more than the 8 ft the gear may be above it; the gear 2 m up is in the air.
TEST_F(AutoFlyProviderTest, OnTheRunwayTheGearsHeightDecidesTheGround) {
    struct Case {
        const char* name;
        double aboveRestM;  // the reference point above its resting height
        bool onGround;
    };
    const Case cases[] = {
        {"standing on the gear", 0.0, true},
        {"the struts extending", 0.4, true},
        {"the gear 2 m up", 2.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetFlight();
        AutoFlyProvider_ResetForTest();
        filedDeparture();
        pilot& p = pilotObj;
        p.RunwayArrival = p.RunwayDeparture;
        p.flightPhase = FlightPhase::Landing;
        double lat, lon;
        onRunway(800.0, 0.0, &lat, &lon);
        place(lat, lon, kRwyHeading, 30.0f);
        ASSERT_TRUE(xpsim::setDatarefValues("sim/operation/override/override_planepath", {1.0}, nullptr));
        const double restM = 130.0 + DataRefs_ReadGearRestHeight();
        ASSERT_TRUE(xpsim::setDatarefValues("sim/flightmodel/position/elevation", {restM + c.aboveRestM}, nullptr));
        xpsim::runFrames(1);
        p.agl = DataRefs_ReadGearHeightAboveGround();  // as the main tick reads it
        p.alt = static_cast<float>((restM + c.aboveRestM) * 3.28084);
        std::vector<double> contact;
        xpsim::getDatarefValues("sim/flightmodel/failures/onground_any", &contact, nullptr);
        p.onGround = !contact.empty() && contact[0] == 1.0 ? 1 : 0;
        const AutoFlyTarget t = frame();
        EXPECT_EQ(t.onGround, c.onGround);
        EXPECT_EQ(p.onGround, c.onGround ? 1 : 0);
    }
}

TEST_F(AutoFlyProviderTest, TheCategoryFollowsTheMassAndNoMassIsMedium) {
    struct Case {
        float massKg;
        int category;
    };
    const Case cases[] = {{3000.0f, 0}, {20000.0f, 1}, {60000.0f, 2}, {200000.0f, 3}, {0.0f, -1}, {-5.0f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.massKg);
        testsupport::resetFlight();
        filedDeparture();
        pilotObj.aircraftMassKg = c.massKg;
        xpsim::setDatarefValues("sim/flightmodel/weight/m_total", {0.0}, nullptr);
        place(kThrLat - 0.02, kThrLon, 0.0f, 0.0f);
        frame();
        EXPECT_EQ(pilotObj.category, c.category < 0 ? 1 : c.category);
    }
}

// At the take-off runway entry the holding point is reached once the aircraft stands at the
// hold point of an entry that needs no clearance: the flags are set, the line is written, and
// from the ground frequency (radio quiet, IFR clearance in hand) the aircraft is handed to
// tower. An entry away from the threshold waits there for its clearance. The hold-short
// monitor marks the holding point some metres before AutoFly stops at it (Tenerife North's
// 30, its hold 0.105 nm from the threshold, where the holding point's own check never hands
// over): standing there AutoFly is handed over all the same, unless a hand-over is under way.
TEST_F(AutoFlyProviderTest, AtTheTakeoffRunwayEntryTheHoldingPointIsReachedAndTowerTakesOver) {
    constexpr double kGround = 121.9, kTower = 118.3;
    struct Case {
        const char* name;
        double holdAheadM;    // hold point ahead of the aircraft
        double entryAlongNm;  // where the entry meets the runway, from the threshold
        double tuned;
        int radioBusy;
        int markedBefore;        // the hold-short monitor has marked the holding point
        double handoffUnderWay;  // a tower hand-over already read back, not yet tuned
        bool reached, handedOver;
    };
    const Case cases[] = {
        {"at the threshold's hold point", 1.0, 0.0, kGround, 0, 0, 0.0, true, true},
        {"already on tower", 1.0, 0.0, kTower, 0, 0, 0.0, true, false},
        {"radio busy", 1.0, 0.0, kGround, 1, 0, 0.0, true, false},
        {"still 40 m short", 40.0, 0.0, kGround, 0, 0, 0.0, false, false},
        {"entry half a mile down the runway", 1.0, 0.5, kGround, 0, 0, 0.0, false, false},
        {"marked by the hold-short monitor first", 1.0, 0.0, kGround, 0, 1, 0.0, true, true},
        {"marked first, a hand-over under way", 1.0, 0.0, kGround, 0, 1, kTower, true, false},
        {"marked first, still 4 m short", 4.0, 0.0, kGround, 0, 1, 0.0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetFlight();
        AutoFlyProvider_ResetForTest();
        filedDeparture();
        pilot& p = pilotObj;
        p.departureAirport.groundFrequency = kGround;
        p.departureAirport.towerFrequency = kTower;
        p.actualFrequency = c.tuned;
        p.isRadioBusy = c.radioBusy;
        p.isIFRCleared = p.isTaxiingApproved = 1;
        p.isOnHoldingPoint = c.markedBefore;
        pipeline.clear();  // no call left over from the case before
        p.frequenzaObiettivoHandoffOnly = c.handoffUnderWay;
        double lat, lon;
        onRunway(-60.0, -80.0, &lat, &lon);
        place(lat, lon, 40.0f, 0.5f);
        pilot::runwayCrossing x;
        x.name = "31";
        x.isTakeoffRunwayEntry = true;
        x.holdShortReached = true;
        x.holdShortLat = lat + c.holdAheadM / kMetresPerDeg;
        x.holdShortLon = lon;
        onRunway(c.entryAlongNm * 1852.0, 0.0, &x.isectLat, &x.isectLon);
        x.centerLat = static_cast<float>(kThrLat);
        x.centerLon = static_cast<float>(kThrLon);
        x.runwayHeading = kRwyHeading;
        p.runwayCrossings.push_back(x);
        p.currentCrossingIndex = 0;
        const std::string line = "EVENT=HOLDING_POINT_REACHED] [agent=USER] from takeoff-runway hold rwy=31 ci=0";
        const int before = logCount(line);
        frame();
        frame();
        EXPECT_EQ(p.isOnHoldingPoint, c.reached ? 1 : 0);
        EXPECT_EQ(logCount(line) - before, c.reached && !c.markedBefore ? 1 : 0);
        EXPECT_EQ(p.nextFrequencyName == "TOWER", c.handedOver) << p.nextFrequencyName;
    }
}

// The guidance overrides against the rule table: on the ground from the clearances and the
// phase, in the air only approach and airborne. Every fact but the forced hold is overridden.
TEST_F(AutoFlyProviderTest, TheGuidanceOverridesFollowTheGroundAndAirRules) {
    using P = AutoFlyOperationalPhase;
    struct Case {
        const char* name;
        FlightPhase fp;
        bool onGround;
        int taxi, holding, cto;
        bool lineUpWait, clearedToLand, landed, crossingOpen, arrivalTaxi, exitGuide, parkingReached;
        P phase;
        // parked rollout vacate taxiIn taxiOut landedOnGround lineUp takeoffRoll stayOnGround approach airborne
        const char* want;
    };
    const Case cases[] = {
        {"taxiing out", FlightPhase::Departure, true, 1, 0, 0, false, false, false, false, false, false, false,
         P::TAXI_OUT, "00001000100"},
        {"at the holding point, crossing shut", FlightPhase::Departure, true, 1, 1, 0, false, false, false, false,
         false, false, false, P::HOLDING_POINT, "00000000100"},
        {"at the holding point, crossing open", FlightPhase::Departure, true, 1, 1, 0, false, false, false, true, false,
         false, false, P::HOLDING_POINT, "00001000100"},
        {"line up and wait", FlightPhase::Departure, true, 1, 1, 0, true, false, false, false, false, false, false,
         P::LINEUP, "00000010000"},
        {"rolling", FlightPhase::Departure, true, 1, 1, 1, false, false, false, false, false, false, false,
         P::TAKEOFF_ROLL, "00000001000"},
        {"climbing", FlightPhase::Airborne, false, 1, 1, 1, false, false, false, false, false, false, false, P::CLIMB,
         "00000000001"},
        {"on final, cleared", FlightPhase::Landing, false, 0, 0, 0, false, true, false, false, false, false, false,
         P::APPROACH, "00000000011"},
        {"rolling out", FlightPhase::Landing, true, 0, 0, 0, false, true, false, false, false, false, false,
         P::APPROACH, "01000100000"},
        {"taxiing in, at the gate", FlightPhase::Arrival, true, 1, 0, 0, false, true, true, false, true, false, true,
         P::TAXI_IN, "10011100000"},
        {"exit guide without taxi clearance", FlightPhase::Landing, true, 0, 0, 0, false, true, true, false, true, true,
         false, P::LANDED, "00010100000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetFlight();
        pilot& p = pilotObj;
        p.flightPhase = c.fp;
        p.isTaxiingApproved = c.taxi;
        p.isOnHoldingPoint = c.holding;
        p.clearedToTakeOff = c.cto;
        p.lineUpAndWaitActive = c.lineUpWait;
        p.clearedToLand = c.clearedToLand ? 1 : 0;
        p.landedNotified = c.landed;
        AutoFlyProviderOverrideInputs in;
        in.onGround = c.onGround;
        in.arrivalTaxi = c.arrivalTaxi;
        in.exitGuide = c.exitGuide;
        in.parkingReached = c.parkingReached;
        in.crossingOpen = c.crossingOpen;
        in.phase = c.phase;
        const AutoFlyLifecycleGuidanceOverrides o = AutoFlyProvider_GuidanceOverrides(in);
        EXPECT_FALSE(o.forcedHold.set);
        std::string got;
        for (const AutoFlyLifecycleOverride& f : {o.parked, o.rollout, o.vacate, o.taxiIn, o.taxiOut, o.landedOnGround,
                                                  o.lineUp, o.takeoffRoll, o.stayOnGround, o.approach, o.airborne}) {
            EXPECT_TRUE(f.set);
            got += f.value ? '1' : '0';
        }
        EXPECT_EQ(got, c.want);
    }
}

// Whether the taxi out goes on from the holding point. The holding point can lie short of an
// entry onto the take-off runway that is asked for at its own bar (Anchorage: 77 m before
// 07R's, entered 0.57 nm from the threshold); AutoFly stopped there, and the entry, asked for
// only at the bar, never was.
TEST_F(AutoFlyProviderTest, FromTheHoldingPointTheTaxiGoesOnToAnEntryAskedForAtItsBar) {
    pilot& p = pilotObj;
    std::strcpy(p.RunwayDeparture.name, "07R");
    p.RunwayDeparture.lat = 61.1678f;
    p.RunwayDeparture.lon = -150.0344f;
    struct Case {
        const char* name;
        bool entry, farFromThreshold, holdShortReached, cleared, vacated, trafficHold;
        bool taxiOn;
    };
    const Case cases[] = {
        {"entry asked at its bar, bar ahead", true, true, false, false, false, false, true},
        {"entry asked at its bar, at the bar", true, true, true, false, false, false, false},
        {"entry asked at its bar, cleared", true, true, true, true, false, false, true},
        {"entry asked at its bar, held for landing traffic", true, true, false, false, false, true, false},
        {"entry at the threshold, not cleared", true, false, false, false, false, false, false},
        {"a crossing, not cleared", false, true, false, false, false, false, false},
        {"a crossing, cleared", false, true, true, true, false, false, true},
        {"a crossing, crossed", false, true, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pilot::runwayCrossing x;
        x.name = "07R";
        x.isTakeoffRunwayEntry = c.entry;
        // 0.57 nm east of the threshold along the runway, or at the threshold itself.
        x.isectLat = p.RunwayDeparture.lat;
        x.isectLon = p.RunwayDeparture.lon + (c.farFromThreshold ? 0.57 / 60.0 / std::cos(61.1678 * 3.14159265 / 180.0) : 0.0);
        x.centerLat = static_cast<float>(x.isectLat);
        x.centerLon = static_cast<float>(x.isectLon);
        x.runwayHeading = 90.0f;
        x.holdShortReached = c.holdShortReached;
        x.crossingCleared = c.cleared;
        x.runwayVacated = c.vacated;
        x.trafficHold = c.trafficHold;
        EXPECT_EQ(AutoFlyProvider_TaxiOnAtHoldingPoint(&p, &x), c.taxiOn);
    }
    EXPECT_FALSE(AutoFlyProvider_TaxiOnAtHoldingPoint(&p, nullptr));
}

// Taxiing in where a stand and a taxi network are known but no guide was laid to the stand:
// the aircraft holds where it stands after the parking call, with one warning for the hold,
// not one every few seconds; a hold that starts again after a taxi target warns again.
TEST_F(AutoFlyProviderTest, ATaxiWithoutAGuideHoldsWithOneWarning) {
    pilot& p = pilotObj;
    double lat, lon;
    onRunway(400.0, 120.0, &lat, &lon);
    place(lat, lon, 90.0f, 0.0f);
    landedAndClearedIn();
    p.arrivalAirport.parkings.assign(1, Parser::parking{});
    p.arrivalAirport.puntiTaxi.assign(2, Parser::linePoint{});
    taxiGuide.clear();
    AutoFlyProvider_ResetForTest();
    AutoFlyRail_ResetTaxiState(false);
    for (int i = 0; i < 600; ++i) {
        xpsim::runSeconds(0.1);
        const AutoFlyTarget t = frame();
        ASSERT_NEAR(t.targetLat, t.presentLat, 1e-9) << "holds";
    }
    EXPECT_EQ(logCount("TAXI_SHARED_TARGET_MISSING"), 1) << "once in 60 s";

    for (int i = 0; i < 5; ++i) {
        pilot::linePoint g;
        g.lat = lat;
        g.lon = lon + 0.0003 * i;
        taxiGuide.push_back(g);
    }
    frame();
    taxiGuide.clear();
    frame();
    EXPECT_EQ(logCount("TAXI_SHARED_TARGET_MISSING"), 2) << "a new hold";
    taxiGuide.clear();
    EXPECT_EQ(logCount("PARKING_REACHED"), 0) << "a stand is still to be reached";
}

// Without a ground frequency the tower's way in is read back on the roll-out, and the route to
// the stand is laid from where the aircraft leaves the runway on the frame its searches end,
// a frame or more after the one that finds it off the runway: the frames between hold
// without the warning a missing guide gives (the whole-flight check refuses it), and the
// route laid is followed. Puerto Aysen (tests/fixtures/apt/SCPF.dat), off runway 01 onto
// taxiway A, to Start 1.
TEST_F(AutoFlyProviderTest, TheFramesBeforeTheWayInIsLaidHoldWithoutAWarning) {
    pilot& p = pilotObj;
    Parser& m = p.arrivalAirport;
    const std::string path = aptfixture::fixturePath("SCPF.dat");
    ASSERT_EQ(m.readAptDat("SCPF", path, aptfixture::headerOffset(path, "SCPF"), 0.0f), 1);
    m.groundFrequency = 0.0;
    const Parser::runway* end = nullptr;
    for (const Parser::runway& r : m.runways)
        if (std::strcmp(r.name, "01") == 0) end = &r;
    ASSERT_NE(end, nullptr);
    const Parser::parking* stand = nullptr;
    for (const Parser::parking& s : m.parkings)
        if (s.name == "Start 1") stand = &s;
    ASSERT_NE(stand, nullptr);
    landedAndClearedIn();
    std::strcpy(p.RunwayArrival.name, "01");
    p.RunwayArrival.lat = static_cast<float>(end->lat);
    p.RunwayArrival.lon = static_cast<float>(end->lon);
    p.RunwayArrival.heading = end->heading;
    p.targetRunwayVacated = 0;
    p.actualLandingRunwayDetected = true;
    ArrivalGround_TakeParking(&p, *stand);
    place(-41.4539757, -72.9179381, 292.0f, 3.0f);
    taxiGuide.clear();
    AutoFlyRail_ResetTaxiState(false);

    LandingRunway_Watch(&p);
    ASSERT_EQ(p.targetRunwayVacated, 1);
    ASSERT_TRUE(taxiGuide.empty()) << "laid once the searches end";
    for (int i = 0; i < 3; ++i) {
        xpsim::runSeconds(0.1);
        const AutoFlyTarget t = frame();
        EXPECT_NEAR(t.targetLat, t.presentLat, 1e-9) << "holds";
    }
    EXPECT_EQ(logCount("TAXI_SHARED_TARGET_MISSING"), 0);

    for (int i = 0; i < 100 && ArrivalTaxi_AdvancePrepared(&p); ++i) frame();
    ASSERT_GE(taxiGuide.size(), 2u);
    xpsim::runSeconds(0.1);
    const AutoFlyTarget t = frame();
    EXPECT_GT(std::hypot(t.targetLat - t.presentLat, t.targetLon - t.presentLon), 1e-6) << "follows the route";
    EXPECT_EQ(logCount("TAXI_SHARED_TARGET_MISSING"), 0);
}

// Krabi's taxi network (tests/fixtures/apt/VTSG.dat) is built from its painted lines and
// reaches runway 14/32 only at its exits. An aircraft that left 32 over the grass 560 m short
// of the first exit stands 559 m from the nearest of its nodes: the route to the gate that
// ground named, searched from there, finds none and no guide is laid. The taxi in ends where
// the aircraft stops, as where there is no stand at all, rather than hold there for good, and
// its line names the gate it stopped short of; from the exit's end the route is laid and
// followed.
TEST_F(AutoFlyProviderTest, ATaxiInThatNoRouteLeadsFromEndsWhereTheAircraftStops) {
    struct Case {
        const char* name;
        double lat, lon;
        float heading;
        bool ends;
    };
    const Case cases[] = {
        {"off 32 over the grass, 560 m short of the exit", 8.09447, 98.98939, 318.0f, true},
        {"at the end of the exit off 32", 8.09836, 98.98511, 300.0f, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        testsupport::resetFlight();
        AutoFlyProvider_ResetForTest();
        pilot& p = pilotObj;
        Parser& m = p.arrivalAirport;
        const std::string path = aptfixture::fixturePath("VTSG.dat");
        ASSERT_EQ(m.readAptDat("VTSG", path, aptfixture::headerOffset(path, "VTSG"), 0.0f), 1);
        const Parser::runway* end = nullptr;
        for (const Parser::runway& r : m.runways)
            if (std::strcmp(r.name, "32") == 0) end = &r;
        ASSERT_NE(end, nullptr);
        landedAndClearedIn();
        std::strcpy(p.RunwayArrival.name, "32");
        p.RunwayArrival.lat = static_cast<float>(end->lat);
        p.RunwayArrival.lon = static_cast<float>(end->lon);
        p.RunwayArrival.heading = end->heading;
        ASSERT_FALSE(m.parkings.empty());
        ArrivalGround_TakeParking(&p, m.parkings.front());
        place(k.lat, k.lon, k.heading, 4.0f);
        ArrivalGround_BuildRoute(&p);
        ASSERT_EQ(taxiGuide.size() >= 2, !k.ends);
        AutoFlyRail_ResetTaxiState(false);
        const int reachedBefore = logCount("PARKING_REACHED"), missingBefore = logCount("TAXI_SHARED_TARGET_MISSING");
        for (int i = 0; i < 20; ++i) {
            xpsim::runSeconds(0.1);
            frame();
        }
        EXPECT_EQ(logCount("PARKING_REACHED") - reachedBefore, 0) << "still rolling";
        p.speed = 0.0f;
        for (int i = 0; i < 20; ++i) {
            xpsim::runSeconds(0.1);
            frame();
        }
        EXPECT_EQ(logCount("PARKING_REACHED") - reachedBefore, k.ends ? 1 : 0);
        EXPECT_EQ(AutoFlyProvider_TaxiParkingReached(), k.ends);
        if (k.ends) {
            EXPECT_EQ(logCount("hold at parking=" + p.finalParkingName + " "), 1)
                << "the stand ground named, which the aircraft stopped short of";
        }
        EXPECT_EQ(logCount("TAXI_SHARED_TARGET_MISSING") - missingBefore, 0);
        taxiGuide.clear();
    }
}

// Off the runway with the way in approved at an arrival that has no stand a guide could lead
// to (no parking position, as at Plattsburgh, or no taxi network at all), ground laid no
// guide and there is no user to choose a stand: the aircraft holds where it is and, once it
// stands still, the taxi in ends there, once, as at a stand, without a warning. With a stand and a network
// (the guide missing for another reason), or before the way in is read back, it does not.
TEST_F(AutoFlyProviderTest, WithoutAStandToTaxiToTheTaxiInEndsWhereTheAircraftStands) {
    struct Case {
        const char* name;
        int parkings, taxiNodes;
        bool approved;
        bool ends;
        const char* standName = "Ramp 1";
    };
    const Case cases[] = {
        {"a taxi network, no parking position", 0, 2, true, true},
        {"parking positions, no taxi network", 1, 0, true, true},
        {"neither", 0, 0, true, true},
        {"a stand and a network", 1, 2, true, false},
        {"no parking position, the way in not yet read back", 0, 2, false, false},
        // Ground gives an arrival no start location at a runway's hold-short line.
        {"a network, no start but at a hold-short line", 2, 2, true, true, "Hold Short Rwy 36"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pilot& p = pilotObj;
        double lat, lon;
        onRunway(400.0, 120.0, &lat, &lon);
        place(lat, lon, 90.0f, 4.0f);
        landedAndClearedIn();
        p.isTaxiingApproved = c.approved ? 1 : 0;
        p.arrivalAirport.parkings.assign(static_cast<size_t>(c.parkings), Parser::parking{});
        for (Parser::parking& stand : p.arrivalAirport.parkings) stand.name = c.standName;
        p.arrivalAirport.puntiTaxi.assign(static_cast<size_t>(c.taxiNodes), Parser::linePoint{});
        taxiGuide.clear();
        AutoFlyProvider_ResetForTest();
        AutoFlyRail_ResetTaxiState(false);
        const int reachedBefore = logCount("PARKING_REACHED"), missingBefore = logCount("TAXI_SHARED_TARGET_MISSING");
        const auto holdFor = [](int frames) {
            for (int i = 0; i < frames; ++i) {
                xpsim::runSeconds(0.1);
                const AutoFlyTarget t = frame();
                ASSERT_NEAR(t.targetLat, t.presentLat, 1e-9) << "holds";
                ASSERT_NEAR(t.targetLon, t.presentLon, 1e-9) << "holds";
            }
        };
        holdFor(20);
        EXPECT_EQ(logCount("PARKING_REACHED") - reachedBefore, 0) << "still rolling";
        EXPECT_FALSE(AutoFlyProvider_TaxiParkingReached());
        p.speed = 0.0f;
        holdFor(100);
        EXPECT_EQ(logCount("PARKING_REACHED") - reachedBefore, c.ends ? 1 : 0);
        EXPECT_EQ(AutoFlyProvider_TaxiParkingReached(), c.ends);
        EXPECT_EQ(logCount("TAXI_SHARED_TARGET_MISSING") - missingBefore, c.ends || !c.approved ? 0 : 1);
    }
    EXPECT_NE(log().find("[EVENT=PARKING_REACHED] [agent=USER] hold at parking=- dist="), std::string::npos) << log();
}

// At the holding point a take-off clearance lines the aircraft up from wherever it holds, off
// the centreline too; the roll waits until it is lined up (its true heading along the
// runway's). Line-up-and-wait lines it up without the roll; without either it holds.
TEST_F(AutoFlyProviderTest, AClearedAircraftLinesUpFromTheHoldingPointAndRollsOnceLinedUp) {
    using P = AutoFlyOperationalPhase;
    const struct {
        const char* what;
        double alongM, rightM;
        float heading;
        bool cleared, lineUpAndWait;
        P phase;
        bool moves, rolls;
    } rows[] = {
        {"holding short 60 m right of the centreline, cleared", 150.0, 60.0, kRwyHeading - 90.0f, true, false,
         P::LINEUP, true, false},
        {"holding short, not cleared", 150.0, 60.0, kRwyHeading - 90.0f, false, false, P::HOLDING_POINT, false, false},
        {"holding short, line up and wait", 150.0, 60.0, kRwyHeading - 90.0f, false, true, P::LINEUP, true, false},
        {"lined up on the centreline, cleared", 150.0, 0.0, kRwyHeading, true, false, P::TAKEOFF_ROLL, true, true},
        {"lined up, line up and wait", 150.0, 0.0, kRwyHeading, false, true, P::LINEUP, false, false},
        {"lined up, line up and wait, then cleared", 150.0, 0.0, kRwyHeading, true, true, P::TAKEOFF_ROLL, true, true},
    };
    // The flight object keeps the magnetic heading; the runway's is true. East of the
    // reference meridian (variation -16 degrees here) an aligned aircraft reads 16 degrees
    // less on its compass.
    constexpr float kVariation = -16.0f;
    filedDeparture();
    for (const auto& row : rows) {
        pilot& p = pilotObj;
        p.isIFRCleared = p.isTaxiingApproved = p.isPBApproved = p.isEngStartApproved = p.isOnHoldingPoint = 1;
        p.clearedToTakeOff = row.cleared ? 1 : 0;
        p.lineUpAndWaitActive = row.lineUpAndWait;
        double lat, lon;
        onRunway(row.alongM, row.rightM, &lat, &lon);
        place(lat, lon, row.heading, 0.0f);
        p.magneticVariation = kVariation;
        p.heading = row.heading + kVariation;
        AutoFlyOperationalSnapshot s;
        AutoFlyProvider_FillOperationalSnapshot(&s);
        EXPECT_EQ(AutoFlyProvider_DeriveOperationalPhase(s, true, p.alt), row.phase) << row.what;

        const AutoFlyTarget t = frame();
        const double toTargetM =
            std::hypot(t.targetLat - lat, (t.targetLon - lon) * std::cos(lat * kPi / 180.0)) * kMetresPerDeg;
        EXPECT_EQ(toTargetM > 5.0 || t.railPointCount > 0, row.moves) << row.what << ": " << toTargetM << " m";
        EXPECT_EQ(t.takeoffCleared, row.rolls) << row.what;
        EXPECT_TRUE(t.onGround) << row.what;
    }
}

// Off the runway it landed on beside it (swung off its side turning round), the aircraft's way
// in goes straight back across a runway from where it stands: the crossing's bar is the lights'
// first point, where the row of lights ends. While ground's instruction plays the hold-short
// monitor cannot mark it; AutoFly rolled on along the guide, got to the runway beyond the bar
// uncleared and was told it crossed without authorization (Cairns, off 15 to GA Parking 2).
// Now it holds at that bar, or comes back to it from a few metres on, until the crossing is
// cleared; cleared, it goes on along the lights.
TEST_F(AutoFlyProviderTest, OnTheWayInABarWhereTheLightsBeginHoldsTheAircraftThere) {
    struct Case {
        const char* name;
        int fromBarM;  // the aircraft's place along the lights from the bar
        bool cleared;
    };
    const Case cases[] = {
        {"at the bar, ground's instruction playing", 0, false},
        {"rolled 4 m on past the bar", 4, false},
        {"at the bar, the crossing cleared", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetFlight();
        AutoFlyProvider_ResetForTest();
        AutoFlyRail_ResetTaxiState(false);
        double barLat, barLon;
        onRunway(1000.0, 300.0, &barLat, &barLon);
        // The lights run north from the bar, a point a metre, 200 m on.
        taxiGuide.clear();
        for (int m = 0; m <= 200; ++m) {
            pilot::linePoint g;
            g.lat = barLat + m / kMetresPerDeg;
            g.lon = barLon;
            taxiGuide.push_back(g);
        }
        place(taxiGuide[static_cast<size_t>(c.fromBarM)].lat, barLon, 0.0f, 2.0f);
        landedAndClearedIn();
        pilot& p = pilotObj;
        p.HandoffTorreComunicato = true;
        p.isRadioBusy = 1;
        pilot::runwayCrossing x;
        x.name = "04";
        x.approachConf = true;
        x.crossingCleared = c.cleared;
        x.routeIndex = 0;
        x.guideIndex = 0;
        x.holdShortLat = barLat;
        x.holdShortLon = barLon;
        p.runwayCrossings.push_back(x);
        p.currentCrossingIndex = 0;
        const AutoFlyTarget t = frame();
        const double aheadM = (t.targetLat - t.presentLat) * kMetresPerDeg;
        if (c.cleared) {
            EXPECT_TRUE(aheadM > 1.0 || t.railPointCount > 0) << "goes on along the lights";
        } else {
            EXPECT_EQ(t.railPointCount, 0) << "not along the lights";
            EXPECT_NEAR(t.targetLat, barLat, 0.5 / kMetresPerDeg) << aheadM << " m ahead";
            EXPECT_NEAR(t.targetLon, barLon, 0.5 / kMetresPerDeg);
            if (c.fromBarM > 0) {
                EXPECT_GT(t.targetSpeedKt, 0.0f);
                EXPECT_LE(t.targetSpeedKt, 1.2f);
            }
        }
        taxiGuide.clear();
    }
}

}  // namespace file_AutoFlyProviderTest
