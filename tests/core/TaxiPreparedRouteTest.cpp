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
#include "TaxiSearchFrames.h"
#include "atc/ATCFlowState.h"
#include "atc/ArrivalGround.h"
#include "atc/IFRClearance.h"
#include "atc/TaxiClearance.h"
#include "atc/TeleportWatch.h"
#include "base/FlatEarth.h"
#include "base/FilingState.h"
#include "radio/ATCPipeline.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiPath.h"
#include "taxi/TaxiRoute.h"
#include "traffic/TrafficSource.h"
#include "base/FixedText.h"

namespace file_TaxiPreparedRouteTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

using namespace VK::TaxiPath;

// The other aircraft the taxi routes read, as a test moves them.
std::vector<LiveFlight> groundTraffic;
void readGroundTraffic(std::vector<LiveFlight>& out) { out = groundTraffic; }

class TaxiPreparedRouteTest : public AptDatTestBase {
protected:
    void SetUp() override {
        AptDatTestBase::SetUp();
        DepartureTaxi_DropPrepared();
        ArrivalTaxi_DropPrepared();
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
    }
    void TearDown() override {
        RunwayTraffic_SetSource(nullptr);
        groundTraffic.clear();
        DepartureTaxi_DropPrepared();
        ArrivalTaxi_DropPrepared();
        pilotObj.RunwayParking = pilot::runwayInfo();
        pilotObj.arrivalAirport = Parser();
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

    // The aircraft at the departure airport's first stand, departing from 16L.
    static void atFirstStandFor16L() {
        const Parser& m = pilotObj.departureAirport;
        for (const auto& end : m.runways)
            if (std::string(end.name) == "16L") realtaxi::departOn(end, &pilotObj);
        pilotObj.lat = m.parkings.front().lat;
        pilotObj.lon = m.parkings.front().lon;
        pilotObj.heading = m.parkings.front().heading;
        pilotObj.onGround = 1;
        pilotObj.flightPhase = FlightPhase::Departure;
    }

    // The aircraft landed on 16R at the sample Seattle-Tacoma with a grid added (a request
    // of several frames), standing on a node a third into its network.
    Parser& landedOnGriddedKsea() {
        pilotObj.departureAirport = Parser();
        Parser& m = pilotObj.arrivalAirport;
        m = Parser();
        if (read(m, aptfixture::samplePath(), "KSEA") != 1) return m;
        hostilenet::addGrid(m, 0, 60);
        CopyText(pilotObj.RunwayArrival.name, "16R");
        const auto& node = m.puntiTaxi[m.puntiTaxi.size() / 3];
        pilotObj.lat = node.lat;
        pilotObj.lon = node.lon;
        pilotObj.heading = 90.0f;
        pilotObj.onGround = 1;
        pilotObj.flightPhase = FlightPhase::Arrival;
        return m;
    }

    // The model read anew (the grid added again where it had one), and then, when renamed,
    // its taxiway names changed: a network read anew whose routes show which searches gave
    // them. False when the read failed.
    bool readAnew(Parser& m, bool renamed, bool grid = false) {
        if (read(m, aptfixture::samplePath(), "KSEA") != 1) return false;
        if (grid) hostilenet::addGrid(m, 0, 60);
        if (renamed)
            for (auto& node : m.puntiTaxi) node.name = "READ ANEW";
        return true;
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

    // The parking assigned to the flight.
    static void takeParking(const Parser::parking& p) {
        pilotObj.RunwayParking = pilot::runwayInfo();
        CopyText(pilotObj.RunwayParking.name, p.name.c_str());
        pilotObj.RunwayParking.lat = p.lat;
        pilotObj.RunwayParking.lon = p.lon;
        pilotObj.RunwayParking.heading = p.heading;
    }

    // The arrival route asked alone.
    static std::vector<pilot::linePoint> arrivalAlone() {
        ArrivalTaxi_DropPrepared();
        pilotObj.taxiPoints.clear();
        TracciaTaxiPathToParking(&pilotObj);
        return pilotObj.taxiPoints;
    }

    // Two parkings (of every seventh) an arrival route reaches from where the aircraft stands.
    static std::vector<std::size_t> twoRoutedParkings(const Parser& m) {
        std::vector<std::size_t> routed;
        for (std::size_t k = 0; k < m.parkings.size() && routed.size() < 2; k += 7) {
            takeParking(m.parkings[k]);
            ArrivalTaxi_DropPrepared();
            pilotObj.taxiPoints.clear();
            TracciaTaxiPathToParking(&pilotObj);
            if (pilotObj.taxiPoints.size() >= 2) routed.push_back(k);
        }
        return routed;
    }

    // Two aircraft taxiing on the route given: along the middle of it and on its last part.
    static void trafficOn(const std::vector<pilot::linePoint>& route) {
        const auto taxiing = [&](const char* callsign, std::size_t leg) {
            const pilot::linePoint& a = route[leg];
            const pilot::linePoint& b = route[leg + 1];
            LiveFlight f;
            f.callsign = callsign;
            f.lat = (a.lat + b.lat) / 2.0;
            f.lon = (a.lon + b.lon) / 2.0;
            f.heading = geo::FlatBearingF(a.lat, a.lon, b.lat, b.lon);
            f.groundSpeedKt = 12.0f;
            f.onGround = true;
            return f;
        };
        groundTraffic = {taxiing("AAL12", route.size() / 2 - 1), taxiing("UAL345", route.size() - 2)};
    }
    // A frame's move of the traffic: some 12 knots at 60 frames a second.
    static void trafficMovesOn() {
        for (LiveFlight& f : groundTraffic) f.lat += 0.1 / 111320.0;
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

// A call of the shared builder goes over frames in steps (its graph, the distances back from
// its goals, its starts' searches), and a frame may stop it after any. The answer taken
// after any frame of the preparation carries on what was stopped and gives the route asked
// alone (the sample Seattle-Tacoma, from a stand to 16L).
TEST_F(TaxiPreparedRouteTest, TheAnswerAfterAnyFrameOfThePreparationGivesTheRouteAskedAlone) {
    ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::samplePath(), "KSEA"), 1);
    atFirstStandFor16L();
    const std::vector<pilot::linePoint> alone = routeAlone();
    ASSERT_GE(alone.size(), 2u);
    const int frames = prepareOverFrames();
    ASSERT_GE(frames, 3) << "the request's calls are stopped between their steps";
    for (int stop = 1; stop < frames; ++stop) {
        SCOPED_TRACE(stop);
        DepartureTaxi_PrepareRoute(&pilotObj);
        for (int frame = 0; frame < stop; ++frame) DepartureTaxi_AdvancePrepared(&pilotObj, 1);
        pilotObj.taxiPoints.clear();
        TracciaTaxiPath(&pilotObj);
        expectSameRoute(pilotObj.taxiPoints, alone);
    }
}

// The call a frame stopped is carried on only when it is made again as it was asked: ground
// traffic that moved meanwhile makes it another call, made afresh on its own graph, never
// carried on over the one built without that traffic. An arrival's call to a stand at the
// sample Seattle-Tacoma, stopped after each of its frames, then made again with an aircraft
// standing on the route it found.
TEST_F(TaxiPreparedRouteTest, ACallStoppedByItsFrameIsCarriedOnOnlyForTheSameCall) {
    ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::samplePath(), "KSEA"), 1);
    const Parser& m = pilotObj.departureAirport;
    const auto& from = m.puntiTaxi[m.puntiTaxi.size() / 3];
    TaxiTrafficAircraft standing;
    CopyText(standing.callsign, "BLOCK1");
    standing.valid = true;
    TaxiContext ctx;
    ctx.airport = &m;
    ctx.lat = from.lat;
    ctx.lon = from.lon;
    ctx.mode = PARKING;
    ctx.runway = "16R";
    ctx.allowOneWayReverse = true;
    ctx.ownTcasSlot = -1;
    const auto nodes = [](const TaxiPathResult& r) {
        std::vector<int> v;
        for (const auto& p : r.points) v.push_back(p.node);
        return v;
    };
    // The first stand whose route the standing aircraft moves.
    TaxiPathResult clear, blocked;
    for (std::size_t k = 0; k < m.parkings.size() && nodes(clear) == nodes(blocked); k += 5) {
        ctx.targetLat = m.parkings[k].lat;
        ctx.targetLon = m.parkings[k].lon;
        ctx.targetLabel = m.parkings[k].name.c_str();
        ctx.traffic = nullptr;
        ctx.trafficCount = 0;
        if (!BuildTaxiPath(ctx, clear) || clear.points.size() < 4) continue;
        const TaxiPathPoint& a = clear.points[clear.points.size() / 2 - 1];
        const TaxiPathPoint& b = clear.points[clear.points.size() / 2];
        standing.lat = (a.lat + b.lat) / 2.0;
        standing.lon = (a.lon + b.lon) / 2.0;
        ctx.traffic = &standing;
        ctx.trafficCount = 1;
        BuildTaxiPath(ctx, blocked);
    }
    ASSERT_TRUE(blocked.ok) << blocked.error;
    ASSERT_NE(nodes(clear), nodes(blocked)) << "a stand whose route the standing aircraft moves";

    // Frames with the smallest share that steps the call.
    const long long share = 2 * static_cast<long long>(m.puntiTaxi.size()) + detail::WorkSlice::kSlice;
    const auto frame = [&](TaxiSearchReuse& reuse, long long frameShare, const TaxiTrafficAircraft* traffic) {
        ctx.traffic = traffic;
        ctx.trafficCount = traffic ? 1 : 0;
        reuse.Budget().SetFrameShare(frameShare);
        reuse.BeginRun();
        TaxiPathResult r;
        BuildTaxiPath(ctx, r, reuse);
        return r;
    };
    int frames = 0;
    {
        TaxiSearchReuse reuse;
        for (bool more = true; more && frames < 1000; ++frames) {
            frame(reuse, share, nullptr);
            more = reuse.Budget().FrameSpent();
        }
    }
    ASSERT_GE(frames, 3) << "the call is stopped between its steps";
    for (int stop = 1; stop < frames; ++stop) {
        SCOPED_TRACE(stop);
        TaxiSearchReuse reuse;
        for (int k = 0; k < stop; ++k) frame(reuse, share, nullptr);
        EXPECT_EQ(nodes(frame(reuse, -1, &standing)), nodes(blocked));
        EXPECT_EQ(nodes(frame(reuse, -1, nullptr)), nodes(clear));
    }
}

// The pilot's taxi request prepares the route, and ground's answer words its clearance from
// it at once; with the inputs changed between the two, the answer waits for the route's
// searches for the new inputs and gives the route asked alone for them. The network read
// anew with its taxiway names changed shows which searches were taken; read anew as it
// was, it still serves the prepared searches.
TEST_F(TaxiPreparedRouteTest, TheAnswerTakesThePreparedRouteOnlyForTheSameInputs) {
    struct Case {
        const char* label;
        double northM;     // the aircraft moved north by this much
        float turnDeg;     // and turned by this much
        const char* runway;
        bool reread;       // the network read anew
        bool renamed;      // with its taxiway names changed
        bool taken;
    };
    const Case cases[] = {
        {"unchanged", 0.0, 0.0f, "16L", false, false, true},
        {"moved 30 m", 30.0, 0.0f, "16L", false, false, false},
        {"turned 20 degrees", 0.0, 20.0f, "16L", false, false, false},
        {"runway changed", 0.0, 0.0f, "34R", false, false, false},
        {"network read anew as it was", 0.0, 0.0f, "16L", true, false, true},
        {"network changed", 0.0, 0.0f, "16L", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Parser& m = pilotObj.departureAirport;
        m = Parser();
        ASSERT_EQ(read(m, aptfixture::samplePath(), "KSEA"), 1);
        atFirstStandFor16L();
        Ground_RequestTaxi(&pilotObj);
        for (int frame = 0; frame < 50 && DepartureTaxi_AdvancePrepared(&pilotObj, 1); ++frame) {
        }
        ASSERT_GT(DepartureTaxi_PreparedWork(), 0);
        pilotObj.lat += c.northM / 111320.0;
        pilotObj.heading += c.turnDeg;
        for (const auto& end : m.runways)
            if (std::string(end.name) == c.runway) realtaxi::departOn(end, &pilotObj);
        if (c.reread) {
            ASSERT_TRUE(readAnew(m, c.renamed));
        }
        const int queued = pipeline.size();
        Ground_RequestTaxiResponse(&pilotObj);
        EXPECT_EQ(pipeline.size() > queued, c.taken) << "answered at once only from the prepared searches";
        testsupport::runTaxiSearchFrames(1);
        ASSERT_GT(pipeline.size(), queued);
        const std::vector<pilot::linePoint> answered = pilotObj.taxiPoints;
        ASSERT_GE(answered.size(), 2u);
        EXPECT_EQ(DepartureTaxi_LastCallWork(), 0) << "the answer took searches made for it";
        expectSameRoute(answered, routeAlone());
        if (c.renamed) {
            EXPECT_EQ(answered.front().name, "READ ANEW");
        }
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
    }
}

// Ground's answer to the taxi request, run as the request starts to play (one frame into the
// preparation), waits for the prepared searches rather than finish them in one frame: it
// comes on the frame they end, with the route asked alone, taking no work itself. The
// aircraft moving meanwhile gets its answer likewise, once the searches begun again for
// where it now stands end; a reset drops the held answer with the request (the sample
// Seattle-Tacoma, from a stand to 16L, frames of the smallest share).
TEST_F(TaxiPreparedRouteTest, GroundsAnswerWaitsForThePreparedRoute) {
    enum class Then { Complete, Moved, Reset };
    const struct {
        const char* label;
        Then then;
    } cases[] = {{"searches end", Then::Complete}, {"aircraft moved", Then::Moved}, {"reset", Then::Reset}};
    ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::samplePath(), "KSEA"), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        atFirstStandFor16L();
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
        const double movedLat = pilotObj.lat + 30.0 / 111320.0;
        std::vector<pilot::linePoint> alone = routeAlone();
        ASSERT_GE(alone.size(), 2u);
        if (c.then == Then::Moved) {
            const double lat = pilotObj.lat;
            pilotObj.lat = movedLat;
            alone = routeAlone();
            pilotObj.lat = lat;
        }

        pilotObj.taxiPoints = oldRoute();
        Ground_RequestTaxi(&pilotObj);
        ASSERT_EQ(pipeline.size(), 1);
        const messaggio request = pipeline.dequeueNext();
        ASSERT_NE(request.onProcessed, nullptr);
        ASSERT_TRUE(DepartureTaxi_AdvancePrepared(&pilotObj, 1)) << "more than one frame of searches";
        request.onProcessed(&pilotObj);  // the request starts to play: ground's answer is asked
        EXPECT_TRUE(pipeline.isEmpty()) << "no answer while the searches run";
        EXPECT_EQ(pilotObj.taxiPoints.size(), 2u);
        if (c.then == Then::Moved) pilotObj.lat = movedLat;
        if (c.then == Then::Reset) DepartureTaxi_DropPrepared();
        int frames = 0;
        bool more = true;
        for (; more && pipeline.isEmpty() && frames < 1000; ++frames) {
            more = DepartureTaxi_AdvancePrepared(&pilotObj, 1);
            if (pipeline.isEmpty()) {
                EXPECT_EQ(pilotObj.taxiPoints.size(), 2u) << "frame " << frames;
            }
        }
        if (c.then == Then::Reset) {
            EXPECT_TRUE(pipeline.isEmpty()) << "a reset drops the held answer";
            EXPECT_EQ(pilotObj.taxiPoints.size(), 2u);
            continue;
        }
        ASSERT_EQ(pipeline.size(), 1) << "the answer came";
        EXPECT_EQ(pipeline.peekNext().onProcessed, &Ground_RequestTaxiReadback);
        EXPECT_FALSE(more) << "nothing left to prepare";
        EXPECT_GE(frames, 2) << "answered on the frame the searches ended, not before";
        EXPECT_EQ(DepartureTaxi_LastCallWork(), 0) << "the answer took the prepared searches";
        expectSameRoute(pilotObj.taxiPoints, alone);
    }
    pipeline.clear();
}

// Ground's answer to the taxi request while the other aircraft on the ground move on, as
// X-Plane's and the traffic provider's do on every frame: the route's searches, carried over
// frames, still end, and the answer comes with the route asked alone for the traffic where
// it stood as the request began, taking no work of its own (an aircraft taxiing along the
// middle of that route and one on its last part; the sample Seattle-Tacoma at the smallest
// share, KORD at the plugin's own).
TEST_F(TaxiPreparedRouteTest, GroundsAnswerComesWhileGroundTrafficMoves) {
    const struct {
        const char* ident;
        long long share;
    } cases[] = {{"KSEA", 1}, {"KORD", kTaxiFrameWorkNodes}};
    const auto& cut = realtaxi::excerpt(std::string(VORLANE_SOURCE_DIR));
    RunwayTrafficSource source;
    source.flights = readGroundTraffic;
    RunwayTraffic_SetSource(&source);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ident);
        Parser& m = pilotObj.departureAirport;
        m = Parser();
        if (std::string(c.ident) == "KSEA") {
            ASSERT_EQ(read(m, aptfixture::samplePath(), "KSEA"), 1);
            atFirstStandFor16L();
        } else {
            if (cut.path.empty()) continue;  // no shared data
            ASSERT_TRUE(realtaxi::read(cut, c.ident, &m));
            ASSERT_FALSE(m.parkings.empty());
            standAt(0, m.runways.front());
            pilotObj.lat = m.parkings.front().lat;
            pilotObj.lon = m.parkings.front().lon;
            pilotObj.heading = m.parkings.front().heading;
        }
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
        groundTraffic.clear();
        const std::vector<pilot::linePoint> clear = routeAlone();
        ASSERT_GE(clear.size(), 4u);
        trafficOn(clear);
        const std::vector<pilot::linePoint> alone = routeAlone();
        ASSERT_GE(alone.size(), 2u);

        pilotObj.taxiPoints = oldRoute();
        Ground_RequestTaxi(&pilotObj);
        ASSERT_EQ(pipeline.size(), 1);
        const messaggio request = pipeline.dequeueNext();
        ASSERT_TRUE(DepartureTaxi_AdvancePrepared(&pilotObj, c.share)) << "more than one frame of searches";
        request.onProcessed(&pilotObj);  // ground's answer is asked
        int frames = 1;
        for (; pipeline.isEmpty() && frames < 2000; ++frames) {
            trafficMovesOn();
            DepartureTaxi_AdvancePrepared(&pilotObj, c.share);
        }
        ASSERT_EQ(pipeline.size(), 1) << "the answer came";
        EXPECT_EQ(pipeline.peekNext().onProcessed, &Ground_RequestTaxiReadback);
        EXPECT_EQ(DepartureTaxi_LastCallWork(), 0) << "the answer took the prepared searches";
        expectSameRoute(pilotObj.taxiPoints, alone);
        pipeline.clear();
    }
}

// A route searched afresh because what it is asked changed (the departure runway changed
// after the taxi clearance, the aircraft moved elsewhere by the simulator after it, a
// readback from where the clearance's route no longer starts) is searched over the
// following frames and laid, with its lights, on the frame the searches end: nothing is
// laid before, the route is the one asked alone and the laying takes no work of its own.
// Changed inputs while it waits (the network read anew) begin the searches again, and the
// route laid is the one for the new inputs, after whichever frame they changed (the sample
// Seattle-Tacoma, frames of the smallest share).
TEST_F(TaxiPreparedRouteTest, ARouteSearchedAfreshAfterAChangeIsLaidOnTheFrameItsSearchesEnd) {
    enum class Path { RunwayChange, Teleport, Readback };
    const struct {
        const char* label;
        Path path;
    } cases[] = {{"runway changed after the clearance", Path::RunwayChange},
                 {"teleported after the clearance", Path::Teleport},
                 {"read back from elsewhere", Path::Readback}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Parser& m = pilotObj.departureAirport;
        // The change made (then nothing laid yet); false when it could not be made.
        const auto change = [&]() {
            m = Parser();
            if (read(m, aptfixture::samplePath(), "KSEA") != 1) return false;
            atFirstStandFor16L();
            pipeline.clear();
            atcFlow.CleanupForNewFlight();
            DepartureTaxi_DropPrepared();
            pilotObj.isTaxiingApproved = 0;
            pilotObj.taxiPoints.clear();
            taxiGuide.clear();
            if (c.path == Path::Readback) {
                // The clearance worded from the stand, read back 30 m on.
                Ground_RequestTaxiResponse(&pilotObj);
                testsupport::runTaxiSearchFrames();
                if (pipeline.size() != 1) return false;
                pipeline.clear();
                pilotObj.lat += 30.0 / 111320.0;
                Ground_RequestTaxiGot(&pilotObj);
                return true;
            }
            pilotObj.isTaxiingApproved = 1;
            pilotObj.isFPFiled = 1;
            pilotObj.sidSelezionata = false;
            if (c.path == Path::RunwayChange) {
                for (std::size_t k = 0; k < m.runways.size(); ++k)
                    if (std::string(m.runways[k].name) == "34R") pilotObj.preferedDepRwyID = static_cast<int>(k) + 1;
                ChangeDepRunway(&pilotObj);
                return std::string(pilotObj.departureRunway) == "34R";
            }
            TeleportWatch watch;
            watch.Check(&pilotObj);
            pilotObj.lat = m.parkings.back().lat;
            pilotObj.lon = m.parkings.back().lon;
            pilotObj.heading = m.parkings.back().heading;
            watch.Check(&pilotObj);
            return true;
        };
        // Frames until the route is laid, each before it checked to lay nothing.
        const auto framesUntilLaid = [&](int from) {
            int frames = from;
            while (pilotObj.taxiPoints.empty() && frames < 1000) {
                EXPECT_TRUE(taxiGuide.empty()) << "frame " << frames;
                DepartureTaxi_AdvancePrepared(&pilotObj, 1);
                ++frames;
            }
            return frames;
        };

        ASSERT_TRUE(change());
        EXPECT_TRUE(pilotObj.taxiPoints.empty()) << "nothing laid in the change's own frame";
        EXPECT_TRUE(taxiGuide.empty());
        const int frames = framesUntilLaid(0);
        EXPECT_GE(frames, 2) << "searched over several frames";
        const std::vector<pilot::linePoint> laid = pilotObj.taxiPoints;
        ASSERT_GE(laid.size(), 2u);
        EXPECT_FALSE(taxiGuide.empty()) << "the lights drawn with the route";
        EXPECT_EQ(DepartureTaxi_LastCallWork(), 0) << "the laying took the searches";
        EXPECT_FALSE(DepartureTaxi_AdvancePrepared(&pilotObj, 1)) << "nothing left to search";
        expectSameRoute(laid, routeAlone());

        // The network read anew after any frame of the searches: the route is then the one
        // asked alone of the network as it now is.
        for (int stop = 1; stop < frames; ++stop) {
            SCOPED_TRACE(stop);
            ASSERT_TRUE(change());
            for (int frame = 0; frame < stop; ++frame) DepartureTaxi_AdvancePrepared(&pilotObj, 1);
            ASSERT_TRUE(pilotObj.taxiPoints.empty());
            ASSERT_TRUE(readAnew(m, true));
            DepartureTaxi_AdvancePrepared(&pilotObj, 1);
            EXPECT_TRUE(pilotObj.taxiPoints.empty()) << "the searches begun again";
            framesUntilLaid(stop + 1);
            const std::vector<pilot::linePoint> anew = pilotObj.taxiPoints;
            ASSERT_GE(anew.size(), 2u);
            EXPECT_EQ(anew.front().name, "READ ANEW");
            expectSameRoute(anew, routeAlone());
        }
    }
    pilotObj.preferedDepRwyID = 0;
    pipeline.clear();
}

// The arrival route to the assigned parking, prepared over frames while the pilot's call to
// ground plays, at the sample Seattle-Tacoma with a grid added (a request of several frames):
// nothing of the flight changes before the answer, which gives the route asked alone and
// takes the prepared searches only for the same inputs.
TEST_F(TaxiPreparedRouteTest, TheArrivalRouteIsPreparedOnlyForTheSameInputs) {
    struct Case {
        const char* label;
        double northM;  // the aircraft moved north by this much
        bool otherParking;
        bool renamed;  // the network's taxiway names changed
        bool taken;
    };
    const Case cases[] = {
        {"unchanged", 0.0, false, false, true},
        {"moved 30 m", 30.0, false, false, false},
        {"another parking", 0.0, true, false, false},
        {"network changed", 0.0, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Parser& m = landedOnGriddedKsea();
        ASSERT_FALSE(m.puntiTaxi.empty());
        const std::vector<std::size_t> routed = twoRoutedParkings(m);
        ASSERT_EQ(routed.size(), 2u);
        takeParking(m.parkings[routed[0]]);
        pilotObj.taxiPoints = oldRoute();
        ArrivalTaxi_PrepareRoute(&pilotObj);
        int frames = 0;
        for (bool more = true; more && frames < 1000; ++frames) {
            more = ArrivalTaxi_AdvancePrepared(&pilotObj, 1);
            EXPECT_EQ(pilotObj.taxiPoints.size(), 2u);
        }
        EXPECT_GE(frames, 2);
        ASSERT_GT(ArrivalTaxi_PreparedWork(), 0);
        pilotObj.lat += c.northM / 111320.0;
        if (c.otherParking) takeParking(m.parkings[routed[1]]);
        if (c.renamed) {
            ASSERT_TRUE(readAnew(m, true, true));
        }
        pilotObj.taxiPoints.clear();
        TracciaTaxiPathToParking(&pilotObj);
        const std::vector<pilot::linePoint> answered = pilotObj.taxiPoints;
        EXPECT_EQ(ArrivalTaxi_LastCallWork() == 0, c.taken);
        ASSERT_GE(answered.size(), 2u);
        expectSameRoute(answered, arrivalAlone());
    }
    pilotObj.arrivalAirport = Parser();
}

// Ground's answer to the call on vacating the runway likewise waits for the arrival route
// prepared while the call played, and comes on the frame its searches end with the route
// asked alone. When what the route is asked changed after the call was prepared for (the
// aircraft rolled on, the parking drawn anew), the route is searched again over the
// following frames and the answer comes with it on the frame they end, never searched in
// one frame (Seattle-Tacoma with a grid added, frames of the smallest share).
TEST_F(TaxiPreparedRouteTest, GroundsArrivalAnswerWaitsForThePreparedRoute) {
    const struct {
        const char* label;
        double northM;
        bool otherParking;
        int leastFrames;  // of the answer's wait
    } cases[] = {{"unchanged", 0.0, false, 1}, {"rolled on 30 m", 30.0, false, 2}, {"parking drawn anew", 0.0, true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Parser& m = landedOnGriddedKsea();
        ASSERT_FALSE(m.puntiTaxi.empty());
        const std::vector<std::size_t> routed = twoRoutedParkings(m);
        ASSERT_EQ(routed.size(), 2u);
        takeParking(m.parkings[routed[0]]);
        pipeline.clear();
        pilotObj.taxiPoints = oldRoute();
        ArrivalTaxi_PrepareRoute(&pilotObj);
        ASSERT_TRUE(ArrivalTaxi_AdvancePrepared(&pilotObj, 1)) << "more than one frame of searches";
        pilotObj.lat += c.northM / 111320.0;
        if (c.otherParking) takeParking(m.parkings[routed[1]]);
        GroundInitialCallResponse(&pilotObj);  // the call starts to play
        EXPECT_TRUE(pipeline.isEmpty()) << "no answer while the searches run";
        EXPECT_EQ(pilotObj.taxiPoints.size(), 2u);
        int frames = 0;
        for (bool more = true; more && frames < 1000; ++frames) {
            more = ArrivalTaxi_AdvancePrepared(&pilotObj, 1);
            EXPECT_EQ(pipeline.isEmpty(), more) << "answered on the frame the searches ended, frame " << frames;
        }
        EXPECT_GE(frames, c.leastFrames);
        ASSERT_EQ(pipeline.size(), 1);
        EXPECT_EQ(ArrivalTaxi_LastCallWork(), 0) << "the answer took the searches";
        const std::vector<pilot::linePoint> answered = pilotObj.taxiPoints;
        ASSERT_GE(answered.size(), 2u);
        expectSameRoute(answered, arrivalAlone());
        pipeline.clear();
    }
    pilotObj.arrivalAirport = Parser();
}

// Ground's answer to the call on vacating the runway while the other aircraft on the ground
// move on: the arrival route's searches still end over the frames, and the answer comes with
// the route asked alone for the traffic as it stood when the call began, taking no work of
// its own (Seattle-Tacoma with a grid added, frames of the smallest share).
TEST_F(TaxiPreparedRouteTest, GroundsArrivalAnswerComesWhileGroundTrafficMoves) {
    RunwayTrafficSource source;
    source.flights = readGroundTraffic;
    RunwayTraffic_SetSource(&source);
    Parser& m = landedOnGriddedKsea();
    ASSERT_FALSE(m.puntiTaxi.empty());
    const std::vector<std::size_t> routed = twoRoutedParkings(m);
    ASSERT_FALSE(routed.empty());
    takeParking(m.parkings[routed[0]]);
    const std::vector<pilot::linePoint> clear = arrivalAlone();
    ASSERT_GE(clear.size(), 4u);
    trafficOn(clear);
    const std::vector<pilot::linePoint> alone = arrivalAlone();
    ASSERT_GE(alone.size(), 2u);

    pipeline.clear();
    pilotObj.taxiPoints = oldRoute();
    ArrivalTaxi_PrepareRoute(&pilotObj);
    ASSERT_TRUE(ArrivalTaxi_AdvancePrepared(&pilotObj, 1)) << "more than one frame of searches";
    GroundInitialCallResponse(&pilotObj);  // the call starts to play
    EXPECT_TRUE(pipeline.isEmpty()) << "no answer while the searches run";
    for (int frames = 1; pipeline.isEmpty() && frames < 2000; ++frames) {
        trafficMovesOn();
        ArrivalTaxi_AdvancePrepared(&pilotObj, 1);
    }
    ASSERT_EQ(pipeline.size(), 1) << "the answer came";
    EXPECT_EQ(ArrivalTaxi_LastCallWork(), 0) << "the answer took the prepared searches";
    expectSameRoute(pilotObj.taxiPoints, alone);
    pipeline.clear();
    pilotObj.arrivalAirport = Parser();
}

}  // namespace

}  // namespace file_TaxiPreparedRouteTest
