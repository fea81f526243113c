// The bounded work of the taxi routes: a network no real airport has (a scenery pack's
// grid of taxiway nodes or a long chain) makes the route searches give up within their
// work limit, counted in nodes, and the flight's routes then stay empty with one log
// line; real networks stay far below the limit. And the taxi clearance's route is the one
// its readback shows, searched once.
#include <algorithm>
#include <string>
#include <vector>

#include "AptDatFixtures.h"
#include "HostileTaxiNetwork.h"
#include "RealTaxiAirports.h"
#include "TaxiModel.h"
#include "TaxiSearchFrames.h"
#include "atc/ATCFlowState.h"
#include "atc/TaxiClearance.h"
#include "base/FixedText.h"
#include "radio/ATCPipeline.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiPath.h"
#include "taxi/TaxiRoute.h"

namespace file_TaxiBoundedWorkTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

using namespace VK::TaxiPath;
using detail::SearchPlan;
using detail::WorkBudget;
using detail::WorkSlice;

// A small airport: runway 09/27 (2 km), taxiway A beside it with the connector A1 and its
// hold-short line, and a stand north of A, the node `stand` its network node.
struct SmallAirport {
    taximodel::Model a;
    int stand = -1;
    SmallAirport() {
        const int r0 = a.node(0, 0, "09/27", true), r1 = a.node(1000, 0, "09/27", true);
        const int r2 = a.node(2000, 0, "09/27", true);
        a.chain({r0, r1, r2});
        const int h = a.node(1000, 60, "A1");
        const int a0 = a.node(0, 150, "A"), a1 = a.node(1000, 150, "A"), a2 = a.node(2000, 150, "A");
        a.chain({r1, h, a1});
        a.chain({a0, a1, a2});
        stand = a.node(1000, 300, "B");
        a.link(a1, stand);
        a.runway("09", 0, 0, "27", 2000, 0);
        a.m.holdShortPoints.push_back({taximodel::latOf(60), taximodel::lonOf(1000)});
        Parser::parking p;
        p.name = "Stand 1";
        p.lat = static_cast<float>(taximodel::latOf(310));
        p.lon = static_cast<float>(taximodel::lonOf(1000));
        p.heading = 180.0f;
        a.m.parkings.push_back(p);
    }
};

// A departure to the hold-short line of 09, or an arrival to the stand, from node `from`.
TaxiContext Trip(const Parser& m, int mode, int from) {
    const Parser::linePoint& at = m.puntiTaxi[static_cast<std::size_t>(from)];
    TaxiContext c =
        realtaxi::trip(m, mode, at.lat, at.lon, 180.0f, "09", mode == HOLD_SHORT ? "HOLD_SHORT" : "Stand 1");
    c.targetLat = mode == HOLD_SHORT ? taximodel::latOf(60) : m.parkings.front().lat;
    c.targetLon = mode == HOLD_SHORT ? taximodel::lonOf(1000) : m.parkings.front().lon;
    return c;
}

// A grid and a chain that a route can cross but only with more work than the limit given:
// the builder gives up as when no path exists, having counted no more than the limit;
// with the work the route needs it is found.
TEST(TaxiWorkLimit, HostileNetworksGiveUpWithinTheLimit) {
    struct Case {
        const char* label;
        bool grid;
        int mode;
    };
    const Case cases[] = {
        {"departure from a 160 x 160 grid", true, HOLD_SHORT},
        {"arrival from a 160 x 160 grid", true, PARKING},
        {"departure from a 30,000-node chain", false, HOLD_SHORT},
        {"arrival from a 30,000-node chain", false, PARKING},
    };
    constexpr long long kLimit = 300000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SmallAirport airport;
        Parser& m = airport.a.m;
        const int far =
            c.grid ? hostilenet::addGrid(m, airport.stand, 160) : hostilenet::addChain(m, airport.stand, 30000);
        const TaxiContext trip = Trip(m, c.mode, far);

        WorkBudget ample(200000000);
        TaxiPathResult found;
        ASSERT_TRUE(detail::BuildTaxiPath(trip, found, SearchPlan::PerStart, nullptr, &ample)) << found.error;
        EXPECT_FALSE(found.workLimitReached);
        EXPECT_GT(ample.Spent(), kLimit) << "the fixture must need more work than the limit";

        WorkBudget budget(kLimit);
        TaxiPathResult r;
        r.routeText = "left from an earlier call";
        EXPECT_FALSE(detail::BuildTaxiPath(trip, r, SearchPlan::PerStart, nullptr, &budget));
        EXPECT_TRUE(r.workLimitReached);
        EXPECT_EQ(r.error, "taxi network search work limit reached");
        EXPECT_TRUE(r.points.empty() && r.rail.empty() && r.routeText.empty());
        EXPECT_LE(budget.Spent(), kLimit);
        EXPECT_GT(budget.Spent(), kLimit - 100 * WorkSlice::kSlice) << "spent up to the limit, less unused slices";
    }
}

// The limit as the flight's routes have it, at a pack's size (a 450 x 450 grid, 202,500
// nodes): the search from the grid's far corner gives up having counted at most the limit.
// The passes over the network are counted before any is made, the graph's with every edge
// the network lists (a pack's dense grid lists a dozen a node, each costing CPU to build):
// a budget without room for them gives up having built no graph, whether the call builds
// its own or the request's shared one.
TEST(TaxiWorkLimit, DefaultLimitBoundsAPackSizedGrid) {
    SmallAirport airport;
    Parser& m = airport.a.m;
    const int far = hostilenet::addGrid(m, airport.stand, 450);
    WorkBudget budget;
    TaxiPathResult r;
    EXPECT_FALSE(detail::BuildTaxiPath(Trip(m, HOLD_SHORT, far), r, SearchPlan::PerStart, nullptr, &budget));
    EXPECT_TRUE(r.workLimitReached);
    EXPECT_LE(budget.Spent(), kWorkLimitNodes);

    const long long passes = kPassesPerCall * static_cast<long long>(m.puntiTaxi.size());
    const long long graph = detail::GraphWork(m, false);
    EXPECT_GT(graph, 5 * static_cast<long long>(m.puntiTaxi.size())) << "the grid's edges count";
    WorkBudget small(passes + graph - 1);
    EXPECT_FALSE(detail::BuildTaxiPath(Trip(m, HOLD_SHORT, airport.stand), r, SearchPlan::PerStart, nullptr, &small));
    EXPECT_TRUE(r.workLimitReached);
    EXPECT_EQ(small.Spent(), 0);

    TaxiSearchReuse request(passes + graph - 1);
    EXPECT_FALSE(BuildTaxiPath(Trip(m, HOLD_SHORT, airport.stand), r, request));
    EXPECT_TRUE(r.workLimitReached);
    EXPECT_EQ(request.Budget().Spent(), passes) << "only the call's own passes, no graph";
}

// The calls of one request share its work limit: a departure tries up to nine targets, and
// none may start afresh with a whole limit of its own. Three routes from three corners of
// a grid, each needing its own work W(k) alone, under a limit of W(0) + W(1) + W(2) / 2:
// the first two are found, the third gives up, and the request has spent no more than its
// limit.
TEST(TaxiWorkLimit, TheCallsOfOneRequestShareItsLimit) {
    SmallAirport airport;
    Parser& m = airport.a.m;
    constexpr int kSide = 60;
    const int far = hostilenet::addGrid(m, airport.stand, kSide);
    const int corners[] = {far, far - (kSide - 1), far - kSide / 2};
    long long work[3] = {};
    for (int k = 0; k < 3; ++k) {
        TaxiSearchReuse alone(200000000);
        TaxiPathResult r;
        ASSERT_TRUE(BuildTaxiPath(Trip(m, HOLD_SHORT, corners[k]), r, alone)) << r.error;
        work[k] = alone.Budget().Spent();
    }
    const long long limit = work[0] + work[1] + work[2] / 2;
    TaxiSearchReuse request(limit);
    bool found[3] = {};
    for (int k = 0; k < 3; ++k) {
        TaxiPathResult r;
        found[k] = BuildTaxiPath(Trip(m, HOLD_SHORT, corners[k]), r, request);
        EXPECT_EQ(r.workLimitReached, !found[k]) << k;
    }
    EXPECT_TRUE(found[0] && found[1]);
    EXPECT_FALSE(found[2]);
    EXPECT_LE(request.Budget().Spent(), limit);
}

class TaxiWorkLimitFlightTest : public AptDatTestBase {
protected:
    void SetUp() override {
        AptDatTestBase::SetUp();
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
    }
    void TearDown() override {
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
        taxiGuide.clear();
        AptDatTestBase::TearDown();
    }
    // The sample Seattle-Tacoma as the departure airport, the aircraft at its first
    // parking, departing from 16L.
    void loadKsea() {
        ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::samplePath(), "KSEA"), 1);
        const Parser& m = pilotObj.departureAirport;
        ASSERT_FALSE(m.parkings.empty());
        for (const auto& end : m.runways)
            if (std::string(end.name) == "16L") realtaxi::departOn(end, &pilotObj);
        ASSERT_STREQ(pilotObj.departureRunway, "16L");
        pilotObj.lat = m.parkings.front().lat;
        pilotObj.lon = m.parkings.front().lon;
        pilotObj.heading = m.parkings.front().heading;
        pilotObj.onGround = 1;
        pilotObj.flightPhase = FlightPhase::Departure;
    }
    // The network node nearest the aircraft.
    static int nodeNearAircraft() {
        const auto& nodes = pilotObj.departureAirport.puntiTaxi;
        int best = 0;
        for (std::size_t i = 1; i < nodes.size(); ++i) {
            const auto d = [](const Parser::linePoint& n) {
                return (n.lat - pilotObj.lat) * (n.lat - pilotObj.lat) +
                       (n.lon - pilotObj.lon) * (n.lon - pilotObj.lon);
            };
            if (d(nodes[i]) < d(nodes[static_cast<std::size_t>(best)])) best = static_cast<int>(i);
        }
        return best;
    }
    static int linesWith(const std::string& text) {
        return static_cast<int>(std::count_if(xpsim::logLines().begin(), xpsim::logLines().end(),
                                              [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }
};

// A pack's grid joined to Seattle-Tacoma's network, the aircraft at its far corner: the
// departure route (the local search included, which would find one) and the arrival and
// runway-exit routes stay empty, and the log says so once for the network.
TEST_F(TaxiWorkLimitFlightTest, RoutesOnAHostileNetworkStayEmptyWithOneLogLine) {
    loadKsea();
    Parser& m = pilotObj.departureAirport;
    const int far = hostilenet::addGrid(m, nodeNearAircraft(), 450);
    pilotObj.lat = m.puntiTaxi[static_cast<std::size_t>(far)].lat;
    pilotObj.lon = m.puntiTaxi[static_cast<std::size_t>(far)].lon;
    const std::string line = "needs more search work than a route may take";
    const int before = linesWith(line);
    for (int call = 0; call < 2; ++call) {
        pilotObj.taxiPoints.clear();
        TracciaTaxiPath(&pilotObj);
        EXPECT_TRUE(pilotObj.taxiPoints.empty());
    }
    EXPECT_EQ(linesWith(line), before + 1);

    // The same network as the arrival airport: the arrival route from the grid.
    pilotObj.arrivalAirport = m;
    CopyText(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "34R");
    TracciaTaxiPathToParking(&pilotObj);
    EXPECT_TRUE(pilotObj.taxiPoints.empty());
    EXPECT_EQ(linesWith(line), before + 2) << "another model, said once again";
    pilotObj.arrivalAirport = Parser();
}

// The readback shows the route the clearance was worded from, without a search of its own,
// while the aircraft stands where it stood and the runway is the same; otherwise the route
// is searched again. The model's taxiway names are changed between the two, so that a
// route searched again shows in its names.
TEST_F(TaxiWorkLimitFlightTest, ReadbackTakesTheClearanceRouteWhileNothingChanged) {
    struct Case {
        const char* label;
        double northM;       // the aircraft moved north by this much
        float turnDeg;       // and turned by this much
        const char* runway;  // the departure runway at the readback
        bool reused;
    };
    const Case cases[] = {
        {"unchanged", 0.0, 0.0f, "16L", true},       {"within a metre and a degree", 1.0, 1.0f, "16L", true},
        {"moved 30 m", 30.0, 0.0f, "16L", false},    {"turned 20 degrees", 0.0, 20.0f, "16L", false},
        {"runway changed", 0.0, 0.0f, "16R", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        loadKsea();
        isTaxiingApproved = 0;
        Ground_RequestTaxiResponse(&pilotObj);
        testsupport::runTaxiSearchFrames();
        const std::vector<pilot::linePoint> worded = pilotObj.taxiPoints;
        ASSERT_GE(worded.size(), 2u);
        for (auto& node : pilotObj.departureAirport.puntiTaxi) node.name = "SEARCHED AGAIN";
        pilotObj.lat += c.northM / 111320.0;
        pilotObj.heading += c.turnDeg;
        for (const auto& end : pilotObj.departureAirport.runways)
            if (std::string(end.name) == c.runway) realtaxi::departOn(end, &pilotObj);
        Ground_RequestTaxiGot(&pilotObj);
        testsupport::runTaxiSearchFrames();
        ASSERT_GE(pilotObj.taxiPoints.size(), 2u);
        bool searched = false;
        for (const auto& p : pilotObj.taxiPoints) searched = searched || p.name == "SEARCHED AGAIN";
        EXPECT_EQ(searched, !c.reused);
        if (c.reused) {
            ASSERT_EQ(pilotObj.taxiPoints.size(), worded.size());
            for (std::size_t i = 0; i < worded.size(); ++i) {
                EXPECT_EQ(pilotObj.taxiPoints[i].lat, worded[i].lat);
                EXPECT_EQ(pilotObj.taxiPoints[i].lon, worded[i].lon);
                EXPECT_EQ(pilotObj.taxiPoints[i].name, worded[i].name);
            }
        }
        EXPECT_FALSE(taxiGuide.empty());
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
    }
}

// The work of every route at the two largest real networks of the shared data (KORD's and
// LEBL's fallback networks), in every mode from a spread of stands, stays below three
// quarters of the limit: the limit never touches a real route. (A route's work is at most about fifty
// times the node count: one pass over the network, the distances back from the goals, and
// a search over the whole network from each of up to 48 starts; some trips here take it.)
TEST_F(TaxiWorkLimitFlightTest, RealNetworksStayFarBelowTheLimit) {
    const auto& cut = realtaxi::excerpt(std::string(VORLANE_SOURCE_DIR));
    if (cut.path.empty()) GTEST_SKIP() << "no shared apt.dat";
    for (const char* ident : {"KORD", "LEBL"}) {
        SCOPED_TRACE(ident);
        Parser m;
        ASSERT_TRUE(realtaxi::read(cut, ident, &m));
        long long most = 0;
        for (std::size_t s = 0; s < m.puntiTaxi.size(); s += 400) {
            const auto& stand = m.puntiTaxi[s];
            const auto& end = m.runways[(s / 400) % m.runways.size()];
            const auto& to = m.puntiTaxi[(s + m.puntiTaxi.size() / 2) % m.puntiTaxi.size()];
            double exitLat, exitLon;
            realtaxi::onCentreLine(end, 400.0, &exitLat, &exitLon);
            TaxiContext parking = realtaxi::trip(m, PARKING, stand.lat, stand.lon, 0.0f, end.name, "stand");
            parking.targetLat = to.lat;
            parking.targetLon = to.lon;
            for (const TaxiContext& trip :
                 {realtaxi::trip(m, HOLD_SHORT, stand.lat, stand.lon, 0.0f, end.name, end.name), parking,
                  realtaxi::trip(m, RUNWAY_EXIT, exitLat, exitLon, end.heading, end.name, "RUNWAY_EXIT")}) {
                WorkBudget budget;
                TaxiPathResult r;
                detail::BuildTaxiPath(trip, r, SearchPlan::PerStart, nullptr, &budget);
                EXPECT_FALSE(r.workLimitReached);
                most = std::max(most, budget.Spent());
            }
        }
        EXPECT_LT(most, kWorkLimitNodes * 3 / 4) << m.puntiTaxi.size() << " nodes";
        std::printf("%s (%zu nodes): at most %lld nodes of work a route\n", ident, m.puntiTaxi.size(), most);
    }
}

}  // namespace

}  // namespace file_TaxiBoundedWorkTest
