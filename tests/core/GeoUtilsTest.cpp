// Distances, bearings, wind correction and heading sectors.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "base/GeoUtils.h"
#include "base/Pilot.h"

namespace file_GeoUtilsTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

class GeoTest : public ::testing::Test {
protected:
    std::unique_ptr<pilot> p = std::make_unique<pilot>();
};

struct BearingCase {
    const char* what;
    double lat1, lon1, lat2, lon2;
    float variation;
    float distance;  // nm
    float bearing;
};

TEST_F(GeoTest, DistanceAndBearingTable) {
    const BearingCase cases[] = {
        {"due north gives 360, not 0", 45.0, 7.0, 46.0, 7.0, 0.0f, 60.0f, 360.0f},
        {"due east on the equator", 0.0, 0.0, 0.0, 1.0, 0.0f, 60.0f, 90.0f},
        {"due west on the equator", 0.0, 0.0, 0.0, -1.0, 0.0f, 60.0f, 270.0f},
        {"due south", 46.0, 7.0, 45.0, 7.0, 0.0f, 60.0f, 180.0f},
        {"date line eastbound is the short way", 10.0, 179.9, 10.0, -179.9, 0.0f, 11.82f, 90.0f},
        {"date line westbound is the short way", 10.0, -179.9, 10.0, 179.9, 0.0f, 11.82f, 270.0f},
        {"across the date line north-east", 0.0, 179.5, 1.0, -179.5, 0.0f, 84.85f, 45.0f},
        {"near the pole longitude hardly counts", 89.0, 0.0, 89.0, 90.0, 0.0f, 95.83f, 90.0f},
        {"350 with +15 becomes 5", 0.0, 0.0, 1.0, -0.1763, 15.0f, 60.92f, 5.0f},
        {"10 with -15 becomes 355", 0.0, 0.0, 1.0, 0.1763, -15.0f, 60.92f, 355.0f},
    };
    for (const BearingCase& c : cases) {
        p->magneticVariation = c.variation;
        distanceToCoord d;
        CalcolaDistanzaCoordinataMini(c.lat1, c.lon1, c.lat2, c.lon2, &d, p.get());
        EXPECT_NEAR(d.distance, c.distance, 0.05f) << c.what;
        EXPECT_NEAR(d.bearing, c.bearing, 0.05f) << c.what;
    }
}

TEST_F(GeoTest, CoincidentPointsGiveZeroAndLeaveTheFlightAlone) {
    p->magneticVariation = 12.0f;
    p->windAngle = 77;
    distanceToCoord d;
    d.correctedHeading = 123.0f;
    CalcolaDistanzaCoordinata(47.0, -122.0, 47.0, -122.0, &d, 1, p.get());
    EXPECT_EQ(d.distance, 0.0f);
    EXPECT_EQ(d.bearing, 0.0f);
    EXPECT_EQ(d.correctedHeading, 0.0f);
    EXPECT_EQ(p->windAngle, 77);
}

TEST_F(GeoTest, MiniLeavesCorrectedHeadingAlone) {
    distanceToCoord d;
    d.correctedHeading = 123.0f;
    CalcolaDistanzaCoordinataMini(0.0, 0.0, 0.0, 1.0, &d, p.get());
    EXPECT_EQ(d.correctedHeading, 123.0f);
}

// The correction is 60 x crosswind / true airspeed degrees: a 20 kt direct crosswind at 120 kt
// (2 nm a minute) needs 10 degrees, 30 kt at 60 kt 30; the wind's direction is true, the course
// magnetic; with no
// airspeed above the crosswind no heading holds the course, and none is corrected.
TEST_F(GeoTest, WindCorrectionTurnsIntoTheWind) {
    struct Case {
        const char* what;
        int windFrom, windSpeed, onGround, applyWind;
        float tasKnots, variation;
        float correction, corrected;
        bool active;
    };
    const Case cases[] = {
        {"wind from the right turns right", 180, 20, 0, 1, 120.0f, 0.0f, 10.0f, 100.0f, true},
        {"wind from the left turns left", 0, 20, 0, 1, 120.0f, 0.0f, -10.0f, 80.0f, true},
        {"headwind needs no correction", 90, 20, 0, 1, 120.0f, 0.0f, 0.0f, 90.0f, false},
        {"half the airspeed across needs 30 degrees", 180, 30, 0, 1, 60.0f, 0.0f, 30.0f, 120.0f, true},
        // Due east true is 070 magnetic with 20 degrees of east variation.
        {"a true wind along the true course is a headwind", 90, 20, 0, 1, 120.0f, -20.0f, 0.0f, 70.0f, false},
        {"a true wind across the true course", 180, 20, 0, 1, 120.0f, -20.0f, 10.0f, 80.0f, true},
        {"no airspeed: no correction", 180, 20, 0, 1, 0.0f, 0.0f, 0.0f, 90.0f, false},
        {"a crosswind above the airspeed: no correction", 180, 25, 0, 1, 20.0f, 0.0f, 0.0f, 90.0f, false},
        {"never active on the ground", 180, 20, 1, 1, 120.0f, 0.0f, 10.0f, 100.0f, false},
        {"never active without the wind flag", 180, 20, 0, 0, 120.0f, 0.0f, 10.0f, 100.0f, false},
    };
    for (const Case& c : cases) {
        p->heading = 90.0f;
        p->windHeading = c.windFrom;
        p->windSpeed = c.windSpeed;
        p->onGround = c.onGround;
        p->trueAirSpeed = c.tasKnots / 1.9438444924406f;
        p->magneticVariation = c.variation;
        distanceToCoord d;
        CalcolaDistanzaCoordinata(0.0, 0.0, 0.0, 1.0, &d, c.applyWind, p.get());
        EXPECT_NEAR(p->windCorrection, c.correction, 0.01f) << c.what;
        EXPECT_NEAR(d.correctedHeading, c.corrected, 0.01f) << c.what;
        EXPECT_EQ(p->windCorrectionActive, c.active) << c.what;
    }
}

TEST_F(GeoTest, CorrectedHeadingStaysBelow360AndZeroAirspeedIsSafe) {
    p->heading = 0.0f;
    p->windHeading = 270;  // from the left of a northbound course
    p->windSpeed = 10;
    p->trueAirSpeed = 0.0f;  // parked: v is floored, not divided by zero
    distanceToCoord d;
    CalcolaDistanzaCoordinata(45.0, 7.0, 46.0, 7.0, &d, 1, p.get());
    EXPECT_TRUE(std::isfinite(p->windCorrection));
    EXPECT_GE(d.correctedHeading, 0.0f);
    EXPECT_LT(d.correctedHeading, 360.0f);
    EXPECT_EQ(p->windAngle, 270);
}

TEST_F(GeoTest, WindAngleCoversOneTo360) {
    const int cases[][3] = {{100, 90, 10}, {90, 90, 360}, {80, 90, 350}, {0, 359, 1}};
    for (const auto& c : cases) {
        p->windHeading = c[0];
        p->heading = static_cast<float>(c[1]) + 0.7f;  // whole degrees of the heading count
        distanceToCoord d;
        CalcolaDistanzaCoordinata(0.0, 0.0, 0.0, 1.0, &d, 0, p.get());
        EXPECT_EQ(p->windAngle, c[2]) << c[0] << " vs " << c[1];
    }
}

// The wind's direction is true and the aircraft's heading magnetic: the angle between them
// is taken between the true wind and the true heading. At Iqaluit, 31 degrees of west
// variation, on runway 17 (136 true, 167 magnetic), a wind 49 degrees off the nose is a
// crosswind, not a headwind, and one from behind is a tailwind.
TEST_F(GeoTest, TheWindAngleIsTakenAgainstTheTrueHeading) {
    const int cases[][2] = {{136, 360}, {185, 49}, {226, 90}, {300, 164}, {100, 324}, {46, 270}};
    for (const auto& c : cases) {
        p->magneticVariation = 31.0f;  // west: magnetic = true + 31
        p->heading = 167.0f;
        p->windHeading = c[0];
        distanceToCoord d;
        CalcolaDistanzaCoordinata(63.76, -68.57, 63.75, -68.54, &d, 0, p.get());
        EXPECT_EQ(p->windAngle, c[1]) << "wind from " << c[0] << " true";
    }
}

TEST(GeoHeadingTest, InvertiGradiTable) {
    const float cases[][2] = {{270, 90}, {90, 270}, {180, 0}, {0, 180}, {360, 180}, {179.5f, -0.5f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(invertiGradi(c[0]), c[1]) << c[0];
}

TEST(GeoHeadingTest, HeadingInRangeTable) {
    struct Case {
        int heading, from, to;
        bool in;
    };
    const Case cases[] = {
        {5, 350, 20, true},    {355, -10, 20, true}, {30, 350, 20, false}, {123, 0, 0, true},
        {20, 350, 20, true},   {21, 350, 20, false}, {90, 80, 100, true},  {101, 80, 100, false},
        {-270, 80, 100, true}, {450, 80, 100, true}, {0, 0, 10, true},     {350, 0, 10, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HeadingInRange(c.heading, c.from, c.to), c.in) << c.heading << " in " << c.from << ".." << c.to;
}

}  // namespace

}  // namespace file_GeoUtilsTest
