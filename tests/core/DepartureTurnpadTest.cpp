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
// to the node nearest each runway end: at 04 it goes on into the pad and ends beside the
// runway, off its centre line; 22 has no pad, and the route ends on the runway there.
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
        const bool onRunway = nodes[pts.back().index].isRunway;
        EXPECT_EQ(!onRunway, k.endsInPad);
        if (!k.endsInPad) continue;
        EXPECT_GT(std::fabs(perp), 20.0) << "the pad lies beside the runway";
        // The route reaches the runway end node before it turns into the pad.
        bool passedEnd = false;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            ASSERT_TRUE(
                TaxiRunwayFrame_Project(frame, pilotObj.departureAirport, pts[i].index, &along, &perp, &distance));
            passedEnd = passedEnd || distance < 5.0;
        }
        EXPECT_TRUE(passedEnd);
        for (const auto& p : pts) EXPECT_NE(p.name, "TURNPAD") << "a pad in the network needs no synthetic points";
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
    // The approach and the runway; R1 at the given along.
    void approach(double rwyNodeAlong) {
        t0 = node(300.0, 60.0, "A");
        t1 = node(60.0, 40.0, "A");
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

// The path to R1 goes on to the gateway and the deep node of the pad; it stays as it is when
// R1 lies 95 m inside the end, and ends at the gateway when no deep node lies beyond.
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
        approach(k.rwyNodeAlong);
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

// A chain of pad nodes from T1 round to the pad: the route takes it instead of R1 when it is
// at most 10 nodes longer than the path, else it goes to R1, the gateway and the deep node.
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
        } else {
            expected.insert(expected.end(), {r1, g, d});
        }
        EXPECT_EQ(path, expected);
    }
}

// Synthetic points from a painted marking beside the end (mean along 30 m, mean perp 42 m):
// the route's last point (R1) gives way to "TURNPAD" points numbered from -1000 that end at
// the marking's centre; a first point on the centre line comes only when the route runs a
// long way down the runway before. A marking with a point 25 m on the far side of the centre
// line is no pad for a route that approaches from the north, but is for one with no side.
TEST_F(TurnpadNetworkTest, PaintedMarkingGivesSyntheticPadPoints) {
    struct Case {
        const char* what;
        double t1Along, t1Perp;
        bool wrongSidePoint;
        std::size_t padPoints;
    };
    const Case cases[] = {
        {"from the north, near the end", 60.0, 40.0, false, 3},
        {"from the north, far down the runway", 300.0, 40.0, false, 4},
        {"from the north, marking across the centre line", 60.0, 40.0, true, 0},
        {"no side of approach, marking across the centre line", 60.0, 0.0, true, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        pilotObj.departureAirport.puntiTaxi.clear();
        pilotObj.taxiPoints.clear();
        const int a = node(500.0, k.t1Perp, "A");
        const int b = node(k.t1Along, k.t1Perp, "A");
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
        if (k.padPoints == 0) {
            ASSERT_EQ(pts.size(), 3u);
            EXPECT_EQ(pts.back().index, r);
            continue;
        }
        ASSERT_EQ(pts.size(), 2u + k.padPoints);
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
