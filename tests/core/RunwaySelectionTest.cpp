// The runways of the flight: the order of the sources, the slot written, and the departure
// runway at the real Seattle and Boeing Field airports in the wind the host sets.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "AptDatFixtures.h"
#include "airport/RunwayFlow.h"
#include "airport/RunwaySelection.h"
#include "base/AutoFlyLink.h"
#include "base/DataRefs.h"
#include "base/FirstFrameState.h"
#include "base/Pilot.h"

#include "XPLMDataAccess.h"

namespace file_RunwaySelectionTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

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
    west.runwayUses.push_back({"27R", false, true, ""});
    west.runwayUses.push_back({"27L", false, true, ""});
    west.runwayUses.push_back({"27L", true, false, ""});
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
    pilotObj.departureAirport.flows[0].runwayUses[0] = {"27L", true, false, ""};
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
    f.runwayUses = {{"27", true, true, ""}, {"27L", true, false, ""}, {"27", false, true, ""}};
    m.flows.push_back(f);
    EXPECT_TRUE(RunwaySelection_GetActiveFlowRunways(&m, &deps, &arrs, &name));
    EXPECT_EQ(name, "West");
    // Each use names the first end its text matches ("27" gives 27, not 27R or 27L).
    EXPECT_EQ(deps, std::vector<std::string>{"27"});
    EXPECT_EQ(arrs, (std::vector<std::string>{"27", "27L"}));
    // Arrivals alone answer when no departure list is asked for.
    m.flows[0].runwayUses = {{"09", true, false, ""}};
    EXPECT_TRUE(RunwaySelection_GetActiveFlowRunways(&m, nullptr, &arrs, nullptr));
    EXPECT_FALSE(RunwaySelection_GetActiveFlowRunways(&m, &deps, nullptr, nullptr));
}

struct WindCase {
    double from, knots;
    const char* flow;    // the active flow
    const char* byWind;  // VK::RunwayFlow::SelectRunway's departure end in that flow
    const char* flight;  // the flight's departure runway: the flow's first departure use
    bool headwind;       // a quadrant wind, well inside a flow's sector
};

// Angle between a heading and the wind's direction, folded into [0, 180].
double windAngle(float heading, double from) {
    const double d = std::fmod(std::fabs(heading - from), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

// The real sample scenery under the host, its wind set through the X-Plane 12 datarefs.
class RunwaySelectionRealTest : public RunwaySelectionTest {
protected:
    // The flows decide in winds from every quadrant, where no departure end chosen has the
    // wind behind it. At the edges of the flows' 180-degree sectors a crosswind from
    // slightly behind is what the airport's own rules give.
    void expectFlows(const std::vector<WindCase>& cases) {
        const Parser& airport = pilotObj.departureAirport;
        for (const WindCase& c : cases) {
            SCOPED_TRACE(std::to_string(c.from) + "/" + std::to_string(c.knots));
            setWind(c.from, c.knots);
            const float from = static_cast<float>(cachedWindHeading);
            const float knots = static_cast<float>(cachedWindSpeed);
            EXPECT_STREQ(VK::RunwayFlow::SelectActiveFlow(airport, from, knots, kRunwaySelectionWindThreshold).flowName,
                         c.flow);
            const VK::RunwayFlow::RunwayChoice choice =
                VK::RunwayFlow::SelectRunway(airport, false, from, knots, kRunwaySelectionWindThreshold);
            EXPECT_STREQ(choice.name, c.byWind);
            EXPECT_TRUE(choice.fromFlow);

            SetMatchingRunway(&pilotObj, 1);
            EXPECT_EQ(departure(), c.flight);
            EXPECT_STREQ(pilotObj.departureRunway, c.flight);
            if (!c.headwind) continue;
            EXPECT_LT(windAngle(choice.heading, c.from), 90.0) << "tailwind on " << choice.name;
            EXPECT_LT(windAngle(pilotObj.RunwayDeparture.heading, c.from), 90.0) << "tailwind on " << c.flight;
        }
    }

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

TEST_F(RunwaySelectionRealTest, SeattleFlowsInTheWind) {
    loadDeparture("KSEA");
    // Calm and South flow: any wind up to 5 kt, 070-250 at any speed; departures 16L
    // (jets) and 16R (props). North flow: 251-069; departures 34R and 34L.
    const std::vector<WindCase> cases = {
        {0, 0, "Calm and South flow", "16R", "16L", false},
        {340, 4, "Calm and South flow", "16R", "16L", false},
        {45, 15, "North flow", "34R", "34R", true},
        {135, 15, "Calm and South flow", "16R", "16L", true},
        {225, 15, "Calm and South flow", "16L", "16L", true},
        {315, 15, "North flow", "34L", "34R", true},
        {250, 20, "Calm and South flow", "16L", "16L", false},
        {251, 20, "North flow", "34L", "34R", false},
        {69, 20, "North flow", "34R", "34R", false},
        {70, 20, "Calm and South flow", "16R", "16L", false},
    };
    expectFlows(cases);
    EXPECT_NEAR(pilotObj.RunwayDeparture.heightft, 433.0142f, 0.002f) << "433 ft, as metres / 0.30479";
    EXPECT_STREQ(pilotObj.depFullName, "Seattle Tacoma Intl");
}

TEST_F(RunwaySelectionRealTest, TheElevationComesOnlyFromTheAirportWithExactlyThatIdent) {
    loadDeparture("KSEA");
    pilotObj.depICAO = "SEA";  // a part of "KSEA", which the database search alone would take
    SetMatchingRunway(&pilotObj, 1);
    EXPECT_EQ(departure(), "16L");
    EXPECT_EQ(pilotObj.RunwayDeparture.heightft, 0.0f) << "no airport SEA";
    EXPECT_STREQ(pilotObj.depFullName, "");
}

TEST_F(RunwaySelectionRealTest, BoeingFieldFlowsInTheWind) {
    loadDeparture("KBFI");
    // The same wind rules; departures 13L then 13R to the south, 31R then 31L to the north.
    // 13L/31R (1,131 m) is for props and helicopters: the host's 60 t aircraft departs from
    // 13R or 31L, the runways the flow gives jets.
    const std::vector<WindCase> cases = {
        {0, 0, "Calm and South Flow", "13R", "13R", false},   {320, 4, "Calm and South Flow", "13R", "13R", false},
        {45, 15, "North Flow", "31R", "31L", true},           {135, 15, "Calm and South Flow", "13R", "13R", true},
        {225, 15, "Calm and South Flow", "13L", "13R", true}, {315, 15, "North Flow", "31L", "31L", true},
    };
    expectFlows(cases);
}

// Knots of wind from behind a runway end (negative: a headwind).
double tailwind(float heading, double from, double knots) {
    return -knots * std::cos(windAngle(heading, from) * 3.14159265358979323846 / 180.0);
}

// The flight's departure and arrival runways in a table of winds at Bratislava (flows whose
// runway uses are written with "all" as well as with arrivals and departures), Seattle and
// Boeing Field, and at Bratislava again with its older runway-in-use rules alone (each of
// them for any wind). Neither a departure nor an arrival gets more than 5 kt of tailwind
// where the older rules choose, nor anywhere in these winds.
TEST_F(RunwaySelectionRealTest, WindTableAtBratislavaSeattleAndBoeingField) {
    struct Case {
        int from, knots;
        const char* departure;
        const char* arrival;
    };
    struct Airport {
        const char* ident;
        std::string path;
        bool olderRulesOnly;
        std::vector<Case> cases;
    };
    const std::string lzib = aptfixture::fixturePath("LZIB.dat");
    const std::vector<Airport> airports = {
        // Flows: 31 for winds 266-355; 13 out, 22 in for 086-220; 04 out, 31 in for
        // 356-085; 31 out, 22 in for 221-265.
        {"LZIB",
         lzib,
         false,
         {{310, 15, "31", "31"},
          {270, 15, "31", "31"},
          {350, 15, "31", "31"},
          {130, 15, "13", "22"},
          {200, 15, "13", "22"},
          {30, 15, "04", "31"},
          {0, 15, "04", "31"},
          {240, 15, "31", "22"},
          {0, 0, "04", "31"}}},
        // The older rules alone: departures 13, 04, 31 and arrivals 22, 31, for any wind.
        {"LZIB",
         lzib,
         true,
         {{310, 15, "31", "31"},
          {0, 15, "04", "31"},
          {30, 15, "04", "31"},
          {60, 15, "04", "31"},   // 4.1 kt behind 31: within the limit
          {100, 15, "13", "13"},  // both arrival runways have the wind behind them: the wind's end
          {130, 15, "13", "22"},
          {160, 15, "13", "22"},
          {220, 15, "13", "22"},
          {250, 15, "31", "22"},
          {280, 15, "31", "31"},
          {310, 4, "13", "31"}}},  // calm: the rules' runway order
        {"KSEA",
         aptfixture::samplePath(),
         false,
         {{45, 15, "34R", "34C"},
          {135, 15, "16L", "16C"},
          {225, 15, "16L", "16C"},
          {315, 15, "34R", "34C"},
          {0, 0, "16L", "16C"}}},
        // The host's 60 t aircraft: the runway the flow gives jets, never the props' 13L/31R.
        {"KBFI",
         aptfixture::samplePath(),
         false,
         {{45, 15, "31L", "31L"},
          {135, 15, "13R", "13R"},
          {225, 15, "13R", "13R"},
          {315, 15, "31L", "31L"},
          {0, 0, "13R", "13R"}}},
    };
    for (const Airport& a : airports) {
        pilotObj.depICAO = a.ident;
        ASSERT_EQ(read(pilotObj.departureAirport, a.path, a.ident), 1);
        if (a.olderRulesOnly) pilotObj.departureAirport.flows.clear();
        pilotObj.arrivalAirport = pilotObj.departureAirport;
        pilotObj.arrICAO = a.ident;
        for (const Case& c : a.cases) {
            SCOPED_TRACE(std::string(a.ident) + (a.olderRulesOnly ? " (older rules) " : " ") + std::to_string(c.from) +
                         "/" + std::to_string(c.knots));
            cachedWindHeading = c.from;
            cachedWindSpeed = c.knots;
            SetMatchingRunway(&pilotObj, 1);
            SetMatchingRunway(&pilotObj, 0);
            EXPECT_EQ(departure(), c.departure);
            EXPECT_STREQ(pilotObj.RunwayArrival.name, c.arrival);
            EXPECT_LE(tailwind(pilotObj.RunwayDeparture.heading, c.from, c.knots), 5.0);
            EXPECT_LE(tailwind(pilotObj.RunwayArrival.heading, c.from, c.knots), 5.0);
        }
    }
}

}  // namespace

}  // namespace file_RunwaySelectionTest
