// The runway-exit route on the taxi route networks (rows 1201-1202) of the world's data: the
// aircraft that follows the exit's lights and holds at their end is off the runway landed
// on, as the landing-runway watch judges it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AptDatFixtures.h"
#include "RealTaxiAirports.h"
#include "atc/LandingRunwayWatch.h"
#include "base/FixedText.h"
#include "base/FlatEarth.h"
#include "base/Pilot.h"
#include "taxi/DepartureTaxi.h"

namespace file_RunwayExitRowsTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

class RunwayExitRowsTest : public AptDatTestBase {};

// The point `back` metres short of the route's end, measured along it.
void heldAt(const std::vector<pilot::linePoint>& route, double back, double* lat, double* lon) {
    *lat = route.back().lat;
    *lon = route.back().lon;
    for (std::size_t i = route.size() - 1; i > 0 && back > 0.0; --i) {
        const pilot::linePoint& a = route[i - 1];
        const pilot::linePoint& b = route[i];
        const double leg = geo::FlatMetresF(a.lat, a.lon, b.lat, b.lon);
        const double t = leg > back ? back / leg : 1.0;
        *lat = b.lat + t * (a.lat - b.lat);
        *lon = b.lon + t * (a.lon - b.lon);
        back -= leg;
    }
}

// The route in the runway end's frame (metres along from its threshold, and off its centre
// line), for messages.
std::string inFrame(const std::vector<pilot::linePoint>& route, const Parser::runway& end) {
    std::string text;
    for (const pilot::linePoint& p : route) {
        const geo::FlatOffset o = geo::FlatOffsetWrapped(end.lat, end.lon, p.lat, p.lon, 60.0);
        const double h = end.heading * geo::kDegToRad;
        const double along = (std::cos(h) * o.north + std::sin(h) * o.east) * 1852.0;
        const double across = geo::FlatSignedPerp(o, end.heading) * 1852.0;
        text += " (" + std::to_string(std::lround(along)) + "," + std::to_string(std::lround(across)) + ")";
    }
    return text;
}

// From every roll-out in the range, the exit route is given, and the aircraft holding at its
// last light, or 6 m short of it as AutoFly stops, has vacated the runway:
// - Valdivia 17 and 35, Los Angeles (SCGE) 18, Castro 35: the taxiways that leave the runway
//   ahead of the aircraft only loop out some 30 to 47 m from the centre line and back to the
//   runway's end (a turn loop), or are lit lines that stop 28 to 44 m out, joined to nothing
//   on (Valdivia). The lights ended on them, on the runway; the way off lies behind, by the
//   taxiway to the apron.
// - Boeing Field 13L: the exit by A7 to the right, a one-way link from 13R, ends 34 m from
//   the centre line, short of 13L's hold lines (32 m out: held 6 m short of it, on the runway).
// - Malone 23: the exit curves round to taxiway A 65 m out, beside the hold line, and A runs
//   on away from the runway 510 m to its next node: the lights stopped 34 m out.
// - Punta Arenas 30 rolled out 1,500 m: the lit line chosen ahead curves back onto the runway.
// The aircraft is an airliner (over 30 m clear of the runway's edge once off it).
TEST_F(RunwayExitRowsTest, TheAircraftHoldingAtTheExitsEndIsOffTheRunway) {
    struct Case {
        const char* airport;
        const char* runway;
        double fromM, toM, stepM;  // the roll-outs
    };
    const Case cases[] = {
        {"SCVD", "17", 1050.0, 1800.0, 150.0}, {"SCVD", "35", 750.0, 1050.0, 150.0},
        {"SCGE", "18", 750.0, 1500.0, 150.0},  {"SCPQ", "35", 450.0, 1800.0, 450.0},
        {"KBFI", "13L", 750.0, 900.0, 150.0},  {"KMAL", "23", 150.0, 1050.0, 300.0},
        {"SCCI", "30", 1500.0, 1500.0, 150.0},
    };
    const realtaxi::Excerpt& cut = realtaxi::excerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no shared data";
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.airport) + " " + k.runway);
        Parser m;
        ASSERT_TRUE(realtaxi::read(cut, k.airport, &m));
        const Parser::runway* end = nullptr;
        for (const Parser::runway& r : m.runways)
            if (std::string(r.name) == k.runway) end = &r;
        ASSERT_NE(end, nullptr);
        pilotObj.departureAirport = Parser();
        pilotObj.arrivalAirport = m;
        for (double along = k.fromM; along <= k.toM; along += k.stepM) {
            SCOPED_TRACE("rolled out " + std::to_string(static_cast<int>(along)) + " m");
            pilotObj.aircraftMassKg = 70000.0f;
            realtaxi::landedOn(*end, along, &pilotObj);
            ASSERT_TRUE(TracciaTaxiPathToRunwayExit(&pilotObj));
            const std::vector<pilot::linePoint> route = pilotObj.taxiPoints;
            ASSERT_GE(route.size(), 2u);
            for (double back : {0.0, 6.0}) {
                double lat, lon;
                heldAt(route, back, &lat, &lon);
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
                    << "held " << back << " m short of the end:" << inFrame(route, *end);
            }
        }
    }
}

}  // namespace

}  // namespace file_RunwayExitRowsTest
