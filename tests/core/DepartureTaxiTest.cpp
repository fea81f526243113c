// The flight's departure, arrival and runway-exit routes on real airports, the runways the
// route crosses, in route order with their hold-short bars, and the take-off entry class.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "AptDatFixtures.h"
#include "AptModelDigest.h"
#include "GuideLights.h"
#include "InjectedTraffic.h"
#include "RealTaxiAirports.h"
#include "TaxiModel.h"
#include "XPLMDataAccess.h"
#include "atc/ArrivalGround.h"
#include "atc/LandingRunwayWatch.h"
#include "atc/PilotRequests.h"
#include "atc/RunwayCrossingExchange.h"
#include "atc/RunwayCrossingTracking.h"
#include "atc/TaxiClearance.h"
#include "atc/UnauthorizedMoveExchanges.h"
#include "autofly/AutoFlyTaxiRail.h"
#include "base/DataRefs.h"
#include "base/FixedText.h"
#include "base/FlatEarth.h"
#include "base/TickState.h"
#include "radio/ATCPipeline.h"
#include "enroute/NavigationCheck.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiArrows.h"
#include "taxi/TaxiRecords.h"
#include "taxi/TaxiRoute.h"
#include "taxi/TaxiSearch.h"
#include "windows/ParkingMap.h"
#include "windows/RadioBoxActions.h"

namespace file_DepartureTaxiTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// The airport's stand of that name (the last listed, as the file lists it twice at times);
// null when it has none.
const Parser::parking* StandNamed(const Parser& airport, const std::string& name) {
    const Parser::parking* stand = nullptr;
    for (const auto& p : airport.parkings)
        if (p.name == name) stand = &p;
    return stand;
}

// The route points whose way from the point before (from the aircraft, for the first) passes,
// on some metre of it, over ground where on(lat, lon) holds.
template <class On>
std::vector<std::size_t> PointsReachedOver(const pilot& flight, On on) {
    std::vector<std::size_t> reached;
    double fromLat = flight.lat, fromLon = flight.lon;
    for (std::size_t i = 0; i < flight.taxiPoints.size(); ++i) {
        const auto& p = flight.taxiPoints[i];
        const double legM = TaxiDistanceNm(fromLat, fromLon, p.lat, p.lon) * 1852.0;
        const int steps = std::max(1, static_cast<int>(legM));
        for (int s = 1; s <= steps; ++s) {
            const double t = static_cast<double>(s) / steps;
            if (on(fromLat + t * (p.lat - fromLat), fromLon + t * (p.lon - fromLon))) {
                reached.push_back(i);
                break;
            }
        }
        fromLat = p.lat;
        fromLon = p.lon;
    }
    return reached;
}

class DepartureTaxiTest : public AptDatTestBase {
protected:
    void TearDown() override {
        taxiGuide.clear();
        AptDatTestBase::TearDown();
    }

    // Reads the sample sim's airport as the departure airport.
    void loadSample(const std::string& ident) {
        ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::samplePath(), ident), 1);
    }
    const Parser::runway& end(const std::string& name) {
        for (const auto& r : pilotObj.departureAirport.runways)
            if (name == r.name) return r;
        ADD_FAILURE() << "no runway end " << name;
        return pilotObj.departureAirport.runways.front();
    }
    // The departure runway slot and designator, the aircraft at a parking position (none
    // for an empty name).
    void departFrom(const std::string& parking, const std::string& runway) {
        realtaxi::departOn(end(runway), &pilotObj);
        bool found = false;
        for (const auto& p : pilotObj.departureAirport.parkings)
            if (p.name == parking) {
                pilotObj.lat = p.lat;
                pilotObj.lon = p.lon;
                pilotObj.heading = p.heading;
                found = true;
            }
        if (!parking.empty()) {
            ASSERT_TRUE(found) << parking;
        }
    }
    // The way in ground builds at a painted-line airport of the world's data for an aircraft
    // that a runway's exit left at (lat, lon) on `heading` (true), to the stand named; that
    // stand (null, with a failure, where the airport or the stand is missing).
    struct ExitToStand {
        const char* airport;
        const char* runway;
        double lat, lon;  // where the runway's exit leaves the aircraft
        float heading;
        const char* stand;
    };
    const Parser::parking* wayInFromExit(const realtaxi::Excerpt& cut, const ExitToStand& k) {
        Parser& m = pilotObj.arrivalAirport;
        m = Parser();
        if (!realtaxi::read(cut, k.airport, &m)) {
            ADD_FAILURE() << "no airport " << k.airport;
            return nullptr;
        }
        const Parser::parking* stand = StandNamed(m, k.stand);
        if (stand == nullptr) {
            ADD_FAILURE() << "no stand " << k.stand;
            return nullptr;
        }
        pilotObj.lat = k.lat;
        pilotObj.lon = k.lon;
        pilotObj.heading = k.heading;
        std::snprintf(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "%s", k.runway);
        pilotObj.RunwayParking.lat = static_cast<float>(stand->lat);
        pilotObj.RunwayParking.lon = static_cast<float>(stand->lon);
        pilotObj.RunwayParking.heading = stand->heading;
        std::snprintf(pilotObj.RunwayParking.name, sizeof pilotObj.RunwayParking.name, "%s", k.stand);
        pilotObj.taxiPoints.clear();
        TracciaTaxiPathToParking(&pilotObj);
        return stand;
    }
    // Pushed back the metres given from where it stands, the nose still along its heading.
    void pushBack(double metres) {
        const double h = pilotObj.heading * M_PI / 180.0;
        const double cosLat = std::cos(pilotObj.lat * M_PI / 180.0);
        pilotObj.lat -= metres * std::cos(h) / 111320.0;
        pilotObj.lon -= metres * std::sin(h) / (111320.0 * cosLat);
    }
    // Builds a route twice from where place() leaves the aircraft, its nose at the true
    // heading place() gives: without a magnetic variation and with `variation` (the flight
    // object keeps the magnetic heading, true + variation). The two must be the same; a route
    // of two points or more is counted.
    template <typename Place, typename Build>
    void expectRouteIgnoresVariation(float variation, Place place, Build build, int* routes) {
        std::vector<std::pair<double, double>> first;
        for (const float v : {0.0f, variation}) {
            const double trueHeading = place();
            pilotObj.magneticVariation = v;
            pilotObj.heading = static_cast<float>(std::fmod(trueHeading + v + 720.0, 360.0));
            build();
            pilotObj.magneticVariation = 0.0f;
            std::vector<std::pair<double, double>> points;
            for (const auto& p : pilotObj.taxiPoints) points.emplace_back(p.lat, p.lon);
            if (v == 0.0f) {
                first = points;
                if (points.size() >= 2) ++*routes;
            } else {
                EXPECT_EQ(points, first) << "the route moved with the variation";
            }
        }
    }
    // The departure route from where the aircraft stands, its guide and its crossings.
    void departureWithCrossings() {
        pilotObj.taxiPoints.clear();
        TracciaTaxiPath(&pilotObj);
        guideFromRoute();
        DetectRunwayCrossings(&pilotObj);
    }
    // Taxies metre by metre along the lights at 3 m/s, half a second a step. Ground clears the
    // current crossing at its bar and, once it is reported vacated, sends the aircraft on to
    // the next one; after each step, stepped() is called.
    template <typename Stepped>
    void taxiAlongTheLights(Stepped stepped) {
        auto& crossings = pilotObj.runwayCrossings;
        pilotObj.onGround = 1;
        pilotObj.speed = 3.0f;
        pilotObj.clearedToTakeOff = 0;
        double fromLat = pilotObj.lat, fromLon = pilotObj.lon;
        for (const auto& p : std::vector<pilot::linePoint>(taxiGuide)) {
            const int steps = std::max(1, static_cast<int>(TaxiDistanceNm(fromLat, fromLon, p.lat, p.lon) * 1852.0));
            for (int s = 1; s <= steps; ++s) {
                const double t = static_cast<double>(s) / steps;
                pilotObj.lat = fromLat + t * (p.lat - fromLat);
                pilotObj.lon = fromLon + t * (p.lon - fromLon);
                const int current = pilotObj.currentCrossingIndex;
                const bool inRange = current >= 0 && current < static_cast<int>(crossings.size());
                if (inRange) {
                    pilot::runwayCrossing& c = crossings[current];
                    const int g = c.guideIndex;
                    if (!c.crossingCleared && g >= 0 && g < static_cast<int>(taxiGuide.size()) &&
                        TaxiDistanceNm(pilotObj.lat, pilotObj.lon, taxiGuide[g].lat, taxiGuide[g].lon) * 1852.0 < 10.0)
                        c.holdShortReached = c.crossingCleared = true;  // at the bar, cleared on
                }
                cachedElapsedTime += 0.5f;
                RunwayCrossing_Track(&pilotObj);
                if (inRange && crossings[current].runwayVacated && !crossings[current].vacatedReported) {
                    // Reported vacated; ground sends the aircraft on to the next crossing.
                    crossings[current].vacatedReported = true;
                    pilotObj.currentCrossingIndex = current + 1 < static_cast<int>(crossings.size()) ? current + 1 : -1;
                }
                stepped();
            }
            fromLat = p.lat;
            fromLon = p.lon;
        }
    }
    // The route as guide line (the guide builder is not part of these tests).
    void guideFromRoute() {
        taxiGuide = pilotObj.taxiPoints;
        for (std::size_t i = 0; i < taxiGuide.size(); ++i) taxiGuide[i].id = static_cast<int>(i);
    }
    // The Seattle-Tacoma departure from a parking, its guide and its crossings.
    void routeWithCrossings(const std::string& parking, const std::string& runway) {
        loadSample("KSEA");
        departFrom(parking, runway);
        departureWithCrossings();
    }
    std::vector<std::string> crossingNames() const {
        std::vector<std::string> names;
        for (const auto& c : pilotObj.runwayCrossings) names.push_back(c.name);
        return names;
    }
    // Whether a point lies on the pavement of the runway with ends a and b: within half its
    // width of the centre line, between its ends.
    static bool onRunwayPavement(const Parser::runway& a, const Parser::runway& b, double lat, double lon) {
        const double cosLat = std::cos(a.lat * M_PI / 180.0);
        const double ux = (b.lon - a.lon) * cosLat * 111320.0, uy = (b.lat - a.lat) * 111320.0;
        const double length = std::hypot(ux, uy);
        const double x = (lon - a.lon) * cosLat * 111320.0, y = (lat - a.lat) * 111320.0;
        const double along = (x * ux + y * uy) / length, cross = (x * uy - y * ux) / length;
        return std::fabs(cross) <= a.width / 2.0 && along >= 0.0 && along <= length;
    }
    // Willow Run (the world's data): the way in to 'AvFlight East FBO' from where the
    // runway-exit route leaves an aircraft that left 05L to the south-east, 1,100 m down it:
    // its route, guide and crossings; the ends of the runway landed on into landed, landedFar.
    void wayInFrom05LAtWillowRun(Parser::runway* landed, Parser::runway* landedFar) {
        Parser m;
        ASSERT_TRUE(realtaxi::read(realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR), "KYIP", &m));
        const Parser::parking* stand = StandNamed(m, "AvFlight East FBO");
        ASSERT_NE(stand, nullptr);
        for (const auto& r : m.runways) {
            if (std::strcmp(r.name, "05L") == 0) *landed = r;
            if (std::strcmp(r.name, "23R") == 0) *landedFar = r;
        }
        ASSERT_STREQ(landed->name, "05L");
        ASSERT_STREQ(landedFar->name, "23R");
        pilotObj.arrivalAirport = m;
        pilotObj.departureAirport = Parser();
        CopyText(pilotObj.RunwayArrival.name, "05L");
        pilotObj.RunwayArrival.lat = landed->lat;
        pilotObj.RunwayArrival.lon = landed->lon;
        pilotObj.RunwayArrival.heading = landed->heading;
        pilotObj.lat = 42.2382317;
        pilotObj.lon = -83.5303367;
        pilotObj.heading = 89.0f;
        pilotObj.targetRunwayVacated = 1;
        ASSERT_FALSE(onRunwayPavement(*landed, *landedFar, pilotObj.lat, pilotObj.lon));
        ArrivalGround_TakeParking(&pilotObj, *stand);
        ArrivalGround_BuildRoute(&pilotObj);
    }
    // The aircraft on the ground after its landing hand-off, cleared to taxi in, rolling at
    // `speed` m/s.
    static void taxiingIn(float speed) {
        pilotObj.HandoffTorreComunicato = true;
        pilotObj.onGround = 1;
        pilotObj.isTaxiingApproved = 1;
        pilotObj.speed = speed;
        CopyText(pilotObj.nomeVolo, "N738VL");
    }
    double nearestBarNm(double lat, double lon) const {
        double best = 1e9;
        for (const auto& b : pilotObj.departureAirport.holdShortPoints)
            best = std::min(best, TaxiDistanceNm(lat, lon, b.lat, b.lon));
        return best;
    }
};

// How many guide points ahead of where it stands the automated flight's rail would place an
// aircraft that is a few metres off the guide beside one of its points, at most over the
// guide (the rail rejects a jump of more than 8 there).
int FarthestSideStepAhead(double offsetM) {
    int farthest = 0;
    for (std::size_t k = 0; k + 1 < taxiGuide.size(); ++k) {
        const pilot::linePoint& p = taxiGuide[k];
        const pilot::linePoint& q = taxiGuide[k + 1];
        const double cosLat = std::cos(p.lat * M_PI / 180.0);
        const double n = q.lat - p.lat, e = (q.lon - p.lon) * cosLat, len = std::hypot(n, e);
        if (!(len > 0.0)) continue;
        for (double side : {-offsetM, offsetM}) {
            const double off = side / 111120.0;  // degrees of arc, square to the guide
            AutoFlyGuideProjection at;
            if (!AutoFlyProvider_ProjectOnTaxiGuide(&at, p.lat - e / len * off, p.lon + n / len * off / cosLat))
                continue;
            if (at.distanceM < 8.0) farthest = std::max(farthest, at.nextIndex - static_cast<int>(k));
        }
    }
    return farthest;
}

// Departures at Seattle-Tacoma from gate A1 (east of the three parallels): to the near
// runway's bars with no crossing; to the far one across 16L and 16C in that order, each held
// at a bar on the near side of its runway. Every route ends at a bar of its runway's end,
// clear of the runway: 16R's lies 39 m past the end, beside the runway where taxiway C
// joins it just beyond the end.
TEST_F(DepartureTaxiTest, SeattleDeparturesEndShortOfTheRunwayWithEveryCrossing) {
    loadSample("KSEA");
    struct Case {
        const char* runway;
        std::vector<std::string> crossings;
    };
    const Case cases[] = {{"34R", {}}, {"16L", {}}, {"16C", {"16L"}}, {"16R", {"16L", "16C"}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.runway);
        departFrom("A1", k.runway);
        pilotObj.taxiPoints.clear();
        pilotObj.runwayCrossings.clear();
        taxiGuide.clear();
        TracciaTaxiPath(&pilotObj);
        const auto& pts = pilotObj.taxiPoints;
        ASSERT_GE(pts.size(), 2u);
        EXPECT_LT(TaxiDistanceNm(pts.front().lat, pts.front().lon, pilotObj.lat, pilotObj.lon), 0.08);
        const Parser::runway& r = end(k.runway);
        // The route ends at a hold-short bar (the added point stands on it) near the end.
        EXPECT_LT(nearestBarNm(pts.back().lat, pts.back().lon), 0.04);
        EXPECT_LT(TaxiDistanceNm(pts.back().lat, pts.back().lon, r.lat, r.lon), 0.1);
        const double perpNm =
            std::fabs(((pts.back().lat - r.lat) * std::sin(r.heading * M_PI / 180.0) -
                       (pts.back().lon - r.lon) * std::cos(r.lat * M_PI / 180.0) * std::cos(r.heading * M_PI / 180.0)) *
                      60.0);
        EXPECT_GT(perpNm, 0.014) << "the route ends on the runway";

        DetectRunwayCrossings(&pilotObj);
        EXPECT_EQ(crossingNames(), k.crossings);
        EXPECT_EQ(pilotObj.currentCrossingIndex, -1) << "no guide yet: no bar, no current crossing";

        guideFromRoute();
        DetectRunwayCrossings(&pilotObj);
        ASSERT_EQ(crossingNames(), k.crossings);
        if (k.crossings.empty()) {
            EXPECT_EQ(pilotObj.currentCrossingIndex, -1);
            continue;
        }
        EXPECT_EQ(pilotObj.currentCrossingIndex, 0);
        EXPECT_TRUE(pilotObj.runwayCrossings[0].approachConf);
        int lastGuide = -1;
        for (const auto& c : pilotObj.runwayCrossings) {
            SCOPED_TRACE(c.name);
            EXPECT_FALSE(c.isTakeoffRunwayEntry);
            EXPECT_LT(nearestBarNm(c.holdShortLat, c.holdShortLon), 1e-6) << "a bar of the scenery";
            EXPECT_LT(TaxiDistanceNm(c.holdShortLat, c.holdShortLon, c.isectLat, c.isectLon), 0.1);
            EXPECT_GT(c.guideIndex, lastGuide) << "bars follow the route";
            lastGuide = c.guideIndex;
            EXPECT_FALSE(TaxiPathfinding_TakeoffRunwayEntryReportsReady(&pilotObj, c));
        }
    }
}

// At Seattle-Tacoma the lit centre line of the taxiway north of gate D5 crosses the gate's
// lead-in line and joins the network at the lead-in's far end, 30 m beyond. A departure from
// D5 ran out to that end and back: an aircraft cutting across the fold stood 2-3 m off the
// guide beside a point ten further on, and the automated flight's rail refused to follow it.
// No departure from a Seattle or Boeing Field stand runs out to a node and back, so no
// aircraft a few metres off its guide is taken for one far ahead along it.
TEST_F(DepartureTaxiTest, DepartureRoutesNeverRunOutToANodeAndBack) {
    loadSample("KSEA");
    departFrom("D5", "16L");
    pilotObj.taxiPoints.clear();
    TracciaTaxiPath(&pilotObj);
    ASSERT_GE(pilotObj.taxiPoints.size(), 2u);
    for (const auto& p : pilotObj.taxiPoints)
        EXPECT_GT(TaxiDistanceNm(p.lat, p.lon, 47.447414, -122.300056), 0.003) << "the lead-in line's far end";

    for (const char* airport : {"KSEA", "KBFI"}) {
        pilotObj.departureAirport = Parser();
        loadSample(airport);
        const std::vector<Parser::parking> stands = pilotObj.departureAirport.parkings;
        for (const auto& stand : stands)
            for (const auto& end : pilotObj.departureAirport.runways) {
                SCOPED_TRACE(std::string(airport) + " " + stand.name + " to " + end.name);
                departFrom(stand.name, end.name);
                pilotObj.taxiPoints.clear();
                taxiGuide.clear();
                TracciaTaxiPath(&pilotObj);
                if (pilotObj.taxiPoints.size() < 2) continue;
                TracciaTaxiGuide(&pilotObj);
                EXPECT_LE(FarthestSideStepAhead(3.0), 8);
            }
    }
}

// A route that runs out to a node and comes back along another line beside the way it came
// turns back there by more than 120 degrees:
// - the network links a node of a lit centre line to the nearest taxi node a few metres off
//   it rather than making one node of the two, and a route that came to the taxi node and
//   went on along the centre line ran those metres past the junction to the line's node and
//   back: at Bratislava (tests/fixtures/apt/LZIB.dat) from the GA ramp to 13, 5 m past node 95
//   and back by 141 degrees;
// - at Seattle-Tacoma (the sample sim) a lit centre line runs 20-30 m beside the taxiway it
//   lights, linked to it only at its own points: from A1 the route ran on along the taxiway
//   past where the line's point is linked and came back along the line by 141 degrees, from
//   D10 out to the line and back along it by 143;
// - at Providence (tests/fixtures/apt/KPVD.dat) taxiways N and T meet at an acute angle: from
//   gate 15 to 34 the route ran 66 m out along N to where they meet and came back along T.
// Pushed back from the stand, the route turns back nowhere by more than 120 degrees over legs
// longer than 2 m: it cuts across the pavement where the two lines come near each other.
TEST_F(DepartureTaxiTest, ADepartureNeverRunsPastAJunctionAndBack) {
    struct Case {
        const char* fixture;  // none: the sample sim's
        const char* airport;
        const char* stand;
        const char* runway;
    };
    const Case cases[] = {
        {"LZIB.dat", "LZIB", "GA Ramp 31", "13"}, {"LZIB.dat", "LZIB", "GA Ramp 35", "13"},
        {nullptr, "KSEA", "A1", "16C"},           {nullptr, "KSEA", "D10", "16C"},
        {"KPVD.dat", "KPVD", "Gate 15", "34"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.airport) + " " + k.stand + " to " + k.runway);
        pilotObj.departureAirport = Parser();
        ASSERT_EQ(read(pilotObj.departureAirport,
                       k.fixture ? aptfixture::fixturePath(k.fixture) : aptfixture::samplePath(), k.airport),
                  1);
        departFrom(k.stand, k.runway);
        pushBack(30.0);
        const double startLat = pilotObj.lat, startLon = pilotObj.lon;
        pilotObj.taxiPoints.clear();
        TracciaTaxiPath(&pilotObj);
        ASSERT_GE(pilotObj.taxiPoints.size(), 2u);
        std::vector<pilot::linePoint> route(1, pilotObj.taxiPoints.front());
        route[0].lat = startLat;
        route[0].lon = startLon;
        for (const auto& p : pilotObj.taxiPoints)
            if (TaxiDistanceNm(route.back().lat, route.back().lon, p.lat, p.lon) * 1852.0 > 0.01) route.push_back(p);
        for (std::size_t i = 1; i + 1 < route.size(); ++i) {
            const pilot::linePoint &a = route[i - 1], &b = route[i], &c = route[i + 1];
            const double in = TaxiDistanceNm(a.lat, a.lon, b.lat, b.lon) * 1852.0;
            const double out = TaxiDistanceNm(b.lat, b.lon, c.lat, c.lon) * 1852.0;
            if (in <= 2.0 || out <= 2.0) continue;
            const double cosLat = geo::CosDeg(b.lat);
            double turn = std::fabs(geo::FlatBearing(a.lat, a.lon, b.lat, b.lon, cosLat) -
                                    geo::FlatBearing(b.lat, b.lon, c.lat, c.lon, cosLat));
            turn = std::fmod(turn, 360.0);
            if (turn > 180.0) turn = 360.0 - turn;
            EXPECT_LE(turn, 120.0) << "at point " << i << " of " << route.size() << ", node " << b.index << " (" << in
                                   << " m in, " << out << " m out)";
        }
    }
}

// The local search at an airport without a taxi route network: a route of network nodes to
// the departure runway at the large fallback networks, from a node amid the network.
TEST_F(DepartureTaxiTest, FallbackNetworksGetALocalRoute) {
    const realtaxi::Excerpt& cut = realtaxi::excerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "shared data missing";
    for (const char* ident : {"LEBL", "KORD"}) {
        SCOPED_TRACE(ident);
        pilotObj.departureAirport = Parser();
        ASSERT_TRUE(realtaxi::read(cut, ident, &pilotObj.departureAirport));
        const auto& m = pilotObj.departureAirport;
        ASSERT_FALSE(m.puntiTaxi.empty());
        departFrom("", m.runways[0].name);
        const auto& startNode = m.puntiTaxi[m.puntiTaxi.size() / 2];
        pilotObj.lat = startNode.lat;
        pilotObj.lon = startNode.lon;
        pilotObj.taxiPoints.clear();
        TracciaTaxiPath(&pilotObj);
        ASSERT_GE(pilotObj.taxiPoints.size(), 2u);
        const auto& last = pilotObj.taxiPoints.back();
        EXPECT_LT(TaxiDistanceNm(last.lat, last.lon, m.runways[0].lat, m.runways[0].lon), 0.5);
    }
}

// Departures from real parkings at Bratislava (two crossing runways, 13/31 and 04/22) and
// Fresno (parallels 11L/29R and 11R/29L): the runways each route meets in route order, and
// its ending: at a hold-short bar, off the runway (Bratislava's 04 at the painted bar on
// taxiway D, which lies 35 m past the runway end where D joins the runway); on the runway
// end, the departure runway's entry; or, where no bar can be reached and the route comes to
// the runway end from beside it, at its last node before the runway (Bratislava's 31 end,
// whose turn pad would take the route onto the runway and back to that side; Fresno's 11R,
// whose pad lies on the same side as taxiway B14; Hartford-Brainard's 29,
// whose painted pad marking lies on the side taxiway W comes from). Crossed runways get a
// bar of the scenery on the guide, in route order.
TEST_F(DepartureTaxiTest, RealDeparturesWithTheirCrossingsAndEndings) {
    const realtaxi::Excerpt& cut = realtaxi::excerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "shared data missing";
    enum End { Bar, RunwayEnd, BeforeRunway };
    struct Case {
        const char* airport;
        const char* parking;
        const char* runway;
        std::vector<std::string> crossings;
        End end;
    };
    const Case cases[] = {
        {"LZIB", "Stand 9", "13", {}, Bar},
        {"LZIB", "Stand 9", "04", {}, Bar},
        {"LZIB", "GA Ramp 33", "31", {"04"}, BeforeRunway},
        {"KFAT", "Terminal Gate 4", "29R", {}, Bar},
        {"KFAT", "Air Freight Ramp", "29L", {"11L"}, Bar},  // across the parallel runway
        {"KFAT", "Terminal Gate 1", "11R", {}, BeforeRunway},
        {"KHFD", "Ramp Start 1", "29", {}, BeforeRunway},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.airport) + " " + k.parking + " to " + k.runway);
        pilotObj.departureAirport = Parser();
        ASSERT_TRUE(realtaxi::read(cut, k.airport, &pilotObj.departureAirport));
        departFrom(k.parking, k.runway);
        pilotObj.taxiPoints.clear();
        pilotObj.runwayCrossings.clear();
        TracciaTaxiPath(&pilotObj);
        const auto& pts = pilotObj.taxiPoints;
        ASSERT_GE(pts.size(), 2u);
        EXPECT_LT(TaxiDistanceNm(pts.front().lat, pts.front().lon, pilotObj.lat, pilotObj.lon), 0.08);
        guideFromRoute();
        DetectRunwayCrossings(&pilotObj);
        ASSERT_EQ(crossingNames(), k.crossings);
        const Parser::runway& r = end(k.runway);
        const double h = r.heading * M_PI / 180.0;
        const double perpNm = std::fabs(((pts.back().lat - r.lat) * std::sin(h) -
                                         (pts.back().lon - r.lon) * std::cos(r.lat * M_PI / 180.0) * std::cos(h)) *
                                        60.0);
        if (k.end == RunwayEnd) {
            EXPECT_LT(TaxiDistanceNm(pts.back().lat, pts.back().lon, r.lat, r.lon), 0.1);
            EXPECT_TRUE(pilotObj.runwayCrossings.back().isTakeoffRunwayEntry);
        } else {
            EXPECT_GT(perpNm, 0.014) << "the route ends on the runway";
        }
        if (k.end == Bar) {
            EXPECT_LT(nearestBarNm(pts.back().lat, pts.back().lon), 0.01);
        }
        if (k.end == BeforeRunway) {
            const auto& nodes = pilotObj.departureAirport.puntiTaxi;
            ASSERT_TRUE(pts.back().index >= 0 && pts.back().index < static_cast<int>(nodes.size()))
                << "a node of the network, not " << pts.back().name;
            EXPECT_FALSE(nodes[pts.back().index].isRunway);
            EXPECT_LT(TaxiDistanceNm(pts.back().lat, pts.back().lon, r.lat, r.lon), 0.1) << "at the holding point";
            for (std::size_t i = 0; i < pts.size(); ++i)
                for (std::size_t j = 0; j < i; ++j) EXPECT_NE(pts[j].index, pts[i].index) << "no node twice";
        }
        int lastGuide = -1;
        for (const auto& c : pilotObj.runwayCrossings) {
            if (c.isTakeoffRunwayEntry) continue;
            SCOPED_TRACE(c.name);
            EXPECT_LT(nearestBarNm(c.holdShortLat, c.holdShortLon), 1e-6) << "a bar of the scenery";
            EXPECT_GT(c.guideIndex, lastGuide) << "bars follow the route";
            lastGuide = c.guideIndex;
        }
    }
}

// The bars the departure route may end at: those of the departure runway's end, from 150 m
// before it to 60 m past it (where a taxiway joining just beyond the end has its painted
// bar), at most 200 m aside, and past 30 m only beside the runway (30 m out). A runway end
// at 10N 10E heading east: along is metres east of the end, perp metres north. The
// candidates are the bars in the window, nearest first, then the runway end itself.
TEST_F(DepartureTaxiTest, BarsOfTheRunwayEndAreTargetCandidates) {
    auto& slot = pilotObj.RunwayDeparture;
    slot.id = 9;
    slot.lat = 10.0f;
    slot.lon = 10.0f;
    slot.heading = 90.0f;
    const double cosLat = std::cos(10.0 * M_PI / 180.0);
    struct Case {
        double along, perp;
        bool candidate;
    };
    const Case cases[] = {
        {35.0, 89.0, true},     // Bratislava 04: beside the runway where taxiway D joins it
        {57.0, -120.0, true},   // up to 60 m past the end, on either side
        {64.0, 89.0, false},    // the next entry down the runway
        {20.0, 10.0, true},     // within 30 m of the end any bar counts, as it always did
        {45.0, 12.0, false},    // past 30 m on the runway itself: no holding point of the end
        {45.0, 33.0, true},     // beside it
        {-145.0, 0.0, true},    // before the end
        {-156.0, 0.0, false},   // too far before it
        {-10.0, -195.0, true},  // far aside
        {-10.0, 206.0, false},  // too far aside
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.along) + " along, " + std::to_string(k.perp) + " aside");
        Parser::holdShortPoint bar;
        bar.lat = slot.lat + k.perp / 111000.0;
        bar.lon = slot.lon + k.along / (111000.0 * cosLat);
        pilotObj.departureAirport.holdShortPoints = {bar};
        const std::vector<DepartureTaxiCandidate> list = DepartureTaxi_HoldShortCandidates(&pilotObj);
        ASSERT_EQ(list.size(), k.candidate ? 2u : 1u);
        EXPECT_EQ(list.front().lat, k.candidate ? bar.lat : static_cast<double>(slot.lat));
        EXPECT_EQ(list.back().lat, static_cast<double>(slot.lat)) << "the runway end comes last";
    }
}

// A close parallel runway: a bar with the other runway's centre line between it and the
// departure runway's holds short of that runway, not of the departure runway, however near
// its end (the same runway end at 10N 10E heading east; the parallel 115 m north of it).
TEST_F(DepartureTaxiTest, ABarBeyondAParallelRunwayIsNoCandidate) {
    auto& slot = pilotObj.RunwayDeparture;
    slot.id = 9;
    slot.lat = 10.0f;
    slot.lon = 10.0f;
    slot.heading = 90.0f;
    const double cosLat = std::cos(10.0 * M_PI / 180.0);
    const auto at = [&](double along, double perp) {
        Parser::runway r;
        r.lat = static_cast<float>(slot.lat + perp / 111000.0);
        r.lon = static_cast<float>(slot.lon + along / (111000.0 * cosLat));
        return r;
    };
    Parser::runway west = at(-300.0, 115.0), east = at(2500.0, 115.0);
    std::snprintf(west.name, sizeof west.name, "09L");
    std::snprintf(east.name, sizeof east.name, "27R");
    west.heading = 90.0f;
    east.heading = 270.0f;
    struct Case {
        double along, perp;
        bool candidate;
    };
    const Case cases[] = {
        {0.0, 190.0, false},    // beyond the parallel: its far-side line
        {0.0, 40.0, true},      // between the two runways
        {0.0, -190.0, true},    // on the other side, nothing between
        {-20.0, 150.0, false},  // beyond it, before the end
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.along) + " along, " + std::to_string(k.perp) + " aside");
        pilotObj.departureAirport.runways = {west, east};
        Parser::holdShortPoint bar;
        bar.lat = slot.lat + k.perp / 111000.0;
        bar.lon = slot.lon + k.along / (111000.0 * cosLat);
        pilotObj.departureAirport.holdShortPoints = {bar};
        EXPECT_EQ(DepartureTaxi_HoldShortCandidates(&pilotObj).size(), k.candidate ? 2u : 1u);
    }
}

// Boeing Field's 13L lies 115 m east of 13R. From the heavy ramp west of both, the route to
// 13L crosses 13R and ends at the bar short of 13L, within the holding-point radius of its
// end, where the aircraft is at its holding point once 13R is reported vacated; not at 13R's
// west bar, which lies 190 m from 13L's centre line, with 13R still to cross and no holding
// point reached.
TEST_F(DepartureTaxiTest, TheRouteToTheNearParallelCrossesTheFarOneToItsHoldingPoint) {
    loadSample("KBFI");
    departFrom("Boieing Ramp Heavy 1", "13L");
    pilotObj.taxiPoints.clear();
    pilotObj.runwayCrossings.clear();
    TracciaTaxiPath(&pilotObj);
    const auto& pts = pilotObj.taxiPoints;
    ASSERT_GE(pts.size(), 2u);
    guideFromRoute();
    DetectRunwayCrossings(&pilotObj);
    EXPECT_EQ(crossingNames(), std::vector<std::string>{"13R"});
    const Parser::runway& r = end("13L");
    EXPECT_LT(TaxiDistanceNm(pts.back().lat, pts.back().lon, r.lat, r.lon), 0.05);
    EXPECT_LT(nearestBarNm(pts.back().lat, pts.back().lon), 0.01);
    EXPECT_LT(pts.size(), 10u) << "straight across, not round by another crossing";

    pilotObj.lat = pts.back().lat;
    pilotObj.lon = pts.back().lon;
    pilotObj.flightPhase = FlightPhase::Departure;
    pilotObj.engineRunning = 1;
    pilotObj.speed = 0.0f;
    pilotObj.sidSelezionata = true;
    CheckIsOnHoldingPoint(&pilotObj);
    EXPECT_EQ(pilotObj.isOnHoldingPoint, 0) << "13R not yet reported vacated";
    pilotObj.runwayCrossings[0].vacatedReported = true;
    CheckIsOnHoldingPoint(&pilotObj);
    EXPECT_EQ(pilotObj.isOnHoldingPoint, 1);
}

// Before the taxi clearance the aircraft within the radius of the departure runway's end is
// at its holding point only where it stands at one of the runway's hold-short bars (or on a
// runway), the way there meeting no runway. At Boeing Field the tie-down 'Galvin Ramp 2' lies
// 150 m from 13L's end, but the taxiways lead from it to 13L's holding point only along 13R:
// neither there nor after a push-back is the aircraft at its holding point (ground would
// hand it to the tower at the tie-down, and the taxi request never be offered). At 13L's
// holding point (where the route from the ramp ends), on 13L's threshold, at Paine Field's
// bar by 11's end (16R/34L crosses 11 121 m past its threshold; no bar there is taken for
// 11's, and the radius alone tells it), at Newport's bar by 22 (16/34 crosses 04/22) and at
// a field without hold lines within the radius, it is.
TEST_F(DepartureTaxiTest, BeforeTheTaxiClearanceTheHoldingPointIsAtTheRunwaysBars) {
    struct Case {
        const char* label;
        std::string file, ident, runway;
        const char* parking;  // the aircraft there, or...
        double lat, lon;      // ...here when no parking; 0, 0 for the runway end
        double pushBackM;
        bool routeEnd;  // ...or at the end of the route from the parking
        int expected;
        HoldShortBarReach reach;  // of the runway's bars, within 0.05 nm
    };
    const std::string sample = aptfixture::samplePath();
    const Case cases[] = {
        {"Galvin Ramp 2", sample, "KBFI", "13L", "Galvin Ramp 2", 0, 0, 0.0, false, 0, HoldShortBarReach::Far},
        {"Galvin Ramp 2, pushed back 30 m", sample, "KBFI", "13L", "Galvin Ramp 2", 0, 0, 30.0, false, 0,
         HoldShortBarReach::Far},
        {"13L's holding point", sample, "KBFI", "13L", "Galvin Ramp 2", 0, 0, 0.0, true, 1, HoldShortBarReach::Near},
        {"13L's threshold", sample, "KBFI", "13L", nullptr, 0, 0, 0.0, false, 1, HoldShortBarReach::Near},
        {"Paine Field's bar by 11", aptfixture::fixturePath("KPAE-whole.dat"), "KPAE", "11", nullptr, 47.91058961,
         -122.28531761, 0.0, false, 1, HoldShortBarReach::None},
        {"Newport's bar by 22", aptfixture::fixturePath("KUUU.dat"), "KUUU", "22", nullptr, 41.53523990, -71.27905550,
         0.0, false, 1, HoldShortBarReach::Near},
        {"no hold lines, 150 m from 11's end", aptfixture::fixturePath("KPAE.dat"), "KPAE", "11", nullptr, 47.91041,
         -122.28480, 0.0, false, 1, HoldShortBarReach::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        pilotObj.departureAirport = Parser();
        ASSERT_EQ(read(pilotObj.departureAirport, c.file, c.ident), 1);
        departFrom(c.parking ? c.parking : "", c.runway);
        if (!c.parking) {
            const Parser::runway& r = end(c.runway);
            pilotObj.lat = c.lat != 0.0 ? c.lat : r.lat;
            pilotObj.lon = c.lon != 0.0 ? c.lon : r.lon;
            pilotObj.heading = r.heading;
        }
        pushBack(c.pushBackM);
        pilotObj.taxiPoints.clear();
        pilotObj.runwayCrossings.clear();
        if (c.routeEnd) {
            TracciaTaxiPath(&pilotObj);
            ASSERT_GE(pilotObj.taxiPoints.size(), 2u);
            pilotObj.lat = pilotObj.taxiPoints.back().lat;
            pilotObj.lon = pilotObj.taxiPoints.back().lon;
            pilotObj.taxiPoints.clear();  // started there: no route laid
        }
        pilotObj.flightPhase = FlightPhase::Departure;
        pilotObj.onGround = 1;
        pilotObj.engineRunning = 1;
        pilotObj.speed = 0.0f;
        pilotObj.sidSelezionata = true;
        pilotObj.isOnHoldingPoint = pilotObj.isTaxiingApproved = pilotObj.isPBApproved = 0;
        EXPECT_EQ(DepartureTaxi_HoldShortBarReach(&pilotObj, 0.05), c.reach);
        CheckIsOnHoldingPoint(&pilotObj);
        EXPECT_EQ(pilotObj.isOnHoldingPoint, c.expected);
        EXPECT_EQ(pilotObj.isTaxiingApproved, c.expected);
    }
}

// Chiang Rai (tests/fixtures/apt/VTCT.dat): a taxi network the plugin builds from the
// painted lines, whose apron lines never come near runway 03's end (the nearest lines there
// lie beside the runway, joined to nothing the apron reaches) but lead onto the runway
// 1.3 km down it, leaving 1.7 km of its 3 km ahead. The route from the ramp ends where they
// meet the runway, and that entry is the take-off runway's (the tower lines the aircraft up
// there); before, there was no route at all and AutoFly held at the stand.
TEST_F(DepartureTaxiTest, PaintedLinesThatMissTheRunwayEndLeadOntoTheRunwayWhereTheyMeetIt) {
    ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::fixturePath("VTCT.dat"), "VTCT"), 1);
    ASSERT_TRUE(pilotObj.departureAirport.taxiEdges.empty()) << "a network of painted lines";
    departFrom("Ramp", "03");
    const Parser::runway& r = end("03");
    pilotObj.RunwayDeparture.thresholdMeters = r.displacedThreshold;
    departureWithCrossings();
    const auto& pts = pilotObj.taxiPoints;
    ASSERT_GE(pts.size(), 2u);
    EXPECT_LT(TaxiDistanceNm(pts.front().lat, pts.front().lon, pilotObj.lat, pilotObj.lon), 0.08);
    const VK::TaxiPath::detail::TaxiRunwayRef rw =
        VK::TaxiPath::detail::FindAssignedRunway(pilotObj.departureAirport, "03");
    float along = 0.0f, cross = 0.0f;
    VK::TaxiPath::detail::RunwayFrame(rw, pts.back().lat, pts.back().lon, &along, &cross);
    EXPECT_LE(std::fabs(cross), r.width / 2.0f) << "on the runway's pavement";
    EXPECT_GT(along, 1000.0f);
    EXPECT_LT(along, rw.lengthM / 2.0f) << "half the runway or more ahead";
    ASSERT_FALSE(pilotObj.runwayCrossings.empty());
    EXPECT_TRUE(pilotObj.runwayCrossings.back().isTakeoffRunwayEntry);
}

// Yarmouth (tests/fixtures/apt/CYQI.dat): the apron's painted lines meet runway 15/33 only
// where its taxiway joins it, 820 and 880 m from 33's threshold, 1530 m long: for 33 that
// leaves less than half the runway ahead. The route comes onto 33 there and back-tracks along
// its centre line to the threshold, where the aircraft turns round and takes off with all of
// the runway ahead (before, there was no route at all and AutoFly held at the stand). For 15 the
// same junction leaves more than half ahead and the route ends there as before.
TEST_F(DepartureTaxiTest, PaintedLinesMeetingTheRunwayPastItsMiddleBackTrackToItsEnd) {
    ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::fixturePath("CYQI.dat"), "CYQI"), 1);
    ASSERT_TRUE(pilotObj.departureAirport.taxiEdges.empty()) << "a network of painted lines";
    struct Case {
        const char* parking;
        const char* runway;
        bool backTracks;
    };
    for (const Case& c : {Case{"Terminal", "33", true}, Case{"GA Ramp", "33", true}, Case{"Terminal", "15", false},
                          Case{"GA Ramp", "15", false}}) {
        SCOPED_TRACE(std::string(c.parking) + " to " + c.runway);
        departFrom(c.parking, c.runway);
        departureWithCrossings();
        const auto& pts = pilotObj.taxiPoints;
        ASSERT_GE(pts.size(), 2u);
        EXPECT_LT(TaxiDistanceNm(pts.front().lat, pts.front().lon, pilotObj.lat, pilotObj.lon), 0.08);
        const Parser::runway& r = end(c.runway);
        const VK::TaxiPath::detail::TaxiRunwayRef rw =
            VK::TaxiPath::detail::FindAssignedRunway(pilotObj.departureAirport, c.runway);
        float along = 0.0f, cross = 0.0f;
        VK::TaxiPath::detail::RunwayFrame(rw, pts.back().lat, pts.back().lon, &along, &cross);
        ASSERT_FALSE(pilotObj.runwayCrossings.empty());
        EXPECT_TRUE(pilotObj.runwayCrossings.back().isTakeoffRunwayEntry);
        if (c.backTracks) {
            EXPECT_LT(along, 30.0f) << "at the threshold";
            EXPECT_LE(std::fabs(cross), r.width / 2.0f) << "on the runway's pavement";
            // No point on the runway lies beyond the junction: the route comes onto it there.
            float farthest = 0.0f;
            for (const auto& p : pts) {
                float a = 0.0f, x = 0.0f;
                VK::TaxiPath::detail::RunwayFrame(rw, p.lat, p.lon, &a, &x);
                if (std::fabs(x) <= r.width / 2.0f) farthest = std::max(farthest, a);
            }
            EXPECT_LT(farthest, rw.lengthM * 0.6f) << "the route comes onto the runway at the junction";
        } else {
            EXPECT_LE(std::fabs(cross), r.width / 2.0f) << "on the runway's pavement";
            EXPECT_GT(along, 600.0f);
            EXPECT_LT(along, rw.lengthM / 2.0f) << "half the runway or more ahead";
        }
    }
}

// Yarmouth's lines (tests/fixtures/apt/CYQI.dat) keep the names the scenery editor gave them,
// "Linear Feature 47" and the like, so the route's points there are named by numbers alone.
// The taxi clearance names no taxiway by such a number ("taxi via 47, 45"): with no other name
// on the way it is said without a via. Taxiways named on the route rows are said as written,
// numbers too.
TEST_F(DepartureTaxiTest, TheClearanceOnPaintedLinesNamesNoLineByItsNumber) {
    ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::fixturePath("CYQI.dat"), "CYQI"), 1);
    ASSERT_TRUE(pilotObj.departureAirport.taxiEdges.empty()) << "a network of painted lines";
    for (const char* parking : {"Terminal", "GA Ramp"})
        for (const char* runway : {"24", "06", "15", "33"}) {
            SCOPED_TRACE(std::string(parking) + " to " + runway);
            departFrom(parking, runway);
            departureWithCrossings();
            ASSERT_GE(pilotObj.taxiPoints.size(), 2u);
            int numbered = 0;
            for (const auto& p : pilotObj.taxiPoints)
                if (!p.name.empty() && p.name.find_first_not_of("0123456789") == std::string::npos) ++numbered;
            EXPECT_GT(numbered, 0) << "the route runs on lines named by numbers";
            EXPECT_EQ(BuildTaxiViaText(&pilotObj), "");
        }
    // The same names on a network of route rows are taxiways' names.
    pilotObj.departureAirport.taxiEdges.push_back(Parser::taxiRouteEdge{});
    EXPECT_NE(BuildTaxiViaText(&pilotObj), "");
}

// Networks the plugin builds from the painted lines, with no bar of the departure runway the
// search can end at: the route goes to the node nearest the runway's end that the stand
// reaches. At Bergen (tests/fixtures/apt/ENBR.dat) that node, from Ramp 42 to 35, lies on a
// taxiway line 245 m east of the runway: the route ended there, beside the runway, and the
// lights stopped short of it with no entry to clear. It goes on to where the apron's lines
// meet 35, some 330 m from its threshold, with half the runway or more ahead, and that entry
// is the take-off runway's. At Halifax (tests/fixtures/apt/CYHZ.dat), from Gate 12 to 05,
// the node is the holding point of the line onto 05's threshold, 114 m off its centre line:
// the route still ends there, beside the runway's end.
TEST_F(DepartureTaxiTest, PaintedLinesEndOnTheRunwayNotOnALineBesideIt) {
    struct Case {
        const char *ident, *parking, *runway;
        bool onRunway;  // else at a holding point beside its end
    };
    const Case cases[] = {
        {"ENBR", "Ramp 42", "35", true},
        {"CYHZ", "Gate 12", "05", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ident) + " " + c.parking + " to " + c.runway);
        pilotObj.departureAirport = Parser();
        ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::fixturePath(std::string(c.ident) + ".dat"), c.ident), 1);
        ASSERT_TRUE(pilotObj.departureAirport.taxiEdges.empty()) << "a network of painted lines";
        departFrom(c.parking, c.runway);
        const Parser::runway& r = end(c.runway);
        pilotObj.RunwayDeparture.thresholdMeters = r.displacedThreshold;
        pilotObj.runwayCrossings.clear();
        departureWithCrossings();
        const auto& pts = pilotObj.taxiPoints;
        ASSERT_GE(pts.size(), 2u);
        EXPECT_LT(TaxiDistanceNm(pts.front().lat, pts.front().lon, pilotObj.lat, pilotObj.lon), 0.08);
        const VK::TaxiPath::detail::TaxiRunwayRef rw =
            VK::TaxiPath::detail::FindAssignedRunway(pilotObj.departureAirport, c.runway);
        float along = 0.0f, cross = 0.0f;
        VK::TaxiPath::detail::RunwayFrame(rw, pts.back().lat, pts.back().lon, &along, &cross);
        EXPECT_LT(along, rw.lengthM / 2.0f) << "half the runway or more ahead";
        if (!c.onRunway) {
            EXPECT_GT(std::fabs(cross), r.width / 2.0f) << "off the runway's pavement";
            EXPECT_LT(std::fabs(cross), 120.0f) << "at its holding point";
            EXPECT_LT(along, 100.0f) << "by the runway's end";
            continue;
        }
        EXPECT_LE(std::fabs(cross), r.width / 2.0f) << "on the runway's pavement";
        ASSERT_FALSE(pilotObj.runwayCrossings.empty());
        EXPECT_TRUE(pilotObj.runwayCrossings.back().isTakeoffRunwayEntry);
    }
}

// Stands whose way onto the painted lines lies across a runway (the apron's lines stop at the
// runway's edge, and the nodes the route may begin at lie on its far side): at Caernarfon
// (tests/fixtures/apt/EGCK.dat) from GA Ramp 1 across 02/20 to 08, at Bremerhaven
// (tests/fixtures/apt/EDWB.dat) from the Repair Facility across 07/25 to 16, and across 25
// itself to its holding point on the far side, and at Buenos Aires-Aeroparque
// (tests/fixtures/apt/SABE.dat) from Industrial 42, north-east of 13/31, across it 1.3 km down 13
// to the taxiway on its far side (the leg onto the runway's own node runs slantwise over it),
// and at Boscombe Down (tests/fixtures/apt/EGDM.dat) from the shelter HAS 14 onto the line
// "rwy 05" where it begins on the 23R threshold of the narrow runway 05L/23R (its node a few
// centimetres out past the runway's end), to run along the runway end to end.
// The leg from the aircraft onto the route's first point met the runway with no crossing of
// it: no hold-short, no clearance, the lights straight over it. The runway is the route's
// first crossing (of the departure runway well down it, an entry cleared with a ready
// report), its stop off the runway on the aircraft's side, and an aircraft that follows the
// lights is on the runway only once cleared across it.
TEST_F(DepartureTaxiTest, AWayOntoThePaintedLinesAcrossARunwayIsHeldShortAndCleared) {
    struct Case {
        const char *ident, *parking, *runway, *crossed;
    };
    const Case cases[] = {
        {"EGCK", "GA Ramp 1", "08", "02"},
        {"EDWB", "Repair Facility", "16", "07"},
        {"EDWB", "Repair Facility", "25", "07"},
        // The departure runway itself: the stands east of 13/31 lie nearest its own node, and
        // the route goes on from there across it to the taxiway on its far side.
        {"SABE", "Industrial 42", "13", "13"},
        {"EGDM", "HAS 14", "05", "05L"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ident) + " " + c.parking + " to " + c.runway + " across " + c.crossed);
        pilotObj.departureAirport = Parser();
        ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::fixturePath(std::string(c.ident) + ".dat"), c.ident), 1);
        ASSERT_TRUE(pilotObj.departureAirport.taxiEdges.empty()) << "a network of painted lines";
        departFrom(c.parking, c.runway);
        pushBack(30.0);
        pilotObj.runwayCrossings.clear();
        departureWithCrossings();
        ASSERT_GE(pilotObj.taxiPoints.size(), 2u);
        const Parser::runway& a = end(c.crossed);
        const Parser::runway& b = end(VK::TaxiPath::detail::ReciprocalRunwayDesignator(c.crossed));
        const auto isCrossed = [&](const pilot::runwayCrossing& x) { return x.name == a.name || x.name == b.name; };
        const auto side = [&](double lat, double lon) {
            const double cosLat = std::cos(a.lat * M_PI / 180.0);
            const double ux = (b.lon - a.lon) * cosLat, uy = b.lat - a.lat;
            return ((lon - a.lon) * cosLat * uy - (lat - a.lat) * ux) > 0.0;
        };
        const auto& crossings = pilotObj.runwayCrossings;
        ASSERT_FALSE(crossings.empty()) << "the runway met on the way onto the route is crossed";
        const pilot::runwayCrossing& first = crossings.front();
        EXPECT_TRUE(isCrossed(first)) << first.name;
        // An entry well down the departure runway is cleared too, with a ready report.
        EXPECT_TRUE(!first.isTakeoffRunwayEntry || TaxiPathfinding_TakeoffRunwayEntryNeedsClearance(&pilotObj, first));
        EXPECT_FALSE(onRunwayPavement(a, b, first.holdShortLat, first.holdShortLon))
            << "held short off the runway, not at " << first.holdShortLat << " " << first.holdShortLon;
        EXPECT_EQ(side(first.holdShortLat, first.holdShortLon), side(pilotObj.lat, pilotObj.lon))
            << "on the aircraft's side";
        bool onRunway = false, unclearedOn = false;
        taxiAlongTheLights([&]() {
            if (!onRunwayPavement(a, b, pilotObj.lat, pilotObj.lon)) return;
            onRunway = true;
            bool cleared = false;
            for (const auto& x : crossings) cleared = cleared || (isCrossed(x) && x.crossingCleared);
            unclearedOn = unclearedOn || !cleared;
        });
        EXPECT_TRUE(onRunway) << "the lights lead over the runway";
        EXPECT_FALSE(unclearedOn) << "on the runway before it was cleared";
    }
}

// A stand on a part of the network that does not lead to the departure runway: the local
// search starts at the node nearest the aircraft that does, when it lies at most 300 m away.
// At SCJO that node is 1.45 km from the gate (the rows along 15/33 leave 330 m of the runway
// out between its two halves), at Boeing Field 456 m from the north-east tie-downs. From
// those there is no route: the straight first leg would cross aprons and grass.
TEST_F(DepartureTaxiTest, NoRouteFromAStandFarFromTheNetworkThatLeadsToTheRunway) {
    const realtaxi::Excerpt& cut = realtaxi::excerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "shared data missing";
    struct Case {
        const char* airport;
        const char* parking;
        const char* runway;
    };
    const Case cases[] = {
        {"SCJO", "Gate Start 1", "33"},
        {"KBFI", "GA tiedown NE", "13R"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.airport) + " " + k.parking + " to " + k.runway);
        pilotObj.departureAirport = Parser();
        ASSERT_TRUE(realtaxi::read(cut, k.airport, &pilotObj.departureAirport));
        departFrom(k.parking, k.runway);
        pilotObj.taxiPoints.clear();
        TracciaTaxiPath(&pilotObj);
        EXPECT_LT(pilotObj.taxiPoints.size(), 2u);
    }
}

// The same on a small field: an apron of its own, joined to nothing, east of the end of
// taxiway A (the node nearest it that leads to runway 27), its centre 250 m or 350 m away.
TEST_F(DepartureTaxiTest, LocalSearchStartsAtMost300MetresFromTheAircraft) {
    for (const double gap : {250.0, 350.0}) {
        SCOPED_TRACE(gap);
        taximodel::Field field;
        field.Model::apron(2000.0 + gap, 150.0, "Remote", -1);
        pilotObj.departureAirport = field.m;
        realtaxi::departOn(end("27"), &pilotObj);
        pilotObj.lat = taximodel::latOf(150.0);
        pilotObj.lon = taximodel::lonOf(2000.0 + gap);
        pilotObj.heading = 270.0f;
        pilotObj.taxiPoints.clear();
        TracciaTaxiPath(&pilotObj);
        const auto& pts = pilotObj.taxiPoints;
        if (gap > 300.0) {
            EXPECT_TRUE(pts.empty());
            continue;
        }
        ASSERT_EQ(pts.size(), 2u);
        EXPECT_EQ(pts[0].index, field.A[4]);
        EXPECT_EQ(pts[1].index, field.C[4]) << "the node at the bar of B5";
    }
}

// An aircraft position that is no number gives no route and a line in the log; the taxi
// points stay as the caller left them.
TEST_F(DepartureTaxiTest, NoRouteFromAPositionThatIsNoNumber) {
    loadSample("KSEA");
    departFrom("A1", "16L");
    const double a1Lat = pilotObj.lat, a1Lon = pilotObj.lon;
    const double nan = std::nan(""), inf = HUGE_VAL;
    struct Case {
        double lat, lon;
    };
    for (const Case k : {Case{nan, nan}, Case{a1Lat, nan}, Case{nan, a1Lon}, Case{inf, a1Lon}, Case{a1Lat, -inf}}) {
        SCOPED_TRACE(std::to_string(k.lat) + " " + std::to_string(k.lon));
        mark();
        pilotObj.lat = k.lat;
        pilotObj.lon = k.lon;
        pilotObj.taxiPoints.clear();
        pilotObj.AddTaxiPoint(7, 7, 0.0f, "left by the caller", 0, 1.0, 2.0);
        TracciaTaxiPath(&pilotObj);
        ASSERT_EQ(pilotObj.taxiPoints.size(), 1u);
        EXPECT_EQ(pilotObj.taxiPoints[0].name, "left by the caller");
        EXPECT_TRUE(logged("no departure taxi route from an aircraft position that is no number"));
    }
}

// Departures at the large fallback networks from taxi nodes as stands, whose routes crossed
// a runway twice where routes that cross every runway at most once exist. From O'Hare's
// node 50 to 10, avoiding 09R and 14R led the search across 10 and back; from its node 1650
// to 27R the shared builder's route crossed 04L and back; from Barcelona's node 650 to 20,
// avoiding 07L led across 02/20 and back, where the shortest route crosses each runway at
// most once.
TEST_F(DepartureTaxiTest, NoRouteCrossesARunwayTwiceWhereAnotherRouteDoesNot) {
    const realtaxi::Excerpt& cut = realtaxi::excerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "shared data missing";
    struct Case {
        const char* airport;
        std::size_t node;
        const char* runway;
    };
    const Case cases[] = {{"KORD", 50, "10"}, {"KORD", 1650, "27R"}, {"LEBL", 650, "20"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.airport) + " node " + std::to_string(k.node) + " to " + k.runway);
        pilotObj.departureAirport = Parser();
        ASSERT_TRUE(realtaxi::read(cut, k.airport, &pilotObj.departureAirport));
        departFrom("", k.runway);
        pilotObj.lat = pilotObj.departureAirport.puntiTaxi[k.node].lat;
        pilotObj.lon = pilotObj.departureAirport.puntiTaxi[k.node].lon;
        pilotObj.heading = 0.0f;
        pilotObj.taxiPoints.clear();
        TracciaTaxiPath(&pilotObj);
        const auto& pts = pilotObj.taxiPoints;
        ASSERT_GE(pts.size(), 2u);
        EXPECT_EQ(Taxi_RunwaysCrossedTwice(pilotObj.departureAirport, pts), std::set<std::string>{});
        const Parser::runway& r = end(k.runway);
        EXPECT_LT(TaxiDistanceNm(pts.back().lat, pts.back().lon, r.lat, r.lon), 0.1);
    }
}

// Marathon (tests/fixtures/apt/KMTH.dat): runway 25's end has hold lines on both sides, the
// stands south of it. From them the route holds short south of the runway, never across the
// runway it is about to take off from: not by the shared builder, whose route to the north
// bar ends at a node on the south side and adds its hold-short point over the runway, nor,
// where that is its only route, by the local search, which takes the south bar instead.
TEST_F(DepartureTaxiTest, ADepartureHoldsShortOnTheNearSideOfItsRunway) {
    ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::fixturePath("KMTH.dat"), "KMTH"), 1);
    for (const char* stand : {"Hold Short Rwy25", "IN GA HNGR"}) {
        SCOPED_TRACE(stand);
        departFrom(stand, "25");
        pushBack(30.0);
        departureWithCrossings();
        ASSERT_GE(pilotObj.taxiPoints.size(), 2u);
        EXPECT_EQ(crossingNames(), std::vector<std::string>{});
        const Parser::runway& r = end("25");
        const auto side = [&](double lat, double lon) {
            const double h = r.heading * M_PI / 180.0;
            return (lat - r.lat) * std::sin(h) - (lon - r.lon) * std::cos(r.lat * M_PI / 180.0) * std::cos(h);
        };
        for (const auto& p : pilotObj.taxiPoints)
            EXPECT_GT(side(p.lat, p.lon) * side(pilotObj.lat, pilotObj.lon), 0.0)
                << p.name << " " << p.lat << " " << p.lon;
        EXPECT_LT(nearestBarNm(pilotObj.taxiPoints.back().lat, pilotObj.taxiPoints.back().lon), 0.01);
    }
}

// Friday Harbor (tests/fixtures/apt/KFHR.dat): the transient stands lie east of runway
// 16/34, the taxiway to 34 west of it, and the one-way taxiway from the east ramp runs round
// the runway's north end. An aircraft pushed back from 'Transient 1' towards the runway
// stands nearest the runway's own node at the 16 threshold, whose taxiway leads straight off
// to the west: a route begun there takes the aircraft onto the runway and across it before
// the route's first point, where no crossing is ever held or cleared. The route starts where
// the aircraft reaches the network without meeting a runway, and its every metre, driven
// from the aircraft, keeps off it.
TEST_F(DepartureTaxiTest, ADepartureNeverBeginsOnARunwayTheAircraftIsNotOn) {
    ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::fixturePath("KFHR.dat"), "KFHR"), 1);
    const auto onRunway = [&](double lat, double lon) { return onRunwayPavement(end("16"), end("34"), lat, lon); };
    for (const char* runway : {"34", "16"}) {
        SCOPED_TRACE(runway);
        departFrom("Transient 1", runway);
        pushBack(45.0);
        ASSERT_FALSE(onRunway(pilotObj.lat, pilotObj.lon));
        departureWithCrossings();
        ASSERT_GE(pilotObj.taxiPoints.size(), 2u);
        EXPECT_EQ(crossingNames(), std::vector<std::string>{});
        // Every metre of the way, from the aircraft over each point of the route.
        for (std::size_t i : PointsReachedOver(pilotObj, onRunway))
            ADD_FAILURE() << "the way to route point " << i << " (node " << pilotObj.taxiPoints[i].index
                          << ") runs onto 16/34";
        const Parser::runway& dep = end(runway);
        EXPECT_LT(TaxiDistanceNm(pilotObj.taxiPoints.back().lat, pilotObj.taxiPoints.back().lon, dep.lat, dep.lon),
                  0.1);
    }
}

// A departure's lights begin where the aircraft, pushed back 30 m from its stand, reaches
// the route, never out past it at a node the route then turns back from:
// - Newport (tests/fixtures/apt/KUUU.dat), 'Ramp Start': the nearest node of taxiway B,
//   69 m off, lies across 10 m of grass, and the route north to 16 turned back there by
//   121 degrees; the taxiway passes the aircraft within reach over the apron;
// - Seattle-Tacoma, gate B8: the first node lies out past the taxiway the route then runs
//   back along, a 142-degree turn;
// - Punta Gorda (tests/fixtures/apt/KPGD.dat), 'HngrTA4Stt': the route began at the far end
//   of the taxi line beside the hangar apron, out past the aircraft, and turned back by 148
//   degrees; the point abeam the aircraft lies off the pavement, a point farther along the
//   line does not.
// From the aircraft, the first route point is no sharper than 120 degrees onto the route,
// and the leg to it keeps to the pavement where the scenery gives one.
TEST_F(DepartureTaxiTest, ADepartureJoinsItsRouteWhereTheAircraftReachesIt) {
    struct Case {
        const char* airport;
        const char* fixture;  // none: the sample sim's
        const char* stand;
        const char* runway;
    };
    const Case cases[] = {
        {"KUUU", "KUUU.dat", "Ramp Start", "16"}, {"KUUU", "KUUU.dat", "Ramp Start", "04"},
        {"KSEA", nullptr, "B8", "16C"},           {"KPGD", "KPGD.dat", "HngrTA4Stt", "04"},
        {"KPGD", "KPGD.dat", "HngrTA4Stt", "27"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.airport << " " << k.stand << " to " << k.runway);
        Parser& m = pilotObj.departureAirport;
        m = Parser();
        ASSERT_EQ(read(m, k.fixture ? aptfixture::fixturePath(k.fixture) : aptfixture::samplePath(), k.airport), 1);
        departFrom(k.stand, k.runway);
        pushBack(30.0);
        departureWithCrossings();
        const auto& pts = pilotObj.taxiPoints;
        ASSERT_GE(pts.size(), 3u);
        const auto bearing = [](double aLat, double aLon, double bLat, double bLon) {
            return std::atan2((bLon - aLon) * std::cos(aLat * M_PI / 180.0), bLat - aLat) * 180.0 / M_PI;
        };
        const double in = bearing(pilotObj.lat, pilotObj.lon, pts[0].lat, pts[0].lon);
        const double out = bearing(pts[0].lat, pts[0].lon, pts[1].lat, pts[1].lon);
        EXPECT_LE(std::fabs(std::fmod(out - in + 540.0, 360.0) - 180.0), 120.0)
            << "first point " << pts[0].name << " (node " << pts[0].index << ")";
        if (!m.pavedAreas.empty() && VK::TaxiPath::TaxiPavementCovers(m, pilotObj.lat, pilotObj.lon)) {
            EXPECT_LE(VK::TaxiPath::TaxiPavementGapM(m, pilotObj.lat, pilotObj.lon, pts[0].lat, pts[0].lon, 0.0),
                      VK::TaxiPath::kOffPavementM);
        }
    }
}

// Punta Gorda (tests/fixtures/apt/KPGD.dat), 'HngrTA4Stt' to 04: the stand faces a taxi line
// 15 m ahead, and another runs parallel some 60 m behind it. Pushed back straight, the nose
// still to the hangar, the aircraft stands between the two; from 30.5 m on the nearest node
// lies on the line behind, and the route began 30 m straight behind the aircraft, which
// would have to turn round to reach it. However far it is pushed back, the route begins
// ahead of the aircraft, no more than 90 degrees off its nose.
TEST_F(DepartureTaxiTest, AfterAStraightPushBackBetweenTwoTaxiLinesTheRouteBeginsAhead) {
    ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::fixturePath("KPGD.dat"), "KPGD"), 1);
    for (const double metres : {30.0, 30.8, 32.0}) {
        SCOPED_TRACE(testing::Message() << "pushed back " << metres << " m");
        departFrom("HngrTA4Stt", "04");
        pushBack(metres);
        departureWithCrossings();
        const auto& pts = pilotObj.taxiPoints;
        ASSERT_GE(pts.size(), 3u);
        const double cosLat = std::cos(pilotObj.lat * M_PI / 180.0);
        const double toFirst =
            std::atan2((pts[0].lon - pilotObj.lon) * cosLat, pts[0].lat - pilotObj.lat) * 180.0 / M_PI;
        EXPECT_LE(std::fabs(std::fmod(toFirst - pilotObj.heading + 540.0, 360.0) - 180.0), 90.0)
            << "first point " << pts[0].lat << " " << pts[0].lon;
    }
}

// The flight object keeps the magnetic heading (the true heading plus the local variation);
// the network's bearings are true. The departure route from a stand, pushed back 30 m, which
// weighs where the nose points, is the same wherever the variation puts the magnetic heading:
// - Providence, variation about 15 degrees west;
// - Fresno, a variation of 15 degrees: from "Terminal Gate 3" to 29L, read with the magnetic
//   heading as true, the route joined the centre line at another node;
// - Marathon, 15 degrees the other way: from "IN GA HNGR" to 25, so read, the route began
//   at taxiway B by the holding point, the 120 m from the hangar to it left out.
TEST_F(DepartureTaxiTest, TheRouteWeighsTheNoseByItsTrueHeading) {
    struct Case {
        const char* airport;
        float variation;
    };
    const Case cases[] = {{"KPVD", -14.6f}, {"KFAT", -15.0f}, {"KMTH", 15.0f}};
    for (const Case& k : cases) {
        Parser& m = pilotObj.departureAirport;
        m = Parser();
        ASSERT_EQ(read(m, aptfixture::fixturePath(std::string(k.airport) + ".dat"), k.airport), 1);
        std::vector<std::string> stands, runways;
        for (const auto& p : m.parkings) stands.push_back(p.name);
        for (const auto& r : m.runways) runways.push_back(r.name);
        int routes = 0;
        for (const std::string& stand : stands)
            for (const std::string& runway : runways)
                for (const double turn : {0.0, 90.0, 180.0, 270.0}) {
                    SCOPED_TRACE(std::string(k.airport) + " " + stand + " to " + runway + ", turned " +
                                 std::to_string(turn));
                    expectRouteIgnoresVariation(
                        k.variation,
                        [&] {
                            departFrom(stand, runway);
                            pushBack(30.0);
                            return std::fmod(pilotObj.heading + turn, 360.0);
                        },
                        [&] { departureWithCrossings(); }, &routes);
                }
        EXPECT_GT(routes, 20) << k.airport;
    }
}

// DeKalb-Peachtree (tests/fixtures/apt/KPDK.dat), a network of painted lines alone, which
// marks no node as a runway's: runways 02R/20L and 02L/20R lie some 120 m apart, and the
// taxiways off one run on across the other. The runway-exit route, led on until it lies 90 m
// off the landing runway, ended on the other runway's pavement (20L's exits on 02L/20R, 21 m
// from its centre line), where ground's route to the stand then began with no crossing of
// it. From every roll-out, every 150 m along each end, the exit route keeps off the other
// runway: none of its legs enters or crosses it.
TEST_F(DepartureTaxiTest, ARunwayExitNeverLeadsOntoAParallelRunway) {
    pilotObj.departureAirport = Parser();
    Parser& m = pilotObj.arrivalAirport;
    ASSERT_EQ(read(m, aptfixture::fixturePath("KPDK.dat"), "KPDK"), 1);
    const auto endOf = [&](const char* name) -> const Parser::runway* {
        for (const auto& r : m.runways)
            if (std::strcmp(r.name, name) == 0) return &r;
        return nullptr;
    };
    struct Case {
        const char *landing, *far, *other, *otherFar;
    };
    const Case cases[] = {{"20L", "02R", "02L", "20R"},
                          {"02R", "20L", "02L", "20R"},
                          {"20R", "02L", "02R", "20L"},
                          {"02L", "20R", "02R", "20L"}};
    int exits = 0;
    for (const Case& k : cases) {
        const Parser::runway* landed = endOf(k.landing);
        const Parser::runway* far = endOf(k.far);
        const Parser::runway* other = endOf(k.other);
        const Parser::runway* otherFar = endOf(k.otherFar);
        ASSERT_TRUE(landed && far && other && otherFar);
        const double lengthM = TaxiDistanceNm(landed->lat, landed->lon, far->lat, far->lon) * 1852.0;
        for (double along = 150.0; along < lengthM - 60.0; along += 150.0) {
            SCOPED_TRACE(testing::Message() << "landing " << k.landing << ", " << along << " m along");
            pilotObj.taxiPoints.clear();
            std::snprintf(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "%s", k.landing);
            pilotObj.RunwayArrival.lat = landed->lat;
            pilotObj.RunwayArrival.lon = landed->lon;
            pilotObj.RunwayArrival.heading = landed->heading;
            realtaxi::onCentreLine(*landed, along, &pilotObj.lat, &pilotObj.lon);
            pilotObj.heading = landed->heading;
            if (!TracciaTaxiPathToRunwayExit(&pilotObj) || pilotObj.taxiPoints.size() < 2) continue;
            ++exits;
            const auto onOther = [&](double lat, double lon) { return onRunwayPavement(*other, *otherFar, lat, lon); };
            for (std::size_t i : PointsReachedOver(pilotObj, onOther))
                ADD_FAILURE() << "the way to exit point " << i << " (node " << pilotObj.taxiPoints[i].index
                              << ") runs onto " << k.other << "/" << k.otherFar;
        }
    }
    EXPECT_GT(exits, 0);
}

// The same for ground's route to every stand from where the runway-exit route leaves an
// aircraft that rolled out 150 m along the runway, its nose along the exit's last leg: the
// start the nose points to decides where the route joins the network.
// - Seattle-Tacoma, variation about 16 degrees: off 16L, read with the magnetic heading as
//   true, the route to A1 began on taxiway F instead of on the exit's own line;
// - Balmaceda, 15 degrees: off 09, the route to "Gate 1" began on taxiway N instead.
TEST_F(DepartureTaxiTest, TheArrivalRouteWeighsTheNoseByItsTrueHeading) {
    struct Case {
        const char* airport;
        const char* fixture;  // none: the sample sim's
        const char* runway;
        float variation;
    };
    const Case cases[] = {{"KSEA", nullptr, "16L", -15.0f}, {"SCBA", "SCBA.dat", "09", -15.0f}};
    for (const Case& k : cases) {
        pilotObj.departureAirport = Parser();
        Parser& m = pilotObj.arrivalAirport;
        m = Parser();
        ASSERT_EQ(read(m, k.fixture ? aptfixture::fixturePath(k.fixture) : aptfixture::samplePath(), k.airport), 1);
        const Parser::runway* landed = nullptr;
        for (const auto& r : m.runways)
            if (std::strcmp(r.name, k.runway) == 0) landed = &r;
        ASSERT_NE(landed, nullptr);
        std::snprintf(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "%s", k.runway);
        pilotObj.RunwayArrival.lat = landed->lat;
        pilotObj.RunwayArrival.lon = landed->lon;
        pilotObj.RunwayArrival.heading = landed->heading;
        realtaxi::onCentreLine(*landed, 150.0, &pilotObj.lat, &pilotObj.lon);
        pilotObj.heading = landed->heading;
        ASSERT_TRUE(TracciaTaxiPathToRunwayExit(&pilotObj));
        const auto& exitLeg = pilotObj.taxiPoints;
        ASSERT_GE(exitLeg.size(), 2u);
        const double exitLat = exitLeg.back().lat, exitLon = exitLeg.back().lon;
        const double before = exitLeg[exitLeg.size() - 2].lat, beforeLon = exitLeg[exitLeg.size() - 2].lon;
        const double trueHeading =
            std::atan2((exitLon - beforeLon) * std::cos(before * M_PI / 180.0), exitLat - before) * 180.0 / M_PI;
        pilotObj.HandoffTorreComunicato = true;  // off the runway, with ground
        pilotObj.targetRunwayVacated = 1;
        int routes = 0;
        for (const auto& stand : m.parkings) {
            SCOPED_TRACE(std::string(k.airport) + " from " + k.runway + " to " + stand.name);
            pilotObj.RunwayParking.lat = static_cast<float>(stand.lat);
            pilotObj.RunwayParking.lon = static_cast<float>(stand.lon);
            pilotObj.RunwayParking.heading = stand.heading;
            std::snprintf(pilotObj.RunwayParking.name, sizeof pilotObj.RunwayParking.name, "%.4s", stand.name.c_str());
            expectRouteIgnoresVariation(
                k.variation,
                [&] {
                    pilotObj.lat = exitLat;
                    pilotObj.lon = exitLon;
                    return trueHeading;
                },
                [&] { TracciaTaxiPathToParking(&pilotObj); }, &routes);
        }
        EXPECT_GT(routes, 2) << k.airport;
    }
}

// Routes that meet a runway again after leaving it. Driven along the lights,
// ground clearing the current crossing at its bar and answering its vacated report, the
// aircraft comes onto the runway each time on a clearance of its own, never on the one it was
// given before it last left the runway:
// - Balmaceda (tests/fixtures/apt/SCBA.dat): runway 09/27's own links in the network do not
//   join in its middle. From the aero club's stands south of it the route to 27 comes onto
//   the runway, runs along it, leaves it to the north by a painted line, and comes back onto
//   it from taxiway N farther east to run on to the take-off point;
// - Providence (tests/fixtures/apt/KPVD.dat): taxiways V and N meet on runway 16/34's
//   pavement, 10 m from its centre line, 1.5 km from the 34 threshold. From the second
//   'North Ramp Parking', pushed back onto the ramp's south part and turned to face south,
//   the route to 34 turns there from V onto N, back off the runway to the side it came from,
//   crosses 05/23, and crosses 16/34 from B to C1 to the holding point on its far side. (With
//   the nose still to the north the route leads ahead along A and B instead, meeting 16/34
//   once.);
// - Waukesha (tests/fixtures/apt/KUES.dat): a network of painted lines alone. From 'North
//   Ramp Parking', east of runway 18/36, the route to 10 crosses 18/36 near its 18 end, runs
//   40 m clear of it on the west side, crosses back 90 m farther down (so near the first
//   meeting that it was taken for that one), and crosses once more on its way to 10;
// - Barcelona (the world's data, a network of painted lines alone): from '11 T2/R1' the route
//   to 02 crosses the runway slantwise 390 m from its threshold, runs south beside it, and
//   crosses back over its threshold to the holding point on the side it came from. The first
//   meeting was taken for an entry cleared with a ready report ("report ready at the holding
//   point"), and the aircraft beside the runway, 100 m off its centre line and within reach of
//   the threshold, was taken to be at its holding point, with the runway still to cross.
// Nowhere is the aircraft taken to be at its holding point short of the route's end.
TEST_F(DepartureTaxiTest, ADepartureThatLeavesARunwayIsClearedOntoItAgain) {
    struct Case {
        const char* airport;
        bool world;  // the world's data, else tests/fixtures/apt/<airport>.dat
        const char* stand;
        const char* runway;
        double pushBackM;     // how far the aircraft is pushed back from the stand
        double turnedTo;      // its heading then; below zero: the nose still along the stand's
        const char* ends[2];  // the ends of the runway met again; its crossings bear the first's name
        int entries;          // the times the route comes onto that runway
    };
    const Case cases[] = {
        {"SCBA", false, "Aeroclub 1", "27", 30.0, -1.0, {"27", "09"}, 2},
        {"SCBA", false, "Aeroclub 2", "27", 30.0, -1.0, {"27", "09"}, 2},
        {"KPVD", false, "North Ramp Parking", "34", 67.0, 176.0, {"34", "16"}, 2},
        {"KUES", false, "North Ramp Parking", "10", 30.0, -1.0, {"18", "36"}, 3},
        {"LEBL", true, "11 T2/R1", "02", 30.0, -1.0, {"02", "20"}, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.airport) + " " + k.stand);
        pilotObj.departureAirport = Parser();
        if (k.world) {
            const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
            if (cut.path.empty()) continue;  // no world data
            ASSERT_TRUE(realtaxi::read(cut, k.airport, &pilotObj.departureAirport));
        } else {
            ASSERT_EQ(
                read(pilotObj.departureAirport, aptfixture::fixturePath(std::string(k.airport) + ".dat"), k.airport),
                1);
        }
        const auto onRunway = [&](double lat, double lon) {
            return onRunwayPavement(end(k.ends[0]), end(k.ends[1]), lat, lon);
        };
        departFrom(k.stand, k.runway);
        pushBack(k.pushBackM);
        if (k.turnedTo >= 0.0) pilotObj.heading = static_cast<float>(k.turnedTo);
        departureWithCrossings();
        auto& crossings = pilotObj.runwayCrossings;
        ASSERT_GE(crossings.size(), 2u);
        ASSERT_EQ(pilotObj.currentCrossingIndex, 0);
        std::set<int> used;  // the crossings whose clearance took the aircraft onto the runway
        int entries = 0;
        bool on = onRunway(pilotObj.lat, pilotObj.lon);
        // On the tower's frequency already: reaching a ready point hands nothing over.
        pilotObj.departureAirport.towerFrequency = 118300.0;
        pilotObj.actualFrequency = 118300.0;
        pilotObj.isOnHoldingPoint = 0;
        std::string ready;  // where the aircraft was taken to be at its holding point
        taxiAlongTheLights([&] {
            if (ready.empty() && TaxiPathfinding_CheckTakeoffRunwayEntryReadyPoint(&pilotObj))
                ready = std::to_string(pilotObj.lat) + " " + std::to_string(pilotObj.lon);
            const bool now = onRunway(pilotObj.lat, pilotObj.lon);
            if (now && !on) {
                ++entries;
                EXPECT_TRUE(ready.empty()) << "onto the runway again at " << pilotObj.lat << " " << pilotObj.lon
                                           << " after reaching the holding point at " << ready;
                const int c = pilotObj.currentCrossingIndex;
                const bool cleared =
                    c >= 0 && crossings[c].name == k.ends[0] && crossings[c].crossingCleared && !used.count(c);
                EXPECT_TRUE(cleared) << "entry " << entries << " onto " << k.ends[0] << "/" << k.ends[1] << " at "
                                     << pilotObj.lat << " " << pilotObj.lon << " on crossing " << c;
                used.insert(c);
            }
            on = now;
        });
        EXPECT_EQ(entries, k.entries);
    }
}

// Willow Run (the world's data, a network of painted lines alone): an aircraft that left 05L
// to the south-east, 1,100 m down it, is led on the way in to 'AvFlight East FBO' back over
// 05L/23R where 14/32 meets it, 70 m off it to its north-west side, and back onto it, to its
// centre line 160 m nearer its threshold (the route runs 60 m along it there and leaves it to
// the north-west again). That meeting, so near the first, was taken for the first: ground
// cleared the aircraft across once, and once it reported the runway vacated the lights led it
// back onto the runway it landed on with no hold short and no clearance. That second meeting
// is a crossing of its own, held short off the runway's pavement.
TEST_F(DepartureTaxiTest, AnArrivalThatLeavesTheRunwayLandedOnIsClearedOntoItAgain) {
    if (realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR).path.empty()) GTEST_SKIP() << "no world data";
    Parser::runway landed, landedFar;
    wayInFrom05LAtWillowRun(&landed, &landedFar);
    if (HasFatalFailure()) return;
    ASSERT_GE(taxiGuide.size(), 2u);
    // Where the route comes onto the runway's pavement.
    std::vector<std::pair<double, double>> meetings;
    const auto& pts = pilotObj.taxiPoints;
    for (std::size_t i = 1; i < pts.size(); ++i)
        if (!onRunwayPavement(landed, landedFar, pts[i - 1].lat, pts[i - 1].lon) &&
            onRunwayPavement(landed, landedFar, pts[i].lat, pts[i].lon))
            meetings.emplace_back(pts[i].lat, pts[i].lon);
    ASSERT_GE(meetings.size(), 2u) << "the way in crosses 05L/23R and comes back onto it";
    const auto& second = meetings[1];
    bool ownCrossing = false;
    for (const auto& c : pilotObj.runwayCrossings) {
        if (c.name != "05L" && c.name != "23R") continue;
        if (TaxiDistanceNm(c.isectLat, c.isectLon, second.first, second.second) * 1852.0 > 40.0) continue;
        ownCrossing = true;
        EXPECT_FALSE(onRunwayPavement(landed, landedFar, c.holdShortLat, c.holdShortLon))
            << "held short on the runway at " << c.holdShortLat << " " << c.holdShortLon;
    }
    EXPECT_TRUE(ownCrossing) << "no crossing of 05L/23R where the way in meets it again, at " << second.first << " "
                             << second.second;
}

// Willow Run (the world's data, a network of painted lines alone): the way in from 05L's
// south-east side to 'AvFlight East FBO' crosses 14/32 and 05L/23R where they meet (their
// pavements overlap there), both held short of at one painted line. Followed as a pilot
// follows the lights, stopping where they end and asking there for what the radio box
// offers, with ground clearing each request and answering each vacated report: ground cleared
// 14 alone, and the lights then ended at 05L's bar a few metres on, where the pilot had
// nothing to ask for (05L's crossing was not current while 14, not yet crossed, was not
// reported vacated). Now both are asked for and cleared there, reported vacated together
// once the aircraft is clear of both, and the way goes on to the stand: never onto a runway
// uncleared, never without something to ask for where the lights end.
TEST_F(DepartureTaxiTest, AnArrivalHeldShortOfTwoRunwaysAtOneBarIsClearedAcrossBoth) {
    if (realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR).path.empty()) GTEST_SKIP() << "no world data";
    Parser::runway landed, landedFar;
    wayInFrom05LAtWillowRun(&landed, &landedFar);
    if (HasFatalFailure()) return;
    auto& crossings = pilotObj.runwayCrossings;
    ASSERT_GE(crossings.size(), 3u);
    ASSERT_EQ(crossings[0].name, "14");
    ASSERT_EQ(crossings[1].name, "05L");
    ASSERT_EQ(crossings[0].holdShortLat, crossings[1].holdShortLat);
    ASSERT_EQ(crossings[0].holdShortLon, crossings[1].holdShortLon);

    taxiingIn(3.0f);
    pilotObj.clearedToTakeOff = 0;
    std::vector<std::string> cleared;  // the runways of each clearance, as ground named them
    std::string stuck, uncleared;
    double fromLat = pilotObj.lat, fromLon = pilotObj.lon;
    const std::vector<pilot::linePoint> guide(taxiGuide);
    for (int g = 0; g < static_cast<int>(guide.size()) && stuck.empty(); ++g) {
        // The lights end short of this point: the pilot stops and asks for what is offered.
        for (int end = TaxiArrows_RowEndGuideIndex(&pilotObj); end >= 0 && end < g;
             end = TaxiArrows_RowEndGuideIndex(&pilotObj)) {
            pilotObj.isRadioBusy = 0;
            CheckIsOnHoldShortRunway(&pilotObj);
            const int ci = pilotObj.currentCrossingIndex;
            if (ci < 0 ||
                !DialogControl_CrossingRequestable(pilotObj, crossings[static_cast<std::size_t>(ci)], "test", "test")) {
                stuck = std::to_string(pilotObj.lat) + " " + std::to_string(pilotObj.lon);
                break;
            }
            cleared.push_back(RunwayCrossing_SharedBarRunways(&pilotObj, ci, " and "));
            Ground_AnnounceCrossRunwayReadBack(&pilotObj);
        }
        if (!stuck.empty()) break;
        const pilot::linePoint& p = guide[static_cast<std::size_t>(g)];
        const int steps = std::max(1, static_cast<int>(TaxiDistanceNm(fromLat, fromLon, p.lat, p.lon) * 1852.0));
        for (int k = 1; k <= steps; ++k) {
            const double t = static_cast<double>(k) / steps;
            pilotObj.lat = fromLat + t * (p.lat - fromLat);
            pilotObj.lon = fromLon + t * (p.lon - fromLon);
            cachedElapsedTime += 0.5f;
            RunwayCrossing_Track(&pilotObj);
            for (const auto& c : crossings)
                if (!c.crossingCleared && uncleared.empty() &&
                    TaxiDistanceNm(pilotObj.lat, pilotObj.lon, c.isectLat, c.isectLon) * 1852.0 < 20.0)
                    uncleared = c.name + " at " + std::to_string(pilotObj.lat) + " " + std::to_string(pilotObj.lon);
            if (DialogControl_FirstVacatedReportDue(pilotObj) >= 0) {
                DialogControl_HandleTag(kTagRunwayVacatedGround);
                Ground_AnnounceRunwayVacatedResponse(&pilotObj);
            }
        }
        fromLat = p.lat;
        fromLon = p.lon;
    }
    EXPECT_EQ(stuck, "") << "nothing to ask for where the lights end";
    EXPECT_EQ(uncleared, "") << "onto a runway without its clearance";
    ASSERT_FALSE(cleared.empty());
    EXPECT_EQ(cleared[0], "14 and 05L");
    EXPECT_EQ(pilotObj.currentCrossingIndex, -1) << "every crossing reported vacated on the way to the stand";
}

// The same way in, the aircraft rolling past the bar without a word and found on 14 where the
// way goes across it: ground's call holds it short of both runways of that bar, 14 and 05L,
// and the readback asked for names both, not 14 alone.
TEST_F(DepartureTaxiTest, AnArrivalRollingPastABarOfTwoRunwaysIsHeldShortOfBoth) {
    if (realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR).path.empty()) GTEST_SKIP() << "no world data";
    Parser::runway landed, landedFar;
    wayInFrom05LAtWillowRun(&landed, &landedFar);
    if (HasFatalFailure()) return;
    const auto& crossings = pilotObj.runwayCrossings;
    ASSERT_GE(crossings.size(), 2u);
    ASSERT_EQ(RunwayCrossing_SharedBarEnd(&pilotObj, 0), 2) << "14 and 05L held short of at one bar";
    taxiingIn(5.0f);
    pilotObj.isRadioBusy = 0;
    pilotObj.lat = crossings[0].isectLat;
    pilotObj.lon = crossings[0].isectLon;
    pipeline.clear();
    CheckIsOnHoldShortRunway(&pilotObj);
    ASSERT_FALSE(pipeline.isEmpty());
    const messaggio m = pipeline.dequeueNext();
    EXPECT_STREQ(m.text,
                 "N738VL, you were not authorized to cross runway *14*. Hold short runway *14* and runway *05L*.");
    EXPECT_STREQ(m.response, "Hold short runway *14* and runway *05L*, N738VL.");
    pipeline.clear();
}

// Fresno (tests/fixtures/apt/KFAT.dat) to 11R from ramps north-east of it: no painted hold
// line of 11R's end lies within reach of a taxi node, so the route is led to the runway's
// node by that end. Taxiway B runs beside 11R on its far side, and the way along it crosses
// 11R at B10. The way kept from crossing 11R came onto it at B10 instead and ran 1 km up it
// to the end, to turn back there by 170 degrees (from 'CHP Ramp') or to leave it again
// beside the end ('Air Freight Ramp'): taxiing along a runway is no way round it. The route
// crosses at B10 and follows B; no leg of it runs along 11R/29L, and it turns back nowhere
// by more than 120 degrees over legs longer than 2 m.
TEST_F(DepartureTaxiTest, AWayRoundARunwayNeverRunsAlongIt) {
    for (const char* stand : {"CHP Ramp", "Air Freight Ramp"}) {
        SCOPED_TRACE(stand);
        ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::fixturePath("KFAT.dat"), "KFAT"), 1);
        departFrom(stand, "11R");
        pushBack(30.0);
        departureWithCrossings();
        std::vector<pilot::linePoint> pts(1, pilot::linePoint());
        pts[0].lat = pilotObj.lat;
        pts[0].lon = pilotObj.lon;
        for (const auto& p : pilotObj.taxiPoints)
            if (TaxiDistanceNm(pts.back().lat, pts.back().lon, p.lat, p.lon) * 1852.0 > 2.0) pts.push_back(p);
        ASSERT_GE(pts.size(), 3u);
        const Parser::runway a = end("11R"), b = end("29L");
        for (std::size_t i = 1; i < pts.size(); ++i)
            EXPECT_FALSE(onRunwayPavement(a, b, pts[i - 1].lat, pts[i - 1].lon) &&
                         onRunwayPavement(a, b, pts[i].lat, pts[i].lon))
                << "leg to point " << i << " of " << pts.size() << " (" << pts[i].name << ")";
        for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
            const auto& p = pts[i - 1];
            const auto& q = pts[i];
            const auto& r = pts[i + 1];
            const double cosLat = std::cos(q.lat * M_PI / 180.0);
            const double in = std::atan2((q.lon - p.lon) * cosLat, q.lat - p.lat) * 180.0 / M_PI;
            const double out = std::atan2((r.lon - q.lon) * cosLat, r.lat - q.lat) * 180.0 / M_PI;
            EXPECT_LE(std::fabs(std::fmod(out - in + 540.0, 360.0) - 180.0), 120.0)
                << "at point " << i << " of " << pts.size() << " (" << q.name << ")";
        }
    }
}

// Maria Dolores (tests/fixtures/apt/SCGE.dat) to 18 and Mocopulli (tests/fixtures/apt/SCPQ.dat)
// to 17: the route comes onto the runway, runs along it to within the ready point's reach of
// the threshold, and steps onto a loop beside it, back to the side it came from, that leads
// onto the threshold. The aircraft reaches its ready point on the first meeting: both
// meetings stay the take-off entry, none a crossing to be cleared and reported vacated.
TEST_F(DepartureTaxiTest, ARouteOntoALoopBesideItsThresholdStaysTheTakeoffEntry) {
    struct Case {
        const char* airport;
        const char* stand;
        const char* runway;
    };
    const Case cases[] = {
        {"SCGE", "Terminal Start 1", "18"},
        {"SCGE", "Aeroclub Start 3", "18"},
        {"SCPQ", "Terminal 2", "17"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.airport) + " " + k.stand);
        ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::fixturePath(std::string(k.airport) + ".dat"), k.airport),
                  1);
        departFrom(k.stand, k.runway);
        pushBack(30.0);
        departureWithCrossings();
        ASSERT_EQ(crossingNames(), (std::vector<std::string>{k.runway, k.runway}));
        for (const auto& c : pilotObj.runwayCrossings) EXPECT_TRUE(c.isTakeoffRunwayEntry);
    }
}

// No runway end: no candidate, no runway node, no route; the points stay as the caller left them.
TEST_F(DepartureTaxiTest, NoRunwayEndGivesNoRoute) {
    loadSample("KSEA");
    departFrom("A1", "16L");
    pilotObj.RunwayDeparture.lat = 0.0f;
    pilotObj.RunwayDeparture.lon = 0.0f;
    EXPECT_TRUE(DepartureTaxi_HoldShortCandidates(&pilotObj).empty());
    pilotObj.taxiPoints.clear();
    TracciaTaxiPath(&pilotObj);
    EXPECT_TRUE(pilotObj.taxiPoints.empty());
}

// Arrival at Seattle-Tacoma: off 16C by the first exit, and to gate A1 (or, without an
// assigned parking, to the one nearest the aircraft); off the runway there is no exit route.
TEST_F(DepartureTaxiTest, ArrivalAndRunwayExitRoutes) {
    loadSample("KSEA");
    const Parser::runway r = end("16C");
    std::snprintf(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "16C");
    realtaxi::onCentreLine(r, 400.0, &pilotObj.lat, &pilotObj.lon);
    pilotObj.heading = r.heading;
    EXPECT_TRUE(TracciaTaxiPathToRunwayExit(&pilotObj));
    EXPECT_GE(pilotObj.taxiPoints.size(), 2u);

    const Parser::parking* a1 = StandNamed(pilotObj.departureAirport, "A1");
    ASSERT_NE(a1, nullptr);
    pilotObj.RunwayParking.lat = a1->lat;
    pilotObj.RunwayParking.lon = a1->lon;
    pilotObj.RunwayParking.heading = a1->heading;
    std::snprintf(pilotObj.RunwayParking.name, sizeof pilotObj.RunwayParking.name, "A1");
    TracciaTaxiPathToParking(&pilotObj);
    ASSERT_GE(pilotObj.taxiPoints.size(), 2u);
    EXPECT_LT(TaxiDistanceNm(pilotObj.taxiPoints.back().lat, pilotObj.taxiPoints.back().lon, a1->lat, a1->lon), 0.1);

    // From right beside A1 with no parking assigned, the nearest parking is A1 itself or a
    // neighbour; either way the builder's answer is one route or none, never a single point.
    pilotObj.lat = a1->lat;
    pilotObj.lon = a1->lon;
    pilotObj.RunwayParking = pilot::runwayInfo();
    TracciaTaxiPathToParking(&pilotObj);
    EXPECT_NE(pilotObj.taxiPoints.size(), 1u);

    EXPECT_FALSE(TracciaTaxiPathToRunwayExit(&pilotObj));
    EXPECT_TRUE(pilotObj.taxiPoints.empty());
    EXPECT_FALSE(TracciaTaxiPathToRunwayExit(nullptr));
}

// The runway-exit route leads far enough that the aircraft holding at its last point, or 6 m
// short of it along the route, is judged off the runway:
// - Block Island (tests/fixtures/apt/KBID.dat): runway 10/28 is 30 m wide, and its exits,
//   taxiways A and C, reach nodes 38 m from its centre line, half a metre past their hold
//   lines, and then turn back along it. An aircraft holding a few metres short of such a node,
//   as AutoFly does at the end of the lights, still counts as on the runway. From a roll-out
//   anywhere on either end, heavy or light.
// - Pago Pago (tests/fixtures/apt/NSTU.dat): no taxi route network, and among the painted
//   lines the plugin builds one from are short strokes across runway 05/23's edges, each alone,
//   reaching 30 m from the centre line of a runway 46 m wide. Past the one taxiway that meets
//   the runway's middle, 23's only exits ahead were such strokes: the route ended on the
//   grass beside the runway, where nothing goes on and the aircraft never counts as off it.
//   From a roll-out past that taxiway, the way off is the taxiway behind.
// - Omaha (tests/fixtures/apt/KOMA.dat): no taxi route network. The lead-off curves from
//   runway 14R/32L end, two by two, at one point on the line of a taxiway that crosses the
//   runway, partway along one of its pieces; the two ends met each other, were never joined to
//   that line, and the exit stopped 41 m from the centre line, short of the hold line at 77 m.
TEST_F(DepartureTaxiTest, RunwayExitLeadsToWhereTheAircraftHoldsClearOfTheRunway) {
    struct Case {
        const char* airport;
        const char* runway;
        float massKg;
        double fromM, toM, stepM;  // the roll-outs
    };
    const Case cases[] = {
        {"KBID", "10", 70000.0f, 100.0, 700.0, 100.0},   {"KBID", "28", 70000.0f, 100.0, 700.0, 100.0},
        {"KBID", "10", 1100.0f, 100.0, 700.0, 100.0},    {"KBID", "28", 1100.0f, 100.0, 700.0, 100.0},
        {"NSTU", "23", 1100.0f, 1200.0, 1950.0, 150.0},  {"NSTU", "23", 70000.0f, 1200.0, 1950.0, 150.0},
        {"KOMA", "14R", 70000.0f, 150.0, 2700.0, 150.0}, {"KOMA", "32L", 70000.0f, 150.0, 2700.0, 150.0},
        {"KOMA", "14R", 1100.0f, 150.0, 2700.0, 150.0},  {"KOMA", "32L", 1100.0f, 150.0, 2700.0, 150.0}};
    // Where the aircraft holds: at the route's last point, and `back` metres short of it.
    const auto heldAt = [](const std::vector<pilot::linePoint>& route, double back, double* lat, double* lon) {
        *lat = route.back().lat;
        *lon = route.back().lon;
        for (std::size_t i = route.size() - 1; i > 0 && back > 0.0; --i) {
            const pilot::linePoint& a = route[i - 1];
            const pilot::linePoint& b = route[i];
            const double leg = TaxiDistanceNm(a.lat, a.lon, b.lat, b.lon) * 1852.0;
            const double t = leg > back ? back / leg : 1.0;
            *lat = b.lat + t * (a.lat - b.lat);
            *lon = b.lon + t * (a.lon - b.lon);
            back -= leg;
        }
    };
    for (const Case& k : cases) {
        pilotObj.departureAirport = Parser();
        ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::fixturePath(std::string(k.airport) + ".dat"), k.airport),
                  1);
        pilotObj.arrivalAirport = pilotObj.departureAirport;
        const Parser::runway& r = end(k.runway);
        int exits = 0;
        for (double along = k.fromM; along <= k.toM; along += k.stepM) {
            pilotObj.aircraftMassKg = k.massKg;
            std::snprintf(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "%s", k.runway);
            pilotObj.RunwayArrival.lat = static_cast<float>(r.lat);
            pilotObj.RunwayArrival.lon = static_cast<float>(r.lon);
            pilotObj.RunwayArrival.heading = r.heading;
            realtaxi::onCentreLine(r, along, &pilotObj.lat, &pilotObj.lon);
            pilotObj.heading = r.heading;
            if (!TracciaTaxiPathToRunwayExit(&pilotObj)) continue;
            ++exits;
            const std::vector<pilot::linePoint> route = pilotObj.taxiPoints;
            for (double back : {0.0, 6.0}) {
                double lat, lon;
                heldAt(route, back, &lat, &lon);
                const double fromCentreM =
                    std::fabs(geo::FlatSignedPerp(geo::FlatOffsetWrapped(r.lat, r.lon, lat, lon, 60.0), r.heading)) *
                    1852.0;
                pilotObj.clearedToLand = 1;
                pilotObj.onGround = 1;
                pilotObj.landedNotified = true;
                pilotObj.actualLandingRunwayDetected = true;
                pilotObj.towerVacateMessageSent = true;
                pilotObj.targetRunwayVacated = 0;
                pilotObj.lat = lat;
                pilotObj.lon = lon;
                LandingRunway_Watch(&pilotObj);
                EXPECT_EQ(pilotObj.targetRunwayVacated, 1)
                    << k.airport << " " << k.runway << " " << k.massKg << " kg from " << along << " m: held " << back
                    << " m short of the route's end, " << fromCentreM << " m from the centre line";
            }
        }
        EXPECT_GT(exits, 0) << k.airport << " " << k.runway;
    }
}

// Yarmouth (tests/fixtures/apt/CYQI.dat) has no taxi network in its data: the plugin builds
// one from the painted lines, and no node of it is marked as a runway's, though two taxiway
// lines end on runway 06/24's centre line and two on 15/33's. From a roll-out on any end,
// 100 to 400 m past its threshold, the runway-exit route leaves by one of those lines: no leg
// of it runs over the grass, and the aircraft at its end is off the runway.
TEST_F(DepartureTaxiTest, RunwayExitLeavesByAPaintedLineWhereNoNodeIsTheRunways) {
    ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::fixturePath("CYQI.dat"), "CYQI"), 1);
    pilotObj.arrivalAirport = pilotObj.departureAirport;
    const Parser& m = pilotObj.departureAirport;
    for (const Parser::linePoint& n : m.puntiTaxi) ASSERT_FALSE(n.isRunway);
    for (const char* runway : {"06", "24", "15", "33"}) {
        const Parser::runway& r = end(runway);
        for (double along = 100.0; along <= 400.0; along += 100.0) {
            std::snprintf(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "%s", runway);
            pilotObj.RunwayArrival.lat = static_cast<float>(r.lat);
            pilotObj.RunwayArrival.lon = static_cast<float>(r.lon);
            pilotObj.RunwayArrival.heading = r.heading;
            realtaxi::onCentreLine(r, along, &pilotObj.lat, &pilotObj.lon);
            pilotObj.heading = r.heading;
            ASSERT_TRUE(TracciaTaxiPathToRunwayExit(&pilotObj)) << runway << " from " << along << " m";
            const std::vector<pilot::linePoint> route = pilotObj.taxiPoints;
            ASSERT_GE(route.size(), 2u) << runway << " from " << along << " m";
            std::string text;
            for (const pilot::linePoint& p : route) {
                const geo::FlatOffset o = geo::FlatOffsetWrapped(r.lat, r.lon, p.lat, p.lon, 60.0);
                const double h = r.heading * geo::kDegToRad;
                const double a = (std::cos(h) * o.north + std::sin(h) * o.east) * 1852.0;
                const double c = geo::FlatSignedPerp(o, r.heading) * 1852.0;
                text += " (" + std::to_string(std::lround(a)) + "," + std::to_string(std::lround(c)) + ")";
            }
            for (std::size_t i = 0; i + 1 < route.size(); ++i)
                EXPECT_LE(VK::TaxiPath::TaxiPavementGapM(m, route[i].lat, route[i].lon, route[i + 1].lat,
                                                         route[i + 1].lon, 0.0),
                          VK::TaxiPath::kOffPavementM)
                    << runway << " from " << along << " m, leg " << i << ":" << text;
            EXPECT_TRUE(ArrivalRunwayVacatedAt(&pilotObj, route.back().lat, route.back().lon))
                << runway << " from " << along << " m:" << text;
        }
    }
}

// The way into a ramp start keeps to the pavement wherever a way over it exists, without
// turning back on itself:
// - Puerto Aysen (tests/fixtures/apt/SCPF.dat), "Start 3" from runway 01 onto taxiway A: a
//   lead-in along the start's axis would run its last metres over grass, where the straight
//   leg from taxiway A keeps to the apron;
// - the same start from runway 19: the network also links taxiway A straight to the end of
//   the start's own stub line, 31 m over grass, and a route along that link would come to
//   the stub from the side the start does not face; it goes round by the stub as painted;
// - Temuco (tests/fixtures/apt/SCTC.dat), "Militar 1" from either runway: taxiway N runs
//   past the stand and the route turns back into it, leaving N abeam the stand across 25 m
//   of grass; it leaves N a little farther on, where the way in is paved.
// Every leg of the route near the stand (both ends within a route's reach of it, 130 m) is
// checked, the stand's own few metres aside, and so is every turn of the route.
TEST_F(DepartureTaxiTest, TheWayIntoAStandKeepsToThePavement) {
    struct Case {
        const char* airport;
        const char* runway;
        double lat, lon;
        float heading;
        const char* stand;
    };
    const Case cases[] = {
        {"SCPF", "01", -41.4539757, -72.9179381, 292.0f, "Start 3"},
        {"SCPF", "01", -41.4523621, -72.9169692, 292.0f, "Start 3"},
        {"SCPF", "19", -41.4571800, -72.9198538, 296.0f, "Start 3"},
        {"SCTC", "06", -38.7688082, -72.6396819, 101.0f, "Militar 1"},
        {"SCTC", "24", -38.7683807, -72.6380807, 157.0f, "Militar 1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.airport << " " << k.runway << " " << k.lat << " " << k.lon << " to "
                                        << k.stand);
        Parser& m = pilotObj.arrivalAirport;
        m = Parser();
        ASSERT_EQ(read(m, aptfixture::fixturePath(std::string(k.airport) + ".dat"), k.airport), 1);
        ASSERT_FALSE(m.pavedAreas.empty());
        const Parser::parking* stand = StandNamed(m, k.stand);
        ASSERT_NE(stand, nullptr);
        ASSERT_TRUE(VK::TaxiPath::TaxiPavementCovers(m, stand->lat, stand->lon));
        pilotObj.lat = k.lat;
        pilotObj.lon = k.lon;
        pilotObj.heading = k.heading;
        std::snprintf(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "%s", k.runway);
        pilotObj.RunwayParking.lat = static_cast<float>(stand->lat);
        pilotObj.RunwayParking.lon = static_cast<float>(stand->lon);
        pilotObj.RunwayParking.heading = stand->heading;
        std::snprintf(pilotObj.RunwayParking.name, sizeof pilotObj.RunwayParking.name, "%.4s", k.stand);
        TracciaTaxiPathToParking(&pilotObj);
        const auto& pts = pilotObj.taxiPoints;
        ASSERT_GE(pts.size(), 2u);
        EXPECT_LT(TaxiDistanceNm(pts.back().lat, pts.back().lon, stand->lat, stand->lon), 0.001);
        const auto nearStand = [&](double lat, double lon) {
            return TaxiDistanceNm(lat, lon, stand->lat, stand->lon) * 1852.0 <= 130.0;
        };
        double fromLat = pilotObj.lat, fromLon = pilotObj.lon;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const double skip = i + 1 == pts.size() ? 5.0 : 0.0;
            if (nearStand(fromLat, fromLon) && nearStand(pts[i].lat, pts[i].lon)) {
                EXPECT_LE(VK::TaxiPath::TaxiPavementGapM(m, fromLat, fromLon, pts[i].lat, pts[i].lon, skip),
                          VK::TaxiPath::kOffPavementM)
                    << "leg to point " << i << " of " << pts.size() << " (" << pts[i].name << ")";
            }
            fromLat = pts[i].lat;
            fromLon = pts[i].lon;
        }
        for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
            const auto& a = pts[i - 1];
            const auto& b = pts[i];
            const auto& c = pts[i + 1];
            const double cosLat = std::cos(b.lat * M_PI / 180.0);
            const double in = std::atan2((b.lon - a.lon) * cosLat, b.lat - a.lat) * 180.0 / M_PI;
            const double out = std::atan2((c.lon - b.lon) * cosLat, c.lat - b.lat) * 180.0 / M_PI;
            double turn = std::fabs(std::fmod(out - in + 540.0, 360.0) - 180.0);
            EXPECT_LE(turn, 120.0) << "at point " << i << " of " << pts.size() << " (" << b.name << ")";
        }
    }
}

// Renton has no taxi route network, only painted lines, and its west parallel taxiway is one
// straight painted segment 1.46 km long: an aircraft that vacated 34 onto it stands between
// two nodes hundreds of metres away. Ground's route starts where the aircraft stands on
// that line and runs along it, never at the end of some other painted line nearby (the
// exit line that ends 87 m behind it, which the guide lights would lead back to first).
TEST_F(DepartureTaxiTest, AnArrivalRouteStartsWhereTheAircraftStandsOnAPaintedLine) {
    loadSample("KRNT");
    std::snprintf(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "34");
    // The painted centre line's two ends.
    const double northLat = 47.49952779, northLon = -122.21793314;
    const double southLat = 47.48643741, southLon = -122.21596116;
    struct Case {
        double along;  // share of the line from its north end
        float heading;
        const char* stand;
    };
    const Case cases[] = {
        {0.27, 185.0f, "SE GA Ramp"},     // abeam the exit line's end, 87 m from it
        {0.55, 175.0f, "SE GA Ramp"},     // 720 m from the north end, 650 m from the south end
        {0.27, 355.0f, "Seaplane Ramp"},  // north-bound, to the ramp beyond the line's north end
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.stand) + " from " + std::to_string(k.along));
        const Parser::parking* stand = StandNamed(pilotObj.departureAirport, k.stand);
        ASSERT_NE(stand, nullptr);
        pilotObj.lat = northLat + k.along * (southLat - northLat);
        pilotObj.lon = northLon + k.along * (southLon - northLon);
        pilotObj.heading = k.heading;
        pilotObj.RunwayParking.lat = stand->lat;
        pilotObj.RunwayParking.lon = stand->lon;
        pilotObj.RunwayParking.heading = stand->heading;
        std::snprintf(pilotObj.RunwayParking.name, sizeof pilotObj.RunwayParking.name, "%.4s", k.stand);
        TracciaTaxiPathToParking(&pilotObj);
        const auto& pts = pilotObj.taxiPoints;
        ASSERT_GE(pts.size(), 3u);
        EXPECT_LT(TaxiDistanceNm(pts.front().lat, pts.front().lon, pilotObj.lat, pilotObj.lon) * 1852.0, 5.0)
            << "the route starts "
            << TaxiDistanceNm(pts.front().lat, pts.front().lon, pilotObj.lat, pilotObj.lon) * 1852.0
            << " m from the aircraft";
        // The first leg runs along the line, the way the aircraft faces.
        const double north = (pts[1].lat - pts[0].lat) * 111320.0;
        const double east = (pts[1].lon - pts[0].lon) * 111320.0 * std::cos(pts[0].lat * M_PI / 180.0);
        const double leg = std::atan2(east, north) * 180.0 / M_PI;
        EXPECT_LT(std::fabs(std::remainder(leg - k.heading, 360.0)), 30.0) << "first leg toward " << leg;
        EXPECT_LT(TaxiDistanceNm(pts.back().lat, pts.back().lon, stand->lat, stand->lon) * 1852.0, 1.0);
    }
}

// At Renton the painted lines of the Operations and Refuel stands end partway along the
// lines they join, at no node of those: joined there, the arrival route from the west
// parallel (vacated 34, rolling south) leads to each stand. The stands that no painted line
// reaches (West Ramp lies 129 m from the nearest, a short line of its own) are told apart,
// so that ground never assigns them.
TEST_F(DepartureTaxiTest, RentonStandsOnLinesEndingPartwayAlongOthersAreReached) {
    loadSample("KRNT");
    std::snprintf(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "34");
    pilotObj.lat = 47.49952779 + 0.27 * (47.48643741 - 47.49952779);
    pilotObj.lon = -122.21793314 + 0.27 * (-122.21596116 + 122.21793314);
    pilotObj.heading = 185.0f;
    const auto& parkings = pilotObj.departureAirport.parkings;
    const std::vector<bool> reachable =
        ArrivalParkingsReachable(pilotObj.departureAirport, "34", pilotObj.lat, pilotObj.lon, pilotObj.heading);
    ASSERT_EQ(reachable.size(), parkings.size());
    for (const char* name : {"Operations (GA)", "Refuel (GA)"}) {
        SCOPED_TRACE(name);
        const Parser::parking* stand = nullptr;
        for (std::size_t i = 0; i < parkings.size(); ++i)
            if (parkings[i].name == name) {
                stand = &parkings[i];
                EXPECT_TRUE(reachable[i]);
            }
        ASSERT_NE(stand, nullptr);
        pilotObj.RunwayParking.lat = stand->lat;
        pilotObj.RunwayParking.lon = stand->lon;
        pilotObj.RunwayParking.heading = stand->heading;
        std::snprintf(pilotObj.RunwayParking.name, sizeof pilotObj.RunwayParking.name, "%.4s", name);
        TracciaTaxiPathToParking(&pilotObj);
        const auto& pts = pilotObj.taxiPoints;
        ASSERT_GE(pts.size(), 3u);
        EXPECT_LT(TaxiDistanceNm(pts.front().lat, pts.front().lon, pilotObj.lat, pilotObj.lon) * 1852.0, 5.0);
        EXPECT_LT(TaxiDistanceNm(pts.back().lat, pts.back().lon, stand->lat, stand->lon) * 1852.0, 1.0);
    }
    for (std::size_t i = 0; i < parkings.size(); ++i) {
        if (parkings[i].name == "West Ramp" || parkings[i].name == "SE GA Ramp") {
            EXPECT_EQ(reachable[i], parkings[i].name == "SE GA Ramp") << parkings[i].name;
        }
    }
}

// Vienna (tests/fixtures/apt/LOWW.dat), a taxi network of painted lines alone: many of its
// stands stand by short lead-in lines of their own, pieces of the network that no aircraft
// leaving a runway joins, with a line of another piece within 130 m. Ground, drawing the
// stand on final to any runway, and the parking map, opened before the landing runway is
// known, give and offer none of them: the map offers exactly the stands an arrival route
// reaches from where an aircraft leaves some runway, and ground on final no other.
TEST_F(DepartureTaxiTest, StandsNoArrivalRouteReachesAreNeitherGivenNorOffered) {
    Parser& m = pilotObj.arrivalAirport;
    ASSERT_EQ(read(m, aptfixture::fixturePath("LOWW.dat"), "LOWW"), 1);
    const std::size_t count = m.parkings.size();
    constexpr double kRad = 3.14159265358979 / 180.0;
    // The stands a route reaches from where an aircraft leaves some runway: standing on any
    // taxi node 30 to 200 m from its centre line, facing away from it.
    std::vector<bool> routed(count, false);
    for (const Parser::runway& end : m.runways) {
        const double h = end.heading * kRad;
        const double cosLat = std::cos(end.lat * kRad);
        for (const Parser::linePoint& node : m.puntiTaxi) {
            if (node.neighbours.empty() && node.incoming.empty()) continue;
            const double n = (node.lat - end.lat) * 111320.0, e = (node.lon - end.lon) * 111320.0 * cosLat;
            const double along = n * std::cos(h) + e * std::sin(h), cross = e * std::cos(h) - n * std::sin(h);
            if (along < 0.0 || along > 3600.0 || std::fabs(cross) < 30.0 || std::fabs(cross) > 200.0) continue;
            pilotObj.lat = node.lat;
            pilotObj.lon = node.lon;
            pilotObj.heading = std::fmod(end.heading + (cross > 0.0 ? 90.0f : 270.0f), 360.0f);
            std::snprintf(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "%s", end.name);
            for (std::size_t k = 0; k < count; ++k) {
                if (routed[k]) continue;
                const Parser::parking& s = m.parkings[k];
                pilotObj.RunwayParking.lat = s.lat;
                pilotObj.RunwayParking.lon = s.lon;
                pilotObj.RunwayParking.heading = s.heading;
                std::snprintf(pilotObj.RunwayParking.name, sizeof pilotObj.RunwayParking.name, "%s", s.name.c_str());
                TracciaTaxiPathToParking(&pilotObj);
                const auto& pts = pilotObj.taxiPoints;
                routed[k] = pts.size() >= 2 &&
                            TaxiDistanceNm(pts.back().lat, pts.back().lon, s.lat, s.lon) * 1852.0 < 3.0;
            }
        }
    }
    const auto reached = std::count(routed.begin(), routed.end(), true);
    ASSERT_GT(reached, 0);
    ASSERT_LT(reached, static_cast<long>(count));
    // Ground draws the stand on final, 5 nm out.
    for (const Parser::runway& end : m.runways) {
        SCOPED_TRACE(end.name);
        const double h = end.heading * kRad, out = 5.0 * 1852.0 / 111320.0;
        pilotObj.lat = end.lat - std::cos(h) * out;
        pilotObj.lon = end.lon - std::sin(h) * out / std::cos(end.lat * kRad);
        pilotObj.heading = end.heading;
        std::snprintf(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "%s", end.name);
        const std::vector<bool> offered =
            ArrivalParkingsOffered(m, end.name, pilotObj.lat, pilotObj.lon, pilotObj.heading, -1);
        ASSERT_EQ(offered.size(), count);
        for (std::size_t k = 0; k < count; ++k)
            EXPECT_FALSE(offered[k] && !routed[k]) << m.parkings[k].name << " given";
    }
    // The map opened on the way there, no landing runway known yet.
    pilotObj.RunwayArrival.name[0] = '\0';
    pilotObj.lat = 48.30;
    pilotObj.lon = 16.20;
    const ParkingMapModel map = ParkingMap_ModelOf(m);
    ASSERT_EQ(map.parkings.size(), count);
    for (std::size_t k = 0; k < count; ++k) EXPECT_EQ(map.parkings[k].offered, routed[k]) << m.parkings[k].name;
}

// Benalla (tests/fixtures/apt/YBLA.dat) has no taxi route network, and its painted lines lie on
// or south of the paved 08R/26L, every node of them at least 147 m from the centre line of
// the grass 08L/26R beside it. An aircraft that landed 08L and stopped off its south edge,
// between the two runways, within reach of the lines (their nodes lie in 08L's first 80 m
// along), reaches every node only across 08R: it still gets a route to its
// stand, begun where it stands, whose first crossing is 08R (held short off 08R's pavement,
// on the aircraft's side), not none at all.
TEST_F(DepartureTaxiTest, AnArrivalStoppedBetweenTwoRunwaysIsLedAcrossTheOther) {
    ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::fixturePath("YBLA.dat"), "YBLA"), 1);
    ASSERT_TRUE(pilotObj.departureAirport.taxiEdges.empty()) << "a network of painted lines";
    std::snprintf(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "08L");
    const Parser::runway& landed = end("08L");
    const Parser::runway& landedFar = end("26R");
    const Parser::runway& a = end("08R");
    const Parser::runway& b = end("26L");
    struct Case {
        double along;  // share of 08L's length from its threshold
        const char* stand;
    };
    const Case cases[] = {{0.15, "Start 2"}, {0.22, "Start 1"}, {0.3, "Start 1"}};
    const double cosLat = std::cos(landed.lat * M_PI / 180.0);
    const double ux = (landedFar.lon - landed.lon) * cosLat * 111320.0, uy = (landedFar.lat - landed.lat) * 111320.0;
    const double length = std::hypot(ux, uy);
    // 15 m past 08L's south edge (the runway's right, rolling east).
    const double off = landed.width / 2.0 + 15.0;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.stand) + " from " + std::to_string(k.along));
        const Parser::parking* stand = StandNamed(pilotObj.departureAirport, k.stand);
        ASSERT_NE(stand, nullptr);
        const double east = k.along * ux + off * uy / length, north = k.along * uy - off * ux / length;
        pilotObj.lat = landed.lat + north / 111320.0;
        pilotObj.lon = landed.lon + east / (cosLat * 111320.0);
        pilotObj.heading = landed.heading;
        ASSERT_FALSE(onRunwayPavement(a, b, pilotObj.lat, pilotObj.lon));
        ASSERT_FALSE(onRunwayPavement(landed, landedFar, pilotObj.lat, pilotObj.lon));
        pilotObj.RunwayParking.lat = stand->lat;
        pilotObj.RunwayParking.lon = stand->lon;
        pilotObj.RunwayParking.heading = stand->heading;
        std::snprintf(pilotObj.RunwayParking.name, sizeof pilotObj.RunwayParking.name, "%.4s", k.stand);
        pilotObj.taxiPoints.clear();
        TracciaTaxiPathToParking(&pilotObj);
        const auto& pts = pilotObj.taxiPoints;
        ASSERT_GE(pts.size(), 2u) << "no route to the stand";
        EXPECT_LT(TaxiDistanceNm(pts.front().lat, pts.front().lon, pilotObj.lat, pilotObj.lon) * 1852.0, 5.0);
        EXPECT_LT(TaxiDistanceNm(pts.back().lat, pts.back().lon, stand->lat, stand->lon) * 1852.0, 1.0);
        guideFromRoute();
        pilotObj.runwayCrossings.clear();
        DetectRunwayCrossings(&pilotObj);
        const auto& crossings = pilotObj.runwayCrossings;
        ASSERT_FALSE(crossings.empty()) << "08R is crossed on the way in";
        const pilot::runwayCrossing& first = crossings.front();
        EXPECT_TRUE(first.name == a.name || first.name == b.name) << first.name;
        EXPECT_FALSE(first.isTakeoffRunwayEntry);
        EXPECT_FALSE(onRunwayPavement(a, b, first.holdShortLat, first.holdShortLon))
            << "held short on 08R at " << first.holdShortLat << " " << first.holdShortLon;
        const auto side = [&](double lat, double lon) {
            const double cx = (b.lon - a.lon) * cosLat, cy = b.lat - a.lat;
            return ((lon - a.lon) * cosLat * cy - (lat - a.lat) * cx) > 0.0;
        };
        EXPECT_EQ(side(first.holdShortLat, first.holdShortLon), side(pilotObj.lat, pilotObj.lon))
            << "on the aircraft's side";
    }
}

// Without an assigned parking the lights lead to the nearest stand ground would give the
// aircraft; where no stand takes its kind (a jet at Puerto Aysen, tests/fixtures/apt/SCPF.dat,
// whose starts all take props or turboprops: ground says "parking of your choice"), to the
// nearest the lights reach of any kind, never to none: AutoFly would stand on the runway
// exit for ever. Off runway 01 onto taxiway A, for a light aircraft, a jet and one of
// unknown mass.
TEST_F(DepartureTaxiTest, WithoutAnAssignedParkingTheNearestStandIsLit) {
    const float masses[] = {1200.0f, 60000.0f, 0.0f};
    for (const float mass : masses) {
        SCOPED_TRACE(testing::Message() << "mass " << mass << " kg");
        Parser& m = pilotObj.arrivalAirport;
        m = Parser();
        ASSERT_EQ(read(m, aptfixture::fixturePath("SCPF.dat"), "SCPF"), 1);
        pilotObj.aircraftMassKg = mass;
        pilotObj.lat = -41.4539757;
        pilotObj.lon = -72.9179381;
        pilotObj.heading = 292.0f;
        std::snprintf(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "01");
        pilotObj.RunwayParking = pilot::runwayInfo();
        const Parser::parking* nearest = nullptr;
        for (const auto& p : m.parkings)
            if (nearest == nullptr || TaxiDistanceNm(pilotObj.lat, pilotObj.lon, p.lat, p.lon) <
                                          TaxiDistanceNm(pilotObj.lat, pilotObj.lon, nearest->lat, nearest->lon))
                nearest = &p;
        ASSERT_NE(nearest, nullptr);
        TracciaTaxiPathToParking(&pilotObj);
        const auto& pts = pilotObj.taxiPoints;
        ASSERT_GE(pts.size(), 2u);
        EXPECT_LT(TaxiDistanceNm(pts.back().lat, pts.back().lon, nearest->lat, nearest->lon) * 1852.0, 1.0)
            << "not at " << nearest->name;
    }
}

// The monitor along the route from A1 to 16R: the aircraft that rolls up to the 16L bar is
// held there; one that rolls onto 16C without clearance and without having stopped gets
// ground's call once, and only when it moves faster than 2 m/s.
TEST_F(DepartureTaxiTest, HoldShortMonitorStopsAtTheBarAndCallsAnUnclearedCrossingOnce) {
    routeWithCrossings("A1", "16R");
    ASSERT_GE(pilotObj.runwayCrossings.size(), 2u);
    CopyText(pilotObj.nomeVolo, "N738VL");
    pilotObj.isTaxiingApproved = 1;
    pilotObj.onGround = 1;
    pilotObj.speed = 5.0f;
    pipeline.clear();
    auto& first = pilotObj.runwayCrossings[0];
    ASSERT_GE(first.guideIndex, 0);

    // Starting at the gate: far from the bar, nothing happens.
    CheckIsOnHoldShortRunway(&pilotObj);
    EXPECT_FALSE(first.holdShortReached);
    EXPECT_GT(first.distHoldShort, 0.1);
    // At the bar (the guide point matched to it): held short, no call.
    pilotObj.lat = taxiGuide[first.guideIndex].lat;
    pilotObj.lon = taxiGuide[first.guideIndex].lon;
    pilotObj.speed = 0.0f;
    CheckIsOnHoldShortRunway(&pilotObj);
    EXPECT_TRUE(first.holdShortReached);
    EXPECT_EQ(pipeline.size(), 0);
    EXPECT_EQ(pilotObj.isOnHoldingPoint, 0) << "16L is not the departure runway";

    // 16L cleared and crossed; the aircraft rolls onto 16C past its bar without clearance.
    first.crossingCleared = true;
    pilotObj.currentCrossingIndex = 1;
    auto& second = pilotObj.runwayCrossings[1];
    struct Case {
        float speed;
        int calls;
    };
    for (const Case k : {Case{1.5f, 0}, Case{5.0f, 1}}) {
        SCOPED_TRACE(k.speed);
        pipeline.clear();
        second.holdShortReached = false;
        second.approachConf = true;
        pilotObj.isRadioBusy = 0;
        pilotObj.lat = second.isectLat;
        pilotObj.lon = second.isectLon;
        pilotObj.speed = k.speed;
        CheckIsOnHoldShortRunway(&pilotObj);
        pilotObj.isRadioBusy = 0;
        CheckIsOnHoldShortRunway(&pilotObj);
        ASSERT_EQ(pipeline.size(), k.calls);
        if (k.calls == 0) continue;
        const messaggio& call = pipeline.peekNext();
        EXPECT_EQ(call.id, 889);
        EXPECT_STREQ(call.text, "N738VL, you were not authorized to cross runway *16C*. Hold short runway *16C*.");
        EXPECT_STREQ(call.response, "Hold short runway *16C*, N738VL.");
        EXPECT_EQ(call.onProcessed, &Ground_UnauthorizedCrossingReadBack);
        EXPECT_TRUE(second.holdShortReached);
    }
    pipeline.clear();
}

// The departure runway's own bar is the holding point (the route from the general aviation
// ramp is led across 16C onto 34R, the take-off runway entry; to 34C it ends at the bar
// beside that end, not on the runway); a monitor with its radio busy, or with the simulator paused, leaves
// everything as it is.
TEST_F(DepartureTaxiTest, HoldShortMonitorMarksTheHoldingPointOfTheDepartureRunway) {
    routeWithCrossings("GA Ramp (Weyerhauser)", "34R");
    ASSERT_FALSE(pilotObj.runwayCrossings.empty());
    auto& entry = pilotObj.runwayCrossings.back();
    ASSERT_TRUE(entry.isTakeoffRunwayEntry);
    for (auto& c : pilotObj.runwayCrossings) c.crossingCleared = &c != &entry;
    pilotObj.currentCrossingIndex = static_cast<int>(pilotObj.runwayCrossings.size()) - 1;
    entry.approachConf = true;
    entry.holdShortLat = pilotObj.taxiPoints[entry.routeIndex].lat;
    entry.holdShortLon = pilotObj.taxiPoints[entry.routeIndex].lon;
    entry.guideIndex = -1;
    pilotObj.lat = entry.holdShortLat;
    pilotObj.lon = entry.holdShortLon;
    pilotObj.isTaxiingApproved = 1;
    pilotObj.speed = 0.0f;

    pilotObj.isRadioBusy = 1;
    CheckIsOnHoldShortRunway(&pilotObj);
    EXPECT_FALSE(entry.holdShortReached);
    pilotObj.isRadioBusy = 0;
    simulatorPause = 1;
    CheckIsOnHoldShortRunway(&pilotObj);
    simulatorPause = 0;
    EXPECT_FALSE(entry.holdShortReached);

    CheckIsOnHoldShortRunway(&pilotObj);
    EXPECT_TRUE(entry.holdShortReached);
    EXPECT_EQ(pilotObj.isOnHoldingPoint, TaxiPathfinding_TakeoffRunwayEntryReportsReady(&pilotObj, entry) ? 0 : 1);
}

// The runway under the aircraft, by the end its heading points along: 16C/34C is 46 m wide
// and 2,876 m long, and the aircraft is on it only on its pavement, not beside it (30 m off
// the centre line) nor on its centre line past an end.
TEST_F(DepartureTaxiTest, AircraftOnRunwayByPositionAndHeading) {
    loadSample("KSEA");
    const Parser::runway r = end("16C");
    struct Case {
        double along, off;
        float heading;
        const char* designator;
    };
    const Case cases[] = {{1852.0, 0.0, r.heading, "16C"},      {1852.0, 20.0, r.heading + 180.0f, "34C"},
                          {1852.0, -20.0, r.heading, "16C"},    {2850.0, 0.0, r.heading + 180.0f, "34C"},
                          {1852.0, 30.0, r.heading, ""},        {1852.0, -30.0, r.heading, ""},
                          {1852.0, 60.0, r.heading, ""},        {-600.0, 0.0, r.heading, ""},
                          {3000.0, 0.0, r.heading + 180.0f, ""}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.designator);
        realtaxi::onCentreLine(r, k.along, &pilotObj.lat, &pilotObj.lon);
        // Sideways to the right of the runway direction.
        const double h = (r.heading + 90.0) * M_PI / 180.0;
        pilotObj.lat += k.off * std::cos(h) / 111320.0;
        pilotObj.lon += k.off * std::sin(h) / (111320.0 * std::cos(pilotObj.lat * M_PI / 180.0));
        pilotObj.heading = k.heading;
        DataRefs_WriteFloat(XPLMFindDataRef("sim/flightmodel/position/psi"), k.heading);
        const AircraftOnRunway on = DetectAircraftOnRunway(&pilotObj);
        EXPECT_EQ(on.found, k.designator[0] != '\0');
        EXPECT_STREQ(on.designator, k.designator);
    }
}

// A made-up airport with runway 09/27 (1 nm long) and a parallel 09R/27L 0.2 nm south: the
// crossing records of hand-drawn routes.
class CrossingGeometryTest : public DepartureTaxiTest {
protected:
    void SetUp() override {
        DepartureTaxiTest::SetUp();
        auto& ends = pilotObj.departureAirport.runways;
        const double lon1 = 1.0 / 60.0;
        ends = {rwy("09L", 9, 0.0, 0.0, 90.0f), rwy("27R", 27, 0.0, lon1, 270.0f), rwy("09R", 9, -0.2 / 60, 0.0, 90.0f),
                rwy("27L", 27, -0.2 / 60, lon1, 270.0f)};
    }
    static Parser::runway rwy(const char* name, int number, double lat, double lon, float heading) {
        Parser::runway r;
        std::snprintf(r.name, sizeof r.name, "%s", name);
        r.number = number;
        r.lat = static_cast<float>(lat);
        r.lon = static_cast<float>(lon);
        r.heading = heading;
        return r;
    }
    // The flight departs from 27R.
    void departOn27R() {
        std::snprintf(pilotObj.departureRunway, sizeof pilotObj.departureRunway, "27R");
        const auto& e = pilotObj.departureAirport.runways[1];
        pilotObj.RunwayDeparture.lat = e.lat;
        pilotObj.RunwayDeparture.lon = e.lon;
        std::snprintf(pilotObj.RunwayDeparture.name, sizeof pilotObj.RunwayDeparture.name, "27R");
    }
    // Route points given in nm north and east of the 09L threshold.
    void route(const std::vector<std::pair<double, double>>& nmPoints) {
        pilotObj.taxiPoints.clear();
        for (const auto& p : nmPoints) pilotObj.AddTaxiPoint(0, 0, 0.0f, "A", 0, p.first / 60.0, p.second / 60.0);
    }
};

TEST_F(CrossingGeometryTest, EveryMeetingOfARunwayIsRecordedInRouteOrder) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> points;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"north to south across both", {{0.1, 0.3}, {-0.3, 0.3}}, {"09L", "09R"}},
        {"south to north across both", {{-0.3, 0.3}, {0.1, 0.3}}, {"09R", "09L"}},
        {"across 09L, back, across again further east",
         {{0.1, 0.2}, {-0.1, 0.2}, {-0.1, 0.6}, {0.1, 0.6}},
         {"09L", "09L"}},
        {"enters 09L and runs along it", {{0.1, 0.2}, {0.0, 0.2}, {0.0, 0.5}, {0.0, 0.8}}, {"09L"}},
        {"beyond the runway's far end", {{0.1, 1.3}, {-0.1, 1.3}}, {}},
        {"parallel to the runways, clear of both", {{0.1, 0.2}, {0.1, 0.8}}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        route(k.points);
        DetectRunwayCrossings(&pilotObj);
        EXPECT_EQ(crossingNames(), k.names);
    }
}

// The departure runway's crossing is named after it from either end; an entry right at the
// threshold holds short, one well down the runway reports ready.
TEST_F(CrossingGeometryTest, TakeoffEntryIsNamedAfterTheDepartureRunwayAndClassified) {
    departOn27R();
    struct Case {
        double eastNm;
        int cls;
    };
    for (const Case k : {Case{0.99, 0}, Case{0.5, 1}}) {
        SCOPED_TRACE(k.eastNm);
        route({{0.1, k.eastNm}, {0.0, k.eastNm}});
        DetectRunwayCrossings(&pilotObj);
        ASSERT_EQ(crossingNames(), std::vector<std::string>{"27R"});
        EXPECT_TRUE(pilotObj.runwayCrossings[0].isTakeoffRunwayEntry);
        EXPECT_EQ(TaxiPathfinding_ClassifyTakeoffRunwayEntry(&pilotObj, pilotObj.runwayCrossings[0]), k.cls);
    }
}

// A route that crosses the departure runway near its threshold to a holding point beyond it
// crosses it like any other runway: held short, cleared and reported vacated, never taken for
// the line-up there that the take-off clearance covers. Well down the runway such a route is
// cleared as an entry with a ready report, and one that comes onto the runway and runs along
// it (to its end, or a turn pad beside it) enters it.
TEST_F(CrossingGeometryTest, TheDepartureRunwayCrossedToItsFarSideIsACrossing) {
    departOn27R();
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> points;
        bool entry;
        bool held;  // ground holds the aircraft short of it and clears it on
    };
    const Case cases[] = {
        {"across, 0.03 nm in from the threshold", {{0.1, 0.97}, {0.0, 0.97}, {-0.05, 0.97}}, false, true},
        {"across in one leg, 0.08 nm in", {{0.1, 0.92}, {-0.05, 0.92}}, false, true},
        {"across mid-runway", {{0.1, 0.5}, {-0.05, 0.5}}, true, true},
        {"onto it at the threshold, ending there", {{0.1, 0.99}, {0.0, 0.99}}, true, false},
        {"onto it mid-runway, along it to a pad beyond its far side",
         {{0.1, 0.5}, {0.0, 0.5}, {0.0, 0.98}, {-0.03, 0.99}},
         true,
         true},
        // One long leg drawn slantwise across the runway near its threshold: its ends lie far
        // apart along the runway, but it is on the runway for a few tens of metres.
        {"across in one long slantwise leg, 0.04 nm in", {{0.2, 0.76}, {-0.2, 1.16}}, false, true},
        // Onto the runway, a point just off its band's edge on the same side, then across.
        {"across after a step just off its edge",
         {{0.1, 0.97}, {0.013, 0.97}, {0.0145, 0.975}, {-0.013, 0.976}, {-0.1, 0.976}},
         false,
         true},
        // Onto the band short of the threshold (beyond the runway's end), on over the end and
        // off to the far side: no stretch of the meeting is left for the take-off clearance.
        {"onto its band beyond the end, across to the far side",
         {{0.12, 0.99}, {0.0135, 1.04}, {0.001, 0.96}, {-0.017, 0.985}, {-0.05, 0.985}},
         false,
         true},
        // In line with the runway over its far end, back along its length and off to a
        // holding point beside the threshold on the other side.
        {"over its far end, along it, off to the far side",
         {{0.1, -0.15}, {0.0, -0.1}, {0.0, 0.1}, {0.0, 0.98}, {-0.05, 0.99}},
         true,
         true},
        // Onto it near the threshold, round a loop just off its far side and back on to line
        // up: it enters the runway, and reports ready.
        {"onto it near the threshold, round a loop beside it and back on",
         {{0.1, 0.82}, {0.0, 0.93}, {0.0, 0.96}, {-0.02, 0.985}, {0.0, 0.99}},
         true,
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        route(k.points);
        guideFromRoute();
        DetectRunwayCrossings(&pilotObj);
        ASSERT_EQ(crossingNames(), std::vector<std::string>{"27R"});
        const pilot::runwayCrossing& c = pilotObj.runwayCrossings[0];
        EXPECT_EQ(c.isTakeoffRunwayEntry, k.entry);
        EXPECT_EQ(!c.isTakeoffRunwayEntry || TaxiPathfinding_TakeoffRunwayEntryNeedsClearance(&pilotObj, c), k.held);
    }
}

// A route that runs along another runway (18/36, across both parallels 0.5 nm east of the
// 09L threshold) onto the departure runway and stays on it to its end has no place to hold
// short of it: the bar would lie on 18/36, where an aircraft stopped under 18/36's crossing
// clearance could ask for nothing. That crossing takes it onto 27R, and no entry of 27R is
// recorded. A route that goes along 18/36 on across 27R keeps its crossing of 27R, and one
// that leaves 18/36 on a taxiway before it comes onto 27R holds short of 27R there as before.
TEST_F(CrossingGeometryTest, AnEntryStraightOffAnotherRunwayHasNoHoldShortOfItsOwn) {
    departOn27R();
    auto& ends = pilotObj.departureAirport.runways;
    ends.push_back(rwy("36", 36, -0.5 / 60, 0.5 / 60, 0.0f));
    ends.push_back(rwy("18", 18, 0.5 / 60, 0.5 / 60, 180.0f));
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> points;
        bool entryRecorded;
    };
    const Case cases[] = {
        {"along 18 onto 27R, ending on it 0.1 nm on", {{0.3, 0.3}, {0.3, 0.5}, {0.0, 0.5}, {0.0, 0.6}}, false},
        {"along 18 onto 27R and along it to the threshold", {{0.3, 0.3}, {0.3, 0.5}, {0.0, 0.5}, {0.0, 0.99}}, false},
        {"along 18 on across 27R", {{0.3, 0.3}, {0.3, 0.5}, {-0.1, 0.5}}, true},
        {"across 18, then onto 27R from a taxiway", {{0.3, 0.3}, {0.3, 0.7}, {0.1, 0.7}, {0.0, 0.7}}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        route(k.points);
        guideFromRoute();
        DetectRunwayCrossings(&pilotObj);
        const std::vector<std::string> names = crossingNames();
        ASSERT_FALSE(names.empty());
        EXPECT_TRUE(names.front() == "18" || names.front() == "36") << names.front();
        EXPECT_EQ(std::count(names.begin(), names.end(), "27R"), k.entryRecorded ? 1 : 0);
        EXPECT_EQ(pilotObj.currentCrossingIndex, 0);
    }
}

// An arrival that vacated 09L to the south and goes back across it to the north, where no
// hold line stands: its stop is the route's point just outside the runway's band, and the
// route comes onto the runway's side and runs on along it 0.1 nm before it reaches the centre
// line and goes across. The crossing's intersection is where the route reaches the centre
// line, not where it comes into the band 0.03 nm from the stop: the aircraft turning round
// towards the stop, off the runway, is not called for crossing without clearance, and stops
// there; one that goes on along the route onto the runway uncleared is called; one cleared at
// the stop has vacated 09L once across it to the north.
TEST_F(CrossingGeometryTest, AStopBesideTheRunwayIsNotInTheReachOfItsCrossingsCall) {
    route({{-0.03, 0.5}, {-0.016, 0.5}, {-0.01, 0.47}, {-0.005, 0.44}, {0.0, 0.4}, {0.03, 0.45}, {0.06, 0.5}});
    guideFromRoute();
    DetectRunwayCrossings(&pilotObj);
    ASSERT_EQ(crossingNames(), std::vector<std::string>{"09L"});
    pilot::runwayCrossing& c = pilotObj.runwayCrossings[0];
    EXPECT_EQ(c.routeIndex, 1);
    EXPECT_NEAR(c.isectLat * 60.0, 0.0, 1e-4);
    EXPECT_NEAR(c.isectLon * 60.0, 0.4, 1e-4);

    CopyText(pilotObj.nomeVolo, "N738VL");
    pilotObj.HandoffTorreComunicato = true;
    pilotObj.isTaxiingApproved = 1;
    pilotObj.onGround = 1;
    const auto at = [&](double northNm, double eastNm, float speed) {
        pilotObj.lat = northNm / 60.0;
        pilotObj.lon = eastNm / 60.0;
        pilotObj.speed = speed;
        pilotObj.isRadioBusy = 0;
        CheckIsOnHoldShortRunway(&pilotObj);
    };
    pipeline.clear();
    at(-0.018, 0.478, 5.0f);  // turning round towards the stop, 0.011 nm from where the route enters the band
    EXPECT_EQ(pipeline.size(), 0);
    EXPECT_FALSE(c.holdShortReached);
    at(-0.016, 0.5, 0.0f);
    EXPECT_TRUE(c.holdShortReached);
    EXPECT_EQ(pipeline.size(), 0);

    c.holdShortReached = false;
    at(-0.001, 0.41, 5.0f);  // on along the route, uncleared, near the centre line
    ASSERT_EQ(pipeline.size(), 1);
    EXPECT_EQ(pipeline.peekNext().id, 889);
    pipeline.clear();

    c.crossingCleared = true;
    c.holdShortReached = true;
    const auto& pts = pilotObj.taxiPoints;
    for (std::size_t i = 1; i + 1 < pts.size() && !c.runwayVacated; ++i)
        for (int step = 0; step < 10; ++step) {  // along the route, a few metres a frame
            pilotObj.lat = pts[i].lat + (pts[i + 1].lat - pts[i].lat) * step / 10.0;
            pilotObj.lon = pts[i].lon + (pts[i + 1].lon - pts[i].lon) * step / 10.0;
            RunwayCrossing_Track(&pilotObj);
        }
    EXPECT_TRUE(c.runwayVacated);
    EXPECT_GT(pilotObj.lat * 60.0, 0.014) << "vacated across the runway, north of it";
}

}  // namespace

namespace {

// A cleared ready-report entry onto 27R, 0.5 nm down the runway: the aircraft that taxis
// along the runway to the threshold is at the holding point there; the entry is complete and
// no crossing is current any more. Already on the tower frequency, no hand-off is made.
TEST_F(CrossingGeometryTest, ReadyReportEntryCompletesAtTheThreshold) {
    CopyText(pilotObj.departureRunway, sizeof pilotObj.departureRunway, "27R");
    const auto& e = pilotObj.departureAirport.runways[1];
    pilotObj.RunwayDeparture.lat = e.lat;
    pilotObj.RunwayDeparture.lon = e.lon;
    CopyText(pilotObj.RunwayDeparture.name, "27R");
    pilotObj.departureAirport.towerFrequency = 118300.0;
    pilotObj.actualFrequency = 118300.0;
    route({{0.1, 0.5}, {0.0, 0.5}, {0.0, 0.99}});
    DetectRunwayCrossings(&pilotObj);
    ASSERT_EQ(crossingNames(), std::vector<std::string>{"27R"});
    pilotObj.currentCrossingIndex = 0;
    auto& entry = pilotObj.runwayCrossings[0];
    ASSERT_TRUE(TaxiPathfinding_TakeoffRunwayEntryReportsReady(&pilotObj, entry));

    // Not cleared yet, then cleared but still 0.3 nm from the threshold.
    pilotObj.lat = e.lat;
    pilotObj.lon = e.lon;
    EXPECT_FALSE(TaxiPathfinding_CheckTakeoffRunwayEntryReadyPoint(&pilotObj));
    entry.crossingCleared = true;
    pilotObj.lon = e.lon - 0.3 / 60.0;
    EXPECT_FALSE(TaxiPathfinding_CheckTakeoffRunwayEntryReadyPoint(&pilotObj));
    EXPECT_FALSE(TaxiPathfinding_HasCompletedTakeoffRunwayEntry(&pilotObj));

    pilotObj.lon = e.lon - 0.05 / 60.0;
    pilotObj.nextFrequencyName = "TOWER";
    EXPECT_TRUE(TaxiPathfinding_CheckTakeoffRunwayEntryReadyPoint(&pilotObj));
    EXPECT_TRUE(entry.vacatedReported);
    EXPECT_EQ(pilotObj.currentCrossingIndex, -1);
    EXPECT_EQ(pilotObj.isOnHoldingPoint, 1);
    EXPECT_TRUE(pilotObj.nextFrequencyName.empty());
    EXPECT_TRUE(TaxiPathfinding_HasCompletedTakeoffRunwayEntry(&pilotObj));
    EXPECT_FALSE(TaxiPathfinding_CheckTakeoffRunwayEntryReadyPoint(&pilotObj)) << "completed once";
}

// An intersection departure: the route enters 27R 0.5 nm down the runway and ends there,
// where the network joins it with no taxiway on to the threshold. Its end is the ready
// point: once cleared, the aircraft that stops there is at the holding point (the once-a-
// second check keeps it there) and the entry is complete; short of it, not yet.
TEST_F(CrossingGeometryTest, AnIntersectionDepartureIsReadyWhereItsRouteEnds) {
    CopyText(pilotObj.departureRunway, sizeof pilotObj.departureRunway, "27R");
    const auto& e = pilotObj.departureAirport.runways[1];
    pilotObj.RunwayDeparture.lat = e.lat;
    pilotObj.RunwayDeparture.lon = e.lon;
    pilotObj.RunwayDeparture.heading = e.heading;
    pilotObj.RunwayDeparture.id = 27;
    CopyText(pilotObj.RunwayDeparture.name, "27R");
    pilotObj.departureAirport.towerFrequency = 118300.0;
    pilotObj.actualFrequency = 118300.0;
    route({{0.1, 0.5}, {0.0, 0.5}});
    DetectRunwayCrossings(&pilotObj);
    ASSERT_EQ(crossingNames(), std::vector<std::string>{"27R"});
    pilotObj.currentCrossingIndex = 0;
    auto& entry = pilotObj.runwayCrossings[0];
    ASSERT_TRUE(TaxiPathfinding_TakeoffRunwayEntryReportsReady(&pilotObj, entry));
    entry.crossingCleared = true;

    pilotObj.lat = e.lat + 0.02 / 60.0;  // on the way in, 0.02 nm short of the centre line
    pilotObj.lon = e.lon - 0.5 / (60.0 * std::cos(e.lat * M_PI / 180.0));
    EXPECT_FALSE(TaxiPathfinding_CheckTakeoffRunwayEntryReadyPoint(&pilotObj));
    pilotObj.lat = pilotObj.taxiPoints.back().lat;
    pilotObj.lon = pilotObj.taxiPoints.back().lon;
    EXPECT_TRUE(TaxiPathfinding_CheckTakeoffRunwayEntryReadyPoint(&pilotObj));
    EXPECT_TRUE(entry.vacatedReported);
    EXPECT_EQ(pilotObj.currentCrossingIndex, -1);
    EXPECT_EQ(pilotObj.isOnHoldingPoint, 1);

    pilotObj.flightPhase = FlightPhase::Departure;
    pilotObj.engineRunning = 1;
    pilotObj.speed = 0.0f;
    pilotObj.sidSelezionata = true;
    CheckIsOnHoldingPoint(&pilotObj);
    EXPECT_EQ(pilotObj.isOnHoldingPoint, 1) << "at the holding point, 0.5 nm from the threshold";
}

}  // namespace

namespace {

// Departures from a spread of stands to every runway end of one airport, each route taken
// exactly (every taxi point's fields, numbers to the bit) into one digest, with the number
// of calls that gave a route. The stands are its parkings, or at an airport without any,
// taxi nodes spread over the network.
struct DepartureDigest {
    std::uint64_t digest = 0;
    int routes = 0;
    int calls = 0;
};

DepartureDigest DigestDepartures(std::size_t standCount) {
    const Parser& m = pilotObj.departureAirport;
    struct Stand {
        double lat, lon;
        float heading;
    };
    std::vector<Stand> stands;
    if (!m.parkings.empty()) {
        const std::size_t stride = std::max<std::size_t>(1, m.parkings.size() / standCount);
        for (std::size_t p = 0; p < m.parkings.size(); p += stride)
            stands.push_back({m.parkings[p].lat, m.parkings[p].lon, m.parkings[p].heading});
    } else {
        const std::size_t stride = std::max<std::size_t>(1, m.puntiTaxi.size() / standCount);
        for (std::size_t s = 0; s < m.puntiTaxi.size(); s += stride)
            stands.push_back({m.puntiTaxi[s].lat, m.puntiTaxi[s].lon, 0.0f});
    }
    aptdigest::Digest d;
    DepartureDigest out;
    for (const Stand& s : stands)
        for (const auto& end : m.runways) {
            realtaxi::departOn(end, &pilotObj);
            pilotObj.lat = s.lat;
            pilotObj.lon = s.lon;
            pilotObj.heading = s.heading;
            pilotObj.taxiPoints.clear();
            TracciaTaxiPath(&pilotObj);
            ++out.calls;
            out.routes += pilotObj.taxiPoints.size() >= 2;
            aptdigest::route(d, pilotObj.taxiPoints);
        }
    out.digest = d.result();
    return out;
}

// Boeing Field (the sample sim), 'Galvin Ramp 2' to 13L: the route comes onto 13R at A1, runs
// along it and turns off it at A2 to the side it came from. Driven along the lights, cleared at
// the bar, the aircraft is told off 13R once it has turned off it, so the crossing is reported
// vacated and the way on is not held behind it.
TEST_F(DepartureTaxiTest, ARunwayTaxiedAlongAndLeftToItsOwnSideIsVacated) {
    for (const double pushBackM : {30.0, 67.0}) {
        SCOPED_TRACE(pushBackM);
        ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::samplePath(), "KBFI"), 1);
        departFrom("Galvin Ramp 2", "13L");
        pushBack(pushBackM);
        departureWithCrossings();
        auto& crossings = pilotObj.runwayCrossings;
        ASSERT_EQ(crossings.size(), 1u);
        ASSERT_EQ(crossings[0].name, "13R");
        ASSERT_FALSE(crossings[0].isTakeoffRunwayEntry);
        taxiAlongTheLights([] {});
        EXPECT_TRUE(crossings[0].crossingCleared);
        EXPECT_TRUE(crossings[0].runwayVacated) << "13R never vacated";
    }
}

// Long Beach (tests/fixtures/apt/KLGB.dat: no taxi route network): taxiways C and J meet on
// the pavement of runway 12/30, 61 m wide, 28 m from its centre line, and each is held short
// of it by a painted bar some 80 m out. The way from the terminal's gates comes along J and
// turns up C there (from the west ramps, down C and along J), over the runway's pavement and
// off it again on the side it came from, never nearer the centre line. It is held short of
// 12/30 at the bar it comes to before the corner, not at the one it passes after it, and
// driven along the lights, cleared there, the crossing is reported vacated once the aircraft
// is off the pavement again and the way on is not held behind it. Every runway the route is
// held short of is one whose pavement it runs onto: a taxiway beside a runway gets none.
TEST_F(DepartureTaxiTest, ACornerLaidOnAWideRunwaysPavementIsHeldShortOfAndVacated) {
    ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::fixturePath("KLGB.dat"), "KLGB"), 1);
    ASSERT_TRUE(pilotObj.departureAirport.taxiEdges.empty()) << "a network of painted lines";
    const Parser::runway& r12 = end("12");
    const Parser::runway& r30 = end("30");
    const VK::TaxiPath::detail::TaxiRunwayRef rw = VK::TaxiPath::detail::FindAssignedRunway(pilotObj.departureAirport, "12");
    struct Case {
        const char* stand;
        const char* runway;
        bool cornerFirst;  // the corner is the route's first meeting with a runway
    };
    for (const Case& k : {Case{"Terminal Gate 1", "07L", true}, Case{"Terminal Gate 10", "25R", true},
                          Case{"North-West Parking", "25L", false}}) {
        SCOPED_TRACE(std::string(k.stand) + " to " + k.runway);
        departFrom(k.stand, k.runway);
        pushBack(30.0);
        departureWithCrossings();
        const auto& pts = pilotObj.taxiPoints;
        ASSERT_GE(pts.size(), 2u);
        auto& crossings = pilotObj.runwayCrossings;
        // The corner: the route's point on 12/30's pavement more than 26 m off its centre line.
        std::size_t corner = pts.size();
        for (std::size_t i = 0; i < pts.size() && corner == pts.size(); ++i) {
            float along = 0.0f, cross = 0.0f;
            VK::TaxiPath::detail::RunwayFrame(rw, pts[i].lat, pts[i].lon, &along, &cross);
            if (onRunwayPavement(r12, r30, pts[i].lat, pts[i].lon) && std::fabs(cross) > 26.0f) corner = i;
        }
        ASSERT_LT(corner, pts.size()) << "the route keeps off 12/30's pavement";
        const auto held = std::find_if(crossings.begin(), crossings.end(), [&](const pilot::runwayCrossing& c) {
            return (c.name == "12" || c.name == "30") &&
                   TaxiDistanceNm(c.isectLat, c.isectLon, pts[corner].lat, pts[corner].lon) * 1852.0 < 5.0;
        });
        ASSERT_NE(held, crossings.end()) << "12/30 not held short of at the corner";
        EXPECT_EQ(held == crossings.begin(), k.cornerFirst);
        EXPECT_FALSE(held->isTakeoffRunwayEntry);
        EXPECT_FALSE(onRunwayPavement(r12, r30, held->holdShortLat, held->holdShortLon));
        EXPECT_LT(nearestBarNm(held->holdShortLat, held->holdShortLon) * 1852.0, 1.0) << "held at a painted bar";
        // The bar comes before the corner: the route passes it on the way there.
        double bestM = 1e9;
        std::size_t nearest = 0;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const double m = TaxiDistanceNm(pts[i].lat, pts[i].lon, held->holdShortLat, held->holdShortLon) * 1852.0;
            if (m < bestM) bestM = m, nearest = i;
        }
        EXPECT_LT(nearest, corner) << "held short at the bar past the corner";
        for (const auto& c : crossings) {
            const Parser::runway& a = end(c.name);
            const Parser::runway& b = end(VK::TaxiPath::detail::ReciprocalRunwayDesignator(c.name.c_str()));
            EXPECT_FALSE(
                PointsReachedOver(pilotObj, [&](double lat, double lon) { return onRunwayPavement(a, b, lat, lon); })
                    .empty())
                << "held short of " << c.name << ", whose pavement the route never runs onto";
        }
        if (!k.cornerFirst) continue;
        // Driven along the lights, the corner is cleared, vacated, and the next crossing current.
        taxiAlongTheLights([] {});
        EXPECT_TRUE(crossings.front().crossingCleared);
        EXPECT_TRUE(crossings.front().runwayVacated) << "12/30 never vacated";
        EXPECT_NE(pilotObj.currentCrossingIndex, 0);
    }
}

// A route onto Long Beach's runway 12/30 (tests/fixtures/apt/KLGB.dat, 61 m wide) that comes
// onto its pavement 29 m from the centre line at the end of one leg and runs on to the centre
// line along the next, as along a rapid exit taken the wrong way round, meets the runway where
// it comes onto the pavement: the crossing's meeting is there, and the aircraft holds short
// of it off the pavement, not at the point on its edge where the leg to the centre line
// starts. A route that comes straight into the band from off the pavement is as before.
TEST_F(DepartureTaxiTest, ARouteOntoAWideRunwaysPavementEdgeIsHeldShortOffThePavement) {
    ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::fixturePath("KLGB.dat"), "KLGB"), 1);
    const Parser::runway& r12 = end("12");
    const Parser::runway& r30 = end("30");
    realtaxi::departOn(end("25R"), &pilotObj);
    // A point `along` metres down 12 from its end, `cross` metres to its right.
    const auto at = [&](double along, double cross) {
        const double h = r12.heading * M_PI / 180.0;
        pilot::linePoint p;
        p.lat = r12.lat + (along * std::cos(h) - cross * std::sin(h)) / 111320.0;
        p.lon = r12.lon + (along * std::sin(h) + cross * std::cos(h)) / (111320.0 * std::cos(r12.lat * M_PI / 180.0));
        return p;
    };
    struct Case {
        double edgeCross;  // where the leg into the band starts, metres right of the centre line
        bool onThePavement;
    };
    for (const Case& k : {Case{-29.0, true}, Case{-45.0, false}}) {
        SCOPED_TRACE(k.edgeCross);
        pilotObj.taxiPoints = {at(600.0, -120.0), at(600.0, -70.0), at(600.0, k.edgeCross), at(780.0, -1.0),
                               at(800.0, 70.0), at(800.0, 120.0)};
        for (std::size_t i = 0; i < pilotObj.taxiPoints.size(); ++i) pilotObj.taxiPoints[i].index = static_cast<int>(i);
        ASSERT_EQ(onRunwayPavement(r12, r30, pilotObj.taxiPoints[2].lat, pilotObj.taxiPoints[2].lon), k.onThePavement);
        pilotObj.lat = pilotObj.taxiPoints[0].lat;
        pilotObj.lon = pilotObj.taxiPoints[0].lon;
        guideFromRoute();
        DetectRunwayCrossings(&pilotObj);
        std::vector<pilot::runwayCrossing> crossings;
        for (const auto& c : pilotObj.runwayCrossings)
            if (c.name == "12" || c.name == "30") crossings.push_back(c);
        ASSERT_EQ(crossings.size(), 1u) << "12/30 met once";
        const pilot::runwayCrossing& c = crossings[0];
        EXPECT_EQ(c.routeIndex, 1 + (k.onThePavement ? 0 : 1)) << "the route's point before the meeting";
        const auto& stop = pilotObj.taxiPoints[static_cast<std::size_t>(c.routeIndex)];
        EXPECT_FALSE(onRunwayPavement(r12, r30, stop.lat, stop.lon)) << "held short on the pavement";
        if (c.guideIndex >= 0) {
            EXPECT_FALSE(onRunwayPavement(r12, r30, taxiGuide[static_cast<std::size_t>(c.guideIndex)].lat,
                                          taxiGuide[static_cast<std::size_t>(c.guideIndex)].lon));
        }
        EXPECT_FALSE(onRunwayPavement(r12, r30, c.holdShortLat, c.holdShortLon));
        if (k.onThePavement) {
            EXPECT_LT(TaxiDistanceNm(c.isectLat, c.isectLon, pilotObj.taxiPoints[2].lat, pilotObj.taxiPoints[2].lon) *
                          1852.0,
                      1.0)
                << "met where the route comes onto the pavement";
        }
    }
}

}  // namespace

// The departure routes at Seattle-Tacoma and at the large fallback networks of Barcelona and
// Chicago O'Hare stay exactly those recorded: the route search may get faster, but no route
// may change, ties between equal routes included.
TEST_F(DepartureTaxiTest, DepartureRoutesStayAsRecorded) {
    struct Case {
        const char* airport;
        bool sample;  // from the sample sim, else from the shared data
        std::size_t stands;
        std::uint64_t digest;
        int routes;
    };
    const Case cases[] = {
        // All three recorded again once routes stopped running out to a node and back, and
        // again once a route that folded back across to a line beside the way it came cut
        // across to it over the pavement.
        {"KSEA", true, 8, 0x5418ee797954a57dULL, 54},
        // Their stands are older ramp starts (row 15) alone, every one a parking. Recorded
        // again once painted lines that end partway along others were joined there, again
        // once a departure joined its route where the aircraft reaches it (abeam it on the
        // first leg, or over the pavement where the first node lay across grass), again once
        // routes stopped running a few metres past a junction and back, again once lines
        // that meet each other where both end partway along another were joined onto it, and
        // again once centre lines that run a little past another at a steep angle were joined
        // where they cross it ('D4 T2/R2' turns at such a crossing now, on routes of two
        // points fewer; '101 T2/R4' to 25L passes one such crossing on the way it took before).
        {"LEBL", false, 4, 0xd313183d4a71b965ULL, 30},
        // O'Hare recorded again once a route to 04L held short on the near side of the runway
        // rather than crossing it to a bar on its far side, again once a departure joined its
        // route abeam the aircraft rather than at a node behind it, again once routes stopped
        // running a few metres past a junction and back, and again once painted lines that a
        // runway interrupts were joined across it ('10 Pad' to 14R now crosses near 32L's end
        // where such a line does, 36 m before the painted line it took, and goes on along the
        // inner parallel taxiway), and again once a bar reached on the stand's side was held
        // at by the way that keeps off the runway ('10 Pad' to 22R crossed 22R on its way to
        // the bar; it now crosses 09R instead, on a route of 20 points fewer).
        {"KORD", false, 4, 0x38633a117151f595ULL, 56},
    };
    const realtaxi::Excerpt& cut = realtaxi::excerpt(VORLANE_SOURCE_DIR);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.airport);
        pilotObj.departureAirport = Parser();
        if (k.sample) {
            loadSample(k.airport);
        } else {
            if (cut.path.empty()) continue;
            ASSERT_TRUE(realtaxi::read(cut, k.airport, &pilotObj.departureAirport));
        }
        const DepartureDigest got = DigestDepartures(k.stands);
        EXPECT_EQ(got.digest, k.digest) << std::hex << "0x" << got.digest << std::dec << " over " << got.calls
                                        << " calls";
        EXPECT_EQ(got.routes, k.routes);
    }
}

// The route builders' traffic: the live aircraft on the ground within 8 nm, appended to
// what the list holds; airborne traffic, traffic further away and traffic without a
// position stay out.
TEST_F(InjectedTrafficTest, TaxiTrafficIsTheGroundTrafficNearTheAircraft) {
    pilotObj.lat = injected::kLat;
    pilotObj.lon = injected::kLon09;
    injected::flights = {
        injected::at("DAL12", 1.0, 0.0, 400.0f, 12.0f, 0.0f, true, 270.0f),
        injected::at("UAL7", 3.0, 0.0, 1500.0f, 140.0f, -700.0f, false),
        injected::at("ASA9", 9.0, 0.0, 400.0f, 0.0f, 0.0f, true),
        injected::at("SWA3", 7.5, 0.0, 400.0f, 0.0f, 0.0f, true),
    };
    LiveFlight nowhere = injected::at("QXE1", 0.5, 0.0, 0.0f, 0.0f, 0.0f, true);
    nowhere.lat = nowhere.lon = 0.0;
    injected::flights.push_back(nowhere);

    std::vector<VK::TaxiPath::TaxiTrafficAircraft> traffic(1);
    BuildSharedTaxiTraffic(&pilotObj, traffic);
    ASSERT_EQ(traffic.size(), 3u);
    EXPECT_FALSE(traffic[0].valid);  // what the list held stays
    EXPECT_STREQ(traffic[1].callsign, "DAL12");
    EXPECT_TRUE(traffic[1].valid);
    EXPECT_FALSE(traffic[1].ignore);
    EXPECT_DOUBLE_EQ(traffic[1].lat, injected::flights[0].lat);
    EXPECT_DOUBLE_EQ(traffic[1].lon, injected::flights[0].lon);
    EXPECT_FLOAT_EQ(traffic[1].headingDeg, 270.0f);
    EXPECT_FLOAT_EQ(traffic[1].speedKt, 12.0f);
    EXPECT_STREQ(traffic[2].callsign, "SWA3");

    injected::flights.clear();
    BuildSharedTaxiTraffic(&pilotObj, traffic);
    EXPECT_EQ(traffic.size(), 3u);
}

namespace {

// A departure route that keeps to the stands' side of the runway it takes off from (a, its
// other end b): no point of it lies across the runway between its ends, on the far side from
// where the aircraft stands. Its last point: metres along the runway from a, and across it,
// positive on the stands' side.
struct RouteEnd {
    double along, side;
};
RouteEnd expectOnTheStandsSide(const pilot& f, const Parser::runway& a, const Parser::runway& b) {
    const double cosLat = std::cos(a.lat * M_PI / 180.0);
    const double ux = (b.lon - a.lon) * cosLat * 111320.0, uy = (b.lat - a.lat) * 111320.0;
    const double length = std::hypot(ux, uy);
    const auto frame = [&](double lat, double lon, double* along, double* cross) {
        const double x = (lon - a.lon) * cosLat * 111320.0, y = (lat - a.lat) * 111320.0;
        *along = (x * ux + y * uy) / length;
        *cross = (x * uy - y * ux) / length;
    };
    double along = 0.0, side = 0.0;
    frame(f.lat, f.lon, &along, &side);
    for (const auto& p : f.taxiPoints) {
        double pAlong = 0.0, pCross = 0.0;
        frame(p.lat, p.lon, &pAlong, &pCross);
        EXPECT_FALSE(pCross * side < 0.0 && std::fabs(pCross) > a.width / 2.0 && pAlong >= 0.0 && pAlong <= length)
            << "across the runway at " << p.lat << " " << p.lon;
    }
    double lastAlong = 0.0, lastCross = 0.0;
    frame(f.taxiPoints.back().lat, f.taxiPoints.back().lon, &lastAlong, &lastCross);
    return {lastAlong, side < 0.0 ? -lastCross : lastCross};
}

}  // namespace

// Networks of painted lines alone (the world's data), where the painted hold line of the
// take-off runway's holding point on the stand's side has a node of its own that the way from
// the stand does not reach on that side, while a line it runs along passes within a few tens
// of metres of it; the lines joined across the runway reach a holding point on its far side.
// The route, asked for pushed back 30 m from the stand, went across the runway to that far
// holding point (a crossing to ask for, then the runway entered again from its far side). It
// ends on the stand's side, off the far side's ground between the runway's ends.
TEST_F(DepartureTaxiTest, ADepartureHoldsOnTheStandsSideWhereItsHoldLineIsNoNodeOfTheWay) {
    struct Case {
        const char* airport;
        const char* stand;
        const char* runway;
        const char* otherEnd;
    };
    const Case cases[] = {
        {"KLVK", "North-West Apron", "07R", "25L"},    {"KLVK", "South-West Apron", "25R", "07L"},
        {"MDPC", "Gen Avia Ramp", "09", "27"},         {"KHUM", "Butler Aviation FBO", "18", "36"},
        {"KSFB", "North overflow ramp", "09C", "27C"}, {"KYIP", "AvFlight West FBO", "05L", "23R"},
    };
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no world data";
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.airport) + " '" + k.stand + "' to " + k.runway);
        pilotObj.departureAirport = Parser();
        ASSERT_TRUE(realtaxi::read(cut, k.airport, &pilotObj.departureAirport));
        departFrom(k.stand, k.runway);
        pushBack(30.0);
        departureWithCrossings();
        ASSERT_GE(pilotObj.taxiPoints.size(), 2u);
        const auto& last = pilotObj.taxiPoints.back();
        const RouteEnd e = expectOnTheStandsSide(pilotObj, end(k.runway), end(k.otherEnd));
        EXPECT_GT(e.side, 0.0) << "ends at " << last.lat << " " << last.lon;
        EXPECT_LT(std::fabs(e.along), 150.0) << "ends at " << last.lat << " " << last.lon;
    }
}

// Kleine Brogel (a network of painted lines): 23R's threshold is displaced 344 m, and the
// taxiway on its north-west side comes up to it there, its lines stopping at the hold line 90 m
// off the centre line; no bar lies within the window of 23R's end, so the search goes to the
// runway nodes round the point inside the displaced threshold. From Helo and Mike (across the
// runway, which the route crosses by 05L's end) and from Sierra (on the taxiway's side) the
// route ended at a node of that taxiway 358 m off the centre line, where the aircraft was at no
// holding point and nothing more came. It goes on past the hold line onto 23R, where an
// aircraft at the end of the lights is at its intersection departure's ready point, and the
// last meeting with 23R is the take-off entry, held short of at that hold line.
TEST_F(DepartureTaxiTest, LinesStoppingAtAHoldLineWellDownTheRunwayLeadOnOntoIt) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no world data";
    ASSERT_TRUE(realtaxi::read(cut, "EBBL", &pilotObj.departureAirport));
    for (const char* stand : {"Helo", "Mike", "Sierra"}) {
        SCOPED_TRACE(stand);
        departFrom(stand, "23R");
        pilotObj.RunwayDeparture.thresholdMeters = end("23R").displacedThreshold;
        departureWithCrossings();
        const auto& pts = pilotObj.taxiPoints;
        ASSERT_GE(pts.size(), 2u);
        const VK::TaxiPath::detail::TaxiRunwayRef rw =
            VK::TaxiPath::detail::FindAssignedRunway(pilotObj.departureAirport, "23R");
        float along = 0.0f, cross = 0.0f;
        VK::TaxiPath::detail::RunwayFrame(rw, pts.back().lat, pts.back().lon, &along, &cross);
        EXPECT_LE(std::fabs(cross), end("23R").width / 2.0f) << "on 23R's pavement";
        EXPECT_GT(along, 300.0f);
        EXPECT_LT(along, 450.0f) << "where the taxiway comes up to the displaced threshold";
        ASSERT_FALSE(pilotObj.runwayCrossings.empty());
        const pilot::runwayCrossing& entry = pilotObj.runwayCrossings.back();
        EXPECT_TRUE(entry.isTakeoffRunwayEntry);
        float barAlong = 0.0f, barCross = 0.0f;
        VK::TaxiPath::detail::RunwayFrame(rw, entry.holdShortLat, entry.holdShortLon, &barAlong, &barCross);
        EXPECT_GT(std::fabs(barCross), 60.0f) << "held short at the hold line, off the runway";
        pilotObj.lat = pts.back().lat;
        pilotObj.lon = pts.back().lon;
        EXPECT_TRUE(TaxiPathfinding_AtIntersectionDepartureEnd(&pilotObj)) << "ready where the lights end";
    }
}

// Willow Run (a network of painted lines): 05R and 09R begin side by side, and from the hold
// short at B, south of both, the way to 32 crosses 05R by its threshold into the
// wedge between the two, to a bar of 09R of its own 189 m on, 24 m off 05R's centre line
// (05R is 46 m wide). An aircraft held short of 09R there is not yet clear of 05R: it could
// never report 05R vacated nor ask for 09R. Both runways are held short of at 05R's bar,
// cleared and reported vacated together.
TEST_F(DepartureTaxiTest, ABarWithinTheReachOfTheRunwayJustCrossedIsHeldShortOfWithIt) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no world data";
    ASSERT_TRUE(realtaxi::read(cut, "KYIP", &pilotObj.departureAirport));
    departFrom("Hold Short Rwy 5R/5L/9R @ B", "32");
    departureWithCrossings();
    const auto& crossings = pilotObj.runwayCrossings;
    ASSERT_GE(crossings.size(), 2u);
    ASSERT_EQ(crossings[0].name, "05R");
    ASSERT_EQ(crossings[1].name, "09R");
    ASSERT_NE(crossings[0].holdShortLat, crossings[1].holdShortLat) << "a bar of its own";
    ASSERT_GE(crossings[1].guideIndex, 0);
    const pilot::linePoint& stop = taxiGuide[static_cast<std::size_t>(crossings[1].guideIndex)];
    const double off05R = std::fabs(geo::FlatSignedPerp(
        geo::FlatOffsetWrapped(crossings[0].centerLat, crossings[0].centerLon, stop.lat, stop.lon, 60.0),
        crossings[0].runwayHeading));
    ASSERT_LT(off05R, kRunwayCrossingVacatedNm) << "09R's stop is within 05R's reach";
    EXPECT_EQ(RunwayCrossing_SharedBarEnd(&pilotObj, 0), 2);
    EXPECT_EQ(RunwayCrossing_SharedBarRunways(&pilotObj, 0, " and "), "05R and 09R");
}

// Willow Run (a network of painted lines): from the start "Hold Short Rwy32", on 09R's pavement
// east of 14/32, the way to 05R crosses 14 along 09R's edge, then comes back onto 14's pavement
// 220 m up it and leaves it by a leg 600 m long that meets 09R some 390 m from where it left
// 14. 09R's stop is the leg's first point, on 14's edge: an aircraft there is not clear of 14
// and could never report it vacated nor ask for 09R. However far apart the two meetings are,
// 09R is held short of with 14 at 14's stop, cleared and reported vacated together.
TEST_F(DepartureTaxiTest, AStopOnTheEdgeOfTheRunwayJustCrossedJoinsItsGroupHoweverFarOnItsRunwayIsMet) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no world data";
    ASSERT_TRUE(realtaxi::read(cut, "KYIP", &pilotObj.departureAirport));
    departFrom("Hold Short Rwy32", "05R");
    departureWithCrossings();
    const auto& crossings = pilotObj.runwayCrossings;
    ASSERT_GE(crossings.size(), 3u);
    ASSERT_EQ(crossings[0].name, "14");
    ASSERT_EQ(crossings[1].name, "14");
    ASSERT_EQ(crossings[2].name, "09R");
    EXPECT_EQ(RunwayCrossing_SharedBarEnd(&pilotObj, 0), 1) << "14 met first on its own";
    ASSERT_GE(crossings[2].guideIndex, 0);
    const pilot::linePoint& stop = taxiGuide[static_cast<std::size_t>(crossings[2].guideIndex)];
    const double off14 = std::fabs(geo::FlatSignedPerp(
        geo::FlatOffsetWrapped(crossings[1].centerLat, crossings[1].centerLon, stop.lat, stop.lon, 60.0),
        crossings[1].runwayHeading));
    ASSERT_LT(off14, kRunwayCrossingVacatedNm) << "09R's stop is within 14's reach";
    ASSERT_GT(
        TaxiDistanceNm(crossings[1].isectLat, crossings[1].isectLon, crossings[2].isectLat, crossings[2].isectLon), 0.1)
        << "the meetings lie apart";
    EXPECT_EQ(RunwayCrossing_SharedBarEnd(&pilotObj, 1), 3);
    EXPECT_EQ(RunwayCrossing_SharedBarRunways(&pilotObj, 1, " and "), "14 and 09R");
}

// Small fields whose route rows reach the departure runway's threshold, or the runway at
// all, by one way alone, each from the stand named (at Boeing Field pushed back 30 m): a
// route of two points or more that begins by the aircraft and ends where it should. At
// Pucon, Los Angeles and Victoria the threshold is the end of a loop of one-way rows off the
// runway end, reached from the runway; a start is a node that reaches it over them (at Pucon
// the apron's own and the hangars', 20 m from hangar stand 5, rather than one 287 m off). At
// Victoria taxiway N from the apron meets 01/19 340 m up from 01's threshold, and the rows
// along the runway never lead to it: the route ends on the runway where N meets it, not at
// N's own node beside the stand (one of the nodes near 01's end) as a route of one point.
// At Boeing Field the node nearest the aircraft on the Boeing ramp, 184 m off, is the node
// of 13R's holding point: the route leads from the aircraft to it.
TEST_F(DepartureTaxiTest, SmallFieldsStandsReachTheirRunwayByTheOnlyWayTheRowsGo) {
    const realtaxi::Excerpt& cut = realtaxi::excerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "shared data missing";
    struct Case {
        const char* airport;
        const char* stand;
        const char* runway;
        double pushBackM;
        const char* lastName;  // the taxiway of the route's last point
        double lastFromEndM;   // the most its last point lies from the runway's end
    };
    const Case cases[] = {
        {"SCPC", "Apron Start 1", "09", 0.0, "N", 5.0},       {"SCPC", "Apron Hangars Start 5", "09", 0.0, "N", 5.0},
        {"SCGE", "Terminal Start 1", "36", 0.0, "N", 5.0},    {"SCTO", "Apron Start 4", "19", 0.0, "N", 5.0},
        {"SCTO", "Apron Start 4", "01", 0.0, "01/19", 400.0}, {"KBFI", "Boeing Ramp Heavy 2", "13R", 30.0, "B", 150.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.airport) + " " + k.stand + " to " + k.runway);
        pilotObj.departureAirport = Parser();
        ASSERT_TRUE(realtaxi::read(cut, k.airport, &pilotObj.departureAirport));
        departFrom(k.stand, k.runway);
        pushBack(k.pushBackM);
        pilotObj.taxiPoints.clear();
        TracciaTaxiPath(&pilotObj);
        const auto& pts = pilotObj.taxiPoints;
        EXPECT_GE(pts.size(), 2u);
        if (pts.size() < 2) continue;
        EXPECT_LT(TaxiDistanceNm(pilotObj.lat, pilotObj.lon, pts.front().lat, pts.front().lon) * 1852.0, 60.0);
        EXPECT_EQ(pts.back().name, k.lastName);
        const Parser::runway& e = end(k.runway);
        EXPECT_LT(TaxiDistanceNm(e.lat, e.lon, pts.back().lat, pts.back().lon) * 1852.0, k.lastFromEndM);
    }
}

// Small fields whose route rows come onto the departure runway part way down it, run along
// it towards its threshold and reach the threshold over a turn loop beside it (at Victoria
// on the runway's far side, 125 m from the threshold; at Los Angeles, Chile and Pucon on
// the side the route came from): the runway is back-tracked, not crossed. Its first meeting
// is the take-off entry, which ground clears with "enter runway 19 and backtrack, report
// ready", never "cross runway 19, report vacated" nor a report at a holding point; taxied
// along the lights, the aircraft is never taken to have vacated the runway and reaches the
// ready point. At Providence (tests/fixtures/apt/KPVD.dat) the route to 34 goes straight
// across the runway to its holding point on the far side: that entry is still cleared as a
// crossing.
TEST_F(DepartureTaxiTest, ARunwayTaxiedAlongToItsThresholdIsBackTrackedNotCrossed) {
    const realtaxi::Excerpt& cut = realtaxi::excerpt(VORLANE_SOURCE_DIR);
    struct Case {
        const char* airport;
        bool world;  // the world's data, else tests/fixtures/apt/<airport>.dat
        const char* stand;
        const char* runway;
        double pushBackM;
        const char* readback;  // ground's clearance at the departure runway's first bar, read back
    };
    const Case cases[] = {
        {"SCTO", true, "Apron Start 1", "19", 0.0, "Enter runway *19* and backtrack, will report ready, N738VL."},
        {"SCTO", true, "Apron Start 4", "19", 0.0, "Enter runway *19* and backtrack, will report ready, N738VL."},
        {"SCGE", true, "Terminal Start 1", "18", 0.0, "Enter runway *18* and backtrack, will report ready, N738VL."},
        {"SCGE", true, "Aeroclub Start 3", "18", 0.0, "Enter runway *18* and backtrack, will report ready, N738VL."},
        {"SCGE", true, "Terminal Start 1", "36", 0.0, "Enter runway *36* and backtrack, will report ready, N738VL."},
        {"SCPC", true, "Apron Start 1", "09", 0.0, "Enter runway *09* and backtrack, will report ready, N738VL."},
        {"SCPC", true, "Apron Start 1", "27", 0.0, "Enter runway *27* and backtrack, will report ready, N738VL."},
        {"KPVD", false, "North Ramp Parking", "34", 67.0,
         "Cross runway *34*, will report when on holding point, N738VL."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.airport) + " " + k.stand + " to " + k.runway);
        pilotObj.departureAirport = Parser();
        if (k.world) {
            if (cut.path.empty()) continue;  // no world data
            ASSERT_TRUE(realtaxi::read(cut, k.airport, &pilotObj.departureAirport));
        } else {
            ASSERT_EQ(
                read(pilotObj.departureAirport, aptfixture::fixturePath(std::string(k.airport) + ".dat"), k.airport),
                1);
        }
        departFrom(k.stand, k.runway);
        pushBack(k.pushBackM);
        departureWithCrossings();
        auto& crossings = pilotObj.runwayCrossings;
        int first = 0;
        while (first < static_cast<int>(crossings.size()) && crossings[first].name != k.runway) ++first;
        ASSERT_LT(first, static_cast<int>(crossings.size())) << "the runway is met";
        EXPECT_TRUE(crossings[first].isTakeoffRunwayEntry);

        // Ground's answer to the hold-short report at the runway's first bar.
        CopyText(pilotObj.nomeVolo, "N738VL");
        pilotObj.flightPhase = FlightPhase::Departure;
        pilotObj.HandoffTorreComunicato = false;
        pilotObj.onGround = 1;
        pilotObj.isRadioBusy = 0;
        pilotObj.currentCrossingIndex = first;
        pipeline.clear();
        Ground_AnnounceCrossRunway(&pilotObj);
        ASSERT_FALSE(pipeline.isEmpty());
        const messaggio m = pipeline.dequeueNext();
        pipeline.clear();
        EXPECT_STREQ(m.response, k.readback);
        EXPECT_EQ(std::strstr(m.text, "vacated"), nullptr) << m.text;
        if (!k.world) continue;

        // Along the lights, on the tower's frequency already (the ready point hands nothing over).
        pilotObj.currentCrossingIndex = 0;
        pilotObj.lat = pilotObj.taxiPoints.front().lat;
        pilotObj.lon = pilotObj.taxiPoints.front().lon;
        pilotObj.departureAirport.towerFrequency = 118300.0;
        pilotObj.actualFrequency = 118300.0;
        pilotObj.isOnHoldingPoint = 0;
        bool ready = false;
        std::string vacated;
        taxiAlongTheLights([&] {
            if (!ready) ready = TaxiPathfinding_CheckTakeoffRunwayEntryReadyPoint(&pilotObj);
            for (const auto& c : crossings)
                if (c.runwayVacated && vacated.empty())
                    vacated = std::to_string(pilotObj.lat) + " " + std::to_string(pilotObj.lon);
        });
        EXPECT_EQ(vacated, "") << "taken to have vacated the runway it taxies along";
        EXPECT_TRUE(ready) << "the ready point reached";
    }
}

// Networks of painted lines (the world's data) where the departure's way to its runway's end
// on its own side leads to no bar: at Pecos the lines come onto 27's end from the north and a
// short stub runs on off its south edge, which the route took as the end's turn pad; at
// Husum the stands' lines never reach 14's north-west hold line and the way onto the end
// comes round it from the far side; at Vero Beach and Houston the way to the end crosses the
// runway as well, while a node beside the bar on the stands' side is reached without. At
// Minneapolis the bar of 17 on the side of the 12L de-ice pad has a node of its own the pad
// reaches without crossing 17/35, but the shortest way there crosses 04/22 twice and the way
// round 04/22 runs across 17/35 and back; the way to 17's far bar, across it once, won. The
// route, asked for pushed back 30 m from the stand, led across the runway to take off from,
// with a crossing clearance, then back. It keeps to the stands' side: the runway is met only
// as the take-off entry, and the route ends on that side or on the runway by its end.
TEST_F(DepartureTaxiTest, ARunwayEndReachedOnlyAcrossTheRunwayIsHeldOnTheNearSide) {
    struct Case {
        const char* airport;
        const char* stand;
        const char* runway;
        const char* otherEnd;
    };
    const Case cases[] = {
        {"KPEQ", "Pecos Air Center", "27", "09"}, {"KPEQ", "Hold Short Rwy 9", "27", "09"},
        {"EDXW", "Apron 2 GA3", "14", "32"},      {"EDXW", "Ramp 1 heavy north", "14", "32"},
        {"KVRB", "Apron B", "4", "22"},           {"KIAH", "Atlantic FBO", "26L", "08R"},
        {"KMSP", "12L De-Ice Pad", "17", "35"},
    };
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no world data";
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.airport) + " '" + k.stand + "' to " + k.runway);
        pilotObj.departureAirport = Parser();
        ASSERT_TRUE(realtaxi::read(cut, k.airport, &pilotObj.departureAirport));
        departFrom(k.stand, k.runway);
        pushBack(30.0);
        departureWithCrossings();
        ASSERT_GE(pilotObj.taxiPoints.size(), 2u);
        const auto& last = pilotObj.taxiPoints.back();
        const Parser::runway& a = end(k.runway);
        const RouteEnd e = expectOnTheStandsSide(pilotObj, a, end(k.otherEnd));
        EXPECT_TRUE(e.side > 0.0 || std::fabs(e.side) <= a.width / 2.0)
            << "ends beyond the runway at " << last.lat << " " << last.lon;
        EXPECT_LT(std::fabs(e.along), 150.0) << "ends at " << last.lat << " " << last.lon;
        for (const auto& c : pilotObj.runwayCrossings)
            if (c.name == k.runway || c.name == k.otherEnd) {
                EXPECT_TRUE(c.isTakeoffRunwayEntry) << "a crossing of the runway to take off from";
            }
    }
}

// Networks of painted lines none of whose nodes lies on the departure runway's pavement, in
// the world's data. At Tegel the apron's lines meet 08L/26R only at its edges, a metre or
// more off its pavement where the taxiways stop at the edge line, the nearest 1,130 m down
// 26R: the route ends on 26R's centre line there, entered from the apron's side, with most
// of the runway ahead. At Zaragoza they come to 12R/30L only beside 30L's threshold, 70 m
// off it: for 12R the route comes onto the runway there and back-tracks to 12R's end. At
// Shannon the apron's lines reach 04/22 past 04's end, and the back-track from there to 22's
// would run across 06/24 and 13/31: no route is laid that way; the route goes instead by
// taxiway D2, whose line comes onto the runway 240 m from 22's end, and the take-off goes
// from there. Before, none of them had a route: ground cleared the taxi and no lights were
// laid. At Gold Coast taxiway A's line runs
// on across 17/35 past its middle, where 14/32 meets it, to a node at 35's far edge: the
// route went across the runway to that node, turned back 150 degrees onto the centre line
// and back-tracked, the aircraft led over the runway it had just entered and back. It comes
// onto the runway where A crosses the centre line and back-tracks from there.
TEST_F(DepartureTaxiTest, PaintedLinesMeetingTheRunwayOnlyAtItsSideLeadOntoItThere) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no world data";
    struct Case {
        const char *airport, *stand, *runway, *other;  // other: the runway's other end
        bool route;                                    // else no route at all
        bool backTracks;  // to the runway's end, else the take-off goes from where it is entered
        float minAlong;   // where the route comes onto the runway, metres from its end
        float maxAlong;
    };
    const Case cases[] = {
        {"EDDT", "Terminal A: Gate 07", "26R", "08L", true, false, 1000.0f, 1300.0f},
        {"EDDT", "Cargo: Stand 17", "26R", "08L", true, false, 1000.0f, 1300.0f},
        {"LEZG", "A", "12R", "30L", true, true, 3600.0f, 3716.0f},
        {"LEZG", "K", "12R", "30L", true, true, 3600.0f, 3716.0f},
        {"EINN", "Stand 39", "22", "04", true, false, 200.0f, 300.0f},
        {"YBCG", "Gate 7", "35", "17", true, true, 430.0f, 450.0f},
        {"YBCG", "GA Ramp 14", "35", "17", true, true, 430.0f, 450.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.airport) + " " + k.stand + " to " + k.runway);
        pilotObj.departureAirport = Parser();
        ASSERT_TRUE(realtaxi::read(cut, k.airport, &pilotObj.departureAirport));
        ASSERT_TRUE(pilotObj.departureAirport.taxiEdges.empty()) << "a network of painted lines";
        departFrom(k.stand, k.runway);
        pushBack(30.0);
        departureWithCrossings();
        const auto& pts = pilotObj.taxiPoints;
        if (!k.route) {
            EXPECT_LT(pts.size(), 2u) << "a route along the runway across two others";
            continue;
        }
        ASSERT_GE(pts.size(), 2u);
        const Parser::runway& r = end(k.runway);
        const VK::TaxiPath::detail::TaxiRunwayRef rw =
            VK::TaxiPath::detail::FindAssignedRunway(pilotObj.departureAirport, k.runway);
        // Where the route first comes onto the runway's pavement, and where it ends. No leg
        // on the way there runs across the centre line between the runway's ends.
        float onAlong = -1.0f;
        float fromAlong = 0.0f, fromCross = 0.0f;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            float a = 0.0f, x = 0.0f;
            VK::TaxiPath::detail::RunwayFrame(rw, pts[i].lat, pts[i].lon, &a, &x);
            if (std::fabs(x) <= r.width / 2.0f && a >= 0.0f && a <= rw.lengthM) {
                onAlong = a;
                break;
            }
            if (i > 0 && fromCross * x < 0.0f) {
                const float across = fromAlong + (a - fromAlong) * fromCross / (fromCross - x);
                EXPECT_FALSE(across >= 0.0f && across <= rw.lengthM)
                    << "across the runway " << across << " m down it, to route point " << i;
            }
            fromAlong = a;
            fromCross = x;
        }
        EXPECT_GE(onAlong, k.minAlong) << "onto the runway where the lines meet it";
        EXPECT_LE(onAlong, k.maxAlong);
        float along = 0.0f, cross = 0.0f;
        VK::TaxiPath::detail::RunwayFrame(rw, pts.back().lat, pts.back().lon, &along, &cross);
        EXPECT_LE(std::fabs(cross), r.width / 2.0f) << "the route ends on the runway's pavement";
        EXPECT_EQ(DepartureTaxi_RouteBackTracks(&pilotObj), k.backTracks);
        if (k.backTracks)
            EXPECT_LT(along, 30.0f) << "back-tracked to the runway's end";
        else
            EXPECT_NEAR(along, onAlong, 1.0f) << "the take-off goes from where the route came onto it";
        // The runway is met once, where the route enters it for the take-off: it is never
        // crossed on the way.
        int met = 0;
        for (const auto& c : pilotObj.runwayCrossings)
            if (c.name == k.runway || c.name == k.other) {
                ++met;
                EXPECT_TRUE(c.isTakeoffRunwayEntry) << "met at route point " << c.routeIndex;
            }
        EXPECT_EQ(met, 1);
    }
}

// Departures that stopped short of where the aircraft takes off. At Punta Arenas (taxi route
// rows) the rows along runway 01/19 stop 500 m short of 19's end: the way from the apron
// comes onto the runway by taxiway N and runs along it towards that end, and the route
// stopped at the last row, out on the runway with a third of it behind the aircraft and no
// holding point there. It goes on along the centre line to 19's end, a back-track. At
// Livermore (painted lines) taxiway G's line from the north-west apron and the terminal runs
// on past 07R's hold line to the runway's edge: the route ended 23 m past the line, the
// aircraft over the runway's edge, with no hold short of 07R. It ends where it passes the
// hold line. Balmaceda's rows along 09/27 stop 790 m short of 27's end, and Temuco's along
// 06/24 run 55 m on from taxiway N towards 06's end: both go on to the end likewise. At
// Victoria taxiway N meets 01/19 340 m up from 01's end, and at Balmaceda taxiway N meets
// 09/27 590 m up from 09's end, each from beside the runway: the route ends there, an
// intersection departure, as before.
TEST_F(DepartureTaxiTest, DeparturesEndWhereTheAircraftTakesOffNotShortOfIt) {
    enum End { BackTrack, AtTheHoldLine, Intersection };
    struct Case {
        const char* airport;
        const char* stand;
        const char* runway;
        bool painted;
        double pushBackM;
        End end;
    };
    const Case cases[] = {
        {"SCCI", "Apron Start 4", "19", false, 30.0, BackTrack},
        {"SCCI", "Start Gate 2", "19", false, 30.0, BackTrack},
        {"SCCI", "Ramp Start 7", "19", false, 30.0, BackTrack},
        {"KLVK", "North-West Apron", "07R", true, 30.0, AtTheHoldLine},
        {"KLVK", "Terminal", "07R", true, 30.0, AtTheHoldLine},
        {"SCBA", "Gate 1", "27", false, 30.0, BackTrack},
        {"SCTC", "Terminal 1", "06", false, 30.0, BackTrack},
        {"SCTO", "Apron Start 4", "01", false, 0.0, Intersection},
        {"SCBA", "Gate 1", "09", false, 30.0, Intersection},
    };
    const realtaxi::Excerpt& rows = realtaxi::excerpt(VORLANE_SOURCE_DIR);
    const realtaxi::Excerpt& painted = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (rows.path.empty() || painted.path.empty()) GTEST_SKIP() << "no world data";
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.airport) + " '" + k.stand + "' to " + k.runway);
        pilotObj.departureAirport = Parser();
        ASSERT_TRUE(realtaxi::read(k.painted ? painted : rows, k.airport, &pilotObj.departureAirport));
        departFrom(k.stand, k.runway);
        pushBack(k.pushBackM);
        departureWithCrossings();
        const auto& pts = pilotObj.taxiPoints;
        ASSERT_GE(pts.size(), 2u);
        const Parser::runway& r = end(k.runway);
        const VK::TaxiPath::detail::TaxiRunwayRef rw =
            VK::TaxiPath::detail::FindAssignedRunway(pilotObj.departureAirport, k.runway);
        float along = 0.0f, cross = 0.0f;
        VK::TaxiPath::detail::RunwayFrame(rw, pts.back().lat, pts.back().lon, &along, &cross);
        EXPECT_EQ(DepartureTaxi_RouteBackTracks(&pilotObj), k.end == BackTrack);
        if (k.end == BackTrack) {
            EXPECT_LT(TaxiDistanceNm(pts.back().lat, pts.back().lon, r.lat, r.lon) * 1852.0, 5.0) << "at the end";
            ASSERT_FALSE(pilotObj.runwayCrossings.empty());
            EXPECT_TRUE(pilotObj.runwayCrossings.back().isTakeoffRunwayEntry);
            EXPECT_EQ(pilotObj.runwayCrossings.back().name, k.runway);
        } else if (k.end == AtTheHoldLine) {
            EXPECT_LT(nearestBarNm(pts.back().lat, pts.back().lon) * 1852.0, 10.0) << "at the hold line";
            EXPECT_GT(std::fabs(cross), r.width / 2.0f + 15.0f) << "clear of the runway's edge";
            EXPECT_LT(std::fabs(along), 60.0f) << "by the runway's end";
            for (const auto& c : pilotObj.runwayCrossings) EXPECT_NE(c.name, k.runway) << "held short of it";
        } else {
            EXPECT_LE(std::fabs(cross), r.width / 2.0f) << "on the runway";
            EXPECT_GT(along, 185.0f) << "where the taxiway meets the runway, well down it";
            EXPECT_LT(along, rw.lengthM / 2.0f);
        }
    }
}

// Painted lines that meet end in two nodes at one place, and a departure route may begin with
// both. Pushed back 30 m from these stands (the world's data), the route's first node lay 20 to
// 190 m behind the aircraft and the route came back from it past the aircraft or beside it
// (at Dublin's stand 15, 20 m behind and then straight on ahead): the leg between the two
// nodes, of no length, gave no direction to turn from, and the route was not joined where the
// aircraft meets it, so the lights led the pilot round behind the aircraft and back. The route
// now begins where the aircraft meets it, not behind it.
TEST_F(DepartureTaxiTest, ARouteBeginningWithTwoNodesAtOnePlaceIsJoinedWhereTheAircraftMeetsIt) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "shared data missing";
    struct Case {
        const char* airport;
        const char* stand;
        const char* runway;
    };
    const Case cases[] = {
        {"EIDW", "Stand 15", "29"},       {"EIME", "Heli Stand 7", "05"}, {"EGGD", "Stand 5", "27"},
        {"EGGD", "West Stand 29", "09"},  {"LEBB", "GA Stand G10", "10"}, {"LFBD", "Ramp Mil 3", "05"},
        {"EGGD", "West Stand 25R", "09"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.airport) + " " + k.stand + " to " + k.runway);
        pilotObj.departureAirport = Parser();
        ASSERT_TRUE(realtaxi::read(cut, k.airport, &pilotObj.departureAirport));
        ASSERT_TRUE(pilotObj.departureAirport.taxiEdges.empty()) << "a network of painted lines";
        departFrom(k.stand, k.runway);
        pushBack(30.0);
        pilotObj.taxiPoints.clear();
        TracciaTaxiPath(&pilotObj);
        const auto& pts = pilotObj.taxiPoints;
        ASSERT_GE(pts.size(), 2u);
        const double gapM = TaxiDistanceNm(pilotObj.lat, pilotObj.lon, pts[0].lat, pts[0].lon) * 1852.0;
        const double cosLat = geo::CosDeg(pilotObj.lat);
        double off = std::fabs(geo::FlatBearing(pilotObj.lat, pilotObj.lon, pts[0].lat, pts[0].lon, cosLat) -
                               TrueHeadingOf(&pilotObj));
        off = std::fmod(off, 360.0);
        if (off > 180.0) off = 360.0 - off;
        EXPECT_FALSE(gapM > 20.0 && off > 120.0) << "the route begins " << gapM << " m away, " << off
                                                 << " degrees off the nose";
    }
}

// Stands whose own apron lines lead to no runway, beside a network that does. The nodes
// searched round the runway's end reach far out (a few hundred metres), over the aircraft's
// apron: the start was the node of those lines nearest the aircraft, and, as they come no
// nearer the runway's end than it, the route was that one node, well beside the runway, and
// laid no lights. The route starts instead on the lines that lead to the runway, as it does
// for the other runways from the same stand. At Cleveland the terminal A lines reach no
// runway (a route to 24C was one node 384 m beside it; 06C's route goes from the lines
// 103 m off); at Leeds Bradford the ramp's lead-in lines stop short of the taxiway to 32.
TEST_F(DepartureTaxiTest, AStandOnLinesThatReachNoRunwayStartsOnTheLinesThatDo) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no world data";
    struct Case {
        const char *airport, *stand, *runway;
    };
    const Case cases[] = {
        {"KCLE", "Gate A11", "24C"},
        {"KCLE", "Gate A3", "24C"},
        {"EGNM", "New Ramp Start 1", "32"},
        {"EGNM", "New Ramp Start 9", "32"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.airport) + " '" + k.stand + "' to " + k.runway);
        pilotObj.departureAirport = Parser();
        ASSERT_TRUE(realtaxi::read(cut, k.airport, &pilotObj.departureAirport));
        ASSERT_TRUE(pilotObj.departureAirport.taxiEdges.empty()) << "a network of painted lines";
        departFrom(k.stand, k.runway);
        pushBack(30.0);
        departureWithCrossings();
        const auto& pts = pilotObj.taxiPoints;
        ASSERT_GE(pts.size(), 2u) << "a route that lays lights";
        EXPECT_LT(TaxiDistanceNm(pilotObj.lat, pilotObj.lon, pts.front().lat, pts.front().lon) * 1852.0,
                  kDepartureMaxStartGapM);
        // It ends at the departure runway: on its pavement, entered there for the take-off,
        // or at a hold line of it, short of it; never across it.
        const Parser::runway& r = end(k.runway);
        const VK::TaxiPath::detail::TaxiRunwayRef rw =
            VK::TaxiPath::detail::FindAssignedRunway(pilotObj.departureAirport, k.runway);
        float along = 0.0f, cross = 0.0f;
        VK::TaxiPath::detail::RunwayFrame(rw, pts.back().lat, pts.back().lon, &along, &cross);
        const bool onIt = std::fabs(cross) <= r.width / 2.0f && along >= 0.0f && along <= rw.lengthM;
        const bool atBar = nearestBarNm(pts.back().lat, pts.back().lon) * 1852.0 < 50.0 && along <= rw.lengthM / 2.0f;
        EXPECT_TRUE(onIt || atBar) << "ends " << along << " m along, " << cross << " m off the runway";
        for (const auto& c : pilotObj.runwayCrossings) {
            if (c.name == std::string(k.runway)) {
                EXPECT_TRUE(c.isTakeoffRunwayEntry) << "crossed at " << c.routeIndex;
            }
        }
    }
}

// Arrivals at painted-line networks whose line towards the stand leaves the taxiway at a
// sharp angle facing the way the aircraft comes, or that lead past the stand to a node the
// stand's own line starts from: the route turns off where the pavement lets it, cutting the
// corner or leaving the taxiway before the turn, and never runs out past the turn-off and
// back by more than 120 degrees, over legs longer than 2 m, the leg from where the aircraft
// stands included:
// - Tunica (KUTA), "Airline Terminal" from 17: the apron's line leaves the parallel taxiway
//   back north-west; the route cuts across the apron's mouth onto it;
// - Pontiac (KPTK), "Terminal Start" (no heading) from 09R: the way to the apron ran on to a
//   junction north of it and back;
// - Elmira (KELM), "Terminal" (no heading) from 10: the route ran out past the line into the
//   apron to a node 30 m on and back;
// - Tyumen (USTL), "New Ramp Start 39", and Hannover (EDDV), "Custom Startup Location" (no
//   heading): the same at an apron's corner.
// Every leg near the stand keeps to the pavement and meets no runway, and the route ends on
// the stand.
TEST_F(DepartureTaxiTest, AnArrivalTurnsOffTowardsItsStandWithoutRunningPastAndBack) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no world data";
    struct Case {
        const char* airport;
        const char* runway;
        double lat, lon;
        float heading;
        const char* stand;
    };
    const Case cases[] = {
        {"KUTA", "17", 34.6921349, -90.3508311, 256.0f, "Airline Terminal"},
        {"KPTK", "09R", 42.6640778, -83.4231023, 225.0f, "Terminal Start"},
        {"KELM", "10", 42.1588211, -76.8911512, 322.0f, "Terminal"},
        {"USTL", "20", 57.1483040, 65.4724890, 330.0f, "New Ramp Start 39"},
        {"EDDV", "09R", 52.4559746, 9.6828800, 4.0f, "Custom Startup Location"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.airport << " " << k.runway << " " << k.lat << " " << k.lon << " to "
                                        << k.stand);
        Parser& m = pilotObj.arrivalAirport;
        m = Parser();
        ASSERT_TRUE(realtaxi::read(cut, k.airport, &m));
        const Parser::parking* stand = StandNamed(m, k.stand);
        ASSERT_NE(stand, nullptr);
        ASSERT_TRUE(VK::TaxiPath::TaxiPavementCovers(m, stand->lat, stand->lon));
        pilotObj.lat = k.lat;
        pilotObj.lon = k.lon;
        pilotObj.heading = k.heading;
        std::snprintf(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "%s", k.runway);
        pilotObj.RunwayParking.lat = static_cast<float>(stand->lat);
        pilotObj.RunwayParking.lon = static_cast<float>(stand->lon);
        pilotObj.RunwayParking.heading = stand->heading;
        std::snprintf(pilotObj.RunwayParking.name, sizeof pilotObj.RunwayParking.name, "%s", k.stand);
        TracciaTaxiPathToParking(&pilotObj);
        std::vector<pilot::linePoint> pts;
        pilot::linePoint aircraft;
        aircraft.lat = pilotObj.lat;
        aircraft.lon = pilotObj.lon;
        pts.push_back(aircraft);
        for (const pilot::linePoint& p : pilotObj.taxiPoints)
            if (TaxiDistanceNm(pts.back().lat, pts.back().lon, p.lat, p.lon) * 1852.0 > 2.0) pts.push_back(p);
        ASSERT_GE(pts.size(), 3u);
        EXPECT_LT(TaxiDistanceNm(pts.back().lat, pts.back().lon, stand->lat, stand->lon), 0.001);
        std::string text;
        for (const pilot::linePoint& p : pts) text += " (" + std::to_string(p.lat) + "," + std::to_string(p.lon) + ")";
        const auto nearStand = [&](const pilot::linePoint& p) {
            return TaxiDistanceNm(p.lat, p.lon, stand->lat, stand->lon) * 1852.0 <= 130.0;
        };
        for (std::size_t i = 1; i < pts.size(); ++i) {
            const pilot::linePoint& a = pts[i - 1];
            const pilot::linePoint& b = pts[i];
            if (!nearStand(a) || !nearStand(b)) continue;
            const double skip = i + 1 == pts.size() ? 5.0 : 0.0;
            EXPECT_LE(VK::TaxiPath::TaxiPavementGapM(m, a.lat, a.lon, b.lat, b.lon, skip), VK::TaxiPath::kOffPavementM)
                << "leg to point " << i << " of " << pts.size() << ":" << text;
            EXPECT_FALSE(VK::TaxiPath::detail::LegMeetsRunway(m, a.lat, a.lon, b.lat, b.lon))
                << "leg to point " << i << " of " << pts.size() << ":" << text;
        }
        for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
            const auto& a = pts[i - 1];
            const auto& b = pts[i];
            const auto& c = pts[i + 1];
            const double cosLat = std::cos(b.lat * M_PI / 180.0);
            const double in = std::atan2((b.lon - a.lon) * cosLat, b.lat - a.lat) * 180.0 / M_PI;
            const double out = std::atan2((c.lon - b.lon) * cosLat, c.lat - b.lat) * 180.0 / M_PI;
            const double turn = std::fabs(std::fmod(out - in + 540.0, 360.0) - 180.0);
            EXPECT_LE(turn, 120.0) << "at point " << i << " of " << pts.size() << ":" << text;
        }
    }
}

// Resolute Bay (painted lines): runway 12T/30T is numbered by its true heading. From either
// stand the way to 12T comes onto the runway beside 30T's threshold and backtracks: the one
// meeting with the runway is the take-off entry of 12T. Before, 12T's other end was taken
// for "30" and so for another runway: the route held a second crossing at the same point,
// of 30T, as a runway to be cleared across.
TEST_F(DepartureTaxiTest, ARunwayNumberedByTrueHeadingIsMetOnceAsTheTakeoffEntry) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no world data";
    for (const char* stand : {"Parking 1", "Parking 2"}) {
        SCOPED_TRACE(stand);
        pilotObj.departureAirport = Parser();
        ASSERT_TRUE(realtaxi::read(cut, "CYUX", &pilotObj.departureAirport));
        departFrom(stand, "12T");
        departureWithCrossings();
        ASSERT_GE(pilotObj.taxiPoints.size(), 2u);
        std::string met;
        for (const auto& c : pilotObj.runwayCrossings) met += c.name + (c.isTakeoffRunwayEntry ? " (entry) " : " ");
        ASSERT_EQ(pilotObj.runwayCrossings.size(), 1u) << met;
        EXPECT_EQ(pilotObj.runwayCrossings[0].name, "12T");
        EXPECT_TRUE(pilotObj.runwayCrossings[0].isTakeoffRunwayEntry);
    }
}

// Painted lines: runway ends named with one digit and no leading zero, 4/22 at Vero Beach,
// 9L/27R at Grand Forks. Departing from the stands, the runway is met at most once, as the
// take-off entry of the runway taken off from (a route that ends at the hold line short of
// it does not meet it). Before, 22's other end was worked out as "04" (27R's as "09L"),
// never equal to the data's "4": the end "4" was taken for another runway, and the way onto
// 22 came out as a crossing of runway 4 to be cleared across besides the take-off entry.
TEST_F(DepartureTaxiTest, ARunwayEndNamedWithoutALeadingZeroIsTheTakeoffRunwaysOwnEnd) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no world data";
    struct Case {
        const char *airport, *stand, *runway, *otherEnd;
        int meetings;  // with the runway taken off from
    };
    const Case cases[] = {
        {"KVRB", "Apron A", "22", "4", 1},       {"KVRB", "West Hangars", "22", "4", 1},
        {"KVRB", "Main Terminal", "22", "4", 0}, {"KVRB", "CAX FBO", "22", "4", 0},
        {"KVRB", "Apron A", "4", "22", 0},       {"KGFK", "A ramp", "27R", "9L", 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.airport) + " " + k.stand + " to " + k.runway);
        pilotObj.departureAirport = Parser();
        ASSERT_TRUE(realtaxi::read(cut, k.airport, &pilotObj.departureAirport));
        departFrom(k.stand, k.runway);
        departureWithCrossings();
        ASSERT_GE(pilotObj.taxiPoints.size(), 2u);
        std::string met;
        for (const auto& c : pilotObj.runwayCrossings) met += c.name + (c.isTakeoffRunwayEntry ? " (entry) " : " ");
        int meetings = 0;
        for (const auto& c : pilotObj.runwayCrossings)
            if (c.name == k.runway || c.name == k.otherEnd) {
                ++meetings;
                EXPECT_EQ(c.name, k.runway) << met;
                EXPECT_TRUE(c.isTakeoffRunwayEntry) << met;
            }
        EXPECT_EQ(meetings, k.meetings) << met;
    }
}

// RAF Lyneham (the world's data, a network of painted lines alone): from Herc Ramp 1, pushed
// back, the lights to 24 lead onto it where its taxiway meets it by the threshold, and their
// stop at its bar is the holding point: the entry needs no clearance of its own. That bar
// lies 280 m from the runway's end, beyond the radius the holding point is otherwise found in.
// An aircraft that rolled on past the bar while the radio was busy and stopped short of 24
// was never at its holding point once the radio was free: no take-off to ask for. Now,
// stopped on the lights before 24 within the reach a request is offered from, it holds there
// and is at its holding point; still rolling, off the lights, behind the bar or on 24's
// pavement it is not, and nothing is said to one that stopped.
TEST_F(DepartureTaxiTest, AnAircraftRolledOnPastTheDepartureRunwaysBarIsAtItsHoldingPoint) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no world data";
    ASSERT_TRUE(realtaxi::read(cut, "EGDL", &pilotObj.departureAirport));
    departFrom("Herc Ramp 1", "24");
    pushBack(30.0);
    departureWithCrossings();
    auto& crossings = pilotObj.runwayCrossings;
    const auto entry = std::find_if(crossings.begin(), crossings.end(),
                                    [](const pilot::runwayCrossing& c) { return c.isTakeoffRunwayEntry; });
    ASSERT_NE(entry, crossings.end());
    pilot::runwayCrossing& c = *entry;
    ASSERT_FALSE(TaxiPathfinding_TakeoffRunwayEntryNeedsClearance(&pilotObj, c)) << "the bar is the holding point";
    ASSERT_GE(c.guideIndex, 0);
    for (auto& earlier : crossings) {
        if (&earlier == &c) break;
        earlier.crossingCleared = earlier.vacatedReported = true;
    }
    pilotObj.currentCrossingIndex = static_cast<int>(&c - crossings.data());
    const Parser::runway& r24 = end("24");
    const Parser::runway& r06 = end("06");
    CopyText(pilotObj.nomeVolo, "N738VL");
    pilotObj.isTaxiingApproved = 1;
    pilotObj.onGround = 1;

    const auto offCentreLineM = [&](const pilot::linePoint& p) {
        return geo::FlatSignedPerp(geo::FlatOffsetWrapped(r24.lat, r24.lon, p.lat, p.lon, geo::kNmPerDegree),
                                   r24.heading) *
               geo::kMetresPerNm;
    };
    const double barSide = offCentreLineM(taxiGuide[static_cast<std::size_t>(c.guideIndex)]);
    double onPavementM = 0.0;  // along the lights from the bar, 5 m onto 24's pavement
    while (onPavementM < 150.0 && !onRunwayPavement(r24, r06, alongTheLightsFrom(c.guideIndex, onPavementM, 0.0).lat,
                                                    alongTheLightsFrom(c.guideIndex, onPavementM, 0.0).lon))
        onPavementM += 1.0;
    ASSERT_LT(onPavementM, 150.0);
    onPavementM += 5.0;

    struct Case {
        const char* what;
        double alongM, sideM;
        float speed;  // m/s
        bool holds;
    };
    const Case cases[] = {
        {"at the bar", 0.0, 0.0, 0.0f, true},
        {"rolled 10 m on, stopped", 10.0, 0.0, 0.0f, true},
        {"rolled 25 m on, stopped 4 m beside the lights", 25.0, -4.0, 0.5f, true},
        {"rolled 20 m on, still rolling", 20.0, 0.0, 5.0f, false},
        {"15 m behind the bar", -15.0, 0.0, 0.0f, false},
        {"15 m on, 15 m beside the lights", 15.0, 15.0, 0.0f, false},
        {"on 24's pavement, stopped", onPavementM, 0.0, 0.0f, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c.holdShortReached = false;
        c.approachConf = true;
        pilotObj.isOnHoldingPoint = 0;
        pilotObj.isRadioBusy = 0;
        pipeline.clear();
        const pilot::linePoint p = alongTheLightsFrom(c.guideIndex, k.alongM, k.sideM);
        pilotObj.lat = p.lat;
        pilotObj.lon = p.lon;
        pilotObj.speed = k.speed;
        const double off = offCentreLineM(p);
        if (k.holds) {
            ASSERT_GT(off * barSide, 0.0) << "on the bar's side";
            ASSERT_GT(std::fabs(off), r24.width / 2.0 + 3.0) << "off the pavement";
            ASSERT_GT(TaxiDistanceNm(p.lat, p.lon, r24.lat, r24.lon), 0.1) << "beyond the holding point's radius";
        }
        CheckIsOnHoldShortRunway(&pilotObj);
        EXPECT_EQ(c.holdShortReached, k.holds) << off << " m off the centre line";
        EXPECT_EQ(pilotObj.isOnHoldingPoint, k.holds ? 1 : 0);
        EXPECT_TRUE(pipeline.isEmpty()) << pipeline.peekNext().text;
    }
    pipeline.clear();
}

// A departure route too short to show a light is either where the aircraft already stands
// (a start at the runway's holding point) or none at all: never a stub of line near the
// runway, far from the aircraft, that the pilot is cleared along with nothing lit to follow.
TEST_F(DepartureTaxiTest, ARouteTooShortToLightIsNoneUnlessItEndsAtTheAircraft) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no world data";
    enum Expect { kLit, kNone, kShortAtAircraft };
    struct Case {
        const char *airport, *stand, *runway;
        double pushBackM;
        Expect expect;
    };
    const Case cases[] = {
        // Stands whose only way found to the runway is a stub of line beside it, 100-300 m off
        // over the grass.
        {"NZKK", "GA_Ramp_10", "15L", 0.0, kNone},
        {"LSZR", "GA east 1", "10L", 0.0, kNone},
        {"EGSG", "North Apron 1", "22R", 0.0, kNone},
        {"DFCC", "Ramp Start 1", "09", 30.0, kNone},
        // The same from the shared builder: a bar's short line 130 m off.
        {"YSCB", "GA Parking Grass 2", "12", 0.0, kNone},
        // From the same stand the paved runway is led to.
        {"NZKK", "GA_Ramp_10", "15", 0.0, kLit},
        // A start at the runway's holding point keeps the route that ends where it stands.
        {"KRKP", "Hold Short Rwy 18", "18", 0.0, kShortAtAircraft},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.airport) + " " + k.stand + " to " + k.runway);
        pilotObj.departureAirport = Parser();
        ASSERT_TRUE(realtaxi::read(cut, k.airport, &pilotObj.departureAirport));
        departFrom(k.stand, k.runway);
        pushBack(k.pushBackM);
        pilotObj.taxiPoints.clear();
        TracciaTaxiPath(&pilotObj);
        const auto& pts = pilotObj.taxiPoints;
        switch (k.expect) {
            case kNone:
                EXPECT_LT(pts.size(), 2u);
                break;
            case kLit:
                EXPECT_TRUE(TaxiGuide_RouteLit(&pilotObj)) << pts.size() << " points";
                break;
            case kShortAtAircraft:
                ASSERT_GE(pts.size(), 2u);
                EXPECT_FALSE(TaxiGuide_RouteLit(&pilotObj));
                EXPECT_LT(TaxiDistanceNm(pilotObj.lat, pilotObj.lon, pts.back().lat, pts.back().lon) * 1852.0, 30.0);
                break;
        }
    }
}

// Arrivals at painted-line networks where a taxiway joins the one the aircraft taxies on at
// an acute angle: the shortest way to each node took the sharp fork, from which the way on
// turns back by 135-145 degrees, though another way on (round by the other fork, or on to the
// next junction) turns far less. The lights now take that way, and never turn back by more
// than 120 degrees:
// - Brussels (EBBR) from 02's exits to 'ABELAG': the route ran north past the apron's
//   taxiway and turned back 135 degrees into it, or (from the far exit) 141 degrees at once;
// - Dayton (KDAY) from 06L's exits to the hangars: the taxiway from the north joins the
//   east-west one facing west, and the route turned back 145 degrees east onto it.
TEST_F(DepartureTaxiTest, AnArrivalTakesTheForkThatLeadsOnRatherThanTurningBackAtASharpJunction) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no world data";
    const ExitToStand cases[] = {
        {"EBBR", "02", 50.892959, 4.491924, 310.6f, "ABELAG"},
        {"EBBR", "02", 50.890514, 4.495074, 104.4f, "ABELAG"},
        {"EBBR", "02", 50.902565, 4.501146, 65.5f, "ABELAG"},
        {"KDAY", "06L", 39.910709, -84.213951, 194.0f, "Hanger 1"},
        {"KDAY", "06L", 39.906021, -84.223462, 145.3f, "Hanger 1"},
        // The way on that turns less, where it would end by turning back into the stand, is
        // not taken.
        {"LEBL", "02", 41.3013420, 2.0936569, 290.0f, "81 T2/R3"},
        {"LEBL", "02", 41.3067474, 2.0918989, 320.0f, "81 T2/R3"},
        {"LEBL", "02", 41.3096886, 2.0935160, 280.0f, "81 T2/R3"},
    };
    for (const ExitToStand& k : cases) {
        SCOPED_TRACE(testing::Message() << k.airport << " " << k.runway << " " << k.lat << " " << k.lon << " to "
                                        << k.stand);
        const Parser::parking* stand = wayInFromExit(cut, k);
        ASSERT_NE(stand, nullptr);
        const auto& pts = pilotObj.taxiPoints;
        ASSERT_GE(pts.size(), 3u);
        EXPECT_LT(TaxiDistanceNm(pts.back().lat, pts.back().lon, stand->lat, stand->lon) * 1852.0, 3.0);
        std::string where;
        EXPECT_LE(SharpestTurnAlong(pts, &where), 120.0) << "at " << where;
    }
}

// RAF Lyneham (the world's data, a network of painted lines alone): from Herc Ramp 1, pushed
// back, the way to 24 crosses 18/36 westwards to where two lines meet in a V 60 m west of its
// centre line, turns back there and crosses it again eastwards, the second meeting some 30 m
// from the first. Each is a crossing of its own, held short of and cleared: the second at the
// V, once the first is vacated. Driven along the lights (the guide as the plugin lays it),
// cleared at each stop, the aircraft was told it crossed 18 without a clearance while it
// crossed on the first one's, when it passed near the second meeting, and again once past it.
TEST_F(DepartureTaxiTest, ARunwayCrossedAndCrossedBackAtAVBesideItIsNeverCalledUncleared) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no world data";
    ASSERT_TRUE(realtaxi::read(cut, "EGDL", &pilotObj.departureAirport));
    departFrom("Herc Ramp 1", "24");
    pushBack(30.0);
    pilotObj.taxiPoints.clear();
    TracciaTaxiPath(&pilotObj);
    taxiGuide.clear();
    TracciaTaxiGuide(&pilotObj);
    DetectRunwayCrossings(&pilotObj);
    auto& crossings = pilotObj.runwayCrossings;
    std::string met;
    for (const auto& c : crossings) met += c.name + " ";
    ASSERT_EQ(crossings.size(), 3u) << met;
    ASSERT_EQ(crossings[0].name, "18");
    ASSERT_EQ(crossings[1].name, "18");
    ASSERT_TRUE(crossings[2].isTakeoffRunwayEntry) << met;
    ASSERT_LT(
        TaxiDistanceNm(crossings[0].isectLat, crossings[0].isectLon, crossings[1].isectLat, crossings[1].isectLon) *
            1852.0,
        40.0)
        << "the two meetings lie close together";
    CopyText(pilotObj.nomeVolo, "N738VL");
    pilotObj.isTaxiingApproved = 1;
    pilotObj.isRadioBusy = 0;
    pipeline.clear();
    std::string said;
    taxiAlongTheLights([&] {
        while (!pipeline.isEmpty()) {
            said += pipeline.peekNext().text + std::string("\n");
            pipeline.clear();
        }
        pilotObj.isRadioBusy = 0;
    });
    EXPECT_EQ(said, "");
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(crossings[k].crossingCleared);
        EXPECT_TRUE(crossings[k].runwayVacated);
    }
    EXPECT_EQ(pilotObj.currentCrossingIndex, 2) << "on to 24";
}

// Arrivals at painted-line fields whose stand lies right beside where the runway's exit
// leaves the aircraft: the route began at the join or node a few metres behind or beside the
// aircraft (or ran on to a node past the stand) and turned back by 145-180 degrees into the
// stand. The lights now lead from the aircraft into the stand, turning by no more than 120
// degrees anywhere (the leg from the aircraft included), keeping to the pavement, meeting no
// runway, and ending on the stand:
// - Mukah (WBGK) from 8's exit: the route ran 11 m back behind the aircraft to node 9;
// - Borroloola (YBRL) from 02's exit, to stands 16 and 17: 7 m back to node 8;
// - Margaret River (YMGT), Cambridge (KCSB), Waala (NWWC), Roros (ENRO): back to the join;
// - Fife (EGPJ), Brown County (KGEO), Samui (VTSM): back to the node beside it.
TEST_F(DepartureTaxiTest, AnArrivalLedFromTheAircraftIntoAStandBesideTheExitDoesNotDoubleBack) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no world data";
    const ExitToStand cases[] = {
        {"WBGK", "8", 2.9071285, 112.0806271, 171.0f, "Mukah Ramp Start"},
        {"YBRL", "02", -16.0713246, 136.3052504, 111.0f, "New Ramp Start 16"},
        {"YBRL", "02", -16.0713246, 136.3052504, 111.0f, "New Ramp Start 17"},
        {"YMGT", "02", -33.9280413, 115.0999796, 284.0f, "New Ramp Start 19"},
        {"KCSB", "14", 40.3036215, -100.1597312, 66.0f, "New Ramp Start 3"},
        {"NWWC", "09", -19.7205125, 163.6597756, 197.0f, "New Ramp Start 23"},
        {"ENRO", "14", 62.5761587, 11.3524924, 43.0f, "Ramp"},
        {"EGPJ", "25", 56.1842302, -3.2185247, 335.0f, "Apron 2"},
        {"KGEO", "35", 38.8826663, -83.8833907, 259.0f, "Parking 1"},
        {"VTSM", "17", 9.5512630, 100.0627361, 117.0f, "Platform"},
        {"VTSM", "35", 9.5513289, 100.0627306, 54.0f, "Platform"},
    };
    for (const ExitToStand& k : cases) {
        SCOPED_TRACE(testing::Message() << k.airport << " " << k.runway << " " << k.lat << " " << k.lon << " to "
                                        << k.stand);
        const Parser::parking* stand = wayInFromExit(cut, k);
        ASSERT_NE(stand, nullptr);
        const Parser& m = pilotObj.arrivalAirport;
        ASSERT_GE(pilotObj.taxiPoints.size(), 2u);
        EXPECT_LT(
            TaxiDistanceNm(pilotObj.taxiPoints.back().lat, pilotObj.taxiPoints.back().lon, stand->lat, stand->lon) *
                1852.0,
            3.0);
        std::vector<pilot::linePoint> driven;
        pilot::linePoint aircraft;
        aircraft.lat = k.lat;
        aircraft.lon = k.lon;
        driven.push_back(aircraft);
        driven.insert(driven.end(), pilotObj.taxiPoints.begin(), pilotObj.taxiPoints.end());
        std::string where;
        EXPECT_LE(SharpestTurnAlong(driven, &where), 120.0) << "at " << where;
        for (std::size_t i = 1; i < driven.size(); ++i) {
            const pilot::linePoint& a = driven[i - 1];
            const pilot::linePoint& b = driven[i];
            const double skip = i + 1 == driven.size() ? 5.0 : 0.0;
            EXPECT_LE(VK::TaxiPath::TaxiPavementGapM(m, a.lat, a.lon, b.lat, b.lon, skip), VK::TaxiPath::kOffPavementM)
                << "leg to point " << i << " of " << driven.size();
            EXPECT_FALSE(VK::TaxiPath::detail::LegMeetsRunway(m, a.lat, a.lon, b.lat, b.lon))
                << "leg to point " << i << " of " << driven.size();
        }
    }
}

// Shannon (the world's data, a network of painted lines alone): the apron's line, which the
// lead-ins of stands 21 to 43 meet, crosses the line of taxiway D2 and stops 28 m past it,
// with no node of either where they cross, and nothing else joins the two. The apron was a
// network of its own: no departure from its west stands reached 22, whose way off the apron
// is D2, and no arrival from 06 (rolled out to its far end, where D2 leaves the runway)
// reached its stands. Joined where they cross, both get a route through the crossing.
TEST_F(DepartureTaxiTest, ShannonApronLineRunningPastTaxiwayD2IsJoinedWhereItCrossesIt) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no world data";
    ASSERT_TRUE(realtaxi::read(cut, "EINN", &pilotObj.departureAirport));
    const Parser& m = pilotObj.departureAirport;
    // Where the two lines cross: the apron's piece from 52.69316628 -8.91720051 to its end at
    // 52.69219618 -8.91531831 over D2's from 52.69239995 -8.91557079 to 52.69173732 -8.91646791.
    const double crossingLat = 52.6923556, crossingLon = -8.9156285;
    const auto throughCrossing = [&](const auto& pts) {
        for (const auto& p : pts)
            if (TaxiDistanceNm(p.lat, p.lon, crossingLat, crossingLon) * 1852.0 < 2.0) return true;
        return false;
    };
    // Departures to 22: each route ends on D2 where it meets runway 04/22.
    const Parser::runway& r04 = end("04");
    const Parser::runway& r22 = end("22");
    for (const char* stand : {"Stand 30", "Stand 34", "Stand 39", "Stand 43"}) {
        SCOPED_TRACE(std::string(stand) + " to 22");
        departFrom(stand, "22");
        pilotObj.taxiPoints.clear();
        TracciaTaxiPath(&pilotObj);
        const auto& pts = pilotObj.taxiPoints;
        ASSERT_GE(pts.size(), 3u);
        EXPECT_TRUE(throughCrossing(pts));
        // Metres of the route's last point off 04/22's centre line.
        const double cosLat = std::cos(r04.lat * M_PI / 180.0);
        const double ex = (r22.lon - r04.lon) * cosLat, ey = r22.lat - r04.lat;
        const double px = (pts.back().lon - r04.lon) * cosLat, py = pts.back().lat - r04.lat;
        const double offM = std::fabs(ex * py - ey * px) / std::hypot(ex, ey) * 111320.0;
        EXPECT_LT(offM, 100.0) << "the route ends at " << pts.back().lat << " " << pts.back().lon;
    }
    // Arrivals from 06, rolled out 3 km to its far end.
    realtaxi::landedOn(end("06"), 3000.0, &pilotObj);
    const std::vector<bool> reachable = ArrivalParkingsReachable(m, "06", pilotObj.lat, pilotObj.lon, pilotObj.heading);
    ASSERT_EQ(reachable.size(), m.parkings.size());
    const double landedLat = pilotObj.lat, landedLon = pilotObj.lon;
    const float landedHeading = pilotObj.heading;
    for (const char* name : {"Stand 21", "Stand 26", "Stand 28", "Stand 32"}) {
        SCOPED_TRACE(std::string("from 06 to ") + name);
        const Parser::parking* stand = StandNamed(m, name);
        ASSERT_NE(stand, nullptr);
        EXPECT_TRUE(reachable[static_cast<std::size_t>(stand - m.parkings.data())]);
        pilotObj.lat = landedLat;
        pilotObj.lon = landedLon;
        pilotObj.heading = landedHeading;
        pilotObj.RunwayParking.lat = stand->lat;
        pilotObj.RunwayParking.lon = stand->lon;
        pilotObj.RunwayParking.heading = stand->heading;
        CopyText(pilotObj.RunwayParking.name, name);
        TracciaTaxiPathToParking(&pilotObj);
        const auto& pts = pilotObj.taxiPoints;
        ASSERT_GE(pts.size(), 3u);
        EXPECT_TRUE(throughCrossing(pts));
        EXPECT_LT(TaxiDistanceNm(pts.back().lat, pts.back().lon, stand->lat, stand->lon) * 1852.0, 1.0);
    }
}

}  // namespace file_DepartureTaxiTest
