// The arrival part of the plan: the approximation point's geometry, the VFR traffic
// pattern, the builder's decisions on a one-runway airport, and whole arrivals over the
// Seattle-Portland sample (STAR splice, the real 28L localizer, ILSPath.geojson, the FMS),
// a VFR arrival to Boeing Field and the immediate arrival of an emergency or go-around.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AptDatFixtures.h"
#include "FreshFlight.h"
#include "XPLMNavigation.h"
#include "airport/AptDatIndex.h"
#include "airport/IlsTable.h"
#include "airport/NavDataFixCache.h"
#include "airport/RouteGeometry.h"
#include "atc/TowerArrival.h"
#include "base/AircraftProfile.h"
#include "base/GeoUtils.h"
#include "base/HostVersions.h"
#include "flightplan/ArrivalPath.h"
#include "flightplan/ArrivalPathPoints.h"
#include "flightplan/CifpSearch.h"
#include "flightplan/FlightPlanList.h"
#include "radio/ATCPipeline.h"

namespace file_ArrivalPathTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

struct LatLon {
    double lat;
    double lon;
};

LatLon pointFrom(LatLon from, float bearing, float distanceNm) {
    LatLon p{};
    EXPECT_TRUE(FlatEarthDestination(from.lat, from.lon, bearing, distanceNm, &p.lat, &p.lon));
    return p;
}

distanceToCoord between(LatLon a, LatLon b) {
    distanceToCoord d;
    CalcolaDistanzaCoordinataMini(a.lat, a.lon, b.lat, b.lon, &d, &pilotObj);
    return d;
}

const pilot::flightPlanLoc* entryNamed(const std::string& name) {
    for (const pilot::flightPlanLoc& e : pilotObj.FlightPlan)
        if (e.name == name) return &e;
    return nullptr;
}

std::vector<std::string> planNames() {
    std::vector<std::string> out;
    for (const pilot::flightPlanLoc& e : pilotObj.FlightPlan) out.push_back(e.name + "/" + std::to_string(e.order));
    return out;
}

constexpr LatLon kThreshold{47.0, -122.0};

}  // namespace

// ---------------------------------------------------------------------------------------
// Approximation point and traffic pattern geometry

class ArrivalGeometryTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        pilotObj.magneticVariation = 0.0f;
    }
    // The final point ilsNm before the threshold of a runway landing east (course 90).
    static flightPlanLoc ilsPoint(float ilsNm) {
        flightPlanLoc p;
        p.name = "ILS";
        p.order = 5;
        const LatLon at = pointFrom(kThreshold, 270.0f, ilsNm);
        p.lat = at.lat;
        p.lon = at.lon;
        return p;
    }
};

TEST_F(ArrivalGeometryTest, ApproximationPointCutRadiusAndSwingOut) {
    struct Case {
        const char* what;
        int category;
        float ilsNm;      // final point before the threshold
        float incoming;   // bearing of the entry-to-final-point line, relative to the course
        float entryNm;    // entry point's distance from the final point
        float inbound;    // expected bearing from the point to the final point
        double radiusNm;  // expected distance of the point from the final point
    };
    const Case cases[] = {
        {"incoming 20: cut floor 25", 1, 10.0f, 20.0f, 30.0f, 115.0f, 8.0},
        {"incoming 70: cut 35", 1, 10.0f, 70.0f, 30.0f, 125.0f, 8.0},
        {"incoming 120: cut ceiling 45", 1, 10.0f, 120.0f, 30.0f, 135.0f, 8.0},
        {"incoming -70 turns the other way", 1, 10.0f, -70.0f, 30.0f, 55.0f, 8.0},
        {"LIGHT far out: 3", 0, 4.0f, 60.0f, 40.0f, 120.0f, 3.0},
        {"LIGHT close in: 3", 0, 4.0f, 60.0f, 2.0f, 120.0f, 3.0},
        {"MEDIUM 20 nm out: min(14, 10, 8)", 1, 10.0f, 60.0f, 20.0f, 120.0f, 8.0},
        {"MEDIUM 6 nm out: 0.7 of it", 1, 10.0f, 60.0f, 6.0f, 120.0f, 4.2},
        {"HEAVY capped at 10", 2, 12.0f, 60.0f, 40.0f, 120.0f, 10.0},
        {"SUPER capped at 12", 3, 14.0f, 60.0f, 40.0f, 120.0f, 12.0},
        // 40 nm out on the centre line an 8 nm point at 25 degrees would sit within 5
        // degrees of it, seen from the runway: swung out to 40.
        {"on the centre line: swung out", 1, 40.0f, 10.0f, 30.0f, 130.0f, 8.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pilotObj.category = c.category;
        const flightPlanLoc ils = ilsPoint(c.ilsNm);
        const LatLon entry = pointFrom({ils.lat, ils.lon}, 90.0f + c.incoming + 180.0f, c.entryNm);
        flightPlanLoc out;
        ASSERT_TRUE(FlightPlanning_BuildIfrApproximationPoint(&pilotObj, entry.lat, entry.lon, kThreshold.lat,
                                                              kThreshold.lon, ils, 90.0f, out, true));
        EXPECT_EQ(out.name, "Approximation");
        EXPECT_EQ(out.order, 4);
        const distanceToCoord toIls = between({out.lat, out.lon}, {ils.lat, ils.lon});
        EXPECT_NEAR(toIls.bearing, c.inbound, 0.3);
        EXPECT_NEAR(toIls.distance, c.radiusNm, 0.02);
        EXPECT_GT(between({out.lat, out.lon}, kThreshold).distance, c.ilsNm + 0.25f) << "beyond the final point";
    }
}

TEST_F(ArrivalGeometryTest, NoApproximationPointWhereNoneCanBePlaced) {
    pilotObj.category = 1;
    const flightPlanLoc ils = ilsPoint(10.0f);
    flightPlanLoc atZero = ils;
    atZero.lat = 0.0005;
    atZero.lon = -0.0005;
    const LatLon far = pointFrom({ils.lat, ils.lon}, 300.0f, 20.0f);
    const LatLon onIt = pointFrom({ils.lat, ils.lon}, 300.0f, 0.04f);
    flightPlanLoc out;
    out.name = "untouched";
    EXPECT_FALSE(FlightPlanning_BuildIfrApproximationPoint(nullptr, far.lat, far.lon, kThreshold.lat, kThreshold.lon,
                                                           ils, 90.0f, out, false));
    EXPECT_FALSE(FlightPlanning_BuildIfrApproximationPoint(&pilotObj, onIt.lat, onIt.lon, kThreshold.lat,
                                                           kThreshold.lon, ils, 90.0f, out, false))
        << "entry within 0.05 nm of the final point";
    EXPECT_FALSE(FlightPlanning_BuildIfrApproximationPoint(&pilotObj, far.lat, far.lon, kThreshold.lat, kThreshold.lon,
                                                           atZero, 90.0f, out, false));
    EXPECT_FALSE(
        FlightPlanning_BuildIfrApproximationPoint(&pilotObj, far.lat, far.lon, 0.0, 0.0, ils, 90.0f, out, false));

    // A final course pointing from the final point back at the runway puts every point,
    // pushed out six times by 1.5 nm, inside the final point: refused.
    developerDEBUG = true;
    const LatLon east = pointFrom(kThreshold, 90.0f, 10.0f);
    EXPECT_FALSE(FlightPlanning_BuildIfrApproximationPoint(&pilotObj, east.lat, east.lon, kThreshold.lat,
                                                           kThreshold.lon, ils, 270.0f, out, true));
    EXPECT_TRUE(logHas("IFR APX rejected: would be inside ILS point"));
    EXPECT_EQ(out.name, "untouched");
}

TEST_F(ArrivalGeometryTest, LeftHandPatternOfRunwayHeading90) {
    for (int category = 0; category < 4; ++category) {
        SCOPED_TRACE(category);
        pilotObj.category = category;
        const AircraftCategoryProfile* p = DescentController_GetProfile(category);
        const double offset = p->patternOffsetNm, leg = p->patternLegNm;
        const double lonNm = 60.0 * std::cos(47.0 * 0.0174533);  // nm per degree of longitude
        flightPlanLoc entry, downwind, base, final;
        entry.fl = 99;
        ComputeVfrTrafficPattern(&pilotObj, 47.0f, -122.0f, 90.0f, entry, downwind, base, final);

        const double eps = 3e-4;  // degrees: the flat earth of the mean latitude
        EXPECT_EQ(downwind.name, "Downwind");
        EXPECT_NEAR(downwind.lat, 47.0 + offset / 60.0, eps) << "offset nm north of the centre line";
        EXPECT_NEAR(downwind.lon, -122.0 + leg / lonNm, eps) << "leg nm east of the threshold";
        EXPECT_EQ(entry.name, "Pattern Entry");
        EXPECT_NEAR(entry.lat, downwind.lat + 1.5 * std::cos(45.0 * 0.0174533) / 60.0, eps);
        EXPECT_NEAR(entry.lon, downwind.lon + 1.5 * std::sin(45.0 * 0.0174533) / lonNm, eps);
        // The final is as long as the downwind runs past the threshold, and the base leg
        // joins it at 45 degrees, so the approach that begins at the base turn can be flown:
        // square on to a mile-long final is more than the larger categories can turn.
        EXPECT_EQ(base.name, "Base");
        EXPECT_NEAR(base.lat, 47.0 + offset / 60.0, eps);
        EXPECT_NEAR(base.lon, -122.0 - (leg + offset) / lonNm, eps);
        EXPECT_EQ(final.name, "Final");
        EXPECT_NEAR(final.lat, 47.0, eps);
        EXPECT_NEAR(final.lon, -122.0 - leg / lonNm, eps);
        EXPECT_EQ(entry.order, 4);
        EXPECT_EQ(downwind.order, 4);
        EXPECT_EQ(base.order, 4);
        EXPECT_EQ(final.order, 5);
        EXPECT_EQ(entry.fl + downwind.fl + base.fl + final.fl, 0);
    }
}

TEST_F(ArrivalGeometryTest, AngleDifference) {
    const struct {
        float a, b, expected;
    } cases[] = {{350, 10, 20}, {10, 350, 20}, {0, 180, 180}, {90, 90, 0}, {270, 80, 170}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(calcolaDifferenzaTraAngoli(c.a, c.b), c.expected) << c.a << " " << c.b;
}

// The developer section reads the active fix: an index past the plan, no airport and no
// runway must not take it out of the plan.
TEST_F(ArrivalGeometryTest, PatternDeveloperSectionOnAStalePlanIndex) {
    developerDEBUG = true;
    pilotObj.vfrFlight = true;
    pilotObj.AddToFlightPlan(47.1f, -122.1f, "Downwind", 4, 0, 0, 0, 0, 0, 0);
    for (int index : {-3, 0, 7}) {
        pilotObj.actualFlightPlanIndex = index;
        VfrPatternDebug_Render(&pilotObj);
        EXPECT_EQ(pilotObj.actualFlightPlanIndex, index) << "changes nothing";
    }
    EXPECT_EQ(pilotObj.FlightPlan.size(), 1u);
}

// ---------------------------------------------------------------------------------------
// The builder on a one-runway airport

class ArrivalBuilderTest : public ArrivalGeometryTest {
protected:
    void SetUp() override {
        ArrivalGeometryTest::SetUp();
        manualRunwaySelection = false;
        skipApprox = false;
        calculateWCA = false;
        enableFmcProgramming = false;
        exportGeoJSON = true;
        ILSMap.erase("TEST");
    }
    void TearDown() override {
        ILSMap.erase("TEST");
        ArrivalGeometryTest::TearDown();
    }

    // Runway 09/27 of airport TEST, threshold of 09 at kThreshold, landing 09.
    void oneRunwayAirport() {
        pilotObj.arrICAO = "TEST";
        Parser::runway a, b;
        a.number = 9;
        std::strcpy(a.name, "09");
        a.lat = static_cast<float>(kThreshold.lat);
        a.lon = static_cast<float>(kThreshold.lon);
        a.heading = 90.0f;
        const LatLon other = pointFrom(kThreshold, 90.0f, 1.5f);
        b.number = 27;
        std::strcpy(b.name, "27");
        b.lat = static_cast<float>(other.lat);
        b.lon = static_cast<float>(other.lon);
        b.heading = 270.0f;
        pilotObj.arrivalAirport.runways = {a, b};
        pilotObj.preferedArrRwyID = 1;
        pilotObj.arrAirportHeightFt = 400.0f;
    }

    // The route's last fix at a bearing and distance from the threshold.
    void routeEndingAt(float bearingFromThreshold, float distanceNm) {
        const LatLon at = pointFrom(kThreshold, bearingFromThreshold, distanceNm);
        pilotObj.AddToFlightPlan(static_cast<float>(at.lat), static_cast<float>(at.lon), "ENTRY", 2, 512, 0, 0, 0, 0,
                                 0);
    }
};

// What the builder adds per category (LIGHT, MEDIUM, HEAVY, SUPER): 'a' approximation
// point and final point, 'i' the final point only, 'f' neither: the route's last fix
// becomes the final (order 5).
TEST_F(ArrivalBuilderTest, DecisionRulesPerCategory) {
    struct Case {
        const char* what;
        float fromThreshold;  // bearing of the entry point from the threshold
        float distNm;
        bool emptyPlan;  // the aircraft is the entry point
        bool skipApprox;
        const char* expected;
    };
    const Case cases[] = {
        {"A: empty plan", 0.0f, 20.0f, true, false, "aaaa"},
        {"B: centre line 30 nm before", 270.0f, 30.0f, false, false, "iiii"},
        {"B: centre line 10 nm before, straight in but LIGHT", 270.0f, 10.0f, false, false, "ifff"},
        {"E: centre line 8 nm past the threshold", 90.0f, 8.0f, false, false, "aaaa"},
        {"C: 35 degrees off, 30 nm", 235.0f, 30.0f, false, false, "iiii"},
        {"F: abeam 70 nm", 0.0f, 70.0f, false, false, "aaaa"},
        {"default: abeam 15 nm", 0.0f, 15.0f, false, false, "aaaa"},
        {"D: abeam 2 nm, all but LIGHT", 0.0f, 2.0f, false, false, "aiii"},
        {"near and aligned within 30: dropped; straight in", 244.0f, 5.0f, false, false, "ifff"},
        // A last fix lined up with the final but too close in to descend or line up from is
        // never the final's join: the arrival turns round onto the final as from the runway.
        {"centre line 0.35 nm before: turned round onto the final", 270.0f, 0.35f, false, false, "aaaa"},
        {"on the field 0.3 nm before, 10 degrees off: turned round", 260.0f, 0.3f, false, false, "aaaa"},
        {"centre line 3 nm before: straight in", 270.0f, 3.0f, false, false, "ffff"},
        {"abeam 0.3 nm: no straight in to turn round", 0.0f, 0.3f, false, false, "iiii"},
        {"skipApprox: never", 0.0f, 70.0f, false, true, "iiii"},
    };
    for (const Case& c : cases) {
        for (int category = 0; category < 4; ++category) {
            SCOPED_TRACE(std::string(c.what) + " category " + std::to_string(category));
            testsupport::resetFlight();
            pilotObj.magneticVariation = 0.0f;
            skipApprox = c.skipApprox;
            oneRunwayAirport();
            pilotObj.category = category;
            const LatLon at = pointFrom(kThreshold, c.fromThreshold, c.distNm);
            if (c.emptyPlan) {
                pilotObj.lat = at.lat;
                pilotObj.lon = at.lon;
            } else {
                routeEndingAt(c.fromThreshold, c.distNm);
            }
            BuildArrivalPath(&pilotObj, true);

            const char want = c.expected[category];
            EXPECT_EQ(entryNamed("Approximation") != nullptr, want == 'a');
            EXPECT_EQ(entryNamed("ILS") != nullptr, want != 'f');
            if (!c.emptyPlan) {
                EXPECT_EQ(entryNamed("ENTRY")->order, want == 'f' ? 5 : 2);
            }
            ASSERT_FALSE(pilotObj.FlightPlan.empty());
            EXPECT_EQ(pilotObj.FlightPlan.back().name, "Runway 09");
            EXPECT_EQ(pilotObj.arrivalState, 2);
        }
    }
}

TEST_F(ArrivalBuilderTest, FinalPointLevelsAndCourse) {
    struct Case {
        const char* what;
        bool hasRecord;
        float course;
        float finalBearing;  // of the final point from the threshold
    };
    const Case cases[] = {
        {"no ILS: runway heading", false, 0.0f, 270.0f},
        {"localizer course used as it is", true, 100.0f, 280.0f},
        {"course exactly 180: runway heading", true, 180.0f, 270.0f},
        {"course exactly 0: runway heading", true, 0.0f, 270.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::resetFlight();
        pilotObj.magneticVariation = 0.0f;
        ILSMap.erase("TEST");
        if (c.hasRecord) ILSMap["TEST"].ils.push_back({"09", c.course, 4, 47.0f, -121.97f, 10990});
        oneRunwayAirport();
        pilotObj.category = 2;
        routeEndingAt(270.0f, 30.0f);
        BuildArrivalPath(&pilotObj, true);

        const pilot::flightPlanLoc* ils = entryNamed("ILS");
        ASSERT_NE(ils, nullptr);
        const distanceToCoord d = between(kThreshold, {ils->lat, ils->lon});
        EXPECT_NEAR(d.bearing, c.finalBearing, 0.3);
        EXPECT_NEAR(d.distance, 12.0, 0.01) << "HEAVY: 12 nm out";
        EXPECT_EQ(ils->fl, 34) << "(400 + 3000) / 100";
        EXPECT_EQ(ils->flSrc, kFlSrcDefaultApproach);
        const pilot::flightPlanLoc& rwy = pilotObj.FlightPlan.back();
        EXPECT_EQ(rwy.order, 6);
        EXPECT_EQ(rwy.fl, 4);
        EXPECT_EQ(rwy.flSrc, kFlSrcIlsProfile);
        EXPECT_EQ(pilotObj.RunwayArrival.landingType, c.hasRecord ? 4 : 0);
        EXPECT_EQ(runwayILSSet, c.hasRecord);
    }
}

TEST_F(ArrivalBuilderTest, VirtualRunwayFacesTheArrival) {
    const struct {
        float bearing;  // from the last fix to the airport
        int id;
    } cases[] = {{357.0f, 36}, {4.0f, 36}, {184.0f, 18}, {95.0f, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bearing);
        testsupport::resetFlight();
        pilotObj.magneticVariation = 0.0f;
        pilotObj.arrICAO = "XNOWHERE";  // in no index and no navigation data
        pilotObj.LatDestino = static_cast<float>(kThreshold.lat);
        pilotObj.LonDestino = static_cast<float>(kThreshold.lon);
        routeEndingAt(c.bearing + 180.0f, 30.0f);
        BuildArrivalPath(&pilotObj, true);

        EXPECT_EQ(pilotObj.RunwayArrival.id, c.id);
        EXPECT_EQ(std::atoi(pilotObj.RunwayArrival.name), c.id) << "named by its number, never by the airport";
        EXPECT_NEAR(pilotObj.RunwayArrival.heading, c.bearing, 0.2);
        ASSERT_FALSE(pilotObj.FlightPlan.empty());
        EXPECT_EQ(pilotObj.FlightPlan.back().name, std::string("Runway ") + pilotObj.RunwayArrival.name);
        EXPECT_FLOAT_EQ(pilotObj.FlightPlan.back().lat, static_cast<float>(kThreshold.lat));
    }
}

// An arrival airport read from an apt.dat whose runway rows put a threshold off the globe
// (a number too large for a float reads as NaN): that runway is never the one landed on,
// nor spoken; with no other runway the arrival flies to a virtual runway named by its
// number, and the landing clearance never spells the airport's ident as a runway.
TEST_F(ArrivalBuilderTest, ARunwayOffTheGlobeIsNeverLandedOnNorSpoken) {
    const std::string good = "100 45 1 0 0.25 1 3 0 09 47.0 -122.0 0 0 3 2 1 0 27 47.0 -121.96 0 0 3 2 1 0";
    struct Case {
        const char* what;
        std::string rows;
        const char* runways;  // the ends that may be chosen, "" for a virtual runway
    };
    const Case cases[] = {
        {"one end at 1e40 beside a good runway",
         good + "\n100 45 1 0 0.25 1 3 0 18 1e40 -121.98 0 0 3 2 1 0 36 46.98 -121.98 0 0 3 2 1 0", "09 27"},
        {"the other end NaN (too large for a float) beside a good runway",
         "100 45 1 0 0.25 1 3 0 18 47.02 -121.98 0 0 3 2 1 0 36 4e38 -121.98 0 0 3 2 1 0\n" + good, "09 27"},
        {"the only runway with a longitude beyond the date line",
         "100 45 1 0 0.25 1 3 0 18 47.02 -121.98 0 0 3 2 1 0 36 46.98 -1e40 0 0 3 2 1 0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::resetFlight();
        pipeline.clear();
        pilotObj.magneticVariation = 0.0f;
        pilotObj.category = 1;
        pilotObj.SetPilotName("N1");
        pilotObj.arrICAO = "TEST";
        pilotObj.LatDestino = static_cast<float>(kThreshold.lat);
        pilotObj.LonDestino = static_cast<float>(kThreshold.lon);
        const std::string path =
            aptfixture::writeApt(testsupport::makeTempDir("offglobe-rwy"), "1 100 1 0 TEST Test Field\n" + c.rows);
        IcaoMap["TEST"] = {path, aptfixture::headerOffset(path, "TEST")};
        routeEndingAt(0.0f, 30.0f);  // from the north: 18 would suit best
        BuildArrivalPath(&pilotObj, true);
        IcaoMap.erase("TEST");

        const std::string chosen = pilotObj.RunwayArrival.name;
        ASSERT_FALSE(chosen.empty());
        EXPECT_TRUE(std::isfinite(pilotObj.RunwayArrival.lat) && std::isfinite(pilotObj.RunwayArrival.lon));
        EXPECT_LE(std::fabs(pilotObj.RunwayArrival.lat), 90.0f);
        if (c.runways[0] != '\0') {
            EXPECT_NE(std::string(c.runways).find(chosen), std::string::npos) << chosen;
            EXPECT_GT(pilotObj.RunwayArrival.orderID, 0);
        } else {
            // At the airport, numbered by the bearing it is flown on (180, from the north).
            EXPECT_EQ(pilotObj.RunwayArrival.orderID, 0) << "a virtual runway";
            EXPECT_EQ(pilotObj.RunwayArrival.lat, pilotObj.LatDestino);
            EXPECT_EQ(chosen, "18");
        }

        ComunicaClearedToLand(&pilotObj);
        ASSERT_GE(pipeline.size(), 1);
        const std::string said = pipeline.dequeueNext().text;
        EXPECT_NE(said.find("*" + chosen + "*"), std::string::npos) << said;
        EXPECT_EQ(said.find("TEST"), std::string::npos) << said;
        pipeline.clear();
    }
}

// A build while the aircraft is past the route's last fix (and no STAR follows) goes on from
// the aircraft: the first arrival entry is the one flown to, never the fix behind, and that
// fix stays an ordinary route fix. The route ends at ENTRY, 60 nm before 09 on its centre
// line (or abeam, north of the field); MEDIUM.
TEST_F(ArrivalBuilderTest, ARebuildPastTheRoutesLastFixGoesOnFromTheAircraft) {
    struct Case {
        const char* what;
        float entryBearing;     // of ENTRY from the threshold, 60 nm out
        float aircraftBearing;  // of the aircraft from the threshold
        float aircraftNm;
        float aircraftHeading;
        bool flyingEarlierArrival;  // the active entry was an arrival entry of an earlier build
        std::vector<std::string> plan;
        const char* active;
    };
    const Case cases[] = {
        {"before the fix: flies to it",
         270.0f,
         270.0f,
         70.0f,
         90.0f,
         false,
         {"ENTRY/2", "ILS/5", "Runway 09/6"},
         "ENTRY"},
        {"20 nm past it: on to the final point",
         270.0f,
         270.0f,
         40.0f,
         90.0f,
         false,
         {"ENTRY/2", "ILS/5", "Runway 09/6"},
         "ILS"},
        {"8 nm out past it, lined up: straight to the runway, the fix no final",
         270.0f,
         270.0f,
         8.0f,
         90.0f,
         false,
         {"ENTRY/2", "Runway 09/6"},
         "Runway 09"},
        // Straight to the runway from here would turn it round inside the final, onto the
        // centre line too close in to settle on it.
        {"8 nm out past it on the centre line, heading away: out to the final point first",
         270.0f,
         270.0f,
         8.0f,
         250.0f,
         false,
         {"ENTRY/2", "ILS/5", "Runway 09/6"},
         "ILS"},
        {"abeam and past it: the turn-in point is placed from the aircraft",
         0.0f,
         0.0f,
         30.0f,
         90.0f,
         false,
         {"ENTRY/2", "Approximation/4", "ILS/5", "Runway 09/6"},
         "Approximation"},
        {"flying an earlier arrival: the route is behind whatever the geometry",
         0.0f,
         0.0f,
         70.0f,
         90.0f,
         true,
         {"ENTRY/2", "Approximation/4", "ILS/5", "Runway 09/6"},
         "Approximation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::resetFlight();
        pilotObj.magneticVariation = 0.0f;
        oneRunwayAirport();
        pilotObj.category = 1;
        routeEndingAt(c.entryBearing, 60.0f);
        if (c.flyingEarlierArrival) {
            BuildArrivalPath(&pilotObj, true);
            SetFlightPlanIndex(&pilotObj, 2, "test: flying the earlier arrival");
        }
        const LatLon at = pointFrom(kThreshold, c.aircraftBearing, c.aircraftNm);
        pilotObj.lat = at.lat;
        pilotObj.lon = at.lon;
        pilotObj.heading = c.aircraftHeading;
        BuildArrivalPath(&pilotObj, true);

        EXPECT_EQ(planNames(), c.plan);
        ASSERT_GE(pilotObj.actualFlightPlanIndex, 0);
        ASSERT_LT(pilotObj.actualFlightPlanIndex, static_cast<int>(pilotObj.FlightPlan.size()));
        EXPECT_EQ(pilotObj.FlightPlan[static_cast<std::size_t>(pilotObj.actualFlightPlanIndex)].name, c.active);
    }
}

// No runway and no airport position: nothing is placed near 0/0, the route stays.
TEST_F(ArrivalBuilderTest, NoThresholdKeepsTheRoute) {
    pilotObj.arrICAO = "XNOWHERE";
    routeEndingAt(0.0f, 30.0f);
    BuildArrivalPath(&pilotObj, true);
    ASSERT_EQ(planNames(), std::vector<std::string>{"ENTRY/2"});
    EXPECT_EQ(pilotObj.arrivalState, 2);
    EXPECT_TRUE(logHas("no final or runway point"));
}

TEST_F(ArrivalBuilderTest, ManualRunwaySelectionWaitsForTheDialog) {
    manualRunwaySelection = true;
    oneRunwayAirport();
    routeEndingAt(0.0f, 30.0f);
    BuildArrivalPath(&pilotObj);
    EXPECT_EQ(pilotObj.arrivalState, 1);
    EXPECT_EQ(planNames(), std::vector<std::string>{"ENTRY/2"});
    BuildArrivalPath(&pilotObj, false);  // while the dialog waits
    EXPECT_EQ(pilotObj.arrivalState, 1);
    EXPECT_EQ(planNames(), std::vector<std::string>{"ENTRY/2"});
    BuildArrivalPath(&pilotObj, true);  // the dialog's confirm
    EXPECT_EQ(pilotObj.arrivalState, 2);
    EXPECT_EQ(pilotObj.FlightPlan.back().name, "Runway 09");
}

TEST_F(ArrivalBuilderTest, IlsPathFileIsEmptiedWithoutExport) {
    oneRunwayAirport();
    routeEndingAt(0.0f, 30.0f);
    std::filesystem::create_directories(xpsim::simRoot() + "Resources/plugins/Vorlane");
    const std::string path = xpsim::simRoot() + "Resources/plugins/Vorlane/geojson/ILSPath.geojson";
    BuildArrivalPath(&pilotObj, true);
    EXPECT_NE(testsupport::readFile(path).find("\"name\":\"Runway 09 on TEST\""), std::string::npos);
    exportGeoJSON = false;
    BuildArrivalPath(&pilotObj, true);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(testsupport::readFile(path), "");
}

// ---------------------------------------------------------------------------------------
// Whole arrivals over the sample scenery

class SampleArrivalTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        root_ = testsupport::copySampleSim("arrival");
        startHost(root_);
        savedVersion_ = fDV_XPlaneVersion;
        fDV_XPlaneVersion = 12000;
        IcaoMap.clear();
        ILSMap.clear();
        testing::internal::CaptureStdout();
        Utils_readAllAptDat();
        testing::internal::GetCapturedStdout();
        NavDataFixCache_Forget();
        manualRunwaySelection = false;
        skipApprox = false;
        calculateWCA = false;
        respectRestrictions = true;
        exportGeoJSON = true;
        enableFmcProgramming = true;
        pilotObj.magneticVariation = 0.0f;
        pilotObj.category = 1;
    }
    void TearDown() override {
        NavDataFixCache_Forget();
        IcaoMap.clear();
        ILSMap.clear();
        fDV_XPlaneVersion = savedVersion_;
        FreshFlightTest::TearDown();
    }

    // KSEA to KPDX filed up to OLM, arriving on 28L with KRATR3.
    void portlandFlight() {
        pilotObj.depICAO = "KSEA";
        pilotObj.arrICAO = "KPDX";
        pilotObj.arrAirportHeightFt = 30.0f;
        pilotObj.lat = 46.80;
        pilotObj.lon = -122.40;
        pilotObj.AddToFlightPlan(46.617858f, -121.988322f, "SUMMA", 2, 512, 0, 0, 0, 0, 0);
        pilotObj.AddToFlightPlan(46.971639f, -122.901833f, "OLM", 2, 4, 0, 0, 0, 0, 0);
        pilotObj.preferedArrRwyID = 2;  // 28L, the second end of the first runway row
        lookForSTAR = 1;
        manualChooseSTAR = 1;
        searchSTAR11("KPDX", "28L", &pilotObj, false);
        for (std::size_t i = 0; i < pilotObj.stars.size(); ++i)
            if (pilotObj.stars[i].name == "KRATR3") pilotObj.selectedSTAR = static_cast<int16_t>(i);
        ASSERT_EQ(pilotObj.stars[static_cast<std::size_t>(pilotObj.selectedSTAR)].name, "KRATR3");
    }

    std::string geojson(const char* name) const {
        return testsupport::readFile(root_ + "/Resources/plugins/Vorlane/geojson/" + name);
    }

    std::string root_;
    int savedVersion_ = 0;
};

TEST_F(SampleArrivalTest, PortlandOn28LWithKratr3) {
    portlandFlight();
    pilotObj.pendingILSFlash = true;
    BuildArrivalPath(&pilotObj, false);

    const std::vector<std::string> expected = {"SUMMA/2", "OLM/2",           "KRATR/3", "OKARE/3",     "CREAK/3",
                                               "THEID/3", "Approximation/4", "ILS/5",   "Runway 28L/6"};
    ASSERT_EQ(planNames(), expected);
    EXPECT_EQ(pilotObj.arrivalState, 2);
    EXPECT_TRUE(pilotObj.starFiled);
    EXPECT_TRUE(pilotObj.ilsPathCreated);
    EXPECT_TRUE(runwayILSSet);
    EXPECT_EQ(pilotObj.RunwayArrival.landingType, 4);
    EXPECT_EQ(pilotObj.RunwayArrival.ilsFrequency, 11050);
    EXPECT_FALSE(pilotObj.pendingILSFlash) << "the arrival summary is flashed once";

    // STAR fixes where the navigation data has them, with their restriction levels.
    const pilot::flightPlanLoc* theid = entryNamed("THEID");
    EXPECT_NEAR(theid->lat, 45.623153, 1e-5);
    EXPECT_NEAR(theid->lon, -122.366378, 1e-5);
    EXPECT_EQ(theid->rest, 40);
    EXPECT_GE(theid->fl, 50);
    EXPECT_EQ(theid->flSrc, 1);

    // The final point 10 nm out on the real localizer's course 299.1.
    const pilot::flightPlanLoc* ils = entryNamed("ILS");
    const LatLon threshold{45.580514, -122.583903};
    const distanceToCoord toRunway = between({ils->lat, ils->lon}, threshold);
    EXPECT_NEAR(toRunway.bearing, 299.1, 0.2);
    EXPECT_NEAR(toRunway.distance, 10.0, 0.01);
    EXPECT_EQ(ils->fl, 30);
    const pilot::flightPlanLoc& rwy = pilotObj.FlightPlan.back();
    EXPECT_FLOAT_EQ(rwy.lat, 45.580514f);
    EXPECT_FLOAT_EQ(rwy.lon, -122.583903f);

    // The FMS holds the departure airport, the plan and the arrival airport.
    EXPECT_EQ(XPLMCountFMSEntries(), static_cast<int>(expected.size()) + 2);
    // The active entry: the route fix nearest the aircraft, never an approach point.
    EXPECT_LE(pilotObj.FlightPlan[static_cast<std::size_t>(pilotObj.actualFlightPlanIndex)].order, 3);
    EXPECT_GT(pilotObj.distanzaDestinazioneTotale, 100);

    EXPECT_EQ(geojson("ILSPath.geojson"),
              testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/golden/ILSPath.geojson"));

    // Building again, automatically or from the dialog, piles nothing up.
    BuildArrivalPath(&pilotObj, false);
    BuildArrivalPath(&pilotObj, true);
    EXPECT_EQ(planNames(), expected);

    // While the Arrival Runway dialog waits, an automatic call changes nothing.
    pilotObj.arrivalState = 1;
    pilotObj.FlightPlan.resize(3);
    BuildArrivalPath(&pilotObj, false);
    EXPECT_EQ(pilotObj.FlightPlan.size(), 3u);
    EXPECT_EQ(pilotObj.arrivalState, 1);
}

// Where the route meets the STAR: after the route's last fix when the STAR has it, the
// whole STAR when it has not; a STAR choice outside the list adds no STAR and says so.
TEST_F(SampleArrivalTest, StarJoinsAtTheRoutesLastFix) {
    struct Case {
        const char* what;
        const char* lastFix;
        float lat, lon;
        int selected;  // -1: KRATR3
        std::vector<std::string> star;
        bool starFiled;
    };
    const Case cases[] = {
        {"route ends at KRATR", "KRATR", 46.089881f, -122.40275f, -1, {"OKARE/3", "CREAK/3", "THEID/3"}, true},
        {"route ends at OKARE", "OKARE", 45.913361f, -122.564639f, -1, {"CREAK/3", "THEID/3"}, true},
        {"route ends at OLM, on no STAR",
         "OLM",
         46.971639f,
         -122.901833f,
         -1,
         {"KRATR/3", "OKARE/3", "CREAK/3", "THEID/3"},
         true},
        {"STAR choice outside the list", "OLM", 46.971639f, -122.901833f, 99, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::resetFlight();
        pilotObj.magneticVariation = 0.0f;
        pilotObj.category = 1;
        portlandFlight();
        pilotObj.FlightPlan.clear();
        pilotObj.AddToFlightPlan(46.617858f, -121.988322f, "SUMMA", 2, 512, 0, 0, 0, 0, 0);
        pilotObj.AddToFlightPlan(c.lat, c.lon, c.lastFix, 2, 512, 0, 0, 0, 0, 0);
        if (c.selected >= 0) {
            lookForSTAR = 0;  // the lists of an earlier search, no new search to mend the choice
            pilotObj.selectedSTAR = static_cast<int16_t>(c.selected);
        }
        BuildArrivalPath(&pilotObj, true);

        std::vector<std::string> star;
        for (const pilot::flightPlanLoc& e : pilotObj.FlightPlan)
            if (e.order == 3) star.push_back(e.name + "/3");
        EXPECT_EQ(star, c.star);
        EXPECT_EQ(pilotObj.starFiled, c.starFiled);
        EXPECT_EQ(pilotObj.FlightPlan[1].name, c.lastFix) << "the route is kept";
        EXPECT_EQ(pilotObj.FlightPlan.back().name, "Runway 28L");
        EXPECT_EQ(pilotObj.arrivalState, 2);
    }
    EXPECT_TRUE(logHas("selected STAR 99 is not among"));
}

TEST_F(SampleArrivalTest, VfrArrivalToBoeingField13RFliesThePattern) {
    pilotObj.vfrFlight = true;
    pilotObj.category = 0;
    pilotObj.depICAO = "KPDX";
    pilotObj.arrICAO = "KBFI";
    pilotObj.arrAirportHeightFt = 20.0f;
    pilotObj.preferedArrRwyID = 3;  // 13R
    // From the south: more than 35 degrees off the runway heading.
    pilotObj.AddToFlightPlan(47.30f, -122.28f, "SOUTH", 2, 0, 0, 0, 0, 0, 0);
    BuildArrivalPath(&pilotObj, true);

    const std::vector<std::string> expected = {"SOUTH/2", "Pattern Entry/4", "Downwind/4",  "Base/4",
                                               "Final/5", "ILS/5",           "Runway 13R/6"};
    ASSERT_EQ(planNames(), expected);
    EXPECT_EQ(pilotObj.RunwayArrival.landingType, 0) << "a VFR flight flies no ILS";
    const pilot::flightPlanLoc* ils = entryNamed("ILS");
    EXPECT_FLOAT_EQ(ils->lat, 47.540518f) << "the VFR final point is the threshold";
    EXPECT_EQ(ils->fl, 10) << "(20 + 1000) / 100";
    // The pattern's final lies 1 nm short of the threshold, flown before it.
    const pilot::flightPlanLoc* final = entryNamed("Final");
    EXPECT_NEAR(between({final->lat, final->lon}, {ils->lat, ils->lon}).distance, 1.0, 0.01);
}

TEST_F(SampleArrivalTest, ImmediateArrivalFromThePresentPosition) {
    struct Case {
        const char* what;
        bool forceAlt;
        float altFt;
        int approachLevel;  // of the approximation and final points
        int source;
    };
    const Case cases[] = {
        {"emergency at 4,500 ft", true, 4500.0f, 45, kFlSrcUserForced},
        {"emergency at 600 ft", true, 600.0f, 10, kFlSrcUserForced},
        {"missed approach keeps the levels", false, 4500.0f, 0, kFlSrcUnset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::resetFlight();
        pilotObj.magneticVariation = 0.0f;
        pilotObj.category = 1;
        portlandFlight();
        BuildArrivalPath(&pilotObj, true);
        ASSERT_NE(entryNamed("KRATR"), nullptr);
        pilotObj.alt = c.altFt;
        pilotObj.lat = 45.75;  // north-east of the field
        pilotObj.lon = -122.35;

        BuildImmediateArrivalPath(&pilotObj, c.forceAlt ? "Emergency declared" : "Missed approach", true, c.forceAlt);
        EXPECT_EQ(planNames(), (std::vector<std::string>{"Approximation/4", "ILS/5", "Runway 28L/6"}));
        EXPECT_EQ(lookForSTAR, 1) << "the flight's STAR setting is back";
        EXPECT_EQ(manualChooseSTAR, 1);
        EXPECT_TRUE(pilotObj.FlightPlanBackup.empty());
        EXPECT_EQ(pilotObj.arrivalState, 2);
        EXPECT_EQ(pilotObj.informazioniDiAtterraggioComunicate, 1) << "counted as given";
        EXPECT_EQ(pilotObj.todReached, 1);
        EXPECT_EQ(pilotObj.actualFlightPlanIndex, 0);
        const pilot::flightPlanLoc* apx = entryNamed("Approximation");
        const pilot::flightPlanLoc* ils = entryNamed("ILS");
        if (c.forceAlt) {
            EXPECT_EQ(apx->fl, c.approachLevel);
            EXPECT_EQ(ils->fl, c.approachLevel);
            EXPECT_EQ(ils->flSrc, c.source);
            EXPECT_EQ(pilotObj.clearedFL, c.approachLevel);
        } else {
            EXPECT_EQ(apx->fl, 0);
            EXPECT_EQ(ils->fl, 30);
            EXPECT_EQ(ils->flSrc, kFlSrcDefaultApproach);
        }
        EXPECT_EQ(pilotObj.FlightPlan.back().fl, 0) << "the runway point keeps its own level";
        EXPECT_EQ(pilotObj.FlightPlan.back().flSrc, kFlSrcIlsProfile);
    }
}

// The emergency's immediate arrival lands on the runway end that faces the aircraft (the
// longer of parallels, one with an ILS first) and flies straight in where the geometry
// allows (close in, only heading along the final); a go-around from the same place keeps
// its runway and turns in through an approximation point. Portland's ends: 10R/28L (ILS
// both, the longest), 10L/28R (ILS both), 03/21 (a localizer on 21); the arrival was
// planned on 28L.
TEST_F(SampleArrivalTest, AnEmergencyLandsOnTheRunwayEndItsArrivalFaces) {
    struct Case {
        const char* what;
        double lat, lon;  // the aircraft
        bool emergency;
        const char* runway;
        std::vector<std::string> plan;
        int landingType;
        float heading = 0.0f;  // of the aircraft; it matters only close in
    };
    const Case cases[] = {
        {"from the west: 10R straight in", 45.60, -123.40, true, "10R", {"ILS/5", "Runway 10R/6"}, 4},
        // 5 nm out on the extended centre line of 28L (true course 298).
        {"close in from the east, heading along the final: straight to the runway",
         45.5414,
         -122.4787,
         true,
         "28L",
         {"Runway 28L/6"},
         4,
         298.0f},
        // Straight to the runway it would turn round inside the final, too close in to settle
        // on the centre line: out to the final point first, even in an emergency.
        {"close in from the east, heading away: out to the final point first",
         45.5414,
         -122.4787,
         true,
         "28L",
         {"ILS/5", "Runway 28L/6"},
         4,
         118.0f},
        {"from the east: 28L straight in, the longer of the 28s",
         45.55,
         -121.80,
         true,
         "28L",
         {"ILS/5", "Runway 28L/6"},
         4},
        {"from the north: 21 on its localizer", 46.30, -122.45, true, "21", {"ILS/5", "Runway 21/6"}, 5},
        {"a go-around from the west keeps 28L",
         45.60,
         -123.40,
         false,
         "28L",
         {"Approximation/4", "ILS/5", "Runway 28L/6"},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::resetFlight();
        pilotObj.magneticVariation = 0.0f;
        pilotObj.category = 1;
        portlandFlight();
        BuildArrivalPath(&pilotObj, true);
        ASSERT_STREQ(pilotObj.RunwayArrival.name, "28L");
        pilotObj.lat = c.lat;
        pilotObj.lon = c.lon;
        pilotObj.heading = c.heading;
        pilotObj.alt = 9000.0f;

        BuildImmediateArrivalPath(&pilotObj, "test", true, c.emergency, c.emergency);
        EXPECT_STREQ(pilotObj.RunwayArrival.name, c.runway);
        EXPECT_EQ(planNames(), c.plan);
        EXPECT_EQ(pilotObj.RunwayArrival.landingType, c.landingType);
        EXPECT_EQ(pilotObj.actualFlightPlanIndex, 0);
        // The runway stays the arrival's for later builds.
        BuildArrivalPath(&pilotObj, false);
        EXPECT_STREQ(pilotObj.RunwayArrival.name, c.runway);
    }
}

}  // namespace file_ArrivalPathTest
