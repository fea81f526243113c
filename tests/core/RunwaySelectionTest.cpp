// The runways of the flight: the order of the sources, the slot written, and the departure
// runway at the real Seattle and Boeing Field airports in the wind the host sets.
#include <cstdio>
#include <string>
#include <vector>

#include "AptDatFixtures.h"
#include "airport/RunwayFlow.h"
#include "airport/RunwaySelection.h"
#include "autofly/AutoFlyServices.h"
#include "core/DataRefs.h"
#include "core/FirstFrame.h"
#include "core/Pilot.h"

#include "XPLMDataAccess.h"

namespace {

Parser::runway end(const char* name, float heading, float lat = 47.0f, float lon = -122.0f) {
    Parser::runway r;
    std::snprintf(r.name, sizeof r.name, "%s", name);
    r.number = std::atoi(name);
    r.heading = heading;
    r.lat = lat;
    r.lon = lon;
    r.displacedThreshold = 30.0f;
    return r;
}

// Six ends, no flows: 09, 27, 18, 36 and two more ends 27R, 27L north of 27.
Parser sixEnds() {
    Parser m;
    for (const auto& e : {end("09", 90), end("27", 270), end("18", 180), end("36", 0), end("27R", 270, 47.01f),
                          end("27L", 270, 47.02f)})
        m.runways.push_back(e);
    return m;
}

class RunwaySelectionTest : public AptDatTestBase {
protected:
    void SetUp() override {
        AptDatTestBase::SetUp();
        savedProvider_ = gEnableTrafficProviderSupport;
        gEnableTrafficProviderSupport = false;
        pilotObj.SetData(47.4422f, -122.3021f, "N738VL");
        pilotObj.depICAO = "TEST";
    }
    void TearDown() override {
        gEnableTrafficProviderSupport = savedProvider_;
        AptDatTestBase::TearDown();
    }

    static std::string departure() { return pilotObj.RunwayDeparture.name; }

    bool savedProvider_ = true;
};

TEST_F(RunwaySelectionTest, SourcesInTheirOrder) {
    pilotObj.departureAirport = sixEnds();
    Parser::airportFlow west;
    west.name = "West";
    west.runwayUses.push_back({"27R", false, true});
    west.runwayUses.push_back({"27L", false, true});
    west.runwayUses.push_back({"27L", true, false});
    Parser::airportFlowWindRule rule;
    rule.directionFrom = 200;
    rule.directionTo = 340;
    rule.maxSpeed = 40;
    west.windRules.push_back(rule);
    pilotObj.departureAirport.flows.push_back(west);

    // The flow's first departure runway, although 27L and 27 face the wind as well.
    cachedWindHeading = 270;
    cachedWindSpeed = 12;
    SetMatchingRunway(&pilotObj, 1);
    EXPECT_EQ(departure(), "27R");
    EXPECT_EQ(pilotObj.RunwayDeparture.orderID, 5);
    EXPECT_STREQ(pilotObj.departureRunway, "27R");

    // A preferred runway wins over the flow.
    pilotObj.preferedDepRwyID = 3;
    SetMatchingRunway(&pilotObj, 1);
    EXPECT_EQ(departure(), "18");
    EXPECT_EQ(pilotObj.RunwayDeparture.id, 18);
    EXPECT_EQ(pilotObj.RunwayDeparture.heading, 180.0f);
    EXPECT_EQ(pilotObj.RunwayDeparture.thresholdMeters, 30.0f);
    // One beyond the list changes nothing.
    pilotObj.preferedDepRwyID = 7;
    SetMatchingRunway(&pilotObj, 1);
    EXPECT_EQ(departure(), "18");
    EXPECT_STREQ(pilotObj.departureRunway, "18");
    pilotObj.preferedDepRwyID = 0;

    // Out of the flow's wind: the wind itself, over every end.
    cachedWindHeading = 10;
    SetMatchingRunway(&pilotObj, 1);
    EXPECT_EQ(departure(), "36");
    // The flow gives arrivals only: departures fall through to the wind.
    pilotObj.departureAirport.flows[0].runwayUses.resize(1);
    pilotObj.departureAirport.flows[0].runwayUses[0] = {"27L", true, false};
    cachedWindHeading = 100;
    SetMatchingRunway(&pilotObj, 1);
    EXPECT_EQ(departure(), "09");
    // Calm: the length score. The three 27 ends count 750 each; 27L lies furthest from 09.
    cachedWindSpeed = 2;
    SetMatchingRunway(&pilotObj, 1);
    EXPECT_EQ(departure(), "27L");
    EXPECT_EQ(pilotObj.RunwayDeparture.heightft, 0.0f) << "TEST is not in the navigation database";
}

TEST_F(RunwaySelectionTest, ArrivalWithoutRunwaysIsClearedAndADepartureOneIsKept) {
    pilotObj.arrAirportHeightFt = 1234.0f;
    std::snprintf(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "34R");
    pilotObj.RunwayArrival.ilsFrequency = 11030;
    pilotObj.RunwayArrival.landingType = 4;
    pilotObj.preferedArrRwyID = 2;
    SetMatchingRunway(&pilotObj, 0);
    EXPECT_STREQ(pilotObj.RunwayArrival.name, "");
    EXPECT_EQ(pilotObj.RunwayArrival.ilsFrequency, 0);
    EXPECT_EQ(pilotObj.RunwayArrival.landingType, 0);
    EXPECT_EQ(pilotObj.RunwayArrival.heightft, 1234.0f);

    std::snprintf(pilotObj.RunwayDeparture.name, sizeof pilotObj.RunwayDeparture.name, "16L");
    std::snprintf(pilotObj.depFullName, sizeof pilotObj.depFullName, "Somewhere");
    SetMatchingRunway(&pilotObj, 1);
    EXPECT_EQ(departure(), "16L");
    EXPECT_STREQ(pilotObj.depFullName, "Somewhere");
}

TEST_F(RunwaySelectionTest, ActiveFlowNamesOnceEachAndOutputsMayBeAbsent) {
    std::vector<std::string> deps{"x"}, arrs{"y"};
    std::string name = "z";
    EXPECT_FALSE(RunwaySelection_GetActiveFlowRunways(nullptr, &deps, &arrs, &name));
    EXPECT_TRUE(deps.empty() && arrs.empty() && name.empty());

    Parser m = sixEnds();
    Parser::airportFlow f;
    f.name = "West";
    f.runwayUses = {{"27", true, true}, {"27L", true, false}, {"27", false, true}};
    m.flows.push_back(f);
    EXPECT_TRUE(RunwaySelection_GetActiveFlowRunways(&m, &deps, &arrs, &name));
    EXPECT_EQ(name, "West");
    EXPECT_EQ(deps, (std::vector<std::string>{"27", "27R", "27L"}));
    EXPECT_EQ(arrs, (std::vector<std::string>{"27", "27R", "27L"}));
    // Arrivals alone answer when no departure list is asked for.
    m.flows[0].runwayUses = {{"09", true, false}};
    EXPECT_TRUE(RunwaySelection_GetActiveFlowRunways(&m, nullptr, &arrs, nullptr));
    EXPECT_FALSE(RunwaySelection_GetActiveFlowRunways(&m, &deps, nullptr, nullptr));
}

// The real sample scenery under the host, its wind set through the X-Plane 12 datarefs.
class RunwaySelectionRealTest : public RunwaySelectionTest {
protected:
    void SetUp() override {
        RunwaySelectionTest::SetUp();
        startSampleSim(12);
        DataRefs_FindRemaining(12000);
        xpsim::placeAircraft(47.44221033, -122.30213657, 45.4, 0, true);
    }

    // The host's wind, cached as the main tick does (whole degrees and knots).
    void setWind(double fromDegrees, double knots) {
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/weather/aircraft/wind_now_direction_degt", {fromDegrees}, &error))
            << error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/cockpit2/gauges/indicators/wind_speed_kts", {knots}, &error)) << error;
        ASSERT_NE(windHeadingRef, nullptr);
        ASSERT_NE(windSpeedRef, nullptr);
        cachedWindHeading = static_cast<int>(XPLMGetDataf(windHeadingRef));
        cachedWindSpeed = static_cast<int>(XPLMGetDataf(windSpeedRef));
    }

    void loadDeparture(const char* icao) {
        pilotObj.depICAO = icao;
        ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::samplePath(), icao), 1);
    }
};

struct WindCase {
    double from, knots;
    const char* byWind;  // VK::RunwayFlow::SelectRunway's departure end
};

TEST_F(RunwaySelectionRealTest, SeattleDepartureAndTheWind) {
    loadDeparture("KSEA");
    // Every 1100 departure rule of KSEA covers 000-359, so the older rules list 16L, 34R,
    // 16R, 34L in every wind. The wind picks among them; the flight takes the list's first.
    const WindCase cases[] = {
        {0, 0, "34R"},     // calm: the longest run, 34R to the far end of 16R
        {200, 4, "34R"},   // a 4 kt tailwind for 34R still counts as calm
        {200, 5, "16L"},   // from 5 kt the wind decides
        {160, 15, "16R"},  // east of the axis: 16R lies 0.014 degrees closer
        {270, 25, "16L"},  // straight across: the nearer 16 end
        {340, 15, "34L"}, {20, 15, "34R"}, {90, 15, "34R"},
    };
    for (const WindCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "/" + std::to_string(c.knots));
        setWind(c.from, c.knots);
        const VK::RunwayFlow::RunwayChoice choice =
            VK::RunwayFlow::SelectRunway(pilotObj.departureAirport, false, static_cast<float>(cachedWindHeading),
                                         static_cast<float>(cachedWindSpeed), kRunwaySelectionWindThreshold);
        EXPECT_STREQ(choice.name, c.byWind);
        EXPECT_TRUE(choice.fromFlow);

        SetMatchingRunway(&pilotObj, 1);
        EXPECT_EQ(departure(), "16L");
        EXPECT_STREQ(pilotObj.departureRunway, "16L");
        EXPECT_NEAR(pilotObj.RunwayDeparture.lat, 47.46379733, 1e-5);
        EXPECT_NEAR(pilotObj.RunwayDeparture.heightft, 433.0142f, 0.002f) << "433 ft, as metres / 0.30479";
        EXPECT_STREQ(pilotObj.depFullName, "Seattle Tacoma Intl");
    }
}

TEST_F(RunwaySelectionRealTest, TheElevationComesOnlyFromTheAirportWithExactlyThatIdent) {
    loadDeparture("KSEA");
    pilotObj.depICAO = "SEA";  // a part of "KSEA", which the database search alone would take
    SetMatchingRunway(&pilotObj, 1);
    EXPECT_EQ(departure(), "16L");
    EXPECT_EQ(pilotObj.RunwayDeparture.heightft, 0.0f) << "no airport SEA";
    EXPECT_STREQ(pilotObj.depFullName, "");
}

TEST_F(RunwaySelectionRealTest, BoeingFieldDepartureAndTheWind) {
    loadDeparture("KBFI");
    const WindCase cases[] = {
        {0, 0, "31L"}, {160, 4, "31L"}, {160, 15, "13L"}, {90, 15, "13R"}, {340, 15, "31R"}, {270, 15, "31L"},
    };
    for (const WindCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "/" + std::to_string(c.knots));
        setWind(c.from, c.knots);
        EXPECT_STREQ(
            VK::RunwayFlow::SelectRunway(pilotObj.departureAirport, false, static_cast<float>(cachedWindHeading),
                                         static_cast<float>(cachedWindSpeed), kRunwaySelectionWindThreshold)
                .name,
            c.byWind);
        SetMatchingRunway(&pilotObj, 1);
        EXPECT_EQ(departure(), "13L");
    }
}

}  // namespace
