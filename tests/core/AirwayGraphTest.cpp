// The airway graph of the route generator: the three navdata files read by their token
// rules (ident:region keys, fixes before navaids, directions N, F and B, bad rows logged
// and skipped), the nodes in a radius, and the A* search checked against a plain Dijkstra
// over the same graph, on random small graphs and on the converted real data.
#include "HostFixture.h"
#include "PlainDijkstra.h"
#include "RealNavData.h"

#include "base/DeveloperMode.h"
#include "flightplan/AirwayGraph.h"
#include "windows/RouteGenerator.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace file_AirwayGraphTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

bool hasEdge(int from, int to) {
    for (const AwyEdge& e : airwayGraph.adj[static_cast<std::size_t>(from)])
        if (e.to == to) return true;
    return false;
}

int node(const std::string& key) {
    const auto it = airwayGraph.keyIndex.find(key);
    return it == airwayGraph.keyIndex.end() ? -1 : it->second;
}

class AirwayGraphTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        developerDEBUG = true;  // the graph's log lines
        AirwayGraph_Forget();
    }
    void TearDown() override {
        developerDEBUG = false;
        AirwayGraph_Forget();
        HostTest::TearDown();
    }
};

const char* kFixes =
    "I\n1101 Version - test fixes\n\n"
    "47.000000 -122.000000 ALPHA ENRT K1\n"
    "47.500000 -122.000000 BRAVO ENRT K1\n"
    "48.000000 -122.000000 CHARL ENRT K1\n"
    "48.500000 -122.000000 DELTA ENRT K1\n"
    "10.000000 20.000000 ALPHA ENRT ZZ\n"
    "47.200000 -121.000000 SEA ENRT K1\n"
    "95.000000 -122.000000 NORTH ENRT K1\n"
    "47.1 nan TANGO ENRT K1\n"
    "47.3 -121.3 SHORT ENRT\n"
    "47.6 -121.9 INDIA ENRT K1\n"
    "99\n";
const char* kNavaids =
    "I\n1100 Version - test navaids\n\n"
    "3 47.40000000 -121.50000000 0 11680 130 0.0 SEA ENRT K1 SEATTLE VORTAC\n"
    "2 46.00000000 -121.00000000 0 350 50 0.0 NDB1 ENRT K1 SOME NDB\n"
    "12 46.50000000 -121.00000000 0 11680 130 0.0 DME1 ENRT K1 A DME\n"
    "99\n";
const char* kAirways =
    "I\n1100 Version - test airways\n\n"
    "ALPHA K1 11 BRAVO K1 11 N 1 010 180 V1\n"
    "BRAVO K1 11 CHARL K1 11 F 1 010 180 V1\n"
    "CHARL K1 11 DELTA K1 11 B 1 010 180 V1\n"
    "ALPHA ZZ 11 ALPHA K1 11 N 1 010 180 V2\n"
    "SEA K1 3 NDB1 K1 2 N 1 010 180 V3\n"
    "GHOST K1 11 ALPHA K1 11 N 1 010 180 V4\n"
    "DME1 K1 3 ALPHA K1 11 N 1 010 180 V5\n"
    "NORTH K1 11 ALPHA K1 11 N 1 010 180 V6\n"
    "ALPHA K1 11 DELTA\n"
    "INDIA K1 11 ALPHA K1 11 N 1 010 180 V7\n"
    "TANGO K1 11 ALPHA K1 11 N 1 010 180 V8\n"
    "99\n";

std::string writeNavdata(const std::string& fixes, const std::string& navaids, const std::string& airways) {
    const std::string dir = testsupport::makeTempDir("awy");
    if (!fixes.empty()) testsupport::writeFile(dir, "earth_fix.dat", fixes);
    if (!navaids.empty()) testsupport::writeFile(dir, "earth_nav.dat", navaids);
    if (!airways.empty()) testsupport::writeFile(dir, "earth_awy.dat", airways);
    return dir + "/";
}

}  // namespace

// Keys, directions, the fix over the navaid and the skipped rows of one set of files.
TEST_F(AirwayGraphTest, LoadsSegmentsByTheirTokenRules) {
    LoadAirwayGraphFrom(writeNavdata(kFixes, kNavaids, kAirways));
    ASSERT_TRUE(airwayGraph.loaded);
    const int alpha = node("ALPHA:K1"), bravo = node("BRAVO:K1"), charlie = node("CHARL:K1"), delta = node("DELTA:K1"),
              alphaZZ = node("ALPHA:ZZ"), sea = node("SEA:K1"), ndb = node("NDB1:K1");
    for (int n : {alpha, bravo, charlie, delta, alphaZZ, sea, ndb}) ASSERT_GE(n, 0);

    struct Case {
        const char* what;
        int from, to;
        bool edge;
    };
    const Case cases[] = {
        {"N: first to second", alpha, bravo, true},
        {"N: second to first", bravo, alpha, true},
        {"F: from its first point", bravo, charlie, true},
        {"F: not from its second point", charlie, bravo, false},
        {"B: from its second point", delta, charlie, true},
        {"B: not from its first point", charlie, delta, false},
        {"one ident in two regions: joined as two nodes", alphaZZ, alpha, true},
        {"fix and NDB", sea, ndb, true},
        {"a first point whose ident begins with I", node("INDIA:K1"), alpha, true},
    };
    for (const Case& c : cases) EXPECT_EQ(hasEdge(c.from, c.to), c.edge) << c.what;

    EXPECT_NE(alpha, alphaZZ);
    EXPECT_DOUBLE_EQ(airwayGraph.lats[static_cast<std::size_t>(alphaZZ)], 10.0);
    // The fix keeps its position over the VOR of the same ident and region.
    EXPECT_DOUBLE_EQ(airwayGraph.lats[static_cast<std::size_t>(sea)], 47.2);
    EXPECT_DOUBLE_EQ(airwayGraph.lons[static_cast<std::size_t>(sea)], -121.0);
    // A segment's length is its great-circle distance.
    const AwyEdge& ab = airwayGraph.adj[static_cast<std::size_t>(alpha)].front();
    EXPECT_NEAR(ab.dist, 30.02, 0.01);

    // Not placed: an unknown point, a DME (only NDB and VOR rows count), a fix north of the
    // pole, a NaN coordinate, a row with too few tokens.
    for (const char* key : {"GHOST:K1", "DME1:K1", "NORTH:K1", "TANGO:K1", "SHORT:"}) EXPECT_EQ(node(key), -1) << key;
    EXPECT_EQ(airwayGraph.ids.size(), 8u);
    EXPECT_TRUE(logHas("earth_fix.dat: 2 rows skipped (coordinates out of range)"));
    EXPECT_TRUE(logHas("earth_awy.dat: 4 segments skipped (a point without coordinates)"));
    EXPECT_TRUE(logHas("Airway graph loaded: 8 nodes, 10 edges"));
}

// An NDB and a VOR of one ident and region: the airway's point type picks the navaid, in
// whichever order the navaid file lists them; of two navaids of one type the later wins.
TEST_F(AirwayGraphTest, TheAirwaysPointTypePicksTheNavaid) {
    const char* fixes = "I\n1101 Version - test fixes\n\n47.000000 -122.000000 ALPHA ENRT K1\n99\n";
    const char* navaids =
        "I\n1100 Version - test navaids\n\n"
        "2 47.10000000 -121.00000000 0 350 50 0.0 NDBF ENRT K1 NDB FIRST\n"
        "2 47.20000000 -121.00000000 0 350 50 0.0 VORS ENRT K1 NDB FIRST\n"
        "2 47.30000000 -121.00000000 0 350 50 0.0 TWON ENRT K1 AN NDB\n"
        "3 47.10000000 -121.10000000 0 11680 130 0.0 NDBF ENRT K1 VOR SECOND\n"
        "3 47.20000000 -121.10000000 0 11680 130 0.0 VORS ENRT K1 VOR SECOND\n"
        "2 47.30000000 -121.10000000 0 350 50 0.0 TWON ENRT K1 ANOTHER NDB\n"
        "3 47.40000000 -121.10000000 0 11680 130 0.0 ANYS ENRT K1 A VOR\n"
        "2 47.40000000 -121.00000000 0 350 50 0.0 ANYS ENRT K1 AN NDB\n"
        "99\n";
    const char* airways =
        "I\n1100 Version - test airways\n\n"
        "ALPHA K1 11 NDBF K1 2 N 1 010 180 V1\n"
        "VORS K1 3 ALPHA K1 11 N 1 010 180 V2\n"
        "ALPHA K1 11 TWON K1 2 N 1 010 180 V3\n"
        "ALPHA K1 11 ANYS K1 11 N 1 010 180 V4\n"
        "99\n";
    LoadAirwayGraphFrom(writeNavdata(fixes, navaids, airways));
    struct Case {
        const char* key;
        double lon;
        const char* what;
    };
    const Case cases[] = {
        {"NDBF:K1", -121.0, "the NDB the airway names, listed before a VOR"},
        {"VORS:K1", -121.1, "the VOR the airway names, listed after an NDB"},
        {"TWON:K1", -121.1, "of two NDBs the later"},
        {"ANYS:K1", -121.0, "a navaid where the airway names a fix: the later"},
    };
    for (const Case& c : cases) {
        const int n = node(c.key);
        ASSERT_GE(n, 0) << c.what;
        EXPECT_DOUBLE_EQ(airwayGraph.lons[static_cast<std::size_t>(n)], c.lon) << c.what;
    }
}

// A missing fix or airway file leaves the graph empty and is not read again; a missing
// navaid file is allowed.
TEST_F(AirwayGraphTest, MissingFilesLeaveAnEmptyGraphOnce) {
    struct Case {
        const char* what;
        bool fixes, navaids, airways;
        std::size_t nodes;
        const char* log;
    };
    const Case cases[] = {
        {"no earth_fix.dat", false, true, true, 0, "earth_fix.dat not found"},
        {"no earth_awy.dat", true, true, false, 0, "earth_awy.dat not found"},
        {"no earth_nav.dat", true, false, true, 6, "Airway graph loaded: 6 nodes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AirwayGraph_Forget();
        const std::string dir =
            writeNavdata(c.fixes ? kFixes : "", c.navaids ? kNavaids : "", c.airways ? kAirways : "");
        LoadAirwayGraphFrom(dir);
        EXPECT_EQ(airwayGraph.ids.size(), c.nodes);
        EXPECT_TRUE(logHas(c.log));
        // Files that appear later are not seen.
        testsupport::writeFile(dir, "earth_fix.dat", kFixes);
        testsupport::writeFile(dir, "earth_awy.dat", kAirways);
        LoadAirwayGraphFrom(dir);
        EXPECT_EQ(airwayGraph.ids.size(), c.nodes);
    }
}

TEST_F(AirwayGraphTest, AddNodeReturnsTheNodeOfAKey) {
    const int a = AirwayGraph_AddNode("ABC", "K1", 1.0, 2.0);
    EXPECT_EQ(AirwayGraph_AddNode("ABC", "K1", 5.0, 6.0), a) << "the same key";
    EXPECT_NE(AirwayGraph_AddNode("ABC", "K2", 1.0, 2.0), a) << "another region";
    EXPECT_DOUBLE_EQ(airwayGraph.lats[static_cast<std::size_t>(a)], 1.0) << "the first position stays";
}

// A node on the radius is in, one just beyond is out; node order is kept.
TEST_F(AirwayGraphTest, NodesInRadiusByGreatCircle) {
    for (int i = 0; i < 5; ++i) AirwayGraph_AddNode("N" + std::to_string(i), "K1", 47.0 + i * 0.25, -122.0);
    AirwayGraph_AddNode("E", "K1", 47.0, -122.0 + 20.0 / 60.0 / std::cos(47.0 * M_PI / 180.0));
    const std::vector<int> got = AirwayGraph_NodesInRadius(47.0, -122.0, 30.03);
    EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 5}));
    EXPECT_EQ(AirwayGraph_NodesInRadius(47.0, -122.0, 14.9), (std::vector<int>{0}));
}

// Nodes laid round the centre a hair either side of the radius, at every bearing, at the
// equator, mid and high latitudes and across the date line, for the route generator's
// radii and others: the nodes in the radius are exactly those whose great circle from the
// centre is no longer than it; with two centres, the second's are those not the first's.
TEST_F(AirwayGraphTest, NodesInRadiusAreThoseTheGreatCircleTakesRightAtTheEdge) {
    const double rad = M_PI / 180.0, earth = 3440.065;
    const std::pair<double, double> centres[] = {{0.0, 0.0}, {47.449, -122.309}, {-33.9, 151.2},
                                                 {69.0, 179.95}, {89.4, 10.0}, {-60.0, -179.99}};
    for (const auto& [lat, lon] : centres) {
        for (const double radius : {0.5, 1.0, 20.0, 37.3, 80.0, 400.0, 6000.0}) {
            SCOPED_TRACE(std::to_string(lat) + "," + std::to_string(lon) + " r " + std::to_string(radius));
            AirwayGraph_Forget();
            int n = 0;
            for (double bearing = 0.0; bearing < 360.0; bearing += 7.5) {
                for (const double scale : {1.0 - 1e-9, 1.0 - 1e-12, 1.0, 1.0 + 1e-12, 1.0 + 1e-9, 0.5, 1.5}) {
                    // The point at that distance along the bearing.
                    const double d = radius * scale / earth, b = bearing * rad, p1 = lat * rad;
                    const double p2 = std::asin(std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(b));
                    const double l2 = lon * rad + std::atan2(std::sin(b) * std::sin(d) * std::cos(p1),
                                                             std::cos(d) - std::sin(p1) * std::sin(p2));
                    AirwayGraph_AddNode("P" + std::to_string(n++), "ZZ", p2 / rad, std::remainder(l2 / rad, 360.0));
                }
            }
            std::vector<int> expected;
            for (std::size_t i = 0; i < airwayGraph.ids.size(); ++i)
                if (AirwayGreatCircleNm(lat, lon, airwayGraph.lats[i], airwayGraph.lons[i]) <= radius)
                    expected.push_back(static_cast<int>(i));
            EXPECT_GT(expected.size(), airwayGraph.ids.size() / 3);
            EXPECT_LT(expected.size(), airwayGraph.ids.size());
            EXPECT_EQ(AirwayGraph_NodesInRadius(lat, lon, radius), expected);
            // With a second centre half the radius north: its nodes are those of its radius
            // that are not the first's.
            const double lat2 = std::min(lat + radius / 120.0, 90.0);
            std::vector<int> second;
            for (std::size_t i = 0; i < airwayGraph.ids.size(); ++i)
                if (AirwayGreatCircleNm(lat2, lon, airwayGraph.lats[i], airwayGraph.lons[i]) <= radius &&
                    !std::binary_search(expected.begin(), expected.end(), static_cast<int>(i)))
                    second.push_back(static_cast<int>(i));
            std::vector<int> gotFirst, gotSecond;
            AirwayGraph_NodesInRadii(lat, lon, lat2, lon, radius, gotFirst, gotSecond);
            EXPECT_EQ(gotFirst, expected);
            EXPECT_EQ(gotSecond, second);
        }
    }
}

TEST_F(AirwayGraphTest, SearchRadiusIsAThirdWithin20And80Nm) {
    const std::pair<double, double> cases[] = {{30, 20}, {60, 20}, {150, 50}, {240, 80}, {400, 80}};
    for (const auto& [distance, radius] : cases)
        EXPECT_DOUBLE_EQ(RouteGen_SearchRadiusNm(distance), radius) << distance;
}

// A* on random graphs (two-way and one-way segments, several entry and exit nodes) finds
// routes as short as a plain Dijkstra's, joined from real segments, from an entry to an
// exit node. Run in steps of a little work each (as the route generator spreads a long
// search over frames), it finds the same route, and no step goes past its work by more
// than one node's segments.
TEST_F(AirwayGraphTest, AStarMatchesPlainDijkstraOnRandomGraphs) {
    std::mt19937 rng(20131334);
    std::uniform_real_distribution<double> lat(40.0, 50.0), lon(-125.0, -110.0), unit(0.0, 1.0);
    int routes = 0, spread = 0;
    for (int graph = 0; graph < 60; ++graph) {
        AirwayGraph_Forget();
        const int n = 30 + graph * 3;
        for (int i = 0; i < n; ++i) AirwayGraph_AddNode("P" + std::to_string(i), "K1", lat(rng), lon(rng));
        for (int i = 0; i < n * 2; ++i) {
            const int a = static_cast<int>(rng() % static_cast<unsigned>(n));
            const int b = static_cast<int>(rng() % static_cast<unsigned>(n));
            const double d = AirwayGreatCircleNm(
                airwayGraph.lats[static_cast<std::size_t>(a)], airwayGraph.lons[static_cast<std::size_t>(a)],
                airwayGraph.lats[static_cast<std::size_t>(b)], airwayGraph.lons[static_cast<std::size_t>(b)]);
            airwayGraph.adj[static_cast<std::size_t>(a)].push_back({b, d});
            if (unit(rng) < 0.7) airwayGraph.adj[static_cast<std::size_t>(b)].push_back({a, d});
        }
        const double sLat = lat(rng), sLon = lon(rng), dLat = lat(rng), dLon = lon(rng);
        std::vector<int> entry, exit;
        for (int i = 0; i < n; ++i) {
            const double r = unit(rng);
            if (r < 0.1)
                entry.push_back(i);
            else if (r < 0.2)
                exit.push_back(i);
        }
        const AirwayRoute route = AirwayGraph_FindRoute(sLat, sLon, dLat, dLon, entry, exit);
        const double plain = airwaysref::PlainDijkstraNm(sLat, sLon, dLat, dLon, entry, exit);
        SCOPED_TRACE(graph);
        for (const long long step : {1LL, 3LL, 17LL}) {
            AirwaySearch search(sLat, sLon, dLat, dLon, entry, exit);
            std::size_t mostSegments = 0;
            for (const auto& segments : airwayGraph.adj) mostSegments = std::max(mostSegments, segments.size());
            int runs = 0;
            long long before = 0;
            while (!search.Run(step)) {
                ASSERT_LT(++runs, 1000000);
                ASSERT_FALSE(search.Done());
                EXPECT_LE(search.Route().work - before, step + static_cast<long long>(mostSegments));
                before = search.Route().work;
            }
            spread += runs > 1;
            EXPECT_EQ(search.Route().nodes, route.nodes) << "steps of " << step;
            EXPECT_EQ(search.Route().work, route.work) << "steps of " << step;
        }
        if (plain < 0) {
            EXPECT_TRUE(route.nodes.empty());
            continue;
        }
        ++routes;
        ASSERT_FALSE(route.nodes.empty());
        EXPECT_NEAR(route.lengthNm, plain, 1e-6 * plain);
        EXPECT_NE(std::find(entry.begin(), entry.end(), route.nodes.front()), entry.end());
        EXPECT_NE(std::find(exit.begin(), exit.end(), route.nodes.back()), exit.end());
        for (std::size_t i = 1; i < route.nodes.size(); ++i) EXPECT_TRUE(hasEdge(route.nodes[i - 1], route.nodes[i]));
    }
    EXPECT_GT(routes, 20) << "the graphs gave too few routes to compare";
    EXPECT_GT(spread, 60) << "too few searches were spread over steps";
}

// A search's work is bounded whatever the graph: along an airway of 300,000 fixes (as no
// real navigation database holds) the route to its far end is given up, having cost no
// more than the bound and a node's segments, while a route of 100 fixes on the same
// airway is found; the give-up is logged.
TEST_F(AirwayGraphTest, ASearchGivesUpWithinItsBound) {
    constexpr int kFixes = 300000;
    for (int i = 0; i < kFixes; ++i) {
        AirwayGraph_AddNode("F" + std::to_string(i), "ZZ", 10.0 + i * 1e-4, 150.0);
        if (i > 0) {
            airwayGraph.adj[static_cast<std::size_t>(i - 1)].push_back({i, 0.006});
            airwayGraph.adj[static_cast<std::size_t>(i)].push_back({i - 1, 0.006});
        }
    }
    const AirwayRoute far = AirwayGraph_FindRoute(10.0, 150.0, airwayGraph.lats.back(), 150.0, {0}, {kFixes - 1});
    EXPECT_TRUE(far.gaveUp);
    EXPECT_TRUE(far.nodes.empty());
    EXPECT_LE(far.work, AirwayGraph_SearchWorkBound(AirwayGreatCircleNm(10.0, 150.0, airwayGraph.lats.back(), 150.0)) + 2);
    EXPECT_EQ(DijkstraAirway(10.0, 150.0, airwayGraph.lats.back(), 150.0, {0}, {kFixes - 1}), "");
    EXPECT_TRUE(logHas("A*: search given up after"));

    const AirwayRoute near = AirwayGraph_FindRoute(10.0, 150.0, airwayGraph.lats[99], 150.0, {0}, {99});
    EXPECT_FALSE(near.gaveUp);
    EXPECT_EQ(near.nodes.size(), 100u);
}

// The bound grows with the distance between the airports: along the equator, a route of
// 12,000 fixes over 5,000 nm (more steps than a short search may take) is found whole,
// within the bound of its distance. (A search that finds nothing gives up within its own
// bound: the test above.)
TEST_F(AirwayGraphTest, ALongRouteIsFoundWithinTheBoundOfItsDistance) {
    constexpr int kFixes = 12000;
    constexpr double kSpanDeg = 5000.0 / 60.0;  // 5,000 nm of longitude on the equator
    for (int i = 0; i < kFixes; ++i) {
        AirwayGraph_AddNode("E" + std::to_string(i), "ZZ", 0.0, -40.0 + kSpanDeg * i / (kFixes - 1));
        if (i > 0) {
            const double d = AirwayGreatCircleNm(0.0, airwayGraph.lons[static_cast<std::size_t>(i - 1)], 0.0,
                                                 airwayGraph.lons[static_cast<std::size_t>(i)]);
            airwayGraph.adj[static_cast<std::size_t>(i - 1)].push_back({i, d});
            airwayGraph.adj[static_cast<std::size_t>(i)].push_back({i - 1, d});
        }
    }
    const double east = airwayGraph.lons.back();
    const AirwayRoute route = AirwayGraph_FindRoute(0.0, -40.0, 0.0, east, {0}, {kFixes - 1});
    EXPECT_FALSE(route.gaveUp);
    ASSERT_EQ(route.nodes.size(), static_cast<std::size_t>(kFixes));
    EXPECT_GT(route.work, AirwayGraph_kSearchWork) << "the route must need more than a short search's steps";
    EXPECT_NEAR(route.lengthNm, 5000.0, 5.0);
    EXPECT_LE(route.work, AirwayGraph_SearchWorkBound(AirwayGreatCircleNm(0.0, -40.0, 0.0, east)));
}

// The search reaches the exit nodes only: an entry node is never taken for an exit, and a
// one-way segment is not flown backwards; no route gives an empty text.
TEST_F(AirwayGraphTest, RouteTextRunsFromEntryToExit) {
    LoadAirwayGraphFrom(writeNavdata(kFixes, kNavaids, kAirways));
    const int alpha = node("ALPHA:K1"), bravo = node("BRAVO:K1"), charlie = node("CHARL:K1"), delta = node("DELTA:K1");
    struct Case {
        const char* what;
        std::vector<int> entry, exit;
        const char* route;
    };
    const Case cases[] = {
        {"along N and F", {alpha}, {charlie}, "ALPHA BRAVO CHARL"},
        {"along B from its second point", {delta}, {charlie}, "DELTA CHARL"},
        {"F is one-way: no way back from CHARL", {delta}, {alpha}, ""},
        {"an entry node is no exit", {alpha, bravo}, {bravo, charlie}, "BRAVO CHARL"},
        {"no exit", {alpha}, {}, ""},
    };
    for (const Case& c : cases) {
        // From a start beside the first entry node to the last exit's position.
        const std::size_t last = c.exit.empty() ? 0 : static_cast<std::size_t>(c.exit.back());
        std::vector<int> exit;
        for (int t : c.exit)
            if (std::find(c.entry.begin(), c.entry.end(), t) == c.entry.end()) exit.push_back(t);
        EXPECT_EQ(DijkstraAirway(46.9, -122.0, airwayGraph.lats[last], airwayGraph.lons[last], c.entry, exit), c.route)
            << c.what;
    }
}

// On the converted real data: 200 random real airport pairs 100 to 600 nm apart. Every
// route found is as short as a plain Dijkstra's (the heuristic never overestimates), runs
// along segments of the real airway file, and starts and ends within the search radius.
TEST_F(AirwayGraphTest, RealDataRoutesAreShortestAndFollowRealAirways) {
    const realnav::Data& real = realnav::data(VORLANE_SOURCE_DIR);
    if (real.navdata.empty()) GTEST_SKIP() << "no shared navigation data";
    LoadAirwayGraphFrom(real.navdata);
    ASSERT_GT(airwayGraph.ids.size(), 25000u);
    std::mt19937 rng(640600810);
    int pairs = 0, found = 0;
    for (int tries = 0; pairs < 200 && tries < 200000; ++tries) {
        const realnav::Airport& a = real.airports[rng() % real.airports.size()];
        const realnav::Airport& b = real.airports[rng() % real.airports.size()];
        const double d = AirwayGreatCircleNm(a.lat, a.lon, b.lat, b.lon);
        if (d < 100.0 || d > 600.0) continue;
        ++pairs;
        SCOPED_TRACE(a.ident + " -> " + b.ident);
        std::vector<int> entry, exit;
        RouteGen_EndNodes(a.lat, a.lon, b.lat, b.lon, entry, exit);
        const AirwayRoute route = AirwayGraph_FindRoute(a.lat, a.lon, b.lat, b.lon, entry, exit);
        const double plain = airwaysref::PlainDijkstraNm(a.lat, a.lon, b.lat, b.lon, entry, exit);
        if (plain < 0) {
            EXPECT_TRUE(route.nodes.empty());
            continue;
        }
        ++found;
        ASSERT_FALSE(route.nodes.empty());
        EXPECT_NEAR(route.lengthNm, plain, 1e-6 * plain);
        const double radius = RouteGen_SearchRadiusNm(d);
        const std::size_t first = static_cast<std::size_t>(route.nodes.front());
        const std::size_t last = static_cast<std::size_t>(route.nodes.back());
        EXPECT_LE(AirwayGreatCircleNm(a.lat, a.lon, airwayGraph.lats[first], airwayGraph.lons[first]), radius);
        EXPECT_LE(AirwayGreatCircleNm(b.lat, b.lon, airwayGraph.lats[last], airwayGraph.lons[last]), radius);
        for (std::size_t i = 1; i < route.nodes.size(); ++i) {
            const std::string& p = airwayGraph.ids[static_cast<std::size_t>(route.nodes[i - 1])];
            const std::string& q = airwayGraph.ids[static_cast<std::size_t>(route.nodes[i])];
            EXPECT_TRUE(real.segments.count({p, q})) << p << " " << q;
        }
    }
    EXPECT_EQ(pairs, 200);
    EXPECT_GT(found, 100) << "most real pairs have an airway route";
}

// On the converted real data every node is, of the fixes and navaids of its ident, the
// one nearest to where the real airways put that point: where an NDB and a VOR share ident
// and region (Bologna's BOA NDB 4.5 nm from the BOA VOR the airways use), the node is the
// navaid the airways name, not the other one.
TEST_F(AirwayGraphTest, RealDataNodesAreTheAirwaysPoints) {
    const realnav::Data& real = realnav::data(VORLANE_SOURCE_DIR);
    if (real.navdata.empty()) GTEST_SKIP() << "no shared navigation data";
    LoadAirwayGraphFrom(real.navdata);
    ASSERT_GT(airwayGraph.ids.size(), 25000u);
    // Every fix, NDB and VOR of the converted files by ident.
    std::map<std::string, std::vector<std::pair<double, double>>> points;
    {
        std::ifstream fixes(real.navdata + "earth_fix.dat");
        std::string line;
        while (std::getline(fixes, line)) {
            std::istringstream in(line);
            double lat, lon;
            std::string ident;
            if (in >> lat >> lon >> ident) points[ident].emplace_back(lat, lon);
        }
        std::ifstream navaids(real.navdata + "earth_nav.dat");
        while (std::getline(navaids, line)) {
            std::istringstream in(line);
            int type;
            double lat, lon;
            std::string skip, ident;
            if (in >> type >> lat >> lon >> skip >> skip >> skip >> skip >> ident && (type == 2 || type == 3))
                points[ident].emplace_back(lat, lon);
        }
    }
    int boa = 0, misplaced = 0;
    for (std::size_t i = 0; i < airwayGraph.ids.size(); ++i) {
        const std::string& ident = airwayGraph.ids[i];
        const auto on = real.airwayPoints.find(ident);
        ASSERT_NE(on, real.airwayPoints.end()) << ident;
        // The airway's point nearest to the node, and how near the best fix or navaid of the
        // ident comes to it.
        double nodeNm = 1e9, bestNm = 1e9;
        std::pair<double, double> airway;
        for (const auto& [lat, lon] : on->second) {
            const double d = AirwayGreatCircleNm(airwayGraph.lats[i], airwayGraph.lons[i], lat, lon);
            if (d < nodeNm) nodeNm = d, airway = {lat, lon};
        }
        for (const auto& [lat, lon] : points[ident])
            bestNm = std::min(bestNm, AirwayGreatCircleNm(airway.first, airway.second, lat, lon));
        // Two rows of one station (a VOR and its VOR-DME) may lie a few hundred feet apart.
        if (nodeNm > bestNm + 0.25 && ++misplaced <= 10) {
            ADD_FAILURE() << ident << " lies " << nodeNm << " nm from the airways' " << ident
                          << ", another point of its"
                          << " ident " << bestNm << " nm";
        }
        if (ident == "BOA" && std::fabs(airwayGraph.lats[i] - 44.54) < 0.1 &&
            std::fabs(airwayGraph.lons[i] - 11.25) < 0.1) {
            ++boa;
            EXPECT_NEAR(airwayGraph.lats[i], 44.536937, 1e-5);
            EXPECT_NEAR(airwayGraph.lons[i], 11.290553, 1e-5);
        }
    }
    EXPECT_EQ(misplaced, 0);
    EXPECT_EQ(boa, 1);
}

// Airports 30 nm apart search 20 nm around each: a fix within 20 nm of both is an entry
// node only, so the search never ends where it starts.
TEST_F(AirwayGraphTest, ANodeNearBothAirportsIsOnlyAnEntry) {
    const double depLat = 47.0, arrLat = 47.5, lon = -122.0;  // 30 nm apart
    const int middle = AirwayGraph_AddNode("MID", "K1", 47.25, lon);
    const int nearArr = AirwayGraph_AddNode("ARR", "K1", 47.45, lon);
    const int nearDep = AirwayGraph_AddNode("DEP", "K1", 47.05, lon);
    AirwayGraph_AddNode("FAR", "K1", 48.5, lon);
    std::vector<int> entry, exit;
    RouteGen_EndNodes(depLat, lon, arrLat, lon, entry, exit);
    EXPECT_EQ(entry, (std::vector<int>{middle, nearDep}));
    EXPECT_EQ(exit, (std::vector<int>{nearArr}));
    airwayGraph.adj[static_cast<std::size_t>(middle)].push_back({nearArr, 12.0});
    EXPECT_EQ(DijkstraAirway(depLat, lon, arrLat, lon, entry, exit), "MID ARR");
}

}  // namespace file_AirwayGraphTest
