// The automated flight's landing as its target provider flies it, frame by frame through
// AutoFlyProvider_Update with the simulator's datarefs: the touchdown taken on the runway or
// in the flare and the near misses it names, the lock on the ground it leaves, the rollout,
// the turn off the runway toward a taxi node (or off its side without one), and the
// temporary runway-exit guide once the landing is reported, retried every 2 s when no route
// can be found.
#include "AptDatFixtures.h"
#include "AutoFlyLogFile.h"
#include "FreshFlight.h"
#include "RealTaxiAirports.h"

#include "autofly/AutoFlyAngles.h"
#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyProvider.h"
#include "base/DataRefs.h"
#include "base/FixedText.h"
#include "base/Pilot.h"
#include "taxi/TaxiRoute.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace file_AutoFlyProviderLandingTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMetresPerDeg = 1852.0 * 60.0;
constexpr double kFeetPerMetre = 3.28084;

struct Runway {
    const char* name;
    double lat, lon;
    float heading;
    float elevationFt;
};
// Bratislava's 31 (427 ft) and Schiphol's 18R, 11 ft below sea level.
constexpr Runway kLzib31 = {"31", 48.1600, 17.2200, 310.0f, 427.0f};
constexpr Runway kEham18R = {"18R", 52.36265227, 4.71199426, 183.5f, -11.0f};

class AutoFlyProviderLandingTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        DataRefs_FindAttitude();
        DataRefs_FindRemaining(12000);
        AutoFlyProvider_ResetForTest();
        AutoFly_SetSpeed(1.0f);
        developerDEBUG = true;  // the provider's lines are developer telemetry
        afLog_.open("aflanding");
    }
    void TearDown() override {
        AutoFly_SetSpeed(1.0f);
        afLog_.close();
        AutoFlyProvider_ResetForTest();
        taxiGuide.clear();
        FreshFlightTest::TearDown();
    }

    // A point `alongM` past the threshold of r and `rightM` to the right of its centre line.
    static void fromThreshold(const Runway& r, double alongM, double rightM, double* lat, double* lon) {
        const double h = r.heading * kPi / 180.0;
        const double north = alongM * std::cos(h) - rightM * std::sin(h);
        const double east = alongM * std::sin(h) + rightM * std::cos(h);
        *lat = r.lat + north / kMetresPerDeg;
        *lon = r.lon + east / (kMetresPerDeg * std::cos(r.lat * kPi / 180.0));
    }

    // The flight on its landing: cleared to land on r, in the landing phase.
    static void clearedToLandOn(const Runway& r) {
        pilot& p = pilotObj;
        CopyText(p.RunwayArrival.name, r.name);
        p.RunwayArrival.lat = static_cast<float>(r.lat);
        p.RunwayArrival.lon = static_cast<float>(r.lon);
        p.RunwayArrival.heading = r.heading;
        p.RunwayArrival.heightft = r.elevationFt;
        p.flightPhase = FlightPhase::Landing;
        p.clearedToLand = 1;
        p.aircraftMassKg = 60000.0f;
        p.AddToFlightPlan(static_cast<float>(r.lat), static_cast<float>(r.lon), r.name, 6, 0, 0, 0, 0, 0, 0);
        p.actualFlightPlanIndex = 0;
    }

    // The aircraft over the runway's ground (flat at the runway's elevation) at (lat, lon),
    // aboveRunwayFt over the threshold, with the simulator's height above ground aglFt.
    static void fly(const Runway& r, double lat, double lon, float heading, float aboveRunwayFt, float aglFt,
                    float speedKt) {
        xpsim::setTerrainFlat(r.elevationFt / kFeetPerMetre);
        const double altFt = r.elevationFt + aboveRunwayFt;
        xpsim::placeAircraft(lat, lon, heading, altFt / kFeetPerMetre, false);
        xpsim::runFrames(1);
        pilot& p = pilotObj;
        p.lat = lat;
        p.lon = lon;
        p.heading = heading;
        p.speed = speedKt / 1.94384f;
        p.alt = static_cast<float>(altFt);
        p.agl = static_cast<float>(aglFt / kFeetPerMetre);
        p.onGround = 0;
    }

    // The aircraft on the runway's ground at (lat, lon).
    static void roll(const Runway& r, double lat, double lon, float heading, float speedKt) {
        xpsim::setTerrainFlat(r.elevationFt / kFeetPerMetre);
        xpsim::placeAircraft(lat, lon, heading, r.elevationFt / kFeetPerMetre, true);
        xpsim::runFrames(1);
        pilot& p = pilotObj;
        p.lat = lat;
        p.lon = lon;
        p.heading = heading;
        p.speed = speedKt / 1.94384f;
        p.alt = r.elevationFt;
        p.agl = 0.0f;
        p.onGround = 1;
    }

    static AutoFlyTarget frame() {
        AutoFlyTarget t;
        AutoFlyProvider_Update(&t, nullptr);
        return t;
    }

    // The lines counted and shown start here: each case of a table starts a new stretch.
    void markLog() { afLog_.mark(); }
    int logCount(const std::string& part) const { return afLog_.count(part); }
    std::string log() const { return afLog_.text(); }

    static int simLogCount(const std::string& part) {
        int n = 0;
        for (const std::string& l : xpsim::logLines()) n += l.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

    testsupport::AutoFlyLogFile afLog_;
};

double metresBetween(double lat1, double lon1, double lat2, double lon2) {
    const double dLat = (lat2 - lat1) * kMetresPerDeg;
    const double dLon = (lon2 - lon1) * kMetresPerDeg * std::cos(lat1 * kPi / 180.0);
    return std::sqrt(dLat * dLat + dLon * dLon);
}

}  // namespace

// On short final and on the runway the touchdown is taken when the aircraft is within 30 m of
// the centre line and low enough: on the runway at most 8 ft above ground and 35 ft above
// the threshold ("rwySurface"), before the threshold (up to 4.8 nm out) at most 6 ft and
// 30 ft ("flare"). It locks the flight on the ground and withdraws any take-off clearance. A
// frame that misses names the near miss: off the axis, too high over the runway, or low
// before the threshold. A runway below sea level is a runway like any other, and a missed-
// approach cycle takes no touchdown.
TEST_F(AutoFlyProviderLandingTest, TheTouchdownIsTakenOnTheRunwayOrInTheFlareAndNearMissesAreNamed) {
    struct Case {
        const char* name;
        const Runway* runway;
        double alongM, rightM;
        float aglFt, aboveRunwayFt;
        bool missedCycle;
        const char* source;  // null: not captured
        const char* miss;    // the near miss named, null for none
    };
    const Case cases[] = {
        {"200 m past, 5 m off, 7 ft up", &kLzib31, 200.0, 5.0, 7.0f, 20.0f, false, "rwySurface", nullptr},
        {"0.5 nm short, on the axis, 5 ft up", &kLzib31, -926.0, 0.0, 5.0f, 25.0f, false, "flare", nullptr},
        {"200 m past, 9 ft above ground", &kLzib31, 200.0, 5.0, 9.0f, 20.0f, false, nullptr, nullptr},
        {"200 m past, 40 ft over the threshold", &kLzib31, 200.0, 0.0, 7.0f, 40.0f, false, nullptr, nullptr},
        {"300 m past, 40 m off", &kLzib31, 300.0, -40.0, 7.0f, 20.0f, false, nullptr, nullptr},
        {"300 m past, 70 m off", &kLzib31, 300.0, 70.0, 7.0f, 20.0f, false, nullptr, "OFF_AXIS"},
        {"400 m past, 50 ft up", &kLzib31, 400.0, 0.0, 50.0f, 60.0f, false, nullptr, "TOO_HIGH"},
        {"300 m short, 20 ft up", &kLzib31, -300.0, 0.0, 20.0f, 25.0f, false, nullptr, "BEFORE_THR"},
        // The 3-degree path ends at the threshold: 220 m before it a landing on the path is
        // 38 ft above the runway, below 30 ft above the ground, and no miss.
        {"220 m short on the glide path, 29 ft up", &kLzib31, -220.0, 0.0, 29.0f, 39.0f, false, nullptr, nullptr},
        {"5 nm out, 5 ft up", &kLzib31, -9260.0, 0.0, 5.0f, 5.0f, false, nullptr, "BEFORE_THR"},
        {"Schiphol 18R at -11 ft, 200 m past, 7 ft up", &kEham18R, 200.0, 5.0, 7.0f, 20.0f, false, "rwySurface",
         nullptr},
        {"going around, 200 m past, 7 ft up", &kLzib31, 200.0, 5.0, 7.0f, 20.0f, true, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetFlight();
        AutoFlyProvider_ResetForTest();
        const Runway& r = *c.runway;
        clearedToLandOn(r);
        pilotObj.clearedToTakeOff = 1;  // left over from the departure
        if (c.missedCycle) {
            pilotObj.cicloMissed = 1;
            pilotObj.clearedToLand = 0;
        }
        double lat, lon;
        fromThreshold(r, c.alongM, c.rightM, &lat, &lon);
        fly(r, lat, lon, r.heading, c.aboveRunwayFt, c.aglFt, 130.0f);
        markLog();

        const AutoFlyTarget t = frame();

        const bool captured = c.source != nullptr;
        const pilot& p = pilotObj;
        EXPECT_EQ(p.autoFlyLandingCaptured, captured);
        EXPECT_EQ(t.onGround, captured);
        EXPECT_EQ(p.onGround, captured ? 1 : 0);
        EXPECT_EQ(p.clearedToTakeOff, captured ? 0 : 1);
        EXPECT_EQ(logCount("EVENT=TOUCHDOWN]"), captured ? 1 : 0) << log();
        if (captured) {
            EXPECT_EQ(logCount(std::string("captured=1 src=") + c.source), 1) << log();
            EXPECT_EQ(logCount(std::string("rwy=") + r.name + " alongRwy="), 1) << log();
        }
        EXPECT_EQ(logCount("WARN=TOUCHDOWN_MISSED]"), c.miss ? 1 : 0) << log();
        if (c.miss) {
            EXPECT_EQ(logCount(std::string("TOUCHDOWN_MISSED] [agent=USER] [") + c.miss + "]"), 1) << log();
        }
    }
}

// After the touchdown the lock keeps the flight on the ground and the next frames roll out
// along the runway at no more than 45 kt (the line written once); a landing that has not
// been reported yet never turns off. Without the arrival runway's position the rollout holds
// where it stands.
TEST_F(AutoFlyProviderLandingTest, AfterTheTouchdownTheRolloutFollowsTheRunwayAndWithoutOneItHolds) {
    clearedToLandOn(kLzib31);
    double lat, lon;
    fromThreshold(kLzib31, 200.0, 5.0, &lat, &lon);
    fly(kLzib31, lat, lon, kLzib31.heading, 20.0f, 7.0f, 130.0f);
    frame();
    ASSERT_TRUE(pilotObj.autoFlyLandingCaptured);

    // The simulator still shows a few feet of height: the lock holds the flight down.
    pilotObj.onGround = 0;
    pilotObj.agl = static_cast<float>(6.0 / kFeetPerMetre);
    for (int i = 0; i < 3; ++i) {
        const AutoFlyTarget t = frame();
        EXPECT_TRUE(t.onGround);
        EXPECT_EQ(pilotObj.onGround, 1);
        EXPECT_GT(t.targetSpeedKt, 0.0f);
        EXPECT_LE(t.targetSpeedKt, 45.0f);
        EXPECT_FLOAT_EQ(t.targetHeading, kLzib31.heading);
        double aheadLat, aheadLon;
        fromThreshold(kLzib31, 200.0 + 0.35 * 1852.0, 0.0, &aheadLat, &aheadLon);
        EXPECT_LT(metresBetween(t.targetLat, t.targetLon, aheadLat, aheadLon), 10.0) << "ahead on the centre line";
    }
    EXPECT_EQ(logCount("EVENT=LANDING_ROLLOUT] [agent=USER] continuing rollout on rwy=31 cap=45kt"), 1) << log();
    EXPECT_EQ(logCount("EVENT=TOUCHDOWN]"), 1) << "taken once";

    // The same rollout without the runway's position: the aircraft holds where it is.
    pilotObj.RunwayArrival.lat = 0.0f;
    pilotObj.RunwayArrival.lon = 0.0f;
    const AutoFlyTarget held = frame();
    EXPECT_TRUE(held.onGround);
    EXPECT_DOUBLE_EQ(held.targetLat, held.presentLat);
    EXPECT_DOUBLE_EQ(held.targetLon, held.presentLon);
}

// While the final is flown the runway lock is announced once, its geometry line and the
// touchdown near miss at most once a second (simulator time), however many frames run.
TEST_F(AutoFlyProviderLandingTest, TheRunwayLockLinesAreRateLimitedBySimulatorTime) {
    clearedToLandOn(kLzib31);
    double lat, lon;
    fromThreshold(kLzib31, 400.0, 0.0, &lat, &lon);
    fly(kLzib31, lat, lon, kLzib31.heading, 60.0f, 50.0f, 130.0f);
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(logCount("EVENT=RUNWAY_LOCK] [agent=USER] engaged order=6 ilsCaptured=1"), 1) << log();
    EXPECT_EQ(logCount("EVENT=RWYLOCK_GEOM]"), 1);
    EXPECT_EQ(logCount("[TOO_HIGH]"), 1);
    xpsim::runSeconds(1.2);
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(logCount("EVENT=RUNWAY_LOCK]"), 1) << "once while loaded";
    EXPECT_EQ(logCount("EVENT=RWYLOCK_GEOM]"), 2);
    EXPECT_EQ(logCount("[TOO_HIGH]"), 2);
}

// Landed and reported, with no exit guide: the aircraft turns toward the taxi node ahead of
// it beside the runway (the line written again only when the point moves by 0.05 nm or 3 s
// have passed); with no node ahead it is nudged off the runway's side (written once).
TEST_F(AutoFlyProviderLandingTest, TheVacateTargetTurnsTowardANodeAheadOrOffTheRunwaySide) {
    struct Case {
        const char* name;
        bool node;
        const char* line;
    };
    const Case cases[] = {
        {"a taxi node ahead on the right", true, "EVENT=LANDING_VACATE_TARGET] [agent=USER] rwy=31 target=B2 fwd="},
        {"no taxi node", false,
         "WARN=LANDING_VACATE_FALLBACK] [agent=USER] no forward taxi node found; nudging off "
         "runway side=+1 rwy=31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetFlight();
        AutoFlyProvider_ResetForTest();
        clearedToLandOn(kLzib31);
        pilotObj.landedNotified = true;
        pilotObj.autoFlyLandingCaptured = true;
        double lat, lon;
        fromThreshold(kLzib31, 900.0, 2.0, &lat, &lon);
        roll(kLzib31, lat, lon, kLzib31.heading, 25.0f);
        double nodeLat = 0.0, nodeLon = 0.0;
        if (c.node) {
            // A taxiway node 300 m on and 150 m right, joined to one beside the runway.
            Parser::linePoint exit, beside;
            fromThreshold(kLzib31, 1200.0, 150.0, &nodeLat, &nodeLon);
            exit.lat = nodeLat;
            exit.lon = nodeLon;
            exit.name = "B2";
            exit.neighbours = {1};
            fromThreshold(kLzib31, 1200.0, 60.0, &beside.lat, &beside.lon);
            beside.name = "B2";
            beside.neighbours = {0};
            pilotObj.arrivalAirport.puntiTaxi = {exit, beside};
        }
        markLog();
        AutoFlyTarget t = frame();
        EXPECT_TRUE(t.onGround);
        EXPECT_GT(t.targetSpeedKt, 0.0f);
        EXPECT_LE(t.targetSpeedKt, 8.0f);
        // The target lies ahead and to the right of the aircraft.
        const double h = kLzib31.heading * kPi / 180.0;
        const double north = (t.targetLat - lat) * kMetresPerDeg;
        const double east = (t.targetLon - lon) * kMetresPerDeg * std::cos(lat * kPi / 180.0);
        EXPECT_GT(north * std::cos(h) + east * std::sin(h), 0.0) << "ahead";
        EXPECT_GT(east * std::cos(h) - north * std::sin(h), 0.0) << "right";
        frame();
        EXPECT_EQ(logCount(c.line), 1) << log();
        xpsim::runSeconds(3.5);
        frame();
        EXPECT_EQ(logCount(c.line), c.node ? 2 : 1) << log();
    }
}

// Once the landing is reported the aircraft leaves the runway along a temporary exit guide
// built once from the arrival airport's taxi network (Key West, 09). When no exit route can
// be found the attempt is repeated at most every 2 s of simulator time, and the aircraft
// meanwhile turns off toward the nearest taxi node.
TEST_F(AutoFlyProviderLandingTest, TheRunwayExitGuideIsBuiltOnceAndAFailedRouteRetriedEveryTwoSeconds) {
    const realtaxi::Excerpt& cut = realtaxi::excerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "the shared world data is not there";
    Parser keyWest;
    ASSERT_TRUE(realtaxi::read(cut, "KEYW", &keyWest));
    const Parser::runway* end09 = nullptr;
    for (const Parser::runway& r : keyWest.runways)
        if (std::string(r.name) == "09") end09 = &r;
    ASSERT_NE(end09, nullptr);
    const Runway r09 = {"09", end09->lat, end09->lon, end09->heading, 2.0f};

    struct Case {
        const char* name;
        const char* runway;  // the arrival runway's name
        bool built;
    };
    const Case cases[] = {{"landed on 09", "09", true}, {"a runway the airport does not have", "18", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetFlight();
        AutoFlyProvider_ResetForTest();
        taxiGuide.clear();
        clearedToLandOn(r09);
        CopyText(pilotObj.RunwayArrival.name, c.runway);
        pilotObj.arrivalAirport = keyWest;
        pilotObj.landedNotified = true;
        pilotObj.autoFlyLandingCaptured = true;
        double lat, lon;
        fromThreshold(r09, 700.0, 0.0, &lat, &lon);
        roll(r09, lat, lon, r09.heading, 20.0f);
        const int failed = simLogCount("runway-exit FAILED");
        markLog();

        AutoFlyTarget t = frame();
        t = frame();
        EXPECT_TRUE(t.onGround);
        if (c.built) {
            ASSERT_GE(taxiGuide.size(), 2u);
            EXPECT_GE(pilotObj.taxiPoints.size(), 2u);
            EXPECT_EQ(logCount("EVENT=LANDING_VACATE_TAXI_GUIDE] [agent=USER] temporary runway-exit guide size="), 1)
                << log();
            // The aircraft taxis along the guide: its target lies on the guide, near the aircraft.
            double nearest = 1e9;
            for (const pilot::linePoint& g : taxiGuide)
                nearest = std::min(nearest, metresBetween(t.targetLat, t.targetLon, g.lat, g.lon));
            EXPECT_LT(nearest, 20.0);
            xpsim::runSeconds(2.5);
            frame();
            EXPECT_EQ(logCount("LANDING_VACATE_TAXI_GUIDE"), 1) << "an active guide is kept";
            continue;
        }
        EXPECT_TRUE(taxiGuide.empty());
        EXPECT_EQ(simLogCount("runway-exit FAILED") - failed, 1) << "one attempt in the first two frames";
        xpsim::runSeconds(1.5);
        frame();
        EXPECT_EQ(simLogCount("runway-exit FAILED") - failed, 1) << "not again within 2 s";
        xpsim::runSeconds(0.7);
        frame();
        EXPECT_EQ(simLogCount("runway-exit FAILED") - failed, 2) << "again after 2 s";
        EXPECT_EQ(logCount("LANDING_VACATE_TAXI_GUIDE"), 0);
        EXPECT_GE(logCount("LANDING_VACATE_TARGET") + logCount("LANDING_VACATE_FALLBACK"), 1)
            << "turning off meanwhile\n"
            << log();
    }
}

// Chiang Rai (tests/fixtures/apt/VTCT.dat): the painted lines meet runway 03/21 only some
// 1.3 km down 03. An airliner that floated long and rolls on past them, 2.2 km down 03 at
// 25 kt, is led back along the runway: it rolls on, slowing, turns round at walking pace
// (its tightest circle, not one swept at roll-out speed), taxis back along the runway and
// leaves it where the painted lines do: never straight across the grass to them.
TEST_F(AutoFlyProviderLandingTest, PastTheLastExitItTurnsRoundAtWalkingPaceAndTaxisBackToTheExit) {
    Parser vtct;
    const std::string path = aptfixture::fixturePath("VTCT.dat");
    ASSERT_EQ(vtct.readAptDat("VTCT", path, aptfixture::headerOffset(path, "VTCT"), 0.0f), 1);
    const Parser::runway* end03 = nullptr;
    for (const Parser::runway& r : vtct.runways)
        if (std::string(r.name) == "03") end03 = &r;
    ASSERT_NE(end03, nullptr);
    const Runway r03 = {"03", end03->lat, end03->lon, end03->heading, 1280.0f};
    const double halfWidth = end03->width / 2.0;
    clearedToLandOn(r03);
    pilotObj.arrivalAirport = vtct;
    pilotObj.landedNotified = true;
    pilotObj.autoFlyLandingCaptured = true;
    pilotObj.category = 1;  // MEDIUM: an airliner
    double lat, lon;
    fromThreshold(r03, 2200.0, 0.0, &lat, &lon);
    roll(r03, lat, lon, r03.heading, 25.0f);
    AutoFlyState state;
    AutoFlyState_Init(&state, lat, lon, r03.elevationFt, r03.heading);
    state.speedKt = 25.0f;

    const double h = r03.heading * kPi / 180.0;
    const auto runwayFrame = [&](double aLat, double aLon, double* along, double* cross) {
        const double n = (aLat - r03.lat) * kMetresPerDeg;
        const double e = (aLon - r03.lon) * kMetresPerDeg * std::cos(r03.lat * kPi / 180.0);
        *along = n * std::cos(h) + e * std::sin(h);
        *cross = e * std::cos(h) - n * std::sin(h);
    };
    bool turned = false, back = false, left = false;
    double leftAlong = 0.0, widest = 0.0, travelled = 0.0;
    float turningKt = 0.0f;
    for (int i = 0; i < 6000 && !left; ++i) {  // ten simulated minutes, ten steps a second
        AutoFlyTarget t = frame();
        AutoFly_ApplyKinematicsForCategory(&t, pilotObj.category);
        const AutoFlyStepResult step = AutoFly_StepFor(&state, t, 0.1f);
        travelled += metresBetween(lat, lon, step.lat, step.lon);
        lat = step.lat;
        lon = step.lon;
        roll(r03, lat, lon, step.heading, step.speedKt);
        double along, cross;
        runwayFrame(lat, lon, &along, &cross);
        const float off = std::fabs(AutoFly_HeadingDiff(step.heading - r03.heading));
        if (!turned) {
            // Across the runway, half turned round.
            if (off > 45.0f && off < 135.0f) turningKt = std::max(turningKt, step.speedKt);
            widest = std::max(widest, std::fabs(cross));
            turned = off > 160.0f;
        } else if (!back) {
            back = std::fabs(cross) < halfWidth;  // on the runway again, taxiing back along it
        } else if (std::fabs(cross) > halfWidth + 5.0) {
            left = true;
            leftAlong = along;
        }
    }
    ASSERT_TRUE(turned) << log();
    EXPECT_LE(turningKt, 5.0f) << "turned round at roll-out speed";
    EXPECT_LT(widest, 70.0) << "in a circle wider than an airliner's tightest";
    ASSERT_TRUE(back) << "never back on the runway\n" << log();
    ASSERT_TRUE(left) << "still on the runway after ten minutes\n" << log();
    EXPECT_GT(leftAlong, 1250.0) << log();
    EXPECT_LT(leftAlong, 1700.0) << "left the runway short of where the painted lines leave it\n" << log();
    EXPECT_LT(travelled, 2000.0);
    EXPECT_EQ(logCount("LANDING_TURN_ROUND"), 1) << log();
    EXPECT_EQ(logCount("LANDING_VACATE_FALLBACK"), 0) << "nudged off the runway's side";
}

}  // namespace file_AutoFlyProviderLandingTest
