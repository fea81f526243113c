// The user's skip in the air: 10 nm toward the active flight-plan fix on a leg up to the
// STAR, longer for quick repeated presses, onto the fix itself when it is nearer; and the
// automated flight's own 5 nm skip once its altitude is settled.
#include <gtest/gtest.h>

#include "FreshFlight.h"
#include "autofly/AutoFlyCommands.h"
#include "base/AutoFlyLog.h"
#include "base/DataRefs.h"
#include "base/Pilot.h"
#include "xpsim/Host.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace file_AutoFlySkipCommandTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kLat0 = 48.0, kLon0 = 17.0;

class AutoFlySkipCommand : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        pilot& p = pilotObj;
        p.onGround = 0;
        p.lat = kLat0;
        p.lon = kLon0;
        p.alt = 12000.0f;
        p.heading = 0.0f;
        p.AddToFlightPlan(48.5f, 17.0f, "NORTH", 2, 0, 0, 0, 0, 0, 0);  // 30 nm north
        p.AddToFlightPlan(48.5f, 18.0f, "EAST", 3, 0, 0, 0, 0, 0, 0);
        p.actualFlightPlanIndex = 0;
    }
    static double northNm() { return (pilotObj.lat - kLat0) * 60.0; }
};

}  // namespace

TEST_F(AutoFlySkipCommand, SkipsTowardTheActiveFixLongerForQuickPresses) {
    const struct {
        const char* what;
        double secondsBefore;  // simulator seconds since the previous press
        double advanceNm;
    } rows[] = {
        {"first press", 10.0, 10.0},
        {"within 2 s: 1.15", 1.0, 11.5},
        {"again within 2 s and 5 s of the first: 1.2", 1.5, 12.0},
        {"3 s later: a new series", 3.0, 10.0},
        {"1.9 s later", 1.9, 11.5},
        {"1.9 s later again", 1.9, 12.0},
        {"1.9 s later but 5.7 s after the series' first: a new series", 1.9, 10.0},
    };
    pilotObj.FlightPlan[0].lat = 49.5f;  // 90 nm north: every press stops short of it
    for (const auto& row : rows) {
        xpsim::runSeconds(row.secondsBefore);
        const double before = northNm();
        ASSERT_TRUE(AutoFly_UserSkipAheadOrFix(&pilotObj)) << row.what;
        EXPECT_NEAR(northNm() - before, row.advanceNm, 0.01) << row.what;
        EXPECT_NEAR(pilotObj.lon, kLon0, 1e-9) << row.what;
        EXPECT_NEAR(pilotObj.heading, 0.0f, 0.01f) << row.what;
        EXPECT_NEAR(pilotObj.alt, 12000.0f, 0.5f) << row.what << ": at the present altitude";
    }
}

TEST_F(AutoFlySkipCommand, ANearerFixIsReachedAndAimsAtTheNext) {
    pilotObj.lat = 48.5 - 4.0 / 60.0;  // 4 nm short of NORTH
    ASSERT_TRUE(AutoFly_UserSkipAheadOrFix(&pilotObj));
    EXPECT_NEAR(pilotObj.lat, 48.5, 1e-6);
    EXPECT_NEAR(pilotObj.lon, 17.0, 1e-6);
    EXPECT_NEAR(pilotObj.heading, 90.0f, 1.0f) << "heading for EAST";

    // Past the STAR (a final leg) the skip is not this one's; with no plan fix it is refused.
    pilotObj.FlightPlan[0].order = 5;
    EXPECT_FALSE(AutoFly_UserSkipAheadOrFix(&pilotObj));
    pilotObj.actualFlightPlanIndex = 7;
    EXPECT_FALSE(AutoFly_UserSkipAheadOrFix(&pilotObj));
}

// The automated flight's own skip waits until the altitude is settled, and skips only 5 nm
// toward a fix at least 15 nm away on a leg up to the STAR.
TEST_F(AutoFlySkipCommand, TheAutomaticSkipWaitsForASettledAltitude) {
    const std::string dir = testsupport::makeTempDir("afautoskip");
    AutoFly_SetLogEnabled(true);
    AutoFly_SetLogFile(dir.c_str(), "af.log");
    pilot& p = pilotObj;
    p.flightPhase = FlightPhase::Enroute;
    p.clearedFL = 140;
    const struct {
        const char* what;
        float alt;
        double fromNorthNm;  // the fix is 30 nm north of the origin
        int order;
        bool skipped;
    } rows[] = {
        {"600 ft below the cleared level", 13400.0f, 0.0, 2, false},
        {"within 500 ft", 13600.0f, 0.0, 2, true},
        {"the fix 14 nm away", 14000.0f, 16.0, 2, false},
        {"an approach leg", 14000.0f, 0.0, 4, false},
    };
    for (const auto& row : rows) {
        p.alt = row.alt;
        p.lat = kLat0 + row.fromNorthNm / 60.0;
        p.lon = kLon0;
        p.FlightPlan[0].order = row.order;
        const double before = northNm();
        EXPECT_EQ(AutoFly_AutoSkipAheadOrFix(&p), row.skipped) << row.what;
        EXPECT_NEAR(northNm() - before, row.skipped ? 5.0 : 0.0, 0.01) << row.what;
    }
    const std::string log = testsupport::readFile(dir + "/af.log");
    EXPECT_NE(log.find("AUTO_FP_SKIP blocked altitude not settled cur=13400ft target=14000ft phase=2 idx=0"),
              std::string::npos)
        << log;
    p.onGround = 1;
    p.alt = 14000.0f;
    p.lat = kLat0;
    EXPECT_FALSE(AutoFly_AutoSkipAheadOrFix(&p)) << "on the ground";
    AutoFly_SetLogEnabled(false);
    AutoFly_SetLogFile(nullptr, nullptr);
}

// Fiji straddles the date line: every skip toward a fix across it goes the short way, east,
// lands on a longitude within -180..180 and heads on east.
TEST_F(AutoFlySkipCommand, AcrossTheDateLineEverySkipGoesTheShortWay) {
    pilot& p = pilotObj;
    constexpr double kLat = -16.7, kLon = 179.9;
    const double nmPerDegreeEast = 60.0 * std::cos(kLat * 3.14159265358979323846 / 180.0);
    p.flightPhase = FlightPhase::Enroute;
    p.clearedFL = 120;
    p.FlightPlan[0].lat = static_cast<float>(kLat);
    p.FlightPlan[0].lon = -179.5f;  // 32.6 nm east
    p.FlightPlan[1].lat = static_cast<float>(kLat);
    p.FlightPlan[1].lon = -179.0f;
    const struct {
        const char* what;
        double startLon;
        bool automatic;
        double eastNm;
    } rows[] = {
        {"the user's skip", kLon, false, 10.0},
        {"the automated flight's own", kLon, true, 5.0},
        {"the user's skip onto the fix, aimed at the next", -179.5 - 4.0 / nmPerDegreeEast, false, 4.0},
    };
    for (const auto& row : rows) {
        xpsim::runSeconds(10.0);  // a new series of presses
        p.lat = kLat;
        p.lon = row.startLon;
        p.alt = 12000.0f;
        ASSERT_TRUE(row.automatic ? AutoFly_AutoSkipAheadOrFix(&p) : AutoFly_UserSkipAheadOrFix(&p)) << row.what;
        EXPECT_GE(p.lon, -180.0) << row.what;
        EXPECT_LE(p.lon, 180.0) << row.what;
        double east = p.lon - row.startLon;
        if (east < -180.0) east += 360.0;
        EXPECT_NEAR(east * nmPerDegreeEast, row.eastNm, 0.05) << row.what;
        EXPECT_NEAR(p.lat, kLat, 1e-4) << row.what;
        EXPECT_NEAR(p.heading, 90.0f, 1.0f) << row.what;
    }
}

// On a final leg toward a known arrival runway the skip moves the aircraft 1 nm down the final
// onto the glide path (3 degrees: 318 ft a nm above the threshold) and toward the course,
// stopping 0.12 nm short of the threshold; too close it is refused and nothing moves.
TEST_F(AutoFlySkipCommand, OnTheFinalLegTheIlsSkipPlacesTheAircraftOnTheGlidePath) {
    pilot& p = pilotObj;
    constexpr float kThresholdFt = 500.0f;
    constexpr double kFeetPerNm = 318.44;
    pilot::runwayInfo& rwy = p.RunwayArrival;
    std::snprintf(rwy.name, sizeof rwy.name, "36");
    rwy.lat = static_cast<float>(kLat0 + 5.0 / 60.0);  // 5 nm north, landing north
    rwy.lon = static_cast<float>(kLon0);
    rwy.heightft = kThresholdFt;
    rwy.heading = 0.0f;
    p.FlightPlan[0].order = 5;
    p.flightPhase = FlightPhase::Landing;
    p.speed = 140.0f / 1.94384f;
    const auto toThresholdNm = [&] { return (rwy.lat - p.lat) * 60.0; };
    const struct {
        const char* what;
        double fromThresholdNm;  // before the press
        double secondsBefore;
        double movedNm;
        const char* flash;
    } rows[] = {
        {"5 nm out on the glide path", 5.0, 10.0, 1.0, "ILS SKIP 1.00nm, 4.00nm to runway"},
        {"pressed again within 2 s: 1.15 nm", 4.0, 1.0, 1.15, "ILS SKIP 1.15nm, 2.85nm to runway"},
        {"a skip never passes 0.12 nm before the threshold", 0.5, 10.0, 0.38, "ILS SKIP 0.38nm, 0.12nm to runway"},
        {"already inside 0.12 nm", 0.1, 10.0, 0.0, "ILS SKIP: close to threshold"},
        {"less than 0.02 nm of room", 0.13, 10.0, 0.0, "ILS SKIP: no room before threshold"},
    };
    for (const auto& row : rows) {
        xpsim::runSeconds(row.secondsBefore);
        p.onGround = 0;
        p.lat = rwy.lat - row.fromThresholdNm / 60.0;
        p.lon = kLon0 + 0.2 / 60.0 / std::cos(kLat0 * 3.14159265358979 / 180.0);  // 0.2 nm right of the course
        p.heading = 355.0f;
        p.alt = static_cast<float>(kThresholdFt + kFeetPerNm * row.fromThresholdNm);
        const float altBefore = p.alt;
        const double lonBefore = p.lon;
        hudOSD.message[0] = '\0';
        ASSERT_TRUE(AutoFly_UserSkipAheadOrFix(&p)) << row.what;
        EXPECT_STREQ(hudOSD.message, row.flash) << row.what;
        EXPECT_NEAR(row.fromThresholdNm - toThresholdNm(), row.movedNm, 0.005) << row.what;
        if (row.movedNm == 0.0) {
            EXPECT_EQ(p.alt, altBefore) << row.what;
            EXPECT_EQ(p.lon, lonBefore) << row.what;
            continue;
        }
        // Within a dot (0.35 degrees) of the 3-degree glide slope seen from the threshold.
        const double angle = std::atan((p.alt - kThresholdFt) / (toThresholdNm() * 6076.12)) * 180.0 / 3.14159265358979;
        EXPECT_NEAR(angle, 3.0, 0.35) << row.what << ": on the glide path at " << p.alt << " ft";
        EXPECT_LT(p.alt, altBefore) << row.what;
        EXPECT_LT(std::fabs(p.lon - kLon0), std::fabs(lonBefore - kLon0)) << row.what << ": closer to the course";
        EXPECT_NEAR(p.heading, 355.0f, 0.01f) << row.what;
    }

    // Far below the glide path the skip never climbs the aircraft toward it.
    xpsim::runSeconds(10.0);
    p.lat = rwy.lat - 6.0 / 60.0;
    p.alt = 1200.0f;
    ASSERT_TRUE(AutoFly_UserSkipAheadOrFix(&p));
    EXPECT_NEAR(toThresholdNm(), 5.0, 0.005);
    EXPECT_LE(p.alt, 1200.0f);
    EXPECT_GT(p.alt, kThresholdFt + 300.0f);
}

// Put on the ground from high above it, the aircraft is placed at the height it rests at on
// its gear (an airliner's few metres), not the 1.2 m of an aircraft that gives none.
TEST_F(AutoFlySkipCommand, PutOnTheGroundFromAboveItTheAircraftRestsOnItsGear) {
    DataRefs_FindRemaining(12000);
    xpsim::setTerrainFlat(100.0);
    for (const double resting : {3.0, 0.0}) {
        SCOPED_TRACE(resting);
        ASSERT_TRUE(xpsim::setDatarefValues("sim/aircraft/gear/acf_h_eqlbm", {resting}, nullptr));
        xpsim::placeAircraft(kLat0, kLon0, 0.0, 600.0, false);
        xpsim::runFrames(1);
        AutoFly_PlaceAircraft(kLat0 + 0.01, kLon0, pilotObj.alt, 0.0f, true);
        const double heightM = pilotObj.alt / 3.28084 - 100.0;
        EXPECT_NEAR(heightM, resting > 0.0 ? resting : 1.2, 0.02);
    }
}

}  // namespace file_AutoFlySkipCommandTest
