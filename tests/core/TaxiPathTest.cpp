// The shared taxi path builder on small airports built in code: the three modes, every
// error text, the runway extent and exit fallback rules, and the route points, crossings
// and text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RealTaxiAirports.h"
#include "TaxiModel.h"
#include "taxi/TaxiPath.h"

namespace file_TaxiPathTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

using namespace VK::TaxiPath;
using taximodel::Field;
using taximodel::latOf;
using taximodel::lonOf;
using taximodel::Model;

// A trip from a position in metres east and north of the model's origin.
TaxiContext trip(const Parser& m, int mode, double east, double north, float heading, const char* runway,
                 const char* label) {
    return realtaxi::trip(m, mode, latOf(north), lonOf(east), heading, runway, label);
}

// An arrival on 09 from a position to stand G1, which faces north, at (standEast, standNorth).
TaxiContext toStand(const Parser& m, double east, double north, float heading, double standEast, double standNorth) {
    TaxiContext c = trip(m, PARKING, east, north, heading, "09", "G1");
    c.targetLat = latOf(standNorth);
    c.targetLon = lonOf(standEast);
    c.targetHeadingDeg = 0.0f;
    c.targetHeadingValid = true;
    return c;
}

std::vector<int> nodesOf(const TaxiPathResult& r) {
    std::vector<int> nodes;
    for (const auto& p : r.points) nodes.push_back(p.node);
    return nodes;
}

TEST(TaxiPath, DepartureEndsAtTheHoldShortLineWithoutTouchingARunway) {
    const Field f;
    TaxiContext c = trip(f.m, HOLD_SHORT, 1000, 300, 180.0f, "09", "09");
    TaxiPathResult r;
    ASSERT_TRUE(BuildTaxiPath(c, r)) << r.error;
    // From the apron west along A to the connector at the 09 threshold.
    const std::vector<int> nodes = nodesOf(r);
    ASSERT_GE(nodes.size(), 5u);
    EXPECT_EQ(std::vector<int>(nodes.end() - 4, nodes.end()), (std::vector<int>{f.A[2], f.A[1], f.A[0], f.C[0]}));
    EXPECT_EQ(r.routeText, "Apron 1, A, B1");
    EXPECT_EQ(r.holdShortIndex, static_cast<int>(nodes.size()) - 1);  // the connector stands 5 m from the line
    EXPECT_EQ(r.runwayIndex, -1);
    EXPECT_TRUE(r.crossings.empty());
    // The aircraft is in the rail, not in the points.
    ASSERT_EQ(r.rail.size(), 2 * (r.points.size() + 1));
    EXPECT_DOUBLE_EQ(r.rail[0], c.lat);
    EXPECT_DOUBLE_EQ(r.rail[1], c.lon);
    for (const auto& p : r.points) EXPECT_NE(p.node, -1);
}

TEST(TaxiPath, ArrivalFromTheLandingRollLeavesByTheFirstExitAheadToTheParking) {
    const Field f;
    const TaxiContext c = toStand(f.m, 300, 0, 90.0f, 1000, 330);
    TaxiPathResult r;
    ASSERT_TRUE(BuildTaxiPath(c, r)) << r.error;
    // The aircraft, the exit's runway node, the connector B2, along A, the apron, the parking.
    const std::vector<int> nodes = nodesOf(r);
    ASSERT_GE(nodes.size(), 7u);
    EXPECT_EQ(std::vector<int>(nodes.begin(), nodes.begin() + 5),
              (std::vector<int>{-1, f.R[1], f.C[1], f.A[1], f.A[2]}));
    EXPECT_EQ(nodes.back(), -1);
    EXPECT_EQ(r.points.front().name, " ");
    EXPECT_EQ(r.points.back().name, "G1");
    EXPECT_EQ(r.routeText, "RWY, B2, A, Apron 1, G1");
    EXPECT_EQ(r.runwayIndex, 1);
    // The landing runway counts as crossed where the route meets its centre line.
    ASSERT_EQ(r.crossings.size(), 1u);
    EXPECT_STREQ(r.crossings[0].runway, "09");
}

// A network drawn from painted lines: the line that leads off runway 09 (60 m wide) starts
// on its centre line, with no node marked as the runway's, and runs out at a shallow angle to
// taxiway A 85 m north. The aircraft left the runway across the grass and stopped 58 m north
// of the centre line, short of where the line leaves. Its route joins the line where the way
// there stays clear of the runway: never back onto the runway, where no clearance was given.
TEST(TaxiPath, AnArrivalBesideTheRunwayJoinsTheLineLeadingOffItClearOfTheRunway) {
    Model f;
    f.runway("09", 0, 0, "27", 2000, 0);
    f.m.runways[0].width = f.m.runways[1].width = 60.0f;
    const int onCentre = f.node(900, 0, "");
    const int leadOff = f.node(1000, 0, "");
    const int taxiway = f.node(1350, 85, "A");
    f.chain({onCentre, leadOff, taxiway, f.node(1600, 85, "A")});
    f.apron(1600, 235, "Apron 1", taxiway + 1);
    const TaxiContext c = toStand(f.m, 960, 58, 80.0f, 1600, 265);
    TaxiPathResult r;
    ASSERT_TRUE(BuildTaxiPath(c, r)) << r.error;
    ASSERT_TRUE(r.joinsEdge);
    const std::vector<int> nodes = nodesOf(r);
    const auto first = std::find_if(nodes.begin(), nodes.end(), [](int n) { return n >= 0; });
    ASSERT_NE(first, nodes.end());
    EXPECT_EQ(*first, taxiway) << "on along the line, not back to where it leaves the runway";
    const double joinNorth = (r.joinLat - taximodel::kLat0) * 111320.0;
    EXPECT_GT(joinNorth, 30.0) << "joined clear of the runway";
    EXPECT_LT(joinNorth, 40.0) << "where the line first lies clear of it";
    for (const auto& p : r.points) EXPECT_GT((p.lat - taximodel::kLat0) * 111320.0, 30.0) << p.name;
    EXPECT_TRUE(r.crossings.empty());
}

// Taxiway A runs north-south through N1 and ends at N2, 50 m south of it; the stand lies
// north, beyond N0 and its apron. The aircraft rolled south past N1 and stopped 10 m short
// of N2, facing it. Its route turns round where it stands and taxis back north along A: it
// never runs on to N2 first and folds back over its own track, a route that lies twice
// over the same metres and that the aircraft cannot follow point by point.
TEST(TaxiPath, AnArrivalFacingAwayFromItsWayTurnsWhereItStandsNotAtTheNodeAhead) {
    Model f;
    f.runway("09", 0, 0, "27", 2000, 0);
    const int n0 = f.node(1000, 300, "A");
    const int n1 = f.node(1000, 200, "A");
    const int n2 = f.node(1000, 150, "A");
    f.chain({n2, n1, n0});
    f.apron(1000, 400, "Apron 1", n0);
    const TaxiContext c = toStand(f.m, 1000, 160, 180.0f, 1000, 430);
    TaxiPathResult r;
    ASSERT_TRUE(BuildTaxiPath(c, r)) << r.error;
    const std::vector<int> nodes = nodesOf(r);
    const auto first = std::find_if(nodes.begin(), nodes.end(), [](int n) { return n >= 0; });
    ASSERT_NE(first, nodes.end());
    EXPECT_EQ(*first, n1) << "back along A from where the aircraft stands";
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), n2), 0);
    for (const auto& p : r.points) EXPECT_GT((p.lat - taximodel::kLat0) * 111320.0, 159.0) << p.name;
}

TEST(TaxiPath, RunwayExitLeavesTheRunwayUntilClearOfIt) {
    const Field f;
    TaxiPathResult r;
    ASSERT_TRUE(BuildTaxiPath(trip(f.m, RUNWAY_EXIT, 300, 0, 90.0f, "09", "RUNWAY_EXIT"), r)) << r.error;
    // Extended from the connector (75 m off the centre line) to A (150 m): clear.
    EXPECT_EQ(nodesOf(r), (std::vector<int>{-1, f.R[1], f.C[1], f.A[1]}));
    EXPECT_EQ(r.routeText, "RWY, B2, A");
}

TEST(TaxiPath, RunwayExitWithNothingClearEndsBesideTheRunway) {
    Model m;
    m.runway("09", 0, 0, "27", 2000, 0);
    const int r0 = m.node(500, 0, "RWY", true);
    const int r1 = m.node(600, 0, "RWY", true);
    const int stub = m.node(600, -30, "S");  // 30 m right of the centre line, nothing beyond
    m.link(r0, r1);
    m.link(r1, stub);
    m.holdShort(600, -28);
    TaxiPathResult r;
    ASSERT_TRUE(BuildTaxiPath(trip(m.m, RUNWAY_EXIT, 300, 0, 90.0f, "09", "RUNWAY_EXIT"), r)) << r.error;
    const TaxiPathPoint& end = r.points.back();
    EXPECT_EQ(end.name, "RUNWAY_EXIT");
    EXPECT_EQ(end.node, -1);
    // 92 m right of the centre line, 12 m further along than the stub.
    EXPECT_NEAR(end.lat, latOf(-92), 1e-6);
    EXPECT_NEAR(end.lon, lonOf(612), 1e-6);
    EXPECT_EQ(r.routeText, "RWY, S, RUNWAY_EXIT");
}

TEST(TaxiPath, ErrorsNameTheStepThatFailed) {
    const Field f;
    Model empty;
    empty.runway("09", 0, 0, "27", 2000, 0);
    Model disconnected;  // the apron's island has no link to the taxiway by the runway
    disconnected.runway("09", 0, 0, "27", 2000, 0);
    disconnected.chain({disconnected.node(0, 75, "B1"), disconnected.node(0, 150, "A")});
    disconnected.apron(1000, 300, "Apron", -1);
    disconnected.holdShort(0, 70);
    Model noHold;  // no hold-short line and no node beside the runway
    noHold.runway("09", 0, 0, "27", 2000, 0);
    noHold.apron(1000, 600, "Apron", -1);
    Model onlyRunway;  // nothing leaves the runway
    onlyRunway.runway("09", 0, 0, "27", 2000, 0);
    onlyRunway.chain({onlyRunway.node(500, 0, "RWY", true), onlyRunway.node(900, 0, "RWY", true)});
    onlyRunway.holdShort(500, 70);

    struct Case {
        const char* name;
        TaxiContext ctx;
        const char* error;
    };
    TaxiContext noAirport = trip(f.m, HOLD_SHORT, 0, 0, 0, "09", "09");
    noAirport.airport = nullptr;
    TaxiContext farParking = trip(f.m, PARKING, 1000, 300, 0, "09", "G9");
    farParking.targetLat = latOf(530);  // 200 m north of the nearest node
    farParking.targetLon = lonOf(1000);
    const Case cases[] = {
        {"no airport", noAirport, "missing airport"},
        {"no taxi nodes", trip(empty.m, HOLD_SHORT, 0, 0, 0, "09", "09"), "airport has no taxi nodes"},
        {"exit without runway", trip(f.m, RUNWAY_EXIT, 300, 0, 90, "", "RUNWAY_EXIT"),
         "runway-exit path missing assigned runway"},
        {"exit with an unknown runway", trip(f.m, RUNWAY_EXIT, 300, 0, 90, "18", "RUNWAY_EXIT"),
         "runway-exit path missing assigned runway"},
        {"exit from a taxiway 100 m beside the runway", trip(f.m, RUNWAY_EXIT, 300, 100, 90, "09", "RUNWAY_EXIT"),
         "runway-exit path requested off runway"},
        {"no exit ahead", trip(onlyRunway.m, RUNWAY_EXIT, 300, 0, 90, "09", "RUNWAY_EXIT"),
         "no forward runway exit candidate"},
        {"parking 200 m from the network", farParking, "parking target too far from taxi graph"},
        {"no hold-short candidate", trip(noHold.m, HOLD_SHORT, 1000, 600, 90, "09", "09"),
         "no departure hold-short candidate"},
        {"disconnected components", trip(disconnected.m, HOLD_SHORT, 1000, 300, 180, "09", "09"),
         "no graph path from candidate nodes"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TaxiPathResult r;
        r.points.resize(3);  // a result reused from an earlier call is reset
        r.routeText = "old";
        EXPECT_FALSE(BuildTaxiPath(k.ctx, r));
        EXPECT_EQ(r.error, k.error);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.crossings.empty());
        EXPECT_TRUE(r.routeText.empty());
        if (std::string(k.error) == "missing airport" || std::string(k.error) == "airport has no taxi nodes") {
            EXPECT_TRUE(r.points.empty());
            EXPECT_TRUE(r.rail.empty());
        }
    }
}

// A one-way taxiway is used only in its direction unless the caller allows the reverse.
TEST(TaxiPath, OneWayEdgesAgainstTheirDirectionOnlyWhenAllowed) {
    Model m;
    m.runway("09", 0, 0, "27", 2000, 0);
    const int hold = m.node(0, 75, "B1");
    const int a = m.node(0, 150, "A");
    const int b = m.node(500, 150, "A");
    m.link(hold, a);
    m.link(b, a, false);  // one way, west
    m.apron(500, 300, "Apron", b);
    m.holdShort(0, 70);
    TaxiPathResult r;
    ASSERT_TRUE(BuildTaxiPath(trip(m.m, HOLD_SHORT, 500, 300, 180, "09", "09"), r)) << r.error;
    EXPECT_EQ(nodesOf(r).back(), hold);

    // The other way: every start candidate lies west of the one-way edge, the target east.
    Model westOnly;
    westOnly.runway("09", 0, 0, "27", 2000, 0);
    const int w = westOnly.apron(0, 150, "West", -1);
    const int e = westOnly.node(500, 150, "A");
    westOnly.link(e, w, false);  // one way, west
    westOnly.apron(500, 300, "Apron", e);
    TaxiContext toApron = trip(westOnly.m, HOLD_SHORT, 0, 150, 90, "", "HOLD_SHORT");
    toApron.targetLat = latOf(300);
    toApron.targetLon = lonOf(500);
    EXPECT_FALSE(BuildTaxiPath(toApron, r));
    EXPECT_EQ(r.error, "no graph path from candidate nodes");
    toApron.allowOneWayReverse = true;
    ASSERT_TRUE(BuildTaxiPath(toApron, r)) << r.error;
    EXPECT_EQ(westOnly.m.puntiTaxi[nodesOf(r).back()].name, "Apron");
}

// The runway extent of every body test is the runway's length: a taxiway on the extended
// centre line 200 m beyond the far end is not in the runway's body, whatever the
// displaced-threshold field says.
// Searches carried on from one call to the next serve only a call on the same graph with
// the same forbidden nodes. Runway 09/27 along north 0 with connector B1 to taxiway A (a
// node every 50 m from east 0 to 1000 at north 150, a stub west of it), the apron at A's
// east end, a northern
// bypass around runway 18/36, which crosses A at east 750 (A's node there lies in its body),
// and a one-way shortcut from B1 straight to A's east end. Towards B1's hold-short line:
// with 18 assigned every shortest way passes 18/36's body (no route); with 09, along A;
// with one-way edges usable backwards, by the shortcut.
TEST(TaxiPath, SearchesCarriedOnFromEarlierCallsGiveTheRoutesOfSeparateCalls) {
    Model f;
    f.runway("09", 0, 0, "27", 2000, 0);
    f.runway("18", 750, 1100, "36", 750, 100);
    const int r0 = f.node(0, 0, "RWY", true);
    const int r1 = f.node(500, 0, "RWY", true);
    f.link(r0, r1);
    const int b1 = f.node(0, 75, "B1");
    f.link(r0, b1);
    f.holdShort(0, 70);
    int a[21];
    for (int k = 0; k <= 20; ++k) {
        a[k] = f.node(50.0 * k, 150, "A");
        if (k > 0) f.link(a[k - 1], a[k]);
    }
    f.link(b1, a[0]);
    // A stub west of A, so that every goal candidate lies near the target.
    int west = a[0];
    for (int k = 1; k <= 10; ++k) {
        const int w = f.node(-50.0 * k, 150, "W");
        f.link(west, w);
        west = w;
    }
    const int n1 = f.node(500, 1300, "N");
    const int n2 = f.node(1000, 1300, "N");
    f.chain({a[10], n1, n2, a[20]});
    f.apron(1000, 300, "Apron 1", a[20]);
    f.link(b1, a[20], false);

    struct Call {
        const char* runway;
        bool reverse;
    };
    const Call calls[] = {{"18", false}, {"09", false}, {"09", true}, {"09", false}, {"18", false}, {"09", true}};
    TaxiSearchReuse reuse;
    std::vector<TaxiPathResult> separate;
    for (const Call& k : calls) {
        SCOPED_TRACE(std::string(k.runway) + (k.reverse ? " with one-way edges backwards" : ""));
        TaxiContext c = trip(f.m, HOLD_SHORT, 1000, 300, 180.0f, k.runway, "HOLD_SHORT");
        c.targetLat = latOf(70);
        c.targetLon = lonOf(0);
        c.allowOneWayReverse = k.reverse;
        TaxiPathResult carried, alone;
        BuildTaxiPath(c, carried, reuse);
        BuildTaxiPath(c, alone);
        EXPECT_EQ(carried.error, alone.error);
        EXPECT_EQ(nodesOf(carried), nodesOf(alone));
        separate.push_back(alone);
    }
    // The three graphs give three different answers, so a search carried across them shows.
    EXPECT_FALSE(separate[0].ok);
    ASSERT_TRUE(separate[1].ok) << separate[1].error;
    ASSERT_TRUE(separate[2].ok) << separate[2].error;
    EXPECT_NE(nodesOf(separate[1]), nodesOf(separate[2]));
}

TEST(TaxiPath, RunwayBodyEndsWithTheRunway) {
    for (float displaced : {0.0f, 250.0f, 400.0f}) {
        SCOPED_TRACE(displaced);
        Model m;
        m.runway("09", 0, 0, "27", 1500, 0, displaced);
        const auto rw = detail::FindAssignedRunway(m.m, "09");
        ASSERT_TRUE(rw.found);
        EXPECT_NEAR(rw.lengthM, 1500.0f, 1.0f);
        // A departure towards 27 whose route runs around the 09 end on the centre line's
        // extension 1,700 m from the 09 threshold.
        const int around = m.node(1700, 0, "E");
        const int hold = m.node(1500, -75, "B9");
        m.apron(1700, 300, "Apron", around);
        m.link(around, hold);
        m.holdShort(1500, -70);
        TaxiPathResult r;
        EXPECT_TRUE(BuildTaxiPath(trip(m.m, HOLD_SHORT, 1700, 300, 180, "09", "HOLD_SHORT"), r)) << r.error;
        // Another runway's extent: a point 1,600 m from 09 lies on 09/27, not beyond it.
        EXPECT_TRUE(detail::IsOnOtherRunway(m.m, detail::TaxiRunwayRef(), "18", latOf(0), lonOf(1600)));
        EXPECT_FALSE(detail::IsOnOtherRunway(m.m, detail::TaxiRunwayRef(), "18", latOf(0), lonOf(1800)));
    }
}

// Without any hold-short line, nodes beside the runway ahead still serve as exits at an
// airport whose network nodes carry kind 1 (and 0 for the centre-line supplement).
TEST(TaxiPath, ExitFallbackWorksWithoutHoldShortLines) {
    for (int kind : {1, 0}) {
        SCOPED_TRACE(kind);
        Model m;
        m.runway("09", 0, 0, "27", 2000, 0);
        m.chain({m.node(600, 100, "A", false, kind), m.node(900, 100, "A", false, kind)});
        TaxiPathResult r;
        ASSERT_TRUE(BuildTaxiPath(trip(m.m, RUNWAY_EXIT, 300, 0, 90, "09", "RUNWAY_EXIT"), r)) << r.error;
        // The aircraft, the turn-off point on the centre line abeam the exit, the exit node.
        EXPECT_EQ(nodesOf(r), (std::vector<int>{-1, -1, 0}));
        EXPECT_NEAR(r.points[1].lat, latOf(0), 1e-6);
        EXPECT_NEAR(r.points[1].lon, lonOf(600), 1e-6);
    }
}

// L and R swap; C, and T (a runway numbered by its true heading, in the far north), stay.
TEST(TaxiPath, ReciprocalDesignators) {
    const std::pair<const char*, const char*> cases[] = {
        {"09", "27"}, {"27L", "09R"}, {"27R", "09L"}, {"18C", "36C"}, {"36", "18"},   {"4", "22"},    {"", ""},
        {"H1", "H1"}, {" 9", "27"},   {"18", "36"},   {"12T", "30T"}, {"30T", "12T"}, {"05T", "23T"}, {"36T", "18T"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(detail::ReciprocalRunwayDesignator(in), out) << in;
    EXPECT_EQ(detail::ReciprocalRunwayDesignator(nullptr), "");
}

TEST(TaxiPath, ParkingAreaNames) {
    EXPECT_TRUE(detail::IsParkingAreaName("Apron 3"));
    EXPECT_TRUE(detail::IsParkingAreaName("gate a"));
    EXPECT_TRUE(detail::IsParkingAreaName("Cargo Ramp"));
    EXPECT_FALSE(detail::IsParkingAreaName("A"));
    EXPECT_FALSE(detail::IsParkingAreaName(""));
    // Only the first 127 characters count.
    EXPECT_TRUE(detail::IsParkingAreaName(std::string(123, 'x') + "PARK"));
    EXPECT_FALSE(detail::IsParkingAreaName(std::string(124, 'x') + "PARK"));
}

// Two nodes on one spot, where line features of a network meet, make no bend for the
// parking mode's turn rule. From the apron south to a parking, taxiway A runs straight
// (440 m) with such a pair half-way; taxiway B, 5 m longer, swings 15 m east of it. A
// bearing taken across the pair (0 degrees) would count two U-turns on A, and send the
// aircraft along B.
TEST(TaxiPath, NodesOnOneSpotMakeNoBendInTheParkingRoute) {
    Model m;
    const int top = m.node(0, 420, "A");
    const int split1 = m.node(0, 200, "A");
    const int split2 = m.node(0, 200, "A");
    const int bottom = m.node(0, -20, "A");
    m.chain({top, split1, split2, bottom});
    const int east1 = m.node(15, 380, "B");
    const int east2 = m.node(15, 20, "B");
    m.chain({top, east1, east2, bottom});
    m.apron(0, 480, "Apron", top);
    TaxiContext c = trip(m.m, PARKING, 0, 480, 180.0f, "", "G1");
    c.targetLat = latOf(-40);
    c.targetLon = lonOf(0);
    c.targetHeadingDeg = 180.0f;
    c.targetHeadingValid = true;
    TaxiPathResult r;
    ASSERT_TRUE(BuildTaxiPath(c, r)) << r.error;
    const std::vector<int> nodes = nodesOf(r);
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), split1), nodes.end()) << r.routeText;
    EXPECT_EQ(std::find(nodes.begin(), nodes.end(), east1), nodes.end()) << r.routeText;
}

TEST(TaxiPath, EdgeCosts) {
    Model m;
    const int r0 = m.node(0, 0, "R", true);
    const int r1 = m.node(100, 0, "R", true);
    const int t0 = m.node(0, 50, "T");
    const int t1 = m.node(0, 50, "T");  // on top of t0
    m.link(r0, r1);
    m.link(t0, t1);
    const auto g = detail::BuildTaxiGraph(m.m, nullptr);
    ASSERT_EQ(g.first[r0 + 1] - g.first[r0], 1);
    EXPECT_NEAR(g.edges[g.first[r0]].cost, 100.0f + 600.0f, 0.01f);  // runway to runway
    EXPECT_FLOAT_EQ(g.edges[g.first[t0]].cost, 0.5f);                // never below 0.5
}

TEST(TaxiPath, ShortestPathFailsOnAnUnreachableGoal) {
    Model m;
    const int a = m.node(0, 0, "A");
    const int b = m.node(100, 0, "A");
    const int island = m.node(500, 0, "I");
    m.link(a, b);
    const auto g = detail::BuildTaxiGraph(m.m, nullptr);
    std::vector<int> path;
    float cost = 0.0f;
    EXPECT_FALSE(detail::ShortestTaxiPath(g, a, island, &path, &cost));
    EXPECT_EQ(cost, std::numeric_limits<float>::max());
    EXPECT_TRUE(detail::ShortestTaxiPath(g, a, a, &path, &cost));
    EXPECT_EQ(path, std::vector<int>{a});
    EXPECT_EQ(cost, 0.0f);
    EXPECT_FALSE(detail::ShortestTaxiPath(g, -1, a, &path, &cost));
}

// Route text, hold-short and runway indices and crossings from the points alone.
TEST(TaxiPath, FinalizeNamesTheRouteAndTheCrossings) {
    Model m;
    m.runway("09", 0, 0, "27", 2000, 0);
    m.runway("18", 1500, 1000, "36", 1500, -1000);
    m.holdShort(500, 60);
    TaxiPathResult r;
    const auto add = [&](double east, double north, const char* name) {
        TaxiPathPoint p;
        p.lat = latOf(north);
        p.lon = lonOf(east);
        p.name = name;
        r.points.push_back(p);
    };
    // North of 09/27, across it, then east across 18/36 on one segment.
    add(500, 100, "A");
    add(500, 55, "A");
    add(500, -100, "B");
    add(2000, -100, " ");
    add(2100, -100, "HOLD_SHORT");
    TaxiContext c = trip(m.m, PARKING, 500, 100, 180, "", "");
    detail::FinalizeTaxiPathResult(c, r);
    EXPECT_EQ(r.routeText, "A, B");
    EXPECT_EQ(r.holdShortIndex, 1);
    EXPECT_EQ(r.runwayIndex, -1);
    ASSERT_EQ(r.crossings.size(), 2u);
    // One crossing per runway, named by the end listed first.
    EXPECT_STREQ(r.crossings[0].runway, "09");
    EXPECT_EQ(r.crossings[0].pointIndex, 2);
    EXPECT_NEAR(r.crossings[0].lat, latOf(0), 1e-7);
    EXPECT_STREQ(r.crossings[1].runway, "18");
    EXPECT_EQ(r.crossings[1].pointIndex, 3);

    // A departure never lists its own runway (either end) as a crossing.
    c.mode = HOLD_SHORT;
    c.runway = "27";
    detail::FinalizeTaxiPathResult(c, r);
    ASSERT_EQ(r.crossings.size(), 1u);
    EXPECT_STREQ(r.crossings[0].runway, "18");
}

TEST(TaxiPath, FinalizeOrdersCrossingsOfOneSegmentAlongIt) {
    Model m;
    m.runway("36", 1000, -1000, "18", 1000, 1000);  // met second along the segment
    m.runway("01", 200, -1000, "19", 200, 1000);    // met first
    TaxiPathResult r;
    for (double east : {0.0, 1500.0}) {
        TaxiPathPoint p;
        p.lat = latOf(0);
        p.lon = lonOf(east);
        p.name = "A";
        r.points.push_back(p);
    }
    detail::FinalizeTaxiPathResult(trip(m.m, PARKING, 0, 0, 90, "", ""), r);
    ASSERT_EQ(r.crossings.size(), 2u);
    EXPECT_STREQ(r.crossings[0].runway, "01");
    EXPECT_STREQ(r.crossings[1].runway, "36");
}

TEST(TaxiPath, RouteTextStopsAfterTheNameThatPassesOneHundredTwentyCharacters) {
    Model m;
    TaxiPathResult r;
    for (int k = 0; k < 30; ++k) {
        TaxiPathPoint p;
        p.name = "Taxiway" + std::to_string(k);  // 8 or 9 characters, 10 or 11 with ", "
        r.points.push_back(p);
    }
    detail::FinalizeTaxiPathResult(trip(m.m, HOLD_SHORT, 0, 0, 0, "", ""), r);
    EXPECT_GT(r.routeText.size(), 120u);
    EXPECT_LT(r.routeText.size(), 132u);
    EXPECT_EQ(r.routeText.substr(r.routeText.size() - 9), "Taxiway12");
}

TEST(TaxiPath, RailPointsNearTheFirstNodeAndTheParking) {
    Model m;
    const int a = m.node(0, 0, "A");
    const int b = m.node(100, 0, "A");
    m.link(a, b);
    // Aircraft 1.5 m from the first node: no aircraft point; parking 1.5 m from the last
    // node: no parking point.
    TaxiContext c = trip(m.m, PARKING, 1.5, 0, 90, "", "G1");
    c.targetLat = latOf(0);
    c.targetLon = lonOf(101.5);
    TaxiPathResult r;
    detail::BuildRailPoints(c, {a, b}, r, detail::TaxiNodeCandidate());
    EXPECT_EQ(nodesOf(r), (std::vector<int>{a, b}));
    EXPECT_EQ(r.rail.size(), 6u);
    // 30 m away both are added.
    c.lon = lonOf(-30);
    c.targetLon = lonOf(130);
    detail::BuildRailPoints(c, {a, b}, r, detail::TaxiNodeCandidate());
    EXPECT_EQ(nodesOf(r), (std::vector<int>{-1, a, b, -1}));
    EXPECT_EQ(r.points.back().name, "G1");
    EXPECT_EQ(r.rail.size(), 8u);  // the aircraft once, first in the rail
    c.targetLabel = "";
    detail::BuildRailPoints(c, {a, b}, r, detail::TaxiNodeCandidate());
    EXPECT_EQ(r.points.back().name, "parking");
}

// The data names a one-digit runway end with or without its leading zero; the reciprocal
// is always worked out with it. Either spelling is the same end; nothing else is.
TEST(TaxiPath, RunwayDesignatorsMatchWithOrWithoutALeadingZero) {
    struct Case {
        const char *a, *b;
        bool same;
    };
    const Case cases[] = {
        {"4", "04", true},  {"04", "4", true},    {"4L", "04L", true}, {"22", "22", true},    {"", "", true},
        {"4", "22", false}, {"4L", "04R", false}, {"4", "40", false},  {"04", "40", false},   {"4", "", false},
        {"10", "1", false}, {"H1", "H01", false}, {nullptr, "", true}, {"4", nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detail::SameRunwayDesignator(c.a, c.b), c.same)
            << (c.a ? c.a : "(null)") << " / " << (c.b ? c.b : "(null)");
    }
    EXPECT_TRUE(detail::SameRunwayDesignator(detail::ReciprocalRunwayDesignator("22").c_str(), "4"));
    EXPECT_TRUE(detail::SameRunwayDesignator(detail::ReciprocalRunwayDesignator("22R").c_str(), "4L"));
}

}  // namespace

}  // namespace file_TaxiPathTest
