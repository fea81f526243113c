// The flight-loop work: the teleport watch and what it keeps or throws away, the departure
// runway it chooses again after a teleport in the wind the host sets, and the check that
// disables the maker's earlier ATC plugin. Also the flight state the main tick reads.
#include "FreshFlight.h"

#include "atc/TeleportWatch.h"
#include "base/AirportModel.h"
#include "base/DataRefs.h"
#include "base/FilingState.h"
#include "base/FirstFrameState.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "plugin/FlightLoops.h"
#include "taxi/TaxiRoute.h"

#include "XPLMDataAccess.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace file_FlightLoopsTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

PLUGIN_API int XPluginStart(char*, char*, char*);
PLUGIN_API void XPluginStop(void);

namespace {

constexpr double kMetersPerDegreeLat = 60.0 * 1852.0;

Parser::runway runwayEnd(const char* name, float heading, float lat, float lon) {
    Parser::runway r;
    std::snprintf(r.name, sizeof r.name, "%s", name);
    r.number = std::atoi(name);
    r.heading = heading;
    r.lat = lat;
    r.lon = lon;
    return r;
}

// A fresh flight named after the test aircraft, as the first frame sets one up.
void clearFlight() {
    testsupport::resetGlobalState();
    pilotObj.SetData(0.0f, 0.0f, "N738VL");
}

class TeleportWatchTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        pilotObj.SetData(0.0f, 0.0f, "N738VL");
        // A 16/34 field, the wind straight down 34.
        pilotObj.departureAirport.runways = {runwayEnd("16", 160, 47.50f, -122.22f),
                                             runwayEnd("34", 340, 47.48f, -122.21f)};
        cachedWindHeading = 340;
        cachedWindSpeed = 15;
        pilotObj.onGround = 1;
    }
    // A route of two points and a crossing ahead, as the taxi router leaves them.
    static void giveTaxiState() {
        pilotObj.taxiPoints.resize(2);
        taxiGuide.resize(5);
        pilotObj.runwayCrossings.resize(1);
        pilotObj.runwayCrossings[0].name = "16";
        pilotObj.currentCrossingIndex = 0;
    }
    static bool taxiStateKept() {
        return pilotObj.taxiPoints.size() == 2 && taxiGuide.size() == 5 && pilotObj.runwayCrossings.size() == 1 &&
               pilotObj.currentCrossingIndex == 0;
    }
    static bool taxiStateCleared() {
        return pilotObj.taxiPoints.empty() && taxiGuide.empty() && pilotObj.runwayCrossings.empty() &&
               pilotObj.currentCrossingIndex == -1 && pilotObj.isOnHoldingPoint == 0;
    }

    // Remembers a start position, then moves north by the given metres and checks again.
    void jumpNorth(double meters) {
        pilotObj.lat = 47.49;
        pilotObj.lon = -122.215;
        watch_.Check(&pilotObj);
        pilotObj.lat += meters / kMetersPerDegreeLat;
        watch_.Check(&pilotObj);
    }

    TeleportWatch watch_;
};

TEST_F(TeleportWatchTest, JumpOnTheGroundClearsTheTaxiStateAndRebuildsOnlyAfterAClearance) {
    struct Case {
        const char* what;
        double meters;
        int onGround;
        int flightPlanFiled;  // 0 none, 1 on the flight, 2 the global flag only
        int taxiApproved;
        int holdingPoint;
        bool cleared;       // the taxi state is thrown away
        bool runwayChosen;  // the departure runway is chosen again
    };
    const Case cases[] = {
        {"120 m is no teleport", 119.99, 1, 1, 1, 0, false, false},
        {"just over 120 m is one", 120.01, 1, 1, 1, 0, true, true},
        {"in the air nothing happens", 5000, 0, 1, 1, 0, false, false},
        {"no plan filed: cleared, not rebuilt", 5000, 1, 0, 1, 1, true, false},
        {"plan filed, no clearance yet: cleared, not rebuilt", 5000, 1, 1, 0, 0, true, false},
        {"plan filed, at the holding point: rebuilt", 5000, 1, 1, 0, 1, true, true},
        {"the global filing flag counts", 5000, 1, 2, 1, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        watch_ = TeleportWatch();
        giveTaxiState();
        pilotObj.RunwayDeparture = pilot::runwayInfo();
        pilotObj.onGround = c.onGround;
        pilotObj.isFPFiled = c.flightPlanFiled == 1;
        isFPFiled = c.flightPlanFiled == 2;
        pilotObj.isTaxiingApproved = c.taxiApproved;
        pilotObj.isOnHoldingPoint = c.holdingPoint;
        jumpNorth(c.meters);
        EXPECT_EQ(taxiStateCleared(), c.cleared);
        if (!c.cleared) {
            EXPECT_TRUE(taxiStateKept() && pilotObj.isOnHoldingPoint == c.holdingPoint);
        }
        EXPECT_STREQ(pilotObj.RunwayDeparture.name, c.runwayChosen ? "34" : "");
    }
}

TEST_F(TeleportWatchTest, PositionIsRememberedInTheAirAndWithoutAPositionNothingIsRemembered) {
    giveTaxiState();
    pilotObj.isFPFiled = pilotObj.isTaxiingApproved = 1;

    // No position yet: not remembered, so the first real position is no jump.
    pilotObj.lat = pilotObj.lon = 0.0;
    watch_.Check(&pilotObj);
    pilotObj.lat = 47.49;
    pilotObj.lon = -122.215;
    watch_.Check(&pilotObj);
    EXPECT_TRUE(taxiStateKept());

    // A long move in the air is remembered: landing there is no teleport.
    pilotObj.onGround = 0;
    pilotObj.lat += 0.5;
    watch_.Check(&pilotObj);
    pilotObj.onGround = 1;
    watch_.Check(&pilotObj);
    EXPECT_TRUE(taxiStateKept());
}

TEST_F(TeleportWatchTest, JumpsDuringRunwayWorkKeepTheRouteAndCrossings) {
    pilotObj.isFPFiled = pilotObj.isTaxiingApproved = 1;
    struct Case {
        const char* what;
        void (*set)();
        bool kept;
    };
    const Case cases[] = {
        {"a crossing cleared but not reported vacated", [] { pilotObj.runwayCrossings[0].crossingCleared = true; },
         true},
        {"a crossing held for landing traffic", [] { pilotObj.runwayCrossings[0].trafficHold = true; }, true},
        {"a crossing already reported vacated",
         [] {
             pilotObj.runwayCrossings[0].crossingCleared = true;
             pilotObj.runwayCrossings[0].vacatedReported = true;
         },
         false},
        {"a crossing behind the current one",
         [] {
             pilotObj.runwayCrossings[0].crossingCleared = true;
             pilotObj.currentCrossingIndex = 1;
         },
         false},
        {"the landing roll",
         [] {
             pilotObj.flightPhase = FlightPhase::Landing;
             pilotObj.clearedToLand = 1;
         },
         true},
        {"after the landing runway was vacated",
         [] {
             pilotObj.flightPhase = FlightPhase::Arrival;
             pilotObj.clearedToLand = 1;
             pilotObj.targetRunwayVacated = 1;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        watch_ = TeleportWatch();
        giveTaxiState();
        pilotObj.flightPhase = FlightPhase::Departure;
        pilotObj.clearedToLand = pilotObj.targetRunwayVacated = 0;
        c.set();
        const int crossingIndex = pilotObj.currentCrossingIndex;
        jumpNorth(500);
        if (c.kept) {
            EXPECT_EQ(pilotObj.taxiPoints.size(), 2u);
            EXPECT_EQ(pilotObj.runwayCrossings.size(), 1u);
            EXPECT_EQ(pilotObj.currentCrossingIndex, crossingIndex);
        } else {
            EXPECT_TRUE(taxiStateCleared());
        }
    }
}

TEST_F(TeleportWatchTest, AMoveAcrossTheDateLineIsMeasuredShort) {
    giveTaxiState();
    pilotObj.lat = -16.0;
    pilotObj.lon = 179.9995;
    watch_.Check(&pilotObj);
    pilotObj.lon = -179.9995;  // about 107 m east
    watch_.Check(&pilotObj);
    EXPECT_TRUE(taxiStateKept());
}

// The plugin itself under the host, at Renton (16/34, no flows in its apt.dat).
class FlightLoopsHostTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        root_ = testsupport::copySampleSim("loops");
        testsupport::writeFile(root_ + "/Resources/plugins/Vorlane", "settings.ini",
                               "[General]\npluginAutostart=false\n");
        startHost(root_);
        clearFlight();
    }
    void TearDown() override {
        if (started_) XPluginStop();
        FreshFlightTest::TearDown();
    }
    void startPlugin() {
        char name[256], sig[256], desc[256];
        ASSERT_EQ(XPluginStart(name, sig, desc), 1);
        started_ = true;
    }
    static void setWind(double from, double knots) {
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/weather/aircraft/wind_now_direction_degt", {from}, &error)) << error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/cockpit2/gauges/indicators/wind_speed_kts", {knots}, &error)) << error;
    }

    std::string root_;
    bool started_ = false;
};

TEST_F(FlightLoopsHostTest, TeleportAfterTheTaxiClearanceChoosesTheDepartureRunwayFromTheHostWind) {
    struct Case {
        double windFrom;
        const char* runway;
    };
    for (const Case c : {Case{340, "34"}, Case{160, "16"}, Case{200, "16"}}) {
        SCOPED_TRACE(c.runway);
        if (started_) XPluginStop();
        startHost(root_);
        clearFlight();
        xpsim::placeAircraft(47.4930, -122.2150, 340, 0, true);
        setWind(c.windFrom, 15);
        startPlugin();
        xpsim::runSeconds(3.0);  // the first frame reads Renton; the wind is cached after 2 s
        ASSERT_STREQ(actualAptICAO, "KRNT");
        ASSERT_EQ(pilotObj.departureAirport.runways.size(), 2u);
        EXPECT_STREQ(pilotObj.RunwayDeparture.name, "") << "no runway is chosen before a teleport";

        pilotObj.isFPFiled = 1;
        pilotObj.isTaxiingApproved = 1;
        xpsim::placeAircraft(47.4980, -122.2160, 160, 0, true);  // about 560 m north
        xpsim::runSeconds(1.5);
        EXPECT_STREQ(pilotObj.RunwayDeparture.name, c.runway);
        EXPECT_STREQ(pilotObj.departureRunway, c.runway);
        EXPECT_EQ(pilotObj.onGround, 1);
    }
}

TEST_F(FlightLoopsHostTest, OnlyTheFirstOfTheMakersEarlierPluginsIsDisabled) {
    struct Case {
        bool plain, sixtyFour;
        bool plainEnabledAfter, sixtyFourEnabledAfter;
    };
    for (const Case c :
         {Case{true, true, false, true}, Case{false, true, false, false}, Case{false, false, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.plain << c.sixtyFour);
        if (started_) XPluginStop();
        startHost(root_);
        const int plain = c.plain ? xpsim::addScriptedPlugin("org.vorlane.pellwick", "Pellwick") : -1;
        const int sixtyFour = c.sixtyFour ? xpsim::addScriptedPlugin("org.vorlane.pellwick64", "Pellwick 64") : -1;
        conflictingPluginDetected = 0;
        startPlugin();
        xpsim::runFrames(3);
        if (c.plain) {
            EXPECT_EQ(xpsim::isPluginEnabled(plain), c.plainEnabledAfter);
        }
        if (c.sixtyFour) {
            EXPECT_EQ(xpsim::isPluginEnabled(sixtyFour), c.sixtyFourEnabledAfter);
        }
        EXPECT_EQ(conflictingPluginDetected, c.plain || c.sixtyFour ? 1 : 0);
    }
}

// X-Plane's y_agl is the height of the aircraft's reference point, which on the gear rests
// sim/aircraft/gear/acf_h_eqlbm above the ground (3 m here): the flight's height above
// ground is the gear's, so every "a few feet above the ground" test keeps its meaning. A
// take-off roll with the plane path held by another party (the last branch of the ground
// detection) is on the ground while the gear touches it within 5 ft.
TEST_F(FlightLoopsHostTest, TheFlightsHeightAboveGroundIsTheGears) {
    startPlugin();
    xpsim::placeAircraft(47.4930, -122.2150, 340, 0, true);
    xpsim::runFrames(2);
    ASSERT_NEAR(XPLMGetDataf(XPLMFindDataRef("sim/flightmodel/position/y_agl")), 3.0f, 1e-3f);
    EXPECT_NEAR(pilotObj.agl, 0.0f, 1e-3f) << "standing on its wheels";

    XPLMDataRef path = XPLMFindDataRef("sim/operation/override/override_planepath");
    XPLMSetDatavi(path, std::vector<int>{1}.data(), 0, 1);
    XPLMDataRef localY = XPLMFindDataRef("sim/flightmodel/position/local_y");
    const double resting = XPLMGetDatad(localY);
    struct Case {
        double liftM;
        float agl;
        int onGround;
    };
    const Case cases[] = {{0.0, 0.0f, 1}, {0.3, 0.3f, 1}, {2.0, 2.0f, 0}, {-0.5, -0.5f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.liftM);
        pilotObj.flightPhase = FlightPhase::Departure;
        pilotObj.clearedToTakeOff = 1;
        pilotObj.lineUpAndWaitActive = false;
        XPLMSetDatad(localY, resting + c.liftM);
        xpsim::runFrames(2);  // the ground detection reads the height of the frame before
        EXPECT_NEAR(pilotObj.agl, c.agl, 1e-3f);
        EXPECT_EQ(pilotObj.onGround, c.onGround);
    }

    // A simulator without the resting height: the reference point's height, as given.
    XPLMSetDatad(localY, resting);
    const XPLMDataRef restingHeight = acfGearRestHeightRef;
    acfGearRestHeightRef = nullptr;
    xpsim::runFrame();
    EXPECT_NEAR(pilotObj.agl, 3.0f, 1e-3f);
    acfGearRestHeightRef = restingHeight;
}

TEST_F(FlightLoopsHostTest, MainTickReadsTheFlightState) {
    startPlugin();
    std::string error;
    // Seattle's variation is 19 degrees east (the SEA VOR's), which X-Plane gives as -19:
    // magnetic heading = true heading + variation.
    xpsim::placeAircraft(47.4930, -122.2150, 10, 0, true);
    xpsim::runFrame();
    EXPECT_EQ(pilotObj.onGround, 1);
    EXPECT_NEAR(pilotObj.magneticVariation, -19.0f, 1e-4) << "read on the very first frame";
    EXPECT_NEAR(pilotObj.heading, 351.0f, 1e-3) << "10 - 19 folds once into 0..360";
    EXPECT_NEAR(pilotObj.groundTrack, 351.0f, 1e-3) << "the true track, standing still along the heading";
    EXPECT_NEAR(pilotObj.lat, 47.4930, 1e-5);

    // Take-off without a clearance from the holding point: the holding point is left.
    pilotObj.isOnHoldingPoint = 1;
    xpsim::placeAircraft(47.4930, -122.2150, 350, 500, false);
    xpsim::runFrames(2);
    EXPECT_EQ(pilotObj.onGround, 0);
    EXPECT_GT(airborneStart, 0.0f);
    EXPECT_EQ(pilotObj.isOnHoldingPoint, 0);

    struct Altitude {
        double elevationM;
        double altimeterInHg;  // X-Plane 12 gives pascals
        float expectedFeet;
    };
    const Altitude table[] = {
        {21336.0, 29.92, 60000.0f},          // 70000 ft is stored as 60000
        {3048.0, 29.42, 10000.0f + 500.0f},  // above the transition level: standard pressure
        {3048.0, 31.6, 10000.0f},            // 31.5 inHg or more: no correction
        {1000.0, 29.42, 3280.84f},           // below the transition level: as read
        {std::nan(""), 29.92, 0.0f},         // a NaN elevation reads as 0
    };
    for (const Altitude& a : table) {
        SCOPED_TRACE(a.elevationM);
        ASSERT_TRUE(xpsim::setDatarefValues("sim/weather/aircraft/qnh_pas", {a.altimeterInHg * 3386.39}, &error));
        xpsim::placeAircraft(47.4930, -122.2150, 350, 2000, false);
        ASSERT_TRUE(xpsim::setDatarefValues("sim/flightmodel/position/elevation", {a.elevationM}, &error));
        xpsim::runFrame();
        // Whole hectopascals make the correction a few feet coarse.
        EXPECT_NEAR(pilotObj.alt, a.expectedFeet, 15.0f);
    }

    // What another plugin writes into the wind, heading and speeds that is no number keeps
    // the value read before it: every controller casts these to whole numbers.
    setWind(200, 15);
    xpsim::runSeconds(2.5);
    ASSERT_EQ(cachedWindHeading, 200);
    const float heading = pilotObj.heading, speed = pilotObj.speed;
    for (double bad : {std::nan(""), HUGE_VAL, -1e30}) {
        SCOPED_TRACE(bad);
        setWind(bad, bad);
        for (const char* name : {"sim/flightmodel/position/psi", "sim/flightmodel/position/groundspeed",
                                 "sim/flightmodel/position/vh_ind_fpm"})
            ASSERT_TRUE(xpsim::setDatarefValues(name, {bad}, &error)) << name << ": " << error;
        xpsim::runSeconds(2.5);
        EXPECT_EQ(cachedWindHeading, 200);
        EXPECT_EQ(cachedWindSpeed, 15);
        EXPECT_EQ(pilotObj.heading, heading);
        EXPECT_EQ(pilotObj.speed, speed);
    }
}

}  // namespace

}  // namespace file_FlightLoopsTest
