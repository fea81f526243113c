// The runway-end turn pad of the departure route.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "AptDatFixtures.h"
#include "RealTaxiAirports.h"
#include "base/FixedText.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiRecords.h"

namespace file_DepartureTurnpadTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

class DepartureTurnpadTest : public AptDatTestBase {
protected:
    void load(const std::string& ident) {
        ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::fixturePath(ident + ".dat"), ident), 1);
    }
    void departFrom(const std::string& parking, const std::string& runway) {
        const Parser::runway* r = nullptr;
        for (const auto& e : pilotObj.departureAirport.runways)
            if (runway == e.name) r = &e;
        ASSERT_NE(r, nullptr);
        realtaxi::departOn(*r, &pilotObj);
        for (const auto& p : pilotObj.departureAirport.parkings)
            if (p.name == parking) {
                pilotObj.lat = p.lat;
                pilotObj.lon = p.lon;
                pilotObj.heading = p.heading;
            }
    }
};

// Altlichtenwarth has one runway, 04/22, and a taxiway pad beside the 04 end whose edges
// are named after the runway ("04/22"); taxiway A joins the apron to the pad and to a
// point halfway down the runway. Without hold-short bars the local search leads the route
// to the node nearest each runway end. At 04 it comes down A into the pad, whose last node
// before the runway end lies just beyond the threshold: the pad would lead it onto the end
// node and back over that same node, so the route stops there, off the runway, and never
// goes onto it. 22 has no pad, and the route ends on the runway there.
TEST_F(DepartureTurnpadTest, RealPadAtTheRunwayEnd) {
    load("LOAR");
    const auto& nodes = pilotObj.departureAirport.puntiTaxi;
    struct Case {
        const char* runway;
        bool endsInPad;
    };
    for (const Case k : {Case{"04", true}, Case{"22", false}}) {
        SCOPED_TRACE(k.runway);
        departFrom("Ramp 1", k.runway);
        pilotObj.taxiPoints.clear();
        TracciaTaxiPath(&pilotObj);
        const auto& pts = pilotObj.taxiPoints;
        ASSERT_GE(pts.size(), 3u);
        EXPECT_EQ(pts.front().name, "A");
        const TaxiRunwayFrame frame = TaxiRunwayFrame_FromSlot(pilotObj.RunwayDeparture);
        double along = 0.0, perp = 0.0, distance = 0.0;
        ASSERT_TRUE(
            TaxiRunwayFrame_Project(frame, pilotObj.departureAirport, pts.back().index, &along, &perp, &distance));
        EXPECT_LT(distance, 60.0);
        if (!k.endsInPad) {
            EXPECT_TRUE(nodes[pts.back().index].isRunway);
            continue;
        }
        EXPECT_EQ(pts.back().name, "04/22") << "a node of the pad";
        EXPECT_LT(along, 0.0) << "beyond the threshold";
        for (std::size_t i = 0; i < pts.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FALSE(nodes[pts[i].index].isRunway) << "the route keeps off the runway";
            for (std::size_t j = 0; j < i; ++j) EXPECT_NE(pts[j].index, pts[i].index) << "no node twice";
            EXPECT_NE(pts[i].name, "TURNPAD") << "a pad in the network needs no synthetic points";
        }
    }
}

// A made-up runway 09 whose end lies at 0,0 heading east, so along is metres east and perp
// metres north of the end. The route comes from the north-east (T0, T1) to R1, the runway
// node 10 m inside the end; G and D are pad nodes north of the end.
class TurnpadNetworkTest : public DepartureTurnpadTest {
protected:
    void SetUp() override {
        DepartureTurnpadTest::SetUp();
        CopyText(pilotObj.departureRunway, sizeof pilotObj.departureRunway, "09");
        auto& slot = pilotObj.RunwayDeparture;
        slot.id = 9;
        slot.lat = 0.0f;
        slot.lon = 0.0f;
        slot.heading = 90.0f;
        frame = TaxiRunwayFrame_FromSlot(slot);
    }
    int node(double along, double perp, const char* name, bool runway = false) {
        auto& nodes = pilotObj.departureAirport.puntiTaxi;
        Parser::linePoint p;
        p.index = static_cast<int>(nodes.size());
        p.group = p.index;
        p.name = name;
        p.lat = perp / 111000.0;
        p.lon = along / 111000.0;
        p.isRunway = runway;
        nodes.push_back(p);
        return p.index;
    }
    void link(int a, int b) {
        auto& nodes = pilotObj.departureAirport.puntiTaxi;
        nodes[a].neighbours.push_back(b);
        nodes[b].neighbours.push_back(a);
    }
    // The approach and the runway; R1 at the given along. T1 lies beside the runway (40 m
    // north, the pad's side) unless given elsewhere: on the runway as a runway node (the route
    // comes along the runway) or beyond its end.
    void approach(double rwyNodeAlong, double t1Along = 60.0, double t1Perp = 40.0, bool t1OnRunway = false) {
        t0 = node(300.0, 60.0, "A");
        t1 = node(t1Along, t1Perp, t1OnRunway ? "09/27" : "A", t1OnRunway);
        r0 = node(300.0, 0.0, "09/27", true);
        r1 = node(rwyNodeAlong, 0.0, "09/27", true);
        link(t0, t1);
        link(t1, r1);
        link(r0, r1);
    }
    std::vector<int> extend() { return DepartureTaxi_ExtendIntoTurnpad(&pilotObj, frame, {t0, t1, r1}, r1); }
    TaxiRunwayFrame frame;
    int t0 = -1, t1 = -1, r0 = -1, r1 = -1;
};

// Which nodes near the end belong to the pad: the departure runway's names only, off the
// runway, inside the window around its end.
TEST_F(TurnpadNetworkTest, PadNodesAreNamedAfterTheDepartureRunway) {
    struct Case {
        const char* name;
        double along, perp;
        bool runway;
        bool pad;
    };
    const Case cases[] = {
        {"09", -20.0, 30.0, false, true},      {"09/27", -20.0, 30.0, false, true},
        {"27/09", -20.0, 30.0, false, true},   {"11/29", -20.0, 30.0, false, false},
        {"CL", -20.0, 30.0, false, false},     {"09L/27R", -20.0, 30.0, false, false},
        {"B", -20.0, 30.0, false, false},      {"09/27", -20.0, 0.0, true, false},
        {"09/27", -90.0, 30.0, false, false},  {"09/27", 300.0, 150.0, false, false},
        {"09/27", 100.0, 185.0, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " at " + std::to_string(k.along) + "/" + std::to_string(k.perp));
        const int i = node(k.along, k.perp, k.name, k.runway);
        EXPECT_EQ(TaxiRunwayFrame_IsTurnpadNode(frame, &pilotObj, i), k.pad);
    }
    EXPECT_FALSE(TaxiRunwayFrame_IsTurnpadNode(frame, &pilotObj, -1));
    EXPECT_FALSE(TaxiRunwayFrame_IsTurnpadNode(frame, &pilotObj, 1000));
}

// The path to R1 goes on to the gateway and the deep node of the pad when it comes along the
// runway; it stays as it is when R1 lies 95 m inside the end, and ends at the gateway when no
// deep node lies beyond.
TEST_F(TurnpadNetworkTest, FallbackPathIsExtendedIntoThePad) {
    struct Case {
        const char* what;
        double rwyNodeAlong;
        bool withDeep;
        int extraNodes;
    };
    for (const Case k : {Case{"gateway and deep node", 10.0, true, 2}, Case{"no deep node", 10.0, false, 1},
                         Case{"runway node 95 m inside the end", 95.0, true, 0}}) {
        SCOPED_TRACE(k.what);
        pilotObj.departureAirport.puntiTaxi.clear();
        approach(k.rwyNodeAlong, 150.0, 0.0, true);
        const int g = node(-20.0, 30.0, "09/27");
        link(r1, g);
        int d = -1;
        if (k.withDeep) {
            d = node(-20.0, 80.0, "09/27");
            link(g, d);
        }
        const std::vector<int> path = extend();
        ASSERT_EQ(path.size(), 3u + k.extraNodes);
        EXPECT_EQ(path[2], r1);
        if (k.extraNodes >= 1) {
            EXPECT_EQ(path[3], g);
        }
        if (k.extraNodes == 2) {
            EXPECT_EQ(path[4], d);
        }
    }
}

// A pad is where a route that enters the runway at its end turns round. One that comes onto
// R1 from beside the runway and would go into a pad on that same side, or that the pad would
// take back over a node it has passed, would turn back over the hold line: the route ends at
// its last node before the runway instead. The gateway G lies 30 m north of the end, the deep
// node D 80 m north or, for the far side, 80 m south.
TEST_F(TurnpadNetworkTest, PadOnlyWhereTheRouteEntersAtTheEnd) {
    enum End { Pad, BeforeRunway };
    struct Case {
        const char* what;
        double t1Along, t1Perp;
        bool t1OnRunway;
        double gPerp;      // the gateway's perp; D lies 80 m out on the same side
        bool gatewayIsT1;  // R1's only neighbour off the runway is T1, D (not a pad node) beyond it
        End end;
    };
    const Case cases[] = {
        {"along the runway", 150.0, 0.0, true, 30.0, false, Pad},
        {"from beyond the end", -60.0, 5.0, false, 30.0, false, Pad},
        {"from beside, the pad on that side", 60.0, 40.0, false, 30.0, false, BeforeRunway},
        {"from beside, the gateway on the line beyond the end", 60.0, 40.0, false, 5.0, false, BeforeRunway},
        {"from beside, the pad on the far side: the gateway would be the node it came from", 60.0, -40.0, false, 30.0,
         false, BeforeRunway},
        {"from beyond the end, the pad back over the node it came from", -60.0, 5.0, false, 0.0, true, BeforeRunway},
        // The node it came from lies nearer the end than the pad's gateway: the pad is still
        // the way on, never the way back.
        {"from beyond the end, close by, with the pad beside", -12.0, 3.0, false, 30.0, false, Pad},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        pilotObj.departureAirport.puntiTaxi.clear();
        approach(10.0, k.t1Along, k.t1Perp, k.t1OnRunway);
        std::vector<int> pad;
        if (k.gatewayIsT1) {
            pad = {t1, node(k.t1Along, 80.0, "B")};
        } else {
            pad = {node(-20.0, k.gPerp, "09/27"), node(-20.0, 80.0, "09/27")};
            link(r1, pad[0]);
        }
        link(pad[0], pad[1]);
        std::vector<int> expected = {t0, t1};
        if (k.end == Pad) {
            expected.push_back(r1);
            expected.insert(expected.end(), pad.begin(), pad.end());
        }
        EXPECT_EQ(extend(), expected);
    }
}

// A route that would keep no more than its first node when it ends before the runway keeps
// its way onto the runway end instead, without the pad (a route of one point is none).
TEST_F(TurnpadNetworkTest, RouteFromBesideTheEndKeepsItsWayOntoTheRunway) {
    t1 = node(20.0, 40.0, "A");
    r1 = node(10.0, 0.0, "09/27", true);
    const int g = node(-20.0, 30.0, "09/27");
    const int d = node(-20.0, 80.0, "09/27");
    link(t1, r1);
    link(r1, g);
    link(g, d);
    EXPECT_EQ(DepartureTaxi_ExtendIntoTurnpad(&pilotObj, frame, {t1, r1}, r1), (std::vector<int>{t1, r1}));
}

// A chain of pad nodes from T1 round to the pad: the route takes it instead of R1 when it is
// at most 10 nodes longer than the path. A longer one is refused, and R1, the gateway and the
// deep node would take the route from beside the runway back to that side: it ends at T1. A
// "side route" that comes back over R1 and the node it came from is none.
TEST_F(TurnpadNetworkTest, SideRouteAvoidsTheRunwayNodeUnlessTooLong) {
    for (const int chain : {10, 11}) {
        SCOPED_TRACE(chain);
        pilotObj.departureAirport.puntiTaxi.clear();
        approach(10.0);
        const int g = node(-20.0, 30.0, "09/27");
        const int d = node(-20.0, 80.0, "09/27");
        link(r1, g);
        link(g, d);
        // Only the chain's last node lies within 95 m of the pad (of D).
        std::vector<int> q;
        for (int k = 0; k < chain; ++k) {
            q.push_back(node(250.0 - 260.0 * k / (chain - 1), 170.0, "09"));
            link(k == 0 ? t1 : q[k - 1], q[k]);
        }
        const std::vector<int> path = extend();
        std::vector<int> expected = {t0, t1};
        if (chain + 3 <= 3 + 10) {  // the new path against the old one of 3 nodes
            expected.insert(expected.end(), q.begin(), q.end());
            expected.push_back(d);
        }
        EXPECT_EQ(path, expected);
    }

    // The pad's nodes bear the runway's name, and so does T1: the side route found from T1
    // runs over R1 (not a runway node here) and back through T1 into the pad.
    pilotObj.departureAirport.puntiTaxi.clear();
    t0 = node(300.0, 60.0, "A");
    t1 = node(-5.0, 8.0, "09/27");
    r1 = node(1.0, 0.0, "09/27");
    const int d = node(-3.0, 27.0, "09/27");
    link(t0, d);
    link(d, t1);
    link(t1, r1);
    EXPECT_EQ(DepartureTaxi_ExtendIntoTurnpad(&pilotObj, frame, {t0, d, t1, r1}, r1), (std::vector<int>{t0, d, t1}));
}

// Synthetic points from a painted marking beside the end (mean along 30 m, mean perp 42 m):
// the route's last point (R1) gives way to "TURNPAD" points numbered from -1000 that end at
// the marking's centre; a first point on the centre line comes only when the route runs a
// long way down the runway before. The route comes from A, 40 m north of the runway, to B on
// the centre line. A marking with a point 25 m on the far side of the centre line is no pad
// for a route that approaches from the north, but is for one with no side. A route that
// comes to R1 from beside the runway (B 40 m north) would turn back over the hold line into
// the marking on that side: it ends at B.
TEST_F(TurnpadNetworkTest, PaintedMarkingGivesSyntheticPadPoints) {
    struct Case {
        const char* what;
        double aPerp, bAlong, bPerp;
        bool bOnRunway;
        bool wrongSidePoint;
        int padPoints;  // -1: the route ends at B
    };
    const Case cases[] = {
        {"from the north along the runway, near the end", 40.0, 60.0, 0.0, true, false, 3},
        {"from the north along the runway, far down it", 40.0, 300.0, 0.0, true, false, 4},
        {"from the north, marking across the centre line", 40.0, 60.0, 0.0, true, true, 0},
        {"no side of approach, marking across the centre line", 0.0, 60.0, 0.0, false, true, 3},
        {"from beside the runway, near the end", 40.0, 60.0, 40.0, false, false, -1},
        {"from beside the runway, far down it", 40.0, 300.0, 40.0, false, false, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        pilotObj.departureAirport.puntiTaxi.clear();
        pilotObj.taxiPoints.clear();
        const int a = node(500.0, k.aPerp, "A");
        const int b = node(k.bAlong, k.bPerp, k.bOnRunway ? "09/27" : "A", k.bOnRunway);
        const int r = node(10.0, 0.0, "09/27", true);
        for (int i : {a, b, r}) {
            const auto& n = pilotObj.departureAirport.puntiTaxi[i];
            pilotObj.AddTaxiPoint(n.indexInFeature, n.index, 0.0f, n.name, n.group, n.lat, n.lon);
        }
        Parser::DebugLinearFeature marking;
        for (const auto& at : std::vector<std::pair<double, double>>{{-10.0, 20.0}, {30.0, 42.0}, {70.0, 64.0}})
            marking.nodes.push_back({at.second / 111000.0, at.first / 111000.0});
        if (k.wrongSidePoint) marking.nodes.push_back({-25.0 / 111000.0, 30.0 / 111000.0});
        pilotObj.departureAirport.linearFeatures = {marking};

        DepartureTaxi_AddSyntheticTurnpad(frame, {a, b, r}, &pilotObj);
        const auto& pts = pilotObj.taxiPoints;
        if (k.padPoints < 0) {
            ASSERT_EQ(pts.size(), 2u);
            EXPECT_EQ(pts.back().index, b);
            continue;
        }
        if (k.padPoints == 0) {
            ASSERT_EQ(pts.size(), 3u);
            EXPECT_EQ(pts.back().index, r);
            continue;
        }
        ASSERT_EQ(pts.size(), 2u + static_cast<std::size_t>(k.padPoints));
        for (std::size_t i = 2; i < pts.size(); ++i) {
            EXPECT_EQ(pts[i].name, "TURNPAD");
            EXPECT_EQ(pts[i].id, -1000 - static_cast<int>(i - 2));
            EXPECT_EQ(pts[i].index, pts[i].id);
        }
        // Ends at the marking's centre, after its point farthest along.
        double meanAlong = 0.0, meanPerp = 0.0;
        for (const auto& n : marking.nodes) {
            meanAlong += n.lon * 111000.0 / static_cast<double>(marking.nodes.size());
            meanPerp += n.lat * 111000.0 / static_cast<double>(marking.nodes.size());
        }
        EXPECT_NEAR(pts.back().lon * 111000.0, meanAlong, 0.01);
        EXPECT_NEAR(pts.back().lat * 111000.0, meanPerp, 0.01);
        const auto& entry = pts[pts.size() - 3];
        EXPECT_NEAR(entry.lon * 111000.0, 70.0, 0.01);
        EXPECT_NEAR(entry.lat * 111000.0, 64.0, 0.01);
        if (k.padPoints == 4) {
            EXPECT_NEAR(pts[2].lat * 111000.0, 4.0, 0.01) << "on the centre line, 4 m to the pad's side";
            EXPECT_NEAR(pts[2].lon * 111000.0, 115.0, 0.01);
        }
    }
}

}  // namespace

}  // namespace file_DepartureTurnpadTest
