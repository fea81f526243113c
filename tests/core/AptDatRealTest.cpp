// The apt.dat reader on real airports: the sample sim's global apt.dat (KSEA, KBFI, KRNT,
// KPDX; CRLF line ends) and an excerpt of LZIB (tests/fixtures/apt). The expected values
// are what those airports' rows hold in this data cycle.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "AptDatFixtures.h"
#include "AptModelDigest.h"

namespace file_AptDatRealTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

using aptfixture::fixturePath;
using aptfixture::samplePath;

class AptDatRealTest : public AptDatTestBase {};

// Every index the readers follow stays inside the model.
void expectConsistent(const Parser& m, const std::string& ident) {
    SCOPED_TRACE(ident);
    EXPECT_EQ(m.runways.size() % 2, 0u);
    for (std::size_t i = 0; i < m.parkings.size(); ++i) EXPECT_EQ(m.parkings[i].index, static_cast<int>(i));
    const int n = static_cast<int>(m.puntiTaxi.size());
    for (int i = 0; i < n; ++i) {
        const Parser::linePoint& p = m.puntiTaxi[i];
        ASSERT_EQ(p.index, i);
        for (int j : p.neighbours) ASSERT_TRUE(j >= 0 && j < n) << "node " << i;
        for (int j : p.incoming) ASSERT_TRUE(j >= 0 && j < n) << "node " << i;
    }
    for (const auto& entry : m.nodeIdToIndex) ASSERT_TRUE(entry.second >= 0 && entry.second < n);
}

TEST_F(AptDatRealTest, AirportsReadAsTheirRowsHold) {
    struct Case {
        std::string path, ident;
        std::vector<std::string> runwayEnds;
        double tower, ground, delivery, approach, departure, atis;
        std::size_t parkings, gates, holdShorts, departureRules, arrivalRules;
        std::size_t networkIds, edges;  // 1201 nodes and 1202 edges (0, 0: fallback network)
        std::size_t nodes;              // puntiTaxi after the read
    };
    const std::vector<Case> cases = {
        // KSEA: one 51 row (UNICOM) then a 54 row; the two 55 rows leave the last.
        {samplePath(),
         "KSEA",
         {"16L", "34R", "16C", "34C", "16R", "34L"},
         119900,
         121700,
         128000,
         120100,
         0,
         118000,
         81,
         78,
         49,
         4,
         6,
         235,
         288,
         1096},
        // KBFI: three 54 rows, the last wins; no 56 row.
        {samplePath(),
         "KBFI",
         {"13L", "31R", "13R", "31L"},
         120600,
         121900,
         132400,
         125900,
         0,
         127750,
         13,
         1,
         30,
         20,
         4,
         95,
         124,
         95},
        // KRNT: no taxi route network: 446 nodes of its linear features, 14 where a line
        // ends partway along another and 2 where a centre line runs a little past another;
        // its 14 stands are
        // row-15 ramp starts alone ("Main Test Ramp", "West Ramp (GA) 1"), none a gate.
        {samplePath(), "KRNT", {"16", "34"}, 124700, 121600, 0, 125900, 0, 126950, 14, 0, 21, 0, 0, 0, 0, 462},
        // KPDX: runways and frequencies only.
        {samplePath(),
         "KPDX",
         {"10R", "28L", "10L", "28R", "03", "21"},
         118700,
         121900,
         120125,
         118100,
         127850,
         128350,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         0},
        {fixturePath("LZIB.dat"),
         "LZIB",
         {"13", "31", "04", "22"},
         118300,
         0,
         0,
         134930,
         0,
         128650,
         33,
         18,
         11,
         4,  // the "all" rule of 31 is a departure rule, as arrivals|departures is
         3,
         148,
         176,
         185},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ident);
        Parser m;
        ASSERT_EQ(read(m, c.path, c.ident), 1);
        std::vector<std::string> ends;
        for (const Parser::runway& r : m.runways) ends.push_back(r.name);
        EXPECT_EQ(ends, c.runwayEnds);
        EXPECT_EQ(m.towerFrequency, c.tower);
        EXPECT_EQ(m.groundFrequency, c.ground);
        EXPECT_EQ(m.deliveryFrequency, c.delivery);
        EXPECT_EQ(m.approachFrequency, c.approach);
        EXPECT_EQ(m.departureFrequency, c.departure);
        EXPECT_EQ(m.atisFrequency, c.atis);
        EXPECT_EQ(m.parkings.size(), c.parkings);
        std::size_t gates = 0;
        for (const Parser::parking& p : m.parkings) gates += p.isGate;
        EXPECT_EQ(gates, c.gates);
        EXPECT_EQ(m.holdShortPoints.size(), c.holdShorts);
        EXPECT_EQ(m.runwayInUseDepartures.size(), c.departureRules);
        EXPECT_EQ(m.runwayInUseArrivals.size(), c.arrivalRules);
        // This data cycle gives runway uses as 1100 rows inside the flows (no 1110 row);
        // LZIB's first flow names its operations "all": arrivals and departures.
        const std::map<std::string, std::size_t> flows = {{"KSEA", 2}, {"KBFI", 2}, {"LZIB", 4}};
        EXPECT_EQ(m.flows.size(), flows.count(c.ident) ? flows.at(c.ident) : 0u);
        EXPECT_EQ(m.nodeIdToIndex.size(), c.networkIds);
        EXPECT_EQ(m.taxiEdges.size(), c.edges);
        EXPECT_EQ(m.puntiTaxi.size(), c.nodes);
        expectConsistent(m, c.ident);
    }
}

TEST_F(AptDatRealTest, SeattleRunwaysParkingsAndRules) {
    Parser m;
    ASSERT_EQ(read(m, samplePath(), "KSEA"), 1);
    ASSERT_EQ(m.runways.size(), 6u);
    // 16L/34R: thresholds 47.46380 -122.30775 and 47.43119 -122.30806, true course 180.34.
    const Parser::runway& r16L = m.runways[0];
    const Parser::runway& r34R = m.runways[1];
    EXPECT_EQ(r16L.number, 16);
    EXPECT_EQ(r34R.number, 34);
    EXPECT_NEAR(r16L.lat, 47.4638, 1e-4);
    EXPECT_NEAR(r16L.lon, -122.30775, 1e-4);
    EXPECT_NEAR(r16L.heading, 180.344, 0.01);
    EXPECT_NEAR(r34R.heading, 0.344, 0.01);
    EXPECT_FLOAT_EQ(r16L.displacedThreshold, 46.02f);
    EXPECT_FLOAT_EQ(r34R.displacedThreshold, 121.92f);
    for (std::size_t k = 0; k < m.runways.size(); k += 2) {
        float back = m.runways[k].heading - 180.0f;
        if (back < 0) back += 360.0f;
        EXPECT_NEAR(m.runways[k + 1].heading, back, 1e-4);
    }

    // Start-up locations: 81 rows 1300 kept, the six older row-15 locations are not gates,
    // aprons, ramps or terminals.
    for (const Parser::parking& p : m.parkings) {
        EXPECT_FALSE(p.legacy);
        EXPECT_FALSE(p.name.empty());
        EXPECT_EQ(p.name.find_first_of("\r\n\t"), std::string::npos) << p.name;
        EXPECT_FALSE(p.aircraftTypes.empty());
        EXPECT_GT(p.lat, 47.4f);
        EXPECT_LT(p.lon, -122.2f);
    }

    // 1100 16L 11920 departures heavy|jets|turboprops 000359 151171 Departures 16L
    ASSERT_FALSE(m.runwayInUseDepartures.empty());
    EXPECT_STREQ(m.runwayInUseDepartures[0].runway, "16L");
    EXPECT_STREQ(m.runwayInUseDepartures[0].operations, "departures");
    EXPECT_EQ(m.runwayInUseDepartures[0].headingFrom, 0);
    EXPECT_EQ(m.runwayInUseDepartures[0].headingTo, 359);
    // 1100 16C 11920 arrivals jets|turboprops 160340 161161 Arrival 16C
    EXPECT_STREQ(m.runwayInUseArrivals[0].runway, "16C");
    EXPECT_EQ(m.runwayInUseArrivals[0].headingFrom, 160);
    EXPECT_EQ(m.runwayInUseArrivals[0].headingTo, 340);
    EXPECT_TRUE(logged("runway 16L in-use departure (range: 0 359)"));
}

TEST_F(AptDatRealTest, SeattleTaxiNetwork) {
    Parser m;
    ASSERT_EQ(read(m, samplePath(), "KSEA"), 1);
    // 235 nodes of rows 1201, 288 edges of rows 1202 all linked, 33 of them runway edges.
    EXPECT_TRUE(
        logged("Vorlane:Parser — 1200 Taxi Route Network: 235 nodes, 288 edges (33 runway edges included, "
               "nodes marked)"));
    EXPECT_TRUE(logged("Vorlane:Parser — 1200 spatial hash junction links: 12"));
    EXPECT_TRUE(logged("Vorlane:Parser — centerline supplement: 77 features, 861 new nodes, 1081 new edges"));
    EXPECT_TRUE(logged("Vorlane:Parser — centerline subdivisions inserted: 342 (MAX_CL_EDGE_M=60m)"));

    int runwayNodes = 0;
    for (int i = 0; i < 235; ++i) {
        const Parser::linePoint& p = m.puntiTaxi[i];
        runwayNodes += p.isRunway;
        EXPECT_EQ(p.group, i);
        EXPECT_EQ(p.lineType, 1);
        EXPECT_NE(p.name, "CL");
    }
    EXPECT_EQ(runwayNodes, 36);
    // The supplement: "CL" nodes, consecutive ones at most 60 m apart.
    for (std::size_t i = 235; i < m.puntiTaxi.size(); ++i) {
        const Parser::linePoint& p = m.puntiTaxi[i];
        ASSERT_EQ(p.name, "CL");
        EXPECT_EQ(p.lineType, 0);
        for (int j : p.neighbours) {
            if (j < 235) continue;
            const Parser::linePoint& q = m.puntiTaxi[j];
            const double north = 111000.0 * (q.lat - p.lat);
            const double east = 111000.0 * (q.lon - p.lon) * std::cos(p.lat * M_PI / 180.0);
            EXPECT_LE(std::hypot(north, east), 60.5) << i << "-" << j;
        }
    }
    // A one-way edge leaves its start in the end node's incoming list, not its neighbours.
    std::size_t oneWay = 0;
    for (const Parser::taxiRouteEdge& e : m.taxiEdges) {
        if (e.twoWay) continue;
        ++oneWay;
        const Parser::linePoint& to = m.puntiTaxi[m.nodeIdToIndex.at(e.toId)];
        const int from = m.nodeIdToIndex.at(e.fromId);
        EXPECT_NE(std::find(to.incoming.begin(), to.incoming.end(), from), to.incoming.end());
    }
    EXPECT_EQ(oneWay, 31u);
    EXPECT_EQ(m.linearFeatures.size(), 726u);
    EXPECT_EQ(m.pavementEdges.size(), 1u);
}

TEST_F(AptDatRealTest, RentonFallbackNetworkFromLinearFeatures) {
    Parser m;
    ASSERT_EQ(read(m, samplePath(), "KRNT"), 1);
    EXPECT_TRUE(logged("Vorlane:Parser — puntiTaxi (111/112 fallback): 446 nodes, gruppoTaxi: 171"));
    EXPECT_TRUE(logged("Vorlane:Parser — sequential neighbour links: 274"));
    EXPECT_TRUE(logged("Vorlane:Parser — junction links: 758 (spatial hash)"));
    EXPECT_TRUE(m.taxiEdges.empty() && m.nodeIdToIndex.empty());
    EXPECT_TRUE(m.linearFeatures.empty() && m.pavementEdges.empty());
    for (const Parser::linePoint& p : m.puntiTaxi) {
        EXPECT_GE(p.group, 0);
        EXPECT_EQ(p.name.find_first_of("_,"), std::string::npos) << p.name;
    }
}

TEST_F(AptDatRealTest, ReadingAnotherAirportLeavesNothingBehind) {
    Parser m;
    ASSERT_EQ(read(m, samplePath(), "KSEA"), 1);
    ASSERT_EQ(read(m, samplePath(), "KPDX"), 1);
    EXPECT_EQ(m.runways.size(), 6u);
    EXPECT_STREQ(m.runways[0].name, "10R");
    EXPECT_TRUE(m.parkings.empty() && m.holdShortPoints.empty() && m.puntiTaxi.empty());
    EXPECT_TRUE(m.taxiEdges.empty() && m.nodeIdToIndex.empty() && m.linearFeatures.empty());
    EXPECT_TRUE(m.runwayInUseDepartures.empty() && m.runwayInUseArrivals.empty());
    EXPECT_EQ(m.towerFrequency, 118700);

    // And an airport that is not in the file: found 0, empty, the stand-in tower.
    ASSERT_EQ(m.readAptDat("KXXX", samplePath(), 0, 0.0f), 0);
    EXPECT_EQ(m.airportFound, 0);
    EXPECT_TRUE(m.runways.empty());
    EXPECT_EQ(m.towerFrequency, 126850);
    EXPECT_EQ(m.groundFrequency, 0);
}

// Every member of each model, to the bit and in list order, as this reader gave it when
// it was last made faster: a change that alters any sample airport shows here (a wider
// check over the real global apt.dat is scripts/check-apt-models). A read into a model
// that held another airport gives the same model as a read into a new one.
TEST_F(AptDatRealTest, SampleAirportsReadToTheRecordedModels) {
    const struct {
        std::string path, ident;
        std::uint64_t digest;
    } cases[] = {
        {samplePath(), "KSEA", 0x493a1e1d819e48b9ULL},  // taxi route network and centre-line supplement
        {samplePath(), "KBFI", 0x1de5e518c02f22fdULL},
        // fallback network (with the feet of lines ending on others or running a little past
        // them, and lines joined across its runway); ramp starts alone
        {samplePath(), "KRNT", 0x47718408de89769fULL},
        {samplePath(), "KPDX", 0xe45f02a67f2def37ULL},
        {fixturePath("LZIB.dat"), "LZIB", 0x055629fe8008fcfeULL},
        {samplePath(), "KXXX", 0xf66e22563d67bbf7ULL},  // not in the file
    };
    Parser reused;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + c.ident);
        Parser fresh;
        read(fresh, c.path, c.ident);
        read(reused, c.path, c.ident);
        EXPECT_EQ(aptdigest::ModelDigest(fresh), c.digest) << std::hex << aptdigest::ModelDigest(fresh);
        EXPECT_EQ(aptdigest::ModelDigest(reused), c.digest);
    }
}

}  // namespace

}  // namespace file_AptDatRealTest
