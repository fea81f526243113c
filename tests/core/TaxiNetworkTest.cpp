// The taxi network of the airport model: the 1200 route network with its junction links
// and centre-line supplement, the fallback network of the linear features, hold-short
// points, and the linear features and pavement contours kept for the export.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "AptDatFixtures.h"

namespace file_TaxiNetworkTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kHeader = "1 100 1 0 TEST Test Field\n";

bool has(const std::vector<int>& list, int value) { return std::find(list.begin(), list.end(), value) != list.end(); }

class TaxiNetworkTest : public AptDatTestBase {};

TEST_F(TaxiNetworkTest, EdgesLinkNodesByIdentifier) {
    const Parser m = readRows(kHeader +
                              "1200\n"
                              "1201 47.0000 -122.0000 both 10 a\n"
                              "1201 47.0000 -122.0010 both 20 b\n"
                              "1201 47.0010 -122.0010 both 30 c\n"
                              "1202 10 20 oneway taxiway_E A\n"
                              "1202 20 30 twoway runway 16L/34R\n"
                              "1202 30 10 twoway taxiway_E B\n"
                              "1202 20 99 twoway runway\n");  // 99 has no node
    ASSERT_EQ(m.puntiTaxi.size(), 3u);
    EXPECT_TRUE(
        logged("Vorlane:Parser — 1200 Taxi Route Network: 3 nodes, 3 edges (2 runway edges included, nodes "
               "marked)"));
    EXPECT_EQ(m.taxiEdges.size(), 4u);
    EXPECT_EQ(m.nodeIdToIndex.at(30), 2);
    const auto& a = m.puntiTaxi[0];
    const auto& b = m.puntiTaxi[1];
    const auto& c = m.puntiTaxi[2];
    // One way from a to b: b knows a only as incoming.
    EXPECT_TRUE(has(a.neighbours, 1));
    EXPECT_FALSE(has(b.neighbours, 0));
    EXPECT_TRUE(has(b.incoming, 0));
    // Two way edges both ways; the runway edge marks its ends.
    EXPECT_TRUE(has(b.neighbours, 2) && has(c.neighbours, 1));
    EXPECT_TRUE(has(c.neighbours, 0) && has(a.neighbours, 2));
    EXPECT_FALSE(a.isRunway);
    EXPECT_TRUE(b.isRunway && c.isRunway);
    // The first named edge at a node names it.
    EXPECT_EQ(a.name, "A");
    EXPECT_EQ(b.name, "A");
    EXPECT_EQ(c.name, "16L/34R");
    for (const auto& p : m.puntiTaxi) {
        EXPECT_EQ(p.group, p.index);
        EXPECT_EQ(p.lineType, 1);
    }
}

TEST_F(TaxiNetworkTest, JunctionLinksJoinNodesAlmostOnTopOfEachOther) {
    struct Case {
        const char* lon;
        bool linked;
    };
    for (const Case& c : {Case{"-122.0002", true}, Case{"-122.0003", false}}) {
        SCOPED_TRACE(c.lon);
        const Parser m = readRows(kHeader + "1200\n1201 47.0 -122.0 both 1 a\n1201 47.0 " + c.lon + " both 2 b\n");
        ASSERT_EQ(m.puntiTaxi.size(), 2u);
        EXPECT_EQ(has(m.puntiTaxi[0].neighbours, 1), c.linked);
        EXPECT_EQ(has(m.puntiTaxi[1].neighbours, 0), c.linked);
        EXPECT_TRUE(
            logged(std::string("Vorlane:Parser — 1200 spatial hash junction links: ") + (c.linked ? "1" : "0")));
    }
    // Nodes an edge already joins get no second link.
    const Parser m = readRows(
        kHeader + "1200\n1201 47.0 -122.0 both 1 a\n1201 47.0 -122.0001 both 2 b\n1202 1 2 oneway taxiway A\n");
    EXPECT_EQ(m.puntiTaxi[0].neighbours, std::vector<int>{1});
    EXPECT_TRUE(m.puntiTaxi[1].neighbours.empty());
}

// A lit centre line 150 m long becomes two "CL" end nodes and two subdivision nodes
// chained between them, each end also joined to the network node next to it.
TEST_F(TaxiNetworkTest, LitCentreLineSupplementsTheNetwork) {
    const Parser m = readRows(kHeader +
                              "120 Taxi_Centerline for A\n"
                              "111 47.0000000 -122.0 51 101\n"
                              "115 47.0013514 -122.0 51 101\n"
                              "120 Linear Feature unlit\n"
                              "111 47.1 -122.1 1\n"
                              "115 47.11 -122.1 1\n"
                              "1200\n"
                              "1201 47.0001 -122.0001 both 1 near_start\n"
                              "1201 47.0015 -122.0 both 2 near_end\n");
    EXPECT_TRUE(logged("Vorlane:Parser — centerline subdivisions inserted: 2 (MAX_CL_EDGE_M=60m)"));
    EXPECT_TRUE(logged("Vorlane:Parser — centerline supplement: 1 features, 4 new nodes, 5 new edges"));
    ASSERT_EQ(m.puntiTaxi.size(), 6u);
    // 2 start, 3 end of the line, 4 and 5 the subdivisions at one and two thirds.
    for (int i = 2; i < 6; ++i) {
        EXPECT_EQ(m.puntiTaxi[i].name, "CL");
        EXPECT_EQ(m.puntiTaxi[i].lineType, 0);
        EXPECT_EQ(m.puntiTaxi[i].group, i);
    }
    EXPECT_NEAR(m.puntiTaxi[4].lat, 47.0 + 0.0013514 / 3, 1e-9);
    EXPECT_EQ(m.puntiTaxi[2].neighbours, (std::vector<int>{0, 4}));
    EXPECT_EQ(m.puntiTaxi[4].neighbours, (std::vector<int>{2, 5}));
    EXPECT_EQ(m.puntiTaxi[5].neighbours, (std::vector<int>{4, 3}));
    EXPECT_EQ(m.puntiTaxi[3].neighbours, (std::vector<int>{1, 5}));
    EXPECT_TRUE(has(m.puntiTaxi[0].neighbours, 2) && has(m.puntiTaxi[1].neighbours, 3));
    // The export lists keep both features with their cleaned names.
    ASSERT_EQ(m.linearFeatures.size(), 2u);
    EXPECT_EQ(m.linearFeatures[0].name, "A");
    EXPECT_EQ(m.linearFeatures[0].type, 101);
    EXPECT_EQ(m.linearFeatures[1].name, "unlit");
}

TEST_F(TaxiNetworkTest, LinearFeaturesAndPavementContoursForTheExport) {
    const Parser m = readRows(kHeader +
                              "110 1 0.25 0 Apron lit\n"
                              "111 47.00 -122.00 0 102\n"
                              "111 47.00 -122.01 0\n"
                              "113 47.01 -122.01 0\n"
                              "110 1 0.25 0 Apron dark\n"
                              "111 47.02 -122.00 0\n"
                              "113 47.03 -122.01 0\n"
                              "120 ring\n"  // closed by 113 only: stored at the next 120
                              "111 47.1 -122.1 1\n"
                              "113 47.1 -122.2 1\n"
                              "120 Linear Feature Taxi join Path_B,\n"
                              "111 47.2 -122.1 1\n"
                              "115 47.2 -122.2 1\n"
                              "120 last ring\n"  // never ended: not stored
                              "111 47.3 -122.1 1\n"
                              "113 47.3 -122.2 1\n"
                              "1200\n1201 46.0 -121.0 both 1 x\n");
    ASSERT_EQ(m.pavementEdges.size(), 1u);
    EXPECT_EQ(m.pavementEdges[0].type, 102);
    EXPECT_EQ(m.pavementEdges[0].nodes.size(), 3u);
    ASSERT_EQ(m.linearFeatures.size(), 2u);
    EXPECT_EQ(m.linearFeatures[0].name, "");
    EXPECT_EQ(m.linearFeatures[0].nodes.size(), 2u);
    EXPECT_EQ(m.linearFeatures[1].name, "B");
    EXPECT_EQ(m.puntiTaxi.size(), 1u);  // the 1200 network replaces the features' nodes
}

TEST_F(TaxiNetworkTest, FallbackNetworkFromLinearFeatureNodes) {
    const Parser m = readRows(kHeader +
                              "1200\n"
                              "1201 0 0 both 1 nowhere\n"  // no valid node: the fallback network
                              "120 Linear Feature B\n"
                              "111 47.0000 -122.0000 1\n"
                              "111 47.0000 -122.0010 1\n"
                              "111 47.0000 -122.0020 3\n"      // taxiway edge line: no node
                              "111 47.0000 -122.0030 1 102\n"  // edge lights: no node
                              "111 47.0000 -122.0040 4\n"      // hold short: a point and a node
                              "115 47.0000 -122.0050 1\n"
                              "120 Linear Feature C\n"
                              "111 47.0001 -122.0010 1\n"  // 0.0001 from the second node of B
                              "112 47.0100 -122.0010 47.02 -122.02 51\n"
                              "116 47.0200 -122.0010 47.03 -122.03\n");
    EXPECT_TRUE(logged("Vorlane:Parser — puntiTaxi (111/112 fallback): 7 nodes, gruppoTaxi: 1"));
    EXPECT_TRUE(logged("Vorlane:Parser — sequential neighbour links: 5"));
    EXPECT_TRUE(logged("Vorlane:Parser — junction links: 1 (spatial hash)"));
    EXPECT_TRUE(m.taxiEdges.empty() && m.nodeIdToIndex.empty() && m.linearFeatures.empty());
    ASSERT_EQ(m.holdShortPoints.size(), 1u);
    EXPECT_DOUBLE_EQ(m.holdShortPoints[0].lon, -122.004);
    ASSERT_EQ(m.puntiTaxi.size(), 7u);
    const std::vector<int> groups = {0, 0, 0, 0, 1, 1, 1};
    const std::vector<int> lineTypes = {1, 1, 4, 1, 1, 51, 1};
    const std::vector<int> inFeature = {0, 1, 2, 3, 0, 1, 2};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const auto& p = m.puntiTaxi[i];
        EXPECT_EQ(p.index, i);
        EXPECT_EQ(p.group, groups[i]);
        EXPECT_EQ(p.lineType, lineTypes[i]);
        EXPECT_EQ(p.indexInFeature, inFeature[i]);
        EXPECT_EQ(p.name, groups[i] == 0 ? "B" : "C");
    }
    EXPECT_EQ(m.puntiTaxi[0].neighbours, std::vector<int>{1});
    EXPECT_EQ(m.puntiTaxi[1].neighbours, (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(m.puntiTaxi[3].neighbours, std::vector<int>{2});  // no link across the two features' ends
    EXPECT_EQ(m.puntiTaxi[4].neighbours, (std::vector<int>{5, 1}));
}

// Every pair of nodes of different features less than 0.00015 degrees apart each way is
// joined exactly once, whichever neighbouring cells the two fall in, at the edges of the
// nodes' area too; a feature on the far side of the globe makes the search use its
// layout for widely spread nodes. Features of two nodes on a lattice 0.0001 degrees
// apart: lattice neighbours and diagonals are joined, points two steps apart are not.
TEST_F(TaxiNetworkTest, FallbackJunctionsJoinEveryNearPairOnce) {
    struct Case {
        const char* name;
        const char* extra;
    };
    const Case cases[] = {
        {"compact", ""},
        {"with a far feature", "120 Far\n111 -33.0000 151.0000 1\n115 -33.0010 151.0010 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string rows = kHeader;
        char text[128];
        // Each feature runs from one lattice point to a point far to the east of the
        // lattice, so the features' second nodes stay apart from everything.
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 7; ++col) {
                std::snprintf(text, sizeof text, "120 F\n111 %.4f %.4f 1\n115 %.4f %.4f 1\n", 47.0 + 0.0001 * row,
                              -122.0 + 0.0001 * col, 47.0 + 0.001 * row, -121.9 + 0.001 * col);
                rows += text;
            }
        rows += c.extra;
        const Parser m = readRows(rows);
        const int n = static_cast<int>(m.puntiTaxi.size());
        ASSERT_EQ(n, 49 * 2 + (*c.extra ? 2 : 0));
        int junctions = 0;
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            const auto& a = m.puntiTaxi[i];
            std::vector<int> expected;
            for (int j = 0; j < n; ++j) {
                const auto& b = m.puntiTaxi[j];
                const bool chained = a.group == b.group && (j == i - 1 || j == i + 1);
                const bool near =
                    a.group != b.group && std::max(std::fabs(a.lat - b.lat), std::fabs(a.lon - b.lon)) < 0.00015;
                if (chained || near) expected.push_back(j);
                if (near && j > i) ++junctions;
            }
            std::vector<int> got = a.neighbours;
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, expected);
        }
        // Inner lattice points have eight neighbours: (6 * 7 * 2 + 6 * 6 * 2) pairs.
        EXPECT_EQ(junctions, 156);
        EXPECT_TRUE(logged("Vorlane:Parser — junction links: 156 (spatial hash)"));
    }
}

// The number of parts of the fallback network (nodes joined by their neighbour lists).
int networkParts(const Parser& m) {
    const int n = static_cast<int>(m.puntiTaxi.size());
    std::vector<int> part(static_cast<std::size_t>(n), -1);
    int parts = 0;
    for (int seed = 0; seed < n; ++seed) {
        if (part[seed] >= 0) continue;
        std::vector<int> open = {seed};
        part[seed] = parts;
        while (!open.empty()) {
            const int u = open.back();
            open.pop_back();
            for (const int v : m.puntiTaxi[u].neighbours)
                if (part[v] < 0) {
                    part[v] = parts;
                    open.push_back(v);
                }
        }
        ++parts;
    }
    return parts;
}

// A painted line that ends on another one partway along it (no node of the other line
// there) is joined to it at the foot of the perpendicular, a node that splits that piece of
// the other line; an end a metre or more off the line, or beyond the other line's end, stays
// apart. Line A runs 150 m east-west; line B comes down from the north and ends on it (or
// near it) 75 m along.
TEST_F(TaxiNetworkTest, FallbackLineEndingOnAnotherLineJoinsItThere) {
    struct Case {
        const char* name;
        double endLat, endLon;  // where line B ends
        bool joined;
    };
    const double metre = 1.0 / 111000.0;  // of latitude
    const Case cases[] = {
        {"on the line", 47.0, -122.0010, true},
        {"half a metre short", 47.0 + 0.5 * metre, -122.0010, true},
        {"half a metre past", 47.0 - 0.5 * metre, -122.0010, true},
        {"three metres short", 47.0 + 3.0 * metre, -122.0010, false},
        {"beyond the line's end", 47.0, -122.0030, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char rowsB[160];
        std::snprintf(rowsB, sizeof rowsB, "120 B\n111 47.0010 %.7f 1\n115 %.9f %.7f 1\n", c.endLon, c.endLat,
                      c.endLon);
        const Parser m =
            readRows(kHeader + "120 Linear Feature A\n111 47.0000 -122.0000 1\n115 47.0000 -122.0020 1\n" + rowsB);
        EXPECT_EQ(networkParts(m), c.joined ? 1 : 2);
        EXPECT_TRUE(logged(c.joined ? "Vorlane:Parser — line ends joined onto lines: 1"
                                    : "Vorlane:Parser — line ends joined onto lines: 0"));
        if (!c.joined) {
            EXPECT_EQ(m.puntiTaxi.size(), 4u);
            continue;
        }
        ASSERT_EQ(m.puntiTaxi.size(), 5u);
        const auto& foot = m.puntiTaxi[4];
        EXPECT_NEAR(foot.lat, 47.0, 1e-9);
        EXPECT_NEAR(foot.lon, -122.0010, 1e-7);
        EXPECT_EQ(foot.name, "A");
        EXPECT_EQ(foot.index, 4);
        // A group of its own: never taken as the next node along line B.
        EXPECT_NE(foot.group, m.puntiTaxi[3].group);
        std::vector<int> got = foot.neighbours;
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, (std::vector<int>{0, 1, 3}));
        EXPECT_TRUE(has(m.puntiTaxi[3].neighbours, 4));
        EXPECT_TRUE(has(m.puntiTaxi[0].neighbours, 4) && has(m.puntiTaxi[1].neighbours, 4));
    }
}

// Two lines ending on the same piece of a line: their feet are chained along it in order
// from its first node, so that the way between them runs along the line.
TEST_F(TaxiNetworkTest, FallbackFeetOnOnePieceAreChainedInOrder) {
    const Parser m = readRows(kHeader +
                              "120 Linear Feature A\n111 47.0000 -122.0000 1\n115 47.0000 -122.0030 1\n"
                              "120 B\n111 47.0010 -122.0020 1\n115 47.0000 -122.0020 1\n"
                              "120 C\n111 47.0010 -122.0010 1\n115 47.0000 -122.0010 1\n");
    ASSERT_EQ(m.puntiTaxi.size(), 8u);
    EXPECT_EQ(networkParts(m), 1);
    // The feet: first C's (nearer A's first node), then B's.
    EXPECT_NEAR(m.puntiTaxi[6].lon, -122.0010, 1e-7);
    EXPECT_NEAR(m.puntiTaxi[7].lon, -122.0020, 1e-7);
    std::vector<int> first = m.puntiTaxi[6].neighbours, second = m.puntiTaxi[7].neighbours;
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    EXPECT_EQ(first, (std::vector<int>{0, 5, 7}));
    EXPECT_EQ(second, (std::vector<int>{1, 3, 6}));
}

// A taxiway's painted line stops at a runway's edge and begins again on its far side, nothing
// painted across: the two ends are joined across the runway when each lies on the runway or
// within 5 m of its edge, between its ends, on its own side of the centre line, its line
// leaving the runway on that side, the two at least half the runway's width apart across it
// and no farther apart along it than its width. Two lines that each begin at the centre line
// (lead-offs to either side) are left apart: an edge between them would run along the runway.
// So are strokes across the runway's edges, whose network on their side of it ends within 15 m
// of its edge: joined, the strokes led an aircraft leaving the runway into a piece of network
// beside it that goes nowhere. Runway 09/27 (30 m wide, 1.5 km) runs east-west; line S comes
// up from the south, line N goes on to the north (metres north and east of the runway's middle).
TEST_F(TaxiNetworkTest, FallbackLinesStoppingEitherSideOfARunwayAreJoinedAcrossIt) {
    const std::string runway =
        "100 30.00 1 0 0.25 0 2 0 09 47.00000000 -122.01000000 0 0 2 0 0 0 27 47.00000000 -121.99000000 0 0 2 0 0 "
        "0\n";
    using Points = std::vector<std::pair<double, double>>;  // north, east (metres)
    // A line of type `type` (1: a taxiway's centre line; 3: a taxiway's edge).
    const auto line = [](const char* name, const Points& points, int type = 1) {
        std::string rows = std::string("120 ") + name + "\n";
        for (std::size_t i = 0; i < points.size(); ++i) {
            char row[96];
            std::snprintf(row, sizeof row, "%d %.9f %.9f%s\n", i + 1 == points.size() ? 115 : 111,
                          47.0 + points[i].first / 111000.0,
                          -122.0 + points[i].second / (111000.0 * std::cos(47.0 * M_PI / 180.0)),
                          i + 1 == points.size() ? "" : (" " + std::to_string(type)).c_str());
            rows += row;
        }
        return rows;
    };
    struct Case {
        const char* name;
        Points south, north;
        bool joined;
        Points beside = {};  // a third line, M
        int besideType = 1;
    };
    const Case cases[] = {
        {"straight across", {{-60, 0}, {-15, 0}}, {{15, 0}, {60, 0}}, true},
        {"beyond the edges", {{-60, 0}, {-19, 0}}, {{19, 0}, {60, 0}}, true},
        {"the far line 20 m along", {{-60, 0}, {-15, 0}}, {{15, 20}, {60, 20}}, true},
        {"the far line off the centre line", {{-60, 0}, {-19, 0}}, {{1, 0}, {1, -50}, {60, -60}}, true},
        {"the far line 40 m along", {{-60, 0}, {-15, 0}}, {{15, 40}, {60, 40}}, false},
        {"lead-offs from the centre line 20 m apart",
         {{-60, -40}, {-15, -10}, {-1, 0}},
         {{1, 20}, {15, 30}, {60, 60}},
         false},
        {"short of the runway", {{-60, 0}, {-25, 0}}, {{15, 0}, {60, 0}}, false},
        {"the other line also from the south", {{-60, 0}, {-15, 0}}, {{-60, 25}, {10, 25}}, false},
        {"past the runway's end", {{-60, 800}, {-15, 800}}, {{15, 800}, {60, 800}}, false},
        // Short strokes painted across the runway's edges lead nowhere: no taxiway goes on
        // across the runway there, whether one stroke or both.
        {"strokes across both edges", {{-21, 0}, {-14, 0}}, {{16, 0}, {24, 0}}, false},
        {"a stroke across the far edge", {{-60, 0}, {-15, 0}}, {{16, 0}, {24, 0}}, false},
        {"a stroke across the near edge", {{-21, 0}, {-14, 0}}, {{15, 0}, {60, 0}}, false},
        // A short line that ends on another line going away from the runway goes on with it.
        {"the far line short, ending on a line that goes on",
         {{-60, 0}, {-15, 0}},
         {{15, 0}, {30, 0}},
         true,
         {{30, -100}, {30, 100}, {90, 100}}},
        // Of a taxiway's edge line the network keeps its last node alone: one that stops 8 m
        // beside S's end, joined to it, is no line S goes on along.
        {"an edge line stopping beside the near end",
         {{-60, 0}, {-15, 0}},
         {{15, 0}, {60, 0}},
         true,
         {{-60, 12}, {-25, 12}, {-17, 8}},
         3},
        // A line that meets N partway along, 25 m from its end, leaves N's end free.
        {"a line meeting the far line partway along",
         {{-60, 0}, {-15, 0}},
         {{15, 0}, {60, 0}},
         true,
         {{40, -80}, {40, 0}}},
        // A taxiway line that meets S at its very end goes on from there: S stops at no runway.
        {"a line meeting the near end there", {{-60, 0}, {-15, 0}}, {{15, 0}, {60, 0}}, false, {{-60, 60}, {-15, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parser m = readRows(kHeader + runway + line("S", c.south) + line("N", c.north) +
                                  (c.beside.empty() ? std::string() : line("M", c.beside, c.besideType)));
        EXPECT_EQ(networkParts(m), c.joined ? 1 : 2);
        EXPECT_TRUE(logged(std::string("Vorlane:Parser — line ends joined across runways: ") + (c.joined ? "1" : "0")));
        if (!c.joined) continue;
        // S's end and N's first node, each in the other's list.
        const int s = static_cast<int>(c.south.size()) - 1, n = static_cast<int>(c.south.size());
        EXPECT_TRUE(has(m.puntiTaxi[s].neighbours, n));
        EXPECT_TRUE(has(m.puntiTaxi[n].neighbours, s));
    }

    // Two lines go on to the north, 20 m apart along the runway: S is joined to the nearer,
    // and only to it.
    const Parser m = readRows(kHeader + runway + line("S", {{-60, 0}, {-15, 0}}) + line("N", {{15, 0}, {60, 0}}) +
                              line("M", {{15, 20}, {60, 20}}));
    EXPECT_TRUE(logged("Vorlane:Parser — line ends joined across runways: 1"));
    EXPECT_EQ(m.puntiTaxi[1].neighbours, (std::vector<int>{0, 2}));
    EXPECT_EQ(m.puntiTaxi[4].neighbours, std::vector<int>{5});
}

// Two lines that end at one point partway along a third (two lead-off curves meeting where
// they reach a taxiway's line) meet each other there, and are joined onto the third line all
// the same, once: one foot, the meeting's first end on it. Three metres off the line the
// meeting stays apart from it. Line A runs 300 m east-west; B and C come down from the
// north-west and the north-east.
TEST_F(TaxiNetworkTest, FallbackLinesMeetingOnAnotherLineJoinItThere) {
    const double metre = 1.0 / 111000.0;  // of latitude
    for (const double off : {0.0, 3.0}) {
        SCOPED_TRACE(off);
        char rows[320];
        std::snprintf(rows, sizeof rows,
                      "120 B\n111 47.0010 -122.0030 1\n115 %.9f -122.0020 1\n"
                      "120 C\n111 47.0010 -122.0010 1\n115 %.9f -122.0020 1\n",
                      47.0 + off * metre, 47.0 + off * metre);
        const Parser m =
            readRows(kHeader + "120 Linear Feature A\n111 47.0000 -122.0000 1\n115 47.0000 -122.0040 1\n" + rows);
        const bool joined = off == 0.0;
        EXPECT_EQ(networkParts(m), joined ? 1 : 2);
        EXPECT_TRUE(logged(joined ? "Vorlane:Parser — line ends joined onto lines: 1"
                                  : "Vorlane:Parser — line ends joined onto lines: 0"));
        ASSERT_EQ(m.puntiTaxi.size(), joined ? 7u : 6u);
        EXPECT_TRUE(has(m.puntiTaxi[3].neighbours, 5));  // B's end and C's meet
        if (!joined) continue;
        std::vector<int> got = m.puntiTaxi[6].neighbours;
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, (std::vector<int>{0, 1, 3}));
    }
}

// The fallback network's nodes are laid out once: the feet of the line ends go into the
// room made with the line nodes, so the list holds at most one node more than the nodes
// for each line end (at a large airport a list grown by the feet would move every node
// and hold twice the nodes' room). Line A has 40 nodes 150 m apart; B ends on it between
// its first two.
TEST_F(TaxiNetworkTest, FallbackFeetGoIntoTheRoomMadeWithTheNodes) {
    std::string rows = kHeader + "120 Linear Feature A\n";
    for (int i = 0; i < 40; ++i) {
        char row[64];
        std::snprintf(row, sizeof row, "%d 47.0000 %.4f 1\n", i == 39 ? 115 : 111, -122.0 - 0.002 * i);
        rows += row;
    }
    rows += "120 B\n111 47.0010 -122.0011 1\n115 47.0000 -122.0011 1\n";
    const Parser m = readRows(rows);
    ASSERT_EQ(m.puntiTaxi.size(), 43u);
    EXPECT_TRUE(logged("Vorlane:Parser — line ends joined onto lines: 1"));
    EXPECT_EQ(networkParts(m), 1);
    EXPECT_LE(m.puntiTaxi.capacity(), 42u + 2u * 2u);
}

// Painted lines that are all runway hold-short bars (line types 4 to 6 and 54 to 56) or
// lone line ends lead nowhere: the airport has no taxi network, as one with no lines, and
// the bars are still its hold-short points. One node on a taxi line keeps the network.
TEST_F(TaxiNetworkTest, PaintedLinesOfHoldShortBarsAloneMakeNoNetwork) {
    const std::string bars =
        "120 Taxi hold short\n111 47.0000 -122.0000 4\n115 47.0000 -122.0001\n"
        "120 ILS hold\n111 47.0010 -122.0000 55\n112 47.0010 -122.0001 47.0011 -122.0002 6\n"
        "115 47.0010 -122.0003\n"
        "120 Bars\n111 47.0020 -122.0000 54\n111 47.0020 -122.0001 5\n111 47.0020 -122.0002 56\n"
        "115 47.0020 -122.0003\n";
    struct Case {
        const char* name;
        std::string rows;
        int nodes;  // of the painted lines (the network's, when it is kept)
        bool network;
    };
    const Case cases[] = {
        {"hold-short bars", bars, 9, false},
        {"a lone line end", "120 Stub\n115 47.0000 -122.0000\n", 1, false},
        {"hold-short bars and a taxi line", bars + "120 A\n111 47.0030 -122.0000 1\n115 47.0030 -122.0010\n", 11, true},
        {"a hold-short bar ending on a taxi line",
         "120 A\n111 47.0000 -122.0000 51\n115 47.0000 -122.0010\n"
         "120 Bar\n111 47.0002 -122.0005 4\n115 47.0000 -122.0005\n",
         4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parser m = readRows(kHeader + c.rows);
        if (!c.network) {
            EXPECT_TRUE(
                logged("Vorlane:Parser — no taxi network: the " + std::to_string(c.nodes) +
                       " nodes of the painted lines are all hold-short bars or line ends, none on a taxi line"));
            EXPECT_TRUE(m.puntiTaxi.empty());
            EXPECT_TRUE(logged("Vorlane:Parser — puntiTaxi (111/112 fallback): 0 nodes"));
        } else {
            EXPECT_FALSE(logged("Vorlane:Parser — no taxi network"));
            EXPECT_GE(m.puntiTaxi.size(), static_cast<std::size_t>(c.nodes));
        }
    }
    // The bars remain the airport's hold-short points.
    EXPECT_EQ(readRows(kHeader + bars).holdShortPoints.size(), 2u);

    // Canungra (tests/fixtures/apt/YCGA.dat): four painted lines, each a hold-short bar and its
    // end, beside a grass runway and its stands.
    Parser ycga;
    ASSERT_EQ(read(ycga, aptfixture::fixturePath("YCGA.dat"), "YCGA"), 1);
    EXPECT_TRUE(ycga.puntiTaxi.empty());
    EXPECT_EQ(ycga.holdShortPoints.size(), 4u);
    EXPECT_FALSE(ycga.parkings.empty());
    EXPECT_TRUE(
        logged("Vorlane:Parser — no taxi network: the 8 nodes of the painted lines are all hold-short bars or line "
               "ends, none on a taxi line"));
}

// A taxiway's centre line that runs on past another one and stops a little beyond it (no node
// of either where they cross) is joined to it at the crossing: a node on the crossed piece,
// joined to the crossing line's end and to its node before the crossing, so that the way along
// the line turns there. Only centre lines (line types 1 and 51) are joined so, and only an end
// at most 30 m past: a hold-short bar painted across a taxiway line, a road marking or a line
// that goes on 40 m past stays apart. So does a line with a node of its own on the other, its
// last piece beginning there: joined, the route ran out to its end and back to the crossing.
// And so does a line that crosses the other at less than 70 degrees, as a lead-off curve
// passes a taxiway's line: joined, the way from one onto the other turned back sharply at the
// crossing. Line A runs 150 m east-west; line B comes down from the
// north-west, `degrees` off A, and ends `past` metres beyond A, 75 m along it.
TEST_F(TaxiNetworkTest, FallbackLineRunningPastAnotherJoinsItWhereTheyCross) {
    struct Case {
        const char* name;
        double past;     // metres along B beyond A
        double degrees;  // between A and B
        int typeA, typeB;
        bool joined;
        bool nodeOnA = false;  // B has a node on A, where it crosses it
        bool onRunway = false;  // A is painted along a runway, on its pavement
    };
    const Case cases[] = {
        {"6 m past", 6.0, 80.0, 1, 1, true},
        {"28 m past, bordered lines, square", 28.0, 90.0, 51, 51, true},
        {"20 m past at 75 degrees", 20.0, 75.0, 1, 1, true},
        {"40 m past", 40.0, 75.0, 1, 1, false},
        {"a hold-short bar across the line", 6.0, 75.0, 1, 4, false},
        {"across a road marking", 6.0, 75.0, 20, 1, false},
        {"a node of B on A", 20.0, 75.0, 1, 1, false, true},
        {"6 m past at 60 degrees", 6.0, 60.0, 1, 1, false},
        {"6 m past at 50 degrees", 6.0, 50.0, 1, 1, false},
        {"20 m past at 20 degrees", 20.0, 20.0, 51, 51, false},
        {"28 m past, square, on a runway", 28.0, 90.0, 1, 1, false, false, true},
    };
    const double metre = 1.0 / 111000.0;  // of latitude
    const double cosLat = std::cos(47.0 * M_PI / 180.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double dNorth = std::sin(c.degrees * M_PI / 180.0), dEast = std::cos(c.degrees * M_PI / 180.0);
        // B from 100 m before the crossing (47.0, -122.0010) to `past` beyond it; its node on A
        // lies half a metre before the crossing.
        char nodeOnA[64];
        std::snprintf(nodeOnA, sizeof nodeOnA, "111 %.9f %.9f 1\n", 47.0 + 0.5 * dNorth * metre,
                      -122.0010 - 0.5 * dEast * metre / cosLat);
        char rows[320];
        std::snprintf(rows, sizeof rows,
                      "120 Linear Feature A\n111 47.0000 -122.0000 %d\n115 47.0000 -122.0020 1\n"
                      "120 B\n111 %.9f %.9f %d\n%s115 %.9f %.9f 1\n",
                      c.typeA, 47.0 + 100.0 * dNorth * metre, -122.0010 - 100.0 * dEast * metre / cosLat, c.typeB,
                      c.nodeOnA ? nodeOnA : "", 47.0 - c.past * dNorth * metre,
                      -122.0010 + c.past * dEast * metre / cosLat);
        // A runway 30 m wide whose centre line is A's.
        const std::string runway = c.onRunway ? "100 30.00 1 0 0.25 0 0 0 09 47.00000000 -122.00200000 0 0 2 0 0 0 "
                                                "27 47.00000000 -122.00000000 0 0 2 0 0 0\n"
                                              : "";
        const Parser m = readRows(kHeader + runway + rows);
        EXPECT_EQ(networkParts(m), c.joined ? 1 : 2);
        EXPECT_TRUE(logged(c.joined ? "Vorlane:Parser — line ends joined onto lines: 1"
                                    : "Vorlane:Parser — line ends joined onto lines: 0"));
        if (!c.joined) {
            EXPECT_EQ(m.puntiTaxi.size(), c.nodeOnA ? 5u : 4u);
            continue;
        }
        ASSERT_EQ(m.puntiTaxi.size(), 5u);
        const auto& foot = m.puntiTaxi[4];
        // Within half a metre (the nodes' latitudes are read at float precision).
        EXPECT_NEAR(foot.lat, 47.0, 0.5 * metre);
        EXPECT_NEAR(foot.lon, -122.0010, 0.5 * metre / cosLat);
        EXPECT_NE(foot.group, m.puntiTaxi[3].group);
        // A's two nodes, B's node before the crossing and B's end.
        std::vector<int> got = foot.neighbours;
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3}));
        EXPECT_TRUE(has(m.puntiTaxi[2].neighbours, 4) && has(m.puntiTaxi[3].neighbours, 4));
    }
}

}  // namespace

}  // namespace file_TaxiNetworkTest
