// The local taxi search of the departure airport (integer costs, runway crossings avoided
// when the detour is short), its small helpers, the copy of a shared route into the
// flight's taxi points, the taxi distance and the developer GeoJSON of the network.
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "FreshFlight.h"
#include "TaxiModel.h"
#include "XPLMUtilities.h"
#include "base/DeveloperMode.h"
#include "base/TextUtils.h"
#include "taxi/TaxiRecords.h"
#include "taxi/TaxiSearch.h"

namespace file_TaxiSearchTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

using taximodel::latOf;
using taximodel::lonOf;
using taximodel::Model;

class TaxiSearchTest : public FreshFlightTest {
protected:
    void TearDown() override {
        CROSSING_PENALTY = 38;
        RWY_EDGE_COST = 50;
        DETOUR_RATIO_THRESHOLD_X10 = 16;
        FreshFlightTest::TearDown();
    }
    Parser& airport() { return pilotObj.departureAirport; }
};

TEST_F(TaxiSearchTest, EdgeBaseCostCountsStepsOfTwentyFiveMetres) {
    Model m;
    const int a = m.node(0, 0, "A");
    const int same = m.node(0, 0, "A");
    const int at37 = m.node(37, 0, "A");
    const int at38 = m.node(38, 0, "A");
    // 111000 m a degree here against the model's 111320: 37 m and 38 m in its metres.
    m.m.puntiTaxi[at37].lon = m.m.puntiTaxi[a].lon + 37.0 / (111000.0 * std::cos(47.0 * geo::kDegToRad));
    m.m.puntiTaxi[at38].lon = m.m.puntiTaxi[a].lon + 38.0 / (111000.0 * std::cos(47.0 * geo::kDegToRad));
    EXPECT_EQ(Dijkstra_EdgeBaseCost(m.m, a, same), 1);
    EXPECT_EQ(Dijkstra_EdgeBaseCost(m.m, a, at37), 1);
    EXPECT_EQ(Dijkstra_EdgeBaseCost(m.m, a, at38), 2);
    EXPECT_EQ(Dijkstra_EdgeBaseCost(m.m, a, 99), 1);
    EXPECT_EQ(Dijkstra_PathCost(m.m, {a, at38, 99}), 3);
    EXPECT_EQ(Dijkstra_PathCost(m.m, {a}), 0);
}

// A start 100 m west of runway 18/36 and an end 100 m east of it: straight across on one
// edge (200 m, crossing) or round the runway's south end (a detour of 2,400 m).
struct CrossingField {
    int start, end;
    explicit CrossingField(Parser& out) {
        Model m;
        m.runway("18", 0, 1000, "36", 0, -1000);
        start = m.node(-100, 0, "W");
        end = m.node(100, 0, "E");
        m.link(start, end);
        const int sw = m.node(-100, -1100, "S");
        const int se = m.node(100, -1100, "S");
        m.chain({start, sw, se, end});
        out = m.m;
    }
};

TEST_F(TaxiSearchTest, FindPathPenalisesCrossingsOnlyWithADepartureRunway) {
    const CrossingField f(airport());
    // A penalty too large to pay: round the runway.
    CROSSING_PENALTY = 1000;
    EXPECT_EQ(Dijkstra_FindPath(&pilotObj, f.start, f.end, "36", nullptr).size(), 4u);
    // No designator: no checked runway, straight across.
    EXPECT_EQ(Dijkstra_FindPath(&pilotObj, f.start, f.end, "", nullptr), (std::vector<int>{f.start, f.end}));
    EXPECT_EQ(Dijkstra_FindPath(&pilotObj, f.start, f.start, "36", nullptr), std::vector<int>{f.start});
    EXPECT_TRUE(Dijkstra_FindPath(&pilotObj, f.start, 99, "36", nullptr).empty());
    // Only the runways of the avoid set are checked.
    const std::set<std::string> other = {"09"};
    EXPECT_EQ(Dijkstra_FindPath(&pilotObj, f.start, f.end, "36", &other).size(), 2u);
}

// Searches kept between calls from one start serve only a call with the same designator,
// avoid set and tuning values: each call below gives the path of a separate call, though
// consecutive ones differ only in one of them.
TEST_F(TaxiSearchTest, SearchesKeptBetweenCallsGiveThePathsOfSeparateCalls) {
    const CrossingField f(airport());
    const int southEast = 3;  // the detour's corner east of the runway
    const std::set<std::string> other = {"09"}, same = {"36"};
    struct Call {
        int penalty;
        int end;
        const char* designator;
        const std::set<std::string>* avoid;
        std::size_t nodes;  // 2 straight across, 4 round the end
    };
    const Call calls[] = {
        {1000, f.end, "36", nullptr, 4},                                        // too dear to cross
        {0, f.end, "36", nullptr, 2},                                           // free to cross
        {1000, f.end, "", nullptr, 2},                                          // no runway checked
        {1000, f.end, "36", &other, 2},                                         // another runway checked
        {1000, f.end, "36", &same, 4},                                          // this runway checked
        {1000, southEast, "36", nullptr, 3},                                    // the same search, to another end
        {1000, f.end, "36", nullptr, 4},     {0, southEast, "36", nullptr, 3},  // two ways of equal cost
    };
    DijkstraSearches kept;
    for (const Call& c : calls) {
        SCOPED_TRACE(std::to_string(c.penalty) + " to " + std::to_string(c.end) + " " + c.designator);
        CROSSING_PENALTY = c.penalty;
        const std::vector<int> carried = Dijkstra_FindPath(&pilotObj, f.start, c.end, c.designator, c.avoid, &kept);
        EXPECT_EQ(carried, Dijkstra_FindPath(&pilotObj, f.start, c.end, c.designator, c.avoid));
        EXPECT_EQ(carried.size(), c.nodes);
    }
    // Dijkstra_Smart passes them to each of its searches.
    CROSSING_PENALTY = 0;
    DETOUR_RATIO_THRESHOLD_X10 = 130;
    EXPECT_EQ(Dijkstra_Smart(&pilotObj, f.start, f.end, "36", &kept), Dijkstra_Smart(&pilotObj, f.start, f.end, "36"));
    EXPECT_EQ(CROSSING_PENALTY, 0);  // restored
}

// Searches kept for a request over frames lay out their edge table a frame's share at a
// time, before their first search: no frame lays out more of it than its share (a hostile
// network's table is megabytes, touched for the first time), and the path found once the
// table is whole and the search carried on is the one a search made at once gives.
TEST_F(TaxiSearchTest, KeptSearchesLayTheirEdgeTableAFramesShareAtATime) {
    Model m;
    constexpr int kSide = 20;
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) m.node(c * 30.0, r * 30.0, "G");
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) {
            if (c > 0) m.link(r * kSide + c - 1, r * kSide + c);
            if (r > 0) m.link((r - 1) * kSide + c, r * kSide + c);
        }
    airport() = m.m;
    const int start = 0, end = kSide * kSide - 1;
    const std::vector<int> whole = Dijkstra_FindPath(&pilotObj, start, end, "36", nullptr);
    ASSERT_FALSE(whole.empty());

    VK::TaxiPath::detail::WorkBudget budget;
    DijkstraSearches kept(&budget);
    constexpr long long kShare = 1000;  // the table's 1,520 edges take more than one frame
    std::vector<int> path;
    int frames = 0;
    for (; frames < 50 && path.empty(); ++frames) {
        budget.SetFrameShare(kShare);
        const std::size_t laid = kept.edges.size();
        path = Dijkstra_FindPath(&pilotObj, start, end, "36", nullptr, &kept);
        EXPECT_LE(kept.edges.size() - laid, static_cast<std::size_t>(kShare)) << "frame " << frames;
        if (path.empty()) {
            EXPECT_TRUE(budget.FrameSpent()) << "frame " << frames;
        }
    }
    EXPECT_EQ(path, whole);
    EXPECT_GT(frames, 2);
    EXPECT_FALSE(budget.LimitReached());
}

// With two runways, the kept searches check the runways of each call's avoid set alone,
// by either end's designator: a path meets only the runway it crosses.
TEST_F(TaxiSearchTest, KeptSearchesCheckOnlyTheRunwaysOfTheAvoidSet) {
    const CrossingField f(airport());
    // Runway 09/27 north of 18/36, with a path straight across it (200 m) or round its east
    // end (2,600 m).
    Model m;
    m.m = airport();
    m.runway("09", -1000, 3000, "27", 1000, 3000);
    const int south = m.node(0, 2900, "P");
    const int north = m.node(0, 3100, "Q");
    m.link(south, north);
    const int se = m.node(1200, 2900, "R");
    const int ne = m.node(1200, 3100, "R");
    m.chain({south, se, ne, north});
    airport() = m.m;
    const std::set<std::string> first = {"09"}, second = {"27"}, other = {"36"}, otherEnd = {"18"};
    struct Call {
        int start, end;
        const std::set<std::string>* avoid;
        std::size_t nodes;  // 2 straight across, 4 round the end
    };
    const Call calls[] = {
        {south, north, nullptr, 4},   {south, north, &first, 4},   {south, north, &second, 4},
        {south, north, &other, 2},    {f.start, f.end, &first, 2}, {f.start, f.end, &otherEnd, 4},
        {f.start, f.end, nullptr, 4},
    };
    CROSSING_PENALTY = 1000;
    DijkstraSearches kept;
    for (const Call& c : calls) {
        SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.end) + " avoiding " +
                     (c.avoid ? *c.avoid->begin() : std::string("all")));
        const std::vector<int> carried = Dijkstra_FindPath(&pilotObj, c.start, c.end, "36", c.avoid, &kept);
        EXPECT_EQ(carried, Dijkstra_FindPath(&pilotObj, c.start, c.end, "36", c.avoid));
        EXPECT_EQ(carried.size(), c.nodes);
    }
}

TEST_F(TaxiSearchTest, SmartAvoidsACrossingWhenTheDetourIsShortEnough) {
    const CrossingField f(airport());
    struct Case {
        int ratioX10;
        const char* designator;
        std::size_t nodes;  // 2 straight across, 4 round the end
    };
    // The detour is 12 times the straight route.
    const Case cases[] = {
        {130, "36", 4},  // 12 within 13: avoided
        {121, "36", 4},  // 12 within 12.1: avoided
        {100, "36", 2},  // beyond 10: crossed
        {16, "36", 2},   // the default 1.6
        {130, "", 2},    // no departure runway: the avoid searches find the baseline again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratioX10);
        DETOUR_RATIO_THRESHOLD_X10 = c.ratioX10;
        EXPECT_EQ(Dijkstra_Smart(&pilotObj, f.start, f.end, c.designator).size(), c.nodes);
        EXPECT_EQ(CROSSING_PENALTY, 38);  // restored
    }
    EXPECT_TRUE(Dijkstra_Smart(&pilotObj, 0, 99, "36").empty());
    EXPECT_EQ(CROSSING_PENALTY, 38);
}

// A taxiway across runway 09/27 through the runway's own node on its centre line. Each end's
// threshold has its own rounding: here 27's lies 0.5 m north of 09's line. A node between
// the two lines lies left of both ends, so the edge in crossed 09's line and the edge out
// 27's: the route paid the crossing twice with both ends checked, and a search told to avoid
// the runway took a route crossing it once elsewhere, however long. Across the runway, the
// penalty is paid once wherever the node lies.
TEST_F(TaxiSearchTest, ACrossingThroughARunwayNodeIsPaidOnce) {
    for (const double nodeNorth : {0.25, 0.0, -0.25, 0.75, 1.5}) {
        SCOPED_TRACE(nodeNorth);
        Model m;
        m.runway("09", 0, 0, "27", 1000, 0);
        m.m.runways[0].lat = static_cast<float>(latOf(0.0));
        m.m.runways[1].lat = static_cast<float>(latOf(0.5));
        const int south = m.node(500, -60, "A");
        const int on = m.node(500, nodeNorth, "A", true);
        const int north = m.node(500, 60, "A");
        m.chain({south, on, north});
        airport() = m.m;
        CROSSING_PENALTY = 1000;
        const std::vector<CheckedRunway> checked = Dijkstra_CheckedRunways(airport(), "09", nullptr);
        ASSERT_EQ(checked.size(), 2u);
        const int paid = Dijkstra_EdgeCost(&pilotObj, checked, south, on) +
                         Dijkstra_EdgeCost(&pilotObj, checked, on, north) -
                         Dijkstra_PathCost(airport(), {south, on, north});
        EXPECT_EQ(paid, 1000);
        const int back = Dijkstra_EdgeCost(&pilotObj, checked, north, on) +
                         Dijkstra_EdgeCost(&pilotObj, checked, on, south) -
                         Dijkstra_PathCost(airport(), {north, on, south});
        EXPECT_EQ(back, 1000);
    }
}

// Runway 09/27, 1,000 m along north 0: the runways a node path crosses twice. A crossing goes
// from one side to the other, beyond the half-width (26 m) on both, meeting the centre line
// within the runway or 55 m beyond an end.
TEST_F(TaxiSearchTest, RunwaysCrossedTwiceCountSidesBeyondTheHalfWidth) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> eastNorth;
        bool twice;
    };
    const Case cases[] = {
        {"across once", {{500, 100}, {500, -100}}, false},
        {"across and back", {{500, 100}, {500, -100}, {800, -100}, {800, 100}}, true},
        {"onto the runway and back to the same side", {{500, 100}, {500, 0}, {600, 0}, {600, 100}}, false},
        {"along the runway and off the other side", {{500, 100}, {500, 0}, {900, 0}, {900, -100}}, false},
        {"onto the edge of the runway and back", {{500, 100}, {500, -20}, {600, -20}, {600, 100}}, false},
        {"across and back 50 m beyond the far end", {{500, 100}, {500, -100}, {1050, -100}, {1050, 100}}, true},
        {"across and back 60 m beyond the far end", {{500, 100}, {500, -100}, {1060, -100}, {1060, 100}}, false},
        {"across, back and across again",
         {{500, 100}, {500, -100}, {600, -100}, {600, 100}, {700, 100}, {700, -100}},
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Model m;
        m.runway("09", 0, 0, "27", 1000, 0);
        std::vector<int> path;
        for (const auto& [east, north] : k.eastNorth) path.push_back(m.node(east, north, "A"));
        airport() = m.m;
        EXPECT_EQ(Taxi_RunwaysCrossedTwice(airport(), path),
                  k.twice ? std::set<std::string>{"09"} : std::set<std::string>{});
        pilotObj.taxiPoints.clear();
        for (int i : path) {
            const auto& n = airport().puntiTaxi[i];
            pilotObj.AddTaxiPoint(n.indexInFeature, n.index, 0.0f, n.name, n.group, n.lat, n.lon);
        }
        EXPECT_EQ(Taxi_RunwaysCrossedTwice(airport(), pilotObj.taxiPoints), Taxi_RunwaysCrossedTwice(airport(), path));
    }
}

// Runway 09/27 (1,000 m along north 0) between S (north) and E (south), 200 m apart on one
// edge; runway 18/36 runs north-south 200 m west of the 09 end. Round the west end of 09/27
// (1,800 m) crosses 18/36 twice; round the east end (2,200 m) crosses nothing. With the
// detour ratio at 13, avoiding 09/27 leads round the west end: the route goes round the east
// end instead, within the ratio. At 10 that is beyond the ratio, and so is it when no way
// leads round the east end: the shortest route, across 09/27 once. At the initial 1.6 09/27
// is not avoided at all.
TEST_F(TaxiSearchTest, SmartGivesNoRouteThatCrossesARunwayTwiceWhereOneDoesNot) {
    struct Case {
        int ratioX10;
        bool eastWay;
        const char* route;
    };
    const Case cases[] = {{130, true, "east"}, {100, true, "across"}, {130, false, "across"}, {16, true, "across"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ratioX10) + (c.eastWay ? " with" : " without") + " the east way");
        Model m;
        m.runway("09", 0, 0, "27", 1000, 0);
        m.runway("18", -200, 400, "36", -200, -400);
        const int s = m.node(500, 100, "S"), e = m.node(500, -100, "E");
        const int w1 = m.node(-300, 100, "W"), w2 = m.node(-300, -100, "W");
        m.chain({s, e});
        m.chain({s, w1, w2, e});
        int e1 = -1, e2 = -1;
        if (c.eastWay) {
            e1 = m.node(1500, 100, "X");
            e2 = m.node(1500, -100, "X");
            m.chain({s, e1, e2, e});
        }
        airport() = m.m;
        DETOUR_RATIO_THRESHOLD_X10 = c.ratioX10;
        const std::vector<int> route = Dijkstra_Smart(&pilotObj, s, e, "09");
        const std::vector<int> expected =
            std::string(c.route) == "east" ? std::vector<int>{s, e1, e2, e} : std::vector<int>{s, e};
        EXPECT_EQ(route, expected);
        EXPECT_EQ(CROSSING_PENALTY, 38);  // restored
        // The search that only avoids 09/27 goes round its west end.
        const std::set<std::string> avoid = {"09", "27"};
        CROSSING_PENALTY = 100000;
        EXPECT_EQ(Dijkstra_FindPath(&pilotObj, s, e, "09", &avoid), (std::vector<int>{s, w1, w2, e}));
        CROSSING_PENALTY = 38;
    }
}

TEST_F(TaxiSearchTest, NearestNodeInsideASquareRadius) {
    Model m;
    m.node(0, 0, "A");
    m.node(0, 0, "B");  // same place: the lower index wins
    m.node(1000, 0, "C");
    airport() = m.m;
    std::vector<int> found = {7};
    EXPECT_EQ(cercaTaxiPiuVicina(latOf(0), lonOf(0), 0.001f, &pilotObj, &found), 0);
    EXPECT_EQ(found, (std::vector<int>{7, 0, 1}));  // appended, not cleared
    // A node exactly at the radius is outside.
    const double dLon = airport().puntiTaxi[2].lon - airport().puntiTaxi[0].lon;
    EXPECT_EQ(cercaTaxiPiuVicina(airport().puntiTaxi[2].lat, airport().puntiTaxi[0].lon, static_cast<float>(dLon),
                                 &pilotObj, nullptr),
              cercaTaxiPiuVicina(airport().puntiTaxi[2].lat, airport().puntiTaxi[0].lon, static_cast<float>(dLon),
                                 &pilotObj, nullptr));
    EXPECT_EQ(cercaTaxiPiuVicina(latOf(5000), lonOf(0), 0.001f, &pilotObj, nullptr), -1);
}

TEST_F(TaxiSearchTest, NeighboursAndDuplicateFreeAppend) {
    Model m;
    const int a = m.node(0, 0, "A");
    const int b = m.node(10, 0, "A");
    const int c = m.node(20, 0, "A");
    m.m.puntiTaxi[b].group = m.m.puntiTaxi[a].group;  // a and b chained by group
    m.link(b, c);
    m.m.puntiTaxi[b].neighbours.push_back(a);  // already there by group
    m.m.puntiTaxi[b].neighbours.push_back(42);
    airport() = m.m;
    std::vector<int> out = {9};
    TaxiNode_Neighbours(&pilotObj, b, &out);
    EXPECT_EQ(out, (std::vector<int>{a, c}));
    std::vector<int> path;
    for (int n : {1, 1, 2, 1}) TaxiRoute_PushNode(path, n);
    EXPECT_EQ(path, (std::vector<int>{1, 2, 1}));
}

TEST_F(TaxiSearchTest, RunwayFrameOfTheDepartureSlot) {
    Model m;
    const int ahead = m.node(0, 100, "A");
    const int left = m.node(-50, 0, "A");
    pilot::runwayInfo slot;
    slot.lat = static_cast<float>(latOf(0));
    slot.lon = static_cast<float>(lonOf(0));
    slot.heading = 0.0f;  // north
    const TaxiRunwayFrame f = TaxiRunwayFrame_FromSlot(slot);
    double along = 0, perp = 0, dist = 0;
    ASSERT_TRUE(TaxiRunwayFrame_Project(f, m.m, ahead, &along, &perp, &dist));
    EXPECT_NEAR(along, 100.0 * 111000.0 / 111320.0, 0.5);
    EXPECT_NEAR(perp, 0.0, 0.5);
    ASSERT_TRUE(TaxiRunwayFrame_Project(f, m.m, left, &along, &perp, &dist));
    EXPECT_GT(perp, 49.0);  // positive to the left
    EXPECT_NEAR(dist, perp, 0.5);
    EXPECT_FALSE(TaxiRunwayFrame_Project(f, m.m, 5, &along, &perp, &dist));
}

TEST_F(TaxiSearchTest, Distances) {
    EXPECT_EQ(distanzaCoordinataM(47.0, -122.0, 47.0, -122.0), 0.0);
    EXPECT_NEAR(distanzaCoordinataM(47.0, -122.0, 47.0 + 1.0 / 60.0, -122.0), 1853.0, 1.0);
    EXPECT_DOUBLE_EQ(TaxiDistanceNm(10.0, 5.0, 11.0, 5.0), 60.0);
    EXPECT_NEAR(TaxiDistanceNm(60.0, 5.0, 60.0, 6.0), 30.0, 1e-9);
}

TEST_F(TaxiSearchTest, CopyKeepsOnlyNetworkNodesAtTheirOwnPositions) {
    Model m;
    m.node(0, 0, "A");
    m.node(100, 0, "B");
    m.m.puntiTaxi[1].value = 2.5f;
    VK::TaxiPath::TaxiPathResult r;
    r.points.resize(4);
    r.points[0].node = -1;  // the aircraft
    r.points[1].node = 0;
    r.points[2].node = 1;
    r.points[2].lat = 1.0;  // the node's own position is copied, not the point's
    r.points[3].node = 7;   // not in the model
    pilotObj.taxiPoints.resize(9);
    SharedTaxi_CopyRouteToPilot(r, m.m, &pilotObj);
    ASSERT_EQ(pilotObj.taxiPoints.size(), 2u);
    const pilot::linePoint& p = pilotObj.taxiPoints[1];
    EXPECT_EQ(p.id, 101);
    EXPECT_EQ(p.index, 1);
    EXPECT_EQ(p.value, 2.5f);
    EXPECT_EQ(p.name, "B");
    EXPECT_EQ(p.group, 1);
    EXPECT_DOUBLE_EQ(p.lat, m.m.puntiTaxi[1].lat);
    EXPECT_TRUE(p.list1.empty() && p.list2.empty());
}

TEST_F(TaxiSearchTest, NetworkGeoJSONOnlyInDeveloperModeWithItsNamesEscaped) {
    Model m;
    m.runway("09", 0, 0, "27", 2000, 0);
    m.chain({m.node(0, 100, "A \"quoted\""), m.node(100, 100, "A")});
    EXPECT_EQ(WriteTaxiNetworkGeoJSON(&pilotObj, &m.m, "dump", "KTST"), 0);
    char root[1024] = "";
    XPLMGetSystemPath(root);
    std::filesystem::create_directories(std::string(root) + "Resources/plugins/Vorlane");
    developerDEBUG = true;
    EXPECT_EQ(WriteTaxiNetworkGeoJSON(&pilotObj, &m.m, "../dump", "KTST/../x"), 6);
    developerDEBUG = false;
    // The sub-folder and the tag keep only letters, digits, '-' and '_'.
    const std::string lines = testsupport::readFile(GeoJSON_FilePath("FloodingLines-KTSTx.geojson", "dump"));
    EXPECT_NE(lines.find("\"name\":\"FloodingLines-KTSTx\""), std::string::npos);
    EXPECT_NE(lines.find("A \\\"quoted\\\""), std::string::npos);
    EXPECT_NE(lines.find("\"style\":\"twoway\""), std::string::npos);
}

}  // namespace

}  // namespace file_TaxiSearchTest
