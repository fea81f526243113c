// Route geometry: destination points, terrain along the route, route distances, turns and
// spoken altitudes.
#include "FreshFlight.h"

#include <cmath>
#include <memory>

#include "airport/RouteGeometry.h"
#include "base/GeoUtils.h"
#include "base/Pilot.h"
#include "base/Settings.h"

namespace file_RouteGeometryTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// The terrain stubs below are set in metres while the route functions answer in feet, so expected
// heights are multiplied by this: 1000 m becomes about 3280.84 ft.
constexpr double kFeetPerMetre = 1.0 / 0.3048;

TEST(RouteGeometryTest, DestinationPointTable) {
    struct Case {
        const char* what;
        double lat, lon;
        float bearing, distance;
        double expLat, expLon;
    };
    // 60 nm is one degree of latitude, but meridians close up by the cosine of the latitude. At 45
    // degrees north the same 60 nm eastwards spans about 1.414 degrees of longitude, so the first
    // case ends near 8.414.
    const double east60 = 1.0 / std::cos(45.0 * 0.01745f);
    // The date line rows move 12 nm on the equator, which is 0.2 degrees: 179.9 + 0.2 gives 180.1,
    // and the result has to come back wrapped as -179.9.
    const Case cases[] = {
        {"east keeps the latitude", 45.0, 7.0, 90.0f, 60.0f, 45.0, 7.0 + east60},
        {"south keeps the longitude", 45.0, 7.0, 180.0f, 60.0f, 44.0, 7.0},
        {"bearing 0 is due north", 45.0, 7.0, 0.0f, 60.0f, 46.0, 7.0},
        {"bearing 360 is due north", 45.0, 7.0, 360.0f, 60.0f, 46.0, 7.0},
        {"-90 behaves as 270", 45.0, 7.0, -90.0f, 60.0f, 45.0, 7.0 - east60},
        {"450 behaves as 90", 45.0, 7.0, 450.0f, 60.0f, 45.0, 7.0 + east60},
        {"past the date line eastbound", 0.0, 179.9, 90.0f, 12.0f, 0.0, -179.9},
        {"past the date line westbound", 0.0, -179.9, 270.0f, 12.0f, 0.0, 179.9},
    };
    for (const Case& c : cases) {
        pilot::flightPlanLoc out;
        DisegnaTraiettoria(c.lat, c.lon, c.bearing, c.distance, &out, nullptr);
        EXPECT_NEAR(out.lat, c.expLat, 1e-3) << c.what;
        EXPECT_NEAR(out.lon, c.expLon, 1e-3) << c.what;
    }
    // Bearings of -90 and 450 are normalised in the table above, but 800 is rejected: the output
    // must keep the values it had before the call, hence the recognisable 1 and 2 and the exact
    // comparison.
    pilot::flightPlanLoc untouched;
    untouched.lat = 1.0f;
    untouched.lon = 2.0f;
    DisegnaTraiettoria(45.0, 7.0, 800.0f, 60.0f, &untouched, nullptr);
    EXPECT_EQ(untouched.lat, 1.0f);
    EXPECT_EQ(untouched.lon, 2.0f);
}

TEST(RouteGeometryTest, RoundTripWithDistanceAndBearing) {
    auto p = std::make_unique<pilot>();
    for (float bearing : {10.0f, 95.0f, 200.0f, 300.0f}) {
        pilot::flightPlanLoc out;
        DisegnaTraiettoria(47.0, -122.0, bearing, 25.0f, &out, nullptr);
        distanceToCoord d;
        // The inverse calculation starts from the same origin, so it has to give back the distance
        // and bearing that produced the point. One bearing per quadrant catches a wrong sign in
        // either axis.
        CalcolaDistanzaCoordinataMini(47.0, -122.0, out.lat, out.lon, &d, p.get());
        EXPECT_NEAR(d.distance, 25.0f, 0.05f) << bearing;
        EXPECT_NEAR(d.bearing, bearing, 0.2f) << bearing;
    }
}

TEST(RouteTurnTest, HeadingDifferenceAndSideTable) {
    struct Case {
        float heading, target, difference;
        int side;  // 1 left, 2 right
    };
    // The difference is the shorter way round, so 350 to 10 is 20 across north and 0 to 181 is 179
    // to the left. Ties have no shorter side and the result then depends on the heading: 90 to 270
    // and 90 to 90 give left, 270 to 90 and 200 to 200 give right.
    const Case cases[] = {
        {350, 10, 20, 2},  {10, 350, 20, 1}, {90, 180, 90, 2}, {180, 90, 90, 1}, {90, 270, 180, 1},
        {270, 90, 180, 2}, {90, 90, 0, 1},   {200, 200, 0, 2}, {0, 179, 179, 2}, {0, 181, 179, 1},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(GetHeadingDifference(c.heading, c.target), c.difference) << c.heading << "->" << c.target;
        EXPECT_EQ(GetLeftRightDirection(c.heading, c.target), c.side) << c.heading << "->" << c.target;
        EXPECT_EQ(GetLeftRightDirectionStringa(c.heading, c.target), c.side == 1 ? "left" : "right");
    }
}

TEST(RouteTextTest, FormatHeadingPadsButNeverCuts) {
    // The second argument is a minimum width: 5 is filled with zeros to three digits, while 1234
    // keeps all four.
    EXPECT_EQ(FormatHeading(5, 3), "005");
    EXPECT_EQ(FormatHeading(270, 3), "270");
    EXPECT_EQ(FormatHeading(1234, 3), "1234");
    EXPECT_EQ(FormatHeading(0, 2), "00");
}

class RouteAltitudeTextTest : public FreshFlightTest {};

TEST_F(RouteAltitudeTextTest, SpokenAltitudeAroundTheTransitionLevel) {
    // The levels are in hundreds of feet, so 50 means 5000 ft and 180 means 18000 ft. With
    // todReached 0 the departure level decides, with 1 the arrival level, which is why 5000 ft
    // reads as a flight level in one case and as feet in the other.
    transLevelFLDep = 50;
    transLevelFLArr = 180;
    struct Case {
        int tod, altitude;
        const char* text;
    };
    // The transition altitude itself already counts as a flight level, and the level is cut down
    // to whole hundreds: 5099 ft is still 50.
    const Case cases[] = {
        {0, 4999, "4999 feet"},           {0, 5000, "flight level #50#"},
        {0, 5099, "flight level #50#"},   {0, 35000, "flight level #350#"},
        {1, 5000, "5000 feet"},           {1, 17999, "17999 feet"},
        {1, 18000, "flight level #180#"}, {0, 0, "0 feet"},
    };
    for (const Case& c : cases) {
        pilotObj.todReached = c.tod;
        EXPECT_STREQ(Utils_FeetsOrFL(c.altitude), c.text) << c.altitude << " tod " << c.tod;
    }
}

TEST_F(RouteAltitudeTextTest, TwoResultsCanBeUsedTogether) {
    transLevelFLDep = 50;
    pilotObj.todReached = 0;
    const char* first = Utils_FeetsOrFL(3000);
    const char* second = Utils_FeetsOrFL(9000);
    EXPECT_STREQ(first, "3000 feet");
    EXPECT_STREQ(second, "flight level #90#");
    // Results live in two buffers used in turn, so a returned pointer holds its text only until
    // the second call after it. Here the third call overwrites what first points to; code that
    // needs three texts at once must copy them.
    Utils_FeetsOrFL(4000);
    EXPECT_STREQ(first, "4000 feet") << "the third call reuses the first buffer";
}

// A flight along the equator eastwards from (0, 0); 1 nm is 1/60 degree of longitude.
class RoutePlanTest : public FreshFlightTest {
protected:
    // The base fixture is set up first, then the global wind correction flag is saved and switched
    // off. TearDown puts it back before the base fixture is torn down, so the change does not leak
    // into other tests.
    void SetUp() override {
        FreshFlightTest::SetUp();
        savedWca_ = calculateWCA;
        calculateWCA = false;
        p->lat = 0.0;
        p->lon = 0.0;
    }
    void TearDown() override {
        calculateWCA = savedWca_;
        FreshFlightTest::TearDown();
    }
    // Converts nautical miles to degrees at 60 per degree on both axes, which holds for longitude
    // only close to the equator. The order value marks the part of the route; the distance test
    // below shows entries from 3 up treated as arrival.
    void add(const char* name, double nmEast, int order, double nmNorth = 0.0) {
        pilot::flightPlanLoc e;
        e.name = name;
        e.lat = static_cast<float>(nmNorth / 60.0);
        e.lon = static_cast<float>(nmEast / 60.0);
        e.order = order;
        p->FlightPlan.push_back(e);
    }
    std::unique_ptr<pilot> p = std::make_unique<pilot>();
    bool savedWca_ = false;
};

// The legs are aircraft to A, A to B and B to the destination, which lies on B and adds nothing.
// Cutting each leg to whole miles would give 10 + 10 = 20, so 21 proves that only the sum is
// truncated.
TEST_F(RoutePlanTest, RemainingDistanceTruncatesTheTotal) {
    add("A", 10.7, 2);
    add("B", 21.4, 2);
    p->LatDestino = 0.0f;
    p->LonDestino = static_cast<float>(21.4 / 60.0);
    calcolaDistanzaRimanente(p.get());
    EXPECT_EQ(p->distanzaDestinazioneTotale, 21) << "10.7 + 10.7 + 0 is 21.4 nm";

    // An index past the two entries must reset the total to 0 and not leave the earlier 21 in
    // place.
    p->actualFlightPlanIndex = 5;
    calcolaDistanzaRimanente(p.get());
    EXPECT_EQ(p->distanzaDestinazioneTotale, 0);
}

TEST_F(RoutePlanTest, DistanceToTargetStopsAtTheArrivalPart) {
    add("DEP", 5, 0);
    add("SID1", 15, 1);
    add("STAR1", 40, 3);
    add("APP", 50, 4);
    // The sum is 5 nm to DEP plus 10 nm to SID1; the 25 nm leg to STAR1 is left out because that
    // entry has order 3.
    EXPECT_NEAR(GetDistanceToTarget(p.get()), 15.0f, 0.01f);
    p->actualFlightPlanIndex = 2;
    EXPECT_EQ(GetDistanceToTarget(p.get()), 0.0f) << "active fix already on the STAR";
    p->actualFlightPlanIndex = 0;
    p->vNavActivated = 1;
    EXPECT_EQ(GetDistanceToTarget(p.get()), 0.0f);
    p->vNavActivated = 0;
    p->actualFlightPlanIndex = -1;
    EXPECT_EQ(GetDistanceToTarget(p.get()), 0.0f);
}

TEST_F(RoutePlanTest, GroundElevationFromTheHeightField) {
    xpsim::setTerrainFlat(1000.0);
    EXPECT_NEAR(CalcolaGroundElevation(0.0f, 0.0f), 1000.0 * kFeetPerMetre, 0.5);
    // The height changes with longitude alone, so the probe at latitude 0, longitude 0.8 would
    // read 100 m if the two coordinates were swapped.
    xpsim::setTerrainHeightField([](double, double lon) { return lon > 0.5 ? 2000.0 : 100.0; });
    EXPECT_NEAR(CalcolaGroundElevation(0.0f, 0.8f), 2000.0 * kFeetPerMetre, 0.5);
    // The simulator has only the scenery round the aircraft (at 0, 0): farther out the probe
    // reads a sea-level sphere (167 km from the origin, 2.2 km below the local plane: the
    // probe's float coordinates leave a trace of a foot's thousandth).
    EXPECT_NEAR(CalcolaGroundElevation(0.0f, 1.5f), 0.0f, 0.01);
    // The -1 shows that a miss returns false without writing the output, whereas the plain variant
    // below turns the same miss into 0.
    float feet = -1.0f;
    xpsim::setTerrainMiss(true);
    EXPECT_FALSE(CalcolaGroundElevationHit(0.0f, 0.8f, &feet));
    EXPECT_EQ(feet, -1.0f);
    EXPECT_EQ(CalcolaGroundElevation(0.0f, 0.8f), 0.0f) << "a miss is not the local origin's height";
}

// One ridge in the terrain: the highest sample must find it wherever the route passes it.
TEST_F(RoutePlanTest, ObstaclesAlongTheRestOfTheRoute) {
    struct Case {
        const char* what;
        double ridgeNm;  // ridge east of the start, 0.3 nm wide, 1000 m high
        double legs[3];  // nm east of the start of each entry (negative: none)
        int activeIndex;
        bool found;
        double sceneryNm = 0.0;  // where the simulator's aircraft, and so its loaded scenery, is
    };
    const Case cases[] = {
        {"on the aircraft's own segment", 3.0, {10, 20, -1}, 0, true},
        {"on a later leg", 15.0, {10, 20, -1}, 0, true},
        {"behind the aircraft", 15.0, {10, 20, 30}, 2, false},
        {"beyond the last entry", 25.0, {10, 20, -1}, 0, false},
        {"on a leg longer than 200 nm", 180.0, {10, 260, -1}, 0, true, 180.0},
        {"beyond the loaded scenery (sea level there)", 180.0, {10, 260, -1}, 0, false},
        {"before the first sample", 0.2, {10, 20, -1}, 0, false},
    };
    for (const Case& c : cases) {
        // This moves the simulator's aircraft, not p, whose position drives the route. Keeping
        // them apart lets the 180 nm ridge be tested with scenery loaded around it and, in the
        // next case, without.
        xpsim::placeAircraft(0.0, c.sceneryNm / 60.0, 90.0, 3000.0, false);
        // The same pilot serves all cases, so the plan of the previous one has to go before new
        // entries are added.
        p->FlightPlan.clear();
        for (double nm : c.legs)
            if (nm >= 0) add("FIX", nm, 2);
        p->actualFlightPlanIndex = c.activeIndex;
        // With entry 2 active the aircraft sits at 25 nm, between the fixes at 20 and 30, so the
        // ridge at 15 lies behind it and must not count.
        if (c.activeIndex == 2) {
            p->lat = 0.0;
            p->lon = 25.0 / 60.0;
        } else {
            p->lon = 0.0;
        }
        const double ridge = c.ridgeNm;
        // The ridge reaches 0.15 nm to either side of its centre. In the last case it covers 0.05
        // to 0.35 nm, and expecting it to be missed means that sampling starts farther out than
        // that.
        xpsim::setTerrainHeightField(
            [ridge](double, double lon) { return std::fabs(lon * 60.0 - ridge) < 0.15 ? 1000.0 : 10.0; });
        const int highest = CalcolaAltezzaOstacoliPercorso(p.get(), 0.1f);
        if (c.found) {
            EXPECT_EQ(highest, static_cast<int>(1000.0 * kFeetPerMetre)) << c.what;
        } else {
            // The result is whole feet, cut down: the 10 m ground gives 32, the 1000 m ridge 3280.
            EXPECT_EQ(highest, static_cast<int>(10.0 * kFeetPerMetre)) << c.what;
        }
    }
}

TEST_F(RoutePlanTest, ObstaclesIgnoreMissedProbesAndShortPlans) {
    add("ONLY", 10, 2);
    xpsim::setTerrainFlat(500.0);
    EXPECT_EQ(CalcolaAltezzaOstacoliPercorso(p.get(), 0.5f), 0) << "a single entry probes nothing";
    add("NEXT", 20, 2);
    EXPECT_EQ(CalcolaAltezzaOstacoliPercorso(p.get(), 0.5f), static_cast<int>(500.0 * kFeetPerMetre));
    // With every probe missing the highest value stays at 0, the same answer as for a plan too
    // short to sample.
    xpsim::setTerrainMiss(true);
    EXPECT_EQ(CalcolaAltezzaOstacoliPercorso(p.get(), 0.5f), 0);
    // A zero step still ends.
    xpsim::setTerrainMiss(false);
    EXPECT_EQ(CalcolaAltezzaOstacoliPercorso(p.get(), 0.0f), static_cast<int>(500.0 * kFeetPerMetre));
}

// The samples follow the track over the ground whatever the magnetic variation: a peak on
// track 50 nm ahead is found with 20 degrees of variation either way.
TEST_F(RoutePlanTest, ObstaclesAlongTheTrueTrackWithMagneticVariation) {
    add("A", 70, 2, 70);  // north-east, 99 nm away
    // A second entry is needed because a plan with a single one is not probed at all.
    add("B", 80, 2, 80);
    const double peakNm = 50.0 / std::sqrt(2.0);  // 50 nm along the track, north and east
    // The peak is a disc of 0.3 nm radius about 35.4 nm north and east. A track turned by 20
    // degrees would pass roughly 17 nm from it, so applying the variation to the sampling would
    // make the test fail.
    xpsim::setTerrainHeightField([peakNm](double lat, double lon) {
        return std::hypot(lat * 60.0 - peakNm, lon * 60.0 - peakNm) < 0.3 ? 1000.0 : 10.0;
    });
    for (float variation : {0.0f, 20.0f, -20.0f}) {
        p->magneticVariation = variation;
        EXPECT_EQ(CalcolaAltezzaOstacoliPercorso(p.get(), 0.1f), static_cast<int>(1000.0 * kFeetPerMetre))
            << "variation " << variation;
    }
}

// A probe the simulator reports as failed is given back before a new one is made.
TEST_F(RoutePlanTest, AFailedProbeIsGivenBack) {
    xpsim::setTerrainFlat(300.0);
    EXPECT_NEAR(CalcolaGroundElevation(0.0f, 0.0f), 300.0 * kFeetPerMetre, 0.5);
    // A new simulator session no longer knows the probe made in this one.
    startHost(testsupport::makeTempDir("host"));
    xpsim::setTerrainFlat(200.0);
    // Even the first call has to return the new height, about 656 ft, so the failed probe must be
    // replaced and the reading repeated within that call. The other two calls show that the
    // replacement is reused.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(CalcolaGroundElevation(0.0f, 0.0f), 200.0 * kFeetPerMetre, 0.5);
    int failed = 0, givenBack = 0;
    for (const std::string& line : xpsim::logLines()) {
        // Each comparison adds 0 or 1, so these are counts of log lines containing the text.
        failed += line.find("XPLMProbeTerrainXYZ:") != std::string::npos;
        givenBack += line.find("XPLMDestroyProbe:") != std::string::npos;
    }
    EXPECT_EQ(failed, 1) << "the new probe is kept";
    EXPECT_EQ(givenBack, 1) << "the failed probe was handed to XPLMDestroyProbe";
}

TEST_F(RoutePlanTest, SetFlightPlanIndexChangesOnlyOnADifferentIndex) {
    p->actualFlightPlanIndex = 3;
    SetFlightPlanIndex(p.get(), 3, "same");
    EXPECT_EQ(p->actualFlightPlanIndex, 3);
    SetFlightPlanIndex(p.get(), 4, nullptr);
    EXPECT_EQ(p->actualFlightPlanIndex, 4);
    // There is nothing to compare here: the call passes by returning without touching the null
    // pilot.
    SetFlightPlanIndex(nullptr, 5, "no flight");
}

}  // namespace

}  // namespace file_RouteGeometryTest
