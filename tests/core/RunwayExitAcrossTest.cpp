// The runway-exit route on networks the plugin builds from the painted lines, where a
// taxiway's two line ends on either side of a runway are joined across it: that edge is a
// crossing of the runway, and the exit's lights never take it as the way off.
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <string>
#include <vector>

#include "AptDatFixtures.h"
#include "RealTaxiAirports.h"
#include "base/FixedText.h"
#include "base/Pilot.h"
#include "taxi/DepartureTaxi.h"

namespace file_RunwayExitAcrossTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

class RunwayExitAcrossTest : public AptDatTestBase {};

// Metres along a runway end's centre line from its threshold, and to its right.
void frameOf(const Parser::runway& end, double lat, double lon, double* along, double* across) {
    const double n = (lat - end.lat) * 111320.0;
    const double e = (lon - end.lon) * 111320.0 * std::cos(end.lat * geo::kDegToRad);
    const double h = end.heading * geo::kDegToRad;
    *along = n * std::cos(h) + e * std::sin(h);
    *across = e * std::cos(h) - n * std::sin(h);
}

// The runway-exit route of an aircraft landed on `end` (of the arrival airport set) and rolled
// out `rolledM` down it: its points in `end`'s frame, and as text for messages. `built` is
// false where the builder gives none.
struct ExitRoute {
    bool built = false;
    std::vector<pilot::linePoint> points;
    std::vector<double> along, across;
    std::string text;
};
ExitRoute exitRouteFrom(const Parser::runway& end, double rolledM) {
    realtaxi::landedOn(end, rolledM, &pilotObj);
    ExitRoute r;
    r.built = TracciaTaxiPathToRunwayExit(&pilotObj);
    if (!r.built) return r;
    r.points = pilotObj.taxiPoints;
    r.along.resize(r.points.size());
    r.across.resize(r.points.size());
    for (std::size_t i = 0; i < r.points.size(); ++i) {
        frameOf(end, r.points[i].lat, r.points[i].lon, &r.along[i], &r.across[i]);
        r.text += " (" + std::to_string(std::lround(r.along[i])) + "," + std::to_string(std::lround(r.across[i])) + ")";
    }
    return r;
}

// Expects no leg of the route to run from one side of the runway to the other: two points each
// more than a quarter of its width off the centre line, on either side.
void expectNoLegAcross(const ExitRoute& r, const Parser::runway& end) {
    const double quarter = end.width / 4.0;
    for (std::size_t i = 0; i + 1 < r.points.size(); ++i)
        EXPECT_FALSE(r.across[i] * r.across[i + 1] < 0.0 && std::fabs(r.across[i]) > quarter &&
                     std::fabs(r.across[i + 1]) > quarter)
            << "leg " << i << " across the runway:" << r.text;
}

// From every roll-out on the runway landed on, the exit's lights (where the builder gives
// one) leave it to one side: no leg runs from one side of the runway to the other (two
// points each more than a quarter of its width off the centre line, on either side), and,
// where `vacated`, the aircraft at their end is off the runway.
// - El Centro (tests/fixtures/apt/KNJK.dat): taxiways 5 and 6 meet runway 12/30 from either
//   side 580 m down 12, their lines stopping at its edges, 61 m apart; the two ends are joined
//   across it. The exit off 12 and 30 was that join: to 5's end on one edge, across the runway
//   to 6's on the other, and no farther, 30 m from the centre line.
// - Pago Pago, 23 rolled out past its middle: short strokes across both edges of 05/23 are
//   joined across it two by two, and the exit ran from one edge across to the other, 25 m from
//   the centre line (the way off lies behind, by the taxiway in the middle).
// - Rockhampton, 33 rolled out 1,650 m and more: boxes painted on both edges joined across the
//   runway, the exit running from one box over to the other.
// - Cairns, 15 rolled out 600 m: from a box on one edge across to taxiway 7 on the other.
// - KOSH 22, KTKI 35, KRKS 03 and KRIC 25: the exit found leaves to one side, but the way to
//   it laid from the runway went to the other edge first and from there across the runway
//   (KOSH: to the right edge, then over to 93 m left of the centre line).
// - St Barthelemy, 28 (15 m wide) rolled out 450 m: the way off to the south reaches the apron
//   55 m off the centre line and turns back up a line to 28 m off it, short of the hold line;
//   the lights led on from there over the runway near its end, to 23 m north of it.
// Pago Pago, Rockhampton, Cairns, St Barthelemy and the four before it are the world's data.
TEST_F(RunwayExitAcrossTest, TheExitNeverLeavesAcrossTheRunwayLandedOn) {
    struct Case {
        const char* airport;
        bool fixture;  // tests/fixtures/apt/<airport>.dat, else the world's data
        const char* runway;
        double fromM, toM, stepM;  // the roll-outs
        bool vacated;              // the aircraft at the exit's end is off the runway
    };
    const Case cases[] = {
        {"KNJK", true, "12", 150.0, 500.0, 50.0, true},     {"KNJK", true, "30", 1350.0, 1500.0, 50.0, true},
        {"NSTU", false, "23", 2250.0, 2550.0, 150.0, true}, {"YBRK", false, "33", 1650.0, 1950.0, 150.0, false},
        {"YBCS", false, "15", 450.0, 600.0, 150.0, false},  {"KOSH", false, "22", 300.0, 600.0, 150.0, true},
        {"KTKI", false, "35", 150.0, 1350.0, 150.0, true},  {"KRKS", false, "03", 150.0, 1050.0, 150.0, true},
        {"KRIC", false, "25", 150.0, 450.0, 150.0, true},   {"TFFJ", false, "28", 150.0, 600.0, 50.0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.airport) + " " + k.runway);
        Parser m;
        if (k.fixture) {
            ASSERT_EQ(read(m, aptfixture::fixturePath(std::string(k.airport) + ".dat"), k.airport), 1);
        } else {
            const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
            if (cut.path.empty()) continue;  // no shared data
            ASSERT_TRUE(realtaxi::read(cut, k.airport, &m));
        }
        const Parser::runway* end = nullptr;
        for (const Parser::runway& r : m.runways)
            if (std::string(r.name) == k.runway) end = &r;
        ASSERT_NE(end, nullptr);
        pilotObj.departureAirport = Parser();
        pilotObj.arrivalAirport = m;
        for (double along = k.fromM; along <= k.toM; along += k.stepM) {
            SCOPED_TRACE("rolled out " + std::to_string(static_cast<int>(along)) + " m");
            const ExitRoute route = exitRouteFrom(*end, along);
            if (!route.built) continue;
            expectNoLegAcross(route, *end);
            if (k.vacated) {
                EXPECT_TRUE(ArrivalRunwayVacatedAt(&pilotObj, route.points.back().lat, route.points.back().lon))
                    << route.text;
            }
        }
    }
}

// Where the only taxiway off the runway leaves it by a long first leg, its first node off the
// runway some 200 m beside the centre line, the exit is still found: from every roll-out the
// route leads off the runway to one side, to where the aircraft is off it, and from a
// roll-out short of the taxiway it leads on ahead to it, never back towards the threshold.
// - El Centro (tests/fixtures/apt/KNJK.dat): taxiway 5 leaves 12/30 580 m down 12 (1,540 m
//   down 30) on the south-west side by a leg of 206 m from the runway's edge; taxiway 6
//   opposite meets the runway only by the join across it. No exit was found off 12 or 30.
TEST_F(RunwayExitAcrossTest, AnExitWhoseFirstNodeLiesFarBesideTheRunwayIsFound) {
    struct Case {
        const char* runway;
        double fromM, toM, stepM;  // the roll-outs
        double exitAlongM;         // where the taxiway leaves the runway
    };
    const Case cases[] = {{"12", 150.0, 1950.0, 150.0, 580.0}, {"30", 150.0, 1950.0, 150.0, 1540.0}};
    Parser m;
    ASSERT_EQ(read(m, aptfixture::fixturePath("KNJK.dat"), "KNJK"), 1);
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("KNJK ") + k.runway);
        const Parser::runway* end = nullptr;
        for (const Parser::runway& r : m.runways)
            if (std::string(r.name) == k.runway) end = &r;
        ASSERT_NE(end, nullptr);
        pilotObj.departureAirport = Parser();
        pilotObj.arrivalAirport = m;
        for (double along = k.fromM; along <= k.toM; along += k.stepM) {
            SCOPED_TRACE("rolled out " + std::to_string(static_cast<int>(along)) + " m");
            const ExitRoute route = exitRouteFrom(*end, along);
            ASSERT_TRUE(route.built);
            ASSERT_GE(route.points.size(), 2u);
            expectNoLegAcross(route, *end);
            EXPECT_TRUE(ArrivalRunwayVacatedAt(&pilotObj, route.points.back().lat, route.points.back().lon))
                << route.text;
            EXPECT_NEAR(route.along.back(), k.exitAlongM, 30.0) << "by the taxiway:" << route.text;
            if (along < k.exitAlongM - 60.0) {
                EXPECT_GT(route.along.front(), along) << "ahead:" << route.text;
            }
        }
    }
}

}  // namespace

}  // namespace file_RunwayExitAcrossTest
