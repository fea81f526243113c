// The automated flight's taxi rail: the projection of a position onto the taxi guide, on a
// small synthetic guide near Bratislava (48.16 N), where a longitude slip of the cosine shows.
#include <gtest/gtest.h>

#include "FreshFlight.h"
#include "autofly/AutoFlyTaxiRail.h"
#include "base/Pilot.h"
#include "taxi/TaxiRoute.h"

#include "XPLMProcessing.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace file_AutoFlyTaxiRailTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kLat0 = 48.16, kLon0 = 17.21;
const double kCos = std::cos(kLat0 * 3.14159265358979323846 / 180.0);

// A guide point east/north metres from the origin.
pilot::linePoint at(double eastM, double northM) {
    pilot::linePoint p;
    p.lat = kLat0 + northM / 111120.0;
    p.lon = kLon0 + eastM / 111120.0 / kCos;
    return p;
}

class AutoFlyTaxiRail : public ::testing::Test {
protected:
    void TearDown() override { taxiGuide.clear(); }
};

}  // namespace

TEST_F(AutoFlyTaxiRail, ProjectionOntoTheGuide) {
    const struct {
        const char* what;
        std::vector<pilot::linePoint> guide;
        double east, north;  // the position
        bool found;
        int segment, next;
        double fraction, distanceM;
    } rows[] = {
        {"empty guide", {}, 5.0, 5.0, false, 0, 0, 0.0, DBL_MAX},
        {"one point", {at(30.0, 40.0)}, 0.0, 0.0, true, 0, 0, 0.0, 50.0},
        {"beside the first segment", {at(0, 0), at(100, 0), at(100, 100)}, 40.0, 7.0, true, 0, 1, 0.4, 7.0},
        {"past 85 % of a segment: one point further",
         {at(0, 0), at(100, 0), at(100, 100)},
         90.0,
         -3.0,
         true,
         0,
         2,
         0.9,
         3.0},
        {"past 85 % of the last segment: clamped",
         {at(0, 0), at(100, 0), at(100, 100)},
         103.0,
         95.0,
         true,
         1,
         2,
         0.95,
         3.0},
        // The corner (100, 0) is as near on both segments: the earlier wins.
        {"a tie at the corner", {at(0, 0), at(100, 0), at(100, 100)}, 110.0, -10.0, true, 0, 2, 1.0, std::sqrt(200.0)},
        // A folded guide: two segments on the same line, the later one is not taken.
        {"a tie on a folded guide", {at(0, 0), at(100, 0), at(0, 0)}, 50.0, 4.0, true, 0, 1, 0.5, 4.0},
        {"a repeated point is stepped over", {at(0, 0), at(0, 0), at(0, 100)}, 3.0, 60.0, true, 1, 2, 0.6, 3.0},
        {"before the start", {at(0, 0), at(0, 100)}, 0.0, -20.0, true, 0, 1, 0.0, 20.0},
    };
    for (const auto& row : rows) {
        taxiGuide = row.guide;
        const pilot::linePoint p = at(row.east, row.north);
        AutoFlyGuideProjection r;
        EXPECT_EQ(AutoFlyProvider_ProjectOnTaxiGuide(&r, p.lat, p.lon), row.found) << row.what;
        EXPECT_EQ(r.found, row.found) << row.what;
        EXPECT_EQ(r.segmentIndex, row.segment) << row.what;
        EXPECT_EQ(r.nextIndex, row.next) << row.what;
        EXPECT_NEAR(r.fraction, row.fraction, 1e-6) << row.what;
        if (row.found) {
            EXPECT_NEAR(r.distanceM, row.distanceM, 0.01) << row.what;
        } else {
            EXPECT_EQ(r.distanceM, DBL_MAX) << row.what;
            EXPECT_EQ(r.lat, p.lat) << row.what << ": the position itself";
        }
    }
    EXPECT_TRUE(AutoFlyProvider_ProjectOnTaxiGuide(nullptr, kLat0, kLon0)) << "no result record: the answer alone";
    taxiGuide.clear();
    EXPECT_FALSE(AutoFlyProvider_ProjectOnTaxiGuide(nullptr, kLat0, kLon0));
}

namespace {

class AutoFlyTaxiRailCapture : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        AutoFlyProvider_DiscardLineupEntryRail();
        taxiGuide.clear();
        std::snprintf(pilotObj.RunwayDeparture.name, sizeof pilotObj.RunwayDeparture.name, "09");
        const pilot::linePoint here = at(0.0, 0.0);
        pilotObj.lat = here.lat;
        pilotObj.lon = here.lon;
        pilotObj.currentCrossingIndex = -1;
    }
    void TearDown() override {
        AutoFlyProvider_DiscardLineupEntryRail();
        taxiGuide.clear();
        FreshFlightTest::TearDown();
    }
    // A take-off runway entry whose runway intersection lies east/north metres away.
    void entryAt(double east, double north) {
        pilot::runwayCrossing c;
        c.name = "09";
        c.isTakeoffRunwayEntry = true;
        const pilot::linePoint p = at(east, north);
        c.isectLat = p.lat;
        c.isectLon = p.lon;
        pilotObj.runwayCrossings.push_back(c);
    }
};

double metresBetween(const double* a, const pilot::linePoint& b) {
    const double dN = (b.lat - a[0]) * 111120.0, dE = (b.lon - a[1]) * 111120.0 * kCos;
    return std::sqrt(dN * dN + dE * dE);
}

}  // namespace

// The entry point replaces the first base point within 2 m of it and ends the rail there;
// with none that close it takes the slot after the base (at most slot 5).
TEST_F(AutoFlyTaxiRailCapture, TheEntryPointEndsTheRail) {
    // Guide points 20 m apart heading east from the aircraft, which stands on the first: the
    // base rail starts at the next.
    for (int i = 0; i < 12; ++i) taxiGuide.push_back(at(20.0 * i, 0.0));
    const struct {
        const char* what;
        double entryEast, entryNorth;
        int count;
        int entrySlot;
    } rows[] = {
        {"1.5 m from the third base point", 60.0, 1.5, 3, 2},
        {"near none of seven base points", 70.0, 30.0, 6, 5},
        {"too far away (beyond 0.45 nm): the base alone", 900.0, 0.0, 7, -1},
    };
    for (const auto& row : rows) {
        pilotObj.runwayCrossings.clear();
        entryAt(row.entryEast, row.entryNorth);
        AutoFlyRail_CaptureLineupEntryRail("takeoff-clearance");
        const double* pts = nullptr;
        const int n = AutoFlyProvider_LineupEntryRail("09", XPLMGetElapsedTime(), &pts);
        EXPECT_EQ(n, row.count) << row.what;
        ASSERT_NE(pts, nullptr);
        if (row.entrySlot >= 0) {
            EXPECT_LT(metresBetween(&pts[2 * row.entrySlot], at(row.entryEast, row.entryNorth)), 0.01) << row.what;
        }
        EXPECT_LT(metresBetween(&pts[0], at(20.0, 0.0)), 0.01) << row.what << ": from the guide point ahead on";
    }
}

// Used only for the runway it was captured for and for 600 s; no departure runway, or
// nothing to store, captures nothing.
TEST_F(AutoFlyTaxiRailCapture, TheEntryRailIsForItsRunwayAndTenMinutes) {
    for (int i = 0; i < 5; ++i) taxiGuide.push_back(at(20.0 * i, 0.0));
    AutoFlyRail_CaptureLineupEntryRail("line-up-wait-readback");
    const float t0 = XPLMGetElapsedTime();
    const double* pts = nullptr;
    EXPECT_EQ(AutoFlyProvider_LineupEntryRail("09", t0 + 599.0f, &pts), 4);
    EXPECT_EQ(AutoFlyProvider_LineupEntryRail("27", t0, &pts), 0) << "after a runway change";
    EXPECT_EQ(pts, nullptr);
    EXPECT_EQ(AutoFlyProvider_LineupEntryRail("09", t0 + 601.0f, &pts), 0) << "too old";
    EXPECT_EQ(AutoFlyProvider_LineupEntryRail(nullptr, t0, &pts), 0);

    // Without a departure runway the rail captured before stays as it was.
    pilotObj.RunwayDeparture.name[0] = '\0';
    taxiGuide.push_back(at(100.0, 0.0));
    AutoFlyRail_CaptureLineupEntryRail("takeoff-readback");
    EXPECT_EQ(AutoFlyProvider_LineupEntryRail("09", t0, &pts), 4);
    // Nothing to store: an empty guide and no entry in reach.
    std::snprintf(pilotObj.RunwayDeparture.name, sizeof pilotObj.RunwayDeparture.name, "27");
    taxiGuide.clear();
    entryAt(5000.0, 0.0);
    AutoFlyRail_CaptureLineupEntryRail("takeoff-readback");
    EXPECT_EQ(AutoFlyProvider_LineupEntryRail("27", t0, &pts), 0);
    EXPECT_EQ(AutoFlyProvider_LineupEntryRail("09", t0, &pts), 4);
    AutoFlyProvider_DiscardLineupEntryRail();
    EXPECT_EQ(AutoFlyProvider_LineupEntryRail("09", t0, &pts), 0);
}

}  // namespace file_AutoFlyTaxiRailTest
