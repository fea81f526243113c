// The runway-exit route on networks the plugin builds from the painted lines, where a line
// off the runway may lead into a piece of network joined to nothing else: a circle painted
// round a point of the runway, or a few strokes beside it. The exit leaves only into a part
// of the network from which a stand can be reached.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "AptDatFixtures.h"
#include "GuideLights.h"
#include "RealTaxiAirports.h"
#include "TaxiModel.h"
#include "atc/ArrivalGround.h"
#include "base/FixedText.h"
#include "base/Pilot.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiPath.h"
#include "taxi/TaxiRoute.h"

namespace file_RunwayExitPartsTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

using namespace VK::TaxiPath;
using taximodel::latOf;
using taximodel::lonOf;
using taximodel::Model;

// Runway 09/27, 3,000 m long and 45 m wide, its network drawn from painted lines (no node
// marked as the runway's). A circle 35 m across is painted round the centre line 850 m from
// 09's threshold: its four nodes chained, joined to nothing else. A taxiway line leaves the
// centre line 1,500 m down to the north and runs on east 70 m from it to an apron with stand
// G1 far down the runway (no line within a few hundred metres of either exit goes farther
// from the runway). Optionally a second line leaves the centre line 860 m down to the south,
// to an apron of its own with stand Q1, and the apron at the taxiway's end holds stands G2
// and G3 beside G1.
struct CircleField : Model {
    int circleNorth = -1, taxiwayEnd = -1, ownApron = -1;
    explicit CircleField(bool apronOfItsOwn, bool moreStandsDownTheTaxiway = false) {
        runway("09", 0, 0, "27", 3000, 0);
        m.runways[0].width = m.runways[1].width = 45.0f;
        const int west = node(815, 0, "");
        circleNorth = node(850, 35, "");
        chain({west, circleNorth, node(885, 0, ""), node(850, -35, "")});
        const int centre = node(1500, 0, "A");
        taxiwayEnd = node(2700, 70, "A");
        chain({centre, node(1500, 40, "A"), node(1530, 70, "A"), node(2100, 70, "A"), taxiwayEnd});
        apron(2700, 150, "Apron 1", taxiwayEnd);
        parking("G1", 2700, 180, 0.0f);
        if (moreStandsDownTheTaxiway) {
            parking("G2", 2660, 180, 0.0f);
            parking("G3", 2740, 180, 0.0f);
        }
        if (apronOfItsOwn) {
            const int start = node(860, 0, "Q");
            const int end = node(860, -100, "Q");
            chain({start, node(860, -40, "Q"), end});
            ownApron = apron(860, -180, "Apron Q", -1);
            link(end, ownApron - 24 + 45);  // the middle of its north edge
            parking("Q1", 860, -200, 180.0f);
        }
    }
};

// From a roll-out 600 m down 09 the exit ahead by the painted circle is the nearest, but the
// circle leads nowhere: the exit leaves by the taxiway 1,500 m down (before, the circle was
// taken, no exit ahead leading 90 m off the runway). A line whose piece of network reaches a
// stand of its own serves, even apart from the rest, unless a later exit leads where more
// stands are: an aircraft led off onto the lone apron's line reached no other stand, and
// ground, which gives it a stand its lights reach from there, had only that one to give
// (before, the nearer exit was taken whatever lay beyond it).
TEST(RunwayExitParts, TheExitLeavesOnlyIntoAPartOfTheNetworkThatReachesAStand) {
    struct Case {
        const char* name;
        bool apronOfItsOwn, moreStandsDownTheTaxiway;
        double leavesEast;  // where the exit's lights leave the runway's edge, metres from 09
        double towardsNorth;
    };
    const Case cases[] = {
        {"the circle leads nowhere: on to the taxiway", false, false, 1515.0, 1.0},
        {"a line to an apron of its own, beside the circle", true, false, 860.0, -1.0},
        {"the taxiway reaches three stands, the lone apron's line one: on to the taxiway", true, true, 1515.0, 1.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const CircleField f(k.apronOfItsOwn, k.moreStandsDownTheTaxiway);
        TaxiPathResult r;
        ASSERT_TRUE(
            BuildTaxiPath(realtaxi::trip(f.m, RUNWAY_EXIT, latOf(0), lonOf(600), 90.0f, "09", "RUNWAY_EXIT"), r))
            << r.error;
        ASSERT_FALSE(r.points.empty());
        std::string text;
        for (const TaxiPathPoint& p : r.points) {
            const double east = (p.lon - taximodel::kLon0) * 111320.0 * std::cos(taximodel::kLat0 * geo::kDegToRad);
            const double north = (p.lat - taximodel::kLat0) * 111320.0;
            text += " (" + std::to_string(std::lround(east)) + "," + std::to_string(std::lround(north)) + ")";
            EXPECT_NE(p.node, f.circleNorth) << "into the circle:" << text;
        }
        const TaxiPathPoint& last = r.points.back();
        const double east = (last.lon - taximodel::kLon0) * 111320.0 * std::cos(taximodel::kLat0 * geo::kDegToRad);
        const double north = (last.lat - taximodel::kLat0) * 111320.0;
        EXPECT_NEAR(east, k.leavesEast, 35.0) << text;
        EXPECT_GT(north * k.towardsNorth, 22.5) << "off the runway:" << text;
    }
}

class RunwayExitPartsRealTest : public AptDatTestBase {};

// An aircraft landed on `end` (of the arrival airport set) and rolled out `rolledM` down it,
// with no route yet: the runway-exit route's answer.
bool exitRouteFrom(const Parser::runway& end, double rolledM) {
    pilotObj.taxiPoints.clear();
    pilotObj.runwayCrossings.clear();
    pilotObj.currentCrossingIndex = -1;
    taxiGuide.clear();
    realtaxi::landedOn(end, rolledM, &pilotObj);
    pilotObj.targetRunwayVacated = 0;
    return TracciaTaxiPathToRunwayExit(&pilotObj);
}

// The end of `airport`'s runway named `name` (nullptr where none is), and the runway's
// length in metres.
const Parser::runway* runwayEndNamed(const Parser& airport, const char* name, double* lengthM) {
    for (std::size_t i = 0; i < airport.runways.size(); ++i)
        if (std::string(airport.runways[i].name) == name) {
            const Parser::runway& end = airport.runways[i];
            const Parser::runway& other = airport.runways[i ^ 1];
            *lengthM = std::hypot((other.lat - end.lat) * 111320.0,
                                  (other.lon - end.lon) * 111320.0 * std::cos(end.lat * geo::kDegToRad));
            return &end;
        }
    return nullptr;
}

// Ground's way in to `stand` (in pilotObj.taxiPoints) for an aircraft called off the landed
// runway at `exit`.
void wayInFrom(const pilot::linePoint& exit, const Parser::parking& stand) {
    pilotObj.taxiPoints.clear();
    pilotObj.runwayCrossings.clear();
    pilotObj.currentCrossingIndex = -1;
    taxiGuide.clear();
    pilotObj.lat = exit.lat;
    pilotObj.lon = exit.lon;
    pilotObj.HandoffTorreComunicato = true;
    pilotObj.targetRunwayVacated = 1;
    ArrivalGround_TakeParking(&pilotObj, stand);
    ArrivalGround_BuildRoute(&pilotObj);
}

// From every roll-out (each 150 m) on the ends named of the painted-line airport `icao` (world
// data) where the exit's lights lead off, ground's way in to the stand named from where they
// end (in pilotObj.taxiPoints) is looked at by check(end of the exit's lights). The number of
// roll-outs looked at.
template <typename Check>
int forEachWayInFromTheExits(const realtaxi::Excerpt& cut, const char* icao, const char* standName,
                             std::initializer_list<const char*> ends, Check check) {
    Parser m;
    if (!realtaxi::read(cut, icao, &m)) {
        ADD_FAILURE() << "no airport " << icao;
        return 0;
    }
    const Parser::parking* stand = nullptr;
    for (const Parser::parking& s : m.parkings)
        if (s.name == standName) stand = &s;
    if (stand == nullptr) {
        ADD_FAILURE() << "no stand " << standName;
        return 0;
    }
    pilotObj.departureAirport = Parser();
    pilotObj.arrivalAirport = m;
    int rollOuts = 0;
    for (const char* name : ends) {
        double length = 0.0;
        const Parser::runway* end = runwayEndNamed(m, name, &length);
        if (end == nullptr) {
            ADD_FAILURE() << "no runway end " << name;
            continue;
        }
        for (double along = 150.0; along < length - 60.0; along += 150.0) {
            SCOPED_TRACE(std::string(name) + " rolled out " + std::to_string(static_cast<int>(along)) + " m");
            if (!exitRouteFrom(*end, along) || pilotObj.taxiPoints.size() < 2) continue;
            ++rollOuts;
            const pilot::linePoint exit = pilotObj.taxiPoints.back();
            wayInFrom(exit, *stand);
            check(exit);
        }
    }
    return rollOuts;
}

// Kleine Brogel (world data), 05L: circles are painted round its centre line 850 m and
// 1,750 m from the threshold, running out past its edges, and pieces of line beside it
// 2,700 m down lead nowhere either. From every roll-out the exit's lights took the first of
// them ahead, and from where they ended ground had no way to any stand. Now, from every
// roll-out, the lights lead off the runway to where the way to stand Alpha1 goes on.
TEST_F(RunwayExitPartsRealTest, AtKleineBrogelEveryExitOff05LLeadsOnToTheStand) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no shared data";
    Parser m;
    ASSERT_TRUE(realtaxi::read(cut, "EBBL", &m));
    const Parser::runway* end = nullptr;
    const Parser::parking* stand = nullptr;
    for (const Parser::runway& r : m.runways)
        if (std::string(r.name) == "05L") end = &r;
    for (const Parser::parking& s : m.parkings)
        if (s.name == "Alpha1") stand = &s;
    ASSERT_NE(end, nullptr);
    ASSERT_NE(stand, nullptr);
    pilotObj.departureAirport = Parser();
    pilotObj.arrivalAirport = m;
    for (double along = 300.0; along <= 2550.0; along += 150.0) {
        SCOPED_TRACE("rolled out " + std::to_string(static_cast<int>(along)) + " m");
        ASSERT_TRUE(exitRouteFrom(*end, along));
        ASSERT_GE(pilotObj.taxiPoints.size(), 2u);
        const pilot::linePoint exit = pilotObj.taxiPoints.back();
        EXPECT_TRUE(ArrivalRunwayVacatedAt(&pilotObj, exit.lat, exit.lon)) << exit.lat << " " << exit.lon;

        // Ground's way in from where the lights end.
        wayInFrom(exit, *stand);
        ASSERT_GE(pilotObj.taxiPoints.size(), 2u) << "no way to the stand from " << exit.lat << " " << exit.lon;
        const pilot::linePoint& in = pilotObj.taxiPoints.back();
        EXPECT_LT(std::hypot((in.lat - stand->lat) * 111320.0,
                             (in.lon - stand->lon) * 111320.0 * std::cos(stand->lat * geo::kDegToRad)),
                  3.0);
    }
}

// Painted-line fields (world data) where a runway's exit may end at a single node beside it:
// the lights were laid from the centre line to that node even where it lay within the
// distance the runway watch asks before the aircraft counts as off (a stroke painted across
// the runway's edge), and the aircraft stopped there was never called off the runway. From
// every roll-out on these ends, light or heavy, lights that are laid end where it is (where
// none can be, the aircraft rolls off as at a field with no exit).
TEST_F(RunwayExitPartsRealTest, ExitLightsOnPaintedFieldsEndClearOfTheRunway) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no shared data";
    const struct {
        const char* airport;
        const char* runways[2];
    } cases[] = {{"YBLT", {"18", "36"}}, {"KCDR", {"11", "29"}}, {"LOWG", {"17R", "35L"}}, {"EGPJ", {"25", "07"}},
                 {"YTWB", {"25", "07"}}, {"YTYA", {"35", "17"}}, {"KLCG", {"35", "17"}}};
    int laid = 0;
    for (const auto& k : cases) {
        Parser m;
        ASSERT_TRUE(realtaxi::read(cut, k.airport, &m)) << k.airport;
        pilotObj.departureAirport = Parser();
        pilotObj.arrivalAirport = m;
        for (const char* name : k.runways) {
            double length = 0.0;
            const Parser::runway* end = runwayEndNamed(m, name, &length);
            ASSERT_NE(end, nullptr) << k.airport << " " << name;
            for (float mass : {1100.0f, 70000.0f})
                for (double along = 150.0; along < length - 60.0; along += 150.0) {
                    pilotObj.aircraftMassKg = mass;
                    if (!exitRouteFrom(*end, along) || pilotObj.taxiPoints.size() < 2) continue;
                    ++laid;
                    const pilot::linePoint exit = pilotObj.taxiPoints.back();
                    EXPECT_TRUE(ArrivalRunwayVacatedAt(&pilotObj, exit.lat, exit.lon))
                        << k.airport << " " << name << " " << mass << " kg from " << along << " m: ends at " << exit.lat
                        << " " << exit.lon;
                }
        }
    }
    EXPECT_GT(laid, 0);
}

// The point `back` metres short of the end of the exit route, along it: where an aircraft
// holds that stops short of the last light (AutoFly holds within 6 m of it).
pilot::linePoint shortOfLastLight(const std::vector<pilot::linePoint>& route, double back) {
    pilot::linePoint at = route.back();
    for (std::size_t i = route.size() - 1; i > 0; --i) {
        const pilot::linePoint& a = route[i - 1];
        const pilot::linePoint& b = route[i];
        const double leg =
            std::hypot((b.lat - a.lat) * 111320.0, (b.lon - a.lon) * 111320.0 * std::cos(b.lat * geo::kDegToRad));
        if (leg >= back) {
            const double t = leg > 0.0 ? back / leg : 0.0;
            at.lat = b.lat + t * (a.lat - b.lat);
            at.lon = b.lon + t * (a.lon - b.lon);
            return at;
        }
        back -= leg;
        at = a;
    }
    return at;
}

// Willow Run (world data), 14: its painted lines leave the runway only at its threshold,
// onto the taxiway that runs off south-east beside 09L/27R, and at the crossing of 05L/23R;
// from there on they only zig-zag from edge to edge. From every roll-out, light or heavy,
// the lights led back to the threshold's exit and ended at its first node 60 m beside the
// centre line, the taxiway's next node lying 900 m on: an aircraft stopped 6 m short of the
// last light stood 54 m out, inside the hold line painted 57 m out, and was never called off
// the runway. The lights end where an aircraft holding at them, and 6 m short, is off it.
TEST_F(RunwayExitPartsRealTest, AtWillowRunTheLightsOff14EndWhereTheAircraftHoldingShortOfThemIsOff) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no shared data";
    Parser m;
    ASSERT_TRUE(realtaxi::read(cut, "KYIP", &m));
    const Parser::runway* end = nullptr;
    for (const Parser::runway& r : m.runways)
        if (std::string(r.name) == "14") end = &r;
    ASSERT_NE(end, nullptr);
    pilotObj.departureAirport = Parser();
    pilotObj.arrivalAirport = m;
    for (float mass : {1100.0f, 70000.0f})
        for (double along = 150.0; along <= 1800.0; along += 150.0) {
            SCOPED_TRACE(std::to_string(static_cast<int>(mass)) + " kg rolled out " +
                         std::to_string(static_cast<int>(along)) + " m");
            pilotObj.aircraftMassKg = mass;
            ASSERT_TRUE(exitRouteFrom(*end, along));
            ASSERT_GE(pilotObj.taxiPoints.size(), 2u);
            const pilot::linePoint& last = pilotObj.taxiPoints.back();
            EXPECT_TRUE(ArrivalRunwayVacatedAt(&pilotObj, last.lat, last.lon)) << last.lat << " " << last.lon;
            const pilot::linePoint held = shortOfLastLight(pilotObj.taxiPoints, 6.0);
            EXPECT_TRUE(ArrivalRunwayVacatedAt(&pilotObj, held.lat, held.lon))
                << "held 6 m short of " << last.lat << " " << last.lon;
        }
}

// Dublin (world data), 16 and 34: a taxiway's painted lines cross the runway a third of the
// way down 16 and lead west to a few lines beside a hangar and the aero club's stand, joined
// to nothing else; the terminal's taxiways lie east. From a roll-out short of that line the
// exit's lights took it, the aircraft was led off onto that piece, and no light led from
// there to any of the terminal's stands (136 of them). From every roll-out on either end,
// ground's way from where the lights end now leads to a terminal stand.
TEST_F(RunwayExitPartsRealTest, AtDublinNoExitOff16Or34LeadsOntoTheHangarsLinesAlone) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no shared data";
    const int rollOuts =
        forEachWayInFromTheExits(cut, "EIDW", "Stand 10", {"16", "34"}, [](const pilot::linePoint& exit) {
            EXPECT_GE(pilotObj.taxiPoints.size(), 2u) << "no way to the stand from " << exit.lat << " " << exit.lon;
        });
    EXPECT_GT(rollOuts, 10);
}

// Runway ends of painted-line fields (world data), by airport.
struct ExitEnds {
    const char* airport;
    std::vector<const char*> runways;
};

// From every roll-out on each end, for an aircraft whose mass is not known yet and for a light
// one, the exit's lights end where the aircraft holding at them, and 6 m short, is off the
// runway.
void expectExitLightsEndOffTheRunway(const realtaxi::Excerpt& cut, const std::vector<ExitEnds>& cases) {
    int laid = 0;
    for (const auto& k : cases) {
        Parser m;
        ASSERT_TRUE(realtaxi::read(cut, k.airport, &m)) << k.airport;
        pilotObj.departureAirport = Parser();
        pilotObj.arrivalAirport = m;
        for (const char* name : k.runways) {
            double length = 0.0;
            const Parser::runway* end = runwayEndNamed(m, name, &length);
            ASSERT_NE(end, nullptr) << k.airport << " " << name;
            for (float mass : {0.0f, 1100.0f})
                for (double along = 150.0; along < length - 60.0; along += 150.0) {
                    SCOPED_TRACE(std::string(k.airport) + " " + name + " " + std::to_string(static_cast<int>(mass)) +
                                 " kg rolled out " + std::to_string(static_cast<int>(along)) + " m");
                    pilotObj.aircraftMassKg = mass;
                    if (!exitRouteFrom(*end, along) || pilotObj.taxiPoints.size() < 2) continue;
                    ++laid;
                    const pilot::linePoint last = pilotObj.taxiPoints.back();
                    EXPECT_TRUE(ArrivalRunwayVacatedAt(&pilotObj, last.lat, last.lon)) << last.lat << " " << last.lon;
                    const pilot::linePoint held = shortOfLastLight(pilotObj.taxiPoints, 6.0);
                    EXPECT_TRUE(ArrivalRunwayVacatedAt(&pilotObj, held.lat, held.lon))
                        << "held 6 m short of " << last.lat << " " << last.lon;
                }
        }
    }
    EXPECT_GT(laid, 0);
}

// Painted-line fields (world data) whose taxi line off the runway stops at the hold-short bar,
// or a metre or two past it, with no line on from there: the lights ended where the line
// does, and an aircraft holding at their end, or a few metres short of it as a pilot stops,
// stood on the bar or inside it and was never called off the runway, so ground's way in never
// began. From every roll-out on these ends, for an aircraft whose mass is not known yet and
// for a light one, the lights now go on a few metres straight past the bar, on the taxiway's
// pavement, and end where the aircraft holding at them, and 6 m short, is off the runway.
TEST_F(RunwayExitPartsRealTest, LightsWhoseLineStopsAtTheHoldBarEndWhereTheAircraftHoldingThereIsOff) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no shared data";
    const std::vector<ExitEnds> cases = {{"ENRO", {"14", "32"}}, {"TAPH", {"08", "26"}}, {"WAJO", {"11"}},
                                         {"YCTM", {"16", "34"}}, {"YRSY", {"16", "34"}}, {"VTZ5", {"10", "28"}},
                                         {"KCSB", {"14"}},       {"XIUW", {"26"}},       {"VTSM", {"17"}}};
    expectExitLightsEndOffTheRunway(cut, cases);
}

// Painted-line fields (world data) whose exit's lights ended beside the runway where the
// aircraft holding at their end, or 6 m short of it, was still on it, though the taxiway's
// line goes on clear of it: the lights left the taxiway for a hold-short bar painted beside it
// (its end node lying nearer the runway than the taxiway's next one), or for a line back
// towards the runway, past or short of the node from which the taxiway goes on. No way on from
// their end led anywhere clear, and the lights stayed there: the aircraft was never called off
// the runway and ground's way in never began. From every roll-out on these ends, for an
// aircraft whose mass is not known yet and for a light one, the lights now end where the
// aircraft holding at them, and 6 m short, is off the runway.
TEST_F(RunwayExitPartsRealTest, LightsThatTurnOffTheTaxiwayOntoAHoldBarEndWhereTheAircraftHoldingThereIsOff) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no shared data";
    const std::vector<ExitEnds> cases = {
        // The lights pass a point clear of the runway, then turn back along the bar.
        {"NFTV", {"08", "26"}},
        {"KHDE", {"18"}},
        {"LIAP", {"18"}},
        {"CYSJ", {"23"}},
        // The taxiway goes on from a node of the route short of where the lights turn off it.
        {"KORS", {"34"}},
        {"0C4", {"15"}},
        {"CAF2", {"31"}},
        {"KLBF", {"17"}},
        {"KUIL", {"22", "14"}},
        {"KWHP", {"12"}},
        {"LSGL", {"18"}},
    };
    expectExitLightsEndOffTheRunway(cut, cases);
}

// Metres between two route points.
double legM(const pilot::linePoint& a, const pilot::linePoint& b) {
    return std::hypot((b.lat - a.lat) * 111320.0, (b.lon - a.lon) * 111320.0 * std::cos(b.lat * geo::kDegToRad));
}

// Hayward (world data): a taxiway's edge north of 10L/28R is painted, for a kilometre, as a
// hold line, with no node between its ends; it passes a few metres from where most exits off
// 10L and 28R leave the aircraft, and one of them ends on its western end. Ground's way in to
// Commuter Parking joined that line beside the aircraft (or began on its end) and ran
// straight along it, 200 m to a kilometre over the field, to its far end short of the stand,
// then turned back 121 degrees into it. From every roll-out on 10L and 28R the way in now
// keeps to the taxiways: no first leg runs far off, and nowhere does it turn back on itself.
TEST_F(RunwayExitPartsRealTest, AtHaywardTheWayInFromTheExitsNeverRunsAlongAPaintedHoldLine) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no shared data";
    int routes = 0;
    forEachWayInFromTheExits(cut, "KHWD", "Commuter Parking", {"10L", "28R"}, [&](const pilot::linePoint& exit) {
        const std::vector<pilot::linePoint>& in = pilotObj.taxiPoints;
        ASSERT_GE(in.size(), 2u) << "no way in from " << exit.lat << " " << exit.lon;
        ++routes;
        EXPECT_LT(legM(in[0], in[1]), 300.0) << "first leg from " << exit.lat << " " << exit.lon;
        std::string where;
        EXPECT_LE(SharpestTurnAlong(in, &where), 120.0) << where << " from " << exit.lat << " " << exit.lon;
    });
    EXPECT_GT(routes, 5);
}

}  // namespace

}  // namespace file_RunwayExitPartsTest
