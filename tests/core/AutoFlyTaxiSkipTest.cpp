// The developer's taxi skip: the aircraft moved further along the taxi guide, never past a
// runway crossing that is not cleared, and the record that lets the position-jump watcher
// keep the route after it. On a synthetic guide near Bratislava, points 20 m apart heading
// east.
#include <gtest/gtest.h>

#include "AutoFlyLogFile.h"
#include "FreshFlight.h"
#include "atc/TeleportWatch.h"
#include "autofly/AutoFlyTaxiRail.h"
#include "base/DeveloperMode.h"
#include "base/Pilot.h"
#include "base/TickState.h"
#include "taxi/TaxiRoute.h"
#include "xpsim/Host.h"

#include <cmath>
#include <string>

namespace file_AutoFlyTaxiSkipTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kLat0 = 48.16, kLon0 = 17.21;
const double kCos = std::cos(kLat0 * 3.14159265358979323846 / 180.0);

pilot::linePoint at(double eastM, double northM) {
    pilot::linePoint p;
    p.lat = kLat0 + northM / 111120.0;
    p.lon = kLon0 + eastM / 111120.0 / kCos;
    return p;
}
double eastOf(double lon) { return (lon - kLon0) * 111120.0 * kCos; }
double northOf(double lat) { return (lat - kLat0) * 111120.0; }

class AutoFlyTaxiSkip : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        AutoFlyRail_ResetTaxiState(false);
        AutoFlyRail_ConsumeRecentTaxiSkipReposition(0.0, 0.0, 0.0f, 0.0, nullptr);  // forget any skip
        developerDEBUG = true;
        afLog_.open("afskip");
        taxiGuide.clear();
        for (int i = 0; i < 20; ++i) taxiGuide.push_back(at(20.0 * i, 0.0));
        pilot& p = pilotObj;
        p.flightPhase = FlightPhase::Departure;
        p.onGround = 1;
        p.isTaxiingApproved = 1;
        p.clearedToTakeOff = 0;
        p.isOnHoldingPoint = 0;
        p.currentCrossingIndex = -1;
        p.heading = 45.0f;
        standAt(10.0);
        simulatorPause = 0;
    }
    void TearDown() override {
        afLog_.close();
        AutoFlyRail_ResetTaxiState(false);
        taxiGuide.clear();
        simulatorPause = 0;
        FreshFlightTest::TearDown();
    }
    static void standAt(double eastM, double northM = 0.0) {
        const pilot::linePoint p = at(eastM, northM);
        pilotObj.lat = p.lat;
        pilotObj.lon = p.lon;
    }
    static void crossingAt(int guideIndex, bool cleared) {
        pilot::runwayCrossing c;
        c.name = "16L";
        c.guideIndex = guideIndex;
        c.crossingCleared = cleared;
        pilotObj.runwayCrossings.push_back(c);
    }
    int logCount(const std::string& part) const { return afLog_.count(part); }

    testsupport::AutoFlyLogFile afLog_;
};

}  // namespace

// The walk follows the guide's segments for the distance asked and ends on the guide point of
// the first crossing not cleared; the heading is the guide's there.
TEST_F(AutoFlyTaxiSkip, MovesAlongTheGuideUpToTheNextUnclearedCrossing) {
    const struct {
        const char* what;
        double fromEast, distanceNm;
        int crossing;  // guide index, -1 none
        bool cleared;
        double toEast;
        int index;
    } rows[] = {
        {"0.1 nm on an open guide", 10.0, 0.1, -1, false, 195.2, 10},
        {"an uncleared crossing 40 m ahead", 20.0, 0.1, 3, false, 60.0, 3},
        {"the same crossing cleared", 20.0, 0.1, 3, true, 205.2, 11},
        {"past the guide's end: its last point", 300.0, 0.1, -1, false, 380.0, 19},
    };
    for (const auto& row : rows) {
        AutoFlyRail_ResetTaxiState(false);
        pilotObj.runwayCrossings.clear();
        if (row.crossing >= 0) crossingAt(row.crossing, row.cleared);
        standAt(row.fromEast);
        double lat = 0.0, lon = 0.0, advanced = 0.0;
        float heading = 0.0f;
        int before = -1, after = -1, count = 0;
        ASSERT_TRUE(AutoFlyProvider_SkipTaxiAhead(row.distanceNm, "USER", &lat, &lon, &heading, &before, &after, &count,
                                                  &advanced))
            << row.what;
        EXPECT_NEAR(eastOf(lon), row.toEast, 0.05) << row.what;
        EXPECT_NEAR(northOf(lat), 0.0, 0.01) << row.what;
        EXPECT_NEAR(heading, 90.0f, 0.01f) << row.what;
        EXPECT_EQ(before, 0) << row.what;
        EXPECT_EQ(after, row.index) << row.what;
        EXPECT_EQ(AutoFlyProvider_TaxiRailIndex(), row.index) << row.what;
        EXPECT_EQ(count, 20) << row.what;
        EXPECT_NEAR(advanced * 1852.0, row.toEast - row.fromEast, 0.05) << row.what;
    }
    EXPECT_EQ(logCount("TAXI_SKIP_AHEAD] [agent=USER] source=USER idx 0\u21923/19 advance=0.022nm cap=3"), 1);

    // On a bend the heading is the new segment's: north after the last point east.
    taxiGuide.push_back(at(380.0, 20.0));
    pilotObj.runwayCrossings.clear();
    AutoFlyRail_ResetTaxiState(false);
    standAt(370.0);
    float heading = 0.0f;
    ASSERT_TRUE(
        AutoFlyProvider_SkipTaxiAhead(0.1, nullptr, nullptr, nullptr, &heading, nullptr, nullptr, nullptr, nullptr));
    EXPECT_NEAR(heading, 0.0f, 0.01f);
    EXPECT_EQ(logCount("source=UNKNOWN"), 1);
}

// Standing on the guide's last point the skip has no segment to take a heading from: the
// aircraft keeps its own, given as the true heading the placement takes (the flight object
// keeps the magnetic one).
TEST_F(AutoFlyTaxiSkip, OnTheLastPointTheSkipKeepsTheTrueHeading) {
    pilot& p = pilotObj;
    p.magneticVariation = 12.0f;
    p.heading = 57.0f;
    standAt(380.0);
    double lat = 0.0, lon = 0.0;
    float heading = -1.0f;
    int after = -1;
    ASSERT_TRUE(AutoFlyProvider_SkipTaxiAhead(0.1, "USER", &lat, &lon, &heading, nullptr, &after, nullptr, nullptr));
    EXPECT_EQ(after, 19);
    EXPECT_NEAR(eastOf(lon), 380.0, 0.05);
    EXPECT_NEAR(heading, 45.0f, 0.01f);
}

// A skip that is not possible changes nothing; only holding short of a crossing is logged.
TEST_F(AutoFlyTaxiSkip, RefusedSkipsChangeNothing) {
    const struct {
        const char* what;
        void (*arrange)();
        double distanceNm;
        bool logged;
    } rows[] = {
        {"no distance", [] {}, 0.0, false},
        {"paused", [] { simulatorPause = 1; }, 0.1, false},
        {"airborne", [] { pilotObj.onGround = 0; }, 0.1, false},
        {"at the holding point", [] { pilotObj.isOnHoldingPoint = 1; }, 0.1, false},
        {"before the taxi clearance", [] { pilotObj.isTaxiingApproved = 0; }, 0.1, false},
        {"cleared for take-off", [] { pilotObj.clearedToTakeOff = 1; }, 0.1, false},
        {"one guide point", [] { taxiGuide.resize(1); }, 0.1, false},
        {"standing on an uncleared crossing's point (the press after the stop)",
         [] {
             pilot::runwayCrossing c;
             c.guideIndex = 2;
             pilotObj.runwayCrossings.push_back(c);
             const pilot::linePoint p = at(40.0, 0.0);
             pilotObj.lat = p.lat;
             pilotObj.lon = p.lon;
         },
         0.1, false},
        {"holding short of the current crossing",
         [] {
             pilot::runwayCrossing c;
             c.name = "16L";
             c.guideIndex = 5;
             c.holdShortReached = true;
             pilotObj.runwayCrossings.push_back(c);
             pilotObj.currentCrossingIndex = 0;
         },
         0.1, true},
    };
    for (const auto& row : rows) {
        SetUp();
        row.arrange();
        const double lat = pilotObj.lat, lon = pilotObj.lon;
        double newLat = 123.0;
        EXPECT_FALSE(AutoFlyProvider_SkipTaxiAhead(row.distanceNm, "USER", &newLat, nullptr, nullptr, nullptr, nullptr,
                                                   nullptr, nullptr))
            << row.what;
        EXPECT_EQ(newLat, 123.0) << row.what;
        EXPECT_EQ(AutoFlyProvider_TaxiRailIndex(), 0) << row.what;
        EXPECT_EQ(pilotObj.lat, lat) << row.what;
        EXPECT_EQ(pilotObj.lon, lon) << row.what;
        EXPECT_EQ(logCount("TAXI_SKIP_BLOCKED"), row.logged ? 1 : 0) << row.what;
        EXPECT_EQ(logCount("TAXI_SKIP_AHEAD"), 0) << row.what;
        const char* source = "x";
        EXPECT_FALSE(AutoFlyRail_ConsumeRecentTaxiSkipReposition(lat, lon, 3.0f, 45.0, &source)) << row.what;
        TearDown();
    }
    // Taxiing in after landing needs no taxi clearance flag.
    SetUp();
    pilotObj.flightPhase = FlightPhase::Arrival;
    pilotObj.isTaxiingApproved = 0;
    EXPECT_TRUE(
        AutoFlyProvider_SkipTaxiAhead(0.1, "USER", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
}

// The position-jump watcher keeps the route for one jump that lands near a skip's end within
// 3 s; a second jump, an older skip or one landing elsewhere is a teleport.
TEST_F(AutoFlyTaxiSkip, TheJumpWatcherExplainsOneJumpAfterASkip) {
    const struct {
        const char* what;
        double seconds;  // simulator time between the skip and the jump
        double offEast;  // where the aircraft lands short of the skip's end
        bool kept;
    } rows[] = {
        {"155 m jump, 30 m from the end, within 3 s", 1.0, 30.0, true},
        {"50 m from the end", 1.0, 50.0, false},
        {"after 4 s", 4.0, 0.0, false},
    };
    for (const auto& row : rows) {
        SetUp();
        TeleportWatch watch;
        watch.Check(&pilotObj);  // remembers where the aircraft stands
        double lat = 0.0, lon = 0.0;
        ASSERT_TRUE(AutoFlyProvider_SkipTaxiAhead(0.1, "USER", &lat, &lon, nullptr, nullptr, nullptr, nullptr, nullptr))
            << row.what;
        xpsim::runSeconds(row.seconds);
        standAt(eastOf(lon) - row.offEast);
        watch.Check(&pilotObj);
        EXPECT_EQ(taxiGuide.size(), row.kept ? 20u : 0u) << row.what;
        if (row.kept) {
            // Taxi on in short steps, then jump back beside the skip's end: no longer explained.
            for (double east : {eastOf(lon) + 50.0, eastOf(lon) + 120.0, eastOf(lon) + 160.0}) {
                standAt(east);
                watch.Check(&pilotObj);
            }
            ASSERT_EQ(taxiGuide.size(), 20u);
            standAt(eastOf(lon) + 10.0);
            watch.Check(&pilotObj);
            EXPECT_TRUE(taxiGuide.empty()) << row.what << ": the skip explains one jump only";
        }
        TearDown();
    }
    SetUp();
}

}  // namespace file_AutoFlyTaxiSkipTest
