// The shared taxi path builder on real airports: the sample sim's KSEA and KBFI, and every
// airport with a taxi route network in the shared global apt.dat (54 in its 2013 data)
// plus the large fallback networks of LEBL and KORD (those tests skip when the shared
// data is missing).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "AptDatFixtures.h"
#include "RealTaxiAirports.h"
#include "base/FlatEarth.h"
#include "base/GeoConstants.h"
#include "taxi/TaxiPath.h"

namespace file_TaxiPathRealTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

using namespace VK::TaxiPath;
using detail::SearchPlan;

class TaxiPathRealTest : public AptDatTestBase {
protected:
    const realtaxi::Excerpt& shared() { return realtaxi::excerpt(VORLANE_SOURCE_DIR); }
};

using realtaxi::onCentreLine;
const auto context = realtaxi::trip;

// The trips the comparison runs at one airport: from a few parkings to each runway end's
// hold-short area, and from each runway end's landing roll to a parking and off the runway.
std::vector<TaxiContext> trips(const Parser& m) {
    std::vector<TaxiContext> list;
    const std::size_t stride = std::max<std::size_t>(1, m.parkings.size() / 3);
    for (std::size_t p = 0; p < m.parkings.size(); p += stride) {
        const auto& park = m.parkings[p];
        for (const auto& end : m.runways)
            list.push_back(context(m, HOLD_SHORT, park.lat, park.lon, park.heading, end.name, end.name));
    }
    for (std::size_t k = 0; k < m.runways.size(); ++k) {
        double lat, lon;
        onCentreLine(m.runways[k], 400.0, &lat, &lon);
        list.push_back(context(m, RUNWAY_EXIT, lat, lon, m.runways[k].heading, m.runways[k].name, "RUNWAY_EXIT"));
        if (!m.parkings.empty()) {
            const auto& park = m.parkings[k % m.parkings.size()];
            TaxiContext c = context(m, PARKING, lat, lon, m.runways[k].heading, m.runways[k].name, park.name.c_str());
            c.targetLat = park.lat;
            c.targetLon = park.lon;
            c.targetHeadingDeg = park.heading;
            c.targetHeadingValid = park.heading >= 0.0f && park.heading < 360.0f;
            list.push_back(c);
        }
    }
    return list;
}

void expectSame(const TaxiPathResult& a, const TaxiPathResult& b) {
    EXPECT_EQ(a.ok, b.ok);
    EXPECT_EQ(a.error, b.error);
    ASSERT_EQ(a.points.size(), b.points.size());
    for (std::size_t i = 0; i < a.points.size(); ++i) EXPECT_EQ(a.points[i].node, b.points[i].node) << "point " << i;
    EXPECT_EQ(a.rail, b.rail);
    EXPECT_EQ(a.holdShortIndex, b.holdShortIndex);
    EXPECT_EQ(a.runwayIndex, b.runwayIndex);
    EXPECT_EQ(a.routeText, b.routeText);
    ASSERT_EQ(a.crossings.size(), b.crossings.size());
    for (std::size_t i = 0; i < a.crossings.size(); ++i) EXPECT_STREQ(a.crossings[i].runway, b.crossings[i].runway);
}

// Builds one trip with both search plans and expects the same result; true when built.
bool plansAgree(const TaxiContext& c) {
    TaxiPathResult perStart, perPair;
    detail::BuildTaxiPath(c, perStart, SearchPlan::PerStart);
    detail::BuildTaxiPath(c, perPair, SearchPlan::PerPair);
    SCOPED_TRACE(std::string(c.runway) + " mode " + std::to_string(c.mode));
    expectSame(perStart, perPair);
    return perStart.ok;
}

// One search per start gives what one search per start-goal pair gives, on every real
// network and in every mode.
TEST_F(TaxiPathRealTest, OneSearchPerStartMatchesOneSearchPerPair) {
    const auto& cut = shared();
    if (cut.path.empty()) GTEST_SKIP() << "no shared apt.dat at " << realtaxi::packedAptDat(VORLANE_SOURCE_DIR);
    int networks = 0, built = 0, compared = 0;
    for (const auto& airport : cut.airports) {
        if (!airport.network) continue;
        SCOPED_TRACE(airport.ident);
        Parser m;
        ASSERT_TRUE(realtaxi::read(cut, airport.ident, &m));
        ++networks;
        for (const TaxiContext& c : trips(m)) {
            built += plansAgree(c);
            ++compared;
        }
    }
    EXPECT_EQ(networks, 54);
    EXPECT_GT(built, compared / 2);
    std::printf("compared %d trips at %d airports, %d routes built\n", compared, networks, built);
}

// The same at the large fallback networks of LEBL and KORD (no parkings in this data:
// taxi nodes stand in for them), on a sample of trips in each mode, since one search per
// pair takes up to seconds there: departures and arrivals between nodes far apart, and
// arrivals from the landing roll, whose starts are runway exits.
TEST_F(TaxiPathRealTest, OneSearchPerStartMatchesOneSearchPerPairOnFallbackNetworks) {
    const auto& cut = shared();
    if (cut.path.empty()) GTEST_SKIP() << "no shared apt.dat at " << realtaxi::packedAptDat(VORLANE_SOURCE_DIR);
    int built = 0, compared = 0;
    for (const char* ident : {"LEBL", "KORD"}) {
        SCOPED_TRACE(ident);
        Parser m;
        ASSERT_TRUE(realtaxi::read(cut, ident, &m));
        ASSERT_GT(m.puntiTaxi.size(), 5000u);
        ASSERT_FALSE(m.runways.empty());
        std::vector<TaxiContext> list;
        const auto& nodes = m.puntiTaxi;
        const std::size_t stride = nodes.size() / 3;
        for (std::size_t k = 0; k < 2; ++k) {
            const auto& from = nodes[k * stride];
            const auto& to = nodes[(k + 1) * stride];
            const auto& end = m.runways[k % m.runways.size()];
            list.push_back(context(m, HOLD_SHORT, from.lat, from.lon, 90.0f, end.name, end.name));
            TaxiContext c = context(m, PARKING, from.lat, from.lon, 90.0f, end.name, "stand");
            c.targetLat = to.lat;
            c.targetLon = to.lon;
            c.targetHeadingDeg = 0.0f;
            c.targetHeadingValid = true;
            list.push_back(c);
            double lat, lon;
            onCentreLine(end, 900.0, &lat, &lon);
            c.lat = lat;
            c.lon = lon;
            c.headingDeg = end.heading;
            list.push_back(c);
        }
        for (const TaxiContext& c : list) {
            built += plansAgree(c);
            ++compared;
        }
    }
    EXPECT_GT(built, compared / 2);
    std::printf("compared %d trips at LEBL and KORD, %d routes built\n", compared, built);
}

// At a network this large a route's searches run on worker threads; the simulator answers
// the SDK on its main thread only, and refuses (and records) a call from any other. Routes
// at both fallback networks, built as the plugin builds them and with developer logging on
// (the likeliest way for a worker to reach the SDK), leave no such call.
TEST_F(TaxiPathRealTest, TheWorkerThreadsOfALargeNetworkNeverCallTheSimulator) {
    const auto& cut = shared();
    if (cut.path.empty()) GTEST_SKIP() << "no shared apt.dat at " << realtaxi::packedAptDat(VORLANE_SOURCE_DIR);
    developerDEBUG = true;
    int built = 0;
    for (const char* ident : {"LEBL", "KORD"}) {
        SCOPED_TRACE(ident);
        Parser m;
        ASSERT_TRUE(realtaxi::read(cut, ident, &m));
        for (const auto& end : m.runways) {
            // From the landing roll (its starts are every runway exit) to a node far off.
            double lat, lon;
            onCentreLine(end, 900.0, &lat, &lon);
            const auto& to = m.puntiTaxi[m.puntiTaxi.size() / 2];
            TaxiContext c = context(m, PARKING, lat, lon, end.heading, end.name, "stand");
            c.targetLat = to.lat;
            c.targetLon = to.lon;
            c.targetHeadingDeg = 0.0f;
            c.targetHeadingValid = true;
            TaxiPathResult result;
            built += BuildTaxiPath(c, result) ? 1 : 0;
        }
    }
    EXPECT_GT(built, 0);
    EXPECT_EQ(xpsim::offThreadCalls(), std::vector<std::string>());
}

// Departure targets near a runway end as the departure route asks for them: the hold-short
// points within 250 m of the threshold (else taxi nodes off the runway there), nearest
// first, at most eight, then the threshold itself.
std::vector<std::pair<double, double>> targetsNear(const Parser& m, const Parser::runway& end) {
    std::vector<std::pair<float, std::pair<double, double>>> near;
    const auto consider = [&](double lat, double lon) {
        const float d = static_cast<float>(
            std::hypot((lat - end.lat) * 111320.0, (lon - end.lon) * 111320.0 * std::cos(end.lat * geo::kDegToRad)));
        if (d <= 250.0f) near.push_back({d, {lat, lon}});
    };
    for (const auto& h : m.holdShortPoints) consider(h.lat, h.lon);
    if (near.size() < 3)
        for (const auto& node : m.puntiTaxi)
            if (!node.isRunway) consider(node.lat, node.lon);
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<double, double>> list;
    const std::size_t stride = std::max<std::size_t>(1, near.size() / 8);
    for (std::size_t k = 0; k < near.size() && list.size() < 8; k += stride) list.push_back(near[k].second);
    list.push_back({end.lat, end.lon});
    return list;
}

// One reuse object carried through a run of calls that changes the target, the runway, the
// start, the mode and the airport gives, call by call, exactly the routes of separate calls:
// a search carried on from an earlier call never stands in for one on another graph.
TEST_F(TaxiPathRealTest, SearchesCarriedOnAcrossCallsGiveTheRoutesOfSeparateCalls) {
    std::map<std::string, Parser> models;
    for (const char* ident : {"KSEA", "KBFI"}) {
        ASSERT_EQ(read(models[ident], aptfixture::samplePath(), ident), 1);
    }
    const auto& cut = shared();
    if (!cut.path.empty()) {
        ASSERT_TRUE(realtaxi::read(cut, "LEBL", &models["LEBL"]));
    }
    // Its calls share one work limit, as a request's do: an ample one here, as these calls
    // are many requests' worth.
    TaxiSearchReuse reuse(1LL << 40);
    int calls = 0, built = 0;
    // Twice through the airports, so that each is met again after another.
    for (int round = 0; round < 2; ++round)
        for (auto& [ident, m] : models) {
            SCOPED_TRACE(ident);
            ASSERT_GE(m.runways.size(), 2u);
            const auto& nodes = m.puntiTaxi;
            for (std::size_t from = 0; from < 2; ++from) {
                const auto& start = nodes[(from * 2 + 1 + round) * nodes.size() / 5];
                for (std::size_t e = 0; e < 2; ++e) {
                    const Parser::runway& end = m.runways[(e + round) % m.runways.size()];
                    SCOPED_TRACE(end.name);
                    for (const auto& [lat, lon] : targetsNear(m, end)) {
                        TaxiContext c = context(m, HOLD_SHORT, start.lat, start.lon, 90.0f, end.name, "HOLD_SHORT");
                        c.targetLat = lat;
                        c.targetLon = lon;
                        TaxiPathResult carried, separate;
                        BuildTaxiPath(c, carried, reuse);
                        BuildTaxiPath(c, separate);
                        expectSame(carried, separate);
                        built += separate.ok;
                        ++calls;
                    }
                    // An arrival between the departures: another graph (one-way edges both ways).
                    TaxiContext arrival = context(m, PARKING, start.lat, start.lon, 90.0f, end.name, "stand");
                    arrival.targetLat = nodes[nodes.size() / 2].lat;
                    arrival.targetLon = nodes[nodes.size() / 2].lon;
                    TaxiPathResult carried, separate;
                    BuildTaxiPath(arrival, carried, reuse);
                    BuildTaxiPath(arrival, separate);
                    expectSame(carried, separate);
                }
            }
        }
    EXPECT_GT(built, calls / 3);
    std::printf("%d departure calls, %d routes built\n", calls, built);
}

// The graphs of one request's calls are made from one graph built for the aircraft, each
// call's target's edges set in place: call after call (targets at parkings, on a parking
// area, far off, no number, and back), every edge and cost is that of a whole build for the
// call, in both modes whose graphs depend on the target. And a network whose node ids are
// spread wide (as a pack may number its nodes) gives the graph of the same network numbered
// densely.
TEST_F(TaxiPathRealTest, RequestGraphsMadeFromOneBuildAreThoseOfWholeBuilds) {
    Parser m;
    ASSERT_EQ(read(m, aptfixture::samplePath(), "KSEA"), 1);
    ASSERT_GE(m.parkings.size(), 3u);
    const auto expectSameGraph = [](const detail::TaxiGraph& a, const detail::TaxiGraph& b) {
        ASSERT_EQ(a.first, b.first);
        ASSERT_EQ(a.edges.size(), b.edges.size());
        int differ = 0;
        for (std::size_t k = 0; k < a.edges.size(); ++k)
            differ += a.edges[k].to != b.edges[k].to || std::memcmp(&a.edges[k].cost, &b.edges[k].cost, 4) != 0;
        EXPECT_EQ(differ, 0);
    };
    const auto& stand = m.parkings.front();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Target {
        const char* label;
        double lat, lon;
    };
    const Parser::parking& second = m.parkings[m.parkings.size() / 2];
    const Parser::parking& last = m.parkings.back();
    const Target targets[] = {
        {"the aircraft's own stand", stand.lat, stand.lon},
        {"another stand", second.lat, second.lon},
        {"a taxi node", m.puntiTaxi[m.puntiTaxi.size() / 3].lat, m.puntiTaxi[m.puntiTaxi.size() / 3].lon},
        {"50 km away", stand.lat + 0.45, stand.lon},
        {"no number", nan, nan},
        {"the last stand", last.lat, last.lon},
        {"the other stand again", second.lat, second.lon},
    };
    for (const int mode : {HOLD_SHORT, PARKING}) {
        SCOPED_TRACE(mode == PARKING ? "arrival" : "departure");
        TaxiContext c = context(m, mode, stand.lat, stand.lon, stand.heading, "16L", "HOLD_SHORT");
        detail::TargetEdges request;
        detail::TaxiGraph graph;
        request.Build(m, c, graph);
        std::vector<int> changed;
        for (const Target& t : targets) {
            SCOPED_TRACE(t.label);
            c.targetLat = t.lat;
            c.targetLon = t.lon;
            const detail::TaxiGraph before = graph;
            const bool any = request.Retarget(c, graph, &changed);
            expectSameGraph(graph, detail::BuildTaxiGraph(m, &c));
            std::vector<int> differing;
            for (std::size_t k = 0; k < graph.edges.size(); ++k)
                if (std::memcmp(&graph.edges[k].cost, &before.edges[k].cost, 4) != 0)
                    differing.push_back(static_cast<int>(k));
            EXPECT_EQ(changed, differing);
            EXPECT_EQ(any, !differing.empty());
        }
    }

    Parser wide = m;
    wide.nodeIdToIndex.clear();
    const auto spread = [](int id) { return id % 2 ? 10000000 + id * 7919 : id; };
    for (const auto& [id, index] : m.nodeIdToIndex) wide.nodeIdToIndex[spread(id)] = index;
    for (auto& e : wide.taxiEdges) {
        e.fromId = spread(e.fromId);
        e.toId = spread(e.toId);
    }
    const TaxiContext c = context(m, PARKING, stand.lat, stand.lon, stand.heading, "16L", "stand");
    TaxiContext onWide = c;
    onWide.airport = &wide;
    expectSameGraph(detail::BuildTaxiGraph(wide, &onWide), detail::BuildTaxiGraph(m, &c));
}

// Routes at KSEA and KBFI of the sample sim, one table row per trip. KSEA's runways lie
// side by side, 16L/34R east next to the terminal and taxiway B, 16C in the middle, 16R
// west; KBFI's ramps lie east of 13L/31R, 13R/31L west of it.
TEST_F(TaxiPathRealTest, GoldenRoutesAtSeattleAndBoeingField) {
    struct Case {
        const char* ident;
        int mode;
        const char* parking;  // start (departure) or target (arrival)
        const char* runway;
        const char* error;  // empty when the route is built
        const char* routeText;
        std::vector<std::string> crossings;  // "runway@point"
        int holdShortIndex;
    };
    const Case cases[] = {
        // From gate A1 to 34R: south along B, no runway met.
        {"KSEA", HOLD_SHORT, "A1", "34R", "", "CL, *, B", {}, -1},
        // To 16R across 16L and then 16C, stopping short of the first.
        {"KSEA", HOLD_SHORT, "A1", "16R", "", "*, B, CL, J, E, C", {"16L@16", "16C@25"}, 19},
        // 16C's hold-short lines lie between 16L and 16C: every way there passes 16L's runway nodes.
        {"KSEA", HOLD_SHORT, "A1", "16C", "no graph path from candidate nodes", "", {}, -1},
        // Landing 16L, off by the high-speed exit H and across to the gate.
        {"KSEA", PARKING, "A1", "16L", "", "16L/34R, H, CL, B, *, A1", {"16L@1"}, 0},
        {"KSEA", PARKING, "C8", "16L", "parking target too far from taxi graph", "", {}, -1},
        {"KSEA", RUNWAY_EXIT, "", "16C", "", "16C/34C, J, H, RUNWAY_EXIT", {"16C@2"}, 0},
        {"KBFI", HOLD_SHORT, "Galvin Ramp 3", "31R", "", "A, A8", {}, 4},
        // Landing on the west runway, the ramp lies beyond 13L/31R.
        {"KBFI",
         PARKING,
         "Airbourne Express Ramp",
         "13R",
         "",
         "13R/31L, A4, 13L/31R, A, Airbourne Express Ramp",
         {"31L@1", "13L@5"},
         0},
        {"KBFI", RUNWAY_EXIT, "", "13L", "", "13L/31R, A5, RUNWAY_EXIT", {}, 0},
    };
    std::map<std::string, Parser> models;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.ident) + " " + k.parking + " " + k.runway + " mode " + std::to_string(k.mode));
        Parser& m = models[k.ident];
        if (m.runways.empty()) {
            ASSERT_EQ(read(m, aptfixture::samplePath(), k.ident), 1);
        }
        const Parser::runway* end = nullptr;
        for (const auto& r : m.runways)
            if (std::string(r.name) == k.runway) end = &r;
        ASSERT_NE(end, nullptr);
        const Parser::parking* park = nullptr;
        for (const auto& p : m.parkings)
            if (p.name == k.parking) park = &p;
        TaxiContext c;
        if (k.mode == HOLD_SHORT) {
            ASSERT_NE(park, nullptr);
            c = context(m, HOLD_SHORT, park->lat, park->lon, park->heading, k.runway, k.runway);
        } else {
            // The landing roll, 600 m past the threshold.
            double lat, lon;
            onCentreLine(*end, 600.0, &lat, &lon);
            c = context(m, k.mode, lat, lon, end->heading, k.runway, park ? park->name.c_str() : "RUNWAY_EXIT");
            if (park) {
                c.targetLat = park->lat;
                c.targetLon = park->lon;
                c.targetHeadingDeg = park->heading;
                c.targetHeadingValid = true;
            }
        }
        TaxiPathResult r;
        EXPECT_EQ(BuildTaxiPath(c, r), k.error[0] == '\0');
        EXPECT_EQ(r.error, k.error);
        if (!r.ok) continue;
        EXPECT_EQ(r.routeText, k.routeText);
        std::vector<std::string> crossings;
        for (const auto& x : r.crossings)
            crossings.push_back(std::string(x.runway) + "@" + std::to_string(x.pointIndex));
        EXPECT_EQ(crossings, k.crossings);
        EXPECT_EQ(r.holdShortIndex, k.holdShortIndex);
        if (park && k.mode == PARKING) {
            EXPECT_EQ(r.points.back().name, k.parking);
        }
    }
}

}  // namespace

// After the landing the pilot calls ground from where the aircraft left the runway (the
// runway-exit route's last taxi node clear of the runway, heading along the leg into it):
// the route to the parking starts at the network where the aircraft stands, never at a
// node hundreds of metres away that the guide lights could not lead to. A few stands sit on
// a part of the network the aircraft's own part joins only farther on; none starts beyond
// the 300 m a start may lie from the aircraft.
TEST_F(TaxiPathRealTest, AnArrivalRouteStartsWhereTheAircraftLeftTheRunway) {
    const auto& cut = shared();
    if (cut.path.empty()) GTEST_SKIP() << "no shared apt.dat at " << realtaxi::packedAptDat(VORLANE_SOURCE_DIR);
    int trips = 0, away = 0;
    double farthest = 0.0;
    std::string farthestTrip;
    for (const auto& airport : cut.airports) {
        if (!airport.network) continue;
        Parser m;
        ASSERT_TRUE(realtaxi::read(cut, airport.ident, &m));
        if (m.parkings.empty()) continue;
        for (const auto& end : m.runways) {
            double lat, lon;
            onCentreLine(end, 400.0, &lat, &lon);
            TaxiPathResult exit;
            if (!BuildTaxiPath(context(m, RUNWAY_EXIT, lat, lon, end.heading, end.name, "RUNWAY_EXIT"), exit)) continue;
            std::size_t last = exit.points.size();
            while (last > 0 && exit.points[last - 1].node < 0) --last;
            if (last < 2) continue;
            const TaxiPathPoint& a = exit.points[last - 2];
            const TaxiPathPoint& b = exit.points[last - 1];
            const double h = end.heading * geo::kDegToRad;
            const double cross =
                ((b.lon - end.lon) * geo::CosDeg(end.lat) * std::cos(h) - (b.lat - end.lat) * std::sin(h)) * 111320.0;
            if (std::fabs(cross) < 65.0) continue;  // still on or beside the runway
            const float heading = geo::FlatBearingF(a.lat, a.lon, b.lat, b.lon);
            const std::size_t stride = std::max<std::size_t>(1, m.parkings.size() / 4);
            for (std::size_t p = 0; p < m.parkings.size(); p += stride) {
                const auto& park = m.parkings[p];
                TaxiContext c = context(m, PARKING, b.lat, b.lon, heading, end.name, park.name.c_str());
                c.targetLat = park.lat;
                c.targetLon = park.lon;
                c.targetHeadingDeg = park.heading;
                c.targetHeadingValid = park.heading >= 0.0f && park.heading < 360.0f;
                TaxiPathResult r;
                if (!BuildTaxiPath(c, r)) continue;
                const auto first =
                    std::find_if(r.points.begin(), r.points.end(), [](const TaxiPathPoint& q) { return q.node >= 0; });
                ASSERT_NE(first, r.points.end());
                // Where the route starts: where it joins an edge partway, else its first node.
                const double gap = r.joinsEdge ? geo::FlatMetresF(b.lat, b.lon, r.joinLat, r.joinLon)
                                               : geo::FlatMetresF(b.lat, b.lon, first->lat, first->lon);
                ++trips;
                if (gap > 60.0) ++away;
                if (gap > farthest) {
                    farthest = gap;
                    farthestTrip = airport.ident + " " + end.name + " to " + park.name;
                }
            }
        }
    }
    std::printf("%d arrivals from a runway exit, %d starting over 60 m away, farthest %.0f m (%s)\n", trips, away,
                farthest, farthestTrip.c_str());
    EXPECT_GT(trips, 300);
    EXPECT_LE(away * 50, trips) << "at most one route in fifty starts beyond 60 m";
    EXPECT_LE(farthest, 300.0) << farthestTrip;
}

// An aircraft that rolled past a runway's last exit (a long float on a runway whose exits
// all lie near one end): Chiang Rai's painted lines meet 03/21 only 1.3 km down 03, Krabi's
// last exit off 14 lies 1.1 km down it, Yarmouth's only exit off 24 some 450 m down it.
// Both routes from where it stands, the runway exit and the way in to a stand, lead back
// along the runway to an exit behind it and leave the runway there: never a failed exit
// route, never a first leg straight off the runway over the grass to a taxiway.
TEST_F(TaxiPathRealTest, PastTheLastExitTheRoutesLeadBackAlongTheRunwayToAnExitBehind) {
    struct Case {
        const char* ident;
        const char* runway;
        double alongM;
    };
    const Case cases[] = {
        {"VTCT", "03", 2200.0}, {"VTCT", "21", 2600.0}, {"VTSG", "14", 2000.0}, {"CYQI", "24", 1300.0}};
    for (const Case& k : cases) {
        Parser m;
        const std::string path = aptfixture::fixturePath(std::string(k.ident) + ".dat");
        ASSERT_EQ(read(m, path, k.ident), 1);
        ASSERT_FALSE(m.parkings.empty());
        const Parser::runway* end = nullptr;
        for (const auto& r : m.runways)
            if (std::strcmp(r.name, k.runway) == 0) end = &r;
        ASSERT_NE(end, nullptr);
        const float halfWidth = end->width > 0.0f ? end->width / 2.0f : 23.0f;
        // Along and across the runway from its threshold, in metres.
        const double h = end->heading * geo::kDegToRad;
        const auto frame = [&](double lat, double lon, double* along, double* cross) {
            const double n = (lat - end->lat) * 111320.0;
            const double e = (lon - end->lon) * 111320.0 * std::cos(end->lat * geo::kDegToRad);
            *along = n * std::cos(h) + e * std::sin(h);
            *cross = e * std::cos(h) - n * std::sin(h);
        };
        double lat, lon;
        onCentreLine(*end, k.alongM, &lat, &lon);
        for (const int mode : {RUNWAY_EXIT, PARKING}) {
            SCOPED_TRACE(std::string(k.ident) + " " + k.runway + (mode == PARKING ? " to a stand" : " runway exit"));
            TaxiContext c =
                context(m, mode, lat, lon, end->heading, end->name, mode == PARKING ? "stand" : "RUNWAY_EXIT");
            if (mode == PARKING) {
                const auto& park = m.parkings.front();
                c.targetLat = park.lat;
                c.targetLon = park.lon;
                c.targetHeadingDeg = park.heading;
                c.targetHeadingValid = park.heading >= 0.0f && park.heading < 360.0f;
            }
            TaxiPathResult r;
            if (!BuildTaxiPath(c, r) || r.points.size() < 3) {
                ADD_FAILURE() << "no route: " << r.error;
                continue;
            }
            EXPECT_EQ(r.points[0].node, -1) << "from the aircraft";
            // On the runway up to where the route leaves it, and that behind the aircraft.
            std::size_t off = 1;
            double leaveAlong = k.alongM;
            for (; off < r.points.size(); ++off) {
                double along, cross;
                frame(r.points[off].lat, r.points[off].lon, &along, &cross);
                if (std::fabs(cross) > halfWidth + 1.0) break;
                EXPECT_LT(along, k.alongM) << "point " << off << " lies on the runway ahead of the aircraft";
                leaveAlong = along;
            }
            EXPECT_GE(off, 2u) << "the first leg from the aircraft runs straight off the runway";
            if (off >= r.points.size()) {
                ADD_FAILURE() << "the route never leaves the runway";
                continue;
            }
            EXPECT_LT(leaveAlong, k.alongM - 200.0) << "back along the runway to the exit";
            double along, cross;
            frame(r.points[off].lat, r.points[off].lon, &along, &cross);
            EXPECT_LT(std::fabs(along - leaveAlong), 120.0) << "the runway is left where the exit leaves it";
        }
    }
}

}  // namespace file_TaxiPathRealTest
