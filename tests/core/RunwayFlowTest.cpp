// Active flow and runway end for a wind, on small hand-made airport models.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "airport/RunwayFlow.h"
#include "base/AircraftProfile.h"
#include "base/AirportModel.h"

namespace file_RunwayFlowTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

using VK::RunwayFlow::ActiveFlowSelection;
using VK::RunwayFlow::RunwayChoice;

constexpr double kMetresPerDegree = 111320.0;

// A runway of the given length in metres with its first end at (lat, lon) facing heading
// (0, 90, 180 or 270 degrees true); the two ends are appended in runway order.
void addRunway(Parser& m, const char* first, const char* second, float heading, double lengthM, double lat = 45.0,
               double lon = 10.0) {
    const double rad = heading * 3.14159265358979323846 / 180.0;
    const double dLat = std::cos(rad) * lengthM / kMetresPerDegree;
    const double dLon = std::sin(rad) * lengthM / (kMetresPerDegree * std::cos(lat * 3.14159265358979323846 / 180.0));
    Parser::runway a, b;
    std::snprintf(a.name, sizeof a.name, "%s", first);
    std::snprintf(b.name, sizeof b.name, "%s", second);
    a.number = std::atoi(first);
    b.number = std::atoi(second);
    a.lat = static_cast<float>(lat);
    a.lon = static_cast<float>(lon);
    b.lat = static_cast<float>(lat + dLat);
    b.lon = static_cast<float>(lon + dLon);
    a.heading = heading;
    b.heading = heading >= 180.0f ? heading - 180.0f : heading + 180.0f;
    m.runways.push_back(a);
    m.runways.push_back(b);
}

Parser::airportFlow flow(const std::string& name, std::vector<Parser::airportFlowWindRule> rules,
                         std::vector<Parser::airportFlowRunwayUse> uses) {
    Parser::airportFlow f;
    f.name = name;
    f.windRules = std::move(rules);
    f.runwayUses = std::move(uses);
    return f;
}

Parser::airportFlowRunwayUse use(const std::string& runway, bool arrivals, bool departures) {
    Parser::airportFlowRunwayUse u;
    u.runway = runway;
    u.arrivals = arrivals;
    u.departures = departures;
    return u;
}

std::vector<std::string> names(const Parser& m, const std::vector<int>& indices) {
    std::vector<std::string> out;
    for (int i : indices) out.push_back(m.runways[static_cast<std::size_t>(i)].name);
    return out;
}

// Runways 09/27 and 18/36; flows Calm (any direction up to 3 kt), West (270-310 up to 15 kt),
// North (350-010 up to 15 kt); an older departure rule for 18 with winds from 100 to 260.
Parser windRuleAirport() {
    Parser m;
    addRunway(m, "09", "27", 90.0f, 3000.0);
    addRunway(m, "18", "36", 180.0f, 2000.0);
    m.flows.push_back(flow("Calm", {{0, 0, 3}}, {use("09", true, true)}));
    m.flows.push_back(flow("West", {{270, 310, 15}}, {use("27", true, true)}));
    m.flows.push_back(flow("North", {{350, 10, 15}}, {use("36", false, true)}));
    Parser::runwayInUseDeparture rule;
    std::snprintf(rule.runway, sizeof rule.runway, "18");
    rule.headingFrom = 100;
    rule.headingTo = 260;
    m.runwayInUseDepartures.push_back(rule);
    return m;
}

TEST(RunwayFlowTest, WindRulesPickTheFirstFlowThatHoldsTheWind) {
    const Parser m = windRuleAirport();
    struct Case {
        float direction, speed;
        const char* flowName;
        std::vector<std::string> departures;
    };
    const Case cases[] = {
        {100, 2, "Calm", {"09"}},  // 0..0 is every direction, the speed limit still counts
        {275, 12, "West", {"27"}},
        {310, 15, "West", {"27"}},     // both bounds included
        {275, 15.4f, "West", {"27"}},  // speed rounded: 15
        {275, 15.5f, "", {}},          // 16 kt: too strong, and the older rule excludes 275
        {355, 10, "North", {"36"}},    // a sector through north
        {5, 10, "North", {"36"}},
        {359.6f, 10, "North", {"36"}},  // rounds to 360, which is north
        {-5, 10, "North", {"36"}},      // brought into 0..360 first
        {20, 10, "", {}},
        {180, 10, "legacy-1100", {"18"}},  // no flow: the older rule for that wind
        {261, 10, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.direction) + "/" + std::to_string(c.speed));
        const ActiveFlowSelection s = VK::RunwayFlow::SelectActiveFlow(m, c.direction, c.speed, 5.0f);
        EXPECT_STREQ(s.flowName, c.flowName);
        EXPECT_EQ(names(m, s.departureRunways), c.departures);
        EXPECT_EQ(s.found, !c.departures.empty());
        EXPECT_GE(s.windDirection, 0.0f);
        EXPECT_LT(s.windDirection, 360.0f);
    }
}

TEST(RunwayFlowTest, ASelectedFlowEndsTheSearchEvenWithoutUsableRunways) {
    Parser m = windRuleAirport();
    // A flow without wind rules in front of the others is taken whatever the wind...
    m.flows.insert(m.flows.begin(), flow("Always", {}, {use("36", true, false)}));
    ActiveFlowSelection s = VK::RunwayFlow::SelectActiveFlow(m, 275, 12, 5);
    EXPECT_STREQ(s.flowName, "Always");
    EXPECT_TRUE(s.departureRunways.empty());
    EXPECT_EQ(names(m, s.arrivalRunways), std::vector<std::string>{"36"});

    // ...and one naming no runway of the airport yields nothing; the older rules stay unused.
    m.flows.front() = flow("Ghost", {}, {use("05", true, true)});
    s = VK::RunwayFlow::SelectActiveFlow(m, 180, 10, 5);
    EXPECT_FALSE(s.found);
    EXPECT_STREQ(s.flowName, "Ghost");
    EXPECT_TRUE(s.departureRunways.empty());
    const RunwayChoice c = VK::RunwayFlow::SelectRunway(m, false, 180, 10, 5);
    EXPECT_FALSE(c.fromFlow);
    EXPECT_STREQ(c.name, "18");
}

TEST(RunwayFlowTest, DesignatorsAreComparedWhole) {
    struct Case {
        const char* end;
        const char* rule;
        bool matches;
    };
    const Case cases[] = {
        {"09", "9", true},  {"19", "9", false},   {"29", "9", false},    {"09L", "09", true},  {"09C", "9", true},
        {"36", "6", false}, {"16L", "16l", true}, {"27R", "27L", false}, {"27", "27L", false}, {"H1", "H1", true},
        {"H1", "1", false}, {"1", "H1", false},   {"", "9", false},      {"9", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VK::RunwayFlow::RunwayTextMatches(c.end, c.rule), c.matches) << c.end << " vs " << c.rule;

    // A flow's use takes the first end, in runway order, that its text names: "27" gives
    // 27L, not 27R as well; "9" gives 09, never 19.
    Parser m;
    addRunway(m, "19", "01", 190.0f, 2000.0);
    addRunway(m, "09", "27L", 90.0f, 2000.0);
    addRunway(m, "27R", "29", 270.0f, 2000.0);
    m.flows.push_back(flow("West", {}, {use("27", false, true), use("9", true, false), use("27R", false, true)}));
    ActiveFlowSelection s = VK::RunwayFlow::SelectActiveFlow(m, 0, 0, 5);
    EXPECT_EQ(names(m, s.departureRunways), (std::vector<std::string>{"27L", "27R"}));
    EXPECT_EQ(names(m, s.arrivalRunways), std::vector<std::string>{"09"});
    m.flows.front().runwayUses.pop_back();
    s = VK::RunwayFlow::SelectActiveFlow(m, 0, 0, 5);
    EXPECT_EQ(names(m, s.departureRunways), std::vector<std::string>{"27L"});

    // An older rule applies to every end it names.
    m.flows.clear();
    Parser::runwayInUseArrival rule;
    std::snprintf(rule.runway, sizeof rule.runway, "27");
    m.runwayInUseArrivals.push_back(rule);
    std::snprintf(rule.runway, sizeof rule.runway, "9");
    m.runwayInUseArrivals.push_back(rule);
    s = VK::RunwayFlow::SelectActiveFlow(m, 0, 0, 5);
    EXPECT_STREQ(s.flowName, "legacy-1100");
    EXPECT_EQ(names(m, s.arrivalRunways), (std::vector<std::string>{"09", "27L", "27R"}));
}

TEST(RunwayFlowTest, WindAngleFromTheThresholdLengthScoreBelowIt) {
    Parser m;
    addRunway(m, "09", "27", 90.0f, 3000.0);
    addRunway(m, "18", "36", 180.0f, 2000.0, 45.01, 10.01);
    struct Case {
        float direction, speed;
        const char* runway;
        bool aboveThreshold;
    };
    const Case cases[] = {
        {170, 5, "18", true},   // exactly the threshold: the wind angle decides
        {170, 4, "09", false},  // below: the longer runway, its first end on a tie with 27
        {0, 0, "09", false},   {0, 20, "36", true}, {135, 20, "09", true},  // 45 degrees off 09 and 18: the lower index
        {225, 20, "27", true},                                              // 45 degrees off 27 and 18
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.direction) + "/" + std::to_string(c.speed));
        const RunwayChoice r = VK::RunwayFlow::SelectRunway(m, false, c.direction, c.speed, 5);
        EXPECT_STREQ(r.name, c.runway);
        EXPECT_EQ(r.windAboveThreshold, c.aboveThreshold);
        EXPECT_FALSE(r.fromFlow);
        EXPECT_EQ(r.heading, m.runways[static_cast<std::size_t>(r.index)].heading);
    }

    // Calm: two parallel 2000 m runways, staggered by about 400 m, beat one of 2400 m: each
    // end scores 500 for the pair, and 09L and 27L reach each other along the diagonal
    // (09L, further south, measures its east offset at the larger cosine).
    Parser p;
    addRunway(p, "04", "22", 40.0f, 2400.0);
    addRunway(p, "09L", "27R", 90.0f, 2000.0, 45.018, 10.0);
    addRunway(p, "09R", "27L", 90.0f, 2000.0, 45.020, 10.005);
    const RunwayChoice calm = VK::RunwayFlow::SelectRunway(p, false, 0, 0, 5);
    EXPECT_STREQ(calm.name, "09L");
}

// Older rules whose ranges let every wind through say nothing about the wind: the wind
// orders their list, and an end with more than the threshold of tailwind leaves it while
// another end has the wind ahead. Rules with a real sector keep deciding.
TEST(RunwayFlowTest, OlderRulesForAnyWindLeaveTheChoiceToTheWind) {
    Parser m;
    addRunway(m, "09", "27", 90.0f, 3000.0);
    addRunway(m, "18", "36", 180.0f, 2000.0);
    auto departureRule = [&m](const char* runway, int from, int to) {
        Parser::runwayInUseDeparture rule;
        std::snprintf(rule.runway, sizeof rule.runway, "%s", runway);
        rule.headingFrom = from;
        rule.headingTo = to;
        m.runwayInUseDepartures.push_back(rule);
    };
    departureRule("09", 0, 0);
    departureRule("27", 0, 359);
    departureRule("18", 90, 89);
    Parser::runwayInUseArrival arrival;
    std::snprintf(arrival.runway, sizeof arrival.runway, "09");
    m.runwayInUseArrivals.push_back(arrival);

    struct Case {
        float direction, speed;
        std::vector<std::string> departures, arrivals;
        const char* departure;  // SelectRunway's end
        const char* arrival;
    };
    const Case cases[] = {
        {270, 15, {"27", "18"}, {}, "27", "27"},              // 15 kt behind 09: gone, for arrivals too
        {90, 15, {"09", "18"}, {"09"}, "09", "09"},           // 27 has 15 kt behind it
        {0, 20, {"09", "27"}, {"09"}, "09", "09"},            // crosswinds stay, the tailwind on 18 goes
        {240, 5.5f, {"27", "18", "09"}, {"09"}, "27", "09"},  // 4.8 kt behind 09: within the limit, last
        {300, 12, {"27"}, {}, "27", "27"},                    // 10.4 kt behind 09, 6 kt behind 18
        {150, 12, {"18", "09"}, {"09"}, "18", "09"},          // 6 kt behind 27
        {270, 4, {"09", "27", "18"}, {"09"}, "09", "09"},     // calm: runway order, nothing dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.direction) + "/" + std::to_string(c.speed));
        const ActiveFlowSelection s = VK::RunwayFlow::SelectActiveFlow(m, c.direction, c.speed, 5.0f);
        EXPECT_EQ(names(m, s.departureRunways), c.departures);
        EXPECT_EQ(names(m, s.arrivalRunways), c.arrivals);
        EXPECT_STREQ(s.flowName, "legacy-1100");
        EXPECT_STREQ(VK::RunwayFlow::SelectRunway(m, false, c.direction, c.speed, 5.0f).name, c.departure);
        EXPECT_STREQ(VK::RunwayFlow::SelectRunway(m, true, c.direction, c.speed, 5.0f).name, c.arrival);
    }

    // A rule with a real sector decides: 09 for winds from 200 to 340 stays first, behind
    // the wind or not.
    m.runwayInUseDepartures.front().headingFrom = 200;
    m.runwayInUseDepartures.front().headingTo = 340;
    const ActiveFlowSelection sector = VK::RunwayFlow::SelectActiveFlow(m, 270, 15, 5.0f);
    EXPECT_EQ(names(m, sector.departureRunways), (std::vector<std::string>{"09", "27", "18"}));

    // Without any end facing the wind nothing is dropped: one end alone, the wind behind it.
    Parser oneWay;
    addRunway(oneWay, "09", "27", 90.0f, 1000.0);
    oneWay.runways.pop_back();
    oneWay.runwayInUseDepartures.push_back(m.runwayInUseDepartures.back());
    std::snprintf(oneWay.runwayInUseDepartures[0].runway, sizeof oneWay.runwayInUseDepartures[0].runway, "09");
    EXPECT_EQ(names(oneWay, VK::RunwayFlow::SelectActiveFlow(oneWay, 270, 15, 5.0f).departureRunways),
              std::vector<std::string>{"09"});
}

TEST(RunwayFlowTest, TheFlowListLimitsTheChoiceForItsDirection) {
    Parser m;
    addRunway(m, "09", "27", 90.0f, 3000.0);
    addRunway(m, "18", "36", 180.0f, 2000.0);
    m.flows.push_back(flow("South", {}, {use("18", false, true), use("27", true, false)}));
    // Wind straight down 09, yet departures stay on the flow's 18 and arrivals on its 27.
    RunwayChoice d = VK::RunwayFlow::SelectRunway(m, false, 90, 20, 5);
    EXPECT_STREQ(d.name, "18");
    EXPECT_TRUE(d.fromFlow);
    RunwayChoice a = VK::RunwayFlow::SelectRunway(m, true, 90, 20, 5);
    EXPECT_STREQ(a.name, "27");
    EXPECT_EQ(a.index, 1);

    const Parser empty;
    const RunwayChoice none = VK::RunwayFlow::SelectRunway(empty, false, 90, 20, 5);
    EXPECT_EQ(none.index, -1);
    EXPECT_STREQ(none.name, "");
    EXPECT_EQ(none.heading, 0.0f);
    const ActiveFlowSelection noFlow = VK::RunwayFlow::SelectActiveFlow(empty, 90, 20, 5);
    EXPECT_FALSE(noFlow.found);
    EXPECT_STREQ(noFlow.flowName, "");
}

// A field laid out as Boeing Field's: a 1,131 m runway 13L/31R for light aircraft beside the
// 3,049 m 13R/31L. The calm flow lists 13L first, for props and helicopters only, then 13R
// for everything bigger; an older rule puts 31R in use for any aircraft in a north wind.
Parser lightAndHeavyRunways() {
    Parser m;
    addRunway(m, "13L", "31R", 130.0f, 1131.0);
    addRunway(m, "13R", "31L", 130.0f, 3049.0, 45.001, 10.002);
    Parser::airportFlowRunwayUse light = use("13L", true, true);
    light.aircraft = "props|helos";
    Parser::airportFlowRunwayUse heavy = use("13R", true, true);
    heavy.aircraft = "heavy|jets|turboprops|props";
    m.flows.push_back(flow("Calm and South", {{0, 359, 5}, {70, 250, 999}}, {light, heavy}));
    Parser::runwayInUseArrival north;
    std::snprintf(north.runway, sizeof north.runway, "31R");
    north.headingFrom = 251;
    north.headingTo = 69;
    m.runwayInUseArrivals.push_back(north);
    return m;
}

TEST(RunwayFlowTest, TheFlowGivesEachAircraftOnlyTheRunwaysMeantForItAndLongEnough) {
    const Parser m = lightAndHeavyRunways();
    struct Case {
        const char* what;
        int category;
        float direction, speed;
        const char* arrival;
        bool fromFlow;
    };
    const Case cases[] = {
        {"aircraft unknown: the flow's order", VK::RunwayFlow::kAnyAircraft, 0, 0, "13L", true},
        {"light single", LIGHT, 0, 0, "13L", true},
        {"60 t airliner in calm wind", HEAVY, 0, 0, "13R", true},
        {"turboprop commuter", MEDIUM, 0, 0, "13R", true},
        {"wide-body: no rule names heavies alone, but 13R admits them", SUPER, 0, 0, "13R", true},
        // North wind: no flow holds it; the older rule's 31R is too short for an airliner,
        // which then gets the long runway facing the wind.
        {"light single, north wind", LIGHT, 330, 12, "31R", true},
        {"airliner, north wind", HEAVY, 330, 12, "31L", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunwayChoice choice = VK::RunwayFlow::SelectRunway(m, true, c.direction, c.speed, 5.0f, c.category);
        EXPECT_STREQ(choice.name, c.arrival);
        EXPECT_EQ(choice.fromFlow, c.fromFlow);
    }
    // Without a category the selection is what it always was.
    EXPECT_EQ(names(m, VK::RunwayFlow::SelectActiveFlow(m, 0, 0, 5.0f).arrivalRunways),
              (std::vector<std::string>{"13L", "13R"}));
    EXPECT_EQ(names(m, VK::RunwayFlow::SelectActiveFlow(m, 0, 0, 5.0f, HEAVY).arrivalRunways),
              std::vector<std::string>{"13R"});
}

TEST(RunwayFlowTest, AnAirportWithOnlyShortRunwaysStillGivesOne) {
    Parser m;
    addRunway(m, "01", "19", 0.0f, 1002.0);
    addRunway(m, "09", "27", 90.0f, 700.0);
    m.flows.push_back(flow("North", {}, {use("01", true, true)}));
    // No runway is long enough for an airliner: length rules none out, the flow still counts.
    const RunwayChoice choice = VK::RunwayFlow::SelectRunway(m, true, 0, 0, 5.0f, HEAVY);
    EXPECT_STREQ(choice.name, "01");
    EXPECT_TRUE(choice.fromFlow);
    EXPECT_TRUE(VK::RunwayFlow::RunwayServesCategory(m, 2, HEAVY));
    EXPECT_FALSE(VK::RunwayFlow::RunwayServesCategory(m, 2, LIGHT)) << "a light aircraft has 01/19, long enough";
}

TEST(RunwayFlowTest, AircraftTypeListsAdmitCategoriesWordByWord) {
    struct Case {
        const char* types;
        bool light, medium, heavy, super;
    };
    const Case cases[] = {
        {"props|helos", true, false, false, false},
        {"turboprops|props", true, true, false, false},
        {"jets|turboprops|props", true, true, true, false},
        {"heavy|jets|turboprops|props", true, true, true, true},
        {"heavy", false, false, false, true},
        {"ALL", true, true, true, true},
        {"", true, true, true, true},  // no list: any aircraft
        {"helos", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.types);
        EXPECT_EQ(AircraftCategory_AdmittedBy(LIGHT, c.types), c.light);
        EXPECT_EQ(AircraftCategory_AdmittedBy(MEDIUM, c.types), c.medium);
        EXPECT_EQ(AircraftCategory_AdmittedBy(HEAVY, c.types), c.heavy);
        EXPECT_EQ(AircraftCategory_AdmittedBy(SUPER, c.types), c.super);
        EXPECT_TRUE(AircraftCategory_AdmittedBy(-1, c.types));
    }
}

}  // namespace

}  // namespace file_RunwayFlowTest
