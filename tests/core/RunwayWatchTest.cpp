// The runway watches and the unauthorized-move calls on the real Seattle-Tacoma parallels
// (16L/16C/16R, read from the sample scenery): scripted landings on the cleared and on
// another runway, the vote and the hysteresis, the runway vacated after landing, runway
// crossings with and without clearance, and the controller's calls that follow. One test
// drives the whole main tick under the host.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AptDatFixtures.h"
#include "RealTaxiAirports.h"
#include "TaxiSearchFrames.h"
#include "atc/ArrivalGround.h"
#include "atc/LandingRunwayWatch.h"
#include "atc/RunwayCrossingTracking.h"
#include "atc/UnauthorizedMoveExchanges.h"
#include "atc/UnauthorizedMoves.h"
#include "base/FilingState.h"
#include "base/FirstFrameState.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "radio/ATCPipeline.h"
#include "radio/RadioState.h"
#include "taxi/TaxiArrows.h"
#include "taxi/TaxiRoute.h"

namespace file_RunwayWatchTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

PLUGIN_API int XPluginStart(char*, char*, char*);
PLUGIN_API void XPluginStop(void);

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kKseaGround = 121700.0;
constexpr double kKseaTower = 119900.0;

// KSEA runway ends in file order.
enum End { k16L = 0, k34R = 1, k16C = 2, k34C = 3, k16R = 4, k34L = 5 };

struct Point {
    double lat = 0.0;
    double lon = 0.0;
};

// A point `along` nm down the runway from the end's threshold and `side` nm to its right.
Point onRunway(const Parser::runway& end, double along, double side) {
    const double h = end.heading * kPi / 180.0;
    const double north = along * std::cos(h) - side * std::sin(h);
    const double east = along * std::sin(h) + side * std::cos(h);
    Point p;
    p.lat = end.lat + north / 60.0;
    p.lon = end.lon + east / (60.0 * std::cos(p.lat * kPi / 180.0));
    return p;
}

void resetFlight() {
    pilotObj.SetData(47.44f, -122.30f, "N738VL");
    pilotObj.departureAirport = Parser();
    pilotObj.arrivalAirport = Parser();
    pilotObj.RunwayArrival = pilot::runwayInfo();
    pilotObj.runwayCrossings.clear();
    pilotObj.taxiPoints.clear();
    pilotObj.landedNotified = pilotObj.actualLandingRunwayDetected = pilotObj.landedOnWrongRunway = false;
    pilotObj.towerVacateMessageSent = pilotObj.HandoffTorreComunicato = false;
    pilotObj.unauthorizedTakeoffDetected = false;
    pilotObj.clearedRunwayName[0] = '\0';
    std::memset(pilotObj.landingRunwaySamples, 0, sizeof pilotObj.landingRunwaySamples);
    pilotObj.landingRunwaySampleNext = pilotObj.landingRunwaySampleCount = 0;
    pilotObj.landingRunwaySampleTime = 0.0f;
    pilotObj.landingRollRunwayEnd = -1;
    pilotObj.handOffTo.clear();
    pilotObj.nextFrequencyName.clear();
    pilotObj.frequenzaObiettivoHandoffOnly = 0.0;
    pilotObj.finalParkingName.clear();
    pilotObj.frequenzaCenter = 0.0;
    pilotObj.nomeFreqCenter[0] = '\0';
    pilotObj.distanzaDestinazioneLinear = 0.0f;
    pilotObj.vfrFlight = false;
    pilotObj.onGround = 0;
    pilotObj.speed = 0.0f;
    pilotObj.magneticVariation = 0.0f;
    isFPFiled = 0;
    simulatorPause = 0;
    cachedElapsedTime = 0.0f;
    pipeline.clear();
    readbackWinIsOpen = 0;
}

class RunwayWatchTest : public AptDatTestBase {
protected:
    void SetUp() override {
        AptDatTestBase::SetUp();
        resetFlight();
        ASSERT_EQ(read(ksea_, aptfixture::samplePath(), "KSEA"), 1);
        ASSERT_EQ(ksea_.runways.size(), 6u);
        ASSERT_STREQ(ksea_.runways[k16C].name, "16C");
    }
    void TearDown() override {
        resetFlight();
        AptDatTestBase::TearDown();
    }

    void clearToLand(const Parser& arrival, int clearedEnd) {
        pilotObj.arrivalAirport = arrival;
        const Parser::runway& r = arrival.runways[static_cast<std::size_t>(clearedEnd)];
        std::snprintf(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "%s", r.name);
        pilotObj.RunwayArrival.lat = r.lat;
        pilotObj.RunwayArrival.lon = r.lon;
        pilotObj.RunwayArrival.heading = r.heading;
        pilotObj.clearedToLand = 1;
    }

    // One second per step, 0.04 nm per step down the extended centre line of `end`, from
    // `fromNm` before the threshold; touchdown 0.3 nm past it, then the roll-out to 1 nm.
    void flyLanding(const Parser::runway& end, double fromNm) {
        for (double along = -fromNm; along <= 1.0; along += 0.04) {
            cachedElapsedTime += 1.0f;
            const Point p = onRunway(end, along, 0.0);
            pilotObj.lat = p.lat;
            pilotObj.lon = p.lon;
            pilotObj.heading = end.heading;
            pilotObj.onGround = along >= 0.3 ? 1 : 0;
            pilotObj.landedNotified = pilotObj.onGround == 1;
            LandingRunway_Watch(&pilotObj);
        }
    }

    Parser ksea_;
};

TEST_F(RunwayWatchTest, LandingIsDetectedOnTheRunwayActuallyUsed) {
    struct Case {
        End cleared, flown;
        const char* detected;
        bool wrong;
    };
    // 16C lies 0.13 nm (244 m) from 16L: the roll on 16L's strip tells them apart all the
    // same, though the samples' scores lie within the margin that would keep 16C.
    for (const Case c : {Case{k16R, k16L, "16L", true}, Case{k16L, k16L, "16L", false}, Case{k16C, k16L, "16L", true},
                         Case{k16L, k16C, "16C", true}, Case{k34C, k34L, "34L", true}}) {
        SCOPED_TRACE(ksea_.runways[c.flown].name);
        resetFlight();
        clearToLand(ksea_, c.cleared);
        flyLanding(ksea_.runways[c.flown], 5.0);

        EXPECT_TRUE(pilotObj.actualLandingRunwayDetected);
        EXPECT_EQ(pilotObj.landingRunwaySampleCount, 6);
        EXPECT_STREQ(pilotObj.clearedRunwayName, ksea_.runways[c.cleared].name);
        EXPECT_STREQ(pilotObj.RunwayArrival.name, c.detected);
        EXPECT_EQ(pilotObj.landedOnWrongRunway, c.wrong);
        if (c.wrong) {
            EXPECT_FLOAT_EQ(pilotObj.RunwayArrival.lat, ksea_.runways[c.flown].lat);
            EXPECT_FLOAT_EQ(pilotObj.RunwayArrival.heading, ksea_.runways[c.flown].heading);
        }
        if (std::strcmp(c.detected, ksea_.runways[c.flown].name) == 0) {
            EXPECT_EQ(pilotObj.targetRunwayVacated, 0) << "rolling out on the centre line";
        }
    }
}

// The runways are laid out true; the aircraft's heading is magnetic. Near the magnetic
// poles the two differ by more than the 60 degrees a roll along a runway may be off it:
// with 65 degrees of variation either way the roll on 16L is still seen as one.
TEST_F(RunwayWatchTest, TheRollIsJudgedAgainstTheRunwaysTrueCourseWhateverTheVariation) {
    for (const float variation : {65.0f, -65.0f}) {
        SCOPED_TRACE(variation);
        resetFlight();
        clearToLand(ksea_, k16C);
        const Parser::runway& end = ksea_.runways[k16L];
        for (double along = -5.0; along <= 1.0; along += 0.04) {
            cachedElapsedTime += 1.0f;
            const Point p = onRunway(end, along, 0.0);
            pilotObj.lat = p.lat;
            pilotObj.lon = p.lon;
            pilotObj.magneticVariation = variation;
            pilotObj.heading = std::fmod(end.heading + variation + 360.0f, 360.0f);  // magnetic
            pilotObj.onGround = along >= 0.3 ? 1 : 0;
            pilotObj.landedNotified = pilotObj.onGround == 1;
            LandingRunway_Watch(&pilotObj);
        }
        EXPECT_EQ(pilotObj.landingRollRunwayEnd, k16L);
        EXPECT_STREQ(pilotObj.RunwayArrival.name, "16L");
        EXPECT_TRUE(pilotObj.landedOnWrongRunway);
    }
}

TEST_F(RunwayWatchTest, AClearanceGivenJustBeforeTouchdownChoosesFromThePosition) {
    clearToLand(ksea_, k16R);
    flyLanding(ksea_.runways[k16L], 0.05);  // two samples before touchdown
    EXPECT_LT(pilotObj.landingRunwaySampleCount, 3);
    EXPECT_STREQ(pilotObj.RunwayArrival.name, "16L");
    EXPECT_TRUE(pilotObj.landedOnWrongRunway);
}

// Fresno's 29L and 29R lie 208 m apart, 29R with a displaced threshold: each landing is
// seen on the runway flown, whichever was cleared.
TEST_F(RunwayWatchTest, FresnosCloseParallelsAreToldApart) {
    Parser kfat;
    ASSERT_EQ(read(kfat, aptfixture::samplePath(), "KFAT"), 1);
    auto end = [&](const char* name) {
        for (std::size_t i = 0; i < kfat.runways.size(); ++i)
            if (std::strcmp(kfat.runways[i].name, name) == 0) return static_cast<int>(i);
        return -1;
    };
    const struct {
        const char *cleared, *flown;
        bool wrong;
    } cases[] = {{"29R", "29L", true}, {"29L", "29R", true}, {"29R", "29R", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.flown) + " cleared " + c.cleared);
        resetFlight();
        ASSERT_GE(end(c.cleared), 0);
        ASSERT_GE(end(c.flown), 0);
        clearToLand(kfat, end(c.cleared));
        flyLanding(kfat.runways[static_cast<std::size_t>(end(c.flown))], 5.0);
        EXPECT_STREQ(pilotObj.RunwayArrival.name, c.flown);
        EXPECT_EQ(pilotObj.landedOnWrongRunway, c.wrong);
    }
}

// Kotzebue lists its one paved strip twice, as 08/26 and as 09/27, the two centre lines a few
// metres apart: a landing anywhere on that pavement is on the runway cleared, whichever of
// the two it was, and only the gravel 18/36 beside it is another runway.
TEST_F(RunwayWatchTest, AStripListedTwiceIsTheRunwayClearedWhicheverListingTheWheelsAreNearer) {
    Parser paot;
    ASSERT_EQ(read(paot, aptfixture::fixturePath("PAOT.dat"), "PAOT"), 1);
    auto end = [&](const char* name) {
        for (std::size_t i = 0; i < paot.runways.size(); ++i)
            if (std::strcmp(paot.runways[i].name, name) == 0) return static_cast<int>(i);
        return -1;
    };
    const struct {
        const char *cleared, *flown, *detected;
        bool wrong;
    } cases[] = {{"08", "09", "08", false}, {"09", "08", "09", false}, {"26", "27", "26", false},
                 {"27", "26", "27", false}, {"08", "08", "08", false}, {"08", "18", "18", true},
                 {"18", "09", "09", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.flown) + " cleared " + c.cleared);
        resetFlight();
        ASSERT_GE(end(c.cleared), 0);
        ASSERT_GE(end(c.flown), 0);
        clearToLand(paot, end(c.cleared));
        flyLanding(paot.runways[static_cast<std::size_t>(end(c.flown))], 5.0);
        EXPECT_TRUE(pilotObj.actualLandingRunwayDetected);
        EXPECT_STREQ(pilotObj.RunwayArrival.name, c.detected);
        EXPECT_EQ(pilotObj.landedOnWrongRunway, c.wrong);
    }
}

// The runway is the one the wheels rolled on after touchdown, wherever the aircraft is when
// the landing is noticed: cleared 16L, a bounce on 16L (the roll forgotten in the air),
// the touchdown 20 m right of 16C's centre line, then across 16L eastward before the
// landing is noticed there.
TEST_F(RunwayWatchTest, TheTouchdownRollNamesTheRunwayWhereverTheLandingIsNoticed) {
    clearToLand(ksea_, k16L);
    const Parser::runway& c16 = ksea_.runways[k16C];
    const Parser::runway& l16 = ksea_.runways[k16L];
    auto step = [&](const Point& p, float heading, int onGround) {
        cachedElapsedTime += 1.0f;
        pilotObj.lat = p.lat;
        pilotObj.lon = p.lon;
        pilotObj.heading = heading;
        pilotObj.onGround = onGround;
        LandingRunway_Watch(&pilotObj);
    };
    step(onRunway(l16, 0.3, 0.0), l16.heading, 1);
    EXPECT_EQ(pilotObj.landingRollRunwayEnd, k16L);
    step(onRunway(l16, 0.35, 0.0), l16.heading, 0);
    EXPECT_EQ(pilotObj.landingRollRunwayEnd, -1) << "airborne again";
    const double metresRight = 20.0 / 1852.0;
    for (double along = 0.4; along <= 1.0; along += 0.04) step(onRunway(c16, along, metresRight), c16.heading, 1);
    EXPECT_EQ(pilotObj.landingRollRunwayEnd, k16C);
    EXPECT_FALSE(pilotObj.actualLandingRunwayDetected);
    step(onRunway(l16, 1.1, 0.0), 90.0f, 1);
    pilotObj.landedNotified = true;
    step(onRunway(l16, 1.1, 0.0), l16.heading, 1);
    EXPECT_TRUE(pilotObj.actualLandingRunwayDetected);
    EXPECT_STREQ(pilotObj.RunwayArrival.name, "16C");
    EXPECT_TRUE(pilotObj.landedOnWrongRunway);
}

TEST_F(RunwayWatchTest, EveryRunwayEndOfABigAirportTakesPart) {
    // Eight ends of another field listed first: the Seattle ends come after them.
    Parser big;
    for (int i = 0; i < 8; ++i) {
        Parser::runway far;
        std::snprintf(far.name, sizeof far.name, "%02d", (i + 1) % 100);
        far.lat = 10.0f + 0.01f * static_cast<float>(i);
        far.lon = 10.0f;
        far.heading = 10.0f * static_cast<float>(i);
        big.runways.push_back(far);
    }
    for (const Parser::runway& r : ksea_.runways) big.runways.push_back(r);
    clearToLand(big, 8 + k16R);
    flyLanding(ksea_.runways[k16L], 5.0);
    EXPECT_STREQ(pilotObj.RunwayArrival.name, "16L");
    EXPECT_TRUE(pilotObj.landedOnWrongRunway);
}

TEST_F(RunwayWatchTest, LeavingTheLandingRunwayArmsTheHandOffToGround) {
    clearToLand(ksea_, k16C);
    flyLanding(ksea_.runways[k16C], 2.0);
    const Parser::runway& r = ksea_.runways[k16C];

    // Stopped on the runway, 0.02 nm off the centre line: still on it.
    Point p = onRunway(r, 1.0, 0.02);
    pilotObj.lat = p.lat;
    pilotObj.lon = p.lon;
    LandingRunway_Watch(&pilotObj);
    EXPECT_EQ(pilotObj.targetRunwayVacated, 0);

    p = onRunway(r, 1.1, 0.05);  // turned off onto a high-speed exit
    pilotObj.lat = p.lat;
    pilotObj.lon = p.lon;
    LandingRunway_Watch(&pilotObj);
    EXPECT_EQ(pilotObj.targetRunwayVacated, 1);
    EXPECT_EQ(pilotObj.handOffTo, "ground");
    EXPECT_EQ(pilotObj.nextFrequencyName, "GROUND");
    EXPECT_DOUBLE_EQ(pilotObj.frequenzaObiettivoHandoffOnly, kKseaGround);
}

// At a field without a ground frequency the tower gives the taxi to the parking on the
// roll-out, and its readback approves the taxi with no route laid: the way to the parking
// (gate A5, off 16C onto the taxiway east of it) is laid once the aircraft leaves the runway,
// whether the readback came before that or after. With ground, leaving lays nothing: ground
// lays the route when it gives its instruction.
TEST_F(RunwayWatchTest, WithoutGroundTheTowersTaxiInstructionIsLaidFromWhereTheRunwayIsLeft) {
    Parser noGround = ksea_;
    noGround.groundFrequency = 0.0;
    const Parser::parking* a5 = nullptr;
    for (const Parser::parking& p : noGround.parkings)
        if (p.name == "A5") a5 = &p;
    ASSERT_NE(a5, nullptr);
    const Parser::parking gate = *a5;
    struct Case {
        const char* name;
        double ground;
        bool readBackOnTheRunway;
        bool laid;
    };
    for (const Case& c : {Case{"read back on the roll-out", 0.0, true, true},
                          Case{"read back once off the runway", 0.0, false, true},
                          Case{"with a ground frequency", kKseaGround, true, false}}) {
        SCOPED_TRACE(c.name);
        resetFlight();
        noGround.groundFrequency = c.ground;
        clearToLand(noGround, k16C);
        flyLanding(ksea_.runways[k16C], 2.0);
        ASSERT_EQ(pilotObj.targetRunwayVacated, 0);
        pilotObj.isTaxiingApproved = 0;
        pilotObj.flightPhase = FlightPhase::Landing;
        ArrivalGround_TakeParking(&pilotObj, gate);
        if (c.readBackOnTheRunway) {
            Ground_InitialCallReadback(&pilotObj);
            EXPECT_TRUE(pilotObj.taxiPoints.empty()) << "still on the runway";
        }
        pilotObj.lat = 47.45365165;
        pilotObj.lon = -122.30899719;
        pilotObj.heading = 60.0f;
        LandingRunway_Watch(&pilotObj);
        ASSERT_EQ(pilotObj.targetRunwayVacated, 1);
        if (!c.readBackOnTheRunway) Ground_InitialCallReadback(&pilotObj);
        testsupport::runTaxiSearchFrames();  // the route's searches, over the frames from here
        EXPECT_EQ(pilotObj.isTaxiingApproved, 1);
        if (!c.laid) {
            EXPECT_TRUE(pilotObj.taxiPoints.empty());
            continue;
        }
        ASSERT_GE(pilotObj.taxiPoints.size(), 2u);
        const auto& end = pilotObj.taxiPoints.back();
        const double north = (end.lat - gate.lat) * 111195.0;
        const double east = (end.lon - gate.lon) * 111195.0 * std::cos(gate.lat * kPi / 180.0);
        EXPECT_LT(std::hypot(north, east), 25.0) << "the route ends at A5";
        const auto& start = pilotObj.taxiPoints.front();
        EXPECT_LT(std::hypot((start.lat - 47.45365165) * 111195.0,
                             (start.lon + 122.30899719) * 111195.0 * std::cos(47.45 * kPi / 180.0)),
                  300.0)
            << "the route starts where the aircraft stands";
    }
}

// Off the runway means past the hold-short line painted beside it near the aircraft: at
// Puerto Montt (SCTE) the line of 35's exit 1,808 m down stands 53 m left of the centre
// line, where a pilot stops just past it. On the right, with no line painted near, a
// fuselage's length beyond the edge of the 45 m runway: 30 m, 10 m for a light aircraft.
// Never farther out than 65 m: Seattle-Tacoma paints its lines beside 16C 66 to 110 m out.
// On Altlichtenwarth's (LOAR) grass strip, 500 m long and 25 m wide with no line painted,
// a light aircraft that stops at the taxi node 27 m beside it (where its taxiway leaves the
// strip; every node lies within 40 m of it) has left it.
TEST_F(RunwayWatchTest, TheRunwayIsLeftPastItsHoldShortLineOrClearOfItsEdge) {
    const realtaxi::Excerpt& cut = realtaxi::excerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no shared apt.dat";
    Parser scte, loar;
    ASSERT_TRUE(realtaxi::read(cut, "SCTE", &scte));
    ASSERT_TRUE(realtaxi::read(cut, "LOAR", &loar));
    const auto endNamed = [](const Parser& m, const char* name) {
        for (std::size_t i = 0; i < m.runways.size(); ++i)
            if (std::strcmp(m.runways[i].name, name) == 0) return static_cast<int>(i);
        return -1;
    };
    const int k35 = endNamed(scte, "35"), k04 = endNamed(loar, "04");
    ASSERT_GE(k35, 0);
    ASSERT_GE(k04, 0);
    constexpr float kJet = 60000.0f, kLight = 1100.0f;
    struct Case {
        const Parser* airport;
        int end;
        double alongM, sideM;  // the aircraft from the threshold; side positive to the right
        float massKg;
        int vacated;
    };
    const Case cases[] = {
        {&scte, k35, 1808.0, -50.0, kJet, 0},  // short of the line
        {&scte, k35, 1808.0, -55.0, kJet, 1},  // just past it
        {&scte, k35, 1808.0, -50.0, kLight, 0},
        {&scte, k35, 1808.0, 50.0, kJet, 0},  // no line on this side: short of edge plus 30 m
        {&scte, k35, 1808.0, 54.0, kJet, 1},
        {&scte, k35, 1808.0, 30.0, kLight, 0},  // short of edge plus 10 m
        {&scte, k35, 1808.0, 34.0, kLight, 1},
        {&ksea_, k16C, 1838.0, -64.0, kJet, 0},  // the line 68 m out: 65 m still counts
        {&ksea_, k16C, 1838.0, -66.0, kJet, 1},
        {&loar, k04, 235.0, -27.0, kLight, 1},  // the taxi node beside the strip
        {&loar, k04, 235.0, -27.0, kJet, 0},
        {&loar, k04, 235.0, -20.0, kLight, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.alongM) + " m along, " + std::to_string(c.sideM) + " m aside, " +
                     std::to_string(c.massKg) + " kg");
        resetFlight();
        clearToLand(*c.airport, c.end);
        pilotObj.aircraftMassKg = c.massKg;
        const Parser::runway& r = c.airport->runways[static_cast<std::size_t>(c.end)];
        const Point p = onRunway(r, c.alongM / 1852.0, c.sideM / 1852.0);
        pilotObj.lat = p.lat;
        pilotObj.lon = p.lon;
        pilotObj.heading = r.heading;
        pilotObj.onGround = 1;
        pilotObj.landedNotified = true;
        pilotObj.actualLandingRunwayDetected = true;
        LandingRunway_Watch(&pilotObj);
        EXPECT_EQ(pilotObj.targetRunwayVacated, c.vacated);
    }
}

TEST_F(RunwayWatchTest, TheWelcomeCallWaitsForTheTowerAndTheRange) {
    clearToLand(ksea_, k16C);
    flyLanding(ksea_.runways[k16C], 2.0);
    EXPECT_FALSE(pilotObj.towerVacateMessageSent) << "no tower hand-off yet";
    pilotObj.HandoffTorreComunicato = true;
    pilotObj.targetAirportTowerInitialCallDone = 1;
    LandingRunway_Watch(&pilotObj);
    EXPECT_TRUE(pilotObj.towerVacateMessageSent);
}

// --- runway crossings ------------------------------------------------------------------

class RunwayCrossingTest : public RunwayWatchTest {
protected:
    void SetUp() override {
        RunwayWatchTest::SetUp();
        pilotObj.departureAirport = ksea_;
        pilotObj.onGround = 1;
        pilotObj.speed = 5.0f;
        pilotObj.AddTaxiPoint(0, 0, 0.0f, "B", 0, 47.45, -122.30);
        std::snprintf(pilotObj.departureRunway, sizeof pilotObj.departureRunway, "34R");
        std::snprintf(pilotObj.nomeVolo, sizeof pilotObj.nomeVolo, "N738VL");
    }

    // A crossing of end `e`, meeting its centre line 0.8 nm from the threshold.
    void addCrossing(End e, bool cleared) {
        const Parser::runway& r = ksea_.runways[e];
        pilot::runwayCrossing c;
        c.name = r.name;
        c.centerLat = r.lat;
        c.centerLon = r.lon;
        c.runwayHeading = r.heading;
        const Point isect = onRunway(r, 0.8, 0.0);
        c.isectLat = isect.lat;
        c.isectLon = isect.lon;
        c.holdShortReached = true;
        c.crossingCleared = cleared;
        pilotObj.runwayCrossings.push_back(c);
    }

    // Taxies from `fromSide` to `toSide` nm right of the centre line of `e`, at `along` nm.
    void taxiAcross(End e, double along, double fromSide, double toSide, double alongDrift = 0.0) {
        const int steps = 60;
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            const Point p = onRunway(ksea_.runways[e], along + alongDrift * t, fromSide + (toSide - fromSide) * t);
            pilotObj.lat = p.lat;
            pilotObj.lon = p.lon;
            cachedElapsedTime += 0.5f;
            RunwayCrossing_Track(&pilotObj);
        }
    }
};

TEST_F(RunwayCrossingTest, EnteringAndLeavingOnTheFarSide) {
    struct Case {
        const char* what;
        bool cleared;
        double along, drift, toSide;
        bool entered, vacated;
    };
    for (const Case c : {
             Case{"straight across at the intersection", false, 0.8, 0.0, -0.06, true, true},
             Case{"cleared, at an angle away from the intersection", true, 0.6, -0.1, -0.06, true, true},
             Case{"uncleared, away from the intersection", false, 0.5, 0.0, -0.06, false, false},
             Case{"stopped on the centre line", false, 0.8, 0.0, -0.015, true, false},
         }) {
        SCOPED_TRACE(c.what);
        pilotObj.runwayCrossings.clear();
        addCrossing(k16L, c.cleared);
        taxiAcross(k16L, c.along, 0.06, c.toSide, c.drift);
        const pilot::runwayCrossing& x = pilotObj.runwayCrossings[0];
        EXPECT_EQ(x.enteredRunway, c.entered);
        EXPECT_EQ(x.runwayVacated, c.vacated);
    }
}

// A route that comes onto 16L over its end, along its centre line extended (its point before
// the runway a couple of metres to one side of the line), runs down it and turns off it: the
// aircraft cleared across, a metre to the other side of the line where it comes on, has left
// the runway once it is clear of it to either side. Judged by the side it came on from, it
// never left it on the far side of the one it turned off to, and the crossing was never
// reported vacated.
TEST_F(RunwayCrossingTest, ARunwayComeOntoOverItsEndIsVacatedToEitherSide) {
    const Parser::runway& r = ksea_.runways[k16L];
    for (const double off : {0.03, -0.03}) {
        SCOPED_TRACE(off);
        pilotObj.taxiPoints.clear();
        for (const auto& [along, side] : {std::pair{-0.2, -0.001 * off / 0.03}, std::pair{0.0, 0.0},
                                          std::pair{0.5, 0.0}, std::pair{0.55, off}}) {
            const Point p = onRunway(r, along, side);
            pilotObj.AddTaxiPoint(0, 0, 0.0f, "A", 0, p.lat, p.lon);
        }
        pilotObj.runwayCrossings.clear();
        addCrossing(k16L, true);
        pilot::runwayCrossing& c = pilotObj.runwayCrossings[0];
        const Point isect = onRunway(r, 0.0, 0.0);
        c.isectLat = isect.lat;
        c.isectLon = isect.lon;
        c.routeIndex = 0;
        const int steps = 80;
        for (int i = 0; i <= steps; ++i) {  // down the centre line, a metre off it
            const Point p = onRunway(r, -0.1 + 0.6 * i / steps, 0.0006 * off / 0.03);
            pilotObj.lat = p.lat;
            pilotObj.lon = p.lon;
            cachedElapsedTime += 0.5f;
            RunwayCrossing_Track(&pilotObj);
        }
        EXPECT_TRUE(c.enteredRunway);
        EXPECT_FALSE(c.runwayVacated) << "still on it";
        taxiAcross(k16L, 0.5, 0.0006 * off / 0.03, off);
        EXPECT_TRUE(c.runwayVacated);
    }
}

TEST_F(RunwayCrossingTest, NothingIsTrackedAfterTheTakeOffClearanceOrWithoutARoute) {
    addCrossing(k16L, false);
    pilotObj.clearedToTakeOff = 1;
    taxiAcross(k16L, 0.8, 0.06, -0.06);
    EXPECT_FALSE(pilotObj.runwayCrossings[0].enteredRunway);
    pilotObj.clearedToTakeOff = 0;
    pilotObj.taxiPoints.clear();
    taxiAcross(k16L, 0.8, 0.06, -0.06);
    EXPECT_FALSE(pilotObj.runwayCrossings[0].enteredRunway);
}

TEST_F(RunwayCrossingTest, AnUnclearedCrossingIsCalledOnGroundOnce) {
    struct Case {
        const char* what;
        int crossings;
        bool handedToTower;
        const char* parking;
        const char* text;
        const char* readback;
        int indexAfter;
    };
    const Case cases[] = {
        {"another runway ahead", 2, false, "",
         "N738VL, you were not authorized to cross runway *16L*. Continue taxi, hold short runway *16C*.",
         "Hold short runway *16C*, N738VL.", 1},
        {"the last crossing before the departure runway", 1, false, "",
         "N738VL, you were not authorized to cross runway *16L*. Continue taxi to runway *34R*.",
         "Continue taxi to runway *34R*, N738VL.", -1},
        {"arrival side with a parking", 1, true, "gate a 5",
         "N738VL, you were not authorized to cross runway *16L*. Continue taxi to parking gate #a# #5#.",
         "Continue taxi to parking gate #a# #5#, N738VL.", -1},
        {"arrival side without a parking", 1, true, "",
         "N738VL, you were not authorized to cross runway *16L*. Continue taxi to parking.",
         "Continue taxi to parking, N738VL.", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pilotObj.runwayCrossings.clear();
        pipeline.clear();
        addCrossing(k16L, false);
        if (c.crossings > 1) addCrossing(k16C, false);
        pilotObj.currentCrossingIndex = 0;
        pilotObj.HandoffTorreComunicato = c.handedToTower;
        pilotObj.arrivalAirport = ksea_;
        pilotObj.finalParkingName = c.parking;
        pilotObj.actualFrequency = kKseaGround;
        taxiAcross(k16L, 0.8, 0.06, -0.06);
        ASSERT_TRUE(pilotObj.runwayCrossings[0].runwayVacated);

        UnauthorizedCrossing_Check(&pilotObj);
        UnauthorizedCrossing_Check(&pilotObj);
        ASSERT_EQ(pipeline.size(), 1);
        const messaggio& call = pipeline.peekNext();
        EXPECT_EQ(call.id, 889);
        EXPECT_EQ(call.frequencyFilter, FrequencyFilterType::GROUND);
        EXPECT_STREQ(call.text, c.text);
        EXPECT_STREQ(call.response, c.readback);
        EXPECT_TRUE(call.confirm);
        EXPECT_EQ(call.onProcessed, &Ground_UnauthorizedCrossingReadBack);
        EXPECT_EQ(call.onSayAgain, &Ground_UnauthorizedCrossingSayAgain);
        EXPECT_EQ(pilotObj.isRadioBusy, 1);
        EXPECT_TRUE(pilotObj.runwayCrossings[0].vacatedReported);
        EXPECT_EQ(pilotObj.currentCrossingIndex, c.indexAfter);
        if (c.crossings > 1) {
            EXPECT_FALSE(pilotObj.runwayCrossings[1].holdShortReached);
        }
    }
}

// The row of guide lights ends at the bar of the first crossing not yet cleared, from the
// current one on: a cleared crossing not yet reported vacated never opens the next runway.
TEST_F(RunwayCrossingTest, TheLightsEndAtTheFirstUnclearedBarFromTheCurrentCrossingOn) {
    struct Case {
        const char* what;
        int current;
        std::vector<bool> cleared;
        int rowEnd;  // guide index, -1: the whole guide
    };
    const Case cases[] = {
        {"one crossing, not cleared", 0, {false}, 10},
        {"one crossing, cleared", 0, {true}, -1},
        {"two, the current cleared and not yet vacated", 0, {true, false}, 20},
        {"three, the first two cleared", 0, {true, true, false}, 30},
        {"three, the second current and cleared", 1, {false, true, false}, 30},
        {"three, all cleared", 0, {true, true, true}, -1},
        {"no current crossing", -1, {false, false}, -1},
    };
    const End ends[] = {k16L, k16C, k16R};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pilotObj.runwayCrossings.clear();
        for (std::size_t i = 0; i < c.cleared.size(); ++i) {
            addCrossing(ends[i], c.cleared[i]);
            pilotObj.runwayCrossings.back().guideIndex = 10 * static_cast<int>(i + 1);
        }
        pilotObj.currentCrossingIndex = c.current;
        EXPECT_EQ(TaxiArrows_RowEndGuideIndex(&pilotObj), c.rowEnd);
    }
}

// Crossing a runway without clearance while an earlier crossing is current (cleared, but
// its vacating not yet reported): the way on starts past the runway actually crossed. The
// call names that runway and the next one ahead, the say-again repeats the same, and the
// lights lead on to the next bar.
TEST_F(RunwayCrossingTest, AnUnclearedCrossingMovesTheWayOnPastTheRunwayActuallyCrossed) {
    struct Case {
        const char* what;
        std::vector<End> route;
        int current, crossed;  // the crossings before `crossed` are cleared and crossed
        int indexAfter;
        const char* text;
        const char* sayAgain;
    };
    const Case cases[] = {
        {"one crossing",
         {k16L},
         0,
         0,
         -1,
         "N738VL, you were not authorized to cross runway *16L*. Continue taxi to runway *34R*.",
         "N738VL, you were not authorized to cross runway *16L*. Continue taxi to runway *34R*."},
        {"two, the second crossed while the first is current",
         {k16L, k16C},
         0,
         1,
         -1,
         "N738VL, you were not authorized to cross runway *16C*. Continue taxi to runway *34R*.",
         "N738VL, you were not authorized to cross runway *16C*. Continue taxi to runway *34R*."},
        {"three, the first crossed",
         {k16L, k16C, k16R},
         0,
         0,
         1,
         "N738VL, you were not authorized to cross runway *16L*. Continue taxi, hold short runway *16C*.",
         "N738VL, you were not authorized to cross runway *16L*. Continue taxi, hold short runway *16C*."},
        {"three, the second crossed while the first is current",
         {k16L, k16C, k16R},
         0,
         1,
         2,
         "N738VL, you were not authorized to cross runway *16C*. Continue taxi, hold short runway *16R*.",
         "N738VL, you were not authorized to cross runway *16C*. Continue taxi, hold short runway *16R*."},
        {"three, the last crossed while the first is current",
         {k16L, k16C, k16R},
         0,
         2,
         -1,
         "N738VL, you were not authorized to cross runway *16R*. Continue taxi to runway *34R*.",
         "N738VL, you were not authorized to cross runway *16R*. Continue taxi to runway *34R*."},
    };
    const bool phraseology = allowNonStandardPhraseology;
    allowNonStandardPhraseology = false;  // the say-again's short form is drawn by chance
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pilotObj.runwayCrossings.clear();
        pipeline.clear();
        for (std::size_t i = 0; i < c.route.size(); ++i) {
            const int k = static_cast<int>(i);
            addCrossing(c.route[i], k < c.crossed);
            pilotObj.runwayCrossings.back().holdShortReached = k <= c.crossed;
            pilotObj.runwayCrossings.back().guideIndex = 10 * (k + 1);
        }
        pilotObj.currentCrossingIndex = c.current;
        pilotObj.actualFrequency = kKseaGround;
        for (int k = c.current; k <= c.crossed; ++k) taxiAcross(c.route[static_cast<std::size_t>(k)], 0.8, 0.06, -0.06);
        ASSERT_TRUE(pilotObj.runwayCrossings[static_cast<std::size_t>(c.crossed)].runwayVacated);

        UnauthorizedCrossing_Check(&pilotObj);
        UnauthorizedCrossing_Check(&pilotObj);
        ASSERT_EQ(pipeline.size(), 1);
        EXPECT_STREQ(pipeline.peekNext().text, c.text);
        EXPECT_EQ(pilotObj.currentCrossingIndex, c.indexAfter);
        const int rowEnd = c.indexAfter < 0 ? -1 : 10 * (c.indexAfter + 1);
        EXPECT_EQ(TaxiArrows_RowEndGuideIndex(&pilotObj), rowEnd);
        if (c.indexAfter >= 0) {
            const pilot::runwayCrossing& next = pilotObj.runwayCrossings[static_cast<std::size_t>(c.indexAfter)];
            EXPECT_FALSE(next.holdShortReached || next.crossingCleared || next.dialogShown);
        }

        pipeline.clear();
        Ground_UnauthorizedCrossingSayAgain(&pilotObj);
        ASSERT_EQ(pipeline.purgeByMessageId(0), 1);  // the pilot's say-again
        ASSERT_EQ(pipeline.size(), 1);
        EXPECT_STREQ(pipeline.peekNext().text, c.sayAgain);
    }
    allowNonStandardPhraseology = phraseology;
}

TEST_F(RunwayCrossingTest, TheCrossingCallNeedsTheGroundFrequency) {
    addCrossing(k16L, false);
    pilotObj.currentCrossingIndex = 0;
    taxiAcross(k16L, 0.8, 0.06, -0.06);
    pilotObj.actualFrequency = kKseaTower;  // the airport has a ground frequency
    UnauthorizedCrossing_Check(&pilotObj);
    EXPECT_TRUE(pipeline.isEmpty());
    pilotObj.runwayCrossings[0].crossingCleared = true;
    pilotObj.actualFrequency = kKseaGround;
    UnauthorizedCrossing_Check(&pilotObj);
    EXPECT_TRUE(pipeline.isEmpty()) << "a cleared crossing is no fault";
}

// --- unauthorized take-off -----------------------------------------------------------

TEST_F(RunwayWatchTest, AnUnauthorizedTakeOffIsCalledOnceOnADepartureFrequency) {
    Parser arrival;
    arrival.towerFrequency = 118300.0;
    arrival.approachFrequency = 126350.0;
    arrival.runways.push_back(ksea_.runways[0]);  // already read
    struct Case {
        const char* what;
        double tuned;
        float destinationNm;
        bool center;
        const char* text;
    };
    const Case cases[] = {
        {"tower, destination 30 nm away", kKseaTower, 30.0f, true,
         "N738VL, you were not cleared for departure. Contact Approach on #126.350#."},
        {"ground, destination 50 nm away", kKseaGround, 50.0f, true,
         "N738VL, you were not cleared for departure. Contact Seattle Center on #120.300#."},
        {"tower, no Center known", kKseaTower, 50.0f, false,
         "N738VL, you were not cleared for departure. Contact center."},
        {"tuned to approach", 119200.0, 30.0f, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetFlight();
        std::snprintf(pilotObj.nomeVolo, sizeof pilotObj.nomeVolo, "N738VL");
        pilotObj.departureAirport = ksea_;
        pilotObj.arrivalAirport = arrival;
        pilotObj.arrICAO = "KPDX";
        pilotObj.distanzaDestinazioneLinear = c.destinationNm;
        if (c.center) {
            pilotObj.frequenzaCenter = 120300.0;
            std::snprintf(pilotObj.nomeFreqCenter, sizeof pilotObj.nomeFreqCenter, "Seattle Center");
        }
        pilotObj.actualFrequency = c.tuned;
        isFPFiled = 1;

        UnauthorizedTakeoff_Check(&pilotObj, 9.0f);
        EXPECT_TRUE(pipeline.isEmpty()) << "less than 10 s in the air";
        UnauthorizedTakeoff_Check(&pilotObj, 12.0f);
        if (!c.text) {
            EXPECT_TRUE(pipeline.isEmpty());
            continue;
        }
        ASSERT_EQ(pipeline.size(), 1);
        const messaggio call = pipeline.peekNext();
        EXPECT_EQ(call.id, 890);
        EXPECT_EQ(call.frequencyFilter, FrequencyFilterType::ALL);
        EXPECT_STREQ(call.text, c.text);
        EXPECT_TRUE(call.confirm);
        EXPECT_EQ(call.onProcessed, &Tower_UnauthorizedTakeoffReadBack);
        EXPECT_EQ(call.onSayAgain, &Tower_UnauthorizedTakeoffSayAgain);
        EXPECT_TRUE(pilotObj.unauthorizedTakeoffDetected);
        EXPECT_EQ(pilotObj.isRadioBusy, 1);

        // Once per flight, even with the radio quiet again.
        pipeline.clear();
        pilotObj.isRadioBusy = 0;
        UnauthorizedTakeoff_Check(&pilotObj, 13.0f);
        EXPECT_TRUE(pipeline.isEmpty());
    }
}

// --- the main tick under the host -------------------------------------------------------

class RunwayWatchHostTest : public HostTest {
protected:
    void SetUp() override {
        root_ = testsupport::copySampleSim("landing");
        testsupport::writeFile(root_ + "/Resources/plugins/Vorlane", "settings.ini",
                               "[General]\npluginAutostart=false\n");
        startHost(root_);
        resetFlight();
        alreadyChecked = false;
    }
    void TearDown() override {
        if (started_) XPluginStop();
        resetFlight();
        alreadyChecked = false;
        HostTest::TearDown();
    }
    std::string root_;
    bool started_ = false;
};

TEST_F(RunwayWatchHostTest, ALandingOnTheSampleSceneryIsDetectedOnTheRunwayUsed) {
    xpsim::placeAircraft(47.4440, -122.3010, 160, 0, true);  // Seattle-Tacoma
    char name[256], sig[256], desc[256];
    ASSERT_EQ(XPluginStart(name, sig, desc), 1);
    started_ = true;
    xpsim::runSeconds(1.0);
    ASSERT_EQ(pilotObj.departureAirport.runways.size(), 6u);

    const Parser& ksea = pilotObj.departureAirport;
    pilotObj.arrivalAirport = ksea;
    const Parser::runway& cleared = ksea.runways[k16R];
    std::snprintf(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "%s", cleared.name);
    pilotObj.RunwayArrival.lat = cleared.lat;
    pilotObj.RunwayArrival.lon = cleared.lon;
    pilotObj.RunwayArrival.heading = cleared.heading;
    pilotObj.clearedToLand = 1;

    const Parser::runway flown = ksea.runways[k16L];
    for (double along = -4.0; along <= 1.0; along += 0.04) {
        const Point p = onRunway(flown, along, 0.0);
        const bool down = along >= 0.3;
        xpsim::placeAircraft(p.lat, p.lon, flown.heading, down ? 113.0 : 113.0 + std::fabs(along) * 318.0, down);
        pilotObj.landedNotified = down;  // the navigation check's landing detection
        xpsim::runSeconds(1.0);
    }
    EXPECT_TRUE(pilotObj.actualLandingRunwayDetected);
    EXPECT_STREQ(pilotObj.clearedRunwayName, "16R");
    EXPECT_STREQ(pilotObj.RunwayArrival.name, "16L");
    EXPECT_TRUE(pilotObj.landedOnWrongRunway);
}

}  // namespace

}  // namespace file_RunwayWatchTest
