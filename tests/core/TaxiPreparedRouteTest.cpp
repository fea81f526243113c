// The departure route searched ahead of ground's answer, a frame's share of work at a time
// while the pilot's taxi request plays: the answer gives exactly the route it would give
// alone and pays only what is left; nothing of the flight changes before it; a request
// asked for other inputs (the aircraft moved, another runway, the network read anew) is
// searched afresh.
#include <algorithm>
#include <string>
#include <vector>

#include "AptDatFixtures.h"
#include "HostileTaxiNetwork.h"
#include "RealTaxiAirports.h"
#include "atc/ATCFlowState.h"
#include "atc/TaxiClearance.h"
#include "radio/ATCPipeline.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiPath.h"
#include "taxi/TaxiRoute.h"

namespace file_TaxiPreparedRouteTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

using namespace VK::TaxiPath;

class TaxiPreparedRouteTest : public AptDatTestBase {
protected:
    void SetUp() override {
        AptDatTestBase::SetUp();
        DepartureTaxi_DropPrepared();
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
    }
    void TearDown() override {
        DepartureTaxi_DropPrepared();
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
        AptDatTestBase::TearDown();
    }

    // The aircraft on the departure airport's network: at its node `at`, departing from the
    // runway end `runway`.
    static void standAt(int at, const Parser::runway& runway, float heading = 0.0f) {
        const auto& node = pilotObj.departureAirport.puntiTaxi[static_cast<std::size_t>(at)];
        pilotObj.lat = node.lat;
        pilotObj.lon = node.lon;
        pilotObj.heading = heading;
        pilotObj.onGround = 1;
        pilotObj.flightPhase = FlightPhase::Departure;
        realtaxi::departOn(runway, &pilotObj);
    }

    // The route asked alone.
    static std::vector<pilot::linePoint> routeAlone() {
        DepartureTaxi_DropPrepared();
        pilotObj.taxiPoints.clear();
        TracciaTaxiPath(&pilotObj);
        return pilotObj.taxiPoints;
    }

    // A route of the flight's last request that nothing must touch meanwhile.
    static std::vector<pilot::linePoint> oldRoute() {
        std::vector<pilot::linePoint> old(2);
        old[0].name = old[1].name = "OLD";
        old[1].lat = 1.0;
        return old;
    }

    static void expectSameRoute(const std::vector<pilot::linePoint>& got, const std::vector<pilot::linePoint>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].lat, want[i].lat) << i;
            EXPECT_EQ(got[i].lon, want[i].lon) << i;
            EXPECT_EQ(got[i].name, want[i].name) << i;
            EXPECT_EQ(got[i].id, want[i].id) << i;
        }
    }

    // Prepares the request and advances it frame by frame with the smallest share the
    // network allows, checking after each frame that the flight's taxi points are the old
    // route still; the number of frames it took.
    static int prepareOverFrames() {
        pilotObj.taxiPoints = oldRoute();
        DepartureTaxi_PrepareRoute(&pilotObj);
        int frames = 0;
        bool more = true;
        while (more && frames < 1000) {
            more = DepartureTaxi_AdvancePrepared(&pilotObj, 1);
            ++frames;
            const std::vector<pilot::linePoint> now = pilotObj.taxiPoints;
            EXPECT_TRUE(now.size() == 2 && now[0].name == "OLD" && now[1].lat == 1.0) << "frame " << frames;
        }
        EXPECT_FALSE(more) << "the prepared searches come to an end";
        return frames;
    }

    static int linesWith(const std::string& text) {
        return static_cast<int>(std::count_if(xpsim::logLines().begin(), xpsim::logLines().end(),
                                              [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }
};

// At the sample Seattle-Tacoma and the largest real networks (KORD, LEBL, whose routes take
// the local search too), from stands spread over each network to every other runway end:
// the request searched over several frames, then answered, gives exactly the route asked
// alone, and the answer itself takes no work left.
TEST_F(TaxiPreparedRouteTest, ARequestSpreadOverFramesGivesTheRouteAskedAlone) {
    std::vector<std::string> idents = {"KSEA"};
    const auto& cut = realtaxi::excerpt(std::string(VORLANE_SOURCE_DIR));
    if (!cut.path.empty()) idents.insert(idents.end(), {"KORD", "LEBL"});
    int spread = 0, routes = 0;
    for (const std::string& ident : idents) {
        SCOPED_TRACE(ident);
        Parser& m = pilotObj.departureAirport;
        m = Parser();
        if (ident == "KSEA")
            ASSERT_EQ(read(m, aptfixture::samplePath(), "KSEA"), 1);
        else
            ASSERT_TRUE(realtaxi::read(cut, ident, &m));
        ASSERT_FALSE(m.puntiTaxi.empty());
        const std::size_t step = std::max<std::size_t>(1, m.puntiTaxi.size() / 5);
        for (std::size_t s = 0, k = 0; s < m.puntiTaxi.size(); s += step, k += 3) {
            SCOPED_TRACE(s);
            standAt(static_cast<int>(s), m.runways[k % m.runways.size()], static_cast<float>(k * 37 % 360));
            const std::vector<pilot::linePoint> alone = routeAlone();
            const int frames = prepareOverFrames();
            spread += frames > 1;
            pilotObj.taxiPoints.clear();
            TracciaTaxiPath(&pilotObj);
            expectSameRoute(pilotObj.taxiPoints, alone);
            EXPECT_EQ(DepartureTaxi_LastCallWork(), 0) << "the answer took the prepared searches";
            routes += alone.size() >= 2;
        }
    }
    EXPECT_GT(routes, 0);
    EXPECT_GT(spread, 0) << "some requests took several frames";
}

// A pack's grid of 22,500 nodes joined to Seattle-Tacoma's network, the aircraft at its far
// corner, a request close to the work limit: its searches run over several frames within
// the limit; nothing is said before the answer, which gives the route asked alone.
TEST_F(TaxiPreparedRouteTest, AHostileGridIsSearchedOverSeveralBoundedFrames) {
    ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::samplePath(), "KSEA"), 1);
    Parser& m = pilotObj.departureAirport;
    const int far = hostilenet::addGrid(m, 0, 150);
    for (const auto& end : m.runways)
        if (std::string(end.name) == "16L") standAt(far, end);
    const std::vector<pilot::linePoint> alone = routeAlone();
    const std::string notice = "needs more search work than a route may take";
    const int before = linesWith(notice);
    pilotObj.taxiPoints = oldRoute();
    DepartureTaxi_PrepareRoute(&pilotObj);
    int frames = 0;
    for (bool more = true; more && frames < 100; ++frames) {
        more = DepartureTaxi_AdvancePrepared(&pilotObj, 1);
        EXPECT_EQ(pilotObj.taxiPoints.size(), 2u);
    }
    EXPECT_GE(frames, 2);
    EXPECT_LE(DepartureTaxi_PreparedWork(), kWorkLimitNodes);
    EXPECT_EQ(linesWith(notice), before) << "nothing said before the answer";
    pilotObj.taxiPoints.clear();
    TracciaTaxiPath(&pilotObj);
    expectSameRoute(pilotObj.taxiPoints, alone);
    EXPECT_EQ(DepartureTaxi_LastCallWork(), 0);
}

// The pilot's taxi request prepares the route, and ground's answer words its clearance from
// it; with the inputs changed between the two, the answer's route is the one asked alone for
// the new inputs. The network's taxiway names changed in place (as a model read anew) show
// whether the prepared searches were taken.
TEST_F(TaxiPreparedRouteTest, TheAnswerTakesThePreparedRouteOnlyForTheSameInputs) {
    struct Case {
        const char* label;
        double northM;     // the aircraft moved north by this much
        float turnDeg;     // and turned by this much
        const char* runway;
        bool renamed;      // the network's taxiway names changed
        bool taken;
    };
    const Case cases[] = {
        {"unchanged", 0.0, 0.0f, "16L", false, true},
        {"moved 30 m", 30.0, 0.0f, "16L", false, false},
        {"turned 20 degrees", 0.0, 20.0f, "16L", false, false},
        {"runway changed", 0.0, 0.0f, "34R", false, false},
        {"network changed", 0.0, 0.0f, "16L", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Parser& m = pilotObj.departureAirport;
        m = Parser();
        ASSERT_EQ(read(m, aptfixture::samplePath(), "KSEA"), 1);
        for (const auto& end : m.runways)
            if (std::string(end.name) == "16L") realtaxi::departOn(end, &pilotObj);
        pilotObj.lat = m.parkings.front().lat;
        pilotObj.lon = m.parkings.front().lon;
        pilotObj.heading = m.parkings.front().heading;
        pilotObj.onGround = 1;
        pilotObj.flightPhase = FlightPhase::Departure;
        Ground_RequestTaxi(&pilotObj);
        for (int frame = 0; frame < 50 && DepartureTaxi_AdvancePrepared(&pilotObj, 1); ++frame) {
        }
        ASSERT_GT(DepartureTaxi_PreparedWork(), 0);
        pilotObj.lat += c.northM / 111320.0;
        pilotObj.heading += c.turnDeg;
        for (const auto& end : m.runways)
            if (std::string(end.name) == c.runway) realtaxi::departOn(end, &pilotObj);
        if (c.renamed)
            for (auto& node : m.puntiTaxi) node.name = "READ ANEW";
        Ground_RequestTaxiResponse(&pilotObj);
        const std::vector<pilot::linePoint> answered = pilotObj.taxiPoints;
        ASSERT_GE(answered.size(), 2u);
        EXPECT_EQ(DepartureTaxi_LastCallWork() == 0, c.taken);
        expectSameRoute(answered, routeAlone());
        if (c.renamed) {
            EXPECT_EQ(answered.front().name, "READ ANEW");
        }
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
    }
}

}  // namespace


}  // namespace file_TaxiPreparedRouteTest
